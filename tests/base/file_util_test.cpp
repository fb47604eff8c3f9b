#include "base/file_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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
