#include "netplay/rom_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include "base/app_paths.h"
#include "base/byte_order.h"
#include "base/config.h"
#include "base/file_util.h"
#include "base/folder_listing.h"
#include "netplay/rom_identity.h"
#include "netplay/title_database.h"
#include "tests/base/archive_test_util.h"
#include "tests/core/test_images.h"

namespace fs = std::filesystem;
using qxtest::Bytes;

namespace {

constexpr uint32_t kVersion = 0x12345678;

Bytes Game(uint8_t seed) {
    Bytes image = MakeInes(1, 1);
    for (size_t i = 16; i < image.size(); i += 97) image[i] = uint8_t(seed + i);
    return image;
}

Bytes IdentityDigest(const Bytes& image) {
    Bytes digest(kSha256Bytes);
    ComputeSha256(image.data(), image.size(), digest.data());
    return digest;
}

// Natively the test makes its folder link, a symbolic link, which the
// listing reports as the reparse point a junction is. Wine makes neither
// junctions nor symbolic links; there the build has put a Unix symbolic link
// at catalogue\roms\link in the test's folder, which wine reports as a
// reparse point.
bool IsFolderLink(const fs::path& link) {
    std::vector<FolderEntry> entries;
    if (!ListFolderEntries(link.parent_path().string(), &entries)) return false;
    const std::string name = link.filename().string();
    for (const FolderEntry& e : entries)
        if (e.name == name) return e.isReparsePoint;
    return false;
}

Bytes ReadBytes(const fs::path& path) { return qxtest::ReadFile(path.string()); }

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef _WIN32
        base = fs::absolute("catalogue");
#else
        base = fs::path(temp.Folder());
        fs::create_directories(base / "roms");
        fs::create_directory_symlink(base / "other", base / "roms" / "link");
#endif
        root = base / "roms";
        cacheFolder = base / "program";
        ClearRoot();
        fs::remove_all(cacheFolder);
        fs::create_directories(root / "sub" / "deeper");
        fs::create_directories(cacheFolder);
        cache = (cacheFolder / kRomListCacheName).string();
        Put("a.nes", Game(1));
        Put("B.NES", Game(2));
        fs::remove(root / "pack.zip");
        ASSERT_TRUE(qxtest::WriteZip((root / "pack.zip").string(), {{"inner.nes", Game(3)}}, true));
        Put("sub/deeper/d.nes", Game(4));
        // Beside the tree and reached only through the link.
        fs::create_directories(base / "other");
        qxtest::WriteFile((base / "other" / "e.nes").string(), Game(5));
        linked = IsFolderLink(root / "link");
    }
    // Empties the tree but for its link.
    void ClearRoot() {
        std::vector<fs::path> gone;
        for (const auto& e : fs::directory_iterator(root))
            if (e.path().filename() != "link") gone.push_back(e.path());
        for (const fs::path& p : gone) fs::remove_all(p);
    }
    void TearDown() override { FailNthFileWrite(0); }

    void Put(const std::string& name, const Bytes& bytes) { qxtest::WriteFile((root / name).string(), bytes); }
    std::string Path(const std::string& name) const {
        std::string p = root.string() + "\\" + name;
        for (char& c : p)
            if (c == '/') c = '\\';
        return p;
    }
    RomScanStats Scan(std::vector<RomListEntry>& entries, uint32_t version = kVersion,
                      const ScanStopRequest& stop = nullptr) {
        RomScanStats stats;
        ScanRomTree(root.string(), cache, version, entries, stop, &stats);
        return stats;
    }
    size_t FilesInCacheFolder() {
        size_t n = 0;
        for (const auto& e : fs::directory_iterator(cacheFolder)) n += e.is_regular_file();
        return n;
    }
    void Touch(const std::string& name) {
        const fs::path p = root / name;
        fs::last_write_time(p, fs::last_write_time(p) + std::chrono::hours(1));
    }

    qxtest::TempFolder temp{"rom-catalogue"};
    fs::path base, root, cacheFolder;
    std::string cache;
    bool linked = false;
};

// Comparing paths as the catalogue writes them: the separators it put in.
std::string Native(std::string path) { return PlatformPath(path); }

}  // namespace

