// Binding a key by pressing it: the rules of one 50 ms step of a capture in
// the controller and shortcut-key dialogs, over the input table, and the
// key sets those dialogs edit. Portable; the dialogs poll the devices and
// call these on their timer.
#pragma once
#include <cstdint>
#include <vector>

#include "base/config.h"
#include "media/input_state.h"

// A capture lasts at most this many 50 ms steps (three seconds).
constexpr int kCaptureTicks = 60;
constexpr unsigned kCaptureTimerMs = 50;
constexpr uint16_t kEscapeCode = 1;  // the keyboard's Escape

struct CaptureStep {
  enum Kind {
    kGoOn,     // nothing taken yet
    kTimeOut,  // the binding stays as it was
    kCleared,  // Escape: the binding becomes 0
    kBound,    // the binding becomes `code`
  };
  Kind kind;
  uint16_t code;
};

// The controller dialog, step `tick` (1 for the first): Escape clears; else
// of the codes 0-511 (keyboard and joysticks 0-3) that are down and have a
// name, the highest is taken.
CaptureStep ControllerCaptureStep(const InputState& state, int tick);

// The shortcut-key dialog: Escape without Shift clears; else Alt, Ctrl and
// Shift (collected only while Escape is up) join the first named code of
// 0-767 that is down, the six modifier keys skipped. Shift+Escape thus binds
// Escape itself, and a modifier alone binds nothing.
CaptureStep ShortcutCaptureStep(const InputState& state, int tick);

// The grey level (0-254) of a key button that waits for its key, `ms` after
// the capture's first step: a triangle wave with a period of 768 ms.
int CaptureBlinkGrey(uint32_t ms);

// The shortcut dialog's caption blinks: its own caption on steps with bit 2
// set, else the caption with the prompt.
bool ShortcutCaptionPlain(int tick);

// The keyboard messages a capturing dialog keeps from its controls: all of
// them while a capture runs, and after a capture that a key ended, that
// key's own messages until it is released. The poll may see a key before
// its messages arrive; without this, the Escape that clears a binding would
// then also press the dialog's Cancel.
class CaptureKeyFilter {
 public:
  void Start() { capturing_ = true; }
  // key: the keyboard code (scan code) that ended the capture, or 0.
  void Stop(uint16_t key) {
    capturing_ = false;
    awaited_ = key;
  }
  // One keyboard message: its key's scan code, and whether it is a release.
  // True: keep it from the dialog.
  bool Swallow(bool keyUp, unsigned key) {
    if (capturing_) return true;
    if (awaited_ == 0 || key != awaited_) return false;
    if (keyUp) awaited_ = 0;
    return true;
  }

 private:
  bool capturing_ = false;
  uint16_t awaited_ = 0;
};
// The keyboard code whose press ended a capture step (Escape for a cleared
// binding), or 0 for a joystick control and the time-out.
uint16_t EndingKey(const CaptureStep& step);
// The scan code of a keyboard message (its lParam), as an InputCode.
unsigned MessageKeyCode(uint32_t lParam);

// ---------------------------------------------------------------------------
// The controller dialog's pages, in tab order.

constexpr int kControllerPageCount = 10;
constexpr int kControllerPageRoom = 12;
constexpr int kKeyButtonFirst = 2010;
constexpr int kKeyButtonCount = 32;
constexpr int kRapidListFirst = 2050;  // 2050 A, 2051 B
constexpr int kRapidSpeedCount = 4;    // 10, 15, 20, 30 FPS
extern const char* const kRapidSpeedTexts[kRapidSpeedCount];

struct ControllerPage {
  int templateId;
  int pad;  // 0-3 for the pads (with rapid-fire speeds), -1 otherwise
  void (Config::*setDefaults)();
  uint16_t* (*keys)(Config& config);  // the page's 64 codes
};
extern const ControllerPage kControllerPages[kControllerPageCount];

// Code k (0-31) of the shown half (0 primary, 1 alternate) of a page.
uint16_t& PageKey(Config& config, const ControllerPage& page, int half, int k);
// A "Rapid" value as a list index (hand-edited files can hold any number).
int RapidItem(const Config& config, int pad, int which);

// ---------------------------------------------------------------------------
// The shortcut dialog's bindings: a primary and an alternate code per row
// of the ShortcutTable, taken from Config's table when the dialog opens and
// written back on OK.
class ShortcutBindings {
 public:
  explicit ShortcutBindings(Config& config);
  int Rows() const { return static_cast<int>(primary_.size()); }
  // column 1 primary, 2 alternate
  uint16_t Get(int row, int column) const;
  void Set(int row, int column, uint16_t code);
  // OK: every row into its slot and slot + 128.
  void Store();
  // Cancel: the table as it was when the dialog opened.
  void Cancel();
  // Defaults: the built-in table, at once, and the rows from it.
  void Defaults();

 private:
  void Load();
  Config& config_;
  ConfigShortcut saved_;
  std::vector<uint16_t> primary_;
  std::vector<uint16_t> alternate_;
};
