/*
 * Pins Crc32 and Crc32Msb, which take the byte count before the data, to fixed results for short
 * texts, empty input and all byte values.
 */
#include "base/crc32.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Crc32Test, CheckValues) {
  const char* text = "123456789";
  // The digits 1 to 9 are the customary check input for CRCs.
  EXPECT_EQ(Crc32(9, text), 0xCBF43926u);
  EXPECT_EQ(Crc32Msb(9, text), 0xFC891918u);
}

TEST(Crc32Test, NoBytesGiveZero) {
  const char* text = "abc";
  EXPECT_EQ(Crc32(0, text), 0u);
  // The count is signed: a negative one must act like zero, not wrap to a huge length.
  EXPECT_EQ(Crc32(-5, text), 0u);
  EXPECT_EQ(Crc32Msb(0, text), 0u);
  EXPECT_EQ(Crc32Msb(-1, text), 0u);
}

TEST(Crc32Test, KnownVectors) {
  struct Case {
    const char* text;
    uint32_t lsb;
    uint32_t msb;
  };
  const Case cases[] = {
      {"a", 0xE8B7BE43u, 0x19939B6Bu},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u, 0x459DEE61u},
  };
  for (const Case& c : cases) {
    // strlen leaves out the terminating zero, so "a" is summed as one byte.
    int n = int(std::strlen(c.text));
    EXPECT_EQ(Crc32(n, c.text), c.lsb) << c.text;
    EXPECT_EQ(Crc32Msb(n, c.text), c.msb) << c.text;
  }
}

TEST(Crc32Test, EveryByteValueCounts) {
  // 256 distinct bytes: a table entry left wrong would change the result.
  unsigned char bytes[256];
  // Values 128 to 255 have the top bit set, unlike the ASCII texts above, so mishandled sign
  // extension can show here.
  for (int i = 0; i < 256; i++) bytes[i] = static_cast<unsigned char>(i);
  EXPECT_EQ(Crc32(256, bytes), 0x29058C73u);
  EXPECT_EQ(Crc32Msb(256, bytes), 0xB6B5EE95u);
}

}  // namespace
