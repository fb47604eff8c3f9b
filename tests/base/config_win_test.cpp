// Loading and saving the configuration through the Windows profile
// functions: fixture ini files of older layouts, the conversions, and a
// save-then-load round trip.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/app_paths.h"
#include "base/config.h"
#include "base/profile.h"

namespace {

// A structure value in the form the profile functions store: two hex digits
// per byte, then a checksum byte (sum of the bytes).
std::string StructText(const void* data, size_t size) {
  // Reads the value byte by byte in memory order, so a 16-bit code appears with its low byte
  // first: 0x0100 becomes "0001".
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string text;
  unsigned sum = 0;
  // Two digits and the terminator that snprintf adds.
  char hex[3];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
    text += hex;
    sum += bytes[i];
  }
  // Only the low 8 bits of the sum are kept. The codes 0xC8 and 0xD0 add up to 0x198, so their
  // text is "C800D000" followed by "98".
  std::snprintf(hex, sizeof hex, "%02X", sum & 0xFF);
  return text + hex;
}

// Two bytes per code, so the length of the list decides the stored size, and with it the form in
// which the load reads the value.
std::string Codes(std::initializer_list<uint16_t> codes) {
  std::vector<uint16_t> v(codes);
  return StructText(v.data(), v.size() * 2);
}

// n codes, code i = base + i.
std::string CodeRun(int n, uint16_t base) {
  std::vector<uint16_t> v(n);
  // Consecutive values make the origin of a loaded code readable: with base 0x100, a 0x10A found
  // anywhere must have been code 10 of the stored list.
  for (int i = 0; i < n; ++i) v[i] = static_cast<uint16_t>(base + i);
  return StructText(v.data(), v.size() * 2);
}

