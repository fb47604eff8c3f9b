#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include "base/file_util.h"

// The Windows values the portable ClassifyWindowsName spells out.
static_assert(FILE_ATTRIBUTE_DIRECTORY == 0x10 && FILE_ATTRIBUTE_DEVICE == 0x40 &&
                  FILE_ATTRIBUTE_REPARSE_POINT == 0x400,
              "file attributes");

std::string PlatformPath(const std::string& path) { return path; }

bool FlushFileToDisk(std::FILE* fp) {
    const intptr_t handle = _get_osfhandle(_fileno(fp));
    return handle != -1 && FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) != 0;
}

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The reparse tag the folder's listing gives a name; false when it gives
// none.
bool ListedReparseTag(const std::string& name, uint32_t* tag) {
    WIN32_FIND_DATAA found;
    const HANDLE f = FindFirstFileA(name.c_str(), &found);
    if (f == INVALID_HANDLE_VALUE) return false;
    FindClose(f);
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    *tag = found.dwReserved0;
    return true;
}

// The kind of an open disk file named `name`; kOther for a device ("NUL",
// "COM1", named pipes) or when its attributes cannot be read. The attributes
// come from a query of the handle that file systems answer (FAT and exFAT
// refuse the one that gives the reparse tag too), and where even that is
// refused, from the name.
WindowsNameKind OpenNameKind(HANDLE h, const std::string& name) {
    if (GetFileType(h) != FILE_TYPE_DISK) return WindowsNameKind::kOther;
    BY_HANDLE_FILE_INFORMATION info;
    const DWORD attributes = GetFileInformationByHandle(h, &info) ? info.dwFileAttributes
                                                                  : GetFileAttributesA(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return WindowsNameKind::kOther;
    return ClassifyWindowsName(
        attributes,
        [h](uint32_t* tag) {
            FILE_ATTRIBUTE_TAG_INFO tagInfo;
            if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tagInfo, sizeof tagInfo))
                return false;
            *tag = tagInfo.ReparseTag;
            return true;
        },
        [&name](uint32_t* tag) { return ListedReparseTag(name, tag); });
}

// The file a link leads to, through every link on the way; kOther when it
// leads nowhere, to no plain file, or to a path the file functions cannot
// take.
PathKind FollowLink(const std::string& path, std::string* target) {
    const HANDLE h = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return PathKind::kOther;
    char name[MAX_PATH + 16];
    const DWORD n =
        GetFinalPathNameByHandleA(h, name, sizeof name, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    const std::string file = n > 0 && n < sizeof name ? FromFinalPathName(std::string(name, n)) : "";
    const bool plain = !file.empty() && file.size() < MAX_PATH &&
                       OpenNameKind(h, file) == WindowsNameKind::kPlain;
    CloseHandle(h);
    if (!plain) return PathKind::kOther;
    if (target) *target = file;
    return PathKind::kFile;
}

}  // namespace

PathKind InspectPath(const std::string& path, std::string* target) {
    if (target) *target = path;
    // The name itself first: a reparse point is not followed, and a folder
    // opens too.
    WindowsNameKind kind;
    const HANDLE h = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                 OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        kind = OpenNameKind(h, path);
        CloseHandle(h);
    } else {
        // Not openable at all (another program holds it): what its folder
        // says of it.
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kNothing;
        kind = ClassifyWindowsName(
            attributes, [](uint32_t*) { return false; },
            [&path](uint32_t* tag) { return ListedReparseTag(path, tag); });
    }
    switch (kind) {
    case WindowsNameKind::kPlain:
        return PathKind::kFile;
    case WindowsNameKind::kLink:
        return FollowLink(path, target);
    case WindowsNameKind::kOther:
        break;
    }
    return PathKind::kOther;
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
    std::string file;
    if (InspectPath(to, &file) == PathKind::kOther) return false;
    return MoveFileExA(from.c_str(), file.c_str(),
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
