#include "base/file_util.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string>

#include "base/paths.h"

namespace {

std::atomic<int> writesUntilFailure{0};

}  // namespace

void FailNthFileWrite(int nth) { writesUntilFailure = nth < 0 ? 0 : nth; }

bool FileWriteAllowed() {
    int left = writesUntilFailure.load();
    while (left > 0 && !writesUntilFailure.compare_exchange_weak(left, left - 1)) {
    }
    return left != 1;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return std::fopen(PlatformPath(path).c_str(), mode);
}

namespace {

// Names tried for a file written beside its target: "<name>.tmp", then
// "<name>.tmp1" and on while those are someone else's.
constexpr int kTempNameTries = 100;

// Writes the data into the open temporary file, flushed to the disk, then
// puts it in the place of `path`; the temporary file is gone afterwards
// whatever happened.
WriteResult WriteThroughTemp(FILE* fp, const std::string& temp, const std::string& path,
                             const void* data, size_t size) {
    bool ok = FileWriteAllowed();
    ok = ok && (size == 0 || std::fwrite(data, 1, size, fp) == size);
    // On the disk before it takes the old file's place: a crash right after
    // must not leave an empty file where the old one was.
    ok = ok && std::fflush(fp) == 0 && FlushFileToDisk(fp);
    ok = (std::fclose(fp) == 0) && ok;
    if (ok) ok = ReplaceFileWith(temp, path);
    if (!ok) {
        std::remove(PlatformPath(temp).c_str());
        return InspectPath(path) == PathKind::kOther ? WriteResult::kNotAFile
                                                      : WriteResult::kWriteFailed;
    }
    return WriteResult::kOk;
}

}  // namespace

std::FILE* CreateTempBeside(const std::string& path, const char* mode, std::string* temp,
                            bool* notAFile) {
    if (notAFile) *notAFile = false;
    std::string target;
    if (InspectPath(path, &target) == PathKind::kOther) {
        if (notAFile) *notAFile = true;
        return nullptr;
    }
    for (int n = 0; n < kTempNameTries; n++) {
        std::string name = target + ".tmp";
        if (n > 0) name += std::to_string(n);
        bool taken = false;
        if (std::FILE* fp = OpenNewFile(name, mode, &taken)) {
            *temp = name;
            return fp;
        }
        if (!taken) return nullptr;
    }
    return nullptr;
}

WriteResult WriteFileAtomic(const std::string& path, const void* data, size_t size) {
    // Both steps follow a link: the temporary is made beside the file it
    // leads to, and that file is replaced.
    std::string temp;
    bool notAFile = false;
    FILE* fp = CreateTempBeside(path, "wb", &temp, &notAFile);
    if (!fp) return notAFile ? WriteResult::kNotAFile : WriteResult::kCannotCreate;
    return WriteThroughTemp(fp, temp, path, data, size);
}

WriteResult WriteFileViaTemp(const std::string& path, const void* data, size_t size,
                             const char* prefix) {
    std::string target, temp;
    if (InspectPath(path, &target) == PathKind::kOther) return WriteResult::kNotAFile;
    if (!CreateTempFileIn(GetFolder(target), prefix, &temp)) return WriteResult::kCannotCreate;
    // The file was just made, empty, for this write alone.
    FILE* fp = OpenFile(temp, "wb");
    if (!fp) {
        std::remove(PlatformPath(temp).c_str());
        return WriteResult::kCannotCreate;
    }
    return WriteThroughTemp(fp, temp, target, data, size);
}

bool ReadFileHead(const std::string& path, void* dst, size_t n) {
    FILE* fp = OpenFile(path, "rb");
    if (!fp) return false;
    const size_t got = std::fread(dst, 1, n, fp);
    std::fclose(fp);
    return got == n;
}

std::FILE* OpenFileToRead(const std::string& path, bool* missing) {
    errno = 0;
    std::FILE* fp = OpenFile(path, "rb");
    *missing = !fp && (errno == ENOENT || errno == ENOTDIR);
    return fp;
}

ReadResult ReadWholeFileChecked(const std::string& path, std::string& out, size_t maxSize) {
    out.clear();
    bool missing = false;
    FILE* fp = OpenFileToRead(path, &missing);
    if (!fp) return missing ? ReadResult::kMissing : ReadResult::kUnreadable;
    char buf[16384];
    size_t n;
    ReadResult result = ReadResult::kOk;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) {
        if (out.size() + n > maxSize) {
            result = ReadResult::kTooLong;
            break;
        }
        out.append(buf, n);
    }
    if (result == ReadResult::kOk && std::ferror(fp)) result = ReadResult::kUnreadable;
    std::fclose(fp);
    if (result != ReadResult::kOk) out.clear();
    return result;
}

bool ReadWholeFile(const std::string& path, std::string& out, size_t maxSize) {
    return ReadWholeFileChecked(path, out, maxSize) == ReadResult::kOk;
}

