// Defaults and key tests of the process-wide configuration (portable part).
#include "base/config.h"

#include <cstring>

#include "media/input_state.h"

// Built before the other static objects, which may read settings.
#if defined(__GNUC__)
Config config __attribute__((init_priority(101)));
#else
Config config;
#endif

namespace {

// DirectInput keyboard scan codes used by the built-in bindings.
enum Dik : uint16_t {
  DIK_1 = 0x02, DIK_2 = 0x03, DIK_3 = 0x04, DIK_4 = 0x05, DIK_5 = 0x06,
  DIK_6 = 0x07, DIK_7 = 0x08, DIK_8 = 0x09, DIK_9 = 0x0A, DIK_0 = 0x0B,
  DIK_MINUS = 0x0C,
  DIK_BACK = 0x0E,
  DIK_TAB = 0x0F,
  DIK_W = 0x11,
  DIK_R = 0x13,
  DIK_T = 0x14,
  DIK_I = 0x17,
  DIK_O = 0x18,
  DIK_P = 0x19,
  DIK_RETURN = 0x1C,
  DIK_A = 0x1E,
  DIK_S = 0x1F,
  DIK_D = 0x20,
  DIK_K = 0x25,
  DIK_L = 0x26,
  DIK_Z = 0x2C,
  DIK_X = 0x2D,
  DIK_C = 0x2E,
  DIK_B = 0x30,
  DIK_N = 0x31,
  DIK_M = 0x32,
  DIK_RSHIFT = 0x36,
  DIK_SPACE = 0x39,
  DIK_F1 = 0x3B, DIK_F2 = 0x3C, DIK_F3 = 0x3D, DIK_F4 = 0x3E, DIK_F5 = 0x3F,
  DIK_F6 = 0x40, DIK_F7 = 0x41, DIK_F8 = 0x42, DIK_F9 = 0x43, DIK_F10 = 0x44,
  DIK_NUMPAD7 = 0x47, DIK_NUMPAD8 = 0x48, DIK_NUMPAD9 = 0x49,
  DIK_SUBTRACT = 0x4A,
  DIK_NUMPAD4 = 0x4B, DIK_NUMPAD5 = 0x4C, DIK_NUMPAD6 = 0x4D,
  DIK_ADD = 0x4E,
  DIK_NUMPAD1 = 0x4F, DIK_NUMPAD2 = 0x50, DIK_NUMPAD3 = 0x51, DIK_NUMPAD0 = 0x52,
  DIK_F11 = 0x57, DIK_F12 = 0x58,
  DIK_YEN = 0x7D,
  DIK_CIRCUMFLEX = 0x90,
  DIK_NUMPADENTER = 0x9C,
  // This key and those below carry the code of the numpad key in the same place plus 0x80: DIK_UP
  // 0xC8 is DIK_NUMPAD8 0x48 + 0x80.
  DIK_HOME = 0xC7,
  DIK_UP = 0xC8,
  DIK_PRIOR = 0xC9,
  DIK_LEFT = 0xCB,
  DIK_RIGHT = 0xCD,
  DIK_END = 0xCF,
  DIK_DOWN = 0xD0,
  DIK_NEXT = 0xD1,
  DIK_INSERT = 0xD2,
  DIK_DELETE = 0xD3,
};

// The modifier bits lie above the 12-bit code, so OR joins them without loss: Ctrl(DIK_O) is
// 0x4000 | 0x18 = 0x4018.
constexpr uint16_t Ctrl(uint16_t key) { return kShortcutCtrl | key; }
constexpr uint16_t Alt(uint16_t key) { return kShortcutAlt | key; }
constexpr uint16_t Shift(uint16_t key) { return kShortcutShift | key; }

struct ShortcutBinding {
  uint16_t slot;
  uint16_t code;
};

// The built-in bindings; every other slot, and every alternate, is 0.
constexpr ShortcutBinding kDefaultShortcuts[] = {
    {0, Ctrl(DIK_O)},        {1, Ctrl(DIK_C)},       {2, Ctrl(DIK_L)},
    {3, Ctrl(DIK_N)},        {4, Ctrl(DIK_D)},       {5, DIK_T},
    {6, Ctrl(DIK_K)},        {7, Ctrl(DIK_M)},       {8, Ctrl(DIK_I)},
    {9, Ctrl(DIK_W)},        {15, Ctrl(DIK_X)},      {16, DIK_F1},
    {17, DIK_F2},            {18, DIK_P},            {19, DIK_TAB},
    {20, DIK_NUMPADENTER},   {21, DIK_ADD},          {22, DIK_SUBTRACT},
    {23, DIK_SPACE},         {24, DIK_BACK},         {32, DIK_L},
    {33, DIK_S},             {34, DIK_F3},           {35, DIK_F4},
    {48, DIK_5},             {49, DIK_1},            {50, DIK_2},
    {51, DIK_3},             {52, DIK_4},            {56, Alt(DIK_P)},
    {57, Alt(DIK_R)},        {58, Alt(DIK_A)},       {59, Alt(DIK_S)},
    {60, Alt(DIK_M)},        {64, DIK_F5},           {65, DIK_F6},
    {66, DIK_F7},            {67, DIK_F8},           {68, Alt(DIK_RETURN)},
    {72, Ctrl(DIK_BACK)},    {73, Ctrl(DIK_1)},      {74, Ctrl(DIK_2)},
    {75, Ctrl(DIK_3)},       {76, Ctrl(DIK_4)},      {77, Ctrl(DIK_5)},
    {78, Ctrl(DIK_6)},       {79, Ctrl(DIK_7)},      {80, Ctrl(DIK_8)},
    {81, Ctrl(DIK_9)},       {82, Ctrl(DIK_0)},      {83, Ctrl(DIK_MINUS)},
    {84, Ctrl(DIK_CIRCUMFLEX)}, {85, Ctrl(DIK_YEN)}, {96, Ctrl(DIK_P)},
    {97, DIK_F11},           {98, Ctrl(DIK_F12)},    {99, Ctrl(DIK_F11)},
    {100, DIK_F12},          {101, Ctrl(DIK_F9)},    {102, DIK_F9},
    {103, DIK_F10},          {104, Ctrl(DIK_F10)},   {110, Ctrl(DIK_HOME)},
    {111, Ctrl(DIK_END)},    {112, DIK_INSERT},      {113, DIK_DELETE},
    {120, Shift(DIK_1)},     {121, Shift(DIK_2)},    {122, Shift(DIK_3)},
    {123, Shift(DIK_4)},
    {256, Ctrl(DIK_NUMPAD0)}, {257, Ctrl(DIK_NUMPAD1)}, {258, Ctrl(DIK_NUMPAD2)},
    {259, Ctrl(DIK_NUMPAD3)}, {260, Ctrl(DIK_NUMPAD4)}, {261, Ctrl(DIK_NUMPAD5)},
    {262, Ctrl(DIK_NUMPAD6)}, {263, Ctrl(DIK_NUMPAD7)}, {264, Ctrl(DIK_NUMPAD8)},
    {265, Ctrl(DIK_NUMPAD9)},
    {266, Alt(DIK_NUMPAD0)},  {267, Alt(DIK_NUMPAD1)},  {268, Alt(DIK_NUMPAD2)},
    {269, Alt(DIK_NUMPAD3)},  {270, Alt(DIK_NUMPAD4)},  {271, Alt(DIK_NUMPAD5)},
    {272, Alt(DIK_NUMPAD6)},  {273, Alt(DIK_NUMPAD7)},  {274, Alt(DIK_NUMPAD8)},
    {275, Alt(DIK_NUMPAD9)},
};
// A row added or removed must change this count too, or the build stops.
static_assert(sizeof kDefaultShortcuts / sizeof kDefaultShortcuts[0] == 90,
              "ninety built-in bindings");

// N comes from the array itself, so a field of 260 keeps at most 259 characters. strncpy fills the
// rest with zeros, so nothing of a longer earlier text stays behind.
template <size_t N>
void SetText(char (&field)[N], const char* text) {
  std::strncpy(field, text, N - 1);
  field[N - 1] = '\0';
}

// keys is a plain pointer here, so the size is spelled out: 64 codes of 2 bytes, 128 in all,
// primaries and alternates alike. The caller must pass a whole key set. Code 0 never counts as
// pressed, so a cleared set is unbound.
void ClearKeys(uint16_t* keys) { std::memset(keys, 0, kKeySetSize * sizeof keys[0]); }

// Both codes of a binding; the primary is looked at first.
bool BindingDown(const InputState& state, const uint16_t* keys, int index) {
  return state.IsDown(keys[index]) || state.IsDown(keys[index + kAlternateOffset]);
}

// Keeps the alternate inside the set as well: button 31 has its alternate at 63, the last entry.
bool ValidButton(int button) { return button >= 0 && button < kAlternateOffset; }

}  // namespace

