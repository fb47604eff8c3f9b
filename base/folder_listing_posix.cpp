#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "base/folder_listing.h"

namespace {

// Opens the folder ("\\" taken as a separator, "" the current folder) and
// gives its path with a trailing "/".
DIR* OpenFolder(const std::string& folder, std::string* dirPath) {
    *dirPath = folder.empty() ? std::string(".") : folder;
    for (char& c : *dirPath) {
        if (c == '\\') c = '/';
    }
    DIR* dir = opendir(dirPath->c_str());
    if (dirPath->back() != '/') *dirPath += '/';
    return dir;
}

}  // namespace

std::vector<std::string> ListFolderFiles(const std::string& folder, const char* pattern) {
    std::vector<std::string> names;
    std::string dirPath;
    DIR* dir = OpenFolder(folder, &dirPath);
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) {
        if (!WildcardMatchNoCase(pattern, entry->d_name)) continue;
        struct stat st;
        if (stat((dirPath + entry->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

namespace {

// Seconds and nanoseconds since 1970 as a FILETIME (100 ns since 1601).
uint64_t ToFileTime(int64_t seconds, uint32_t nanoseconds) {
    constexpr uint64_t kEpochDifference = 116444736000000000ull;
    return kEpochDifference + uint64_t(seconds) * 10000000ull + nanoseconds / 100;
}
uint64_t ToFileTime(const struct timespec& t) { return ToFileTime(t.tv_sec, uint32_t(t.tv_nsec)); }

// The file's birth time where the file system keeps one, as the creation
// time a directory search reports (setting the last-write time leaves it
// alone); else the inode's change time.
uint64_t CreationTime(const std::string& path, bool followLink, const struct stat& st) {
    struct statx sx;
    if (statx(AT_FDCWD, path.c_str(), followLink ? 0 : AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) == 0 &&
        (sx.stx_mask & STATX_BTIME) != 0)
        return ToFileTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    return ToFileTime(st.st_ctim);
}

}  // namespace

bool ListFolderEntries(const std::string& folder, std::vector<FolderEntry>* entries) {
    entries->clear();
    std::string dirPath;
    DIR* dir = OpenFolder(folder, &dirPath);
    if (!dir) return false;
    while (const dirent* found = readdir(dir)) {
        FolderEntry entry;
        entry.name = found->d_name;
        struct stat st;
        const std::string path = dirPath + entry.name;
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            // A link is reported as what it points to, marked as a link.
            entry.isReparsePoint = true;
            struct stat target;
            if (stat(path.c_str(), &target) == 0) st = target;
        }
        entry.isFolder = S_ISDIR(st.st_mode);
        const uint64_t size = entry.isFolder ? 0 : uint64_t(st.st_size);
        entry.sizeHigh = uint32_t(size >> 32);
        entry.sizeLow = uint32_t(size);
        entry.lastWriteTime = ToFileTime(st.st_mtim);
        entry.creationTime = CreationTime(path, entry.isReparsePoint, st);
        entries->push_back(std::move(entry));
    }
    closedir(dir);
    return true;
}
