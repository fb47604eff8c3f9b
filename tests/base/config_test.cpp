// Defaults, default operations and key tests of the configuration.
#include "base/config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "media/input_state.h"

namespace {

// Builds a Config with its default values and compares it with tables of expected settings, then
// changes sections and lets the default operations put them back. The key tests go another way:
// they write pressed codes into the input table returned by GetInputTable, bind codes in the
// Config and ask its key queries for the result. That table is shared by the whole process, so
// tests that press keys clear it before and after. Fresh gives a test its own Config, so a setting
// changed in one test doesn't reach another.
std::unique_ptr<Config> Fresh() { return std::make_unique<Config>(); }

// Each row copies one field next to its expected value, and a single loop compares them. A new
// integer setting needs one row here; its key is only the label shown on a mismatch.
TEST(ConfigDefaults, IntegerSettingsMatchTheirDocumentedValues) {
  auto c = Fresh();
  struct Row {
    const char* key;
    int32_t actual;
    int32_t expected;
  };
  const Row rows[] = {
      {"General.DoubleExecute", c->general.DoubleExecute, 1},
      {"General.StartupLauncher", c->general.StartupLauncher, 0},
      {"General.ScreenZoom", c->general.ScreenZoom, 0},
      {"General.JoyAxisDisable", c->general.JoyAxisDisable, 0},
      {"General.fullScreenActive", c->general.fullScreenActive, 0},
      {"Path.RomPathUse", c->path.RomPathUse, 1},
      {"Path.SavePathUse", c->path.SavePathUse, 1},
      {"Path.StatePathUse", c->path.StatePathUse, 1},
      {"Path.SnapshotPathUse", c->path.SnapshotPathUse, 1},
      {"Path.MoviePathUse", c->path.MoviePathUse, 1},
      {"Path.WavePathUse", c->path.WavePathUse, 1},
      {"Path.CheatPathUse", c->path.CheatPathUse, 1},
      {"Path.IpsPathUse", c->path.IpsPathUse, 1},
      {"Emulation.IllegalOp", c->emulation.IllegalOp, 0},
      {"Emulation.AutoFrameSkip", c->emulation.AutoFrameSkip, 1},
      {"Emulation.Throttle", c->emulation.Throttle, 1},
      {"Emulation.ThrottleFPS", c->emulation.ThrottleFPS, 120},
      {"Emulation.Background", c->emulation.Background, 0},
      {"Emulation.Priority", c->emulation.Priority, 3},
      {"Emulation.FourPlayer", c->emulation.FourPlayer, 1},
      {"Emulation.CrcCheck", c->emulation.CrcCheck, 1},
      {"Emulation.DiskThrottle", c->emulation.DiskThrottle, 1},
      {"Emulation.LoadFullscreen", c->emulation.LoadFullscreen, 0},
      {"Emulation.PNGsnapshot", c->emulation.PNGsnapshot, 0},
      {"Emulation.AutoIPS", c->emulation.AutoIPS, 0},
      {"Graphics.Aspect", c->graphics.Aspect, 0},
      {"Graphics.SpriteMax", c->graphics.SpriteMax, 1},
      {"Graphics.ScanlineColor", c->graphics.ScanlineColor, 75},
      {"Graphics.LeftClip", c->graphics.LeftClip, 1},
      {"Graphics.GraphicsFilter", c->graphics.GraphicsFilter, 0},
      {"Graphics.DisplayWidth", c->graphics.DisplayWidth, 640},
      {"Graphics.DisplayHeight", c->graphics.DisplayHeight, 480},
      {"Graphics.DisplayDepth", c->graphics.DisplayDepth, 16},
      {"Graphics.DisplayRate", c->graphics.DisplayRate, 0},
      {"Graphics.PaletteUse", c->graphics.PaletteUse, 0},
      {"Sound.Enable", c->sound.Enable, 1},
      {"Sound.SamplingRate", c->sound.SamplingRate, 22050},
      {"Sound.SamplingBits", c->sound.SamplingBits, 8},
      {"Sound.BufferSize", c->sound.BufferSize, 4},
      {"Sound.FilterType", c->sound.FilterType, 0},
      {"Sound.ChangeTone", c->sound.ChangeTone, 0},
      {"Sound.DisableVolumeEffect", c->sound.DisableVolumeEffect, 0},
      {"Sound.ExtraSoundEnable", c->sound.ExtraSoundEnable, 1},
      {"Movie.Rerecord", c->movie.Rerecord, 1},
      {"Movie.LoopPlay", c->movie.LoopPlay, 0},
      {"Movie.RecordChat", c->movie.RecordChat, 0},
      {"Movie.ChatWindow", c->movie.ChatWindow, 1},
      {"Movie.LiveChat", c->movie.LiveChat, 1},
      {"Launcher.ActivePause", c->launcher.ActivePause, 0},
      {"Netplay.TransferROM", c->netplay.TransferROM, 0},
      {"Netplay.TransferState", c->netplay.TransferState, 0},
      {"Netplay.KailleraTransferState", c->netplay.KailleraTransferState, 1},
      {"Netplay.SameInputDelay", c->netplay.SameInputDelay, 1},
      {"Netplay.BackBuffer", c->netplay.BackBuffer, 0},
      {"Netplay.ForceEncryption", c->netplay.ForceEncryption, 0},
      {"Netplay.InputDelay1", c->netplay.InputDelay1, -1},
      {"Netplay.GuestInputDelay", c->netplay.GuestInputDelay, -1},
      {"Netplay.MaxPlayers", c->netplay.MaxPlayers, 4},
      {"Netplay.Encryption", c->netplay.Encryption, 2},
      {"Netplay.RootUpdateInterval", c->netplay.RootUpdateInterval, 0},
      {"Netplay.UdpNetplay", c->netplay.UdpNetplay, 0},
      {"Netplay.DirectoryTls", c->netplay.DirectoryTls, 0},
      {"Netplay.PreferredCiphers", c->netplay.PreferredCiphers, 0},
      {"Netplay.RecnetPortNum", c->netplay.RecnetPortNum, 1},
      {"Netplay.RecnetHostNum", c->netplay.RecnetHostNum, 1},
      {"chatWindowActive", c->chatWindowActive, 0},
  };
  // EXPECT_EQ doesn't end the test, so one run reports all wrong defaults, each with its key.
  for (const Row& row : rows) EXPECT_EQ(row.actual, row.expected) << row.key;
}

// The rows point into the character arrays of the Config instead of copying them, so c has to live
// until the loop is done. EXPECT_STREQ compares the characters up to the terminator, not the
// addresses.
TEST(ConfigDefaults, TextSettingsMatchTheirDocumentedValues) {
  auto c = Fresh();
  struct Row {
    const char* key;
    const char* actual;
    const char* expected;
  };
  const Row rows[] = {
      {"RomPath", c->path.RomPath, ".\\roms\\"},
      {"SavePath", c->path.SavePath, ".\\save\\"},
      {"StatePath", c->path.StatePath, ".\\state\\"},
      {"SnapshotPath", c->path.SnapshotPath, ".\\snapshot\\"},
      {"MoviePath", c->path.MoviePath, ".\\movie\\"},
      {"WavePath", c->path.WavePath, ".\\wave\\"},
      {"CheatPath", c->path.CheatPath, ".\\cheatcode\\"},
      {"IpsPath", c->path.IpsPath, ".\\ips\\"},
      {"PaletteFile", c->graphics.PaletteFile, ""},
      {"NickName", c->netplay.NickName, "NoName"},
      {"RecentPort00", c->netplay.RecentPort[0], "10000"},
      {"RecentPort01", c->netplay.RecentPort[1], ""},
      {"RecentHost01", c->netplay.RecentHost[1], ""},
      {"WaitingGameDirectory", c->netplay.WaitingGameDirectory, ""},
      {"NetplayCertificate", c->netplay.NetplayCertificate, ""},
      {"LastSelect", c->launcher.LastSelect, ""},
      {"Folder15", c->launcher.Folder[15], ""},
      {"Moepro00", c->extraSound.Moepro[0], ""},
  };
  for (const Row& row : rows) EXPECT_STREQ(row.actual, row.expected) << row.key;
  // A loopback host and the default port.
  const std::string host = c->netplay.RecentHost[0];
  // Only the port part is checked; the address before it may be written in another way without
  // failing the test.
  EXPECT_NE(host.find(":10000"), std::string::npos) << host;
}

// Covers the settings held as arrays or structures. The sixteen launcher columns start in their
// natural order, with column 0 at width 160 and the other fifteen at 48.
TEST(ConfigDefaults, StructuredSettings) {
  auto c = Fresh();
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(c->sound.Volume[i], 100) << i;
    EXPECT_EQ(c->general.JoyAxisSetting[i], 0) << i;
    EXPECT_EQ(c->launcher.ColumnView[i], 1) << i;
    EXPECT_EQ(c->launcher.ColumnOrder[i], i) << i;
    EXPECT_EQ(c->launcher.ColumnWidth[i], i == 0 ? 160 : 48) << i;
    EXPECT_EQ(c->launcher.FolderUse[i], 0) << i;
  }
  // Four single bytes, compared as a block: the first player's entry is 0xFF and the other three
  // are 0.
  const uint8_t players[4] = {0xFF, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(c->movie.UsePlayer, players, 4));
  const ConfigRect zero = {0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(&c->general.WindowPos, &zero, sizeof zero));
  EXPECT_EQ(0, std::memcmp(&c->netplay.ChatPos, &zero, sizeof zero));
}

