/*
 * Turns key and button states into menu commands through a table that pairs each command with a
 * slot in the bindings. A poll compares the current input with the previous one, marks the codes
 * that were newly pressed or are due to repeat, then walks the table and posts the command of each
 * row with a binding on a marked code. IsShortcutKey asks the same question for a single key
 * without touching the poll's state. Both go through BindingAnswers and ModifierOf, so what the
 * window swallows and what the poll fires follow one set of rules. Nothing here locks, so calls on
 * one ShortcutPoll must be kept apart by the caller.
 */
#include "shell/shortcut_keys.h"

#include <cstring>
#include <initializer_list>

#include "base/config.h"
#include "lang/resource_ids.h"

namespace {

// The casts are needed because braces refuse to narrow an int parameter to uint16_t. A value above
// 65535 would be cut without a message.
constexpr ShortcutRow R(int command, int nameString, int slot) {
  return ShortcutRow{static_cast<uint16_t>(command), static_cast<uint16_t>(nameString),
                     static_cast<uint16_t>(slot)};
}

// DirectInput scan codes of the modifier keys, left and right.
constexpr int kAltKeys[] = {0x38, 0xB8};
constexpr int kCtrlKeys[] = {0x1D, 0x9D};
// Right Shift has a code of its own, unlike right Alt and right Ctrl, which are the left key's
// code plus 0x80.
constexpr int kShiftKeys[] = {0x2A, 0x36};
constexpr uint16_t kModifierBits = 0xF000;

template <size_t N>
bool AnyDown(const InputState& input, const int (&codes)[N]) {
  // Any nonzero value counts as down, as in Poll.
  for (int c : codes)
    if (input.code[c] != 0) return true;
  return false;
}

// One modifier value: Shift wins over Ctrl, and Ctrl over Alt, so a
// combination of modifiers matches no binding.
uint16_t ModifierOf(bool alt, bool ctrl, bool shift) {
  // Each later test overwrites the earlier result, so the order of these lines is the priority:
  // with Ctrl and Shift both down the value is kShortcutShift alone, the same as for Shift by
  // itself.
  uint16_t modifier = 0;
  if (alt) modifier = kShortcutAlt;
  if (ctrl) modifier = kShortcutCtrl;
  if (shift) modifier = kShortcutShift;
  return modifier;
}

uint16_t CurrentModifier(const InputState& input) {
  return ModifierOf(AnyDown(input, kAltKeys), AnyDown(input, kCtrlKeys),
                    AnyDown(input, kShiftKeys));
}

// Whether a binding of a row answers to `code` pressed under `modifier`.
bool BindingAnswers(const ShortcutRow& row, uint16_t binding, int code, uint16_t modifier,
                    bool keyboardMode) {
  // A binding packs the key code and the modifier into one word. Code 0 marks an empty slot, and
  // codes from kShortcutPollCodes up are not watched by the poll, so neither may answer.
  const uint16_t bound = binding & kShortcutCodeMask;
  if (bound == 0 || bound >= kShortcutPollCodes || bound != code) return false;
  // The modifier must match exactly: a plain binding stays silent while Alt is held, and an Alt
  // binding needs Alt down.
  if ((binding & kModifierBits) != modifier) return false;
  // Plain keys belong to the emulated keyboard.
  if (keyboardMode) return (binding & kModifierBits) == kShortcutAlt;
  // The main window takes the bare T key of the chat command itself.
  return !(row.slot == kChatShortcutSlot && binding == kChatBareKey);
}

}  // namespace

