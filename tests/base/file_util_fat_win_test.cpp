// The file writer on a drive that refuses the tag query of an open name, as
// FAT and exFAT do (FileAttributeTagInfo fails there with
// ERROR_INVALID_PARAMETER): this program gives the writer a
// GetFileInformationByHandleEx of its own, which refuses that one class as
// a case says and passes every other to the system, and likewise a
// GetFileInformationByHandle that a case refuses. Wine answers the query
// on any file system, so a real FAT image shows nothing here. Files written
// there once must be written again, and again.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/file_util.h"
#include "tests/base/scratch_folder_win.h"

namespace {

using InfoQuery = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
using HandleInfoQuery = BOOL(WINAPI*)(HANDLE, LPBY_HANDLE_FILE_INFORMATION);

DWORD tagRefusal = 0;   // the error the tag query fails with; 0: answered
DWORD infoRefusal = 0;  // the same for the handle's general information
int tagQueries = 0;

BOOL WINAPI DriveHandleInfoQuery(HANDLE h, LPBY_HANDLE_FILE_INFORMATION info) {
  static const HandleInfoQuery system = reinterpret_cast<HandleInfoQuery>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFileInformationByHandle")));
  if (infoRefusal != 0) {
    SetLastError(infoRefusal);
    return FALSE;
  }
  return system(h, info);
}

BOOL WINAPI DriveInfoQuery(HANDLE h, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size) {
  static const InfoQuery system = reinterpret_cast<InfoQuery>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFileInformationByHandleEx")));
  if (kind == FileAttributeTagInfo) {
    tagQueries++;
    if (tagRefusal != 0) {
      SetLastError(tagRefusal);
      return FALSE;
    }
  }
  return system(h, kind, info, size);
}

}  // namespace

// The pointer every call of the writer's goes through, which the import
// library would otherwise give.
extern "C" {
InfoQuery __imp_GetFileInformationByHandleEx = DriveInfoQuery;
HandleInfoQuery __imp_GetFileInformationByHandle = DriveHandleInfoQuery;
}

namespace {

std::string Read(const std::string& path) {
  std::string bytes;
  ReadWholeFile(path, bytes, 1 << 16);
  return bytes;
}

TEST(FileUtilOnFat, FilesAreWrittenAgainWhenTheTagQueryIsRefused) {
  const struct {
    const char* what;
    DWORD tagRefusal, infoRefusal;
  } drives[] = {
      {"tag query answered", 0, 0},
      {"tag query refused as FAT and exFAT do", ERROR_INVALID_PARAMETER, 0},
      {"tag query refused otherwise", ERROR_ACCESS_DENIED, 0},
      {"the handle's information refused too", ERROR_INVALID_PARAMETER, ERROR_INVALID_FUNCTION},
  };
  for (const auto& drive : drives) {
    SCOPED_TRACE(drive.what);
    qxtest::ScratchFolder folder("qx-fat");
    tagRefusal = drive.tagRefusal;
    infoRefusal = drive.infoRefusal;
    tagQueries = 0;
    const std::string save = folder.path() + "game.sav";
    const std::string settings = folder.path() + "Quenatrix.ini";
    const std::string movie = folder.path() + "game.qmv";

    EXPECT_EQ(InspectPath(save), PathKind::kNothing);
    for (const char* contents : {"first", "second", "third"}) {
      SCOPED_TRACE(contents);
      EXPECT_EQ(WriteFileAtomic(save, contents, std::strlen(contents)), WriteResult::kOk);
      EXPECT_EQ(Read(save), contents);
      EXPECT_EQ(WriteFileViaTemp(settings, contents, std::strlen(contents), "qx"),
                WriteResult::kOk);
      EXPECT_EQ(Read(settings), contents);
      // A recording: a temporary beside the file, which then replaces it.
      std::string temp;
      std::FILE* fp = CreateTempBeside(movie, "wb", &temp);
      ASSERT_NE(fp, nullptr);
      ASSERT_EQ(std::fputs(contents, fp), 0);
      std::string kept;
      EXPECT_EQ(CommitTempFile(fp, temp, movie, &kept), CommitResult::kReplaced);
      EXPECT_EQ(Read(movie), contents);
    }
    std::string target;
    EXPECT_EQ(InspectPath(save, &target), PathKind::kFile);
    EXPECT_EQ(target, save);
    // What is no plain file stays refused.
    const std::string own = folder.path().substr(0, folder.path().size() - 1);
    EXPECT_EQ(InspectPath(own), PathKind::kOther);
    EXPECT_EQ(WriteFileAtomic(own, "x", 1), WriteResult::kNotAFile);
    EXPECT_EQ(InspectPath("NUL"), PathKind::kOther);
    // Only a reparse point needs its tag; none of these is one.
    EXPECT_EQ(tagQueries, 0);
  }
  tagRefusal = infoRefusal = 0;
}

}  // namespace