// Works in two halves: the rows check the code of each expected binding, then the counts check
// that the sets hold no further ones. A changed default binding may therefore need both a row and
// a count.
TEST(ConfigDefaults, ControllerKeySets) {
  auto c = Fresh();
  struct Row {
    const char* set;
    const uint16_t* keys;
    int index;
    uint16_t code;
  };
  const Row rows[] = {
      {"pad1", c->controller.Keys[0], kPadUp, 0xC8},
      {"pad1", c->controller.Keys[0], kPadDown, 0xD0},
      {"pad1", c->controller.Keys[0], kPadLeft, 0xCB},
      {"pad1", c->controller.Keys[0], kPadRight, 0xCD},
      {"pad1", c->controller.Keys[0], kPadA, 0x2D},
      {"pad1", c->controller.Keys[0], kPadB, 0x2C},
      {"pad1", c->controller.Keys[0], kPadSelect, 0x36},
      {"pad1", c->controller.Keys[0], kPadStart, 0x1C},
      {"pad2", c->controller.Keys[1], kPadUp, 0x48},
      {"pad2", c->controller.Keys[1], kPadDown, 0x50},
      {"pad2", c->controller.Keys[1], kPadLeft, 0x4B},
      {"pad2", c->controller.Keys[1], kPadRight, 0x4D},
      {"pad2", c->controller.Keys[1], kPadA, 0x31},
      {"pad2", c->controller.Keys[1], kPadB, 0x30},
      {"pad2", c->controller.Keys[1], kPadMicrophone, 0x32},
      {"nsf", c->controller.NsfControllerKeys, 0, 0xC8},
      {"nsf", c->controller.NsfControllerKeys, 1, 0xD0},
      {"nsf", c->controller.NsfControllerKeys, 2, 0xCB},
      {"nsf", c->controller.NsfControllerKeys, 3, 0xCD},
      {"nsf", c->controller.NsfControllerKeys, 4, 0xC9},
      {"nsf", c->controller.NsfControllerKeys, 5, 0xD1},
      {"vs", c->controller.VsUnisystemKeys, 0, 0x2E},
  };
  for (const Row& row : rows) EXPECT_EQ(row.keys[row.index], row.code) << row.set << " " << row.index;

  // Everything not listed is unbound.
  auto count = [](const uint16_t* keys) {
    int n = 0;
    // The comparison adds 1 for each non-zero code. The loop runs over the whole set, alternates
    // included, so an alternate bound by default would raise the count too.
    for (int i = 0; i < kKeySetSize; ++i) n += keys[i] != 0;
    return n;
  };
  // The counts equal the number of rows above: eight for pad1, seven for pad2, six for nsf and one
  // for vs.
  EXPECT_EQ(count(c->controller.Keys[0]), 8);
  EXPECT_EQ(count(c->controller.Keys[1]), 7);
  EXPECT_EQ(count(c->controller.Keys[2]), 0);
  EXPECT_EQ(count(c->controller.Keys[3]), 0);
  for (int set = 0; set < 4; ++set) EXPECT_EQ(count(c->controller.ExpansionKeys[set]), 0) << set;
  EXPECT_EQ(count(c->controller.NsfControllerKeys), 6);
  EXPECT_EQ(count(c->controller.VsUnisystemKeys), 1);
  for (int pad = 0; pad < 4; ++pad) {
    EXPECT_EQ(c->controller.Rapid[pad][0], 0);
    EXPECT_EQ(c->controller.Rapid[pad][1], 0);
  }
}

