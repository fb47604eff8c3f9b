/*
 * Asks Windows for the system folder; a result too long for the buffer is refused before folder is
 * read.
 */
#include "netplay/system_library_win.h"

#include <string>

#include "netplay/system_library.h"

HMODULE LoadSystemLibrary(const char* fileName) {
    char folder[kSystemPathMax];
    const UINT length = GetSystemDirectoryA(folder, kSystemPathMax);
    std::string path;
    if (!SystemLibraryPath(folder, length, fileName, &path)) return nullptr;
    return LoadLibraryA(path.c_str());
}
