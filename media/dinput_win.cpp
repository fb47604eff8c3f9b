#define DIRECTINPUT_VERSION 0x0800
#include "media/dinput_win.h"

#include <dinput.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "base/com_win.h"
#include "base/config.h"
#include "media/directx_win.h"
#include "media/mouse_buttons_win.h"

static_assert(sizeof(JoystickReading) == sizeof(DIJOYSTATE), "joystick state layout");
static_assert(offsetof(JoystickReading, hat) == offsetof(DIJOYSTATE, rgdwPOV), "hat offset");
static_assert(offsetof(JoystickReading, button) == offsetof(DIJOYSTATE, rgbButtons), "button offset");

namespace {

CDirectInput::ErrorReporter errorReporter = dx::ShowErrorBox;
CDirectInput::DeviceHook deviceHook = nullptr;

// A controller whose input was taken away (lost) or that was never acquired
// is acquired again before one more try: controllers read in the background.
bool NeedsAcquire(HRESULT hr) { return hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED; }

}  // namespace

void CDirectInput::SetErrorReporter(ErrorReporter reporter) {
  errorReporter = reporter ? reporter : dx::ShowErrorBox;
}

CDirectInput::CDirectInput() {
  comTaken_ = ComInit() == S_OK;
  GetInputTable().Clear();
  // The pointing controllers read the mouse buttons through the same object.
  SetMouseButtonReader(ReadWindowsMouseButtons);
}

CDirectInput::~CDirectInput() {
  SetMouseButtonReader(nullptr);
  Release();
  if (comTaken_) ComUninit();
}

bool CDirectInput::HasController(int slot) const {
  return slot >= 0 && slot < kJoystickCount && controllers_[slot] != nullptr;
}

int CDirectInput::Init(HWND window, HINSTANCE instance) {
  std::lock_guard<std::mutex> hold(deviceLock_);
  const char* failure = nullptr;
  do {
    void* created = nullptr;
    if (FAILED(DirectInput8Create(instance, DIRECTINPUT_VERSION, IID_IDirectInput8A, &created,
                                  nullptr))) {
      failure = "CDirectInput:DirectInput8Create failed.";
      break;
    }
    directInput_ = static_cast<IDirectInput8A*>(created);

    if (FAILED(directInput_->CreateDevice(GUID_SysKeyboard, &keyboard_, nullptr))) {
      keyboard_ = nullptr;
      failure = "CDirectInput:CreateDevice failed.";
      break;
    }
    if (FAILED(keyboard_->SetDataFormat(&c_dfDIKeyboard))) {
      failure = "CDirectInput:SetDataFormat failed.";
      break;
    }
    if (FAILED(keyboard_->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND))) {
      failure = "CDirectInput:SetCooperativeLevel failed.";
      break;
    }
    keyboard_->Acquire();  // the main window acquires it again whenever it is activated

    controllerCount = 0;
    directInput_->EnumDevices(DI8DEVCLASS_GAMECTRL, EnumControllerCallback, this,
                              DIEDFL_ATTACHEDONLY);
    if (controllerCount != 0) {
      for (IDirectInputDevice8A* device : controllers_) {
        if (device &&
            FAILED(device->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND))) {
          failure = "CDirectInput:SetCooperativeLevel failed.";
          break;
        }
      }
    }
  } while (false);

  if (failure) {
    ReleaseDevices();
    errorReporter(window, failure);
    return 0;
  }
  return 1;
}

BOOL CALLBACK CDirectInput::EnumControllerCallback(const DIDEVICEINSTANCEA* instance,
                                                   void* context) {
  return static_cast<CDirectInput*>(context)->AddController(instance);
}