// The tree with its archive and subfolders, sorted by path, each with its
// identity digest and title; a linked folder is not entered. A second scan
// reads no file and writes nothing; a touched file is read alone.
TEST_F(CatalogueTest, ScanRescanAndTouch) {
    std::vector<RomListEntry> entries;
    RomScanStats s = Scan(entries);
    EXPECT_EQ(s.filesRead, 4);
    EXPECT_TRUE(s.cacheWritten);
    struct Row {
        std::string name;
        Bytes image;
    };
    std::vector<Row> expected = {
        {"B.NES", Game(2)}, {"a.nes", Game(1)}, {"pack.zip", Game(3)}, {"sub\\deeper\\d.nes", Game(4)}};
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(Native(entries[i].path), Native(Path(expected[i].name)));
        EXPECT_EQ(Bytes(entries[i].sha256, entries[i].sha256 + 32), IdentityDigest(expected[i].image));
        const Bytes& img = expected[i].image;
        EXPECT_EQ(entries[i].title, GetRomListTitle(entries[i].path, img.data() + 16, img.size() - 16));
    }
    ASSERT_TRUE(linked);
    // The link itself is a real way into the other folder.
    EXPECT_TRUE(fs::exists(root / "link" / "e.nes"));

    const Bytes firstCache = ReadBytes(cache);
    std::vector<RomListEntry> again;
    s = Scan(again);
    EXPECT_EQ(s.filesRead, 0);
    EXPECT_FALSE(s.cacheWritten);
    EXPECT_EQ(ReadBytes(cache), firstCache);
    ASSERT_EQ(again.size(), entries.size());
    for (size_t i = 0; i < again.size(); i++) EXPECT_EQ(again[i].path, entries[i].path);

    Touch("a.nes");
    s = Scan(again);
    EXPECT_EQ(s.filesRead, 1);
    EXPECT_TRUE(s.cacheWritten);
    EXPECT_EQ(Scan(again).filesRead, 0);

    // Another title database: every file hashed again.
    s = Scan(again, kVersion + 1);
    EXPECT_EQ(s.filesRead, 4);
    EXPECT_TRUE(s.cacheWritten);
    EXPECT_EQ(FilesInCacheFolder(), 1u);
}

