#include "base/folder_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_util.h"
#include "tests/core/test_images.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

const FolderEntry* Find(const std::vector<FolderEntry>& entries, const std::string& name) {
    for (const FolderEntry& e : entries) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

}  // namespace

// Files with their sizes and times, folders, and the "." and ".." entries,
// as the directory search reports them.
TEST(FolderListing, EntriesWithSizesTimesAndFolders) {
    const fs::path root = fs::absolute(fs::path(TestTempDir()) / "qx-listing");
    fs::remove_all(root);
    fs::create_directories(root / "sub");
    ASSERT_EQ(WriteFileAtomic((root / "five.bin").string(), "12345", 5), WriteResult::kOk);
    ASSERT_EQ(WriteFileAtomic((root / "empty.bin").string(), "", 0), WriteResult::kOk);

    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ListFolderEntries(root.string(), &entries));
    struct Row {
        const char* name;
        bool folder;
        uint32_t size;
    };
    const Row rows[] = {{".", true, 0}, {"..", true, 0}, {"sub", true, 0}, {"five.bin", false, 5},
                        {"empty.bin", false, 0}};
    EXPECT_EQ(entries.size(), std::size(rows));
    for (const Row& r : rows) {
        const FolderEntry* e = Find(entries, r.name);
        ASSERT_NE(e, nullptr) << r.name;
        EXPECT_EQ(e->isFolder, r.folder) << r.name;
        EXPECT_FALSE(e->isReparsePoint) << r.name;
        if (!r.folder) {
            EXPECT_EQ(e->sizeHigh, 0u) << r.name;
            EXPECT_EQ(e->sizeLow, r.size) << r.name;
        }
    }
    // A FILETIME of this century: 100 ns units since 1601.
    const FolderEntry* five = Find(entries, "five.bin");
    EXPECT_GT(five->lastWriteTime, 125911584000000000ull);  // 2000-01-01
    EXPECT_NE(five->creationTime, 0u);

    // A new write time shows.
    const uint64_t before = five->lastWriteTime;
    fs::last_write_time(root / "five.bin", fs::last_write_time(root / "five.bin") + std::chrono::hours(1));
    ASSERT_TRUE(ListFolderEntries(root.string() + "/", &entries));
    EXPECT_GT(Find(entries, "five.bin")->lastWriteTime, before);

    EXPECT_FALSE(ListFolderEntries((root / "missing").string(), &entries));
    EXPECT_TRUE(entries.empty());
    fs::remove_all(root);
}

#ifndef _WIN32
// Natively a symbolic link is the reparse point a walk must not follow.
TEST(FolderListing, SymbolicLinkIsAReparsePoint) {
    const fs::path root = fs::absolute(fs::path(TestTempDir()) / "qx-listing-link");
    fs::remove_all(root);
    fs::create_directories(root / "real");
    fs::create_directory_symlink(root / "real", root / "link");
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ListFolderEntries(root.string(), &entries));
    const FolderEntry* link = Find(entries, "link");
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->isFolder);
    EXPECT_TRUE(link->isReparsePoint);
    EXPECT_FALSE(Find(entries, "real")->isReparsePoint);
    fs::remove_all(root);
}
#endif

#ifndef _WIN32
namespace {

// Seconds since 1970 as a FILETIME.
uint64_t FileTimeOf(int64_t seconds, long nanoseconds) {
    return 116444736000000000ull + uint64_t(seconds) * 10000000ull + uint64_t(nanoseconds) / 100;
}

bool SetWriteTime(const std::string& path, int64_t seconds, bool followLink) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = seconds;
    times[1].tv_nsec = 0;
    return utimensat(AT_FDCWD, path.c_str(), times, followLink ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

// A file's birth time (where the file system keeps one: the file system's
// own word, not the listing's) and change time, as FILETIMEs.
struct BirthAndChange {
    bool kept = false;
    uint64_t birth = 0, change = 0;
};
BirthAndChange TimesOf(const std::string& path, bool followLink) {
    struct statx sx;
    BirthAndChange t;
    if (statx(AT_FDCWD, path.c_str(), followLink ? 0 : AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_CTIME,
              &sx) != 0) {
        ADD_FAILURE() << "statx " << path;
        return t;
    }
    t.kept = (sx.stx_mask & STATX_BTIME) != 0;
    if (t.kept) t.birth = FileTimeOf(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    t.change = FileTimeOf(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec);
    return t;
}

}  // namespace

// A link to a file in another folder is listed as the file it leads to (its
// size, its last-write time and its birth time, where the file system keeps
// one), marked as a link: a file replaced behind the link shows. The file's
// change time and the link's birth time are made to differ from the file's
// birth time (the clock's steps are coarse), so that taking either shows.
TEST(FolderListing, ALinkToAFileCarriesTheFilesSizeAndTimes) {
    const fs::path root = fs::absolute(fs::path(TestTempDir()) / "qx-listing-file-link");
    fs::remove_all(root);
    fs::create_directories(root / "roms");
    fs::create_directories(root / "other");
    const std::string file = (root / "other" / "game.nes").string();
    const std::string link = (root / "roms" / "game.nes").string();
    ASSERT_EQ(WriteFileAtomic(file, "0123456789", 10), WriteResult::kOk);
    const int64_t fileTime = 1300000000, linkTime = 1000000000;
    BirthAndChange times;
    do {
        ASSERT_TRUE(SetWriteTime(file, fileTime, true));
        times = TimesOf(file, true);
    } while (times.kept && times.change == times.birth);
    do {
        fs::remove(link);
        fs::create_symlink(file, link);
    } while (times.kept && TimesOf(link, false).birth == times.birth);
    ASSERT_TRUE(SetWriteTime(link, linkTime, false));

    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ListFolderEntries((root / "roms").string(), &entries));
    const FolderEntry* e = Find(entries, "game.nes");
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->isReparsePoint);
    EXPECT_FALSE(e->isFolder);
    EXPECT_EQ(e->sizeHigh, 0u);
    EXPECT_EQ(e->sizeLow, 10u);
    EXPECT_EQ(e->lastWriteTime, FileTimeOf(fileTime, 0));
    EXPECT_EQ(e->creationTime, times.kept ? times.birth : times.change);
    fs::remove_all(root);
}
#endif
