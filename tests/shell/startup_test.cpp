// The portable start-up rules: the argument, the AVI-conversion mode, the
// single-instance checks, the worm-name table and the window-zoom arithmetic.
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/screen_mode.h"

namespace {

TEST(Startup, ArgumentIsTrimmedAndUnquoted) {
  struct Case {
    const char* commandLine;
    const char* argument;
  } cases[] = {
      {"", ""},
      {" \t ", ""},
      {"game.nes", "game.nes"},
      {"  \tgame.nes \t", "game.nes"},
      // A quoted path with a blank, with blanks around the quotes.
      {"  \"C:\\My Games\\game.nes\"  ", "C:\\My Games\\game.nes"},
      // Only one pair of surrounding quotes goes.
      {"\"\"a b\"\"", "\"a b\""},
      // A quote at one end only stays.
      {"\"C:\\game.nes", "\"C:\\game.nes"},
      {"a\"", "a\""},
      {"\"\"", ""},
      {"\"", "\""},
      {"quenatrix://host:10000", "quenatrix://host:10000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TrimArgument(c.commandLine), c.argument) << "[" << c.commandLine << "]";
  EXPECT_EQ(TrimArgument(nullptr), "");
}

TEST(Startup, AviConvertMode) {
  struct Case {
    const char* argument;
    bool isAviConvert;
    int playChat;
    const char* romPath;
  } cases[] = {
      {"--avi-convert 1 \"C:\\roms\\my game.nes\"", true, 1, "C:\\roms\\my game.nes"},
      {"--avi-convert 0 \"C:\\roms\\game.nes\"", true, 0, "C:\\roms\\game.nes"},
      // Any other character 14 than the digit 1 turns chat off.
      {"--avi-convert x C:\\game.nes", true, 0, "C:\\game.nes"},
      {"--avi-convert 1   C:\\game.nes", true, 1, "C:\\game.nes"},
      // The string may end right after the prefix or after the flag.
      {"--avi-convert ", true, 0, ""},
      {"--avi-convert 1", true, 1, ""},
      // Not the mode: no blank after the word, other case, a prefix elsewhere.
      {"--avi-convert", false, 0, ""},
      {"--AVI-convert 1 x.nes", false, 0, ""},
      {"game.nes --avi-convert 1", false, 0, ""},
  };
  for (const Case& c : cases) {
    AviConvertArgument a = ParseAviConvertArgument(c.argument);
    EXPECT_EQ(a.isAviConvert, c.isAviConvert) << c.argument;
    EXPECT_EQ(a.playChat, c.playChat) << c.argument;
    EXPECT_EQ(a.romPath, c.romPath) << c.argument;
  }
}

TEST(Startup, OwnWindowTitleIsTheEditionPrefix) {
  EXPECT_STREQ(kProgramTitle, "Quenatrix-T 0.97.1a");
  EXPECT_EQ(std::strlen(kProgramTitle), static_cast<size_t>(kProgramTitleLength));
  EXPECT_TRUE(IsOwnWindowTitle("Quenatrix-T 0.97.1a"));
  EXPECT_TRUE(IsOwnWindowTitle("Quenatrix-T 0.97.1a - game"));
  EXPECT_FALSE(IsOwnWindowTitle("Quenatrix-T 0.97.1"));
  EXPECT_FALSE(IsOwnWindowTitle("Quenatrix-T 0.97.2a"));
  EXPECT_FALSE(IsOwnWindowTitle("quenatrix-t 0.97.1a"));
  EXPECT_FALSE(IsOwnWindowTitle(""));
  EXPECT_FALSE(IsOwnWindowTitle(nullptr));
}

TEST(Startup, HandOffTextIsCutAndUnquoted) {
  EXPECT_EQ(HandOffText("C:\\game.nes"), "C:\\game.nes");
  EXPECT_EQ(HandOffText("\"C:\\a b.nes\""), "C:\\a b.nes");
  std::string longText(400, 'x');
  EXPECT_EQ(HandOffText(longText).size(), static_cast<size_t>(kHandOffTextLength));
  // Cut first: a long quoted text loses its closing quote and keeps the other.
  std::string quoted = "\"" + std::string(300, 'y') + "\"";
  EXPECT_EQ(HandOffText(quoted), quoted.substr(0, kHandOffTextLength));
}

TEST(Startup, CopyDataTextNeedsItsTerminator) {
  const char text[] = "C:\\game.nes";
  EXPECT_TRUE(IsCopyDataText(text, sizeof text));
  EXPECT_FALSE(IsCopyDataText(text, sizeof text - 1));  // NUL left out
  EXPECT_FALSE(IsCopyDataText(text, 0));
  EXPECT_FALSE(IsCopyDataText(nullptr, 5));
  EXPECT_TRUE(IsCopyDataText("", 1));
}

TEST(Startup, MalwareNamesMatchByKindLengthAndCase) {
  struct Case {
    const char* name;
    int kind;
    int match;
  } cases[] = {
      {"winkxyz", kMalwareRunValue, 1},  // the first four letters are enough
      {"wink", kMalwareService, 1},
      {"WINK32", kMalwareService, 1},
      {"Win", kMalwareRunValue, 0},      // shorter than the compared length
      {"WindowsMGM", kMalwareService, 1},
      {"windowsmgm", kMalwareRunValue, 1},
      {"WindowsMGM2", kMalwareRunValue, 0},
      {"SystemInit", kMalwareRunValue, 1},
      {"SystemInit2", kMalwareRunValue, 0},  // whole-name rows compare whole
      {"SystemInit", kMalwareService, 0},    // a Run-value row is not a service row
      {"system tray", kMalwareRunValue, 1},
      {"WinGate initialize", kMalwareRunValue, 1},
      {"ScrSvr", kMalwareRunValue, 1},
      {"SSK Service", kMalwareRunValue, 1},
      {"TrayX", kMalwareRunValue, 1},
      {"SysMonXP", kMalwareRunValue, 1},
      {"TaskMon", kMalwareRunValue, 1},
      {"Explorer", kMalwareRunValue, 0},
      {"", kMalwareRunValue, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchMalwareName(c.name, c.kind), c.match) << c.name << " kind " << c.kind;
  EXPECT_EQ(MatchMalwareName(nullptr, kMalwareRunValue), 0);
  EXPECT_EQ(MalwareNameCount, 10);
  // The implementer's row sits third and is a Run value compared whole.
  EXPECT_EQ(MalwareNameTable[2].kindMask, kMalwareRunValue);
  EXPECT_EQ(MalwareNameTable[2].compareLength, 0);
}

TEST(ScreenMode, ZoomClientSizes) {
  struct Case {
    int zoom, aspect, allLine, width, height;
  } cases[] = {
      {0, 0, 0, 256, 224}, {0, 1, 1, 320, 240}, {1, 1, 1, 640, 480}, {1, 0, 0, 512, 448},
      {3, 0, 1, 1024, 960}, {2, 1, 0, 960, 672},
      // Stored values outside 0..3 count as the nearest.
      {-5, 0, 0, 256, 224}, {9, 0, 0, 1024, 896},
  };
  for (const Case& c : cases) {
    WindowSize s = ZoomClientSize(c.zoom, c.aspect, c.allLine);
    EXPECT_EQ(s.width, c.width) << c.zoom << " " << c.aspect << " " << c.allLine;
    EXPECT_EQ(s.height, c.height) << c.zoom << " " << c.aspect << " " << c.allLine;
  }
}

TEST(ScreenMode, WindowSizeKeepsTheFrame) {
  // A window of 532 x 518 around a client area of 512 x 448.
  ConfigRect window = {100, 50, 632, 568};
  WindowSize s = WindowSizeForClient(WindowSize{256, 224}, window, 512, 448);
  EXPECT_EQ(s.width, 256 + 20);
  EXPECT_EQ(s.height, 224 + 70);
}

TEST(ScreenMode, StoredRectangleNeedsAnArea) {
  EXPECT_TRUE(IsUsableWindowRect(ConfigRect{10, 20, 11, 21}));
  EXPECT_TRUE(IsUsableWindowRect(ConfigRect{-500, -400, 100, 200}));
  EXPECT_FALSE(IsUsableWindowRect(ConfigRect{0, 0, 0, 0}));
  EXPECT_FALSE(IsUsableWindowRect(ConfigRect{10, 20, 10, 300}));
  EXPECT_FALSE(IsUsableWindowRect(ConfigRect{10, 20, 300, 20}));
  EXPECT_FALSE(IsUsableWindowRect(ConfigRect{300, 20, 10, 200}));
  EXPECT_FALSE(IsUsableWindowRect(ConfigRect{INT32_MAX, 0, INT32_MIN, 10}));
}

TEST(ScreenMode, DeviceOptionsCompareAsSwitches) {
  struct Case {
    int storedHel, rendererHel, storedMemory, rendererMemory;
    bool hel, memory;
  } cases[] = {
      {0, 0, 0, 0, false, false},
      {1, 1, 1, 1, false, false},
      // A hand-edited 2 is on, as the renderer's 1 is.
      {2, 1, 2, 1, false, false},
      {-1, 1, 7, 1, false, false},
      {1, 0, 0, 0, true, false},
      {0, 1, 0, 0, true, false},
      {2, 0, 0, 0, true, false},
      {0, 0, 1, 0, false, true},
      {0, 0, 0, 2, false, true},
      {1, 0, 1, 0, true, true},
  };
  for (const Case& c : cases) {
    ConfigGraphics g = {};
    g.UseHEL = c.storedHel;
    g.SystemMemory = c.storedMemory;
    DeviceOptionChanges changes = ChangedDeviceOptions(g, c.rendererHel, c.rendererMemory);
    EXPECT_EQ(changes.hel, c.hel) << c.storedHel << " vs " << c.rendererHel;
    EXPECT_EQ(changes.systemMemory, c.memory) << c.storedMemory << " vs " << c.rendererMemory;
  }
}

}  // namespace
