#include "base/folder_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_util.h"
#include "tests/core/test_images.h"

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
