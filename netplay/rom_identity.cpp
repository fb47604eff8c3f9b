#include "netplay/rom_identity.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/app_paths.h"
#include "base/archive.h"
#include "base/file_util.h"
#include "base/paths.h"
#include "core/rom.h"

namespace {

constexpr size_t kInesHeaderBytes = 16;
constexpr size_t kTrainerBytes = 512;

}  // namespace

bool LocateInesData(const uint8_t* image, size_t size, size_t* dataOffset, size_t* dataSize) {
    if (!image || size < kInesHeaderBytes || std::memcmp(image, "NES\x1A", 4) != 0 || image[4] == 0)
        return false;
    if ((image[7] & 0x0C) == 0x08 && !CheckNes2Header(image)) return false;
    const size_t offset = kInesHeaderBytes + ((image[6] & 0x04) ? kTrainerBytes : 0);
    const size_t data = (2 * size_t(image[4]) + image[5]) * 8192;
    if (size < offset + data) return false;
    *dataOffset = offset;
    *dataSize = data;
    return true;
}

bool LoadInesImage(const std::string& path, std::vector<uint8_t>& image, size_t* dataOffset,
                   size_t* dataSize) {
    // An oversized plain file is refused here, never taken for an archive.
    if (!ReadFileCapped(path, image, kMaxRomImageBytes)) return false;
    if (LocateInesData(image.data(), image.size(), dataOffset, dataSize)) return true;
    image.clear();
    uint8_t* member = nullptr;
    uint32_t memberSize = 0;
    try {
        if (!LoadArchiveImage(PlatformPath(path).c_str(), &member, &memberSize)) return false;
    } catch (const char*) {
        return false;
    }
    bool ok = memberSize <= kMaxRomImageBytes;
    if (ok) {
        image.assign(member, member + memberSize);
        ok = LocateInesData(image.data(), image.size(), dataOffset, dataSize);
    }
    std::free(member);
    if (!ok) image.clear();
    return ok;
}

bool VerifyRomImage(const std::vector<uint8_t>& image, const uint8_t expected[kSha256Bytes]) {
    size_t offset = 0, size = 0;
    if (!LocateInesData(image.data(), image.size(), &offset, &size)) return false;
    // A received image is the identity image exactly: nothing may follow it.
    if (image.size() != offset + size) return false;
    uint8_t digest[kSha256Bytes];
    ComputeSha256(image.data(), image.size(), digest);
    return std::memcmp(digest, expected, kSha256Bytes) == 0;
}

bool VerifyRomFile(const std::string& path, const uint8_t expected[kSha256Bytes]) {
    std::vector<uint8_t> image;
    size_t offset = 0, size = 0;
    if (!LoadInesImage(path, image, &offset, &size)) return false;
    image.resize(offset + size);
    return VerifyRomImage(image, expected);
}

// With the program folder's own separator: the machine opens the path as it
// is, and the native build's C library takes no backslash.
std::string ReceivedRomFolder() {
    return AsFolder(MakePathInFolder(GetProgramFolder(), "received"));
}

std::string ReceivedRomPath(const uint8_t digest[kSha256Bytes]) {
    return ReceivedRomFolder() + Sha256Hex(digest) + ".nes";
}

bool KeepReceivedRom(const std::vector<uint8_t>& image, const uint8_t digest[kSha256Bytes],
                     std::string* path) {
    if (!VerifyRomImage(image, digest)) return false;
    const std::string folder = ReceivedRomFolder();
    const std::string target = ReceivedRomPath(digest);
    if (!CreateFolder(folder)) return false;
    for (int attempt = 0; attempt < 2; attempt++) {
        std::vector<uint8_t> existing;
        if (ReadFileCapped(target, existing, kMaxRomImageBytes)) {
            // Never overwritten: what is there is used only when it is right.
            if (!VerifyRomImage(existing, digest)) return false;
            *path = target;
            return true;
        }
        // Written whole under a temporary name, then given its name only
        // when that name is still free: a write cut short leaves no file
        // that would block this ROM for good.
        std::string temp;
        if (!CreateTempFileIn(folder, "qxr", &temp)) return false;
        const bool written = WriteFileBytes(temp, image);
        if (written && MoveFileNoReplace(temp, target)) {
            *path = target;
            return true;
        }
        std::remove(PlatformPath(temp).c_str());
        // Another writer may have got there first: look at its file once.
        if (!written) return false;
    }
    return false;
}
