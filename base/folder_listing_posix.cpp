#include <dirent.h>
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
uint64_t ToFileTime(const struct timespec& t) {
    constexpr uint64_t kEpochDifference = 116444736000000000ull;
    return kEpochDifference + uint64_t(t.tv_sec) * 10000000ull + uint64_t(t.tv_nsec) / 100;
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
        if (lstat((dirPath + entry.name).c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            // A link is reported as what it points to, marked as a link.
            entry.isReparsePoint = true;
            struct stat target;
            if (stat((dirPath + entry.name).c_str(), &target) == 0) st = target;
        }
        entry.isFolder = S_ISDIR(st.st_mode);
        const uint64_t size = entry.isFolder ? 0 : uint64_t(st.st_size);
        entry.sizeHigh = uint32_t(size >> 32);
        entry.sizeLow = uint32_t(size);
        entry.lastWriteTime = ToFileTime(st.st_mtim);
        entry.creationTime = ToFileTime(st.st_ctim);
        entries->push_back(std::move(entry));
    }
    closedir(dir);
    return true;
}
