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
