// The archive-DLL route against the stand-in DLLs the build makes (see
// archive_standin_dll.cpp for their archive format).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/app_paths.h"
#include "base/archive.h"
#include "base/paths.h"
#include "tests/base/archive_test_util.h"

namespace {

using qxtest::Bytes;
using qxtest::LoadArchived;
using qxtest::Pattern;
using qxtest::TempFolder;

enum : uint8_t { kUnlha = 1, kUnZip = 2, kUnrar = 4, kCab = 8 };

struct StandinMember {
  std::string name;
  Bytes data;
  uint32_t declaredSize = 0;  // 0: the data's size
};

void WriteStandinArchive(const std::string& path, uint8_t dlls, const std::vector<StandinMember>& members) {
  Bytes out = {'Q', 'X', 'A', 'R', dlls};
  for (const StandinMember& m : members) {
    out.push_back(uint8_t(m.name.size()));
    out.insert(out.end(), m.name.begin(), m.name.end());
    uint32_t declared = m.declaredSize ? m.declaredSize : uint32_t(m.data.size());
    uint32_t length = uint32_t(m.data.size());
    out.insert(out.end(), reinterpret_cast<uint8_t*>(&declared), reinterpret_cast<uint8_t*>(&declared) + 4);
    out.insert(out.end(), reinterpret_cast<uint8_t*>(&length), reinterpret_cast<uint8_t*>(&length) + 4);
    out.insert(out.end(), m.data.begin(), m.data.end());
  }
  qxtest::WriteFile(path, out);
}

std::string ExeFolder() {
  char module[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, module, MAX_PATH);
  return GetFolder(std::string(module, n));
}

// GetTempPathA returns the length without the terminator, and its path ends in a backslash, so a
// member name can be appended directly.
std::string TempFolderPath() {
  char temp[MAX_PATH + 1];
  DWORD n = GetTempPathA(MAX_PATH, temp);
  return std::string(temp, n);
}

class ArchiveDllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qxtest::UseBuiltInMessages();
    std::string standins = ExeFolder() + "archive-standins\\";
    // A fatal failure in SetUp keeps googletest from running the test body, so a missing build
    // step shows up as this message and not as a puzzling load failure.
    ASSERT_NE(GetFileAttributesA((standins + "UNLHA32.DLL").c_str()), INVALID_FILE_ATTRIBUTES)
        << "stand-in DLLs missing in " << standins;
    SetProgramFolder(standins.c_str());
    log_ = temp_.Path("calls.log");
    SetEnvironmentVariableA("QX_STANDIN_LOG", log_.c_str());
  }
  void TearDown() override { SetEnvironmentVariableA("QX_STANDIN_LOG", nullptr); }

  std::string Log() {
    Bytes bytes = qxtest::ReadFile(log_);
    return std::string(bytes.begin(), bytes.end());
  }

  // The message text LoadArchiveImage throws, or "" when it throws none.
  std::string Thrown(const std::string& path, const char** pointer = nullptr) {
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    try {
      LoadArchiveImage(path.c_str(), &buffer, &size);
    } catch (const char* text) {
      // The pointer itself is kept as well as the text, so a test can tell a message thrown
      // straight from the table from one that was formatted.
      if (pointer) *pointer = text;
      return text;
    }
    std::free(buffer);
    return "";
  }

  TempFolder temp_{"archive-dll"};
  std::string log_;
};

TEST_F(ArchiveDllTest, ZipFilesNeverReachTheDlls) {
  std::string zip = temp_.Path("game.zip");
  ASSERT_TRUE(qxtest::WriteZip(zip, {{"game.nes", Pattern(100)}}));
  bool found = false;
  EXPECT_EQ(LoadArchived(zip, &found), Pattern(100));
  EXPECT_TRUE(found);
  EXPECT_EQ(Log(), "");
}