// The last number of a row is an index into the bindings, not the row's position, so rows may be
// reordered for walking but a changed slot reads another binding. A new slot needs its alternate,
// 128 higher, to be free as well: slots up to 123 have alternates up to 251, and 256 to 275 have
// theirs at 384 to 403, all within the 512 entries. A new row also needs kShortcutRows raised, or
// the initializer no longer fits.
const ShortcutRow ShortcutTable[kShortcutRows + 1] = {
    R(IDM_OPEN, IDS_CMD_OPEN, 0),
    R(IDM_CLOSE, IDS_CMD_CLOSE, 1),
    R(IDM_LAUNCHER, IDS_CMD_LAUNCHER, 2),
    R(IDM_NETPLAY_START, IDS_CMD_NETPLAY_START, 3),
    R(IDM_NETPLAY_END, IDS_CMD_NETPLAY_END, 4),
    R(IDM_NETPLAY_CHAT, IDS_CMD_NETPLAY_CHAT, 5),
    R(IDM_KAILLERA, IDS_CMD_KAILLERA, 6),
    R(IDM_AUTO_MOVIE_CHAT, IDS_CMD_AUTO_MOVIE_CHAT, 7),
    R(IDM_ROM_INFO, IDS_CMD_ROM_INFO, 8),
    R(IDM_WAVE_RECORD, IDS_CMD_WAVE_RECORD, 9),
    R(IDM_EXIT, IDS_CMD_EXIT, 15),
    R(IDM_HW_RESET, IDS_CMD_HW_RESET, 16),
    R(IDM_SW_RESET, IDS_CMD_SW_RESET, 17),
    R(IDM_PAUSE, IDS_CMD_PAUSE, 18),
    R(IDM_ONE_FRAME, IDS_CMD_ONE_FRAME, 23),
    R(IDM_THROTTLE, IDS_CMD_THROTTLE, 19),
    R(IDM_THROTTLE_HOLD, IDS_CMD_THROTTLE_HOLD, 24),
    R(IDM_FRAMESKIP_AUTO, IDS_CMD_FRAMESKIP_AUTO, 20),
    R(IDM_FRAMESKIP_UP, IDS_CMD_FRAMESKIP_UP, 21),
    R(IDM_FRAMESKIP_DOWN, IDS_CMD_FRAMESKIP_DOWN, 22),
    R(IDM_QUICK_LOAD, IDS_CMD_QUICK_LOAD, 32),
    R(IDM_QUICK_SAVE, IDS_CMD_QUICK_SAVE, 33),
    R(IDM_STATE_NEXT, IDS_CMD_STATE_NEXT, 34),
    R(IDM_STATE_PREV, IDS_CMD_STATE_PREV, 35),
    R(IDM_STATE_SLOT_FIRST + 0, IDS_CMD_STATE_SLOT_FIRST + 0, 36),
    R(IDM_STATE_SLOT_FIRST + 1, IDS_CMD_STATE_SLOT_FIRST + 1, 37),
    R(IDM_STATE_SLOT_FIRST + 2, IDS_CMD_STATE_SLOT_FIRST + 2, 38),
    R(IDM_STATE_SLOT_FIRST + 3, IDS_CMD_STATE_SLOT_FIRST + 3, 39),
    R(IDM_STATE_SLOT_FIRST + 4, IDS_CMD_STATE_SLOT_FIRST + 4, 40),
    R(IDM_STATE_SLOT_FIRST + 5, IDS_CMD_STATE_SLOT_FIRST + 5, 41),
    R(IDM_STATE_SLOT_FIRST + 6, IDS_CMD_STATE_SLOT_FIRST + 6, 42),
    R(IDM_STATE_SLOT_FIRST + 7, IDS_CMD_STATE_SLOT_FIRST + 7, 43),
    R(IDM_STATE_SLOT_FIRST + 8, IDS_CMD_STATE_SLOT_FIRST + 8, 44),
    R(IDM_STATE_SLOT_FIRST + 9, IDS_CMD_STATE_SLOT_FIRST + 9, 45),
    R(IDM_STATE_LOAD_FIRST + 0, IDS_CMD_STATE_LOAD_FIRST + 0, 256),
    R(IDM_STATE_LOAD_FIRST + 1, IDS_CMD_STATE_LOAD_FIRST + 1, 257),
    R(IDM_STATE_LOAD_FIRST + 2, IDS_CMD_STATE_LOAD_FIRST + 2, 258),
    R(IDM_STATE_LOAD_FIRST + 3, IDS_CMD_STATE_LOAD_FIRST + 3, 259),
    R(IDM_STATE_LOAD_FIRST + 4, IDS_CMD_STATE_LOAD_FIRST + 4, 260),
    R(IDM_STATE_LOAD_FIRST + 5, IDS_CMD_STATE_LOAD_FIRST + 5, 261),
    R(IDM_STATE_LOAD_FIRST + 6, IDS_CMD_STATE_LOAD_FIRST + 6, 262),
    R(IDM_STATE_LOAD_FIRST + 7, IDS_CMD_STATE_LOAD_FIRST + 7, 263),
    R(IDM_STATE_LOAD_FIRST + 8, IDS_CMD_STATE_LOAD_FIRST + 8, 264),
    R(IDM_STATE_LOAD_FIRST + 9, IDS_CMD_STATE_LOAD_FIRST + 9, 265),
    R(IDM_STATE_SAVE_FIRST + 0, IDS_CMD_STATE_SAVE_FIRST + 0, 266),
    R(IDM_STATE_SAVE_FIRST + 1, IDS_CMD_STATE_SAVE_FIRST + 1, 267),
    R(IDM_STATE_SAVE_FIRST + 2, IDS_CMD_STATE_SAVE_FIRST + 2, 268),
    R(IDM_STATE_SAVE_FIRST + 3, IDS_CMD_STATE_SAVE_FIRST + 3, 269),
    R(IDM_STATE_SAVE_FIRST + 4, IDS_CMD_STATE_SAVE_FIRST + 4, 270),
    R(IDM_STATE_SAVE_FIRST + 5, IDS_CMD_STATE_SAVE_FIRST + 5, 271),
    R(IDM_STATE_SAVE_FIRST + 6, IDS_CMD_STATE_SAVE_FIRST + 6, 272),
    R(IDM_STATE_SAVE_FIRST + 7, IDS_CMD_STATE_SAVE_FIRST + 7, 273),
    R(IDM_STATE_SAVE_FIRST + 8, IDS_CMD_STATE_SAVE_FIRST + 8, 274),
    R(IDM_STATE_SAVE_FIRST + 9, IDS_CMD_STATE_SAVE_FIRST + 9, 275),
    R(IDM_DISK_EJECT, IDS_CMD_DISK_EJECT, 48),
    R(IDM_DISK_SIDE_FIRST + 0, IDS_CMD_DISK_SIDE_FIRST + 0, 49),
    R(IDM_DISK_SIDE_FIRST + 1, IDS_CMD_DISK_SIDE_FIRST + 1, 50),
    R(IDM_DISK_SIDE_FIRST + 2, IDS_CMD_DISK_SIDE_FIRST + 2, 51),
    R(IDM_DISK_SIDE_FIRST + 3, IDS_CMD_DISK_SIDE_FIRST + 3, 52),
    R(IDM_DISK_SIDE_FIRST + 4, IDS_CMD_DISK_SIDE_FIRST + 4, 120),
    R(IDM_DISK_SIDE_FIRST + 5, IDS_CMD_DISK_SIDE_FIRST + 5, 121),
    R(IDM_DISK_SIDE_FIRST + 6, IDS_CMD_DISK_SIDE_FIRST + 6, 122),
    R(IDM_DISK_SIDE_FIRST + 7, IDS_CMD_DISK_SIDE_FIRST + 7, 123),
    R(IDM_MOVIE_PLAY, IDS_CMD_MOVIE_PLAY, 56),
    R(IDM_MOVIE_RECORD, IDS_CMD_MOVIE_RECORD, 57),
    R(IDM_MOVIE_APPEND, IDS_CMD_MOVIE_APPEND, 58),
    R(IDM_MOVIE_STOP, IDS_CMD_MOVIE_STOP, 59),
    R(IDM_MOVIE_INFO, IDS_CMD_MOVIE_INFO, 60),
    R(IDM_AVI_CONVERT, IDS_CMD_AVI_CONVERT, 61),
    R(IDM_ZOOM_FIRST + 0, IDS_CMD_ZOOM_FIRST + 0, 64),
    R(IDM_ZOOM_FIRST + 1, IDS_CMD_ZOOM_FIRST + 1, 65),
    R(IDM_ZOOM_FIRST + 2, IDS_CMD_ZOOM_FIRST + 2, 66),
    R(IDM_ZOOM_FIRST + 3, IDS_CMD_ZOOM_FIRST + 3, 67),
    R(IDM_FULLSCREEN, IDS_CMD_FULLSCREEN, 68),
    R(IDM_CHANNEL_FIRST + 0, IDS_CMD_CHANNEL_FIRST + 0, 72),
    R(IDM_CHANNEL_FIRST + 1, IDS_CMD_CHANNEL_FIRST + 1, 73),
    R(IDM_CHANNEL_FIRST + 2, IDS_CMD_CHANNEL_FIRST + 2, 74),
    R(IDM_CHANNEL_FIRST + 3, IDS_CMD_CHANNEL_FIRST + 3, 75),
    R(IDM_CHANNEL_FIRST + 4, IDS_CMD_CHANNEL_FIRST + 4, 76),
    R(IDM_CHANNEL_FIRST + 5, IDS_CMD_CHANNEL_FIRST + 5, 77),
    R(IDM_CHANNEL_FIRST + 6, IDS_CMD_CHANNEL_FIRST + 6, 78),
    R(IDM_CHANNEL_FIRST + 7, IDS_CMD_CHANNEL_FIRST + 7, 79),
    R(IDM_CHANNEL_FIRST + 8, IDS_CMD_CHANNEL_FIRST + 8, 80),
    R(IDM_CHANNEL_FIRST + 9, IDS_CMD_CHANNEL_FIRST + 9, 81),
    R(IDM_CHANNEL_FIRST + 10, IDS_CMD_CHANNEL_FIRST + 10, 82),
    R(IDM_CHANNEL_FIRST + 11, IDS_CMD_CHANNEL_FIRST + 11, 83),
    R(IDM_CHANNEL_FIRST + 12, IDS_CMD_CHANNEL_FIRST + 12, 84),
    R(IDM_CHANNEL_FIRST + 13, IDS_CMD_CHANNEL_FIRST + 13, 85),
    R(IDM_TAPE_PLAY, IDS_CMD_TAPE_PLAY, 90),
    R(IDM_TAPE_RECORD, IDS_CMD_TAPE_RECORD, 91),
    R(IDM_TAPE_STOP, IDS_CMD_TAPE_STOP, 92),
    R(IDM_SNAPSHOT, IDS_CMD_SNAPSHOT, 96),
    R(IDM_FPS_DISP, IDS_CMD_FPS_DISP, 97),
    R(IDM_ASPECT, IDS_CMD_ASPECT, 98),
    R(IDM_TVFRAME, IDS_CMD_TVFRAME, 99),
    R(IDM_SCANLINE, IDS_CMD_SCANLINE, 100),
    R(IDM_ALLLINE, IDS_CMD_ALLLINE, 101),
    R(IDM_SPRITEMAX, IDS_CMD_SPRITEMAX, 102),
    R(IDM_LEFTCLIP, IDS_CMD_LEFTCLIP, 105),
    R(IDM_SYNCDRAW, IDS_CMD_SYNCDRAW, 103),
    R(IDM_MAXZOOM, IDS_CMD_MAXZOOM, 104),
    R(IDM_CHEAT_SEARCH, IDS_CMD_CHEAT_SEARCH, 110),
    R(IDM_CHEAT_LIST, IDS_CMD_CHEAT_LIST, 111),
    R(IDM_CHEAT_ENABLE_ALL, IDS_CMD_CHEAT_ENABLE_ALL, 112),
    R(IDM_CHEAT_DISABLE_ALL, IDS_CMD_CHEAT_DISABLE_ALL, 113),
    R(IDM_GENIE_FILE, IDS_CMD_GENIE_FILE, 114),
    R(IDM_VIEW_PATTERN, IDS_CMD_VIEW_PATTERN, 116),
    R(IDM_VIEW_NAMETABLE, IDS_CMD_VIEW_NAMETABLE, 117),
    R(IDM_VIEW_PALETTE, IDS_CMD_VIEW_PALETTE, 118),
    R(IDM_VIEW_MEMORY, IDS_CMD_VIEW_MEMORY, 119),
    R(0, 0, 0),
};