BOOL CDirectInput::AddController(const DIDEVICEINSTANCEA* instance) {
  IDirectInputDevice8A* device = nullptr;
  if (FAILED(directInput_->CreateDevice(instance->guidInstance, &device, nullptr))) {
    return DIENUM_STOP;
  }
  if (FAILED(device->SetDataFormat(&c_dfDIJoystick))) {
    device->Release();
    return DIENUM_STOP;
  }
  DIPROPDWORD id = {};
  bool noJoystickId = config.general.NoJoystickID != 0;
  if (!noJoystickId) {
    id.diph.dwSize = sizeof id;
    id.diph.dwHeaderSize = sizeof id.diph;
    id.diph.dwHow = DIPH_DEVICE;
    if (FAILED(device->GetProperty(DIPROP_JOYSTICKID, &id.diph))) {
      device->Release();
      return DIENUM_STOP;
    }
  }
  int slot = ControllerSlot(noJoystickId, controllerCount, id.dwData);
  // Two devices claiming one slot would leak the first: the later one is
  // ignored like a slot past the table.
  if (slot < 0 || controllers_[slot]) {
    device->Release();
    ++controllerCount;
    return DIENUM_CONTINUE;
  }
  controllers_[slot] = device;

  static const DWORD kAxes[] = {DIJOFS_X,  DIJOFS_Y,  DIJOFS_Z,         DIJOFS_RX,
                                DIJOFS_RY, DIJOFS_RZ, DIJOFS_SLIDER(0), DIJOFS_SLIDER(1)};
  for (DWORD offset : kAxes) {
    DIPROPRANGE range = {};
    range.diph.dwSize = sizeof range;
    range.diph.dwHeaderSize = sizeof range.diph;
    range.diph.dwObj = offset;
    range.diph.dwHow = DIPH_BYOFFSET;
    range.lMin = -kAxisRange;
    range.lMax = kAxisRange;
    device->SetProperty(DIPROP_RANGE, &range.diph);  // a device without the axis refuses
  }
  std::snprintf(deviceName[slot], kDeviceNameSize, "%s", instance->tszInstanceName);
  ++controllerCount;
  return DIENUM_CONTINUE;
}

namespace {

// A window of this program is in the foreground.
bool ProgramInFront() {
  HWND front = GetForegroundWindow();
  DWORD process = 0;
  if (front != nullptr) GetWindowThreadProcessId(front, &process);
  return front != nullptr && process == GetCurrentProcessId();
}

}  // namespace

void CDirectInput::Poll() {
  std::lock_guard<std::mutex> hold(deviceLock_);
  ReadDevices(GetInputTable(), ProgramInFront());
}

void CDirectInput::ReadDevices(InputState& state, bool programInFront) {
  if (deviceHook) deviceHook(*this);
  state.Clear();
  if (!directInput_) return;
  ReadKeyboard(state, programInFront);
  for (int slot = 0; slot < kJoystickCount; ++slot) {
    if (controllers_[slot]) ReadController(slot, state);
  }
}

namespace {

enum class KeyboardOwner { kMainWindow, kOtherWindowOfProgram, kOtherProgram };

// Who the keys typed now are meant for: the window in the foreground. Keys
// typed into another program (another copy of this one included) or with no
// window active are nobody's here. Without a main window (a tool) nothing is
// held back.
KeyboardOwner FindKeyboardOwner(HWND mainWindow) {
  if (mainWindow == nullptr) return KeyboardOwner::kMainWindow;
  HWND front = GetForegroundWindow();
  if (front == mainWindow) return KeyboardOwner::kMainWindow;
  DWORD process = 0;
  if (front != nullptr) GetWindowThreadProcessId(front, &process);
  return front != nullptr && process == GetCurrentProcessId() ? KeyboardOwner::kOtherWindowOfProgram
                                                              : KeyboardOwner::kOtherProgram;
}

}  // namespace

