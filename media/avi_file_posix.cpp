/*
 * Backs the writer's output with a POSIX file descriptor, which the object owns from creation
 * until Close or destruction.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "media/avi_file.h"

namespace {

class PosixAviFile final : public AviFile {
public:
    explicit PosixAviFile(int fd) : fd_(fd) {}
    ~PosixAviFile() override { Close(); }

    // write may take fewer bytes than asked, so the loop carries on from where it stopped. A call
    // interrupted by a signal is repeated.
    bool Write(const void* data, uint32_t size) override {
        const auto* p = static_cast<const uint8_t*>(data);
        while (size > 0) {
            const ssize_t n = ::write(fd_, p, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            p += n;
            size -= static_cast<uint32_t>(n);
        }
        return true;
    }
    bool Seek(uint64_t position) override {
        return ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) == static_cast<off_t>(position);
    }
    // Setting fd_ to -1 makes a second call succeed without touching the descriptor, so the
    // destructor can follow an explicit Close.
    bool Close() override {
        if (fd_ < 0) return true;
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0;
    }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<AviFile> CreateAviFile(const char* path, bool replace) {
    if (!path) return nullptr;
    const int fd = ::open(path, O_WRONLY | O_CREAT | (replace ? O_TRUNC : O_EXCL), 0666);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixAviFile>(fd);
}