// Gives all tests of the suite one temporary program folder and lets each switch between ini files
// inside it. UseFile writes a file and UseExisting makes it current; from then on Load, Save and
// the Profile calls work on it until the next switch. The folder and the list of names are static,
// since they outlive the single test.
class ConfigFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char temp[MAX_PATH];
    // GetTempPathA returns 0 on failure. Its result ends with a backslash, so the folder name can
    // follow directly; the process id keeps test programs running at the same time apart.
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    folder_ = std::string(temp) + "qx-config-test-" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder_.c_str(), nullptr);
    // Has to come before the first SetFile, which is given bare file names without a folder.
    ASSERT_TRUE(SetProgramFolder(folder_.c_str()));
  }
  static void TearDownTestSuite() {
    // The files go first because RemoveDirectoryA only removes an empty folder. Some recorded
    // names may never have become files; the failed delete is simply ignored.
    for (const std::string& name : written_) DeleteFileA((folder_ + name).c_str());
    RemoveDirectoryA(folder_.c_str());
  }

  // Writes an ini file into the program folder and makes it current. Every
  // file gets a name of its own, so no cached copy of an earlier fixture
  // can stand in for it.
  static void UseFile(const std::string& name, const std::string& text) {
    // The number of names recorded so far is the prefix. With three names in the list, "axis.ini"
    // becomes "3-axis.ini", and the next use of the same name gets another number.
    const std::string unique = std::to_string(written_.size()) + "-" + name;
    // The stream is a temporary object, so the file is written and closed at the end of this
    // statement, before it becomes the current one. Binary mode keeps the line ends exactly as the
    // test gives them.
    std::ofstream(folder_ + unique, std::ios::binary | std::ios::trunc) << text;
    UseExisting(unique);
  }
  static void UseExisting(const std::string& name) {
    // The last name in the list is the current file: ReadBack relies on that, and
    // TearDownTestSuite uses the whole list for its cleanup. Each switch therefore has to go
    // through here.
    written_.push_back(name);
    Profile::SetFile(name.c_str());
  }
  // The text of the current file.
  static std::string ReadBack() {
    std::ifstream in(folder_ + written_.back(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // A Config built with its defaults and loaded from the given ini text.
  static std::unique_ptr<Config> LoadFrom(const std::string& name, const std::string& text) {
    // The file must be current before Load runs. Keys that the text leaves out keep the value that
    // the constructor gave them, which many tests rely on.
    UseFile(name, text);
    auto c = std::make_unique<Config>();
    c->Load();
    return c;
  }

  static std::string folder_;
  static std::vector<std::string> written_;
};
std::string ConfigFileTest::folder_;
std::vector<std::string> ConfigFileTest::written_;

TEST_F(ConfigFileTest, MissingFileKeepsEveryDefault) {
  // Only the name is set and no file is written, so Load finds nothing to read.
  UseExisting("absent.ini");
  Config loaded;
  loaded.Load();
  const Config defaults;
  // Compares the complete object, so a field that Load changes without a stored value fails the
  // test, whichever section it is in.
  EXPECT_EQ(0, std::memcmp(&loaded, &defaults, sizeof defaults));
}

// An older file holds a number that is turned into one mask for all sixteen joysticks. Values 1 to
// 6 shift 0x3F left by one less than the value and keep six bits: 3 gives 0x3C, 6 gives 0x20. From
// 7 on, and for negative numbers, nothing is left.
TEST_F(ConfigFileTest, JoyAxisDisableConversions) {
  struct Case {
    const char* value;
    uint16_t mask;
  };
  // The stored JoyAxisSetting (all 0x0007) counts only with the value 0.
  const Case cases[] = {{"0", 0x0007}, {"1", 0x3F}, {"2", 0x3E}, {"3", 0x3C}, {"4", 0x38},
                        {"5", 0x30},   {"6", 0x20}, {"7", 0},    {"-1", 0},   {"100", 0}};
  uint16_t stored[16];
  // 0x0007 isn't a result of any conversion, so the loaded mask tells whether it came from
  // JoyAxisSetting or from the number.
  for (uint16_t& m : stored) m = 0x0007;
  for (const Case& k : cases) {
    auto c = LoadFrom("axis.ini", std::string("[General]\r\nJoyAxisDisable=") + k.value +
                                      "\r\nJoyAxisSetting=" + StructText(stored, 32) + "\r\n");
    // The number is reset once it has been turned into masks. A later load of the saved file then
    // takes the stored masks instead of converting again.
    EXPECT_EQ(c->general.JoyAxisDisable, 0) << k.value;
    for (int j = 0; j < 16; ++j) EXPECT_EQ(c->general.JoyAxisSetting[j], k.mask) << k.value << " " << j;
  }

  // Saved back as 0 followed by the sixteen masks.
  auto c = LoadFrom("axis.ini", "[General]\r\nJoyAxisDisable=3\r\n");
  // Save writes to the current file, so the switch to an empty one makes sure that everything read
  // below was written by Save.
  UseFile("axis-saved.ini", "");
  c->Save();
  // The fallback 99 would come back if the key were missing, so 0 proves that it was written.
  EXPECT_EQ(Profile::GetInt("General", "JoyAxisDisable", 99), 0);
  Config again;
  again.Load();
  for (int j = 0; j < 16; ++j) EXPECT_EQ(again.general.JoyAxisSetting[j], 0x3C) << j;
}

// Without the QuenatrixTBindings key, an unbound slot 5, 6 or 7 receives its built-in shortcut,
// and 0x401E in slot 5 is replaced by 0x0014. Other bindings are kept. With the key present the
// stored values are taken as they are, so a user can leave these slots unbound.
TEST_F(ConfigFileTest, ShortcutBindingsOfOlderFilesAreBroughtUpToDate) {
  struct Case {
    const char* what;
    bool flag;
    uint16_t slot5, slot6, slot7;  // as stored in Tbl00
    uint16_t want5, want6, want7;
  };
  // The first case mixes the rules: slot 5 is replaced, slot 6 keeps its own 0x1234 and the empty
  // slot 7 gets 0x4032.
  const Case cases[] = {
      {"older, Ctrl+A", false, 0x401E, 0x1234, 0, 0x0014, 0x1234, 0x4032},
      {"older, unbound", false, 0, 0, 0, 0x0014, 0x4025, 0x4032},
      {"older, own binding kept", false, 0x0020, 0x0021, 0x0022, 0x0020, 0x0021, 0x0022},
      {"this version, unbound stays", true, 0, 0, 0, 0, 0, 0},
      {"this version, Ctrl+A stays", true, 0x401E, 0, 0, 0x401E, 0, 0},
  };
  for (const Case& k : cases) {
    // The row covers slots 0 to 15, and all but four of them stay 0. Slot 0 carries a binding that
    // must come through in each case.
    uint16_t tbl[16] = {};
    tbl[0] = 0x4018;
    tbl[5] = k.slot5;
    tbl[6] = k.slot6;
    tbl[7] = k.slot7;
    std::string text = "[ShortCut]\r\nTbl00=" + StructText(tbl, 32) + "\r\n";
    if (k.flag) text += "QuenatrixTBindings=1\r\n";
    auto c = LoadFrom("shortcut.ini", text);
    EXPECT_EQ(c->shortcut.Tbl[0], 0x4018) << k.what;
    EXPECT_EQ(c->shortcut.Tbl[5], k.want5) << k.what;
    EXPECT_EQ(c->shortcut.Tbl[6], k.want6) << k.what;
    EXPECT_EQ(c->shortcut.Tbl[7], k.want7) << k.what;
  }
}

TEST_F(ConfigFileTest, ShortcutKeysAreReadAsTblAndWrittenAsTBL) {
  Config c;
  // Different, non-zero values, such as 36 in slot 5, so a row stored under the wrong number shows
  // and no slot counts as unbound when the file is read again.
  for (int slot = 0; slot < kShortcutSlots; ++slot) c.shortcut.Tbl[slot] = static_cast<uint16_t>(slot * 7 + 1);
  UseFile("tbl.ini", "");
  c.Save();
  const std::string text = ReadBack();
  EXPECT_NE(text.find("TBL05="), std::string::npos);
  EXPECT_NE(text.find("TBL31="), std::string::npos);
  // The search is case-sensitive, so it tells the two spellings apart. The profile lookup isn't,
  // which is why the load below still finds the keys.
  EXPECT_EQ(text.find("Tbl05="), std::string::npos);
  EXPECT_NE(text.find("QuenatrixTBindings=1"), std::string::npos);
  EXPECT_NE(text.find("[Controller 1]"), std::string::npos);

  Config loaded;
  loaded.Load();
  EXPECT_EQ(0, std::memcmp(&loaded.shortcut, &c.shortcut, sizeof c.shortcut));
}

// The size of the stored value decides how it is spread over the 64 codes of a set. Each block
// below stores one size and compares the whole set, including the codes that must keep their
// defaults.
TEST_F(ConfigFileTest, ControllerKeysOfEachSize) {
  // Codes read: b[i] = 0x100 + i. c = the 64 codes after loading; codes the
  // form does not give keep their defaults (controller 1: arrows, X, Z,
  // RShift, Return).
  const Config defaults;
  const uint16_t* d1 = defaults.controller.Keys[0];
  const uint16_t* d2 = defaults.controller.Keys[1];

  // Goes through all codes of the set and not just those given, so a value written to a wrong
  // place is found as well.
  auto expect = [](const uint16_t* got, const std::vector<uint16_t>& want, const char* what) {
    for (int i = 0; i < kKeySetSize; ++i) EXPECT_EQ(got[i], want[i]) << what << " code " << i;
  };
  auto fromDefaults = [](const uint16_t* d) { return std::vector<uint16_t>(d, d + kKeySetSize); };

  {  // 128 bytes: copied whole.
    auto c = LoadFrom("keys.ini", "[Controller 1]\r\nKeys=" + CodeRun(64, 0x100) + "\r\n");
    std::vector<uint16_t> want(64);
    for (int i = 0; i < 64; ++i) want[i] = 0x100 + i;
    expect(c->controller.Keys[0], want, "128 bytes");
  }
  {  // 64 bytes: 0-31 in place, 16-31 again at 32-47.
    auto c = LoadFrom("keys.ini", "[Controller 1]\r\nKeys=" + CodeRun(32, 0x100) + "\r\n");
    auto want = fromDefaults(d1);
    for (int i = 0; i < 32; ++i) want[i] = 0x100 + i;
    // Code 16 of the file, 0x110, is thus expected at index 16 and at index 32. Indexes 48 to 63
    // keep their defaults.
    for (int i = 16; i < 32; ++i) want[i + 16] = 0x100 + i;
    expect(c->controller.Keys[0], want, "64 bytes");
  }
  {  // 40 bytes: ten buttons, ten alternates.
    auto c = LoadFrom("keys.ini", "[Controller 1]\r\nKeys=" + CodeRun(20, 0x100) + "\r\n");
    auto want = fromDefaults(d1);
    for (int i = 0; i < 10; ++i) {
      want[i] = 0x100 + i;
      // The second ten codes are the alternates and move to index 32 onwards: code 10 of the file,
      // 0x10A, lands at 32 and code 19, 0x113, at 41.
      want[i + 32] = 0x10A + i;
    }
    expect(c->controller.Keys[0], want, "40 bytes");
  }
  {  // 20 bytes: ten buttons, no alternates.
    auto c = LoadFrom("keys.ini", "[Controller 1]\r\nKeys=" + CodeRun(10, 0x100) + "\r\n");
    auto want = fromDefaults(d1);
    for (int i = 0; i < 10; ++i) want[i] = 0x100 + i;
    expect(c->controller.Keys[0], want, "20 bytes");
  }
  {  // Another size: nothing read.
    // Twelve codes make 24 bytes, which is none of the known sizes, so the defaults stay in full
    // instead of being partly overwritten.
    auto c = LoadFrom("keys.ini", "[Controller 1]\r\nKeys=" + CodeRun(12, 0x100) + "\r\n");
    expect(c->controller.Keys[0], fromDefaults(d1), "24 bytes");
  }
  {  // Controller 2, 20 bytes: code 8 held the microphone.
    auto c = LoadFrom("keys.ini", "[Controller 2]\r\nKeys=" +
                                      Codes({0x48, 0x50, 0x4B, 0x4D, 0x31, 0x30, 0, 0, 0x32, 0}) + "\r\n");
    EXPECT_EQ(c->controller.Keys[1][kPadMicrophone], 0x32);
    // The microphone code 0x32 leaves index 8 when it moves, so Select is unbound afterwards and
    // doesn't answer to the microphone key.
    EXPECT_EQ(c->controller.Keys[1][kPadSelect], 0);
    EXPECT_EQ(c->controller.Keys[1][kPadA], 0x31);
  }
  {  // Controller 2, 40 bytes: the microphone and its alternate move.
    auto c = LoadFrom("keys.ini", "[Controller 2]\r\nKeys=" + CodeRun(20, 0x100) + "\r\n");
    auto want = fromDefaults(d2);
    for (int i = 0; i < 10; ++i) {
      want[i] = 0x100 + i;
      want[i + 32] = 0x10A + i;
    }
    // The move comes after the ten codes are in place: 0x108 goes from index 8 to 10. Its
    // alternate, 0x10A + 8 = 0x112, goes from 40 to 42 in the same way, and both old places are
    // emptied.
    want[10] = 0x108;
    want[8] = 0;
    want[42] = 0x112;
    want[40] = 0;
    expect(c->controller.Keys[1], want, "controller 2, 40 bytes");
  }
  {  // The microphone move is for controller 2 only.
    auto c = LoadFrom("keys.ini", "[Controller 3]\r\nKeys=" + CodeRun(10, 0x100) + "\r\n");
    // The same 20 bytes as before, but in another section: code 8 stays where it is and index 10
    // keeps its default of 0.
    EXPECT_EQ(c->controller.Keys[2][8], 0x108);
    EXPECT_EQ(c->controller.Keys[2][10], 0);
  }
  {  // Rapid.
    const uint16_t rapid[2] = {2, 3};
    auto c = LoadFrom("keys.ini", "[Controller 4]\r\nRapid=" + StructText(rapid, 4) + "\r\n");
    EXPECT_EQ(c->controller.Rapid[3][0], 2);
    EXPECT_EQ(c->controller.Rapid[3][1], 3);
  }
}

TEST_F(ConfigFileTest, ExpansionNsfAndVsKeysOfEachSize) {
  // The position in this list is the index into ExpansionKeys, so the order matters. The names are
  // the section names as they stand in the file.
  const char* const sections[4] = {"Crazy Climber", "Family Trainer", "Exciting Boxing", "Mahjang"};
  for (int set = 0; set < 4; ++set) {
    const std::string head = std::string("[") + sections[set] + "]\r\nKeys=";
    {  // 64 bytes: 0-15 in place, 16-31 to 32-47, nothing at 16-31.
      auto c = LoadFrom("exp.ini", head + CodeRun(32, 0x100) + "\r\n");
      const uint16_t* k = c->controller.ExpansionKeys[set];
      for (int i = 0; i < 16; ++i) EXPECT_EQ(k[i], 0x100 + i) << sections[set] << i;
      // This is where the 64-byte form differs from that of the controllers, which keep codes 16
      // to 31 in place as well as copying them.
      for (int i = 16; i < 32; ++i) EXPECT_EQ(k[i], 0) << sections[set] << i;
      for (int i = 16; i < 32; ++i) EXPECT_EQ(k[i + 16], 0x100 + i) << sections[set] << i;
    }
    {  // 40 bytes, with no microphone move.
      auto c = LoadFrom("exp.ini", head + CodeRun(20, 0x100) + "\r\n");
      const uint16_t* k = c->controller.ExpansionKeys[set];
      EXPECT_EQ(k[8], 0x108);
      EXPECT_EQ(k[10], 0);
      // The last of the twenty codes, 0x100 + 19, is the alternate of button 9 and so belongs at
      // 32 + 9 = 41.
      EXPECT_EQ(k[41], 0x113);
    }
    {  // 20 bytes.
      auto c = LoadFrom("exp.ini", head + CodeRun(10, 0x100) + "\r\n");
      EXPECT_EQ(c->controller.ExpansionKeys[set][9], 0x109);
      EXPECT_EQ(c->controller.ExpansionKeys[set][32], 0);
    }
  }

  const Config defaults;
  {  // NSF controller: 64 and 40 bytes read, 20 bytes not.
    auto c = LoadFrom("nsf.ini", "[NSF controller]\r\nKeys=" + CodeRun(32, 0x100) + "\r\n");
    EXPECT_EQ(c->controller.NsfControllerKeys[15], 0x10F);
    EXPECT_EQ(c->controller.NsfControllerKeys[16], 0);
    // Code 31 of the file, moved up by 16 like the codes of the expansion sets.
    EXPECT_EQ(c->controller.NsfControllerKeys[47], 0x11F);
    c = LoadFrom("nsf.ini", "[NSF controller]\r\nKeys=" + CodeRun(20, 0x100) + "\r\n");
    EXPECT_EQ(c->controller.NsfControllerKeys[9], 0x109);
    EXPECT_EQ(c->controller.NsfControllerKeys[32], 0x10A);
    c = LoadFrom("nsf.ini", "[NSF controller]\r\nKeys=" + CodeRun(10, 0x100) + "\r\n");
    // The 20-byte form isn't accepted for this section, so the whole set must equal the defaults.
    EXPECT_EQ(0, std::memcmp(c->controller.NsfControllerKeys, defaults.controller.NsfControllerKeys, 128));
  }
  {  // VS-Unisystem: 128 bytes only.
    // The 64-byte form that the other sections accept is ignored here. The full 128 bytes in the
    // second half show that the section name itself is right.
    auto c = LoadFrom("vs.ini", "[VS-Unisystem]\r\nKeys=" + CodeRun(32, 0x100) + "\r\n");
    EXPECT_EQ(0, std::memcmp(c->controller.VsUnisystemKeys, defaults.controller.VsUnisystemKeys, 128));
    c = LoadFrom("vs.ini", "[VS-Unisystem]\r\nKeys=" + CodeRun(64, 0x100) + "\r\n");
    EXPECT_EQ(c->controller.VsUnisystemKeys[63], 0x13F);
  }
}

// Each case gives the lines of the [Netplay] section and the five values expected after loading,
// so the rules for missing, invalid and older keys can be read from the table.
TEST_F(ConfigFileTest, EncryptionSettings) {
  struct Case {
    const char* text;
    int encryption, force, rootInterval, managedRoots, preferredCiphers;
  };
  // An Encryption outside 0 to 2 falls back to 2. A valid 1 or 2 also switches ForceEncryption on
  // unless the file sets that key itself. PreferredCipher, a number from 1 to 3, becomes a single
  // bit, so 3 gives 1 << 2 = 4, while PreferredCiphers already holds bits and wins if both are
  // there.
  const Case cases[] = {
      {"", 2, 0, 0, 0, 0},
      {"Encryption=7\r\n", 2, 0, 0, 0, 0},
      {"Encryption=-1\r\n", 2, 0, 0, 0, 0},
      {"Encryption=0\r\n", 0, 0, 0, 0, 0},
      {"Encryption=1\r\n", 1, 1, 0, 0, 0},
      {"Encryption=2\r\n", 2, 1, 0, 0, 0},
      {"Encryption=2\r\nForceEncryption=0\r\n", 2, 0, 0, 0, 0},
      {"Encryption=0\r\nForceEncryption=5\r\n", 0, 1, 0, 0, 0},
      {"RootUpdateInterval=2\r\nUseManagedRoots=9\r\n", 2, 0, 2, 1, 0},
      {"RootUpdateInterval=3\r\n", 2, 0, 0, 0, 0},
      {"PreferredCipher=1\r\n", 2, 0, 0, 0, 1},
      {"PreferredCipher=3\r\n", 2, 0, 0, 0, 4},
      {"PreferredCipher=4\r\n", 2, 0, 0, 0, 0},
      {"PreferredCipher=2\r\nPreferredCiphers=5\r\n", 2, 0, 0, 0, 5},
  };
  for (const Case& k : cases) {
    auto c = LoadFrom("enc.ini", std::string("[Netplay]\r\n") + k.text);
    EXPECT_EQ(c->netplay.Encryption, k.encryption) << k.text;
    EXPECT_EQ(c->netplay.ForceEncryption, k.force) << k.text;
    EXPECT_EQ(c->netplay.RootUpdateInterval, k.rootInterval) << k.text;
    EXPECT_EQ(c->netplay.UseManagedRoots, k.managedRoots) << k.text;
    EXPECT_EQ(c->netplay.PreferredCiphers, k.preferredCiphers) << k.text;
  }
  // Switches accept any non-zero number, negative ones included, and are stored as 1.
  auto c = LoadFrom("enc.ini", "[Netplay]\r\nUdpNetplay=3\r\nDirectoryTls=-2\r\nUseFallbackEntropy=4\r\n");
  EXPECT_EQ(c->netplay.UdpNetplay, 1);
  EXPECT_EQ(c->netplay.DirectoryTls, 1);
  EXPECT_EQ(c->netplay.UseFallbackEntropy, 1);
}

TEST_F(ConfigFileTest, TextValues) {
  // Longer than both fields it is written to, so each of them has to cut it.
  const std::string longText(300, 'n');
  auto c = LoadFrom("text.ini", "[Netplay]\r\nNickName=\r\nRecentPort00=\r\n"
                                "WaitingGameDirectory=dir.example:8000\r\n"
                                "[Path]\r\nRomPath=" + longText + "\r\nSavePath=D:\\saves\\\r\n");
  EXPECT_STREQ(c->netplay.NickName, "NoName");       // empty keeps the default
  EXPECT_STREQ(c->netplay.RecentPort[0], "10000");   // likewise
  EXPECT_STREQ(c->netplay.WaitingGameDirectory, "dir.example:8000");
  EXPECT_EQ(std::string(c->path.RomPath), longText.substr(0, 259));  // cut, and terminated
  EXPECT_STREQ(c->path.SavePath, "D:\\saves\\");
  EXPECT_STREQ(c->path.StatePath, ".\\state\\");

  // The second file has no [Path] section at all and tests a shorter field: 127 characters are
  // kept, against 259 for a path.
  c = LoadFrom("text.ini", "[Netplay]\r\nNickName=Player 1\r\nWaitingGameDirectory=" + longText + "\r\n");
  EXPECT_STREQ(c->netplay.NickName, "Player 1");
  EXPECT_EQ(std::string(c->netplay.WaitingGameDirectory), longText.substr(0, 127));
}

TEST_F(ConfigFileTest, RecentListCountsStayWithinTheLists) {
  std::string text = "[Netplay]\r\nRecnetPortNum=99\r\nRecnetHostNum=-4\r\n";
  // Twenty entries are offered although the lists hold sixteen. Entry 15 is the last one that may
  // be read, and a count of 99 must not lead past it.
  for (int i = 0; i < 20; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "RecentPort%02d=%d\r\nRecentHost%02d=h%d\r\n", i, 20000 + i, i, i);
    text += line;
  }
  auto c = LoadFrom("recent.ini", text);
  // The counts are brought into the range 0 to 16 before the entries are read: 99 becomes 16 and
  // -4 becomes 0.
  EXPECT_EQ(c->netplay.RecnetPortNum, 16);
  EXPECT_STREQ(c->netplay.RecentPort[15], "20015");
  EXPECT_EQ(c->netplay.RecnetHostNum, 0);
  EXPECT_STRNE(c->netplay.RecentHost[0], "h0");  // no entry below a count of 0

  c = LoadFrom("recent.ini", "[Netplay]\r\nRecnetPortNum=1\r\nRecentPort00=30000\r\nRecentPort01=30001\r\n");
  EXPECT_STREQ(c->netplay.RecentPort[0], "30000");
  EXPECT_STREQ(c->netplay.RecentPort[1], "");  // beyond the count
}

TEST_F(ConfigFileTest, StructuresOfAnotherSizeAndColumnSort) {
  int16_t widths[16], sortWidths[16];
  for (int i = 0; i < 16; ++i) {
    widths[i] = static_cast<int16_t>(10 + i);
    // Negative, and so different from the widths above in each column. The comparison below can
    // then tell which of the two keys was used.
    sortWidths[i] = static_cast<int16_t>(-i);
  }
  const int32_t half[2] = {5, 6};
  auto c = LoadFrom("launcher.ini", "[Launcher]\r\nColumnWidth=" + StructText(widths, 32) +
                                        "\r\nColumnSort=" + StructText(sortWidths, 32) +
                                        "\r\nWindowPos=" + StructText(half, 8) + "\r\n");
  // When the file has both keys, the values of ColumnSort end up in ColumnWidth. With ColumnWidth
  // alone, as in the second file, its own values are taken.
  EXPECT_EQ(0, std::memcmp(c->launcher.ColumnWidth, sortWidths, 32));
  // A left edge of 5 would mean that the first half of the rectangle had been copied from the
  // short value.
  EXPECT_EQ(c->launcher.WindowPos.left, 0);  // an 8-byte rectangle is no rectangle

  c = LoadFrom("launcher.ini", "[Launcher]\r\nColumnWidth=" + StructText(widths, 32) + "\r\n");
  EXPECT_EQ(0, std::memcmp(c->launcher.ColumnWidth, widths, 32));
}

TEST_F(ConfigFileTest, ValuesAreStoredAsRead) {
  // Users that divide by these check them; the load does not.
  auto c = LoadFrom("raw.ini", "[Sound]\r\nSamplingRate=0\r\nSamplingBits=-3\r\nChangeTone=1\r\n"
                               "[General]\r\nScreenZoom=77\r\n[Netplay]\r\nInputDelay1=-7\r\n");
  EXPECT_EQ(c->sound.SamplingRate, 0);
  // A negative number keeps its sign on the way through the file, and no fallback to the default
  // takes place.
  EXPECT_EQ(c->sound.SamplingBits, -3);
  EXPECT_EQ(c->sound.ChangeTone, 1);
  EXPECT_EQ(c->general.ScreenZoom, 77);
  EXPECT_EQ(c->netplay.InputDelay1, -7);
}

TEST_F(ConfigFileTest, ExtraSoundAndChangeToneAreLoadedButNotSaved) {
  auto c = LoadFrom("extra.ini", "[ExtraSound]\r\nMoepro00=a.wav\r\nMoetennis18=b.wav\r\n"
                                 "DiskSound02=c.wav\r\n[Sound]\r\nChangeTone=1\r\n"
                                 "[Matterbridge]\r\nURL=http://127.0.0.1:4242\r\n");
  EXPECT_STREQ(c->extraSound.ClipPath(0), "a.wav");
  EXPECT_STREQ(c->extraSound.ClipPath(34), "b.wav");
  EXPECT_STREQ(c->extraSound.ClipPath(37), "c.wav");
  // Changed after the load, so this name could only reach the file if Save wrote the clip paths.
  std::strcpy(c->extraSound.Moepro[1], "new.wav");
  c->Save();
  const std::string text = ReadBack();
  EXPECT_EQ(text.find("new.wav"), std::string::npos);
  EXPECT_EQ(text.find("ChangeTone=0"), std::string::npos);
  // The chat bridge's own section is left alone.
  EXPECT_NE(text.find("URL=http://127.0.0.1:4242"), std::string::npos);
}

// Fills every stored field with values that differ from the defaults.
void Scramble(Config& c) {
  // A fixed seed gives the same values on every run, so a failure can be repeated. The unsigned
  // arithmetic is allowed to wrap around.
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // Drops the lowest 8 bits, which repeat after very few steps in a generator of this kind.
    return seed >> 8;
  };
  auto fill = [&next](void* data, size_t size) {
    auto* bytes = static_cast<unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(next());
  };
  int counter = 0;
  auto text = [&counter](char* field, size_t size, size_t length) {
    // The tests compare whole arrays with memcmp, so the bytes behind the terminator must be zero
    // and not left over from the default text.
    std::memset(field, 0, size);
    // The running number makes each text different, so two fields swapped by Save or Load are
    // noticed. The first call, with length 12, gives "v0-C:\x\ijkl".
    std::string value = "v" + std::to_string(counter++) + "-C:\\x\\";
    while (value.size() < length) value += static_cast<char>('a' + value.size() % 26);
    // Cuts a text that is too long and leaves one byte for the terminator, which the memset has
    // already put there.
    value.resize(std::min(length, size - 1));
    std::memcpy(field, value.data(), value.size());
  };
  // next() yields 24 bits, so the result lies between -4194304 and 12582911 and both signs occur.
  auto integer = [&next](int32_t& field) { field = static_cast<int32_t>(next()) - 0x400000; };

  ConfigGeneral& g = c.general;
  // JoyAxisDisable isn't in this list: the load turns any value but 0 into axis masks, which would
  // overwrite the random ones set below.
  for (int32_t* f : {&g.DoubleExecute, &g.StartupLauncher, &g.WindowZoom, &g.ScreenZoom, &g.NoJoystickID})
    integer(*f);
  for (ConfigRect* r : {&g.WindowPos, &g.SearchDialogPos, &g.PatternViewPos, &g.NameTableViewPos,
                        &g.PaletteViewPos, &g.MemoryViewPos, &g.BarcodePos, &g.PaletteEditPos})
    fill(r, sizeof *r);
  fill(g.JoyAxisSetting, sizeof g.JoyAxisSetting);

  ConfigPath& p = c.path;
  for (int32_t* f : {&p.RomPathUse, &p.SavePathUse, &p.StatePathUse, &p.SnapshotPathUse, &p.MoviePathUse,
                     &p.WavePathUse, &p.CheatPathUse, &p.IpsPathUse})
    integer(*f);
  size_t length = 12;
  for (char* f : {p.RomPath, p.SavePath, p.StatePath, p.SnapshotPath, p.MoviePath, p.WavePath, p.CheatPath,
                  p.IpsPath}) {
    text(f, kConfigPathSize, length);
    // The lengths run 12, 41, 99, 215 and 447, so the later paths fill their field to the last
    // usable character.
    length = length * 2 + 17;
  }

  fill(&c.emulation, sizeof c.emulation);
  // Random bytes only up to the file name. A text needs printable characters and a terminator to
  // come back from an ini file unchanged.
  fill(&c.graphics, offsetof(ConfigGraphics, PaletteFile));
  text(c.graphics.PaletteFile, sizeof c.graphics.PaletteFile, 259);

  ConfigSound& s = c.sound;
  // ChangeTone is left out because Save doesn't write it.
  for (int32_t* f : {&s.Enable, &s.SamplingRate, &s.SamplingBits, &s.BufferSize, &s.FilterType,
                     &s.DisableVolumeEffect, &s.ExtraSoundEnable})
    integer(*f);
  fill(s.Volume, sizeof s.Volume);

  fill(&c.shortcut, sizeof c.shortcut);
  fill(&c.controller, sizeof c.controller);
  fill(&c.movie, sizeof c.movie);

  ConfigLauncher& l = c.launcher;
  fill(&l.WindowPos, sizeof l.WindowPos);
  fill(l.ColumnView, sizeof l.ColumnView);
  fill(l.ColumnOrder, sizeof l.ColumnOrder);
  fill(l.ColumnWidth, sizeof l.ColumnWidth);
  for (int32_t* f : {&l.ActivePause, &l.ListSelect, &l.SortDir, &l.SortType}) integer(*f);
  fill(l.FolderUse, sizeof l.FolderUse);
  // Lengths from 10 to 235 in steps of 15, so the sixteen folders differ in length as well as in
  // content.
  for (int i = 0; i < 16; ++i) text(l.Folder[i], kConfigPathSize, 10 + 15 * i);
  text(l.LastSelect, kConfigPathSize, 40);

  ConfigNetplay& n = c.netplay;
  fill(&n.ChatPos, sizeof n.ChatPos);
  for (int32_t* f : {&n.TransferROM, &n.TransferState, &n.KailleraTransferState, &n.SameInputDelay,
                     &n.BackBuffer, &n.InputDelay1, &n.GuestInputDelay, &n.MaxPlayers, &n.PreferredCiphers,
                     &n.DisallowedCiphers, &n.PreferredKeyExchangeGroups, &n.DisallowedKeyExchangeGroups})
    integer(*f);
  // Fields the load keeps within their ranges.
  n.Encryption = 1;
  // Paired with Encryption 1 on purpose: if the key were missing from the file, the load would
  // switch it on, so 0 comes back only when it was really written.
  n.ForceEncryption = 0;
  n.RootUpdateInterval = 2;
  n.UseManagedRoots = 1;
  n.UseFallbackEntropy = 1;
  n.UdpNetplay = 1;
  n.DirectoryTls = 1;
  text(n.WaitingGameDirectory, sizeof n.WaitingGameDirectory, 127);
  text(n.NetplayCertificate, sizeof n.NetplayCertificate, 200);
  text(n.NetplayPrivateKey, sizeof n.NetplayPrivateKey, 259);
  // The counts limit how many entries are read back, so all sixteen are needed to test the
  // complete lists.
  n.RecnetPortNum = 16;
  n.RecnetHostNum = 16;
  for (int i = 0; i < 16; ++i) {
    // The first port text is cut to "v29-C", just long enough to hold its running number. The host
    // texts go the other way, from the full 259 characters downwards.
    text(n.RecentPort[i], kConfigLongTextSize, 5 + i);
    text(n.RecentHost[i], kConfigLongTextSize, 259 - i);
  }
  text(n.NickName, kConfigPathSize, 12);
}