// Command 0 gives null, since the walk stops at the end row before comparing it.
const ShortcutRow* FindShortcutRow(int command) {
  for (const ShortcutRow* row = ShortcutTable; row->command != 0; ++row)
    if (row->command == command) return row;
  return nullptr;
}

// The word still carries its modifier bits. It comes from the global settings, while the poll
// reads the array its caller passes.
uint16_t PrimaryBinding(const ShortcutRow& row) { return config.shortcut.Tbl[row.slot]; }

// The enable flag and lastPoll_ keep their values, so the poll period runs on across a reset.
void ShortcutPoll::Reset() {
  std::memset(previous_, 0, sizeof previous_);
  std::memset(repeat_, 0, sizeof repeat_);
}

void ShortcutPoll::Poll(const InputState& input, uint32_t now, bool chatTyping, bool keyboardMode,
                        const uint16_t* bindings, Post post, void* context) {
  // Unsigned subtraction keeps this right when the millisecond clock wraps: from 0xFFFFFFF6 to
  // 0x0000000A is 20. The repeat counters count polls, so without this gate a caller with faster
  // passes would speed up the repeat.
  if (now - lastPoll_ < kShortcutPollPeriod) return;
  // Taken from now rather than advanced by one period, so a late poll is not followed by extra
  // ones to catch up. It also moves while polling is disabled.
  lastPoll_ = now;

  if (!Enabled() || chatTyping) {
    // Keys held now count as held before, so they do not fire once polling
    // resumes; their repeat counters stop too, or a key held across the
    // pause would fire as a repeat.
    std::memset(previous_, 0x80, kShortcutPollCodes);
    std::memset(repeat_, 0, sizeof repeat_);
    return;
  }

  bool fired[kShortcutPollCodes] = {};
  for (int c = 0; c < kShortcutPollCodes; c++) {
    // A released key may leave an old repeat count behind; the next press overwrites it.
    if (input.code[c] == 0) continue;
    if (previous_[c] == 0) {
      fired[c] = true;
      // Counted in polls: a press at poll 0 loads 14, the count reaches 0 at poll 14 and fires,
      // then 5 is loaded and it fires again at polls 19, 24 and so on. A count of 0 means no
      // repeat, which is how keys held through a pause stay silent until they are released and
      // pressed again.
      repeat_[c] = kShortcutFirstRepeat;
    } else if (repeat_[c] != 0 && --repeat_[c] == 0) {
      fired[c] = true;
      repeat_[c] = kShortcutNextRepeat;
    }
  }
  // Only after the loop, which needs the old states to tell a new press from a held key.
  std::memcpy(previous_, input.code, sizeof previous_);

  // Read once per poll and applied to repeats too: if a modifier changes while a key is held, the
  // next repeat looks for the binding with the new modifier.
  const uint16_t modifier = CurrentModifier(input);
  for (const ShortcutRow* row = ShortcutTable; row->command != 0; ++row) {
    // The cast gives both list elements the type int; the sum is already an int, and a mixed list
    // would not compile.
    for (int slot : {int(row->slot), row->slot + kShortcutAlternateOffset}) {
      const uint16_t binding = bindings[slot];
      const int code = binding & kShortcutCodeMask;
      // The range test must come first, because a stored code can lie beyond the end of fired.
      if (code >= kShortcutPollCodes || !fired[code]) continue;
      // The walk goes on after a hit, so two commands bound to the same key are both posted, in
      // table order.
      if (BindingAnswers(*row, binding, code, modifier, keyboardMode)) post(context, row->command);
    }
  }
}

// Looks only at the bindings: whether polling is enabled or chat is being typed is not considered
// here. The bare T of the chat command gives false, so the window keeps that key.
bool IsShortcutKey(const uint16_t* bindings, int scanCode, bool alt, bool ctrl, bool shift,
                   bool keyboardMode) {
  // Keyboard codes end at 0xFF; higher codes in the bindings are not keyboard keys.
  if (scanCode <= 0 || scanCode > 0xFF) return false;
  const uint16_t modifier = ModifierOf(alt, ctrl, shift);
  for (const ShortcutRow* row = ShortcutTable; row->command != 0; ++row) {
    for (int slot : {int(row->slot), row->slot + kShortcutAlternateOffset}) {
      if (BindingAnswers(*row, bindings[slot], scanCode, modifier, keyboardMode)) return true;
    }
  }
  return false;
}
