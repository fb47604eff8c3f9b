// The shortcut keys on Windows: the one poll state of the process, polled by
// the emulation thread while a game runs and by the shortcut-key thread
// otherwise; firing bindings become WM_COMMAND messages to the main window.
#pragma once

#include "shell/emulation_host.h"
#include "shell/shortcut_keys.h"

// The process-wide poll state (its enable flag is the main window's
// "shortcut polling on").
ShortcutPoll& ShortcutKeys();

// One poll of the current input table (the emulation thread's, through
// ShortcutKeyPoller).
void PollShortcutKeys(bool keyboardMode);

// The main window's creation: forgets held keys and starts the thread that
// polls every 20 ms while no emulation thread exists.
void StartShortcutKeyThread();
// WM_CLOSE: the thread ends after its current poll.
void StopShortcutKeyThread();

// The emulation thread's binding.
class ShortcutKeyPoller final : public ShortcutPoller {
 public:
  void PollShortcutKeys(bool keyboardMode) override { ::PollShortcutKeys(keyboardMode); }
};
