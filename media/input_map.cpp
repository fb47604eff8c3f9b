#include "media/input_map.h"

#include <cstring>

namespace {

constexpr uint8_t kPressed = 0x80;

// Indexed by the 45-degree sector, north first, clockwise.
constexpr uint8_t kHatSectorDirections[8] = {
    kHatUp,  kHatUp | kHatRight,  kHatRight, kHatDown | kHatRight,
    kHatDown, kHatDown | kHatLeft, kHatLeft,  kHatUp | kHatLeft,
};

}  // namespace

uint8_t HatDirections(uint32_t hatValue) {
  if ((hatValue & 0xFFFF) == 0xFFFF) return 0;
  // Each sector is centred on its direction, so north covers 337.5..22.5
  // degrees: shift by half a sector before dividing.
  uint32_t sector = ((hatValue + 2250) % 36000) / 4500;
  return kHatSectorDirections[sector];
}

void MapKeyboardState(const uint8_t* keys, bool ctrlDown, InputState& state) {
  if (keys) std::memcpy(state.code, keys, 256);
  // The system's combined Ctrl state decides both bytes, so a binding to
  // either Ctrl key answers to both.
  uint8_t ctrl = ctrlDown ? kPressed : 0;
  state.code[kScanLeftCtrl] = ctrl;
  state.code[kScanRightCtrl] = ctrl;
}

void KeyboardGate::Apply(bool mainHasKeyboard, InputState& state) {
  if (!mainHasKeyboard) {
    owned_ = false;
    std::memset(state.code, 0, 256);
    return;
  }
  if (!owned_) {
    owned_ = true;
    for (int c = 0; c < 256; ++c) blocked_[c] = state.code[c] != 0;
  }
  for (int c = 0; c < 256; ++c) {
    if (!blocked_[c]) continue;
    if (state.code[c] == 0)
      blocked_[c] = 0;
    else
      state.code[c] = 0;
  }
}

void MapJoystickState(int slot, const JoystickReading* reading, uint16_t axisDisable,
                      InputState& state, JoystickAxes& axes) {
  if (slot < 0 || slot >= kJoystickCount) return;
  JoystickReading r;
  if (reading) {
    r = *reading;
  } else {
    // Nothing pressed: an all-zero state would read as every hat pointing
    // north, so the hats are centred too.
    std::memset(&r, 0, sizeof r);
    for (uint32_t& hat : r.hat) hat = 0xFFFFFFFF;
  }
  const int32_t values[6] = {r.x, r.y, r.z, r.rx, r.ry, r.rz};
  for (int i = 0; i < 6; ++i) axes.value[i] = values[i];

  uint8_t* codes = state.code + kJoystickCodeBase + slot * kJoystickCodeStride;
  for (int i = 0; i < 6; ++i) {
    if (axisDisable & (1u << i)) continue;
    if (values[i] > kAxisThreshold) codes[kJoySubAxis + i * 2] = kPressed;
    if (values[i] < -kAxisThreshold) codes[kJoySubAxis + i * 2 + 1] = kPressed;
  }
  std::memcpy(codes + kJoySubButton, r.button, sizeof r.button);
  for (int h = 0; h < 4; ++h) {
    uint8_t dirs = HatDirections(r.hat[h]);
    uint8_t* hat = codes + kJoySubHat + h * 4;
    if (dirs & kHatUp) hat[0] = kPressed;
    if (dirs & kHatDown) hat[1] = kPressed;
    if (dirs & kHatLeft) hat[2] = kPressed;
    if (dirs & kHatRight) hat[3] = kPressed;
  }
}

int ControllerSlot(bool noJoystickId, int count, uint32_t joystickId) {
  if (noJoystickId && count < 0) return -1;
  uint32_t slot = noJoystickId ? static_cast<uint32_t>(count) : joystickId;
  return slot < static_cast<uint32_t>(kJoystickCount) ? static_cast<int>(slot) : -1;
}
