#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>

#include "base/file_util.h"

std::string PlatformPath(const std::string& path) {
    std::string p = path;
    for (char& c : p) {
        if (c == '\\') c = '/';
    }
    return p;
}

bool FlushFileToDisk(std::FILE* fp) { return fsync(fileno(fp)) == 0; }

namespace {

// A rename reaches the disk with its folder.
void SyncFolderOf(const std::string& target) {
    std::string folder = target.substr(0, target.find_last_of('/') + 1);
    if (folder.empty()) folder = ".";
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

}  // namespace

bool ReplaceFileWith(const std::string& from, const std::string& to) {
    const std::string target = PlatformPath(to);
    if (std::rename(PlatformPath(from).c_str(), target.c_str()) != 0) return false;
    SyncFolderOf(target);
    return true;
}

bool CreateTempFileIn(const std::string& folder, const char* prefix, std::string* name) {
    std::string pattern = PlatformPath(folder + prefix) + "XXXXXX";
    const int fd = mkstemp(&pattern[0]);
    if (fd < 0) return false;
    close(fd);
    *name = pattern;
    return true;
}

bool CreateFolder(const std::string& path) {
    std::string p = PlatformPath(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (mkdir(p.c_str(), 0777) == 0 || errno == EEXIST) {
        struct stat st;
        return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    return false;
}

bool MoveFileNoReplace(const std::string& from, const std::string& to) {
    // A hard link fails when the name exists, so nothing is ever replaced.
    const std::string target = PlatformPath(to);
    if (link(PlatformPath(from).c_str(), target.c_str()) != 0) return false;
    std::remove(PlatformPath(from).c_str());
    SyncFolderOf(target);
    return true;
}

bool GetSystemTempFolder(std::string* folder) {
    const char* env = std::getenv("TMPDIR");
    std::string path = env && *env ? env : "/tmp";
    if (path.back() != '/') path += '/';
    struct stat st;
    if (path.size() > 259 || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    *folder = path;
    return true;
}