bool CDirectInput::PollForMainWindow(HWND mainWindow) {
  std::lock_guard<std::mutex> hold(deviceLock_);
  const KeyboardOwner owner = FindKeyboardOwner(mainWindow);
  if (owner == KeyboardOwner::kOtherWindowOfProgram) {
    gate_.Lose();
    return false;
  }
  InputState& state = GetInputTable();
  ReadDevices(state, owner == KeyboardOwner::kMainWindow);
  // Controllers count in the background; the keyboard only in front.
  gate_.Apply(owner == KeyboardOwner::kMainWindow, state);
  return true;
}

void CDirectInput::ClearKeyboard() {
  std::lock_guard<std::mutex> hold(deviceLock_);
  gate_.Apply(false, GetInputTable());
}

void CDirectInput::LoseKeyboard() {
  std::lock_guard<std::mutex> hold(deviceLock_);
  gate_.Lose();
}

void CDirectInput::SetDeviceHook(DeviceHook hook) { deviceHook = hook; }

DWORD WINAPI CDirectInput::TryDevices(LPVOID context) {
  auto* self = static_cast<CDirectInput*>(context);
  if (!self->deviceLock_.try_lock()) return 1;
  self->deviceLock_.unlock();
  return 0;
}

bool CDirectInput::DevicesBusy() {
  HANDLE asker = CreateThread(nullptr, 0, &CDirectInput::TryDevices, this, 0, nullptr);
  if (asker == nullptr) return false;
  WaitForSingleObject(asker, INFINITE);
  DWORD code = 0;
  GetExitCodeThread(asker, &code);
  CloseHandle(asker);
  return code == 1;
}

void CDirectInput::ReadKeyboard(InputState& state, bool programInFront) {
  uint8_t keys[256];
  bool read = false;
  if (keyboard_) {
    HRESULT hr = keyboard_->GetDeviceState(sizeof keys, keys);
    // A lost keyboard is taken back here. One that is not acquired (the
    // main window let it go when another program took the foreground) only
    // while this program is in front again, or the keys typed into the
    // other program would reach this one.
    if (hr == DIERR_INPUTLOST || (hr == DIERR_NOTACQUIRED && programInFront)) {
      keyboard_->Acquire();
      hr = keyboard_->GetDeviceState(sizeof keys, keys);
    }
    read = SUCCEEDED(hr);
  }
  MapKeyboardState(read ? keys : nullptr, (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0, state);
}

void CDirectInput::ReadController(int slot, InputState& state) {
  IDirectInputDevice8A* device = controllers_[slot];
  HRESULT hr = device->Poll();
  if (NeedsAcquire(hr)) {
    device->Acquire();
    device->Poll();
  }
  DIJOYSTATE js;
  bool read = SUCCEEDED(device->GetDeviceState(sizeof js, &js));
  JoystickReading reading;
  if (read) std::memcpy(&reading, &js, sizeof reading);
  MapJoystickState(slot, read ? &reading : nullptr, axisDisable[slot], state, axes[slot]);
}

void CDirectInput::AcquireAll() {
  std::lock_guard<std::mutex> hold(deviceLock_);
  if (deviceHook) deviceHook(*this);
  if (!directInput_) return;
  if (keyboard_) keyboard_->Acquire();
  for (IDirectInputDevice8A* device : controllers_) {
    if (device) device->Acquire();
  }
}

void CDirectInput::UnacquireAll() {
  std::lock_guard<std::mutex> hold(deviceLock_);
  if (deviceHook) deviceHook(*this);
  if (!directInput_) return;
  if (keyboard_) keyboard_->Unacquire();
  for (IDirectInputDevice8A* device : controllers_) {
    if (device) device->Unacquire();
  }
}

void CDirectInput::Release() {
  std::lock_guard<std::mutex> hold(deviceLock_);
  if (deviceHook) deviceHook(*this);
  ReleaseDevices();
}

void CDirectInput::ReleaseDevices() {
  for (IDirectInputDevice8A*& device : controllers_) {
    if (device) device->Unacquire();
    dx::Release(device);
  }
  if (keyboard_) keyboard_->Unacquire();
  dx::Release(keyboard_);
  dx::Release(directInput_);
}