// A binding holds the input code in its low 12 bits and modifier bits above them. For example,
// 0x4018 in slot 0 is code 0x018 with the modifier bit 0x4000, while 0x0014 in slot 5 has no
// modifier.
TEST(ConfigDefaults, BuiltInShortcutBindings) {
  auto c = Fresh();
  const uint16_t* t = c->shortcut.Tbl;
  struct Row {
    int slot;
    uint16_t code;
  };
  // A selection, not the full list. Rows with code 0 state that the slot is unbound, such as 124
  // after the bound 123 and 276 after the bound 275.
  const Row rows[] = {
      {0, 0x4018},   {1, 0x402E},   {2, 0x4026},   {3, 0x4031},   {4, 0x4020},
      {5, 0x0014},   {6, 0x4025},   {7, 0x4032},   {8, 0x4017},   {9, 0x4011},
      {10, 0},       {14, 0},       {15, 0x402D},  {16, 0x003B},  {17, 0x003C},
      {18, 0x0019},  {19, 0x000F},  {20, 0x009C},  {21, 0x004E},  {22, 0x004A},
      {23, 0x0039},  {24, 0x000E},  {32, 0x0026},  {33, 0x001F},  {34, 0x003D},
      {35, 0x003E},  {48, 0x0006},  {49, 0x0002},  {52, 0x0005},  {56, 0x8019},
      {57, 0x8013},  {58, 0x801E},  {59, 0x801F},  {60, 0x8032},  {64, 0x003F},
      {67, 0x0042},  {68, 0x801C},  {72, 0x400E},  {73, 0x4002},  {81, 0x400A},
      {82, 0x400B},  {83, 0x400C},  {84, 0x4090},  {85, 0x407D},  {96, 0x4019},
      {97, 0x0057},  {98, 0x4058},  {99, 0x4057},  {100, 0x0058}, {101, 0x4043},
      {102, 0x0043}, {103, 0x0044}, {104, 0x4044}, {110, 0x40C7}, {111, 0x40CF},
      {112, 0x00D2}, {113, 0x00D3}, {120, 0x2002}, {123, 0x2005}, {124, 0},
      {256, 0x4052}, {257, 0x404F}, {261, 0x404C}, {264, 0x4048}, {265, 0x4049},
      {266, 0x8052}, {275, 0x8049}, {276, 0},
  };
  for (const Row& row : rows) EXPECT_EQ(t[row.slot], row.code) << "slot " << row.slot;

  int bound = 0;
  for (int slot = 0; slot < kShortcutSlots; ++slot) bound += t[slot] != 0;
  // The rows name 64 bound slots, so this total also accounts for the 26 they leave out. Adding or
  // removing a default shortcut changes it even when no row does.
  EXPECT_EQ(bound, 90);
  // No alternate is bound by default.
  for (int slot = 0; slot < 128; ++slot) {
    // Two blocks of 128 slots are checked, starting at 0 and at 256. The alternate of a slot lies
    // kShortcutAlternateOffset entries after it.
    EXPECT_EQ(t[slot + kShortcutAlternateOffset], 0) << slot;
    EXPECT_EQ(t[slot + 256 + kShortcutAlternateOffset], 0) << slot + 256;
  }
}

