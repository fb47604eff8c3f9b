// The input object under wine: the keyboard device is created and polled,
// and a key sent to the window through the X server reaches the input table.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/host_mouse.h"
#include "media/dinput_win.h"
#include "tests/media/test_window_win.h"

namespace {

using media_test::FirstReport;
using media_test::PumpMessages;
using media_test::reported;
using media_test::TestWindow;

class DirectInputTest : public testing::Test {
 protected:
  void SetUp() override {
    reported.clear();
    CDirectInput::SetErrorReporter(media_test::CaptureReport);
    std::snprintf(title_, sizeof title_, "QxDirectInputTest %lu", GetCurrentProcessId());
    testWindow_ = std::make_unique<TestWindow>("QxDirectInputTest", title_, 40, 40, 320, 240);
    window_ = testWindow_->hwnd();
    instance_ = testWindow_->instance();
    ASSERT_NE(window_, nullptr) << "no window: is there an X display?";
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    PumpMessages();
  }
  void TearDown() override {
    CDirectInput::SetErrorReporter(nullptr);
    testWindow_.reset();
    PumpMessages();
  }

  std::unique_ptr<TestWindow> testWindow_;
  HINSTANCE instance_ = nullptr;
  HWND window_ = nullptr;
  char title_[64] = {};
};

int DownCount(const InputState& state) {
  int n = 0;
  for (uint8_t b : state.code) n += b != 0;
  return n;
}

TEST_F(DirectInputTest, WithoutDevicesPollOnlyClears) {
  CDirectInput input;
  EXPECT_FALSE(input.HasDirectInput());
  std::memset(GetInputTable().code, 0x80, sizeof GetInputTable().code);
  input.Poll();
  EXPECT_EQ(DownCount(input.State()), 0);
  input.AcquireAll();  // nothing to acquire: no effect
  input.UnacquireAll();
  EXPECT_STREQ(CDirectInput::GetInputName(0x1E), "A");
  EXPECT_STREQ(CDirectInput::GetInputName(256 + 64 + 20), "J:1 B:04");
  EXPECT_EQ(CDirectInput::GetInputName(0x3A), nullptr);
}

TEST_F(DirectInputTest, KeyboardDeviceIsCreatedAndPolled) {
  CDirectInput input;
  ASSERT_EQ(input.Init(window_, instance_), 1) << FirstReport();
  EXPECT_TRUE(reported.empty());
  EXPECT_TRUE(input.HasDirectInput());
  EXPECT_TRUE(input.HasKeyboard());
  // Wine offers no game controllers here; whatever it lists stays in the table.
  EXPECT_GE(input.controllerCount, 0);
  for (int slot = 0; slot < kJoystickCount; ++slot) {
    if (!input.HasController(slot)) {
      EXPECT_EQ(input.deviceName[slot][0], '\0');
    }
  }
  std::memset(GetInputTable().code, 0x80, sizeof GetInputTable().code);
  input.Poll();
  EXPECT_EQ(DownCount(input.State()), 0) << "keys down with nobody typing";
  input.UnacquireAll();
  input.Poll();  // re-acquires the keyboard by itself: its window is in front
  input.AcquireAll();
  input.Release();
  EXPECT_FALSE(input.HasDirectInput());
  EXPECT_FALSE(input.HasKeyboard());
  input.Poll();
  EXPECT_EQ(DownCount(input.State()), 0);
}

// Runs an X program from the wine process. Wine starts Unix programs but
// gives no exit code for them, so callers wait for the effect instead.
bool StartUnixProgram(const std::string& commandLine) {
  std::vector<char> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back('\0');
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return false;
  }
  if (pi.hThread) CloseHandle(pi.hThread);
  if (pi.hProcess) CloseHandle(pi.hProcess);
  return true;
}

// Polls until the code reaches `down`, at most about 15 s.
bool WaitForCode(CDirectInput& input, int code, bool down) {
  for (int i = 0; i < 1500; ++i) {
    PumpMessages();
    input.Poll();
    if ((input.State().code[code] != 0) == down) return true;
    Sleep(10);
  }
  return false;
}

