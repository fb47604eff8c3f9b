#include "base/file_util.h"

#include <cstdio>

WriteResult WriteFileAtomic(const std::string& path, const void* data, size_t size) {
    const std::string temp = path + ".tmp";
    FILE* fp = std::fopen(temp.c_str(), "wb");
    if (!fp) return WriteResult::kCannotCreate;
    bool ok = size == 0 || std::fwrite(data, 1, size, fp) == size;
    ok = (std::fflush(fp) == 0) && ok;
    ok = (std::fclose(fp) == 0) && ok;
    if (ok) ok = ReplaceFileWith(temp, path);
    if (!ok) {
        std::remove(temp.c_str());
        return WriteResult::kWriteFailed;
    }
    return WriteResult::kOk;
}

bool ReadWholeFile(const std::string& path, std::string& out, size_t maxSize) {
    out.clear();
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return false;
    char buf[16384];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) {
        if (out.size() + n > maxSize) {
            ok = false;
            break;
        }
        out.append(buf, n);
    }
    if (std::ferror(fp)) ok = false;
    std::fclose(fp);
    if (!ok) out.clear();
    return ok;
}