// Changes several sections first and restores them one by one, so each step can show both what it
// resets and what it leaves as it was.
TEST(ConfigDefaultOperations, RestoreOnlyTheirOwnSection) {
  auto c = Fresh();
  // A second, untouched Config serves as the reference, so the test needn't repeat the default
  // values.
  const auto pristine = Fresh();

  c->graphics.ScanlineColor = 10;
  c->graphics.GraphicsFilter = 5;
  c->graphics.DisplayRate = 60;
  std::strcpy(c->graphics.PaletteFile, "x.pal");
  c->path.IpsPathUse = 0;
  // Longer than the default on purpose. Copying the 7 characters of ".\roms\" and a terminator
  // over these 9 would leave the last backslash at index 8, and the memcmp of the whole section
  // would see it. The restore has to reset the rest of the field as well.
  std::strcpy(c->path.RomPath, "C:\\games\\");
  c->shortcut.Tbl[5] = 0x401E;
  c->shortcut.Tbl[133] = 0x0020;
  c->sound.SamplingRate = 44100;  // belongs to no default operation here

  // Runs while the path and shortcut changes are still in place, so the check of IpsPathUse can
  // show that this operation stays out of the path section.
  c->SetGraphicsDefaults();
  EXPECT_EQ(0, std::memcmp(&c->graphics, &pristine->graphics, sizeof c->graphics));
  EXPECT_EQ(c->path.IpsPathUse, 0);  // untouched by the graphics defaults

  c->SetPathDefaults();
  EXPECT_EQ(0, std::memcmp(&c->path, &pristine->path, sizeof c->path));

  c->SetShortcutDefaults();
  EXPECT_EQ(0, std::memcmp(&c->shortcut, &pristine->shortcut, sizeof c->shortcut));
  // Still the changed value after all three operations, as none of them covers the sound section.
  EXPECT_EQ(c->sound.SamplingRate, 44100);
}

