#include "media/key_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "media/input_state.h"

namespace {

std::string Name(unsigned code) {
  const char* name = InputCodeName(code);
  return name ? name : "<null>";
}

TEST(KeyNames, TableShape) {
  EXPECT_EQ(kKeyNameRows, 115);  // 114 names and the closing row
  EXPECT_EQ(KeyNameTable[kKeyNameRows - 1].name, nullptr);
  std::set<int> codes;
  for (int i = 0; i + 1 < kKeyNameRows; ++i) {
    EXPECT_NE(KeyNameTable[i].name, nullptr) << i;
    EXPECT_NE(KeyNameTable[i].scanCode, 0) << i;
    EXPECT_TRUE(codes.insert(KeyNameTable[i].scanCode).second) << "duplicate " << i;
  }
  // Every named keyboard code is found, and no other code below 256 is.
  int named = 0;
  for (unsigned code = 1; code < 256; ++code) named += InputCodeName(code) != nullptr;
  EXPECT_EQ(named, 114);
}

TEST(KeyNames, KeyboardNames) {
  struct Case {
    unsigned code;
    const char* name;
  };
  const Case cases[] = {
      {0x00, "<null>"},
      {0x01, "ESC"},
      {0x0E, "BackSpace"},
      {0x1D, "L Ctrl"},
      {0x2B, "\\"},
      {0x39, "Space"},
      {0x3A, "<null>"},  // Caps Lock has no name
      {0x45, "<null>"},
      {0x46, "<null>"},
      {0x58, "F12"},
      {0x79, "\x95\xCF\x8A\xB7"},
      {0x7B, "\x96\xB3\x95\xCF\x8A\xB7"},
      {0x7D, "\\"},
      {0x9C, "Num Enter"},
      {0x9D, "R Ctrl"},
      {0xC8, "Up"},
      {0xDD, "AppMenu"},
      {0xFF, "<null>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Name(c.code), c.name) << c.code;
}

TEST(KeyNames, ControllerNames) {
  struct Case {
    unsigned code;
    const char* name;
  };
  const Case cases[] = {
      {256, "J:0 X+"},
      {256 + 1, "J:0 X-"},
      {256 + 11, "J:0 RZ-"},
      {256 + 12, "J:0 S0+"},
      {256 + 15, "J:0 S1-"},
      {256 + 16, "J:0 B:00"},
      {256 + 64 + 20, "J:1 B:04"},
      {256 + 47, "J:0 B:31"},
      {256 + 48, "J:0 P0 Up"},
      {256 + 3 * 64 + 48 + 8 + 2, "J:3 P2 Left"},
      {256 + 15 * 64 + 63, "J:15 P3 Right"},
  };
  for (const Case& c : cases) EXPECT_EQ(Name(c.code), c.name) << c.code;
}

TEST(KeyNames, ControllerNamesShareOneBuffer) {
  const char* first = InputCodeName(256 + 16);
  const char* second = InputCodeName(256 + 17);
  EXPECT_EQ(first, second);
  EXPECT_STREQ(second, "J:0 B:01");
  // A code past the table (a hand-edited binding) still gets a bounded text.
  EXPECT_STREQ(InputCodeName(0xFFFF), "J:1019 P3 Right");
}

}  // namespace

namespace {

TEST(KeyNames, ShortcutKeyTexts) {
  struct Case {
    uint16_t code;
    const char* text;
  } cases[] = {
      {0x0000, "----"},
      {0x4018, "Ctrl+O"},
      {0x801C, "Alt+Enter"},
      {0x2002, "Shift+1"},
      {0x0058, "F12"},
      // Every modifier, always in this order.
      {0xE01C, "Alt+Ctrl+Shift+Enter"},
      // A code without a name adds nothing after the prefixes.
      {0x4000, "Ctrl+"},
      {0x8084, "Alt+"},
      // Controller buttons are named too.
      {uint16_t(0x4000 | JoystickInputCode(1, kJoySubButton + 4)), "Ctrl+J:1 B:04"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortcutKeyToText(c.code), c.text) << std::hex << c.code;
}

}  // namespace
