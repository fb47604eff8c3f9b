#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include "base/file_util.h"

std::string PlatformPath(const std::string& path) { return path; }

bool FlushFileToDisk(std::FILE* fp) {
    const intptr_t handle = _get_osfhandle(_fileno(fp));
    return handle != -1 && FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) != 0;
}

PathKind InspectPath(const std::string& path) {
    // The name itself: a reparse point (a link, a junction) is not followed,
    // and a folder opens too.
    const HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    constexpr DWORD kNotPlain =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    if (h == INVALID_HANDLE_VALUE) {
        // Not openable at all (another program holds it): the attributes.
        const DWORD attr = GetFileAttributesA(path.c_str());
        if (attr == INVALID_FILE_ATTRIBUTES) return PathKind::kNothing;
        return (attr & kNotPlain) ? PathKind::kOther : PathKind::kFile;
    }
    // Devices ("NUL", "COM1", named pipes) are no disk files.
    PathKind kind = GetFileType(h) == FILE_TYPE_DISK ? PathKind::kFile : PathKind::kOther;
    BY_HANDLE_FILE_INFORMATION info;
    if (kind == PathKind::kFile && GetFileInformationByHandle(h, &info) &&
        (info.dwFileAttributes & kNotPlain))
        kind = PathKind::kOther;
    CloseHandle(h);
    return kind;
}

std::FILE* OpenNewFile(const std::string& path, const char* mode, bool* taken) {
    *taken = false;
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // A folder of that name may answer "access denied": it is taken too.
        const DWORD error = GetLastError();
        *taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
                 GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        DeleteFileA(path.c_str());
        return nullptr;
    }
    std::FILE* fp = _fdopen(fd, mode);
    if (!fp) {
        _close(fd);
        DeleteFileA(path.c_str());
    }
    return fp;
}

bool ReplaceFileWith(const std::string& from, const std::string& to) {
    if (InspectPath(to) == PathKind::kOther) return false;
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
