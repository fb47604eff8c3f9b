#include "media/input_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Every code that is down in the table.
std::vector<int> DownCodes(const InputState& state) {
  std::vector<int> codes;
  for (int i = 0; i < kInputCodeCount; ++i) {
    if (state.code[i]) codes.push_back(i);
  }
  return codes;
}

JoystickReading Centred() {
  JoystickReading r;
  std::memset(&r, 0, sizeof r);
  for (uint32_t& hat : r.hat) hat = 0xFFFFFFFF;
  return r;
}

struct Mapped {
  InputState state;
  JoystickAxes axes;
};

Mapped MapOne(int slot, const JoystickReading* reading, uint16_t mask = 0) {
  Mapped m;
  m.state.Clear();
  std::memset(&m.axes, 0x55, sizeof m.axes);
  MapJoystickState(slot, reading, mask, m.state, m.axes);
  return m;
}

TEST(InputMap, AxisDirectionsNeedMoreThan8000) {
  struct Case {
    int32_t value;
    int expectedSub;  // -1: nothing
  };
  const Case cases[] = {
      {0, -1},    {8000, -1}, {-8000, -1}, {8001, 0},  {-8001, 1},
      {10000, 0}, {-10000, 1}, {7999, -1}, {-32768, 1},
  };
  for (int axis = 0; axis < 6; ++axis) {
    for (const Case& c : cases) {
      JoystickReading r = Centred();
      int32_t* values[6] = {&r.x, &r.y, &r.z, &r.rx, &r.ry, &r.rz};
      *values[axis] = c.value;
      Mapped m = MapOne(2, &r);
      std::vector<int> expected;
      if (c.expectedSub >= 0) expected.push_back(JoystickInputCode(2, axis * 2 + c.expectedSub));
      EXPECT_EQ(DownCodes(m.state), expected) << "axis " << axis << " value " << c.value;
      EXPECT_EQ(m.axes.value[axis], c.value);
    }
  }
}

TEST(InputMap, DisabledAxesNeverCount) {
  JoystickReading r = Centred();
  r.x = 10000;
  r.y = -10000;
  r.rz = 9000;
  for (int32_t x : {10000, -10000, 8001, -8001}) {
    r.x = x;
    Mapped m = MapOne(0, &r, kAxisBitX | kAxisBitRz);
    EXPECT_EQ(DownCodes(m.state), std::vector<int>{JoystickInputCode(0, 3)}) << x;  // Y- only
    // The raw values are still reported for the axis dialog.
    EXPECT_EQ(m.axes.value[0], x);
    EXPECT_EQ(m.axes.value[5], 9000);
  }
}

TEST(InputMap, HatSectors) {
  struct Case {
    uint32_t value;
    uint8_t directions;
  };
  const Case cases[] = {
      {0, kHatUp},
      {2249, kHatUp},
      {2250, kHatUp | kHatRight},
      {4500, kHatUp | kHatRight},
      {9000, kHatRight},
      {13500, kHatDown | kHatRight},
      {18000, kHatDown},
      {22500, kHatDown | kHatLeft},
      {27000, kHatLeft},
      {31500, kHatUp | kHatLeft},
      {33749, kHatUp | kHatLeft},
      {33750, kHatUp},  // the last sector wraps to north
      {35999, kHatUp},
      {0xFFFF, 0},
      {0xFFFFFFFF, 0},
      {0x0001FFFF, 0},  // only the low word tells centred
  };
  for (const Case& c : cases) EXPECT_EQ(HatDirections(c.value), c.directions) << c.value;
}

TEST(InputMap, HatCodesPerDirection) {
  // Hat 2 of controller 3 pointing left.
  JoystickReading r = Centred();
  r.hat[2] = 27000;
  Mapped m = MapOne(3, &r);
  EXPECT_EQ(DownCodes(m.state), std::vector<int>{256 + 3 * 64 + 48 + 8 + 2});

  // Hat 0 north-east sets its up and right bytes; hat 3 south its down byte.
  r = Centred();
  r.hat[0] = 4500;
  r.hat[3] = 18000;
  m = MapOne(0, &r);
  EXPECT_EQ(DownCodes(m.state),
            (std::vector<int>{256 + 48 + 0, 256 + 48 + 3, 256 + 48 + 12 + 1}));
}

TEST(InputMap, ButtonsAreCopiedAsReported) {
  JoystickReading r = Centred();
  r.button[0] = 0x80;
  r.button[4] = 0x80;
  r.button[31] = 0x81;
  Mapped m = MapOne(15, &r);
  EXPECT_EQ(DownCodes(m.state), (std::vector<int>{JoystickInputCode(15, 16), JoystickInputCode(15, 20),
                                                  JoystickInputCode(15, 47)}));
  EXPECT_EQ(m.state.code[JoystickInputCode(15, 47)], 0x81);
  EXPECT_EQ(JoystickInputCode(15, 47), kInputCodeCount - 17);  // inside the table
}

TEST(InputMap, SlidersAreNeverSet) {
  JoystickReading r = Centred();
  r.slider[0] = 10000;
  r.slider[1] = -10000;
  EXPECT_TRUE(DownCodes(MapOne(1, &r).state).empty());
}

TEST(InputMap, FailedReadCountsAsNothingPressed) {
  Mapped m = MapOne(4, nullptr);
  EXPECT_TRUE(DownCodes(m.state).empty());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m.axes.value[i], 0);
}

