/*
 * Turns one snapshot of the input table into a capture result, and gives the dialogs access to the
 * codes they edit. The step functions keep no state: the caller supplies the tick and acts on the
 * returned kind. Controller codes are edited in place, through references into Config. Shortcut
 * codes are edited in row copies that reach Config only through Store, while Defaults changes
 * Config at once and Cancel undoes that from the copy taken at construction.
 */
#include "ui/key_capture.h"

#include <algorithm>

#include "media/key_names.h"
#include "shell/shortcut_keys.h"

namespace {

// Scan codes of the modifier keys: both Ctrl, both Shift, both Alt.
constexpr uint16_t kLeftCtrl = 0x1D, kRightCtrl = 0x9D;
constexpr uint16_t kLeftShift = 0x2A, kRightShift = 0x36;
constexpr uint16_t kLeftAlt = 0x38, kRightAlt = 0xB8;

// The controller dialog looks at the keyboard and joysticks 0-3.
constexpr int kControllerCaptureCodes = 512;

bool Down(const InputState& state, uint16_t code) { return (state.code[code] & 0x80) != 0; }

bool IsModifier(int code) {
  return code == kLeftCtrl || code == kRightCtrl || code == kLeftShift || code == kRightShift ||
         code == kLeftAlt || code == kRightAlt;
}

bool Named(int code) { return InputCodeName(static_cast<unsigned>(code)) != nullptr; }

}  // namespace

CaptureStep ControllerCaptureStep(const InputState& state, int tick) {
  // The time-out is tested before any key, so step 60 can still bind but step 61 cannot, even with
  // a key down.
  if (tick > kCaptureTicks) return {CaptureStep::kTimeOut, 0};
  if (Down(state, kEscapeCode)) return {CaptureStep::kCleared, 0};
  int found = -1;
  // Every code that is down overwrites the one before: the highest wins.
  for (int code = 0; code < kControllerCaptureCodes; code++)
    if (Down(state, static_cast<uint16_t>(code)) && Named(code)) found = code;
  if (found < 0) return {CaptureStep::kGoOn, 0};
  return {CaptureStep::kBound, static_cast<uint16_t>(found)};
}

CaptureStep ShortcutCaptureStep(const InputState& state, int tick) {
  if (tick > kCaptureTicks) return {CaptureStep::kTimeOut, 0};
  const bool escape = Down(state, kEscapeCode);
  const bool shift = Down(state, kLeftShift) || Down(state, kRightShift);
  if (escape && !shift) return {CaptureStep::kCleared, 0};
  // Stays 0 while Escape is down, so the Shift that got past the clearing test is not bound along
  // with Escape.
  uint16_t modifiers = 0;
  if (!escape) {
    if (Down(state, kLeftAlt) || Down(state, kRightAlt)) modifiers |= kShortcutAlt;
    if (Down(state, kLeftCtrl) || Down(state, kRightCtrl)) modifiers |= kShortcutCtrl;
    if (shift) modifiers |= kShortcutShift;
  }
  for (int code = 0; code < kShortcutPollCodes; code++) {
    // Without the modifier test, holding left Ctrl (0x1D) and then pressing 0x1E would bind Ctrl
    // itself, because the lower code is met first.
    if (IsModifier(code) || !Down(state, static_cast<uint16_t>(code)) || !Named(code)) continue;
    return {CaptureStep::kBound, static_cast<uint16_t>(modifiers | code)};
  }
  return {CaptureStep::kGoOn, 0};
}

// The modifier bits are masked off because a keyboard message carries the plain key only. A
// joystick code gives 0, as no key release would come to end the filter's wait.
uint16_t EndingKey(const CaptureStep& step) {
  if (step.kind == CaptureStep::kCleared) return kEscapeCode;
  if (step.kind != CaptureStep::kBound) return 0;
  const uint16_t code = step.code & kShortcutCodeMask;
  return code < kJoystickCodeBase ? code : 0;
}

// Bits 16-22 hold the scan code and bit 24 the extended flag: right Ctrl arrives as 0x1D with the
// flag and becomes 0x9D, the same value as kRightCtrl.
unsigned MessageKeyCode(uint32_t lParam) {
  // Extended keys (the right-hand Ctrl, the arrows) have 0x80 added.
  return ((lParam >> 16) & 0x7F) | ((lParam & (1u << 24)) ? 0x80 : 0);
}

// At 300 ms u is 100 and the grey 200; at 600 ms u is 200 and the grey is back down to 110.
int CaptureBlinkGrey(uint32_t ms) {
  const uint32_t u = (ms / 3) % 256;
  return static_cast<int>(u <= 127 ? 2 * u : 2 * (255 - u));
}