// First runs one operation alone to see its limits, then all ten to see that together they cover
// the whole controller section.
TEST(ConfigDefaultOperations, ControllerSets) {
  auto c = Fresh();
  const auto pristine = Fresh();
  // Turns each 16-bit entry into 0x5A5A, which is none of the defaults. An entry that an operation
  // doesn't write keeps this value and is easy to recognize.
  std::memset(&c->controller, 0x5A, sizeof c->controller);

  using Op = void (Config::*)();
  // Pointers to member functions, so the operations can be run in a loop. An operation for a
  // further controller set belongs in this list, or the last comparison finds its 0x5A bytes.
  const Op ops[] = {&Config::SetController1Defaults,   &Config::SetController2Defaults,
                    &Config::SetController3Defaults,   &Config::SetController4Defaults,
                    &Config::SetCrazyClimberDefaults,  &Config::SetFamilyTrainerDefaults,
                    &Config::SetExcitingBoxingDefaults, &Config::SetMahjangDefaults,
                    &Config::SetNsfControllerDefaults, &Config::SetVsUnisystemDefaults};
  // One at a time: each leaves the other sets alone.
  (c.get()->*ops[0])();
  // 128 bytes are the 64 two-byte codes of one key set, primaries and alternates together.
  EXPECT_EQ(0, std::memcmp(c->controller.Keys[0], pristine->controller.Keys[0], 128));
  EXPECT_EQ(c->controller.Rapid[0][0], 0);
  EXPECT_EQ(c->controller.Keys[1][0], 0x5A5A);
  EXPECT_EQ(c->controller.Rapid[1][0], 0x5A5A);

  // Runs the first operation a second time as well, which must not change its result. After the
  // loop no filler byte may be left anywhere in the section.
  for (Op op : ops) (c.get()->*op)();
  EXPECT_EQ(0, std::memcmp(&c->controller, &pristine->controller, sizeof c->controller));
}

