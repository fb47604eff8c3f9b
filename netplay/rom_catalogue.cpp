/*
 * Builds the list of ROM files under a folder, with title and SHA-256 for each, and keeps it in a
 * cache file so that unchanged files need not be read again. ScanRomFolders picks the root and the
 * cache path; ScanRomTree loads the cache into one map, walks the folders while filling a second,
 * writes the cache if the two differ, and then copies the second map to the caller's entries.
 * ParseRomListCache and PutRecord share one record layout and must change together.
 */
#include "netplay/rom_catalogue.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/app_paths.h"
#include "base/byte_order.h"
#include "base/config.h"
#include "base/file_util.h"
#include "base/folder_listing.h"
#include "base/paths.h"
#include "netplay/rom_identity.h"
#include "netplay/title_database.h"

namespace {

// Two lengths, two size words, two times and the hash. The parts before the hash take 28 bytes,
// the offset at which PutRecord and ParseRomListCache place it.
constexpr size_t kRecordFixedBytes = 2 + 2 + 4 + 4 + 8 + 8 + kSha256Bytes;
constexpr size_t kMaxPathBytes = 259;
// No cache of more records than the scan keeps is ever read further.
constexpr size_t kMaxCacheBytes =
    12 + kMaxRomListRecords * (kRecordFixedBytes + kMaxPathBytes + kMaxRomListTitleChars);

bool IsCatalogueExtension(const std::string& path) {
    static const char* const kExtensions[] = {".nes", ".zip", ".lzh", ".rar", ".cab"};
    std::string ext = GetFileExt(path);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* e : kExtensions) {
        if (ext == e) return true;
    }
    return false;
}

bool Stopped(const ScanStopRequest& stop) { return stop && stop(); }

// Size and both times stand in for the content: a match spares reading and hashing the file.
bool SameFile(const RomListRecord& r, const FolderEntry& e) {
    return r.sizeHigh == e.sizeHigh && r.sizeLow == e.sizeLow &&
           r.lastWriteTime == e.lastWriteTime && r.creationTime == e.creationTime;
}

// A record for a file that was read: false when it holds no iNES image.
bool MakeRecord(const std::string& path, const FolderEntry& e, RomListRecord* record) {
    std::vector<uint8_t> image;
    size_t offset = 0, size = 0;
    if (!LoadInesImage(path, image, &offset, &size)) return false;
    record->sizeHigh = e.sizeHigh;
    record->sizeLow = e.sizeLow;
    record->lastWriteTime = e.lastWriteTime;
    record->creationTime = e.creationTime;
    record->path = path;
    record->title = GetRomListTitle(path, image.data() + offset, size);
    // Bytes after the ROM data stay out of the hash, as in TakeIdentity, so a listed file and the
    // same game announced in netplay hash alike.
    ComputeSha256(image.data(), offset + size, record->sha256);
    return true;
}

void PutRecord(std::vector<uint8_t>& out, const RomListRecord& r) {
    uint8_t fixed[kRecordFixedBytes];
    PutLe16(fixed, uint16_t(r.path.size()));
    PutLe16(fixed + 2, uint16_t(r.title.size()));
    PutLe32(fixed + 4, r.sizeHigh);
    PutLe32(fixed + 8, r.sizeLow);
    PutLe64(fixed + 12, r.lastWriteTime);
    PutLe64(fixed + 20, r.creationTime);
    std::memcpy(fixed + 28, r.sha256, kSha256Bytes);
    out.insert(out.end(), fixed, fixed + sizeof fixed);
    out.insert(out.end(), r.path.begin(), r.path.end());
    out.insert(out.end(), r.title.begin(), r.title.end());
}

}  // namespace

void ParseRomListCache(const uint8_t* data, size_t size, uint32_t version, RomListMap& map) {
    map.clear();
    if (!data || size < 12 || std::memcmp(data, kRomListMagic, 8) != 0 || GetLe32(data + 8) != version)
        return;
    size_t pos = 12;
    for (size_t n = 0; n < kMaxRomListRecords; n++) {
        // `pos` never passes `size`, so the unsigned subtraction cannot wrap.
        if (size - pos < kRecordFixedBytes) break;
        const uint8_t* p = data + pos;
        const size_t pathLength = GetLe16(p);
        const size_t titleLength = GetLe16(p + 2);
        // With a bad length the start of the next record is unknown, so reading ends here and the
        // records already taken are kept.
        if (pathLength < 1 || pathLength > kMaxPathBytes || titleLength < 1 ||
            titleLength > kMaxRomListTitleChars)
            break;
        if (size - pos - kRecordFixedBytes < pathLength + titleLength) break;
        RomListRecord r;
        r.sizeHigh = GetLe32(p + 4);
        r.sizeLow = GetLe32(p + 8);
        r.lastWriteTime = GetLe64(p + 12);
        r.creationTime = GetLe64(p + 20);
        std::memcpy(r.sha256, p + 28, kSha256Bytes);
        const char* text = reinterpret_cast<const char*>(p + kRecordFixedBytes);
        r.path.assign(text, pathLength);
        r.title.assign(text + pathLength, titleLength);
        pos += kRecordFixedBytes + pathLength + titleLength;
        // `pos` already points past this record, so it alone is dropped.
        if (r.path.find('\0') != std::string::npos || r.title.find('\0') != std::string::npos)
            continue;
        // Copied first because the move empties r.path. When a path occurs twice, the later record
        // replaces the earlier.
        const std::string key = r.path;
        map[key] = std::move(r);
    }
}

