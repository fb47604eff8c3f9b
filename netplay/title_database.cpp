/*
 * Finds a game's title by binary search in a sorted digest index and builds the display names
 * around it. The SHA-256 goes from GetRomDisplayName through LookupRomTitle to LookupRomTitleIn;
 * no match or a damaged block gives an empty title, and the name then falls back to file name plus
 * CRC.
 */
#include "netplay/title_database.h"

#include <cstdio>
#include <cstring>

#include "base/byte_order.h"
#include "base/crc32.h"
#include "base/paths.h"

namespace {

constexpr size_t kRecordBytes = kSha256Bytes + 4;
constexpr size_t kListTitleHead = 109;
// Space, bracket, eight digits and bracket: 1 + 1 + 8 + 1 = 11.
constexpr size_t kListTitleTail = 11;

}  // namespace

std::string LookupRomTitleIn(const uint8_t* db, size_t size, const uint8_t key[kSha256Bytes]) {
    if (!db || size < 4) return std::string();
    const uint32_t count = GetLe32(db);
    // Dividing the space after the count by the 36-byte record avoids a product that could
    // overflow with a damaged count.
    if ((size - 4) / kRecordBytes < count) return std::string();
    size_t lo = 0, hi = count;
    // The match, if there is one, lies in [lo, hi).
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        const uint8_t* record = db + 4 + kRecordBytes * mid;
        const int order = std::memcmp(key, record, kSha256Bytes);
        if (order > 0) {
            lo = mid + 1;
        } else if (order < 0) {
            hi = mid;
        } else {
            const size_t offset = GetLe32(record + kSha256Bytes);
            // A title must start behind the last record and inside the block.
            if (offset < 4 + kRecordBytes * size_t(count) || offset >= size) return std::string();
            const void* end = std::memchr(db + offset, 0, size - offset);
            if (!end) return std::string();
            return std::string(reinterpret_cast<const char*>(db + offset),
                               static_cast<const uint8_t*>(end) - (db + offset));
        }
    }
    return std::string();
}

uint32_t TitleDatabaseVersion() {
    const uint8_t* data = nullptr;
    size_t size = 0;
    // Crc32 takes an int length, so larger blocks are refused.
    if (!GetTitleDatabase(&data, &size) || size > 0x7FFFFFFF) return 0;
    return Crc32(int(size), data);
}

std::string LookupRomTitle(const uint8_t key[kSha256Bytes]) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!GetTitleDatabase(&data, &size)) return std::string();
    return LookupRomTitleIn(data, size, key);
}

std::string GetRomDisplayName(const std::string& path, const uint8_t* data, size_t size) {
    uint8_t key[kSha256Bytes];
    ComputeSha256(data, size, key);
    std::string title = LookupRomTitle(key);
    if (!title.empty()) return title;
    char crc[16];
    std::snprintf(crc, sizeof crc, " [%08lX]",
                  static_cast<unsigned long>(size > 0x7FFFFFFF ? 0 : Crc32(int(size), data)));
    return GetFileName(path) + crc;
}

std::string GetRomListTitle(const std::string& path, const uint8_t* data, size_t size) {
    const std::string name = GetRomDisplayName(path, data, size);
    if (name.size() <= kMaxRomListTitleChars) return name;
    return name.substr(0, kListTitleHead) + name.substr(name.size() - kListTitleTail);
}