TEST_F(ArchiveDllTest, DllsAreTriedInOrderAndExtractToAFile) {
  std::string archive = temp_.Path("game.rar");
  WriteStandinArchive(archive, kUnrar, {{"readme.txt", Pattern(10)}, {"game.nes", Pattern(3000, 9)}});
  bool found = false;
  EXPECT_EQ(LoadArchived(archive, &found), Pattern(3000, 9));
  EXPECT_TRUE(found);
  std::string temp = TempFolderPath();
  // Unlha and UnZip refuse the file and are asked nothing more. Unrar matches on the first
  // pattern, so "*.fds" and "*.nsf" are never tried. Its command line quotes the archive, the
  // target folder and the member, in that order.
  EXPECT_EQ(Log(),
            "Unlha CheckArchive no\n"
            "UnZip CheckArchive no\n"
            "Unrar CheckArchive yes\n"
            "Unrar FindFirst *.nes 0 game.nes\n"
            "Unrar Main -e -u \"" + archive + "\" \"" + temp + "\" \"game.nes\"\n");
  // The extracted copy is read and removed.
  EXPECT_EQ(GetFileAttributesA((temp + "game.nes").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ArchiveDllTest, CabinetSwitches) {
  std::string archive = temp_.Path("game.cab");
  WriteStandinArchive(archive, kCab, {{"tune.nsf", Pattern(500, 2)}});
  bool found = false;
  EXPECT_EQ(LoadArchived(archive, &found), Pattern(500, 2));
  // The cabinet DLL needs other switches than the "-e -u" that Unrar gets.
  EXPECT_NE(Log().find("Cab Main -x -j \"" + archive + "\""), std::string::npos) << Log();
}

TEST_F(ArchiveDllTest, LhaWithoutImageMovesOnToTheNextDll) {
  std::string archive = temp_.Path("docs.lzh");
  WriteStandinArchive(archive, kUnlha | kUnZip, {{"readme.txt", Pattern(10)}});
  bool found = true;
  LoadArchived(archive, &found);
  EXPECT_FALSE(found);
  // A DLL that accepts the file is asked for all three patterns before the next DLL gets its turn;
  // one that refuses leaves a single line.
  EXPECT_EQ(Log(),
            "Unlha CheckArchive yes\n"
            "Unlha FindFirst *.nes -1\n"
            "Unlha FindFirst *.fds -1\n"
            "Unlha FindFirst *.nsf -1\n"
            "UnZip CheckArchive yes\n"
            "UnZip FindFirst *.nes -1\n"
            "UnZip FindFirst *.fds -1\n"
            "UnZip FindFirst *.nsf -1\n"
            "Unrar CheckArchive no\n"
            "Cab CheckArchive no\n");
}

TEST_F(ArchiveDllTest, PatternOrderBeatsMemberOrder) {
  std::string archive = temp_.Path("mixed.lzh");
  // The tune comes first in the archive, but "*.fds" is asked for before "*.nsf", so the disk
  // image wins.
  WriteStandinArchive(archive, kUnlha, {{"tune.nsf", Pattern(200, 1)}, {"disk.fds", Pattern(200, 2)}});
  bool found = false;
  EXPECT_EQ(LoadArchived(archive, &found), Pattern(200, 2));
  EXPECT_NE(Log().find("Unlha ExtractMem \"" + archive + "\" \"disk.fds\"\n"), std::string::npos) << Log();
}

TEST_F(ArchiveDllTest, UnzipDllGetsBracketsEscaped) {
  std::string archive = temp_.Path("brackets.zip");
  WriteStandinArchive(archive, kUnZip, {{"Game (J) [!].nes", Pattern(64, 7)}});
  bool found = false;
  EXPECT_EQ(LoadArchived(archive, &found), Pattern(64, 7));
  EXPECT_NE(Log().find("UnZip ExtractMem \"" + archive + "\" \"Game (J) \\[!\\].nes\"\n"), std::string::npos)
      << Log();
}

TEST_F(ArchiveDllTest, UnsafeMemberNamesAreNeverExtracted) {
  const char* const names[] = {"..\\..\\evil.nes", "sub\\game.nes", "C:evil.nes", "a\" \"b.nes", "x/y.nes"};
  for (const char* name : names) {
    std::string archive = temp_.Path("unsafe.rar");
    // With all four bits set, each DLL accepts the file and may offer the name, so the refusal has
    // to hold on every route.
    WriteStandinArchive(archive, kUnlha | kUnZip | kUnrar | kCab, {{name, Pattern(100)}});
    // The log is appended to, so it is deleted to let each name be judged by its own calls.
    DeleteFileA(log_.c_str());
    bool found = true;
    LoadArchived(archive, &found);
    EXPECT_FALSE(found) << name;
    std::string log = Log();
    EXPECT_EQ(log.find("ExtractMem"), std::string::npos) << name << "\n" << log;
    EXPECT_EQ(log.find("Main"), std::string::npos) << name << "\n" << log;
  }
}

TEST_F(ArchiveDllTest, DeclaredSizeIsCappedBeforeAllocating) {
  std::string archive = temp_.Path("huge.lzh");
  // The member holds only 100 bytes; just the declared size is one over the cap. The log must show
  // that no extraction was asked for on the strength of that number.
  WriteStandinArchive(archive, kUnlha, {{"huge.nes", Pattern(100), kMaxArchiveMemberSize + 1}});
  bool found = true;
  LoadArchived(archive, &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(Log().find("ExtractMem"), std::string::npos) << Log();
}

TEST_F(ArchiveDllTest, ExtractedFileFailures) {
  struct Case {
    StandinMember member;
    int message;
  };
  const Case cases[] = {
      {{"nofile.nes", Pattern(100)}, kMsgCannotOpenFile},
      {{"tiny.nes", Pattern(16)}, kMsgFileTooShort},
      {{"big.nes", Bytes(kMaxArchiveMemberSize + 1, 0), 100}, kMsgOutOfMemory},
  };
  for (const Case& c : cases) {
    std::string archive = temp_.Path("fail.rar");
    WriteStandinArchive(archive, kUnrar, {c.member});
    const char* pointer = nullptr;
    std::string text = Thrown(archive, &pointer);
    // This message includes the archive's path and is built for the occasion, so only its text can
    // be compared. The other two must be the very pointers GetMessageText returns.
    if (c.message == kMsgCannotOpenFile) {
      EXPECT_EQ(text, FormatMessageWithText(kMsgCannotOpenFile, archive.c_str())) << c.member.name;
      EXPECT_NE(text.find(archive), std::string::npos);
    } else {
      EXPECT_EQ(pointer, GetMessageText(c.message)) << c.member.name;
      EXPECT_EQ(text, BuiltInMessageText(c.message));
    }
    // A failed load must also leave no extracted copy behind in the temporary folder.
    EXPECT_EQ(GetFileAttributesA((TempFolderPath() + c.member.name).c_str()), INVALID_FILE_ATTRIBUTES)
        << c.member.name;
  }
}

TEST_F(ArchiveDllTest, DllsAreLoadedFromTheProgramFolderOnly) {
  // The stand-ins sit in the current folder, but the program folder has none.
  std::string archive = temp_.Path("game.lzh");
  WriteStandinArchive(archive, kUnlha, {{"game.nes", Pattern(100)}});
  std::string standins = GetProgramFolder();
  char previous[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, previous);
  SetCurrentDirectoryA(standins.c_str());
  SetProgramFolder(temp_.Folder().c_str());
  bool found = true;
  LoadArchived(archive, &found);
  // The current folder belongs to the whole process, so it is put back before the checks.
  SetCurrentDirectoryA(previous);
  EXPECT_FALSE(found);
  EXPECT_EQ(Log(), "");

  SetProgramFolder("");
  LoadArchived(archive, &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(Log(), "");
}

}  // namespace
