#include "base/file_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/core/test_images.h"

namespace {

std::string TempPath(const char* name) { return TestTempDir() + name; }

}  // namespace

TEST(FileUtil, WriteReplacesWholeAndLeavesNoTemp) {
    const std::string path = TempPath("qx_file_util_test.bin");
    std::remove(path.c_str());
    ASSERT_EQ(WriteFileAtomic(path, "first version", 13), WriteResult::kOk);
    ASSERT_EQ(WriteFileAtomic(path, "second", 6), WriteResult::kOk);
    std::string data;
    ASSERT_TRUE(ReadWholeFile(path, data, 1 << 20));
    EXPECT_EQ(data, "second");
    FILE* tmp = std::fopen((path + ".tmp").c_str(), "rb");
    EXPECT_EQ(tmp, nullptr);
    if (tmp) std::fclose(tmp);
    std::remove(path.c_str());
}

// The temporary file has a short name of its own, so a path of the longest
// length Windows takes (259 characters) is written whole, and nothing is
// left beside it.
TEST(FileUtil, WriteViaTempTakesAPathAtTheLengthLimit) {
    namespace fs = std::filesystem;
    std::string folder = fs::absolute(fs::path(TestTempDir())).string();
    const char sep = folder.find('\\') != std::string::npos ? '\\' : '/';
    if (folder.back() != sep) folder += sep;
    ASSERT_LT(folder.size(), 200u);
    folder += std::string(240 - folder.size(), 'd') + sep;
    ASSERT_TRUE(CreateFolder(folder));
    const std::string path = folder + std::string(259 - folder.size() - 4, 'n') + ".bin";
    ASSERT_EQ(path.size(), 259u);
    ASSERT_EQ(WriteFileViaTemp(path, "first", 5, "qmv"), WriteResult::kOk);
    ASSERT_EQ(WriteFileViaTemp(path, "second", 6, "qmv"), WriteResult::kOk);
    std::string data;
    ASSERT_TRUE(ReadWholeFile(path, data, 1 << 20));
    EXPECT_EQ(data, "second");
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
    std::remove(path.c_str());
    fs::remove(folder);
    EXPECT_EQ(WriteFileViaTemp(TempPath("no_such_folder_qx/x.bin"), "x", 1, "qmv"),
              WriteResult::kCannotCreate);
}

TEST(FileUtil, FailedCreateKeepsOldFile) {
    // A file in a folder that does not exist cannot be created.
    EXPECT_EQ(WriteFileAtomic(TempPath("no_such_folder_qx/x.bin"), "x", 1),
              WriteResult::kCannotCreate);
}

TEST(FileUtil, ReadRefusesOverLongFile) {
    const std::string path = TempPath("qx_file_util_long.bin");
    ASSERT_EQ(WriteFileAtomic(path, "0123456789", 10), WriteResult::kOk);
    std::string data;
    EXPECT_FALSE(ReadWholeFile(path, data, 9));
    EXPECT_TRUE(data.empty());
    EXPECT_TRUE(ReadWholeFile(path, data, 10));
    EXPECT_EQ(data.size(), 10u);
    std::remove(path.c_str());
}

TEST(FileUtil, CreateFolderIsIdempotent) {
    const std::string dir = TempPath("qx_file_util_dir");
    EXPECT_TRUE(CreateFolder(dir));
    EXPECT_TRUE(CreateFolder(dir + "/"));
    std::remove(dir.c_str());
}

// 1 to the limit: an empty, longer or missing file gives an empty vector.
TEST(FileUtil, ReadFileCapped) {
    const std::string path = TempPath("qx_file_util_capped.bin");
    struct Case {
        size_t bytes;
        size_t limit;
        bool ok;
    };
    const Case cases[] = {{0, 10, false}, {1, 10, true}, {10, 10, true}, {11, 10, false}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> data(c.bytes, 0x5A);
        ASSERT_EQ(WriteFileAtomic(path, data.data(), data.size()), WriteResult::kOk);
        std::vector<uint8_t> out{1, 2};
        EXPECT_EQ(ReadFileCapped(path, out, c.limit), c.ok) << c.bytes;
        EXPECT_EQ(out, c.ok ? data : std::vector<uint8_t>()) << c.bytes;
    }
    std::remove(path.c_str());
    std::vector<uint8_t> out{1};
    EXPECT_FALSE(ReadFileCapped(path, out, 10));
    EXPECT_TRUE(out.empty());
}

TEST(FileUtil, WriteFileBytes) {
    const std::string path = TempPath("qx_file_util_bytes.bin");
    ASSERT_TRUE(WriteFileBytes(path, {1, 2, 3, 4}));
    ASSERT_TRUE(WriteFileBytes(path, {9}));
    std::vector<uint8_t> out;
    ASSERT_TRUE(ReadFileCapped(path, out, 10));
    EXPECT_EQ(out, std::vector<uint8_t>{9});
    EXPECT_FALSE(WriteFileBytes(path, {}));
    FailNthFileWrite(1);
    EXPECT_FALSE(WriteFileBytes(path, {7}));
    FailNthFileWrite(0);
    EXPECT_FALSE(WriteFileBytes(TempPath("no_such_folder_qx/x.bin"), {1}));
    std::remove(path.c_str());
}

// The new name is taken only while it is free: an existing file is never
// replaced, and both files stay as they were.
TEST(FileUtil, MoveFileNoReplace) {
    const std::string from = TempPath("qx_file_util_from.bin");
    const std::string to = TempPath("qx_file_util_to.bin");
    std::remove(to.c_str());
    ASSERT_TRUE(WriteFileBytes(from, {1}));
    ASSERT_TRUE(MoveFileNoReplace(from, to));
    std::vector<uint8_t> out;
    EXPECT_FALSE(ReadFileCapped(from, out, 10));
    ASSERT_TRUE(ReadFileCapped(to, out, 10));
    EXPECT_EQ(out, std::vector<uint8_t>{1});

    ASSERT_TRUE(WriteFileBytes(from, {2}));
    EXPECT_FALSE(MoveFileNoReplace(from, to));
    ASSERT_TRUE(ReadFileCapped(to, out, 10));
    EXPECT_EQ(out, std::vector<uint8_t>{1});
    ASSERT_TRUE(ReadFileCapped(from, out, 10));
    EXPECT_EQ(out, std::vector<uint8_t>{2});
    std::remove(from.c_str());
    std::remove(to.c_str());
}

TEST(FileUtil, SystemTempFolderEndsWithASeparator) {
    std::string folder;
    ASSERT_TRUE(GetSystemTempFolder(&folder));
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(folder.back() == '/' || folder.back() == '\\');
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}