bool ReadFileCapped(const std::string& path, std::vector<uint8_t>& out, size_t maxSize) {
    out.clear();
    std::string bytes;
    if (!ReadWholeFile(path, bytes, maxSize) || bytes.empty()) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return false;
    FILE* fp = OpenFile(path, "wb");
    if (!fp) return false;
    bool ok = FileWriteAllowed() && std::fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
    ok = std::fclose(fp) == 0 && ok;
    return ok;
}

std::string KeepBeside(const std::string& temp, const std::string& path, const char* companion) {
    std::string target;
    InspectPath(path, &target);
    // On the same folder as the temporary, so that the move is a rename.
    const std::string stem = GetFolder(target) + GetFileBase(target);
    const std::string ext = GetFileExt(target);
    for (int n = 1; n <= kTempNameTries; n++) {
        const std::string name = stem + " (" + std::to_string(n) + ")" + ext;
        if (InspectPath(name) != PathKind::kNothing) continue;
        if (*companion && InspectPath(name + companion) != PathKind::kNothing) continue;
        if (MoveFileNoReplace(temp, name)) return name;
        // Not a name taken meanwhile: the folder takes no new name.
        if (InspectPath(name) == PathKind::kNothing) break;
    }
    return temp;
}

CommitResult CommitTempFile(std::FILE* fp, const std::string& temp, const std::string& path,
                            std::string* kept, const char* companion) {
    bool ok = FileWriteAllowed();
    ok = std::fflush(fp) == 0 && FlushFileToDisk(fp) && ok;
    ok = std::fclose(fp) == 0 && ok;
    if (!ok) return CommitResult::kWriteFailed;
    if (ReplaceFileWith(temp, path)) return CommitResult::kReplaced;
    // Only the last step failed: the recording is whole, and the player's.
    *kept = KeepBeside(temp, path, companion);
    return CommitResult::kKept;
}

WindowsNameKind ClassifyWindowsName(uint32_t attributes, uint32_t reparseTag) {
    constexpr uint32_t kDirectory = 0x10, kDevice = 0x40, kReparsePoint = 0x400;
    // IsReparseTagNameSurrogate: the tag's bit 29.
    constexpr uint32_t kNameSurrogate = 0x20000000;
    // A socket, and the pipes and devices of the Linux subsystem, are no
    // files to replace either.
    constexpr uint32_t kNoFileTags[] = {0x80000023, 0x80000024, 0x80000025, 0x80000026};
    if (attributes & (kDirectory | kDevice)) return WindowsNameKind::kOther;
    if (!(attributes & kReparsePoint)) return WindowsNameKind::kPlain;
    // Every reparse point has a tag; none read is nothing to go on.
    if (reparseTag == 0) return WindowsNameKind::kOther;
    for (uint32_t tag : kNoFileTags)
        if (reparseTag == tag) return WindowsNameKind::kOther;
    return (reparseTag & kNameSurrogate) ? WindowsNameKind::kLink : WindowsNameKind::kPlain;
}

WindowsNameKind ClassifyWindowsName(uint32_t attributes,
                                    const std::function<bool(uint32_t*)>& handleTag,
                                    const std::function<bool(uint32_t*)>& listedTag) {
    constexpr uint32_t kReparsePoint = 0x400;
    uint32_t tag = 0;
    if ((attributes & kReparsePoint) && !handleTag(&tag) && !listedTag(&tag)) tag = 0;
    return ClassifyWindowsName(attributes, tag);
}

std::string FromFinalPathName(const std::string& finalPath) {
    static const char kUnc[] = "\\\\?\\UNC\\", kLong[] = "\\\\?\\";
    std::string path;
    if (finalPath.compare(0, sizeof kUnc - 1, kUnc) == 0)
        path = "\\\\" + finalPath.substr(sizeof kUnc - 1);
    else if (finalPath.compare(0, sizeof kLong - 1, kLong) == 0)
        path = finalPath.substr(sizeof kLong - 1);
    else
        path = finalPath;
    // A drive's path or a share's; a volume's own name ("Volume{...}") or a
    // device's is no path for the file functions.
    const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                       path[1] == ':' && path[2] == '\\';
    const bool share = path.size() > 2 && path[0] == '\\' && path[1] == '\\' && path[2] != '?' &&
                       path[2] != '.';
    return drive || share ? path : std::string();
}

bool CopyFileHead(std::FILE* from, std::FILE* to, long size) {
    if (size < 0 || std::fseek(from, 0, SEEK_SET) != 0 || std::fseek(to, 0, SEEK_SET) != 0)
        return false;
    if (!FileWriteAllowed()) return false;
    char buf[16384];
    while (size > 0) {
        const size_t n = size < long(sizeof buf) ? size_t(size) : sizeof buf;
        if (std::fread(buf, 1, n, from) != n || std::fwrite(buf, 1, n, to) != n) return false;
        size -= long(n);
    }
    return true;
}
