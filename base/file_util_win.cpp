#include <windows.h>

#include "base/file_util.h"

bool ReplaceFileWith(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool CreateFolder(const std::string& path) {
    std::string p = path;
    while (p.size() > 3 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    CreateDirectoryA(p.c_str(), nullptr);
    const DWORD attr = GetFileAttributesA(p.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}
