/*
 * Checks that section names are fixed-width upper-case hexadecimal, eight digits for each number,
 * so the two-number disk name is sixteen digits long.
 */
#include "base/game_options.h"

#include <gtest/gtest.h>

#include "base/game_options_section.h"

namespace {

TEST(GameOptions, SectionNames) {
  EXPECT_EQ(GameOptionsSection(0x1234), "00001234");
  EXPECT_EQ(GameOptionsSection(0), "00000000");
  EXPECT_EQ(GameOptionsSection(0xDEADBEEF), "DEADBEEF");
  EXPECT_EQ(GameOptionsDiskSection(0x01020304, 0xA0), "01020304000000A0");
  EXPECT_EQ(GameOptionsDiskSection(0xFFFFFFFF, 0), "FFFFFFFF00000000");
}

}  // namespace
