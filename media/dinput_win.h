// The input object: the system keyboard and up to 16 game controllers read
// through DirectInput 8 into the process-wide input table
// (media/input_state.h).
#pragma once
#include <windows.h>

#include <cstdint>
#include <mutex>

#include "media/input_map.h"
#include "media/key_names.h"
#include "media/input_state.h"

struct IDirectInput8A;
struct IDirectInputDevice8A;
struct DIDEVICEINSTANCEA;

constexpr int kDeviceNameSize = 260;

class CDirectInput {
 public:
  // Takes a COM reference; no devices yet.
  CDirectInput();
  // Releases the devices and gives the COM reference back.
  virtual ~CDirectInput();
  CDirectInput(const CDirectInput&) = delete;
  CDirectInput& operator=(const CDirectInput&) = delete;

  // Creates DirectInput, the keyboard device and one device per attached
  // game controller. 1 on success; on failure everything is released, the
  // error is shown in a box titled "ERROR" and 0 is returned.
  int Init(HWND window, HINSTANCE instance);
  // Rewrites the input table from the devices; without DirectInput it only
  // clears it. A lost device is re-acquired here, and so is a controller
  // that is not acquired; a keyboard released by UnacquireAll only while a
  // window of this program is in the foreground.
  void Poll();
  // The poll of the game and the shortcut keys (the emulation thread, the
  // shortcut thread), through the keyboard gate: false, with the table left
  // alone, while another window of this program is in the foreground (a
  // key-binding dialog may be reading the table); true after a poll whose
  // keyboard part is empty while another program's window (or none) is in
  // the foreground, and whose keys held since the main window got the
  // keyboard back are masked. Controllers count in either case.
  bool PollForMainWindow(HWND mainWindow);
  // Clears the keyboard part of the table: a game that runs while another
  // window of the program has the keyboard sees no key.
  void ClearKeyboard();
  // The main window lost the keyboard to another window of the program.
  void LoseKeyboard();
  // The display name of an InputCode (see InputCodeName).
  static const char* GetInputName(unsigned code) { return InputCodeName(code); }
  // Main window activation and deactivation.
  void AcquireAll();
  void UnacquireAll();
  void Release();

  // Tests: a hook called inside every call that touches the devices
  // (null: none), and whether a call is inside (asked from a thread of its
  // own, which never waits).
  using DeviceHook = void (*)(CDirectInput& input);
  static void SetDeviceHook(DeviceHook hook);
  bool DevicesBusy();

  bool HasDirectInput() const { return directInput_ != nullptr; }
  bool HasKeyboard() const { return keyboard_ != nullptr; }
  bool HasController(int slot) const;
  const InputState& State() const { return GetInputTable(); }

  // How set-up errors reach the user: a message box titled "ERROR" unless a
  // test puts its own reporter in (null restores the box).
  using ErrorReporter = void (*)(HWND owner, const char* text);
  static void SetErrorReporter(ErrorReporter reporter);

  // Controllers enumerated at Init, those that were dropped included.
  int controllerCount = 0;
  // Raw axes of the last poll, per controller slot (joystick-axis dialog).
  JoystickAxes axes[kJoystickCount] = {};
  // The DirectInput instance name of each controller slot.
  char deviceName[kJoystickCount][kDeviceNameSize] = {};
  // Per controller slot, JoystickAxisBit bits of axes that never count;
  // copied from the General setting "JoyAxisSetting" by the main window.
  uint16_t axisDisable[kJoystickCount] = {};

 private:
  static BOOL CALLBACK EnumControllerCallback(const DIDEVICEINSTANCEA* instance, void* context);
  BOOL AddController(const DIDEVICEINSTANCEA* instance);
  static DWORD WINAPI TryDevices(LPVOID self);
  void ReleaseDevices();
  void ReadDevices(InputState& state, bool programInFront);
  void ReadKeyboard(InputState& state, bool programInFront);
  void ReadController(int slot, InputState& state);

  IDirectInput8A* directInput_ = nullptr;
  IDirectInputDevice8A* keyboard_ = nullptr;
  IDirectInputDevice8A* controllers_[kJoystickCount] = {};
  bool comTaken_ = false;
  // The emulation thread acquires a lost device inside its poll while the
  // user-interface thread acquires or releases them on activation: one at
  // a time touches the devices.
  std::mutex deviceLock_;
  KeyboardGate gate_;
};
