/*
 * Paths get forward slashes before they reach a system call. Replacing a file first resolves the
 * destination through its links, then renames over the result and syncs the folder. New files are
 * created exclusively, so a name already in use is reported rather than opened.
 */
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
    // "a/b" gives "a/"; without a slash, npos + 1 wraps to 0 and the empty result becomes the
    // current folder.
    std::string folder = target.substr(0, target.find_last_of('/') + 1);
    if (folder.empty()) folder = ".";
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

}  // namespace

PathKind InspectPath(const std::string& path, std::string* target) {
    if (target) *target = path;
    const std::string p = PlatformPath(path);
    struct stat st;
    // Any lstat failure lands here, not just a missing name; *target already holds the path as
    // given.
    if (lstat(p.c_str(), &st) != 0) return PathKind::kNothing;
    if (S_ISLNK(st.st_mode)) {
        // The file at the end of the links, by a path without any. A link
        // that leads nowhere (or round in a circle) names no file to write.
        char* real = realpath(p.c_str(), nullptr);
        if (!real) return PathKind::kOther;
        const bool found = lstat(real, &st) == 0;
        if (found && target) *target = real;
        std::free(real);
        if (!found) return PathKind::kOther;
    }
    return S_ISREG(st.st_mode) ? PathKind::kFile : PathKind::kOther;
}

std::FILE* OpenNewFile(const std::string& path, const char* mode, bool* taken) {
    *taken = false;
    const std::string p = PlatformPath(path);
    // O_EXCL also refuses a name held by a link, even one that leads nowhere.
    const int fd = open(p.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        *taken = errno == EEXIST;
        return nullptr;
    }
    std::FILE* fp = fdopen(fd, mode);
    // A failed fdopen leaves the descriptor open, and the new empty file would keep the name
    // taken, so both are undone here.
    if (!fp) {
        close(fd);
        unlink(p.c_str());
    }
    return fp;
}

bool ReplaceFileWith(const std::string& from, const std::string& to) {
    std::string file;
    if (InspectPath(to, &file) == PathKind::kOther) return false;
    const std::string target = PlatformPath(file);
    // Renaming onto the resolved file, not onto `to`, is what keeps a link a link.
    if (std::rename(PlatformPath(from).c_str(), target.c_str()) != 0) return false;
    SyncFolderOf(target);
    return true;
}

bool CreateTempFileIn(const std::string& folder, const char* prefix, std::string* name) {
    std::string pattern = PlatformPath(folder + prefix) + "XXXXXX";
    // mkstemp overwrites the six X's in place and creates the file, which stays after the close to
    // hold the name.
    const int fd = mkstemp(&pattern[0]);
    if (fd < 0) return false;
    close(fd);
    *name = pattern;
    return true;
}

bool CreateFolder(const std::string& path) {
    std::string p = PlatformPath(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    // EEXIST also comes back when a plain file has the name, so stat decides; it follows links, so
    // a link to a folder passes.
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
    // The data has both names until this removes the old one; linking first means it is never
    // without a name.
    std::remove(PlatformPath(from).c_str());
    SyncFolderOf(target);
    return true;
}

bool GetSystemTempFolder(std::string* folder) {
    const char* env = std::getenv("TMPDIR");
    std::string path = env && *env ? env : "/tmp";
    if (path.back() != '/') path += '/';
    struct stat st;
    // The length is checked with the added slash counted.
    if (path.size() > 259 || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    *folder = path;
    return true;
}
