/*
 * Checks the path helpers with tables of literal inputs and expected results, covering both
 * separators, drive prefixes, UNC shares and empty text. The joining and splitting tables sit at
 * namespace scope because a Windows build runs them a second time against the shell and run-time
 * functions, so a row shared this way has to hold for both. The portable loops use EXPECT, so a
 * failing row is printed with its input and the rows after it still run.
 */
#include "base/paths.h"

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <windows.h>
#include <shlwapi.h>
#include <stdlib.h>
#endif

namespace {

// For MakeFullPath base is a folder; for MakePathInFolder it may be a whole file path, whose name
// part is dropped.
struct JoinCase {
  const char* base;
  const char* path;
  const char* expected;
  bool windowsForm;  // also checked against the Windows functions under wine
};

const JoinCase kFullPathCases[] = {
    {"C:\\emu\\", ".\\roms\\", "C:\\emu\\roms\\", true},
    {"C:\\emu\\", "D:\\games\\", "D:\\games\\", true},
    {"C:\\emu\\", "..\\x\\", "C:\\x\\", true},
    {"C:\\emu\\", "..\\..\\..\\x", "C:\\x", true},
    {"C:\\emu", "roms", "C:\\emu\\roms", true},
    {"C:\\emu\\", "a\\.\\b\\..\\c", "C:\\emu\\a\\c", true},
    {"C:\\emu\\", "\\abs\\", "\\abs\\", true},
    {"C:\\emu\\", "save", "C:\\emu\\save", true},
    {"C:\\emu\\sub\\", "..\\", "C:\\emu\\", true},
    {"\\\\srv\\share\\", "..\\x", "\\\\srv\\share\\x", false},
    {"/home/u/qx/", "./save/", "/home/u/qx/save/", false},
    {"/home/u/qx/", "/tmp/roms/", "/tmp/roms/", false},
    {"/home/u/qx/", "../data", "/home/u/data", false},
};

TEST(Paths, MakeFullPath) {
  for (const JoinCase& c : kFullPathCases) {
    EXPECT_EQ(MakeFullPath(c.base, c.path), c.expected) << c.base << " + " << c.path;
  }
}

// Whatever follows the last separator or drive colon in base is replaced: C:b.nes with x gives
// C:x, and b.nes, which has neither, gives just x.
TEST(Paths, MakePathInFolder) {
  const JoinCase cases[] = {
      {"C:\\a\\b.nes", "b.sav", "C:\\a\\b.sav", true},
      {"C:\\a\\", "x", "C:\\a\\x", true},
      {"b.nes", "x", "x", true},
      {"C:b.nes", "x", "C:x", true},
      {"C:\\", "Quenatrix.ini", "C:\\Quenatrix.ini", true},
      {"/home/u/g.nes", "g.sav", "/home/u/g.sav", false},
  };
  for (const JoinCase& c : cases) {
    EXPECT_EQ(MakePathInFolder(c.base, c.path), c.expected) << c.base << " + " << c.path;
  }
}

// The dot is added only where a non-empty extension lacks it, so "ips" and ".ips" both give b.ips,
// while an empty extension gives b with no dot at the end.
TEST(Paths, MakePathInFolderExt) {
  struct Case {
    const char *path, *base, *ext, *expected;
  } cases[] = {
      {"C:\\a\\b.nes", "b", ".ips", "C:\\a\\b.ips"},
      {"C:\\a\\b.nes", "b", "ips", "C:\\a\\b.ips"},
      {"C:\\a\\", "nesromdb", "dat", "C:\\a\\nesromdb.dat"},
      {"C:\\a\\b.nes", "b", "", "C:\\a\\b"},
      {"x.nes", "TurboFile", "qtf", "TurboFile.qtf"},
      {"/r/game.fds", "game", "dsv", "/r/game.dsv"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakePathInFolderExt(c.path, c.base, c.ext), c.expected) << c.path;
  }
}

// The added separator follows the style of the text: a slash for /home/u/ips, a backslash for
// ips.d, which has none to copy. C: stays bare, since a separator would turn the drive's current
// folder into its root.
TEST(Paths, AsFolder) {
  const struct {
    const char *folder, *expected;
  } cases[] = {
      {"C:\\emu\\ips", "C:\\emu\\ips\\"},
      {"C:\\emu\\ips\\", "C:\\emu\\ips\\"},
      {"C:/emu/ips/", "C:/emu/ips/"},
      {"/home/u/ips", "/home/u/ips/"},
      {"ips.d", "ips.d\\"},
      {"C:", "C:"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AsFolder(c.folder), c.expected) << c.folder;
}

struct SplitCase {
  const char *path, *folder, *name, *base, *ext;
};

// Only the last dot of the name splits it, and dots in folder names do not count. The extension
// keeps its dot, so .hidden is all extension with an empty base, and "name." has the extension "."
// alone.
const SplitCase kSplitCases[] = {
    {"C:\\a\\game.tar.gz", "C:\\a\\", "game.tar.gz", "game.tar", ".gz"},
    {"C:\\a.b\\c", "C:\\a.b\\", "c", "c", ""},
    {"C:\\a\\", "C:\\a\\", "", "", ""},
    {"game.nes", "", "game.nes", "game", ".nes"},
    {"D:x.fds", "D:", "x.fds", "x", ".fds"},
    {"C:\\", "C:\\", "", "", ""},
    {"\\\\srv\\share\\g.nsf", "\\\\srv\\share\\", "g.nsf", "g", ".nsf"},
    {"C:\\a\\.hidden", "C:\\a\\", ".hidden", "", ".hidden"},
    {"C:\\a\\name.", "C:\\a\\", "name.", "name", "."},
    {"C:/mixed\\sep/f.zip", "C:/mixed\\sep/", "f.zip", "f", ".zip"},
    {"/tmp/dir.d/file", "/tmp/dir.d/", "file", "file", ""},
    {"", "", "", "", ""},
};

TEST(Paths, TakingApart) {
  for (const SplitCase& c : kSplitCases) {
    EXPECT_EQ(GetFolder(c.path), c.folder) << c.path;
    EXPECT_EQ(GetFileName(c.path), c.name) << c.path;
    EXPECT_EQ(GetFileBase(c.path), c.base) << c.path;
    EXPECT_EQ(GetFileExt(c.path), c.ext) << c.path;
  }
}

#ifdef _WIN32
// The same tables against the platform's own functions, which the portable
// code stands in for.
TEST(PathsWindows, SplitMatchesRunTimeLibrary) {
  for (const SplitCase& c : kSplitCases) {
    char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(c.path, drive, dir, fname, ext);
    // The run-time library returns drive and directory apart, while GetFolder returns them as one
    // text, so D:x.fds compares as "D:" plus an empty directory.
    EXPECT_EQ(GetFolder(c.path), std::string(drive) + dir) << c.path;
    EXPECT_EQ(GetFileBase(c.path), fname) << c.path;
    EXPECT_EQ(GetFileExt(c.path), ext) << c.path;
  }
}

TEST(PathsWindows, FullPathMatchesShellFunctions) {
  for (const JoinCase& c : kFullPathCases) {
    if (!c.windowsForm) continue;
    std::string expected;
    // Only relative paths go through the shell functions; an absolute one is expected back exactly
    // as given.
    if (PathIsRelativeA(c.path)) {
      char joined[MAX_PATH], canonical[MAX_PATH];
      // PathAppendA edits its first argument in place and adds a missing separator, so base is
      // copied into a full MAX_PATH buffer first.
      lstrcpyA(joined, c.base);
      ASSERT_TRUE(PathAppendA(joined, c.path));
      ASSERT_TRUE(PathCanonicalizeA(canonical, joined));
      expected = canonical;
    } else {
      expected = c.path;
    }
    EXPECT_EQ(MakeFullPath(c.base, c.path), expected) << c.base << " + " << c.path;
  }
}
#endif

}  // namespace