TEST(InputMap, OnlyTheControllersOwnCodesAreWritten) {
  JoystickReading r = Centred();
  r.x = 10000;
  r.button[0] = 0x80;
  r.hat[0] = 0;
  InputState state;
  state.Clear();
  JoystickAxes axes[16] = {};
  MapJoystickState(5, &r, 0, state, axes[5]);
  for (int code : DownCodes(state)) {
    EXPECT_GE(code, JoystickInputCode(5, 0));
    EXPECT_LT(code, JoystickInputCode(6, 0));
  }
  // Slots outside 0-15 write nothing at all.
  InputState other;
  other.Clear();
  MapJoystickState(16, &r, 0, other, axes[0]);
  MapJoystickState(-1, &r, 0, other, axes[0]);
  EXPECT_TRUE(DownCodes(other).empty());
}

TEST(InputMap, KeyboardBytesAndBothCtrlKeys) {
  uint8_t keys[256] = {};
  keys[0x1E] = 0x80;               // A
  keys[kScanRightCtrl] = 0x80;     // only the right Ctrl key, as the device saw it
  keys[0xC8] = 0x80;               // Up
  InputState state;
  state.Clear();
  MapKeyboardState(keys, true, state);
  EXPECT_EQ(DownCodes(state), (std::vector<int>{kScanLeftCtrl, 0x1E, kScanRightCtrl, 0xC8}));
  EXPECT_EQ(state.code[kScanLeftCtrl], 0x80);
  EXPECT_EQ(state.code[kScanRightCtrl], 0x80);

  // The system's Ctrl state wins over the device's.
  keys[kScanLeftCtrl] = 0x80;
  state.Clear();
  MapKeyboardState(keys, false, state);
  EXPECT_EQ(DownCodes(state), (std::vector<int>{0x1E, 0xC8}));

  // A failed read leaves the keys released; Ctrl still follows the system.
  state.Clear();
  MapKeyboardState(nullptr, true, state);
  EXPECT_EQ(DownCodes(state), (std::vector<int>{kScanLeftCtrl, kScanRightCtrl}));
}

TEST(InputMap, ControllerSlots) {
  // "NoJoystickID" on: enumeration order, whatever the ids.
  EXPECT_EQ(ControllerSlot(true, 0, 7), 0);
  EXPECT_EQ(ControllerSlot(true, 1, 3), 1);
  EXPECT_EQ(ControllerSlot(true, 2, 0), 2);
  EXPECT_EQ(ControllerSlot(true, 15, 0), 15);
  EXPECT_EQ(ControllerSlot(true, 16, 0), -1);
  // Off: the joystick id; 16 or more is ignored.
  EXPECT_EQ(ControllerSlot(false, 0, 7), 7);
  EXPECT_EQ(ControllerSlot(false, 5, 0), 0);
  EXPECT_EQ(ControllerSlot(false, 0, 15), 15);
  EXPECT_EQ(ControllerSlot(false, 0, 16), -1);
  EXPECT_EQ(ControllerSlot(false, 0, 0xFFFFFFFF), -1);
}

}  // namespace

// What the game sees of the keyboard, poll by poll, as another window of the
// program takes the keyboard and gives it back.
TEST(InputMap, KeyboardGateHoldsBackKeysTypedElsewhere) {
  constexpr int kS = 0x1F, kReturn = 0x1C, kUp = 0xC8;
  const uint16_t kButton = JoystickInputCode(0, kJoySubButton);
  struct Poll {
    bool mainHasKeyboard;
    std::vector<int> down;  // codes pressed on the devices
    std::vector<int> seen;  // codes the game sees
  };
  struct Case {
    const char* name;
    bool loseFirst;  // the main window told that it lost the keyboard
    std::vector<Poll> polls;
  };
  const Case cases[] = {
      {"keys pass while the main window has the keyboard", false,
       {{true, {kS, kReturn}, {kS, kReturn}}, {true, {kS}, {kS}}}},
      {"nothing typed into another window passes; controllers do", false,
       {{false, {kS, kButton}, {kButton}}, {false, {kReturn}, {}}}},
      {"the Return that closed a box waits for its release", false,
       {{false, {kReturn}, {}},
        {true, {kReturn}, {}},
        {true, {kReturn, kUp}, {kUp}},
        {true, {}, {}},
        {true, {kReturn}, {kReturn}}}},
      {"a key held across a box shown between two polls", true,
       {{true, {kReturn, kButton}, {kButton}}, {true, {}, {}}, {true, {kReturn}, {kReturn}}}},
      {"back again with no key held: the next press passes", false,
       {{false, {}, {}}, {true, {}, {}}, {true, {kS}, {kS}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyboardGate gate;
    if (c.loseFirst) gate.Lose();
    for (size_t i = 0; i < c.polls.size(); ++i) {
      SCOPED_TRACE(i);
      InputState state;
      state.Clear();
      for (int code : c.polls[i].down) state.code[code] = 0x80;
      gate.Apply(c.polls[i].mainHasKeyboard, state);
      std::vector<int> seen;
      for (int code = 0; code < kInputCodeCount; ++code)
        if (state.code[code]) seen.push_back(code);
      std::vector<int> want = c.polls[i].seen;
      std::sort(want.begin(), want.end());
      EXPECT_EQ(seen, want);
    }
  }
}