// One slot number runs through three arrays in turn: 0-15, 16-34 and 35-37. Slot 34 is thus entry
// 34 - 16 = 18 of the second array and slot 37 entry 37 - 35 = 2 of the third. EXPECT_EQ compares
// addresses here, so ClipPath must return the field itself and not a copy; numbers outside 0-37
// give null.
TEST(ConfigExtraSound, ClipSlotsMapToTheirKeys) {
  auto c = Fresh();
  EXPECT_EQ(c->extraSound.ClipPath(0), c->extraSound.Moepro[0]);
  EXPECT_EQ(c->extraSound.ClipPath(15), c->extraSound.Moepro[15]);
  EXPECT_EQ(c->extraSound.ClipPath(16), c->extraSound.Moetennis[0]);
  EXPECT_EQ(c->extraSound.ClipPath(34), c->extraSound.Moetennis[18]);
  EXPECT_EQ(c->extraSound.ClipPath(35), c->extraSound.DiskSound[0]);
  EXPECT_EQ(c->extraSound.ClipPath(37), c->extraSound.DiskSound[2]);
  EXPECT_EQ(c->extraSound.ClipPath(38), nullptr);
  EXPECT_EQ(c->extraSound.ClipPath(-1), nullptr);
}

// Key tests read the process-wide input table; each test starts clean.
class KeyTest : public ::testing::Test {
 protected:
  // Clearing here as well as in TearDown keeps a test independent of what ran before it, including
  // tests that don't use this fixture.
  void SetUp() override {
    GetInputTable().Clear();
    c = Fresh();
  }
  void TearDown() override { GetInputTable().Clear(); }
  // Writes straight into the table without a range check, so the code must be below 1280. The
  // value stays until the next Clear, and several presses add up.
  static void Press(uint16_t code) { GetInputTable().code[code] = 0x80; }

  std::unique_ptr<Config> c;
};

// 0xC8 and 0x2D are also default keys of controller 1, for kPadUp and kPadA. 0x10 is bound to
// nothing there, so it can play the unrelated key.
constexpr uint16_t kKeyUp = 0xC8;
constexpr uint16_t kKeyX = 0x2D;
constexpr uint16_t kKeyQ = 0x10;

