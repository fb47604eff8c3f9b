#include <windows.h>
#include <io.h>

#include "base/file_util.h"

std::string PlatformPath(const std::string& path) { return path; }

bool FlushFileToDisk(std::FILE* fp) {
    const intptr_t handle = _get_osfhandle(_fileno(fp));
    return handle != -1 && FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) != 0;
}

bool ReplaceFileWith(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool CreateTempFileIn(const std::string& folder, const char* prefix, std::string* name) {
    char path[MAX_PATH];
    // Unique number 0: the system picks the name and creates the file.
    if (!GetTempFileNameA(folder.empty() ? "." : folder.c_str(), prefix, 0, path)) return false;
    *name = path;
    return true;
}

bool CreateFolder(const std::string& path) {
    std::string p = path;
    while (p.size() > 3 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    CreateDirectoryA(p.c_str(), nullptr);
    const DWORD attr = GetFileAttributesA(p.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool MoveFileNoReplace(const std::string& from, const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name exists.
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool GetSystemTempFolder(std::string* folder) {
    char path[MAX_PATH];
    const DWORD n = GetTempPathA(MAX_PATH, path);
    if (n < 1 || n > 259) return false;
    *folder = std::string(path, n);
    return true;
}