// Steps 1-3 show the prompt, 4-7 the plain caption, 8-11 the prompt again.
bool ShortcutCaptionPlain(int tick) { return (tick & 4) != 0; }

// ---------------------------------------------------------------------------

const char* const kRapidSpeedTexts[kRapidSpeedCount] = {" 10FPS", " 15FPS", " 20FPS", " 30FPS"};

// The array order is the tab order, so template 406 stands after 409. Each keys function returns a
// pointer into the Config it is given, so writes through it take effect without a store step.
const ControllerPage kControllerPages[kControllerPageCount] = {
    {401, 0, &Config::SetController1Defaults, [](Config& c) { return c.controller.Keys[0]; }},
    {402, 1, &Config::SetController2Defaults, [](Config& c) { return c.controller.Keys[1]; }},
    {403, 2, &Config::SetController3Defaults, [](Config& c) { return c.controller.Keys[2]; }},
    {404, 3, &Config::SetController4Defaults, [](Config& c) { return c.controller.Keys[3]; }},
    {405, -1, &Config::SetCrazyClimberDefaults,
     [](Config& c) { return c.controller.ExpansionKeys[kKeysCrazyClimber]; }},
    {407, -1, &Config::SetFamilyTrainerDefaults,
     [](Config& c) { return c.controller.ExpansionKeys[kKeysFamilyTrainer]; }},
    {408, -1, &Config::SetExcitingBoxingDefaults,
     [](Config& c) { return c.controller.ExpansionKeys[kKeysExcitingBoxing]; }},
    {409, -1, &Config::SetMahjangDefaults,
     [](Config& c) { return c.controller.ExpansionKeys[kKeysMahjang]; }},
    {406, -1, &Config::SetNsfControllerDefaults,
     [](Config& c) { return c.controller.NsfControllerKeys; }},
    {410, -1, &Config::SetVsUnisystemDefaults,
     [](Config& c) { return c.controller.VsUnisystemKeys; }},
};

// k is clamped before the half's offset is added, so 40 becomes 31 and cannot run over from the
// primary half into the alternate one.
uint16_t& PageKey(Config& config, const ControllerPage& page, int half, int k) {
  const int index = std::max(0, std::min(k, kKeyButtonCount - 1)) +
                    (half != 0 ? kAlternateOffset : 0);
  return page.keys(config)[index];
}

// A stored 9 becomes 3, the last speed in the list. A pad of -1 is clamped too and reads pad 0.
int RapidItem(const Config& config, int pad, int which) {
  const int value = config.controller.Rapid[std::max(0, std::min(pad, 3))][which != 0 ? 1 : 0];
  return std::min(value, kRapidSpeedCount - 1);
}

// ---------------------------------------------------------------------------

ShortcutBindings::ShortcutBindings(Config& config) : config_(config), saved_(config.shortcut) {
  Load();
}

// Row i of both vectors belongs to ShortcutTable[i], whose end is marked by command 0; Store
// relies on this match.
void ShortcutBindings::Load() {
  primary_.clear();
  alternate_.clear();
  for (const ShortcutRow* row = ShortcutTable; row->command != 0; ++row) {
    primary_.push_back(config_.shortcut.Tbl[row->slot]);
    alternate_.push_back(config_.shortcut.Tbl[row->slot + kShortcutAlternateOffset]);
  }
}

uint16_t ShortcutBindings::Get(int row, int column) const {
  if (row < 0 || row >= Rows()) return 0;
  return column == 2 ? alternate_[static_cast<size_t>(row)] : primary_[static_cast<size_t>(row)];
}

void ShortcutBindings::Set(int row, int column, uint16_t code) {
  if (row < 0 || row >= Rows()) return;
  (column == 2 ? alternate_ : primary_)[static_cast<size_t>(row)] = code;
}

// Slots that no table row names keep their values.
void ShortcutBindings::Store() {
  for (int i = 0; i < Rows(); i++) {
    const int slot = ShortcutTable[i].slot;
    config_.shortcut.Tbl[slot] = primary_[static_cast<size_t>(i)];
    config_.shortcut.Tbl[slot + kShortcutAlternateOffset] = alternate_[static_cast<size_t>(i)];
  }
}

// The row copies are not reloaded, so a Store after this would write the edited codes back.
void ShortcutBindings::Cancel() { config_.shortcut = saved_; }

// Config must be reset first because Load reads from it; row edits not yet stored are lost.
void ShortcutBindings::Defaults() {
  config_.SetShortcutDefaults();
  Load();
}