// What is listed: iNES images plain or zipped, by extension without regard
// to case; disk images, tunes, other files and non-iNES ".nes" files not.
TEST_F(CatalogueTest, WhatIsListed) {
    struct Row {
        const char* name;
        Bytes bytes;
        bool read, listed;
    };
    Bytes nsf(200, 0);
    std::memcpy(nsf.data(), "NESM\x1A", 5);
    const Row rows[] = {
        {"x.nes", Game(9), true, true},        {"x.Nes", Game(10), true, true},
        {"x.lzh", Game(11), true, true},       {"x.rar", Game(12), true, true},
        {"x.cab", Game(13), true, true},       {"x.fds", Game(14), false, false},
        {"x.nsf", nsf, false, false},          {"bad.nes", Bytes(100, 7), true, false},
        {"tune.nes", nsf, true, false},        {"x.txt", Game(15), false, false},
        {"x.nes.bak", Game(16), false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ClearRoot();
        Put(r.name, r.bytes);
        std::vector<RomListEntry> entries;
        EXPECT_EQ(Scan(entries).filesRead, r.read ? 1 : 0);
        ASSERT_EQ(entries.size(), r.listed ? 1u : 0u);
        if (r.listed) {
            EXPECT_EQ(Native(entries[0].path), Native(Path(r.name)));
        }
    }
    // An empty tree after one with records: the cache is rewritten empty.
    Put("x.nes", Game(9));
    std::vector<RomListEntry> one;
    Scan(one);
    ASSERT_EQ(one.size(), 1u);
    ClearRoot();
    std::vector<RomListEntry> entries;
    EXPECT_TRUE(Scan(entries).cacheWritten);
    RomListMap map;
    ReadRomListCache(cache, kVersion, map);
    EXPECT_TRUE(map.empty());
    EXPECT_FALSE(Scan(entries).cacheWritten);
}

// A cut cache keeps the records before the cut; only the lost ones are
// hashed again, and the cache is whole once more.
TEST_F(CatalogueTest, DamagedTailKeepsEarlierRecords) {
    std::vector<RomListEntry> entries;
    Scan(entries);
    Bytes bytes = ReadBytes(cache);
    // Records in path order: B.NES, a.nes, pack.zip, sub\deeper\d.nes. Cut
    // inside the third.
    size_t at = 12;
    for (int i = 0; i < 2; i++) at += 60 + GetLe16(&bytes[at]) + GetLe16(&bytes[at + 2]);
    bytes.resize(at + 30);
    qxtest::WriteFile(cache, bytes);
    RomListMap map;
    ReadRomListCache(cache, kVersion, map);
    EXPECT_EQ(map.size(), 2u);
    RomScanStats s = Scan(entries);
    EXPECT_EQ(s.filesRead, 2);
    EXPECT_TRUE(s.cacheWritten);
    ReadRomListCache(cache, kVersion, map);
    EXPECT_EQ(map.size(), 4u);
}

// A stop raised at any point of the walk gives no entries and leaves the
// cache exactly as it was.
TEST_F(CatalogueTest, StopLeavesCacheUntouched) {
    std::vector<RomListEntry> entries;
    int calls = 0;
    Scan(entries, kVersion, [&] { return ++calls > 1000; });
    const int total = calls;
    Touch("sub/deeper/d.nes");  // a finished scan would write
    const Bytes before = ReadBytes(cache);
    ASSERT_GT(total, 3);
    for (int k = 1; k <= total; k++) {
        SCOPED_TRACE(k);
        calls = 0;
        entries.assign(1, RomListEntry());
        const RomScanStats s = Scan(entries, kVersion, [&] { return ++calls >= k; });
        EXPECT_TRUE(s.aborted);
        EXPECT_TRUE(entries.empty());
        EXPECT_FALSE(s.cacheWritten);
        EXPECT_EQ(ReadBytes(cache), before);
    }
}

// A cache write that fails leaves the old cache whole and no temporary file.
TEST_F(CatalogueTest, FailedCacheWriteKeepsOldCache) {
    std::vector<RomListEntry> entries;
    Scan(entries);
    const Bytes before = ReadBytes(cache);
    Touch("a.nes");
    FailNthFileWrite(1);
    const RomScanStats s = Scan(entries);
    EXPECT_FALSE(s.cacheWritten);
    EXPECT_EQ(entries.size(), 4u);
    EXPECT_EQ(ReadBytes(cache), before);
    EXPECT_EQ(FilesInCacheFolder(), 1u);
}

// The scan of the program: the ROM folder when "RomPathUse" is on, else the
// program folder with its subfolders; the cache in the program folder.
TEST_F(CatalogueTest, ScanRomFoldersRoots) {
    const std::string oldProgram = GetProgramFolder();
    const Config saved = config;
    SetProgramFolder((base.string() + std::string(1, fs::path::preferred_separator)).c_str());
    struct Case {
        int use;
        const char* romPath;
        size_t entries;
    };
    // With the program folder as the root, other\e.nes counts too.
    for (const Case& c : {Case{1, "roms\\", 4u}, Case{1, "roms\\sub", 1u}, Case{0, "nowhere\\", 5u}}) {
        SCOPED_TRACE(c.romPath);
        config.path.RomPathUse = c.use;
        std::snprintf(config.path.RomPath, sizeof config.path.RomPath, "%s", c.romPath);
        std::vector<RomListEntry> entries;
        ScanRomFolders(entries, nullptr);
        EXPECT_EQ(entries.size(), c.entries);
        EXPECT_TRUE(fs::exists(base / kRomListCacheName));
    }
    config = saved;
    SetProgramFolder(oldProgram.c_str());
}

// A cached record is kept only while the file's size high and low parts,
// last-write time and creation time all equal the listing's: the cache is
// given a record of a.nes that differs in one of them (and a title no scan
// would make), and only that file is read again. Unchanged, the record's
// title stays.
TEST_F(CatalogueTest, EachRecordedFieldThatDiffersMakesTheFileReadAgain) {
    struct Row {
        const char* field;
        void (*change)(RomListRecord&);
        bool read;
    };
    const Row rows[] = {
        {"nothing", [](RomListRecord&) {}, false},
        {"size, high part", [](RomListRecord& r) { r.sizeHigh ^= 1; }, true},
        {"size, low part", [](RomListRecord& r) { r.sizeLow ^= 1; }, true},
        {"last-write time", [](RomListRecord& r) { r.lastWriteTime += 1; }, true},
        {"creation time", [](RomListRecord& r) { r.creationTime += 1; }, true},
    };
    std::vector<RomListEntry> entries;
    ASSERT_EQ(Scan(entries).filesRead, 4);
    const std::string game = Path("a.nes");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        RomListMap map;
        ReadRomListCache(cache, kVersion, map);
        ASSERT_EQ(map.size(), 4u);
        auto it = map.begin();
        while (it != map.end() && Native(it->first) != Native(game)) ++it;
        ASSERT_NE(it, map.end());
        const std::string title = it->second.title;
        it->second.title = "Stale Title";
        row.change(it->second);
        ASSERT_TRUE(WriteRomListCache(cache, kVersion, map));

        const RomScanStats s = Scan(entries);
        EXPECT_EQ(s.filesRead, row.read ? 1 : 0);
        ASSERT_EQ(entries.size(), 4u);
        EXPECT_EQ(entries[1].title, row.read ? title : "Stale Title");
        // The next scan finds the cache right again.
        if (!row.read) {
            it->second.title = title;
            ASSERT_TRUE(WriteRomListCache(cache, kVersion, map));
        }
        EXPECT_EQ(Scan(entries).filesRead, 0);
        EXPECT_EQ(entries[1].title, title);
    }
}

