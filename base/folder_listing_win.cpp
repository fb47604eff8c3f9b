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

}  // namespace

bool ListFolderEntries(const std::string& folder, std::vector<FolderEntry>* entries) {
    entries->clear();
    std::string search = folder;
    if (!search.empty() && search.back() != '\\' && search.back() != '/') search += '\\';
    search += '*';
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
        entries->push_back(std::move(entry));
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return true;
}