// A hand-edited file may hold a key or a section twice. The profile
// functions read and update the first, so the save at exit still goes
// through, every time: the new values are read back and nothing else in the
// file is lost.
TEST_F(ConfigFileTest, KeysOrSectionsHeldTwiceDoNotStopTheSave) {
  const struct {
    const char* what;
    const char* text;
  } cases[] = {
      {"key twice", "[General]\r\nScreenZoom=2\r\nNote=kept\r\nScreenZoom=4\r\n"},
      {"key twice, other case", "[general]\r\nscreenzoom=2\r\nNote=kept\r\nSCREENZOOM=4\r\n"},
      {"section twice", "[General]\r\nScreenZoom=2\r\nNote=kept\r\n[Path]\r\nSavePath=old\\\r\n"
                        "[General]\r\nScreenZoom=4\r\n"},
      {"key only in the second section", "[General]\r\nNote=kept\r\n[General]\r\nScreenZoom=4\r\n"},
      {"string key twice", "[Path]\r\nSavePath=old\\\r\nSavePath=older\\\r\n[General]\r\nNote=kept\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto settings = LoadFrom("twice.ini", c.text);
    // The second pass saves into the file that the first one left behind, so it shows that an
    // update doesn't spoil the file for the next.
    for (int run = 0; run < 2; ++run) {
      settings->general.ScreenZoom = 3 + run;
      std::snprintf(settings->path.SavePath, sizeof settings->path.SavePath, "new%d\\", run);
      // The Save runs between BeginUpdate and EndUpdate, and the outcome of the whole update is
      // reported by EndUpdate, so that is the value to check.
      Profile::BeginUpdate();
      settings->Save();
      EXPECT_TRUE(Profile::EndUpdate()) << "exit " << run;
      // A new object starts from the defaults, so the values compared below must have come from
      // the file.
      auto loaded = std::make_unique<Config>();
      loaded->Load();
      EXPECT_EQ(loaded->general.ScreenZoom, 3 + run);
      EXPECT_STREQ(loaded->path.SavePath, settings->path.SavePath);
      char note[16];
      // The Note key belongs to no setting, so it stands for whatever else a user keeps in the
      // file.
      EXPECT_EQ(Profile::GetString("General", "Note", note, sizeof note), 1);
      EXPECT_STREQ(note, "kept");
    }
  }
}

// Sends a Config full of unusual values through a file and compares it section by section. A new
// setting that Scramble fills but Save or Load leaves out makes the comparison of its section
// fail.
TEST_F(ConfigFileTest, SaveThenLoadIsARoundTrip) {
  auto original = std::make_unique<Config>();
  Scramble(*original);
  // Starting from an empty file, the loaded values can only be those that Save has just written.
  UseFile("roundtrip.ini", "");
  original->Save();

  auto loaded = std::make_unique<Config>();
  loaded->Load();

  // Not stored: the run-time fields, ChangeTone and the clip paths.
  EXPECT_EQ(0, std::memcmp(&loaded->path, &original->path, sizeof original->path));
  EXPECT_EQ(0, std::memcmp(&loaded->emulation, &original->emulation, sizeof original->emulation));
  EXPECT_EQ(0, std::memcmp(&loaded->graphics, &original->graphics, sizeof original->graphics));
  EXPECT_EQ(0, std::memcmp(&loaded->shortcut, &original->shortcut, sizeof original->shortcut));
  EXPECT_EQ(0, std::memcmp(&loaded->controller, &original->controller, sizeof original->controller));
  EXPECT_EQ(0, std::memcmp(&loaded->movie, &original->movie, sizeof original->movie));
  EXPECT_EQ(0, std::memcmp(&loaded->launcher, &original->launcher, sizeof original->launcher));
  EXPECT_EQ(0, std::memcmp(&loaded->netplay, &original->netplay, sizeof original->netplay));
  EXPECT_EQ(0, std::memcmp(&loaded->general, &original->general, sizeof original->general));
  // The loaded object has the default 0 here because the key isn't stored. With the same value on
  // both sides the whole sound block can be compared at once.
  original->sound.ChangeTone = 0;
  EXPECT_EQ(0, std::memcmp(&loaded->sound, &original->sound, sizeof original->sound));
  const auto defaults = std::make_unique<Config>();
  // The clip paths are compared with a default object, since the empty file gave the load nothing
  // to read for them.
  EXPECT_EQ(0, std::memcmp(&loaded->extraSound, &defaults->extraSound, sizeof loaded->extraSound));

  // Field by field where a block differs, to name the culprit.
  EXPECT_EQ(loaded->netplay.InputDelay1, original->netplay.InputDelay1);
  EXPECT_STREQ(loaded->netplay.NickName, original->netplay.NickName);
  EXPECT_STREQ(loaded->netplay.RecentHost[15], original->netplay.RecentHost[15]);
  EXPECT_STREQ(loaded->path.IpsPath, original->path.IpsPath);
  EXPECT_EQ(loaded->general.NoJoystickID, original->general.NoJoystickID);

  // A second save of what was loaded writes the same file.
  const std::string first = ReadBack();
  // Again an empty file, so both texts are the work of Save alone and don't depend on earlier
  // content.
  UseFile("roundtrip2.ini", "");
  loaded->Save();
  // Compares the complete text, so the order of the keys and the way each value is written have to
  // match as well.
  EXPECT_EQ(ReadBack(), first);
}

}  // namespace