#ifndef _WIN32
// A FILETIME from a statx time.
uint64_t FileTimeOf(const struct statx_timestamp& t) {
    return 116444736000000000ull + uint64_t(t.tv_sec) * 10000000ull + t.tv_nsec / 100;
}

// A new last-write time alone (utimensat) makes the file read again. Where
// the file system keeps birth times (its own word, from statx) the listing
// gives the birth time as the creation time, which stays; the new change
// time is made to differ from it (the clock's steps are coarse), so that a
// listing giving the change time would show.
TEST_F(CatalogueTest, ANewLastWriteTimeAloneMakesTheFileReadAgain) {
    std::vector<RomListEntry> entries;
    ASSERT_EQ(Scan(entries).filesRead, 4);
    auto listed = [&] {
        std::vector<FolderEntry> list;
        EXPECT_TRUE(ListFolderEntries(root.string(), &list));
        for (const FolderEntry& e : list)
            if (e.name == "a.nes") return e;
        ADD_FAILURE() << "a.nes not listed";
        return FolderEntry();
    };
    const std::string game = (root / "a.nes").string();
    const FolderEntry before = listed();
    struct statx sx;
    ASSERT_EQ(statx(AT_FDCWD, game.c_str(), 0, STATX_BTIME | STATX_MTIME | STATX_CTIME, &sx), 0);
    const bool birthTimes = (sx.stx_mask & STATX_BTIME) != 0;
    if (birthTimes) EXPECT_EQ(before.creationTime, FileTimeOf(sx.stx_btime));
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = sx.stx_mtime.tv_sec + 3600;
    times[1].tv_nsec = sx.stx_mtime.tv_nsec;
    do {
        ASSERT_EQ(utimensat(AT_FDCWD, game.c_str(), times, 0), 0);
        ASSERT_EQ(statx(AT_FDCWD, game.c_str(), 0, STATX_BTIME | STATX_CTIME, &sx), 0);
    } while (birthTimes && FileTimeOf(sx.stx_ctime) == FileTimeOf(sx.stx_btime));
    const FolderEntry after = listed();
    ASSERT_NE(after.lastWriteTime, before.lastWriteTime);
    if (birthTimes) EXPECT_EQ(after.creationTime, before.creationTime);
    EXPECT_EQ(after.sizeLow, before.sizeLow);

    const RomScanStats s = Scan(entries);
    EXPECT_EQ(s.filesRead, 1);
    EXPECT_TRUE(s.cacheWritten);
    EXPECT_EQ(Scan(entries).filesRead, 0);
}

