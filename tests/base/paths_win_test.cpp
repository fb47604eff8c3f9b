/*
 * Runs the COM counter, the program folder lookup and the folder dialog against real Windows
 * calls. The COM tests need a thread on which COM is not started and have to leave it that way,
 * because both counts outlive a single test. BrowseForFolder holds its caller until the dialog
 * closes, so each dialog test first starts a DialogAnswerer, whose own thread looks for the dialog
 * and posts OK or Cancel to it.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "base/app_paths.h"
#include "base/com_win.h"
#include "base/paths.h"
#include "base/paths_win.h"

namespace {

TEST(ComCount, NestsAndReleasesOnLast) {
  ASSERT_EQ(ComInitCount(), 0);
  EXPECT_EQ(ComInit(), S_OK);
  EXPECT_EQ(ComInit(), S_OK);
  EXPECT_EQ(ComInitCount(), 2);
  ComUninit();
  EXPECT_EQ(ComInitCount(), 1);
  ComUninit();
  EXPECT_EQ(ComInitCount(), 0);
  ComUninit();  // at 0: nothing
  EXPECT_EQ(ComInitCount(), 0);
  // COM really was released: initialising again reports a first start.
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  // Ends the start made by the check above, so the next test again finds COM not started.
  CoUninitialize();
}

TEST(ComCount, AlreadyInitialisedIsReportedAndNotCounted) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(ComInit(), S_FALSE);
  EXPECT_EQ(ComInitCount(), 0);
  EXPECT_EQ(ComInit(), S_FALSE);  // tried again
  EXPECT_EQ(ComInitCount(), 0);
  // Balance COM's own count for the two S_FALSE starts and ours.
  CoUninitialize();
  CoUninitialize();
  CoUninitialize();
}

TEST(ProgramFolder, FromModuleFileName) {
  ASSERT_TRUE(SetProgramFolderFromModule());
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  EXPECT_EQ(std::string(GetProgramFolder()), GetFolder(exe));
  std::string folder = GetProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '\\');
}

// Stores the first visible dialog through p and returns FALSE to end the enumeration. #32770 is
// the system's window class for dialog boxes.
BOOL CALLBACK FindDialog(HWND w, LPARAM p) {
  char cls[32];
  GetClassNameA(w, cls, sizeof cls);
  if (std::strcmp(cls, "#32770") == 0 && IsWindowVisible(w)) {
    *reinterpret_cast<HWND*>(p) = w;
    return FALSE;
  }
  return TRUE;
}

// Answers the folder dialog of this process with OK or Cancel once it shows.
class DialogAnswerer {
 public:
  // The thread is started in the body, once stop_ and answered_ are initialised; worker_ is
  // declared before them, so starting it in the initialiser list could let it read them too early.
  DialogAnswerer(DWORD threadId, int command) {
    worker_ = std::thread([this, threadId, command] {
      // Gives up after 400 waits of 50 ms, about 20 seconds.
      for (int i = 0; i < 400 && !stop_; ++i) {
        HWND found = nullptr;
        EnumThreadWindows(threadId, FindDialog, reinterpret_cast<LPARAM>(&found));
        if (found) {
          Sleep(200);  // let the dialog apply its start selection
          PostMessageA(found, WM_COMMAND, command, 0);
          answered_ = true;
          return;
        }
        Sleep(50);
      }
    });
  }
  ~DialogAnswerer() {
    stop_ = true;
    worker_.join();
  }
  bool answered() const { return answered_; }

 private:
  std::thread worker_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> answered_{false};
};

std::string WindowsFolder() {
  char dir[MAX_PATH];
  UINT n = GetWindowsDirectoryA(dir, MAX_PATH);
  return std::string(dir, n);
}

TEST(BrowseForFolder, ChosenFolderGetsTrailingSeparator) {
  char path[MAX_PATH];
  std::string start = WindowsFolder() + "\\";
  std::strcpy(path, start.c_str());
  int result;
  {
    // The inner block joins the helper thread before the results are checked.
    DialogAnswerer ok(GetCurrentThreadId(), IDOK);
    result = BrowseForFolder(nullptr, "Choose", path);
  }
  ASSERT_EQ(result, 1);
  EXPECT_EQ(lstrcmpiA(path, start.c_str()), 0) << path;
}

TEST(BrowseForFolder, DriveRootKeepsItsSeparator) {
  char path[MAX_PATH] = "C:\\";
  int result;
  {
    DialogAnswerer ok(GetCurrentThreadId(), IDOK);
    result = BrowseForFolder(nullptr, "Choose", path);
  }
  ASSERT_EQ(result, 1);
  EXPECT_STREQ(path, "C:\\");
}

// Cancel still changes the buffer: it goes in with a trailing separator and comes back without
// one, so a result of 0 does not mean path is untouched.
TEST(BrowseForFolder, CancelLeavesFolderWithoutSeparator) {
  char path[MAX_PATH];
  std::string start = WindowsFolder() + "\\";
  std::strcpy(path, start.c_str());
  int result;
  {
    DialogAnswerer cancel(GetCurrentThreadId(), IDCANCEL);
    result = BrowseForFolder(nullptr, "Choose", path);
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(std::string(path), WindowsFolder());
}

}  // namespace
