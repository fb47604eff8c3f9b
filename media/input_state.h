// The input table: one byte per InputCode, nonzero (0x80) while that key,
// axis direction, button or hat direction is pressed. The input object
// rewrites it once per poll; everything that asks whether a key is down
// reads it directly, without a lock.
#pragma once
#include <cstdint>
#include <cstring>

// InputCode layout: 0 none; 1-255 a keyboard scan code (DirectInput DIK
// numbering); 256 + joystick * 64 + sub for joysticks 0-15.
constexpr int kInputCodeCount = 1280;
constexpr int kJoystickCodeBase = 256;
constexpr int kJoystickCodeStride = 64;
constexpr int kJoystickCount = 16;
// Joystick sub codes.
constexpr int kJoySubAxis = 0;     // 0-11: X+, X-, Y+, Y-, Z+, Z-, RX+, RX-, RY+, RY-, RZ+, RZ-
constexpr int kJoySubSlider = 12;  // 12-15: S0+, S0-, S1+, S1- (never set)
constexpr int kJoySubButton = 16;  // 16-47: buttons 0-31
constexpr int kJoySubHat = 48;     // 48-63: hat h at 48 + 4h: up, down, left, right

constexpr uint16_t JoystickInputCode(int joystick, int sub) {
  return static_cast<uint16_t>(kJoystickCodeBase + joystick * kJoystickCodeStride + sub);
}

struct InputState {
  uint8_t code[kInputCodeCount];

  // Code 0 is "no binding" and never counts. Codes past the table can only
  // come from a hand-edited ini file; they count as not pressed.
  bool IsDown(unsigned inputCode) const {
    return inputCode != 0 && inputCode < static_cast<unsigned>(kInputCodeCount) &&
           code[inputCode] != 0;
  }
  void Clear() { std::memset(code, 0, sizeof code); }
};
static_assert(sizeof(InputState) == 1280, "the input table is 1280 bytes");

// The one process-wide table. Zero-initialised at load time, so it is safe
// to read from any static constructor. (Not named GetInputState: winuser.h
// declares a function of that name.)
inline InputState& GetInputTable() {
  static InputState state;
  return state;
}
