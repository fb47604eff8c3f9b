// Windows only: the ROM catalogue against the directory search's own times.
// A file whose last-write time is set anew (SetFileTime, the creation time
// left alone) is read again, and only it, though its size and creation time
// are those of its cached record.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/folder_listing.h"
#include "netplay/rom_catalogue.h"
#include "tests/base/archive_test_util.h"
#include "tests/core/test_images.h"

namespace {

constexpr uint32_t kVersion = 0x0BADC0DE;

struct Times {
    FILETIME creation{}, write{};
};

uint64_t ToU64(const FILETIME& t) { return uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime; }

bool ReadTimes(const std::string& path, Times* t) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(path.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    t->creation = found.ftCreationTime;
    t->write = found.ftLastWriteTime;
    return true;
}

// Moves the file's last-write time on by an hour; the creation and access
// times are left as they are (null).
bool MoveLastWriteTime(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    FILETIME write{};
    bool ok = GetFileTime(h, nullptr, nullptr, &write) != 0;
    ULARGE_INTEGER t;
    t.LowPart = write.dwLowDateTime;
    t.HighPart = write.dwHighDateTime;
    t.QuadPart += 36000000000ull;  // one hour in 100 ns units
    write.dwLowDateTime = t.LowPart;
    write.dwHighDateTime = t.HighPart;
    ok = ok && SetFileTime(h, nullptr, nullptr, &write) != 0;
    CloseHandle(h);
    return ok;
}

TEST(RomCatalogueWin, ANewLastWriteTimeAloneMakesTheFileReadAgain) {
    qxtest::TempFolder temp("rom-catalogue-win");
    const std::string root = temp.Folder() + "roms\\";
    ASSERT_TRUE(CreateDirectoryA(root.c_str(), nullptr));
    std::vector<uint8_t> a = MakeInes(1, 1), b = MakeInes(1, 1);
    a[100] = 1;
    b[100] = 2;
    qxtest::WriteFile(root + "a.nes", a);
    qxtest::WriteFile(root + "b.nes", b);
    const std::string cache = temp.Folder() + kRomListCacheName;

    std::vector<RomListEntry> entries;
    RomScanStats s;
    ScanRomTree(root, cache, kVersion, entries, nullptr, &s);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(s.filesRead, 2);
    ScanRomTree(root, cache, kVersion, entries, nullptr, &s);
    EXPECT_EQ(s.filesRead, 0);

    Times before, after;
    ASSERT_TRUE(ReadTimes(root + "a.nes", &before));
    ASSERT_TRUE(MoveLastWriteTime(root + "a.nes"));
    ASSERT_TRUE(ReadTimes(root + "a.nes", &after));
    ASSERT_NE(CompareFileTime(&before.write, &after.write), 0) << "the last-write time moved";
    if (CompareFileTime(&before.creation, &after.creation) != 0) {
        // Wine reports the last-write time as the creation time, so both
        // moved: the cached record is given the new creation time, and the
        // last-write time alone still differs, as it does on Windows.
        RomListMap map;
        ReadRomListCache(cache, kVersion, map);
        auto it = map.find(root + "a.nes");
        ASSERT_NE(it, map.end());
        it->second.creationTime = ToU64(after.creation);
        ASSERT_TRUE(WriteRomListCache(cache, kVersion, map));
    }
    std::vector<FolderEntry> listed;
    ASSERT_TRUE(ListFolderEntries(root, &listed));
    RomListMap cached;
    ReadRomListCache(cache, kVersion, cached);
    for (const FolderEntry& e : listed) {
        if (e.name != "a.nes") continue;
        const RomListRecord& r = cached.at(root + "a.nes");
        EXPECT_EQ(r.creationTime, e.creationTime);
        EXPECT_EQ(r.sizeLow, e.sizeLow);
        EXPECT_NE(r.lastWriteTime, e.lastWriteTime);
    }

    ScanRomTree(root, cache, kVersion, entries, nullptr, &s);
    EXPECT_EQ(s.filesRead, 1);
    EXPECT_TRUE(s.cacheWritten);
    ASSERT_EQ(entries.size(), 2u);
    ScanRomTree(root, cache, kVersion, entries, nullptr, &s);
    EXPECT_EQ(s.filesRead, 0);
    EXPECT_FALSE(s.cacheWritten);
}

}  // namespace
