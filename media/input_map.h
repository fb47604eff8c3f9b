// Turning what the keyboard and the game controllers report into the input
// table. The DirectInput side (media/dinput_win.cpp) only reads the devices;
// everything that decides which InputCode is pressed lives here, so it is the
// same code in the program and in the native tests.
#pragma once
#include <cstdint>

#include "media/input_state.h"

// A controller's state as DirectInput's standard joystick format delivers it
// (same layout as DIJOYSTATE): axes in -10000..10000 after the range is set,
// hats in hundredths of a degree clockwise from north, 0xFFFF in the low word
// when centred, buttons with bit 7 set while pressed.
struct JoystickReading {
  int32_t x;
  int32_t y;
  int32_t z;
  int32_t rx;
  int32_t ry;
  int32_t rz;
  int32_t slider[2];
  uint32_t hat[4];
  uint8_t button[32];
};
static_assert(sizeof(JoystickReading) == 80, "the standard joystick state is 80 bytes");

// The raw axis values of the last poll, read by the joystick-axis dialog.
struct JoystickAxes {
  int32_t value[6];  // X, Y, Z, Rx, Ry, Rz
  int32_t unused[2];
};
static_assert(sizeof(JoystickAxes) == 32, "an axis record is 32 bytes");

// Axis-disable mask bits (General "JoyAxisSetting", one mask per controller).
enum JoystickAxisBit : uint16_t {
  kAxisBitX = 1 << 0,
  kAxisBitY = 1 << 1,
  kAxisBitZ = 1 << 2,
  kAxisBitRx = 1 << 3,
  kAxisBitRy = 1 << 4,
  kAxisBitRz = 1 << 5,
};

// Axis values strictly beyond this (of 10000) count as a pressed direction.
constexpr int32_t kAxisThreshold = 8000;
constexpr int32_t kAxisRange = 10000;

// Hat direction bits.
enum HatDirection : uint8_t {
  kHatUp = 1,
  kHatDown = 2,
  kHatLeft = 4,
  kHatRight = 8,
};

// The directions of one hat value: 0 when centred, else the bits of its
// 45-degree sector.
uint8_t HatDirections(uint32_t hatValue);

// Keyboard scan codes of the two Ctrl keys.
constexpr int kScanLeftCtrl = 0x1D;
constexpr int kScanRightCtrl = 0x9D;

// Copies a 256-byte keyboard state into codes 0-255 (nothing when `keys` is
// null: the read failed). Both Ctrl bytes then follow the system's Ctrl
// state, whatever the device reported.
void MapKeyboardState(const uint8_t* keys, bool ctrlDown, InputState& state);

// Keys typed into another window of the program (a dialog, a message box,
// the launcher, a file or folder chooser) belong to that window: the game
// and the shortcut keys see no keyboard while it has it, and a key still
// held when the main window gets the keyboard back (the Return that closed a
// message box) counts only once it was released.
class KeyboardGate {
 public:
  // Another window of the program took the keyboard.
  void Lose() { owned_ = false; }
  // Masks the keyboard part (codes 0-255) of a table just polled: all of
  // it unless `mainHasKeyboard`; else the keys held since the keyboard came
  // back, until each is released. Controllers pass untouched.
  void Apply(bool mainHasKeyboard, InputState& state);

 private:
  bool owned_ = true;
  uint8_t blocked_[256] = {};
};

// Writes the codes of controller `slot` (0-15) from its reading (null: the
// read failed, nothing is pressed) and stores the raw axes. `axisDisable`
// holds JoystickAxisBit bits of axes that never count.
void MapJoystickState(int slot, const JoystickReading* reading, uint16_t axisDisable,
                      InputState& state, JoystickAxes& axes);

// Where an enumerated controller goes. With "NoJoystickID" on it takes the
// next slot in enumeration order (`count`, the controllers seen so far),
// otherwise its joystick id. -1 when that slot is 16 or more (or negative):
// the controller is ignored.
int ControllerSlot(bool noJoystickId, int count, uint32_t joystickId);