// Runs a table of binding pairs through IsPadButtonDown. The button counts as down when either its
// primary or its alternate is pressed; while the chat window is active, only joystick codes count.
TEST_F(KeyTest, PadButtonReadsPrimaryAndAlternate) {
  // Hat 2 of joystick 3 pointing left.
  const uint16_t hatLeft = JoystickInputCode(3, kJoySubHat + 4 * 2 + 2);
  // Spells out the numbering: joystick codes start at 256, each joystick takes 64 of them and its
  // hats begin at 48 within those. Here that is 256 + 192 + 48 + 8 + 2 = 506. ASSERT ends the test
  // at once, since the cases below are built from these codes.
  ASSERT_EQ(hatLeft, 256 + 3 * 64 + 48 + 8 + 2);
  const uint16_t joyButton5 = JoystickInputCode(0, kJoySubButton + 5);
  const uint16_t joyXminus = JoystickInputCode(15, kJoySubAxis + 1);
  const uint16_t lastHatRight = JoystickInputCode(15, kJoySubHat + 4 * 3 + 3);
  // 256 + 15 * 64 + 48 + 12 + 3 = 1279, the highest code that the table holds.
  ASSERT_EQ(lastHatRight, 1279);

  struct Case {
    const char* what;
    uint16_t primary;
    uint16_t alternate;
    uint16_t pressed;  // 0: nothing pressed
    bool chat;
    bool down;
  };
  const Case cases[] = {
      {"primary key pressed", kKeyUp, 0, kKeyUp, false, true},
      {"other key pressed", kKeyUp, 0, kKeyQ, false, false},
      {"nothing pressed", kKeyUp, hatLeft, 0, false, false},
      {"alternate only, primary unbound", 0, kKeyQ, kKeyQ, false, true},
      {"alternate pressed", kKeyUp, kKeyQ, kKeyQ, false, true},
      {"joystick hat as primary", hatLeft, 0, hatLeft, false, true},
      {"joystick button as alternate", kKeyUp, joyButton5, joyButton5, false, true},
      {"axis of the last joystick", joyXminus, 0, joyXminus, false, true},
      {"last code of the table", lastHatRight, 0, lastHatRight, true, true},
      {"chat: keyboard primary ignored", kKeyUp, hatLeft, kKeyUp, true, false},
      {"chat: joystick alternate counts", kKeyUp, hatLeft, hatLeft, true, true},
      {"chat: joystick primary counts", joyButton5, kKeyQ, joyButton5, true, true},
      {"chat: keyboard alternate ignored", joyButton5, kKeyQ, kKeyQ, true, false},
      // Only a hand-edited file holds these; they count as not pressed.
      {"code past the table", 1280, 0, 0, false, false},
      {"largest code", 0xFFFF, 0, 0, false, false},
      {"code past the table in chat", 0xFFFF, 0x1000, 0, true, false},
  };
  for (const Case& k : cases) {
    GetInputTable().Clear();
    // Code 0 means unbound, so it is never put into the table as a pressed key.
    if (k.pressed) Press(k.pressed);
    c->chatWindowActive = k.chat ? 1 : 0;
    for (int pad = 0; pad < 4; ++pad) {
      // Both codes are replaced for each case, so neither the default of kPadA nor the previous
      // case can influence the answer.
      c->controller.Keys[pad][kPadA] = k.primary;
      c->controller.Keys[pad][kPadA + kAlternateOffset] = k.alternate;
      EXPECT_EQ(c->IsPadButtonDown(pad, kPadA), k.down) << k.what << " pad " << pad;
    }
  }
}

TEST_F(KeyTest, ArrowKeysOnlyAnswerToJoystickWhileChatting) {
  // Controller 1: arrows as primaries, joystick 0's stick as alternates.
  const uint16_t stick[4] = {JoystickInputCode(0, 3), JoystickInputCode(0, 2),
                             JoystickInputCode(0, 1), JoystickInputCode(0, 0)};
  for (int b = 0; b < 4; ++b) c->controller.Keys[0][b + kAlternateOffset] = stick[b];
  for (int b = 0; b < 4; ++b) {
    GetInputTable().Clear();
    Press(c->controller.Keys[0][b]);
    c->chatWindowActive = 0;
    EXPECT_TRUE(c->IsPadButtonDown(0, b)) << b;
    // Only the flag changes; the key stays pressed in the table. The different answer therefore
    // comes from the chat rule alone.
    c->chatWindowActive = 1;
    EXPECT_FALSE(c->IsPadButtonDown(0, b)) << b;
    // Adds the stick to the arrow key that is still held, so an ignored primary must not keep the
    // alternate from being looked at.
    Press(stick[b]);
    EXPECT_TRUE(c->IsPadButtonDown(0, b)) << b;
  }
}

