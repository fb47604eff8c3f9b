// Shortcut keys: every menu command can be bound to keys or controller
// buttons. The poll turns newly pressed (and auto-repeating) bindings into
// the command identifiers of the menu, exactly as if the item had been
// chosen. It runs on the emulation thread once per pass and on the shortcut
// thread every 20 ms while no emulation thread exists; both share one
// ShortcutPoll and never poll at the same time.
#pragma once
#include <atomic>
#include <cstdint>

#include "media/input_state.h"

struct ShortcutRow {
  uint16_t command;     // menu command identifier (0 ends the table)
  uint16_t nameString;  // the command's name in the shortcut dialog
  uint16_t slot;        // primary binding at this slot, alternate at slot + 128
};

constexpr int kShortcutRows = 110;
// kShortcutRows rows, then a row with command 0.
extern const ShortcutRow ShortcutTable[kShortcutRows + 1];

// The row of a command, or null.
const ShortcutRow* FindShortcutRow(int command);
// The primary binding of a row in the process-wide settings.
uint16_t PrimaryBinding(const ShortcutRow& row);

// The slot of the chat command, whose bare T key the main window handles
// itself.
constexpr int kChatShortcutSlot = 5;
// The binding of that bare T key: its scan code without modifiers.
constexpr uint16_t kChatBareKey = 0x14;

// Keyboard and the first eight controllers: the codes the poll watches.
constexpr int kShortcutPollCodes = 768;
constexpr uint32_t kShortcutPollPeriod = 20;  // ms
// At one poll per 20 ms: the first repeat after 280 ms, then every 100 ms.
constexpr uint8_t kShortcutFirstRepeat = 14;
constexpr uint8_t kShortcutNextRepeat = 5;

// Whether the keyboard key `scanCode` (1-255), pressed with these modifier
// keys, is a shortcut the poll fires. The window lets such a key go no
// further: an Alt shortcut must not also open the menu of its mnemonic.
bool IsShortcutKey(const uint16_t* bindings, int scanCode, bool alt, bool ctrl, bool shift,
                   bool keyboardMode);

class ShortcutPoll {
 public:
  // Called with each command identifier that fires.
  using Post = void (*)(void* context, int command);

  // Forgets the keys held before (nothing held fires later) and the repeat
  // counters; the main window does this when it is created.
  void Reset();
  // Switched by the main window: its creation, the menu loop, its enabled
  // state and the windows that take keys for themselves.
  void SetEnabled(bool on) { enabled_.store(on); }
  bool Enabled() const { return enabled_.load(); }

  // One poll at `now` (ms). Nothing when less than 20 ms passed since the
  // last one. While disabled or while chat is typed, every key counts as
  // held, so that keys held now do not fire once polling resumes.
  // keyboardMode: the game runs with a keyboard as its expansion controller;
  // only Alt combinations are shortcuts then. `bindings`: the 512 codes of
  // the ShortCut settings.
  void Poll(const InputState& input, uint32_t now, bool chatTyping, bool keyboardMode,
            const uint16_t* bindings, Post post, void* context);

 private:
  std::atomic<bool> enabled_{false};
  uint32_t lastPoll_ = 0;
  uint8_t previous_[kInputCodeCount] = {};
  uint8_t repeat_[kShortcutPollCodes] = {};
};