// A game reached through a link to a file in another folder is listed under
// the link's path with the file's own size and times: when the file is
// replaced (other bytes, newer times) behind the link, which itself stays as
// it was, the catalogue reads it again and gives the new digest.
TEST_F(CatalogueTest, AGameBehindALinkIsReadAgainWhenItsFileIsReplaced) {
    ClearRoot();
    const fs::path file = base / "other" / "e.nes";
    fs::create_symlink(file, root / "linked.nes");
    std::vector<RomListEntry> entries;
    RomScanStats s = Scan(entries);
    EXPECT_EQ(s.filesRead, 1);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(Native(entries[0].path), Native(Path("linked.nes")));
    EXPECT_EQ(Bytes(entries[0].sha256, entries[0].sha256 + 32), IdentityDigest(Game(5)));
    EXPECT_EQ(Scan(entries).filesRead, 0);

    auto listed = [&] {
        std::vector<FolderEntry> list;
        EXPECT_TRUE(ListFolderEntries(root.string(), &list));
        for (const FolderEntry& e : list)
            if (e.name == "linked.nes") return e;
        ADD_FAILURE() << "linked.nes not listed";
        return FolderEntry();
    };
    const FolderEntry before = listed();
    // Another game of the same size takes the file's place, an hour newer.
    const fs::path replacement = base / "other" / "e.nes.new";
    qxtest::WriteFile(replacement.string(), Game(6));
    ASSERT_EQ(Game(6).size(), Game(5).size());
    fs::last_write_time(replacement, fs::last_write_time(file) + std::chrono::hours(1));
    fs::rename(replacement, file);
    ASSERT_TRUE(fs::is_symlink(root / "linked.nes"));

    const FolderEntry after = listed();
    struct statx sx;
    ASSERT_EQ(statx(AT_FDCWD, file.c_str(), 0, STATX_MTIME, &sx), 0);
    EXPECT_EQ(after.lastWriteTime, FileTimeOf(sx.stx_mtime));
    EXPECT_GT(after.lastWriteTime, before.lastWriteTime);
    EXPECT_EQ(after.sizeLow, before.sizeLow);
    s = Scan(entries);
    EXPECT_EQ(s.filesRead, 1);
    EXPECT_TRUE(s.cacheWritten);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(Bytes(entries[0].sha256, entries[0].sha256 + 32), IdentityDigest(Game(6)));
    EXPECT_EQ(Scan(entries).filesRead, 0);
    fs::remove(root / "linked.nes");
}
#endif

namespace {

RomListRecord Record(const std::string& path, const std::string& title, uint8_t seed) {
    RomListRecord r;
    r.sizeHigh = seed;
    r.sizeLow = 0x01020304u * seed;
    r.lastWriteTime = 0x1122334455667788ull + seed;
    r.creationTime = 0x8877665544332211ull - seed;
    r.path = path;
    r.title = title;
    for (size_t i = 0; i < kSha256Bytes; i++) r.sha256[i] = uint8_t(seed * 31 + i);
    return r;
}

Bytes CacheBytes(const std::vector<RomListRecord>& records, uint32_t version = kVersion) {
    Bytes out(kRomListMagic, kRomListMagic + 8);
    out.resize(12);
    PutLe32(&out[8], version);
    for (const RomListRecord& r : records) {
        uint8_t fixed[60];
        PutLe16(fixed, uint16_t(r.path.size()));
        PutLe16(fixed + 2, uint16_t(r.title.size()));
        PutLe32(fixed + 4, r.sizeHigh);
        PutLe32(fixed + 8, r.sizeLow);
        PutLe64(fixed + 12, r.lastWriteTime);
        PutLe64(fixed + 20, r.creationTime);
        std::memcpy(fixed + 28, r.sha256, 32);
        out.insert(out.end(), fixed, fixed + 60);
        out.insert(out.end(), r.path.begin(), r.path.end());
        out.insert(out.end(), r.title.begin(), r.title.end());
    }
    return out;
}

bool Same(const RomListRecord& a, const RomListRecord& b) {
    return a.sizeHigh == b.sizeHigh && a.sizeLow == b.sizeLow && a.lastWriteTime == b.lastWriteTime &&
           a.creationTime == b.creationTime && a.path == b.path && a.title == b.title &&
           std::memcmp(a.sha256, b.sha256, 32) == 0;
}

}  // namespace

