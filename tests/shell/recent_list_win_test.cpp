// The recent lists' ini and menu sides.
#include "shell/recent_list_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/app_paths.h"
#include "base/profile.h"
#include "shell/recent_list.h"

namespace {

// Each test gets an ini file of its own in a temporary folder. The process id in the folder name
// keeps two runs at the same time apart. The recent lists are globals, so they are emptied on both
// sides of a test.
class RecentListWin : public testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    // GetTempPathA returns a path that already ends in a backslash, so the name is joined on
    // directly.
    folder_ = std::string(temp) + "qx_recent_test_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder_.c_str(), nullptr);
    ASSERT_TRUE(SetProgramFolder(folder_.c_str()));
    Profile::SetFile("Quenatrix.ini");
    recentFiles.Clear();
    recentFolders.Clear();
  }
  void TearDown() override {
    recentFiles.Clear();
    recentFolders.Clear();
    // RemoveDirectoryA only removes an empty folder, so the ini file has to go first.
    DeleteFileA((folder_ + "Quenatrix.ini").c_str());
    RemoveDirectoryA(folder_.c_str());
  }
  std::string folder_;
};

TEST_F(RecentListWin, SavedAndLoadedUnderTheirKeys) {
  // Eleven files in eleven folders overflow both lists by one, so d1 drops out. The keys count
  // from 1, newest first: File1 holds d11 and File10 holds d2.
  for (int i = 1; i <= 11; i++) {
    std::string path = "C:\\d" + std::to_string(i) + "\\g" + std::to_string(i) + ".nes";
    AddRecentFile(path.c_str());
  }
  SaveRecentLists();
  char value[300];
  EXPECT_EQ(Profile::GetString("Recent File List", "File1", value, sizeof value), 1);
  EXPECT_STREQ(value, "C:\\d11\\g11.nes");
  EXPECT_EQ(Profile::GetString("Recent File List", "File10", value, sizeof value), 1);
  EXPECT_STREQ(value, "C:\\d2\\g2.nes");
  // GetString gives 0 for a key that is not there, which shows that the save stops at ten.
  EXPECT_EQ(Profile::GetString("Recent File List", "File11", value, sizeof value), 0);
  EXPECT_EQ(Profile::GetString("Recent Path List", "Path1", value, sizeof value), 1);
  EXPECT_STREQ(value, "C:\\d11\\");

  // With both lists emptied first, what they hold afterwards can only have come from the ini file.
  recentFiles.Clear();
  recentFolders.Clear();
  LoadRecentLists();
  EXPECT_EQ(recentFiles.Count(), 10);
  EXPECT_EQ(recentFolders.Count(), 10);
  EXPECT_STREQ(GetRecentFile(0), "C:\\d11\\g11.nes");
  EXPECT_STREQ(GetRecentFile(9), "C:\\d2\\g2.nes");
  EXPECT_STREQ(GetRecentFolder(9), "C:\\d2\\");
}

TEST_F(RecentListWin, LoadTakesOnlyValuesThatFit) {
  Profile::WriteString("Recent File List", "File1", "C:\\a.nes");
  Profile::WriteString("Recent File List", "File2", std::string(300, 'x').c_str());
  Profile::WriteString("Recent File List", "File3", std::string(259, 'y').c_str());
  // The list has ten places, so a File11 key left in the ini file is not read.
  Profile::WriteString("Recent File List", "File11", "C:\\eleven.nes");
  LoadRecentLists();
  EXPECT_STREQ(recentFiles.Entry(0), "C:\\a.nes");
  EXPECT_STREQ(recentFiles.Entry(1), "");
  EXPECT_EQ(std::string(recentFiles.Entry(2)), std::string(259, 'y'));
  // File2 was refused, which leaves a gap at index 1. Entry(2) can still be read, but the count
  // ends before the gap and gives 1, not 2.
  EXPECT_EQ(recentFiles.Count(), 1);
  // Loading a file does not add its folder as AddRecentFile does; folders come from their own
  // section, which is empty here.
  EXPECT_EQ(recentFolders.Count(), 0);
}

