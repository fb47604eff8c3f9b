#pragma once
// Small iNES images made by the tests themselves.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif
#include <string>
#include <vector>

// An iNES image with prg16 x 16 KB of PRG and chr8 x 8 KB of CHR; every
// byte of PRG 8 KB bank n is n, every byte of CHR 1 KB bank n is 0x80 | n.
inline std::vector<uint8_t> MakeInes(int prg16, int chr8, uint8_t flags6 = 0, uint8_t flags7 = 0) {
    std::vector<uint8_t> img(16);
    img[0] = 'N'; img[1] = 'E'; img[2] = 'S'; img[3] = 0x1A;
    img[4] = uint8_t(prg16);
    img[5] = uint8_t(chr8);
    img[6] = flags6;
    img[7] = flags7;
    for (int b = 0; b < prg16 * 2; b++) img.insert(img.end(), 8192, uint8_t(b));
    for (int b = 0; b < chr8 * 8; b++) img.insert(img.end(), 1024, uint8_t(0x80 | b));
    return img;
}

// The same image with an endless loop at $8000 as the reset code, so frames
// run without touching anything.
inline std::vector<uint8_t> LoopingInes(int prg16, int chr8, uint8_t flags6 = 0,
                                        uint8_t flags7 = 0) {
    std::vector<uint8_t> img = MakeInes(prg16, chr8, flags6, flags7);
    const size_t prgEnd = 16 + size_t(prg16) * 16384;
    img[16] = 0x4C;  // JMP $8000
    img[17] = 0x00;
    img[18] = 0x80;
    img[prgEnd - 4] = 0x00;  // reset vector $8000
    img[prgEnd - 3] = 0x80;
    return img;
}

// A folder of this test process's own: CTest runs the cases of one suite as
// parallel processes, which must not share fixture files.
inline std::string TestTempDir() {
#ifdef _WIN32
    return ".\\";
#else
    static const std::string dir = [] {
        const char* t = std::getenv("TMPDIR");
        std::string d = std::string(t ? t : "/tmp") + "/qx-test-" + std::to_string(getpid()) + "/";
        mkdir(d.c_str(), 0777);
        return d;
    }();
    return dir;
#endif
}

inline std::string WriteTempFile(const std::string& name, const std::vector<uint8_t>& data) {
    const std::string path = TestTempDir() + name;
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (fp) {
        std::fwrite(data.data(), 1, data.size(), fp);
        std::fclose(fp);
    }
    return path;
}

#ifndef _WIN32
// While it lives, writes past `bytes` of a file fail as on a full disk
// (the process's file size limit); ok() false when it cannot be set.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        ok_ = getrlimit(RLIMIT_FSIZE, &saved_) == 0;
        struct rlimit small = saved_;
        small.rlim_cur = bytes;
        ok_ = ok_ && setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        if (ok_) setrlimit(RLIMIT_FSIZE, &saved_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    struct rlimit saved_ = {};
    bool ok_ = false;
};
#endif
