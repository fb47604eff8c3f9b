#include "shell/startup_win.h"

#include <cstring>
#include <vector>

#include "shell/startup.h"

namespace {

HANDLE instanceMutex = nullptr;

// Registry buffers: names and data of up to 1024 bytes.
constexpr DWORD kRegistryBufferSize = 1024;

unsigned char LowerAscii(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

// Case-blind search of an ASCII needle in registry data that need not be
// terminated.
bool DataContainsIgnoringCase(const BYTE* data, DWORD size, const char* needle) {
  size_t n = std::strlen(needle);
  for (size_t i = 0; i + n <= size; i++) {
    size_t j = 0;
    while (j < n && LowerAscii(data[i + j]) == LowerAscii(static_cast<unsigned char>(needle[j])))
      j++;
    if (j == n) return true;
  }
  return false;
}

// A hijacked exe open command: the default value of the exe file class
// holds more than 8 bytes.
int CountExeOpenCommand(HKEY classesRoot) {
  HKEY key;
  if (RegOpenKeyExA(classesRoot, "exefile\\shell\\open\\command", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return 0;
  DWORD size = 0;
  LONG status = RegQueryValueExA(key, nullptr, nullptr, nullptr, nullptr, &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && size > 8 ? 1 : 0;
}

// The shell-extension server that one worm registers.
int CountShellExtension(HKEY classesRoot) {
  HKEY key;
  if (RegOpenKeyExA(classesRoot,
                    "CLSID\\{E6FB5E20-DE35-11CF-9C87-00AA005127ED}\\InProcServer32", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return 0;
  int found = 0;
  std::vector<char> name(kRegistryBufferSize);
  std::vector<BYTE> data(kRegistryBufferSize);
  for (DWORD index = 0;; index++) {
    DWORD nameSize = kRegistryBufferSize;
    DWORD dataSize = kRegistryBufferSize;
    LONG status = RegEnumValueA(key, index, name.data(), &nameSize, nullptr, nullptr,
                                data.data(), &dataSize);
    if (status == ERROR_MORE_DATA) continue;  // too long to be the one looked for
    if (status != ERROR_SUCCESS) break;
    if (DataContainsIgnoringCase(data.data(), dataSize, "shimgapi.dll")) {
      found = 1;
      break;
    }
  }
  RegCloseKey(key);
  return found;
}

// Sum of the names under a key of the machine that match the malware list
// for `kind`: the key's value names, or with `subkeys` its subkey names;
// -1 when the key cannot be opened.
int CountMatchingNames(HKEY localMachine, const char* path, bool subkeys, int kind) {
  HKEY key;
  if (RegOpenKeyExA(localMachine, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  int count = 0;
  std::vector<char> name(kRegistryBufferSize);
  for (DWORD index = 0;; index++) {
    DWORD nameSize = kRegistryBufferSize;
    LONG status =
        subkeys
            ? RegEnumKeyExA(key, index, name.data(), &nameSize, nullptr, nullptr, nullptr, nullptr)
            : RegEnumValueA(key, index, name.data(), &nameSize, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) break;
    count += MatchMalwareName(name.data(), kind);
  }
  RegCloseKey(key);
  return count;
}

int CountRunValues(HKEY localMachine) {
  return CountMatchingNames(localMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                            false, kMalwareRunValue);
}

int CountServices(HKEY localMachine) {
  return CountMatchingNames(localMachine, "System\\CurrentControlSet\\Services", true,
                            kMalwareService);
}

}  // namespace

int GetOsPlatform() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info;
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
  BOOL ok = GetVersionExA(&info);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
  if (!ok) return 0;
  if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) return 1;
  if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) return 0;
  return -1;
}

int MalwareTraceCountIn(HKEY classesRoot, HKEY localMachine, int platform) {
  if (platform < 0) return -1;
  int count = CountExeOpenCommand(classesRoot) + CountShellExtension(classesRoot);
  int names = CountRunValues(localMachine);
  if (names >= 0 && platform != 0) {
    int services = CountServices(localMachine);
    names = services < 0 ? -1 : names + services;
  }
  return count + names;
}

int MalwareTraceCount() {
  return MalwareTraceCountIn(HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE, GetOsPlatform());
}

bool RunStartupMalwareCheck() {
  if (MalwareTraceCount() <= 0) return true;
  bool japanese = GetUserDefaultLCID() == 1041;
  int answer = MessageBoxA(nullptr, japanese ? kMalwareWarningTextJapanese : kMalwareWarningText,
                           japanese ? kMalwareWarningTitleJapanese : kMalwareWarningTitle,
                           MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
  return answer != IDNO;
}

bool HandOffToRunningInstance(const std::string& argument, int doubleExecute) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, kInstanceMutexName);
  bool otherInstance = false;
  if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    mutex = nullptr;
    otherInstance = true;
  }
  instanceMutex = mutex;
  if (!otherInstance || doubleExecute == 0) return false;

  HWND window = FindRunningMainWindow();
  if (window == nullptr) return false;

  // The window in use comes forward: a dialog of the running program when
  // one is up (the main window is then disabled under it), else the main
  // window itself. Raising the disabled main window would hide the dialog
  // behind it. A window that is the active one already is not raised again
  // by its activation, though another program's window may lie over it.
  const HWND inUse = GetLastActivePopup(window);
  SetForegroundWindow(inUse);
  SetWindowPos(inUse, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (!argument.empty()) {
    std::string text = HandOffText(argument);
    COPYDATASTRUCT data = {};
    data.dwData = 0;
    data.cbData = static_cast<DWORD>(text.size() + 1);
    data.lpData = const_cast<char*>(text.c_str());
    SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  }
  return true;
}

HWND FindRunningMainWindow() {
  HWND window = nullptr;
  while ((window = FindWindowExA(nullptr, window, kMainWindowClass, nullptr)) != nullptr) {
    char title[256] = {};
    GetWindowTextA(window, title, sizeof title - 1);
    if (IsOwnWindowTitle(title)) return window;
  }
  return nullptr;
}

HANDLE InstanceMutex() { return instanceMutex; }

void ReleaseInstanceMutex() {
  if (instanceMutex == nullptr) return;
  ReleaseMutex(instanceMutex);
  CloseHandle(instanceMutex);
  instanceMutex = nullptr;
}
