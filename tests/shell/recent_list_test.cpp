/*
 * These tests pin down the list of recently opened files and folders and the texts its menu shows.
 * Entries reads a whole list back, newest first, so a single comparison checks length, order and
 * content. The first two tests use lists of their own, while the folder test goes through the
 * global recentFiles and recentFolders, which AddRecentFile fills together. The last two tests
 * call the path shortening and caption functions directly, without a list.
 */
#include "shell/recent_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Entries(const RecentList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); i++) out.push_back(list.Entry(i));
  return out;
}

TEST(RecentList, MostRecentFirstWithoutRepeatsAndAtMostTen) {
  RecentList list;
  EXPECT_EQ(list.Count(), 0);
  list.Add("a");
  list.Add("b");
  list.Add("c");
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"c", "b", "a"}));
  // A repeat moves to the top and keeps one entry.
  list.Add("a");
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"a", "c", "b"}));
  list.Add("a");
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"a", "c", "b"}));
  // The comparison is exact: another case is another entry.
  list.Add("A");
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"A", "a", "c", "b"}));

  list.Clear();
  // Eleven adds, "0" to "10", overflow the list by one. The newest goes on top and "0", the
  // oldest, drops off the end, leaving "10" down to "1".
  for (int i = 0; i < 11; i++) list.Add(std::to_string(i).c_str());
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"10", "9", "8", "7", "6", "5", "4", "3",
                                                     "2", "1"}));
  // The oldest of a full list moves up when opened again.
  list.Add("1");
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"1", "10", "9", "8", "7", "6", "5", "4",
                                                     "3", "2"}));
  // An index outside the list gives an empty string and not null, so callers can use the result
  // unchecked. 10 is the first index past a full list.
  EXPECT_STREQ(list.Entry(-1), "");
  EXPECT_STREQ(list.Entry(10), "");
}

TEST(RecentList, TextsThatDoNotFitAreRefused) {
  RecentList list;
  // 259 characters is the longest text the list takes and 260 is refused whole, not cut: a
  // truncated path would name another file.
  const std::string fits(259, 'x');
  const std::string tooLong(260, 'y');
  list.Add(fits.c_str());
  list.Add(tooLong.c_str());
  list.Add(nullptr);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{fits}));

  // Restore puts a text at a given index, and its result tells whether it was taken. Too long a
  // text, an empty one and index 10 all fail and leave the list as it was, so "z" still finds
  // index 1 free.
  EXPECT_FALSE(list.Restore(1, tooLong.c_str()));
  EXPECT_FALSE(list.Restore(1, ""));
  EXPECT_FALSE(list.Restore(10, "z"));
  EXPECT_TRUE(list.Restore(1, "z"));
  EXPECT_EQ(Entries(list), (std::vector<std::string>{fits, "z"}));
}

TEST(RecentList, FilesAndTheirFolders) {
  // Both lists are globals that outlive a test, so they are emptied here and again at the end.
  recentFiles.Clear();
  recentFolders.Clear();
  AddRecentFile("C:\\Games\\a.nes");
  AddRecentFile("C:\\Games\\b.nes");
  AddRecentFile("D:\\Other\\c.nes");
  EXPECT_EQ(Entries(recentFiles),
            (std::vector<std::string>{"D:\\Other\\c.nes", "C:\\Games\\b.nes", "C:\\Games\\a.nes"}));
  // Two files of one folder leave one folder entry.
  EXPECT_EQ(Entries(recentFolders), (std::vector<std::string>{"D:\\Other\\", "C:\\Games\\"}));
  // GetRecentFile hands out a copy; changing it leaves the list alone.
  char* copy = GetRecentFile(1);
  EXPECT_STREQ(copy, "C:\\Games\\b.nes");
  copy[0] = 'X';
  EXPECT_STREQ(recentFiles.Entry(1), "C:\\Games\\b.nes");
  EXPECT_STREQ(GetRecentFile(9), "");
  EXPECT_STREQ(GetRecentFolder(1), "C:\\Games\\");
  EXPECT_STREQ(GetRecentFolder(12), "");
  recentFiles.Clear();
  recentFolders.Clear();
}

TEST(RecentList, ShortensPathsForTheMenu) {
  // The limit is 30 characters: the path of 30 stays whole, the one of 31 is shortened. The root
  // and first folder stay, then "...", then as many trailing folders as fit:
  // "C:\Games\...\more\b&w.nes" is 25 long, and "Collections\" would make it 37. When even the
  // first folder does not fit, the name stands alone.
  struct Case {
    const char* path;
    const char* shown;
  } cases[] = {
      {"C:\\Games\\NES\\Collections\\Super Long Folder Name\\game.nes", "C:\\Games\\...\\game.nes"},
      {"C:\\Games\\NES\\Collections\\a.nes", "C:\\Games\\NES\\Collections\\a.nes"},  // 30
      {"C:\\Games\\NES\\Collections\\ab.nes", "C:\\Games\\...\\ab.nes"},
      {"C:\\x\\nnnnnnnnnnnnnnnnnnnnnnnnnn.nes", "nnnnnnnnnnnnnnnnnnnnnnnnnn.nes"},  // a 30-character name
      {"C:\\Very Long Folder Name Here\\y\\game.nes", "game.nes"},
      {"\\\\server\\share\\roms\\more\\folders\\game.nes", "\\\\server\\share\\...\\game.nes"},
      {"C:\\Games\\NES\\Collections\\more\\b&w.nes", "C:\\Games\\...\\more\\b&w.nes"},
      {"C:/Games/NES/Collections/Super Long/game.nes", "C:/Games/.../game.nes"},
      {"C:game-with-a-very-long-name-indeed.nes", "game-with-a-very-long-name-indeed.nes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string shown = ShortenPathForMenu(std::string(c.path));
    EXPECT_EQ(shown, c.shown);
    // A name alone may exceed 30, as the 37-character one does, but the result is then still no
    // longer than its path of 39.
    EXPECT_LE(shown.size(), std::max<size_t>(30, std::strlen(c.path)));
    char buffer[kRecentTextSize];
    std::snprintf(buffer, sizeof buffer, "%s", c.path);
    // The overload for a char buffer shortens in place and must agree with the string one.
    ShortenPathForMenu(buffer);
    EXPECT_STREQ(buffer, c.shown);
  }
  // Paths without a usable folder never overrun: the name is shown.
  for (const char* odd : {"\\\\serverwithoutanyseparatorafterit\\x", "\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\",
                          "012345678901234567890123456789012345"}) {
    SCOPED_TRACE(odd);
    std::string shown = ShortenPathForMenu(std::string(odd));
    EXPECT_LE(shown.size(), std::strlen(odd));
  }
}

TEST(RecentList, MenuCaptionsAreNumberedAndShowAmpersands) {
  EXPECT_EQ(RecentMenuCaption(0, "C:\\a.nes"), "&1 C:\\a.nes");
  EXPECT_EQ(RecentMenuCaption(8, "x"), "&9 x");
  // The tenth entry gets 0, so each of the ten positions has a one-digit mnemonic.
  EXPECT_EQ(RecentMenuCaption(9, "x"), "&0 x");
  // A menu draws "&&" as one ampersand, so each one in the text is doubled, and two in a row
  // become four.
  EXPECT_EQ(RecentMenuCaption(2, "Tom & Jerry && co.nes"), "&3 Tom && Jerry &&&& co.nes");
  EXPECT_EQ(RecentMenuCaption(0, ""), "&1 ");
}

}  // namespace