TEST_F(DirectInputTest, KeySentToTheWindowReachesTheTable) {
  const char* xdotool = "/usr/bin/xdotool";
  if (GetFileAttributesA(xdotool) == INVALID_FILE_ATTRIBUTES &&
      GetFileAttributesA("Z:\\usr\\bin\\xdotool") == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "xdotool is not installed: the key test is skipped";
  }
  CDirectInput input;
  ASSERT_EQ(input.Init(window_, instance_), 1);
  input.AcquireAll();

  // Focus our window (found by its unique title), then hold the A key down.
  std::string find = std::string(xdotool) + " search --sync --onlyvisible --name \"" + title_ +
                     "\" windowfocus --sync";
  ASSERT_TRUE(StartUnixProgram(find + " keydown a")) << "cannot start xdotool";
  ASSERT_TRUE(WaitForCode(input, 0x1E, true)) << "the A key never reached the input table";
  EXPECT_EQ(input.State().code[0x1E], 0x80);
  EXPECT_EQ(input.State().code[0x30], 0);  // B stays up

  ASSERT_TRUE(StartUnixProgram(find + " keyup a"));
  EXPECT_TRUE(WaitForCode(input, 0x1E, false)) << "the A key never came back up";

  // The right Ctrl key sets both Ctrl bytes.
  ASSERT_TRUE(StartUnixProgram(find + " keydown Control_R"));
  ASSERT_TRUE(WaitForCode(input, 0x9D, true)) << "right Ctrl never arrived";
  EXPECT_EQ(input.State().code[0x1D], 0x80);
  ASSERT_TRUE(StartUnixProgram(find + " keyup Control_R"));
  EXPECT_TRUE(WaitForCode(input, 0x9D, false));
  EXPECT_EQ(input.State().code[0x1D], 0);
}

// Keys typed into another program's window (here wine's notepad) are not
// the game's or the shortcut keys': with that window in front the poll for
// the main window reads no keyboard, not even the Ctrl key, which the
// system's key state reports whoever has the focus; and the keyboard the
// main window let go when it lost the front stays so in every poll.
TEST_F(DirectInputTest, KeysTypedIntoAnotherProgramDoNotCount) {
  const char* xdotool = "/usr/bin/xdotool";
  if (GetFileAttributesA("Z:\\usr\\bin\\xdotool") == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "xdotool is not installed: the key test is skipped";
  }
  CDirectInput input;
  ASSERT_EQ(input.Init(window_, instance_), 1);
  input.AcquireAll();

  char notepad[MAX_PATH] = {};
  GetSystemDirectoryA(notepad, sizeof notepad);
  std::string commandLine = std::string("\"") + notepad + "\\notepad.exe\"";
  std::vector<char> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back('\0');
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION other = {};
  ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &si, &other))
      << "cannot start notepad";
  CloseHandle(other.hThread);
  WaitForInputIdle(other.hProcess, 10000);
  std::string find =
      std::string(xdotool) + " search --sync --onlyvisible --name \"Notepad\" windowfocus --sync";
  input.UnacquireAll();  // as the main window does when it loses the front
  ASSERT_TRUE(StartUnixProgram(find + " keydown Control_R keydown a")) << "cannot start xdotool";
  // The raw poll sees Ctrl: it is held.
  const bool held = WaitForCode(input, 0x9D, true);
  HWND front = GetForegroundWindow();
  DWORD frontProcess = 0;
  GetWindowThreadProcessId(front, &frontProcess);
  bool aHeld = false;
  if (held && frontProcess == other.dwProcessId) {
    // A second and a half: the held A's repeats arrive meanwhile.
    for (int i = 0; i < 75; ++i) {
      PumpMessages();
      EXPECT_TRUE(input.PollForMainWindow(window_));
      EXPECT_EQ(input.State().code[0x9D], 0) << "poll " << i;
      EXPECT_EQ(input.State().code[0x1D], 0) << "poll " << i;
      EXPECT_EQ(input.State().code[0x1E], 0) << "poll " << i;
      input.Poll();
      EXPECT_EQ(input.State().code[0x1E], 0) << "poll " << i << " took the released keyboard back";
      Sleep(20);
    }
    // Acquired, the keyboard reads in the background: A was held all along.
    input.AcquireAll();
    aHeld = WaitForCode(input, 0x1E, true);
  }
  StartUnixProgram(find + " keyup a keyup Control_R");
  const bool released = WaitForCode(input, 0x9D, false);
  TerminateProcess(other.hProcess, 0);
  WaitForSingleObject(other.hProcess, 10000);
  CloseHandle(other.hProcess);
  ASSERT_TRUE(held) << "right Ctrl never arrived";
  EXPECT_TRUE(released) << "right Ctrl never came back up";
  EXPECT_EQ(frontProcess, other.dwProcessId) << "notepad did not come to the front";
  EXPECT_TRUE(aHeld) << "the A key held in notepad never showed";
}