// Unlike the pad buttons, these queries take keyboard codes even while the chat window is active,
// which is why the flag is set for the whole test.
TEST_F(KeyTest, ExpansionAndKeySetTestsIgnoreTheChatWindow) {
  c->chatWindowActive = 1;
  Press(kKeyUp);
  // NSF controller: button 0 is Up by default.
  EXPECT_TRUE(c->IsKeyDown(0, c->controller.NsfControllerKeys));
  EXPECT_FALSE(c->IsKeyDown(1, c->controller.NsfControllerKeys));

  for (int device = 0; device < 4; ++device) {
    // Binds the key as an alternate only; the primary of button 7 is unbound. Button 6 has neither
    // and must stay up.
    c->controller.ExpansionKeys[device][7 + kAlternateOffset] = kKeyUp;
    EXPECT_TRUE(c->IsExpansionKeyDown(device, 7)) << device;
    EXPECT_FALSE(c->IsExpansionKeyDown(device, 6)) << device;
  }
  // A bad code does not read past the table.
  c->controller.VsUnisystemKeys[3] = 0x8000;
  EXPECT_FALSE(c->IsKeyDown(3, c->controller.VsUnisystemKeys));
}

// Each query looks at its own button's codes, so a key isn't used up by the first button that
// matches, be it as a primary or as an alternate.
TEST_F(KeyTest, OneKeyBoundToTwoButtonsMakesBothTrue) {
  c->controller.Keys[0][kPadA] = kKeyX;
  c->controller.Keys[0][kPadRapidA + kAlternateOffset] = kKeyX;
  Press(kKeyX);
  EXPECT_TRUE(c->IsPadButtonDown(0, kPadA));
  EXPECT_TRUE(c->IsPadButtonDown(0, kPadRapidA));
  EXPECT_FALSE(c->IsPadButtonDown(0, kPadB));
}

TEST_F(KeyTest, OutOfRangeArgumentsAreNotPressed) {
  // With all codes pressed, a false answer below can't be explained by an idle keyboard. The last
  // check of the test confirms that a valid pad and button do read as pressed in this state.
  std::memset(GetInputTable().code, 0x80, sizeof GetInputTable().code);
  EXPECT_FALSE(c->IsPadButtonDown(4, 0));
  EXPECT_FALSE(c->IsPadButtonDown(-1, 0));
  // Button numbers end at 31; index 32 is where the alternates begin, so it is inside the key set
  // but isn't a button.
  EXPECT_FALSE(c->IsPadButtonDown(0, 32));
  EXPECT_FALSE(c->IsKeyDown(-1, c->controller.NsfControllerKeys));
  EXPECT_FALSE(c->IsKeyDown(0, nullptr));
  EXPECT_FALSE(c->IsExpansionKeyDown(4, 0));
  EXPECT_TRUE(c->IsPadButtonDown(0, kPadUp));
}

TEST(InputStateTest, ShortcutCodesAreBoundedToTheTable) {
  // A reference to the shared table, not a copy. This test doesn't use the KeyTest fixture, so it
  // has to clear the table itself at both ends.
  InputState& state = GetInputTable();
  state.Clear();
  state.code[0x1E] = 0x80;
  state.code[1279] = 0x80;
  // Modifier bits stripped, the low 12 bits can still name 1280-4095.
  EXPECT_TRUE(state.IsDown((kShortcutCtrl | 0x1E) & kShortcutCodeMask));
  // 1279 is 0x4FF, so it fits into the 12 bits of the mask and comes through unchanged, as the
  // last valid code. 0x0FFF, or 4095, fits the mask too but lies past the table and reads as not
  // pressed.
  EXPECT_TRUE(state.IsDown((kShortcutShift | 1279u) & kShortcutCodeMask));
  EXPECT_FALSE(state.IsDown(0x0FFF));
  EXPECT_FALSE(state.IsDown(1280));
  EXPECT_FALSE(state.IsDown(0));
  state.Clear();
}

}  // namespace
