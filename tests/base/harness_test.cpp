/*
 * Writes one deflated entry into a new archive, reads it back, and compares length, text and
 * checksum with the source.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <unzip.h>
#include <zip.h>
#include <zlib.h>

// zlib and minizip link (statically in the Windows builds) and work: a small
// archive written and read back through a temporary file.
TEST(Harness, ZlibAndMinizip) {
  const char text[] = "harness minizip round trip";
  // The terminating zero is left out, so 26 bytes are summed and stored.
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(text), sizeof(text) - 1);
  EXPECT_EQ(crc, crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text), sizeof(text) - 1));

  std::string path = testing::TempDir() + "qx_harness_test.zip";
  zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zf, nullptr) << path;
  ASSERT_EQ(zipOpenNewFileInZip(zf, "a.txt", nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION),
            ZIP_OK);
  ASSERT_EQ(zipWriteInFileInZip(zf, text, sizeof(text) - 1), ZIP_OK);
  // The entry is closed before the archive: zipClose then writes the central directory, without
  // which unzOpen finds no archive.
  ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
  ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);

  unzFile uf = unzOpen(path.c_str());
  ASSERT_NE(uf, nullptr);
  ASSERT_EQ(unzLocateFile(uf, "a.txt", 0), UNZ_OK);
  unz_file_info info;
  ASSERT_EQ(unzGetCurrentFileInfo(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
  EXPECT_EQ(info.crc, crc);
  ASSERT_EQ(unzOpenCurrentFile(uf), UNZ_OK);
  // 64 bytes exceed the 26 stored, so one read returns the whole entry.
  std::vector<char> back(64);
  int n = unzReadCurrentFile(uf, back.data(), static_cast<unsigned>(back.size()));
  EXPECT_EQ(n, static_cast<int>(sizeof(text) - 1));
  // A negative n is an error code and must not become a length.
  EXPECT_EQ(std::string(back.data(), n > 0 ? n : 0), text);
  unzCloseCurrentFile(uf);
  unzClose(uf);
  std::remove(path.c_str());
}
