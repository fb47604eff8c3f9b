#include "shell/shortcut_thread_win.h"

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <mutex>

#include "base/config.h"
#include "base/wnd_win.h"
#include "media/input_state.h"
#include "shell/emulation_thread.h"
#include "shell/media_objects_win.h"

namespace {

ShortcutPoll poll;
// The two polls never overlap by design (the thread stands aside while an
// emulation thread exists); the lock keeps it so while one starts or ends.
std::mutex pollLock;
std::atomic<bool> exitRequested{false};
HANDLE thread = nullptr;

void PostCommand(void*, int command) {
  if (MainWindowHandle != nullptr)
    PostMessageA(MainWindowHandle, WM_COMMAND, static_cast<WPARAM>(command), 0);
}

void PollNow(bool keyboardMode) {
  std::lock_guard<std::mutex> hold(pollLock);
  poll.Poll(GetInputTable(), timeGetTime(), ChatTypingFlag.load() != 0, keyboardMode,
            config.shortcut.Tbl, &PostCommand, nullptr);
}

DWORD WINAPI ShortcutKeyThreadProc(LPVOID) {
  while (!exitRequested.load()) {
    Sleep(kShortcutPollPeriod);
    if (exitRequested.load()) break;
    if (emulationThread.Exists()) continue;
    // Keys typed into another window of the program are not shortcuts.
    if (directInput.PollForMainWindow(MainWindowHandle)) PollNow(false);
  }
  return 0;
}

}  // namespace

ShortcutPoll& ShortcutKeys() { return poll; }

void PollShortcutKeys(bool keyboardMode) { PollNow(keyboardMode); }

void StartShortcutKeyThread() {
  {
    std::lock_guard<std::mutex> hold(pollLock);
    poll.Reset();
  }
  if (thread != nullptr) return;
  exitRequested.store(false);
  thread = CreateThread(nullptr, 0, &ShortcutKeyThreadProc, nullptr, 0, nullptr);
}

void StopShortcutKeyThread() {
  exitRequested.store(true);
  if (thread == nullptr) return;
  // The input object goes away soon after the window: the thread must have
  // left its poll by then. One poll takes far less than this.
  WaitForSingleObject(thread, 2000);
  CloseHandle(thread);
  thread = nullptr;
}