void ReadRomListCache(const std::string& path, uint32_t version, RomListMap& map) {
    map.clear();
    FILE* fp = OpenFile(path, "rb");
    if (!fp) return;
    // Read in pieces up to the most a full cache can hold; the records
    // beyond that would not be read anyway.
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    // The limit is tested before each piece, so the buffer may exceed it by less than one piece.
    while (bytes.size() < kMaxCacheBytes && (n = std::fread(buffer, 1, sizeof buffer, fp)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(fp);
    ParseRomListCache(bytes.data(), bytes.size(), version, map);
}

bool WriteRomListCache(const std::string& path, uint32_t version, const RomListMap& map) {
    std::vector<uint8_t> bytes(kRomListMagic, kRomListMagic + 8);
    bytes.resize(12);
    PutLe32(&bytes[8], version);
    for (const auto& item : map) PutRecord(bytes, item.second);
    // Made whole beside the cache and then moved over it, so the cache is
    // always the old complete file or the new complete one.
    return WriteFileViaTemp(path, bytes.data(), bytes.size(), "rom") == WriteResult::kOk;
}

void ScanRomTree(const std::string& root, const std::string& cachePath, uint32_t version,
                 std::vector<RomListEntry>& entries, const ScanStopRequest& stop,
                 RomScanStats* stats) {
    entries.clear();
    RomScanStats local;
    RomScanStats& s = stats ? *stats : local;
    s = RomScanStats();
    RomListMap oldMap, newMap;
    ReadRomListCache(cachePath, version, oldMap);
    bool changed = false;
    std::vector<std::string> folders{root};
    std::vector<FolderEntry> listing;
    while (!folders.empty()) {
        if (Stopped(stop)) {
            s.aborted = true;
            return;
        }
        // A full map ends the walk but is no abort: the cache and the entries are still written
        // below.
        if (newMap.size() >= kMaxRomListRecords) break;
        std::string folder = folders.back();
        folders.pop_back();
        if (folder.empty()) continue;
        if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
        if (!ListFolderEntries(folder, &listing)) continue;
        for (const FolderEntry& e : listing) {
            const std::string full = folder + e.name;
            // At most 259 bytes, the same limit as kMaxPathBytes; a longer path would make the
            // parser stop at its record.
            if (full.size() < 260) {
                if (e.isFolder) {
                    // Following reparse points could lead back to a parent folder and never end.
                    if (!e.isReparsePoint && e.name != "." && e.name != "..") folders.push_back(full);
                } else if (IsCatalogueExtension(full)) {
                    const auto old = oldMap.find(full);
                    if (old != oldMap.end() && SameFile(old->second, e)) {
                        newMap.emplace(full, old->second);
                    } else {
                        s.filesRead++;
                        RomListRecord record;
                        // A file without an iNES image leaves no record, so the next scan reads it
                        // again.
                        if (MakeRecord(full, e, &record)) {
                            newMap[full] = std::move(record);
                            changed = true;
                        }
                    }
                }
            }
            // Leaves this listing only; the checks at the top of the outer loop then end the walk.
            if (Stopped(stop) || newMap.size() >= kMaxRomListRecords) break;
        }
    }
    // A stop raised while the last folder was listed still ends the scan.
    if (Stopped(stop)) {
        // An aborted scan leaves `entries` empty and the cache file untouched, so a partial map
        // never replaces a full one.
        s.aborted = true;
        return;
    }
    // While `changed` is false, each new record came from the old map, so equal sizes mean equal
    // maps. Five old records with one file deleted give four, and the cache is rewritten.
    if (changed || newMap.size() != oldMap.size())
        s.cacheWritten = WriteRomListCache(cachePath, version, newMap);
    for (const auto& item : newMap) {
        RomListEntry entry;
        entry.path = item.second.path;
        entry.title = item.second.title;
        std::memcpy(entry.sha256, item.second.sha256, kSha256Bytes);
        entries.push_back(std::move(entry));
    }
}

void ScanRomFolders(std::vector<RomListEntry>& entries, const ScanStopRequest& stop) {
    const std::string program = GetProgramFolder();
    const std::string cachePath = MakePathInFolder(program, kRomListCacheName);
    const std::string root =
        config.path.RomPathUse ? MakeFullPath(program, config.path.RomPath) : program;
    // The title database's version is stored in the cache: when it changes, the old records are
    // ignored and the titles are made anew.
    ScanRomTree(root, cachePath, TitleDatabaseVersion(), entries, stop, nullptr);
}
