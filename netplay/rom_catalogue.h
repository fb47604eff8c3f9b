// The ROM catalogue: every iNES image in the ROM folder tree (plain or inside
// an archive) with its path, title and identity digest, so netplay can find a
// game by its digest. Kept in "rom-list.cache" in the program folder; a file
// whose size and times are unchanged keeps its cached digest and title.
//
// "rom-list.cache", little-endian: "QXTROM2\0", u32 database version (the
// CRC-32 of the title database), then records back to back:
//   u16 path length 1..259, u16 title length 1..120, u32 size high, u32 size
//   low, last-write time (u32 low, u32 high), creation time (u32 low, u32
//   high), 32-byte digest, path bytes, title bytes.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/sha256.h"

constexpr char kRomListCacheName[] = "rom-list.cache";
constexpr char kRomListMagic[8] = {'Q', 'X', 'T', 'R', 'O', 'M', '2', '\0'};
constexpr size_t kMaxRomListRecords = 32768;

struct RomListEntry {
    std::string path;
    std::string title;
    uint8_t sha256[kSha256Bytes] = {};
};

struct RomListRecord {
    uint32_t sizeHigh = 0, sizeLow = 0;
    uint64_t lastWriteTime = 0, creationTime = 0;  // FILETIME
    std::string path;
    std::string title;
    uint8_t sha256[kSha256Bytes] = {};
};

// Keyed by path, compared byte by byte (letter case matters).
using RomListMap = std::map<std::string, RomListRecord>;

// Raised to end a scan early; an empty function never stops it.
using ScanStopRequest = std::function<bool()>;

// The catalogue of the ROM folder ("RomPath" when "RomPathUse" is on, else
// the program folder), sorted by path. A stopped scan gives nothing and
// leaves the cache alone.
void ScanRomFolders(std::vector<RomListEntry>& entries, const ScanStopRequest& stop);

// What one scan did, for tests.
struct RomScanStats {
    int filesRead = 0;        // files opened and hashed
    bool cacheWritten = false;
    bool aborted = false;
};
// The scan itself, from a given root with a given cache file and version.
void ScanRomTree(const std::string& root, const std::string& cachePath, uint32_t version,
                 std::vector<RomListEntry>& entries, const ScanStopRequest& stop,
                 RomScanStats* stats);

// A missing, foreign or other-version cache reads as empty; a damaged tail
// keeps the records before it.
void ReadRomListCache(const std::string& path, uint32_t version, RomListMap& map);
// The same over the cache file's bytes.
void ParseRomListCache(const uint8_t* data, size_t size, uint32_t version, RomListMap& map);
// Written whole through a temporary file ("rom" prefix, beside the cache),
// then moved over it; on any failure the old cache stays as it was. False
// when nothing was written.
bool WriteRomListCache(const std::string& path, uint32_t version, const RomListMap& map);