// The three arrays form one run of slot numbers: slot 20 is Moetennis[4] and slot 37 is
// DiskSound[2], the last one.
const char* ConfigExtraSound::ClipPath(int slot) const {
  if (slot >= 0 && slot < 16) return Moepro[slot];
  if (slot >= 16 && slot < 35) return Moetennis[slot - 16];
  if (slot >= 35 && slot < kClipCount) return DiskSound[slot - 35];
  return nullptr;
}

// The cast to const picks the other overload; without it this one would call itself without end.
// Dropping const again is allowed because the call came through a non-const object.
char* ConfigExtraSound::ClipPath(int slot) {
  return const_cast<char*>(static_cast<const ConfigExtraSound*>(this)->ClipPath(slot));
}

Config::Config() {
  // Must come first, as it would wipe any default set earlier. It leaves the fields not set below
  // at 0 or empty, among them the clip paths and launcher folders, and is valid only while Config
  // stays plain data without virtual methods.
  std::memset(static_cast<void*>(this), 0, sizeof *this);

  general.DoubleExecute = 1;

  SetPathDefaults();

  SetEmulationDefaults();
  SetGraphicsDefaults();
  SetSoundDefaults();

  SetShortcutDefaults();

  SetController1Defaults();
  SetController2Defaults();
  SetController3Defaults();
  SetController4Defaults();
  SetCrazyClimberDefaults();
  SetFamilyTrainerDefaults();
  SetExcitingBoxingDefaults();
  SetMahjangDefaults();
  SetNsfControllerDefaults();
  SetVsUnisystemDefaults();

  // Any nonzero byte marks a recorded player; the other three stay 0, so only the first player is
  // recorded by default.
  movie.UsePlayer[0] = 0xFF;
  movie.Rerecord = 1;
  movie.ChatWindow = 1;
  movie.LiveChat = 1;

  // Every column starts shown and in its own position, which makes ColumnOrder a permutation of 0
  // to 15.
  for (int i = 0; i < 16; ++i) {
    launcher.ColumnView[i] = 1;
    launcher.ColumnOrder[i] = static_cast<uint8_t>(i);
    launcher.ColumnWidth[i] = i == 0 ? 160 : 48;
  }

  netplay.KailleraTransferState = 1;
  netplay.SameInputDelay = 1;
  netplay.InputDelay1 = -1;
  netplay.GuestInputDelay = -1;
  netplay.MaxPlayers = 4;
  netplay.Encryption = 2;
  netplay.RecnetPortNum = 1;
  netplay.RecnetHostNum = 1;
  SetText(netplay.RecentPort[0], "10000");
  SetText(netplay.RecentHost[0], "localhost:10000");
  SetText(netplay.NickName, "NoName");
}