// The writer's bytes are the documented layout, and read back the same.
TEST(RomListCache, WriteAndReadBack) {
    qxtest::TempFolder temp("rom-cache");
    const std::string path = temp.Path(kRomListCacheName);
    RomListMap map;
    for (const RomListRecord& r : {Record("C:\\roms\\b.nes", "Bee", 2), Record("C:\\roms\\a.nes", "Ay", 1),
                                   Record("C:\\roms\\A.nes", "Upper Ay", 3)})
        map[r.path] = r;
    ASSERT_TRUE(WriteRomListCache(path, kVersion, map));
    // Byte order of the paths: "A" before "a" before "b".
    EXPECT_EQ(qxtest::ReadFile(path),
              CacheBytes({map["C:\\roms\\A.nes"], map["C:\\roms\\a.nes"], map["C:\\roms\\b.nes"]}));
    RomListMap back;
    ReadRomListCache(path, kVersion, back);
    ASSERT_EQ(back.size(), 3u);
    for (const auto& item : map) EXPECT_TRUE(Same(back[item.first], item.second)) << item.first;
    ReadRomListCache(path, kVersion + 1, back);
    EXPECT_TRUE(back.empty());
    ReadRomListCache(temp.Path("missing.cache"), kVersion, back);
    EXPECT_TRUE(back.empty());
}

// The reader: records cut at every byte, lengths out of range, zero bytes,
// a path given twice, a foreign header.
TEST(RomListCache, Reader) {
    const RomListRecord r1 = Record("C:\\one.nes", "One", 1);
    const RomListRecord r2 = Record("C:\\two.nes", "Two", 2);
    const RomListRecord r3 = Record("C:\\three.nes", "Three", 3);
    const Bytes whole = CacheBytes({r1, r2, r3});
    const size_t end1 = 12 + 60 + r1.path.size() + r1.title.size();
    const size_t end2 = end1 + 60 + r2.path.size() + r2.title.size();
    for (size_t cut = 0; cut <= whole.size(); cut++) {
        RomListMap map;
        ParseRomListCache(whole.data(), cut, kVersion, map);
        const size_t expected = cut < end1 ? 0 : cut < end2 ? 1 : cut < whole.size() ? 2 : 3;
        ASSERT_EQ(map.size(), expected) << "cut at " << cut;
    }

    struct Case {
        const char* what;
        std::vector<RomListRecord> records;
        std::vector<std::string> paths;  // what is read
        uint32_t version;
        size_t magicByte;  // flipped when below 8
    };
    auto with = [](RomListRecord r, std::string path, std::string title) {
        r.path = path;
        r.title = title;
        return r;
    };
    const Case cases[] = {
        {"whole", {r1, r2, r3}, {r1.path, r2.path, r3.path}, kVersion, 8},
        {"empty path", {r1, with(r2, "", "Two"), r3}, {r1.path}, kVersion, 8},
        {"path of 259", {r1, with(r2, std::string(259, 'p'), "Two"), r3},
         {r1.path, std::string(259, 'p'), r3.path}, kVersion, 8},
        {"path of 260", {r1, with(r2, std::string(260, 'p'), "Two"), r3}, {r1.path}, kVersion, 8},
        {"empty title", {r1, with(r2, r2.path, ""), r3}, {r1.path}, kVersion, 8},
        {"title of 120", {r1, with(r2, r2.path, std::string(120, 't')), r3}, {r1.path, r2.path, r3.path},
         kVersion, 8},
        {"title of 121", {r1, with(r2, r2.path, std::string(121, 't')), r3}, {r1.path}, kVersion, 8},
        {"zero byte in a path", {r1, with(r2, std::string("C:\\t\0o.nes", 10), "Two"), r3},
         {r1.path, r3.path}, kVersion, 8},
        {"zero byte in a title", {r1, with(r2, r2.path, std::string("T\0o", 3)), r3}, {r1.path, r3.path},
         kVersion, 8},
        {"case differs", {r1, with(r2, "C:\\ONE.nes", "Two")}, {r1.path, "C:\\ONE.nes"}, kVersion, 8},
        {"another version", {r1, r2}, {}, kVersion + 1, 8},
        {"magic", {r1, r2}, {}, kVersion, 6},
        {"magic terminator", {r1, r2}, {}, kVersion, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = CacheBytes(c.records, c.version);
        if (c.magicByte < 8) bytes[c.magicByte] ^= 0x40;
        RomListMap map;
        ParseRomListCache(bytes.data(), bytes.size(), kVersion, map);
        std::vector<std::string> paths;
        for (const auto& item : map) paths.push_back(item.first);
        std::vector<std::string> expected = c.paths;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(paths, expected);
    }

    // A later record of the same path replaces the earlier one.
    const Bytes twice = CacheBytes({r1, with(r2, r1.path, "Later")});
    RomListMap map;
    ParseRomListCache(twice.data(), twice.size(), kVersion, map);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[r1.path].title, "Later");
}
