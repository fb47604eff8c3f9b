#include "base/profile.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "base/app_paths.h"
#include "base/file_util.h"
#include "base/game_options.h"

namespace {

// Each test works in a fresh folder that stands in for the program folder.
class ProfileTest : public testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    folder_ = std::string(temp) + "qx_profile_test_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder_.c_str(), nullptr);
    ASSERT_TRUE(SetProgramFolder(folder_.c_str()));
    Profile::SetFile("test.ini");
  }
  void TearDown() override {
    for (const char* name : {"test.ini", "GameOption.ini", "Quenatrix.ini"}) {
      DeleteFileA((folder_ + name).c_str());
    }
    RemoveDirectoryA(folder_.c_str());
  }
  std::string ReadFile(const char* name) {
    std::ifstream in(folder_ + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string folder_;
};

TEST_F(ProfileTest, SetFileJoinsProgramFolderAndName) {
  EXPECT_EQ(std::string(Profile::GetFile()), folder_ + "test.ini");
  Profile::WriteInt("S", "K", 7);
  EXPECT_NE(ReadFile("test.ini").find("K=7"), std::string::npos);
}

TEST_F(ProfileTest, Ints) {
  const int values[] = {0, 1, -1, 12345, -12345, INT_MAX, INT_MIN};
  for (int v : values) {
    Profile::WriteInt("Ints", "Value", v);
    EXPECT_EQ(Profile::GetInt("Ints", "Value", 99), v);
  }
  Profile::WriteInt("Ints", "Minus", -1);
  EXPECT_NE(ReadFile("test.ini").find("Minus=-1"), std::string::npos);
  EXPECT_EQ(Profile::GetInt("Ints", "Absent", -7), -7);
  EXPECT_EQ(Profile::GetInt("NoSection", "Value", 42), 42);
}

TEST_F(ProfileTest, Strings) {
  char buf[260];
  Profile::WriteString("Str", "Name", "hello world");
  EXPECT_EQ(Profile::GetString("Str", "Name", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "hello world");

  // Absent and empty values report 0 and still leave an empty buffer.
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(Profile::GetString("Str", "Absent", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  Profile::WriteString("Str", "Empty", "");
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(Profile::GetString("Str", "Empty", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");

  // A longer value arrives cut to size - 1 characters and counts as read.
  std::string longValue(300, 'a');
  longValue[258] = 'b';
  longValue[259] = 'c';
  Profile::WriteString("Str", "Long", longValue.c_str());
  EXPECT_EQ(Profile::GetString("Str", "Long", buf, sizeof buf), 1);
  EXPECT_EQ(std::strlen(buf), 259u);
  EXPECT_EQ(buf[258], 'b');
  char small[5];
  EXPECT_EQ(Profile::GetString("Str", "Name", small, sizeof small), 1);
  EXPECT_STREQ(small, "hell");
  char one[1] = {'x'};
  EXPECT_EQ(Profile::GetString("Str", "Name", one, sizeof one), 0);
  EXPECT_EQ(one[0], '\0');
}

TEST_F(ProfileTest, StructsUseTheWindowsChecksumEncoding) {
  const unsigned char data[3] = {0x01, 0x02, 0xFF};
  Profile::WriteStruct("St", "Three", data, sizeof data);
  char text[64];
  ASSERT_EQ(Profile::GetString("St", "Three", text, sizeof text), 1);
  // Upper-case hex of each byte, then the low byte of their sum.
  EXPECT_STREQ(text, "0102FF02");

  struct Rect {
    int left, top, right, bottom;
  } r = {-5, 10, 1024, -1}, back = {};
  Profile::WriteStruct("St", "Rect", &r, sizeof r);
  ASSERT_NE(Profile::GetStruct("St", "Rect", &back, sizeof back), 0);
  EXPECT_EQ(std::memcmp(&r, &back, sizeof r), 0);

  // Another length, a bad checksum or no value read as absent.
  unsigned char buf[32];
  EXPECT_EQ(Profile::GetStruct("St", "Rect", buf, 8), 0);
  EXPECT_EQ(Profile::GetStruct("St", "Rect", buf, 20), 0);
  Profile::WriteString("St", "BadSum", "0102FF03");
  EXPECT_EQ(Profile::GetStruct("St", "BadSum", buf, 3), 0);
  EXPECT_EQ(Profile::GetStruct("St", "Absent", buf, 3), 0);
  Profile::WriteString("St", "Good", "0102FF02");
  EXPECT_NE(Profile::GetStruct("St", "Good", buf, 3), 0);
  EXPECT_EQ(std::memcmp(buf, data, 3), 0);
}

// The current-file path holds 263 characters: a program folder that leaves
// no room for the name is refused, and nothing is read or written then.
TEST_F(ProfileTest, OverlongPathIsRefused) {
  const std::string name = "Quenatrix.ini";  // 13 characters
  std::string fits = folder_ + std::string(Profile::kMaxFilePath - 13 - folder_.size() - 1, 'f') + "\\";
  ASSERT_EQ(fits.size() + name.size(), static_cast<size_t>(Profile::kMaxFilePath));
  ASSERT_TRUE(SetProgramFolder(fits.c_str()));
  Profile::SetFile(name.c_str());
  EXPECT_EQ(std::string(Profile::GetFile()), fits + name);

  std::string tooLong = fits.substr(0, fits.size() - 1) + "g\\";
  ASSERT_TRUE(SetProgramFolder(tooLong.c_str()));
  Profile::SetFile(name.c_str());
  EXPECT_STREQ(Profile::GetFile(), "");
  Profile::WriteInt("S", "K", 5);
  Profile::WriteString("S", "T", "text");
  EXPECT_EQ(Profile::GetInt("S", "K", -3), -3);
  char buf[8] = "xxxxxxx";
  EXPECT_EQ(Profile::GetString("S", "T", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");

  // Without a program folder nothing is read or written: a bare name would
  // be a file in the Windows folder.
  ASSERT_TRUE(SetProgramFolder(""));
  Profile::SetFile(name.c_str());
  EXPECT_STREQ(Profile::GetFile(), "");

  // A program folder beyond 259 characters is not taken at all.
  EXPECT_FALSE(SetProgramFolder(std::string(300, 'z').c_str()));
  EXPECT_EQ(std::string(GetProgramFolder()), "");
}

// The update's copy is a file of its own: one already called "test.ini.tmp"
// is someone else's and stays as it was, whether the update goes through or
// fails; an update of a file that is not there and writes nothing makes none.
TEST_F(ProfileTest, AnUpdateLeavesAFileNamedLikeItsCopyAlone) {
  const std::string other = folder_ + "test.ini.tmp";
  ASSERT_EQ(WriteFileAtomic(other, "mine", 4), WriteResult::kOk);
  Profile::BeginUpdate();
  EXPECT_TRUE(Profile::EndUpdate());
  EXPECT_EQ(GetFileAttributesA((folder_ + "test.ini").c_str()), INVALID_FILE_ATTRIBUTES);
  for (int failing : {0, 1}) {
    Profile::BeginUpdate();
    FailNthFileWrite(failing);
    Profile::WriteString("Recent File List", "File1", failing ? "C:\\failed.nes" : "C:\\new.nes");
    FailNthFileWrite(0);
    EXPECT_EQ(Profile::EndUpdate(), failing == 0);
    EXPECT_EQ(ReadFile("test.ini.tmp"), "mine");
    char value[64];
    ASSERT_EQ(Profile::GetString("Recent File List", "File1", value, sizeof value), 1);
    EXPECT_STREQ(value, "C:\\new.nes");
  }
  EXPECT_EQ(GetFileAttributesA((folder_ + "test.ini.tmp1").c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileA(other.c_str());
}

// An update replaces the file only when every write went through: one that
// fails (here the third) leaves the file byte for byte and no copy behind.
TEST_F(ProfileTest, AnUpdateIsWrittenWholeOrNotAtAll) {
  Profile::WriteString("Recent File List", "File1", "C:\\old1.nes");
  Profile::WriteString("Recent File List", "File2", "C:\\old2.nes");
  const std::string before = ReadFile("test.ini");
  ASSERT_FALSE(before.empty());

  Profile::BeginUpdate();
  FailNthFileWrite(3);
  Profile::WriteString("Recent File List", "File1", "C:\\new.nes");
  Profile::WriteString("Recent File List", "File2", "C:\\old1.nes");
  Profile::WriteString("Recent File List", "File3", "C:\\old2.nes");
  Profile::WriteInt("General", "ScreenZoom", 2);
  FailNthFileWrite(0);
  EXPECT_FALSE(Profile::EndUpdate());
  EXPECT_EQ(ReadFile("test.ini"), before);
  EXPECT_EQ(GetFileAttributesA((folder_ + "test.ini.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
  char value[64];
  ASSERT_EQ(Profile::GetString("Recent File List", "File1", value, sizeof value), 1);
  EXPECT_STREQ(value, "C:\\old1.nes");

  Profile::BeginUpdate();
  Profile::WriteString("Recent File List", "File1", "C:\\new.nes");
  Profile::WriteInt("General", "ScreenZoom", 2);
  // Reads during the update see what was written in it.
  EXPECT_EQ(Profile::GetInt("General", "ScreenZoom", 0), 2);
  EXPECT_TRUE(Profile::EndUpdate());
  EXPECT_EQ(GetFileAttributesA((folder_ + "test.ini.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(Profile::GetString("Recent File List", "File1", value, sizeof value), 1);
  EXPECT_STREQ(value, "C:\\new.nes");
  EXPECT_EQ(Profile::GetString("Recent File List", "File2", value, sizeof value), 1);
  EXPECT_STREQ(value, "C:\\old2.nes");
  EXPECT_EQ(Profile::GetInt("General", "ScreenZoom", 0), 2);
}

// A file that did not exist yet is made by the update's copy.
TEST_F(ProfileTest, AnUpdateMakesANewFile) {
  Profile::SetFile("Quenatrix.ini");
  Profile::BeginUpdate();
  Profile::WriteInt("General", "ScreenZoom", 3);
  EXPECT_TRUE(Profile::EndUpdate());
  EXPECT_NE(ReadFile("Quenatrix.ini").find("ScreenZoom=3"), std::string::npos);
}

class GameOptionsTest : public ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    gameOptions = GameOptions{};
    gameOptions.defaultRenderMethod = 3;
    gameOptions.defaultIrqType = 0;
    gameOptions.defaultFrameIrq = 1;
    gameOptions.defaultVideoMode = 0;
  }
  void SetCurrent(int render, int irq, int frameIrq, int video) {
    gameOptions.renderMethod = render;
    gameOptions.irqType = irq;
    gameOptions.frameIrq = frameIrq;
    gameOptions.videoMode = video;
  }
};

TEST_F(GameOptionsTest, GameWithoutSectionGetsDefaults) {
  SetCurrent(9, 9, 9, 9);
  GameOptions::Load(0xCAFEBABE);
  EXPECT_EQ(gameOptions.renderMethod, 3);
  EXPECT_EQ(gameOptions.irqType, 0);
  EXPECT_EQ(gameOptions.frameIrq, 1);
  EXPECT_EQ(gameOptions.videoMode, 0);
  EXPECT_EQ(std::string(Profile::GetFile()), folder_ + "GameOption.ini");
}

TEST_F(GameOptionsTest, StoredAndFoundByGameCrc) {
  SetCurrent(1, 2, 0, 1);
  GameOptions::Save("Some Game", 0x1234);
  std::string text = ReadFile("GameOption.ini");
  EXPECT_NE(text.find("[00001234]"), std::string::npos) << text;
  EXPECT_NE(text.find("Title=Some Game"), std::string::npos) << text;
  EXPECT_NE(text.find("VideoMode=1"), std::string::npos) << text;
  // The file stays current after saving.
  EXPECT_EQ(Profile::GetInt("00001234", "IRQtype", -1), 2);

  SetCurrent(7, 7, 7, 7);
  GameOptions::Load(0x5678);  // another game: defaults
  EXPECT_EQ(gameOptions.renderMethod, 3);
  GameOptions::Load(0x1234);
  EXPECT_EQ(gameOptions.renderMethod, 1);
  EXPECT_EQ(gameOptions.irqType, 2);
  EXPECT_EQ(gameOptions.frameIrq, 0);
  EXPECT_EQ(gameOptions.videoMode, 1);
  // Defaults are never touched by loading.
  EXPECT_EQ(gameOptions.defaultRenderMethod, 3);
}

TEST_F(GameOptionsTest, StoredAndFoundByDiskIds) {
  SetCurrent(4, 1, 0, 1);
  GameOptions::SaveDisk("Disk Game", 0x01020304, 0xA0);
  std::string text = ReadFile("GameOption.ini");
  EXPECT_NE(text.find("[01020304000000A0]"), std::string::npos) << text;
  EXPECT_EQ(text.find("VideoMode"), std::string::npos) << text;

  SetCurrent(0, 0, 1, 0);
  GameOptions::LoadDisk(0x01020304, 0xA0);
  EXPECT_EQ(gameOptions.renderMethod, 4);
  EXPECT_EQ(gameOptions.irqType, 1);
  EXPECT_EQ(gameOptions.frameIrq, 0);
  EXPECT_EQ(gameOptions.videoMode, 0);  // not stored for disks: left as it was
  // Swapped ids name another section.
  GameOptions::LoadDisk(0xA0, 0x01020304);
  EXPECT_EQ(gameOptions.renderMethod, 3);
}

// A render method outside 0-4 (an edited file) is not taken: the game keeps
// its own, so frames keep their length.
TEST_F(GameOptionsTest, RenderMethodOutsideTheMethodsIsIgnored) {
  const struct {
    const char* stored;
    int method;
  } cases[] = {{"0", 0}, {"4", 4}, {"5", 3}, {"-1", 3}, {"99", 3}, {"x", 0}};
  for (const auto& c : cases) {
    Profile::SetFile("GameOption.ini");
    Profile::WriteString("00001234", "RenderMethod", c.stored);
    for (bool disk : {false, true}) {
      SetCurrent(9, 9, 9, 9);
      if (disk) {
        Profile::WriteString("0000123400000001", "RenderMethod", c.stored);
        GameOptions::LoadDisk(0x1234, 1);
      } else {
        GameOptions::Load(0x1234);
      }
      EXPECT_EQ(gameOptions.renderMethod, c.method) << c.stored << (disk ? " disk" : "");
    }
  }
}

// Saving the options goes the same way: a failed write leaves the file as
// it was and says so.
TEST_F(GameOptionsTest, FailedSaveKeepsTheFile) {
  SetCurrent(1, 2, 0, 1);
  ASSERT_TRUE(GameOptions::Save("Some Game", 0x1234));
  const std::string before = ReadFile("GameOption.ini");
  SetCurrent(4, 0, 1, 0);
  FailNthFileWrite(2);
  EXPECT_FALSE(GameOptions::Save("Some Game", 0x1234));
  FailNthFileWrite(0);
  EXPECT_EQ(ReadFile("GameOption.ini"), before);
  EXPECT_EQ(GetFileAttributesA((folder_ + "GameOption.ini.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
