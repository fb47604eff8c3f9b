#include <windows.h>

#include "base/folder_listing.h"

std::vector<std::string> ListFolderFiles(const std::string& folder, const char* pattern) {
    std::vector<std::string> names;
    const std::string search = folder + pattern;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(search.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        names.emplace_back(found.cFileName);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return names;
}

namespace {

uint64_t ToU64(const FILETIME& t) { return uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime; }

// A link to a file is listed with the size and times of the file it leads
// to, as the native listing does: the link's own never change when that
// file is replaced, so what was read of it would be kept.
void TakeLinkTarget(const std::string& path, FolderEntry* entry) {
    const HANDLE h = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h, &info)) {
        entry->sizeHigh = info.nFileSizeHigh;
        entry->sizeLow = info.nFileSizeLow;
        entry->lastWriteTime = ToU64(info.ftLastWriteTime);
        entry->creationTime = ToU64(info.ftCreationTime);
    }
    CloseHandle(h);
}

}  // namespace

bool ListFolderEntries(const std::string& folder, std::vector<FolderEntry>* entries) {
    entries->clear();
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/') prefix += '\\';
    const std::string search = prefix + '*';
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(search.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return false;
    do {
        FolderEntry entry;
        entry.name = found.cFileName;
        entry.sizeHigh = found.nFileSizeHigh;
        entry.sizeLow = found.nFileSizeLow;
        entry.lastWriteTime = ToU64(found.ftLastWriteTime);
        entry.creationTime = ToU64(found.ftCreationTime);
        entry.isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.isReparsePoint = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        // Only a name surrogate (a symbolic link) leads elsewhere; a cloud
        // file's placeholder and the like are the file itself.
        if (entry.isReparsePoint && !entry.isFolder && IsReparseTagNameSurrogate(found.dwReserved0))
            TakeLinkTarget(prefix + entry.name, &entry);
        entries->push_back(std::move(entry));
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return true;
}