// The pointing controllers read the mouse buttons through the reader the
// input object installs while it exists.
TEST_F(DirectInputTest, MouseButtonsReachThePointingControllers) {
  const char* xdotool = "/usr/bin/xdotool";
  if (GetFileAttributesA("Z:\\usr\\bin\\xdotool") == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "xdotool is not installed: the mouse test is skipped";
  }
  auto waitLeft = [](bool down) {
    for (int i = 0; i < 100; i++) {
      PumpMessages();
      if (ReadMouseButtons().left == down) return true;
      Sleep(50);
    }
    return false;
  };
  std::string find = std::string(xdotool) + " search --sync --onlyvisible --name \"" + title_ +
                     "\" windowfocus --sync mousemove --window %1 100 100";
  {
    CDirectInput input;
    ASSERT_TRUE(StartUnixProgram(find + " mousedown 1")) << "cannot start xdotool";
    EXPECT_TRUE(waitLeft(true)) << "the left button never showed";
    EXPECT_FALSE(ReadMouseButtons().right);
    ASSERT_TRUE(StartUnixProgram(find + " mouseup 1"));
    EXPECT_TRUE(waitLeft(false)) << "the left button never came back up";
    ASSERT_TRUE(StartUnixProgram(find + " mousedown 1"));
    EXPECT_TRUE(waitLeft(true));
  }
  // Without the input object no button is read, held or not.
  EXPECT_FALSE(ReadMouseButtons().left);
  // The button goes up again before the window goes (xdotool waits for it).
  CDirectInput input;
  ASSERT_TRUE(StartUnixProgram(find + " mouseup 1"));
  EXPECT_TRUE(waitLeft(false));
}

}  // namespace

namespace {

int hookCalls = 0;
int hookCallsAlone = 0;

void CountWhetherAlone(CDirectInput& input) {
  ++hookCalls;
  if (input.DevicesBusy()) ++hookCallsAlone;
}

}  // namespace

// The emulation thread's poll acquires a lost device while the window
// acquires and releases them on activation: every call that touches the
// devices holds them alone, so no other thread is inside one meanwhile.
TEST_F(DirectInputTest, DeviceCallsHoldTheDevicesAlone) {
  CDirectInput input;
  ASSERT_EQ(input.Init(window_, instance_), 1) << FirstReport();
  struct Call {
    const char* name;
    void (*run)(CDirectInput&);
  };
  const Call calls[] = {
      {"Poll", [](CDirectInput& i) { i.Poll(); }},
      {"PollForMainWindow", [](CDirectInput& i) { i.PollForMainWindow(nullptr); }},
      {"AcquireAll", [](CDirectInput& i) { i.AcquireAll(); }},
      {"UnacquireAll", [](CDirectInput& i) { i.UnacquireAll(); }},
      {"Release", [](CDirectInput& i) { i.Release(); }},
  };
  CDirectInput::SetDeviceHook(&CountWhetherAlone);
  for (const Call& call : calls) {
    SCOPED_TRACE(call.name);
    hookCalls = hookCallsAlone = 0;
    call.run(input);
    EXPECT_GE(hookCalls, 1);
    EXPECT_EQ(hookCallsAlone, hookCalls);
  }
  CDirectInput::SetDeviceHook(nullptr);
  EXPECT_FALSE(input.DevicesBusy());
}

// While another window of the program is in front, the game's poll leaves
// the table alone (a key-binding dialog may be reading it) and reports it;
// ClearKeyboard then hides the keyboard from a game that runs on.
TEST_F(DirectInputTest, AnotherWindowOfTheProgramKeepsTheKeyboard) {
  CDirectInput input;
  ASSERT_EQ(input.Init(window_, instance_), 1) << FirstReport();
  media_test::TestWindow other("QxDirectInputOther", "QxDirectInputOther", 80, 80, 200, 100);
  ASSERT_NE(other.hwnd(), nullptr);
  ShowWindow(other.hwnd(), SW_SHOW);
  SetForegroundWindow(other.hwnd());
  PumpMessages();
  if (GetForegroundWindow() != other.hwnd()) GTEST_SKIP() << "the window could not be brought to the front";

  InputState& table = GetInputTable();
  std::memset(table.code, 0x80, sizeof table.code);
  EXPECT_FALSE(input.PollForMainWindow(window_));
  EXPECT_EQ(DownCount(table), kInputCodeCount) << "the table is left alone";
  input.ClearKeyboard();
  EXPECT_EQ(DownCount(table), kInputCodeCount - 256) << "only the keyboard part is cleared";
  // The front window is the main window: the poll reads the devices.
  EXPECT_TRUE(input.PollForMainWindow(other.hwnd()));
  EXPECT_EQ(table.code[0x1E], 0);
  // No main window (a tool): nothing is held back.
  std::memset(table.code, 0x80, sizeof table.code);
  EXPECT_TRUE(input.PollForMainWindow(nullptr));
}
