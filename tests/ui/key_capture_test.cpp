/*
 * Checks how the key dialogs turn a polled input state into a binding and what happens to that
 * binding afterwards. Each poll yields a step that goes on, binds a code, clears the binding or
 * times out, with separate rules for shortcuts and for controller keys. Bound codes go into the
 * configuration through the controller pages or through a working copy of the shortcuts. A message
 * filter keeps the key that ended a capture from acting on the dialog as well.
 */
#include "ui/key_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "shell/shortcut_keys.h"

namespace {

// DirectInput scan codes.
constexpr uint16_t kEsc = 0x01, kA = 0x1E, kZ = 0x2C, kF5 = 0x3F, kLCtrl = 0x1D, kRCtrl = 0x9D,
                   kLShift = 0x2A, kRShift = 0x36, kLAlt = 0x38, kRAlt = 0xB8, kReturn = 0x1C;
constexpr uint16_t kUnnamed = 0x84;  // a scan code without a key name

// The state is cleared first so that just the listed codes count as down. DirectInput marks a
// pressed key with the high bit, 0x80.
InputState Pressed(std::initializer_list<uint16_t> codes) {
  InputState state;
  state.Clear();
  for (uint16_t c : codes) state.code[c] = 0x80;
  return state;
}

// Modifiers become high bits of the code, the left and right keys alike: either Ctrl gives 0x4000,
// and Alt, Ctrl and Shift together 0xE000. The scan runs upwards, so A (0x1E) wins over Z (0x2C)
// whatever order they are listed in. Escape with Shift binds without a modifier bit, because
// Escape on its own is taken for clearing.
TEST(KeyCapture, ShortcutRules) {
  struct {
    const char* what;
    std::initializer_list<uint16_t> down;
    CaptureStep::Kind kind;
    uint16_t code;
  } cases[] = {
      {"nothing", {}, CaptureStep::kGoOn, 0},
      {"Ctrl alone binds nothing", {kLCtrl}, CaptureStep::kGoOn, 0},
      {"all modifiers alone", {kLCtrl, kRShift, kRAlt, kLShift, kRCtrl, kLAlt}, CaptureStep::kGoOn, 0},
      {"Ctrl+F5", {kRCtrl, kF5}, CaptureStep::kBound, uint16_t(0x4000 | kF5)},
      {"Alt+Ctrl+Shift+A", {kLShift, kA, kRAlt, kLCtrl}, CaptureStep::kBound, uint16_t(0xE000 | kA)},
      {"the first named code wins", {kZ, kA}, CaptureStep::kBound, kA},
      {"a code without a name is passed over", {kUnnamed}, CaptureStep::kGoOn, 0},
      {"Escape clears", {kEsc}, CaptureStep::kCleared, 0},
      {"Ctrl+Escape clears too", {kLCtrl, kEsc}, CaptureStep::kCleared, 0},
      {"Shift+Escape binds Escape itself", {kRShift, kEsc}, CaptureStep::kBound, kEsc},
      {"joystick 7's button", {JoystickInputCode(7, kJoySubButton + 2)}, CaptureStep::kBound,
       JoystickInputCode(7, kJoySubButton + 2)},
      {"joystick 8 lies outside", {JoystickInputCode(8, kJoySubButton)}, CaptureStep::kGoOn, 0},
  };
  for (const auto& c : cases) {
    const CaptureStep step = ShortcutCaptureStep(Pressed(c.down), 1);
    EXPECT_EQ(step.kind, c.kind) << c.what;
    EXPECT_EQ(step.code, c.code) << c.what;
  }
}

// Here the highest code wins, the reverse of the shortcut rule: Z (0x2C) beats A (0x1E) and Enter
// (0x1C). A modifier is bound by its own scan code, and Escape clears even with Shift held.
TEST(KeyCapture, ControllerRules) {
  struct {
    const char* what;
    std::initializer_list<uint16_t> down;
    CaptureStep::Kind kind;
    uint16_t code;
  } cases[] = {
      {"nothing", {}, CaptureStep::kGoOn, 0},
      {"a key", {kZ}, CaptureStep::kBound, kZ},
      {"the highest named code wins", {kA, kReturn, kZ}, CaptureStep::kBound, kZ},
      {"modifiers are keys here", {kLCtrl}, CaptureStep::kBound, kLCtrl},
      {"Escape clears, whatever else is down", {kZ, kEsc, kLShift}, CaptureStep::kCleared, 0},
      {"joystick 3", {kA, JoystickInputCode(3, kJoySubHat)}, CaptureStep::kBound,
       JoystickInputCode(3, kJoySubHat)},
      {"joystick 4 cannot be captured", {JoystickInputCode(4, kJoySubButton)}, CaptureStep::kGoOn,
       0},
      {"a code without a name", {kUnnamed}, CaptureStep::kGoOn, 0},
  };
  for (const auto& c : cases) {
    const CaptureStep step = ControllerCaptureStep(Pressed(c.down), 1);
    EXPECT_EQ(step.kind, c.kind) << c.what;
    EXPECT_EQ(step.code, c.code) << c.what;
  }
}

TEST(KeyCapture, ThreeSecondsWithoutAKeyEndTheCapture) {
  const InputState idle = Pressed({});
  const InputState key = Pressed({kA});
  // Both functions take the same arguments, so one loop covers them. A key on tick kCaptureTicks
  // is still bound; one tick later the time-out comes first, even with a key down.
  for (auto step : {ShortcutCaptureStep, ControllerCaptureStep}) {
    EXPECT_EQ(step(idle, kCaptureTicks).kind, CaptureStep::kGoOn);
    EXPECT_EQ(step(key, kCaptureTicks).kind, CaptureStep::kBound);
    EXPECT_EQ(step(idle, kCaptureTicks + 1).kind, CaptureStep::kTimeOut);
    EXPECT_EQ(step(key, kCaptureTicks + 1).kind, CaptureStep::kTimeOut);
  }
}

// The grey moves by 2 every 3 ms, up to 254 and back to 0, and repeats after 768 ms. At 387 ms the
// step is 129, already on the way down, which gives (255 - 129) * 2 = 252.
TEST(KeyCapture, BlinkAndCaption) {
  struct {
    uint32_t ms;
    int grey;
  } cases[] = {{0, 0}, {3, 2}, {381, 254}, {384, 254}, {387, 252}, {765, 0}, {768, 0}, {771, 2}};
  for (const auto& c : cases) EXPECT_EQ(CaptureBlinkGrey(c.ms), c.grey) << c.ms;
  EXPECT_FALSE(ShortcutCaptionPlain(1));
  EXPECT_TRUE(ShortcutCaptionPlain(4));
  EXPECT_TRUE(ShortcutCaptionPlain(7));
  EXPECT_FALSE(ShortcutCaptionPlain(8));
}

TEST(KeyCapture, ControllerPages) {
  // The table's order is not that of the template numbers: 406 stands ninth. The first four pages
  // belong to pads 0 to 3, and the others carry -1.
  const int templates[kControllerPageCount] = {401, 402, 403, 404, 405, 407, 408, 409, 406, 410};
  for (int i = 0; i < kControllerPageCount; i++) {
    EXPECT_EQ(kControllerPages[i].templateId, templates[i]);
    EXPECT_EQ(kControllerPages[i].pad, i < 4 ? i : -1);
  }
  Config config;
  // Each page edits its own key set; the alternate half lies 32 codes on.
  PageKey(config, kControllerPages[5], 1, 3) = 0x123;
  // Key 3 of the alternate half is entry 32 + 3 = 35 of the page's key set.
  EXPECT_EQ(config.controller.ExpansionKeys[kKeysFamilyTrainer][35], 0x123);
  PageKey(config, kControllerPages[8], 0, 6) = 0x124;
  EXPECT_EQ(config.controller.NsfControllerKeys[6], 0x124);
  PageKey(config, kControllerPages[9], 1, 0) = 0x125;
  EXPECT_EQ(config.controller.VsUnisystemKeys[32], 0x125);
  PageKey(config, kControllerPages[2], 0, 31) = 0x126;
  // Entry 31 is the last of the main half, one before the alternate keys begin.
  EXPECT_EQ(config.controller.Keys[2][31], 0x126);

  // The defaults of the Controller 1 page: arrows, X/Z, right Shift and
  // Enter, rapid speeds 0; the other pages keep their keys.
  config.controller.Keys[0][0] = 0x10;
  // An alternate key and a rapid speed are set too, since the defaults must clear both and not
  // just the ten main keys.
  config.controller.Keys[0][40] = 0x11;
  config.controller.Rapid[0][1] = 3;
  (config.*kControllerPages[0].setDefaults)();
  // The scan codes follow the order of the key set. The two zeros are entries without a default
  // key.
  const uint16_t pad1[10] = {0xC8, 0xD0, 0xCB, 0xCD, 0x2D, 0x2C, 0, 0, 0x36, 0x1C};
  for (int k = 0; k < 10; k++) EXPECT_EQ(config.controller.Keys[0][k], pad1[k]) << k;
  EXPECT_EQ(config.controller.Keys[0][40], 0);
  EXPECT_EQ(config.controller.Rapid[0][1], 0);
  EXPECT_EQ(config.controller.Keys[2][31], 0x126);
  EXPECT_EQ(config.controller.VsUnisystemKeys[32], 0x125);

  // Every page's Defaults button resets its own key set and no other.
  for (int i = 0; i < kControllerPageCount; i++) {
    SCOPED_TRACE(kControllerPages[i].templateId);
    const ControllerPage& page = kControllerPages[i];
    // One configuration is filled with a marker, the other keeps the values it was constructed
    // with. The button's page must equal the constructed one, so a change to the defaults has to
    // be made in both places.
    Config edited, fresh;
    for (int j = 0; j < kControllerPageCount; j++)
      std::fill_n(kControllerPages[j].keys(edited), kKeySetSize, uint16_t(0x77));
    (edited.*page.setDefaults)();
    // The pages are compared in full for each button, so a reset that spills into another key set
    // is caught by a missing 0x77.
    for (int j = 0; j < kControllerPageCount; j++) {
      const uint16_t* keys = kControllerPages[j].keys(edited);
      const uint16_t* want = kControllerPages[j].keys(fresh);
      for (int k = 0; k < kKeySetSize; k++)
        ASSERT_EQ(keys[k], j == i ? want[k] : uint16_t(0x77)) << "page " << j << " key " << k;
    }
  }

  config.controller.Rapid[1][0] = 2;
  config.controller.Rapid[1][1] = 999;  // hand-edited
  EXPECT_EQ(RapidItem(config, 1, 0), 2);
  // A speed above the list is held at its last entry, 3, so that the dialog has an item to select.
  EXPECT_EQ(RapidItem(config, 1, 1), 3);
}

TEST(KeyCapture, ShortcutBindingsOkCancelAndDefaults) {
  Config config;
  // The row is looked up by its command number, which must exist in the table. Its index comes
  // from the distance to the table's start, so the lookup has to return a row of that same table.
  const ShortcutRow& pause = *FindShortcutRow(33026);
  const int row = static_cast<int>(&pause - ShortcutTable);
  // The bindings work on a copy of the shortcuts. Setting a key changes the copy, and storing
  // writes it to the configuration, the second key 128 entries after the first.
  ShortcutBindings bindings(config);
  ASSERT_EQ(bindings.Rows(), kShortcutRows);
  EXPECT_EQ(bindings.Get(row, 1), 0x19);  // P
  bindings.Set(row, 1, 0x4000 | kF5);
  bindings.Set(row, 2, kA);
  EXPECT_EQ(config.shortcut.Tbl[pause.slot], 0x19);  // nothing before OK
  bindings.Store();
  EXPECT_EQ(config.shortcut.Tbl[pause.slot], 0x4000 | kF5);
  EXPECT_EQ(config.shortcut.Tbl[pause.slot + 128], kA);

  // Defaults reach the table at once; Cancel brings back the table as it
  // was when the dialog opened.
  Config other;
  // The table is changed before the second object is made, so the state to be restored differs
  // from the defaults and the two can be told apart.
  other.shortcut.Tbl[pause.slot] = kZ;
  other.shortcut.Tbl[400] = 0x77;  // a slot no row uses
  ShortcutBindings second(other);
  second.Defaults();
  EXPECT_EQ(other.shortcut.Tbl[pause.slot], 0x19);
  EXPECT_EQ(second.Get(row, 1), 0x19);
  // Cancelling restores the whole table and not just the entries that rows refer to, which is why
  // the unused slot is checked as well.
  second.Cancel();
  EXPECT_EQ(other.shortcut.Tbl[pause.slot], kZ);
  EXPECT_EQ(other.shortcut.Tbl[400], 0x77);
}

// The ending key is the one whose keyboard message may still arrive. Modifier bits are taken off,
// so Ctrl+F5 gives F5, while a joystick button or a time-out gives 0, as no such message follows.
TEST(KeyCapture, KeysThatEndACaptureDoNotReachTheDialog) {
  EXPECT_EQ(EndingKey({CaptureStep::kCleared, 0}), kEsc);
  EXPECT_EQ(EndingKey({CaptureStep::kBound, uint16_t(0x4000 | kF5)}), kF5);
  EXPECT_EQ(EndingKey({CaptureStep::kBound, JoystickInputCode(0, kJoySubButton)}), 0);
  EXPECT_EQ(EndingKey({CaptureStep::kTimeOut, 0}), 0);
  // Scan code in bits 16-23, extended flag in bit 24.
  EXPECT_EQ(MessageKeyCode(0x00010001u), kEsc);
  // Scan code 0x1D with the extended flag becomes 0x1D + 0x80 = 0x9D, the right Ctrl, so that
  // message codes and polled codes can be compared.
  EXPECT_EQ(MessageKeyCode(0x011D0001u), kRCtrl);

  CaptureKeyFilter filter;
  EXPECT_FALSE(filter.Swallow(false, kEsc));
  filter.Start();
  EXPECT_TRUE(filter.Swallow(false, kA));  // everything while capturing
  // The poll saw Escape first: its press and repeats still on their way are
  // kept back up to its release, other keys pass.
  filter.Stop(kEsc);
  EXPECT_TRUE(filter.Swallow(false, kEsc));
  EXPECT_FALSE(filter.Swallow(false, kReturn));
  // The first argument is true for a release. Letting go of another key passes through and does
  // not end the wait for Escape.
  EXPECT_FALSE(filter.Swallow(true, kLShift));
  EXPECT_TRUE(filter.Swallow(false, kEsc));
  // The release itself is still swallowed and then ends the holding back, so the order of these
  // calls matters.
  EXPECT_TRUE(filter.Swallow(true, kEsc));
  EXPECT_FALSE(filter.Swallow(false, kEsc));  // a new press is the dialog's again
  // A time-out keeps nothing back.
  filter.Start();
  filter.Stop(0);
  EXPECT_FALSE(filter.Swallow(false, kEsc));
}

}  // namespace