// The block is cleared first, so a field not named here, such as AutoIPS, goes back to 0 when a
// dialog restores the defaults too.
void Config::SetEmulationDefaults() {
  std::memset(static_cast<void*>(&emulation), 0, sizeof emulation);
  emulation.AutoFrameSkip = 1;
  emulation.Throttle = 1;
  emulation.ThrottleFPS = 120;
  emulation.Priority = 3;
  emulation.FourPlayer = 1;
  emulation.CrcCheck = 1;
  emulation.DiskThrottle = 1;
}

void Config::SetSoundDefaults() {
  std::memset(static_cast<void*>(&sound), 0, sizeof sound);
  sound.Enable = 1;
  sound.SamplingRate = 22050;
  sound.SamplingBits = 8;
  sound.BufferSize = 4;
  sound.ExtraSoundEnable = 1;
  for (uint16_t& volume : sound.Volume) volume = 100;
}

void Config::SetGraphicsDefaults() {
  std::memset(static_cast<void*>(&graphics), 0, sizeof graphics);
  graphics.SpriteMax = 1;
  graphics.ScanlineColor = 75;
  graphics.LeftClip = 1;
  graphics.DisplayWidth = 640;
  graphics.DisplayHeight = 480;
  graphics.DisplayDepth = 16;
}

// Needs no clearing, since it writes each field of the block. The doubled backslashes are stored
// as one, so the folders keep a trailing separator.
void Config::SetPathDefaults() {
  path.RomPathUse = 1;
  path.SavePathUse = 1;
  path.StatePathUse = 1;
  path.SnapshotPathUse = 1;
  path.MoviePathUse = 1;
  path.WavePathUse = 1;
  path.CheatPathUse = 1;
  path.IpsPathUse = 1;
  SetText(path.RomPath, ".\\roms\\");
  SetText(path.SavePath, ".\\save\\");
  SetText(path.StatePath, ".\\state\\");
  SetText(path.SnapshotPath, ".\\snapshot\\");
  SetText(path.MoviePath, ".\\movie\\");
  SetText(path.WavePath, ".\\wave\\");
  SetText(path.CheatPath, ".\\cheatcode\\");
  SetText(path.IpsPath, ".\\ips\\");
}

