// The main window's game-opening pieces that need no window: the first file
// of a drop.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <string>

#include "shell/open_game_win.h"

namespace {

// A drop as the shell makes it: DROPFILES, then the ANSI names, each
// terminated, and one more terminator.
HDROP MakeDrop(const std::string& name) {
  const size_t size = sizeof(DROPFILES) + name.size() + 2;
  HGLOBAL memory = GlobalAlloc(GHND, size);
  if (memory == nullptr) return nullptr;
  auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
  files->pFiles = sizeof(DROPFILES);
  files->fWide = FALSE;
  std::memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES), name.c_str(), name.size());
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

TEST(DroppedFile, WholeNamesAreTakenAndCutOnesRefused) {
  struct Case {
    size_t length;
    bool taken;
  } cases[] = {{20, true}, {MAX_PATH - 1, true}, {MAX_PATH, false}, {300, false}};
  for (const Case& c : cases) {
    std::string name = "C:\\" + std::string(c.length - 7, 'a') + ".nes";
    ASSERT_EQ(name.size(), c.length);
    HDROP drop = MakeDrop(name);
    ASSERT_NE(drop, nullptr);
    char file[MAX_PATH];
    std::memset(file, 'x', sizeof file);
    EXPECT_EQ(FirstDroppedFile(drop, file), c.taken) << c.length;
    EXPECT_STREQ(file, c.taken ? name.c_str() : "") << c.length;
    if (!c.taken) {
      // Why the length is asked first: a plain copy into the buffer cuts the
      // name and reports only the characters it copied.
      char plain[MAX_PATH];
      EXPECT_EQ(DragQueryFileA(drop, 0, plain, MAX_PATH), UINT(MAX_PATH - 1)) << c.length;
    }
    DragFinish(drop);
  }
}

}  // namespace
