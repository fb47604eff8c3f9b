/*
 * Backs the writer's output with a Win32 file handle, which the object owns from creation until
 * Close or destruction.
 */
#include <windows.h>

#include "media/avi_file.h"

namespace {

class Win32AviFile final : public AviFile {
public:
    explicit Win32AviFile(HANDLE file) : file_(file) {}
    ~Win32AviFile() override { Close(); }

    // Loops until the whole block is out. A call that succeeds with zero bytes counts as a
    // failure, or the loop would never end.
    bool Write(const void* data, uint32_t size) override {
        const auto* p = static_cast<const uint8_t*>(data);
        while (size > 0) {
            DWORD written = 0;
            if (!WriteFile(file_, p, size, &written, nullptr) || written == 0) return false;
            p += written;
            size -= written;
        }
        return true;
    }
    bool Seek(uint64_t position) override {
        // The position goes in as two halves: 0x100000010 gives high 1 and low 0x10.
        LONG high = static_cast<LONG>(position >> 32);
        const DWORD low = SetFilePointer(file_, static_cast<LONG>(position & 0xFFFFFFFFu), &high, FILE_BEGIN);
        // The error value is also a possible low half of a position, so the last error has to
        // decide.
        return !(low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR);
    }
    bool Close() override {
        if (file_ == INVALID_HANDLE_VALUE) return true;
        const BOOL ok = CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
        return ok != FALSE;
    }

private:
    HANDLE file_;
};

}  // namespace

std::unique_ptr<AviFile> CreateAviFile(const char* path, bool replace) {
    if (!path) return nullptr;
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, replace ? CREATE_ALWAYS : CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<Win32AviFile>(file);
}
