#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "base/file_util.h"

bool ReplaceFileWith(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool CreateFolder(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    if (mkdir(p.c_str(), 0777) == 0 || errno == EEXIST) {
        struct stat st;
        return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    return false;
}