// The File menu as the language plug-in lays it out: the recent submenus at
// positions 12 and 13, each with its placeholder.
HMENU MakeMainMenu(HMENU* folders, HMENU* files) {
  HMENU main = CreateMenu();
  HMENU file = CreatePopupMenu();
  // Twelve plain items fill positions 0 to 11, so the two submenus appended below land at 12 and
  // 13.
  for (int i = 0; i < 12; i++) AppendMenuA(file, MF_STRING, 40000 + i, "item");
  *folders = CreatePopupMenu();
  AppendMenuA(*folders, MF_STRING, kRecentFolderCommand, "(none)");
  *files = CreatePopupMenu();
  AppendMenuA(*files, MF_STRING, kRecentFileCommand, "(none)");
  AppendMenuA(file, MF_POPUP, reinterpret_cast<UINT_PTR>(*folders), "Recent Folders");
  AppendMenuA(file, MF_POPUP, reinterpret_cast<UINT_PTR>(*files), "Recent Files");
  AppendMenuA(file, MF_STRING, 32770, "Exit");
  AppendMenuA(main, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "File");
  return main;
}

std::string ItemText(HMENU menu, int position) {
  char text[512] = {};
  GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
  return text;
}

TEST_F(RecentListWin, MenusShowNumberedEntriesOrAGrayedPlaceholder) {
  HMENU folders = nullptr, files = nullptr;
  HMENU main = MakeMainMenu(&folders, &files);

  // With empty lists the placeholder stays as the only item and is grayed.
  UpdateRecentMenus(main);
  EXPECT_EQ(GetMenuItemCount(files), 1);
  EXPECT_TRUE(GetMenuState(files, kRecentFileCommand, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(folders, kRecentFolderCommand, MF_BYCOMMAND) & MF_GRAYED);

  AddRecentFile("C:\\Games\\Tom & Jerry.nes");
  // The ten games push the first Tom & Jerry out of the list. Adding it again below pushes out
  // game0, so the menu runs from Tom & Jerry through game9 down to game1.
  for (int i = 0; i < 10; i++) {
    std::string path = "C:\\Games\\NES\\Collections\\Super Long Folder Name\\game" +
                       std::to_string(i) + ".nes";
    AddRecentFile(path.c_str());
  }
  AddRecentFile("C:\\Games\\Tom & Jerry.nes");
  UpdateRecentMenus(main);
  ASSERT_EQ(GetMenuItemCount(files), 10);
  EXPECT_EQ(ItemText(files, 0), "&1 C:\\Games\\Tom && Jerry.nes");
  EXPECT_EQ(ItemText(files, 1), "&2 C:\\Games\\...\\game9.nes");
  EXPECT_EQ(ItemText(files, 9), "&0 C:\\Games\\...\\game1.nes");
  // An entry's command is the base command plus its index. The first entry thus shares its command
  // with the placeholder, and the next line checks that the gray state did not stay behind.
  for (int i = 0; i < 10; i++) EXPECT_EQ(GetMenuItemID(files, i), UINT(kRecentFileCommand + i));
  EXPECT_FALSE(GetMenuState(files, kRecentFileCommand, MF_BYCOMMAND) & MF_GRAYED);
  // Folders are shown whole.
  ASSERT_EQ(GetMenuItemCount(folders), 2);
  // Ten of the files share one folder, so only two folder entries remain.
  EXPECT_EQ(ItemText(folders, 0), "&1 C:\\Games\\");
  EXPECT_EQ(ItemText(folders, 1), "&2 C:\\Games\\NES\\Collections\\Super Long Folder Name\\");
  EXPECT_EQ(GetMenuItemID(folders, 1), UINT(kRecentFolderCommand + 1));

  // Rebuilding keeps one item per entry.
  UpdateRecentMenus(main);
  EXPECT_EQ(GetMenuItemCount(files), 10);
  EXPECT_EQ(GetMenuItemCount(folders), 2);
  // DestroyMenu also destroys the submenus attached to the menu, so folders and files need no call
  // of their own.
  DestroyMenu(main);
}

}  // namespace