void Config::SetShortcutDefaults() {
  // Clears all 512 slots, so a user's own bindings and every alternate go too. {5, DIK_T} then
  // puts 0x14 in slot 5, while its alternate, slot 133, stays 0.
  std::memset(shortcut.Tbl, 0, sizeof shortcut.Tbl);
  for (const ShortcutBinding& binding : kDefaultShortcuts) {
    shortcut.Tbl[binding.slot] = binding.code;
  }
}

// Clearing comes before the assignments, so the alternates and the two rapid buttons end up
// unbound; both rapid speeds return to 0.
void Config::SetController1Defaults() {
  uint16_t* keys = controller.Keys[0];
  ClearKeys(keys);
  keys[kPadUp] = DIK_UP;
  keys[kPadDown] = DIK_DOWN;
  keys[kPadLeft] = DIK_LEFT;
  keys[kPadRight] = DIK_RIGHT;
  keys[kPadA] = DIK_X;
  keys[kPadB] = DIK_Z;
  keys[kPadSelect] = DIK_RSHIFT;
  keys[kPadStart] = DIK_RETURN;
  controller.Rapid[0][0] = controller.Rapid[0][1] = 0;
}

// Select and Start stay unbound here; the microphone takes a key instead.
void Config::SetController2Defaults() {
  uint16_t* keys = controller.Keys[1];
  ClearKeys(keys);
  keys[kPadUp] = DIK_NUMPAD8;
  keys[kPadDown] = DIK_NUMPAD2;
  keys[kPadLeft] = DIK_NUMPAD4;
  keys[kPadRight] = DIK_NUMPAD6;
  keys[kPadA] = DIK_N;
  keys[kPadB] = DIK_B;
  keys[kPadMicrophone] = DIK_M;
  controller.Rapid[1][0] = controller.Rapid[1][1] = 0;
}

// Controllers 3 and 4 have no built-in keys, so restoring their defaults unbinds them.
void Config::SetController3Defaults() {
  ClearKeys(controller.Keys[2]);
  controller.Rapid[2][0] = controller.Rapid[2][1] = 0;
}

void Config::SetController4Defaults() {
  ClearKeys(controller.Keys[3]);
  controller.Rapid[3][0] = controller.Rapid[3][1] = 0;
}

void Config::SetCrazyClimberDefaults() { ClearKeys(controller.ExpansionKeys[kKeysCrazyClimber]); }
void Config::SetFamilyTrainerDefaults() { ClearKeys(controller.ExpansionKeys[kKeysFamilyTrainer]); }
void Config::SetExcitingBoxingDefaults() { ClearKeys(controller.ExpansionKeys[kKeysExcitingBoxing]); }
void Config::SetMahjangDefaults() { ClearKeys(controller.ExpansionKeys[kKeysMahjang]); }

// The entries are plain positions, not PadButton numbers: entry 4 is Page Up here but kPadA in a
// controller's set.
void Config::SetNsfControllerDefaults() {
  uint16_t* keys = controller.NsfControllerKeys;
  ClearKeys(keys);
  keys[0] = DIK_UP;
  keys[1] = DIK_DOWN;
  keys[2] = DIK_LEFT;
  keys[3] = DIK_RIGHT;
  keys[4] = DIK_PRIOR;
  keys[5] = DIK_NEXT;
}

void Config::SetVsUnisystemDefaults() {
  ClearKeys(controller.VsUnisystemKeys);
  controller.VsUnisystemKeys[0] = DIK_C;
}

// The range tests come before the row is taken, since pad and button index the arrays directly. A
// bad number reads as not pressed.
bool Config::IsPadButtonDown(int pad, int button) const {
  if (pad < 0 || pad >= 4 || !ValidButton(button)) return false;
  const InputState& state = GetInputTable();
  const uint16_t* keys = controller.Keys[pad];
  if (!chatWindowActive) return BindingDown(state, keys, button);
  // The chat window has the keyboard: only joystick codes count.
  const uint16_t primary = keys[button];
  // Each code is judged by itself, so a joystick alternate still works while a keyboard primary is
  // ignored.
  const uint16_t alternate = keys[button + kAlternateOffset];
  return (primary >= kJoystickCodeBase && state.IsDown(primary)) ||
         (alternate >= kJoystickCodeBase && state.IsDown(alternate));
}

// Unlike the pad test this does not look at chatWindowActive, so keyboard codes count during chat
// too. keys must have all 64 entries, as the alternate is read at index + 32.
bool Config::IsKeyDown(int index, const uint16_t* keys) const {
  if (keys == nullptr || !ValidButton(index)) return false;
  return BindingDown(GetInputTable(), keys, index);
}

bool Config::IsExpansionKeyDown(int device, int button) const {
  if (device < 0 || device >= 4 || !ValidButton(button)) return false;
  return BindingDown(GetInputTable(), controller.ExpansionKeys[device], button);
}
