// Drives the real program: each test copies Quenatrix.exe (and English.qlp)
// into a folder of its own, starts it, finds its window and drives it with
// window messages, then reads its settings file.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lang/resource_ids.h"
#include "shell/startup.h"
#include "tests/base/scratch_folder_win.h"

namespace {

// The main window's test query (WM_APP + 0x7F0) and its items.
constexpr UINT kQuery = WM_APP + 0x7F0;
// Sent as plain numbers to another process, so they must match what the main window's handler
// expects. The tests read emulation state 0 as no game, 1 as running and 2 as paused.
enum Query : int {
  kEmulationState = 0,
  kPauseCount = 1,
  kFullScreen = 2,
  kMaximized = 3,
  kMenuVisible = 4,
  kHasMachine = 5,
};

// A folder of its own with a copy of the program, removed with its files.
class ProgramFolder : public qxtest::ScratchFolder {
 public:
  // Without the plug-in the program has no language file beside it, which is what the test of its
  // error message needs.
  explicit ProgramFolder(bool withPlugin = true) : ScratchFolder("qx-shell") {
    Copy("Quenatrix.exe");
    if (withPlugin) Copy("English.qlp");
  }
  void Copy(const char* file) {
    EXPECT_TRUE(CopyFileA((qxtest::ExeFolder() + file).c_str(), (path() + file).c_str(), FALSE))
        << file << " error " << GetLastError();
  }
  // A full path is needed: the profile functions look for a bare file name in the Windows folder.
  std::string Ini() const { return path() + "Quenatrix.ini"; }
  void SetInt(const char* section, const char* key, int value) const {
    WritePrivateProfileStringA(section, key, std::to_string(value).c_str(), Ini().c_str());
  }
  // The fallback comes back when the key is missing. Tests pass -1 so that a missing key is not
  // taken for a stored 0.
  int GetInt(const char* section, const char* key, int fallback) const {
    return static_cast<int>(GetPrivateProfileIntA(section, key, fallback, Ini().c_str()));
  }
  // False when the key is missing or when its stored size or checksum does not fit a RECT.
  bool GetRect(const char* section, const char* key, RECT* rect) const {
    return GetPrivateProfileStructA(section, key, rect, sizeof *rect, Ini().c_str()) != 0;
  }
  void SetRect(const char* section, const char* key, const RECT& rect) const {
    // The profile function takes a pointer to non-const data, hence the copy.
    RECT copy = rect;
    WritePrivateProfileStructA(section, key, &copy, sizeof copy, Ini().c_str());
  }
  // A cartridge (board 0, 16 KiB PRG, 8 KiB CHR) that loops forever.
  std::string WriteRom(const char* name) const {
    std::vector<uint8_t> image(16 + 16384 + 8192, 0);
    // One 16 KiB PRG bank and one 8 KiB CHR bank on board 0. The eight bytes not listed are zero,
    // so the header is not a dirty one.
    const uint8_t header[16] = {'N', 'E', 'S', 0x1A, 1, 1, 0, 0};
    std::memcpy(image.data(), header, sizeof header);
    uint8_t* prg = image.data() + 16;
    // The bank is seen at $C000: SEI lies there and the jump at $C001 goes to itself, so the game
    // runs on without ever ending.
    const uint8_t loop[] = {0x78, 0x4C, 0x01, 0xC0};  // SEI; JMP $C001
    std::memcpy(prg, loop, sizeof loop);
    // Offsets 0x3FFA-0x3FFF of the bank are $FFFA-$FFFF, the three vectors, each with its low byte
    // first.
    for (int v = 0x3FFA; v < 0x4000; v += 2) {  // NMI, reset and IRQ at $C000
      prg[v] = 0x00;
      prg[v + 1] = 0xC0;
    }
    std::string file = path() + name;
    FILE* f = std::fopen(file.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
      std::fwrite(image.data(), 1, image.size(), f);
      std::fclose(f);
    }
    return file;
  }
};

// What FindProcessWindow looks for, and its answer: found must start as null, because the callback
// writes it just on a match.
struct FindContext {
  DWORD pid;
  const char* className;
  const char* title;  // null: any
  HWND found;
};

// Returning TRUE goes on to the next window; FALSE ends the enumeration with the first one that
// fits process, class and title.
BOOL CALLBACK FindProcessWindow(HWND hwnd, LPARAM lParam) {
  auto* c = reinterpret_cast<FindContext*>(lParam);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != c->pid) return TRUE;
  char cls[64] = {};
  GetClassNameA(hwnd, cls, sizeof cls);
  if (std::strcmp(cls, c->className) != 0) return TRUE;
  if (c->title != nullptr) {
    char text[256] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    if (std::strcmp(text, c->title) != 0) return TRUE;
  }
  c->found = hwnd;
  return FALSE;
}

// Every child text of a window, joined by newlines.
BOOL CALLBACK CollectText(HWND hwnd, LPARAM lParam) {
  // Texts longer than 511 characters are cut. The caller's string is added to, so it should start
  // empty.
  char text[512] = {};
  GetWindowTextA(hwnd, text, sizeof text);
  *reinterpret_cast<std::string*>(lParam) += std::string(text) + "\n";
  return TRUE;
}

// Each search starts behind the window found last, and null starts at the top. It counts the
// windows of all processes, not just those this test started.
int CountMainWindows() {
  int count = 0;
  HWND w = nullptr;
  while ((w = FindWindowExA(nullptr, w, kMainWindowClass, nullptr)) != nullptr) count++;
  return count;
}

// Closes any program window a failed earlier run left behind.
void CloseStrayInstances() {
  HWND w;
  // Up to 20 messages 200 ms apart, about 4 s in all. They are posted, so a window that hangs
  // cannot block the test run.
  for (int i = 0; i < 20 && (w = FindWindowA(kMainWindowClass, nullptr)) != nullptr; i++) {
    PostMessageA(w, WM_CLOSE, 0, 0);
    Sleep(200);
  }
}

// Owns one started process. Call Start once, then WaitForMainWindow, and only then Send, Ask,
// Command or Close, which all need window_. The object closes the process handle at its end.
class Program {
 public:
  Program() = default;
  ~Program() {
    if (process_ != nullptr) {
      // Reached with a live process when an ASSERT left the test early. The program gets 10 s to
      // close by itself and is then ended by force. Tests declare the folder before the Program,
      // so this runs first and the folder can delete an exe that is no longer in use.
      if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        if (window_ != nullptr) PostMessageA(window_, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process_, 10000) == WAIT_TIMEOUT) TerminateProcess(process_, 99);
      }
      CloseHandle(process_);
    }
  }

  bool Start(const ProgramFolder& folder, const std::string& argument = "") {
    std::string exe = folder.path() + "Quenatrix.exe";
    // The exe path is quoted because it may contain spaces. The argument is added as it comes, so
    // a caller whose file name has a space must quote it.
    std::string commandLine = "\"" + exe + "\"";
    if (!argument.empty()) commandLine += " " + argument;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcess wants a writable command line that ends in a zero, so the string is copied and
    // the terminator added.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    if (!CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.path().c_str(), &si, &pi))
      return false;
    // Nothing uses the thread. The process handle is kept for the waits and the exit code.
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    pid_ = pi.dwProcessId;
    return true;
  }

  // A top-level window of the program's process, waited for up to 30 s.
  HWND WaitForWindow(const char* className, const char* title = nullptr) {
    // 300 rounds of 100 ms make the 30 s.
    for (int i = 0; i < 300; i++) {
      FindContext c = {pid_, className, title, nullptr};
      EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&c));
      // A window exists before it is shown, so one that is still hidden counts as not there yet.
      if (c.found != nullptr && IsWindowVisible(c.found)) return c.found;
      // This wait is also the pause between rounds. If the process ends meanwhile, no window can
      // come any more and the search gives up at once.
      if (WaitForSingleObject(process_, 100) != WAIT_TIMEOUT) return nullptr;
    }
    return nullptr;
  }
  // Leaves window_ null on failure, so tests assert on the result before they send anything.
  HWND WaitForMainWindow() {
    window_ = WaitForWindow(kMainWindowClass);
    return window_;
  }

  // Returns once the program has handled the message, so a following Ask sees its effect. After 20
  // s without an answer it records a failure and gives 0, and the test goes on.
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window_, message, wParam, lParam, SMTO_NORMAL, 20000, &result))
      ADD_FAILURE() << "no answer to message " << std::hex << message;
    return static_cast<LRESULT>(result);
  }
  int Ask(Query item) { return static_cast<int>(Send(kQuery, item)); }
  // Waits up to 10 s for a query to give the value.
  bool WaitFor(Query item, int value) {
    for (int i = 0; i < 100; i++) {
      if (Ask(item) == value) return true;
      Sleep(100);
    }
    return false;
  }
  // An lParam of 0 makes this a menu command. It waits for the handler, so a command that opens a
  // modal box has to be posted instead.
  void Command(int id) { Send(WM_COMMAND, id, 0); }

  // WM_CLOSE, then the process's exit code (or 999 when it does not end).
  DWORD Close() {
    PostMessageA(window_, WM_CLOSE, 0, 0);
    return WaitForExit();
  }
  DWORD WaitForExit(DWORD ms = 30000) {
    // 999 stands for a process that is still running after the wait; it is not one of the exit
    // codes the tests expect.
    if (WaitForSingleObject(process_, ms) != WAIT_OBJECT_0) return 999;
    DWORD code = 999;
    GetExitCodeProcess(process_, &code);
    return code;
  }

  HWND window() const { return window_; }
  DWORD pid() const { return pid_; }

 private:
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
  HWND window_ = nullptr;
};

RECT WindowRect(HWND w) {
  RECT r = {};
  GetWindowRect(w, &r);
  return r;
}

SIZE ClientSize(HWND w) {
  RECT r = {};
  GetClientRect(w, &r);
  // A client rectangle starts at 0,0, so right and bottom are its width and height.
  return SIZE{r.right, r.bottom};
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Describe(const RECT& r) {
  // Four 32-bit numbers of up to 11 characters and 7 signs make 51, so 96 is enough.
  char text[96];
  std::snprintf(text, sizeof text, "(%ld,%ld)-(%ld,%ld)", r.left, r.top, r.right, r.bottom);
  return text;
}

// Moves the window as a user's drag would: the move, then the end of the
// size-move loop, which the program takes as its normal rectangle.
void DragWindowTo(Program& p, int x, int y) {
  // The flags keep size and stacking order and do not activate the window, so the move changes its
  // position and nothing else.
  SetWindowPos(p.window(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  p.Send(WM_EXITSIZEMOVE);
}

class MainWindow : public ::testing::Test {
 protected:
  // A leftover instance would be counted by CountMainWindows, and a program started by the test
  // could hand over to it and end.
  void SetUp() override { CloseStrayInstances(); }
};

TEST_F(MainWindow, StartsWithThePluginAndClosesCleanly) {
  ProgramFolder folder;
  Program p;
  ASSERT_TRUE(p.Start(folder));
  ASSERT_NE(p.WaitForMainWindow(), nullptr);
  char title[256] = {};
  GetWindowTextA(p.window(), title, sizeof title);
  EXPECT_STREQ(title, "Quenatrix-T 0.97.1a");
  EXPECT_EQ(p.Ask(kMenuVisible), 1);
  EXPECT_EQ(p.Ask(kEmulationState), 0);
  EXPECT_EQ(p.Ask(kFullScreen), 0);
  // The default zoom: 256 x 224.
  SIZE client = ClientSize(p.window());
  EXPECT_EQ(client.cx, 256);
  EXPECT_EQ(client.cy, 224);
  // A copy-data text without its terminator is ignored.
  char rom[] = "C:\\x.nes";
  // strlen gives 8, the characters without the closing zero, so the program receives a text that
  // does not end.
  COPYDATASTRUCT data = {0, static_cast<DWORD>(std::strlen(rom)), rom};
  EXPECT_EQ(p.Send(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 0);
  // An ignored message must not have opened a game either.
  EXPECT_EQ(p.Ask(kHasMachine), 0);
  EXPECT_EQ(p.Close(), 0u);
  // The folder started without a settings file, so the program wrote this one itself.
  EXPECT_NE(GetFileAttributesA(folder.Ini().c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(MainWindow, WithoutAPluginItSaysSoAndEnds) {
  ProgramFolder folder(false);
  Program p;
  ASSERT_TRUE(p.Start(folder));
  // #32770 is the system's window class for dialogs, message boxes among them.
  HWND box = p.WaitForWindow("#32770", "Quenatrix");
  ASSERT_NE(box, nullptr) << "no message box";
  std::string texts;
  EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&texts));
  EXPECT_NE(texts.find("Language plug-in is not found."), std::string::npos) << texts;
  EXPECT_EQ(CountMainWindows(), 0);
  // The same message the box gets when the user presses OK.
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  // The program returns -1, which reads as 0xFFFFFFFF in the unsigned exit code.
  EXPECT_EQ(p.WaitForExit(), static_cast<DWORD>(-1));
  // Nothing was saved.
  EXPECT_EQ(GetFileAttributesA(folder.Ini().c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(MainWindow, SecondInstanceHandsItsArgumentToTheFirst) {
  ProgramFolder folder;
  // The space in the name checks that the path reaches the first instance in one piece.
  std::string rom = folder.WriteRom("handed over.nes");
  Program first;
  ASSERT_TRUE(first.Start(folder));
  ASSERT_NE(first.WaitForMainWindow(), nullptr);

  Program second;
  ASSERT_TRUE(second.Start(folder, "\"" + rom + "\""));
  // The second process hands its argument over and ends by itself, with success and without
  // leaving a window.
  EXPECT_EQ(second.WaitForExit(), 0u);
  EXPECT_EQ(CountMainWindows(), 1);
  // The first instance opened the file and runs it.
  EXPECT_TRUE(first.WaitFor(kHasMachine, 1));
  EXPECT_TRUE(first.WaitFor(kEmulationState, 1));
  char title[256] = {};
  // Reads the title for up to 5 s, since it may change a little after the game has started.
  for (int i = 0; i < 50; i++) {
    GetWindowTextA(first.window(), title, sizeof title);
    if (std::strstr(title, "handed over") != nullptr) break;
    Sleep(100);
  }
  EXPECT_NE(std::strstr(title, "handed over"), nullptr) << title;

  // Without an argument the second one only brings the first to the front.
  Program third;
  ASSERT_TRUE(third.Start(folder));
  EXPECT_EQ(third.WaitForExit(), 0u);
  EXPECT_EQ(CountMainWindows(), 1);
  EXPECT_EQ(first.Close(), 0u);
}

TEST_F(MainWindow, WithoutDoubleExecuteASecondInstanceRunsOn) {
  ProgramFolder folder;
  // With 0 the second start does not hand over to the first; both run with windows of their own.
  folder.SetInt("General", "DoubleExecute", 0);
  Program first;
  ASSERT_TRUE(first.Start(folder));
  ASSERT_NE(first.WaitForMainWindow(), nullptr);
  Program second;
  ASSERT_TRUE(second.Start(folder));
  ASSERT_NE(second.WaitForMainWindow(), nullptr);
  EXPECT_EQ(CountMainWindows(), 2);
  // The second one holds no mutex and releases none at its end.
  EXPECT_EQ(second.Close(), 0u);
  EXPECT_EQ(first.Close(), 0u);
}

TEST_F(MainWindow, ZoomSizesTheClientArea) {
  ProgramFolder folder;
  Program p;
  ASSERT_TRUE(p.Start(folder));
  ASSERT_NE(p.WaitForMainWindow(), nullptr);
  int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // A zoom value counts from 0: 0 is 256 x 224 and 3 is 1024 x 896. Going up and down tests
  // growing and shrinking, and 0 comes last because the stored value is compared with it below.
  for (int zoom : {2, 1, 3, 0}) {
    SIZE want = {(zoom + 1) * 256, (zoom + 1) * 224};
    // The window must fit the screen with its caption and menu.
    if (want.cy + 120 > screenHeight) continue;
    p.Command(IDM_ZOOM_FIRST + zoom);
    SIZE client = ClientSize(p.window());
    EXPECT_EQ(client.cx, want.cx) << "zoom " << zoom + 1;
    EXPECT_EQ(client.cy, want.cy) << "zoom " << zoom + 1;
  }
  EXPECT_EQ(p.Close(), 0u);
  EXPECT_EQ(folder.GetInt("General", "ScreenZoom", -1), 0);
}

TEST_F(MainWindow, AspectAndAllLineWidenTheZoom) {
  ProgramFolder folder;
  // Written before the start, as the program takes its settings from the file then.
  folder.SetInt("Graphics", "Aspect", 1);
  folder.SetInt("Graphics", "AllLine", 1);
  folder.SetInt("General", "ScreenZoom", 1);
  Program p;
  ASSERT_TRUE(p.Start(folder));
  ASSERT_NE(p.WaitForMainWindow(), nullptr);
  SIZE client = ClientSize(p.window());
  // Zoom 1 doubles the picture. With all 240 lines it is 480 high instead of 448, and the 4:3
  // aspect widens it from 512 to 480 x 4 / 3 = 640.
  EXPECT_EQ(client.cx, 640);
  EXPECT_EQ(client.cy, 480);
  EXPECT_EQ(p.Close(), 0u);
}

TEST_F(MainWindow, SettingsRoundTripThroughTheIniFile) {
  ProgramFolder folder;
  // Declared outside the block because it is compared after the first program has gone.
  RECT placed;
  {
    Program p;
    ASSERT_TRUE(p.Start(folder));
    ASSERT_NE(p.WaitForMainWindow(), nullptr);
    p.Command(IDM_ZOOM_FIRST + 1);
    DragWindowTo(p, 40, 30);
    // Taken from the real window, frame included, since that is what the file stores. The two
    // checks below make sure that the move took place.
    placed = WindowRect(p.window());
    EXPECT_EQ(placed.left, 40);
    EXPECT_EQ(placed.top, 30);
    EXPECT_EQ(p.Close(), 0u);
  }
  RECT stored = {};
  // Read after the process has ended, when the settings are on disk.
  ASSERT_TRUE(folder.GetRect("General", "WindowPos", &stored));
  EXPECT_TRUE(SameRect(stored, placed)) << Describe(stored) << " vs " << Describe(placed);
  EXPECT_EQ(folder.GetInt("General", "ScreenZoom", -1), 1);
  EXPECT_EQ(folder.GetInt("General", "WindowZoom", -1), 0);

  Program again;
  ASSERT_TRUE(again.Start(folder));
  ASSERT_NE(again.WaitForMainWindow(), nullptr);
  RECT restored = WindowRect(again.window());
  EXPECT_TRUE(SameRect(restored, placed)) << Describe(restored) << " vs " << Describe(placed);
  SIZE client = ClientSize(again.window());
  // Zoom 1 again, twice 256 x 224: the client area comes back along with the position.
  EXPECT_EQ(client.cx, 512);
  EXPECT_EQ(client.cy, 448);
  EXPECT_EQ(again.Close(), 0u);
}

TEST_F(MainWindow, AStoredRectangleWithoutAreaStartsAtTheZoomSize) {
  ProgramFolder folder;
  // Left equals right, so the rectangle is 500 high but 0 wide. The program has to drop it, and
  // WindowZoom 1 must not start it maximized either.
  folder.SetRect("General", "WindowPos", RECT{200, 100, 200, 600});
  folder.SetInt("General", "WindowZoom", 1);
  Program p;
  ASSERT_TRUE(p.Start(folder));
  ASSERT_NE(p.WaitForMainWindow(), nullptr);
  EXPECT_EQ(p.Ask(kMaximized), 0);
  SIZE client = ClientSize(p.window());
  EXPECT_EQ(client.cx, 256);
  EXPECT_EQ(client.cy, 224);
  EXPECT_EQ(p.Close(), 0u);
}

TEST_F(MainWindow, FullScreenAndBackRestoreThePlacement) {
  ProgramFolder folder;
  // Under a plain X server only the screen's own mode can be set.
  int width = GetSystemMetrics(SM_CXSCREEN);
  int height = GetSystemMetrics(SM_CYSCREEN);
  HDC screen = GetDC(nullptr);
  int depth = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  // Asks for the mode the screen already has, so that the switch can succeed on such a server.
  folder.SetInt("Graphics", "DisplayWidth", width);
  folder.SetInt("Graphics", "DisplayHeight", height);
  folder.SetInt("Graphics", "DisplayDepth", depth);
  Program p;
  ASSERT_TRUE(p.Start(folder));
  ASSERT_NE(p.WaitForMainWindow(), nullptr);
  p.Command(IDM_ZOOM_FIRST + 1);
  DragWindowTo(p, 60, 50);
  // Rectangle and styles are noted in windowed mode; each return from full screen has to bring
  // them back.
  RECT windowed = WindowRect(p.window());
  LONG style = GetWindowLongA(p.window(), GWL_STYLE);
  LONG exStyle = GetWindowLongA(p.window(), GWL_EXSTYLE);

  // The second round shows that the first return left nothing behind that spoils another switch.
  for (int round = 0; round < 2; round++) {
    p.Command(IDM_FULLSCREEN);
    EXPECT_EQ(p.Ask(kFullScreen), 1);
    RECT full = WindowRect(p.window());
    EXPECT_TRUE(SameRect(full, RECT{0, 0, width, height})) << Describe(full);
    // WS_CAPTION takes in the border bits too, so zero means neither caption nor border.
    EXPECT_EQ(GetWindowLongA(p.window(), GWL_STYLE) & WS_CAPTION, 0);
    // No game runs: the menu stays for the user.
    EXPECT_EQ(p.Ask(kMenuVisible), 1);
    // Zoom commands do nothing in full screen.
    p.Command(IDM_ZOOM_FIRST + 2);
    EXPECT_TRUE(SameRect(WindowRect(p.window()), full));

    p.Command(IDM_FULLSCREEN);
    EXPECT_EQ(p.Ask(kFullScreen), 0);
    RECT back = WindowRect(p.window());
    EXPECT_TRUE(SameRect(back, windowed)) << Describe(back) << " vs " << Describe(windowed);
    // The visible bit is masked out on both sides; caption, frame and the other style bits have to
    // match.
    EXPECT_EQ(GetWindowLongA(p.window(), GWL_STYLE) & ~WS_VISIBLE, style & ~WS_VISIBLE);
    EXPECT_EQ(GetWindowLongA(p.window(), GWL_EXSTYLE), exStyle);
    EXPECT_EQ(p.Ask(kMenuVisible), 1);
  }
  EXPECT_EQ(p.Close(), 0u);
  RECT stored = {};
  ASSERT_TRUE(folder.GetRect("General", "WindowPos", &stored));
  // The file must hold the windowed placement, not the rectangle of the full screen.
  EXPECT_TRUE(SameRect(stored, windowed)) << Describe(stored);
}

// A display mode the screen cannot take: the renderer says so, and the
// window comes back as it was, with its menu and its running game.
TEST_F(MainWindow, FullScreenThatCannotBeSetLeavesTheWindowAsItWas) {
  ProgramFolder folder;
  // Under a plain X server only the screen's own mode can be set.
  folder.SetInt("Graphics", "DisplayWidth", GetSystemMetrics(SM_CXSCREEN) == 640 ? 800 : 640);
  // Both settings test the width, so they form one mode: 800 x 600 on a screen 640 wide, otherwise
  // 640 x 480. The width thus differs from the screen's own.
  folder.SetInt("Graphics", "DisplayHeight", GetSystemMetrics(SM_CXSCREEN) == 640 ? 600 : 480);
  std::string rom = folder.WriteRom("loop.nes");
  Program p;
  ASSERT_TRUE(p.Start(folder, rom));
  ASSERT_NE(p.WaitForMainWindow(), nullptr);
  // The game has to run before the switch, or its running afterwards would prove nothing.
  ASSERT_TRUE(p.WaitFor(kEmulationState, 1));
  DragWindowTo(p, 60, 50);
  RECT windowed = WindowRect(p.window());
  LONG style = GetWindowLongA(p.window(), GWL_STYLE);
  LONG exStyle = GetWindowLongA(p.window(), GWL_EXSTYLE);

  // Posted: the handler waits for the error box.
  PostMessageA(p.window(), WM_COMMAND, IDM_FULLSCREEN, 0);
  HWND box = p.WaitForWindow("#32770", "ERROR");
  ASSERT_NE(box, nullptr) << "no error box";
  std::string texts;
  EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&texts));
  EXPECT_NE(texts.find("SetDisplayMode failed"), std::string::npos) << texts;
  PostMessageA(box, WM_COMMAND, IDOK, 0);

  // Polled, because the OK was only posted and the program still has to undo the switch.
  ASSERT_TRUE(p.WaitFor(kFullScreen, 0));
  ASSERT_TRUE(p.WaitFor(kEmulationState, 1));
  EXPECT_TRUE(SameRect(WindowRect(p.window()), windowed)) << Describe(WindowRect(p.window()));
  EXPECT_EQ(GetWindowLongA(p.window(), GWL_STYLE) & ~WS_VISIBLE, style & ~WS_VISIBLE);
  EXPECT_EQ(GetWindowLongA(p.window(), GWL_EXSTYLE), exStyle);
  EXPECT_EQ(p.Ask(kMenuVisible), 1);
  // Zero means that a pause taken for the switch or for the error box has been given back.
  EXPECT_EQ(p.Ask(kPauseCount), 0);
  EXPECT_EQ(p.Close(), 0u);
}

TEST_F(MainWindow, DeactivationPausesTheGame) {
  ProgramFolder folder;
  std::string rom = folder.WriteRom("loop.nes");
  Program p;
  ASSERT_TRUE(p.Start(folder, "\"" + rom + "\""));
  ASSERT_NE(p.WaitForMainWindow(), nullptr);
  ASSERT_TRUE(p.WaitFor(kEmulationState, 1));

  // Another program takes the focus, and gives it back.
  p.Send(WM_ACTIVATE, WA_INACTIVE, 0);
  // Focus changes are sent as messages, so no other program is needed. The state turns to paused
  // and the pause count to 1.
  EXPECT_EQ(p.Ask(kEmulationState), 2);
  EXPECT_EQ(p.Ask(kPauseCount), 1);
  p.Send(WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(p.Ask(kEmulationState), 1);
  EXPECT_EQ(p.Ask(kPauseCount), 0);

  // The application losing the focus does the same.
  p.Send(WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_EQ(p.Ask(kEmulationState), 2);
  p.Send(WM_ACTIVATEAPP, TRUE, 0);
  EXPECT_EQ(p.Ask(kEmulationState), 1);

  // A change between the program's own windows changes nothing.
  p.Send(WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(p.window()));
  EXPECT_EQ(p.Ask(kEmulationState), 1);

  // A menu loop pauses too, and nests with the deactivation.
  p.Send(WM_ENTERMENULOOP);
  p.Send(WM_ACTIVATE, WA_INACTIVE, 0);
  // Menu and deactivation each add one to the count. Activation takes it from 2 to 1, so the game
  // stays paused until the menu loop ends and it reaches 0.
  EXPECT_EQ(p.Ask(kPauseCount), 2);
  p.Send(WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(p.Ask(kEmulationState), 2);
  p.Send(WM_EXITMENULOOP);
  EXPECT_EQ(p.Ask(kEmulationState), 1);
  EXPECT_EQ(p.Close(), 0u);
}

TEST_F(MainWindow, BackgroundSettingKeepsTheGameRunning) {
  ProgramFolder folder;
  // With this setting neither of the two messages that pause a game in the test above may change
  // its state.
  folder.SetInt("Emulation", "Background", 1);
  std::string rom = folder.WriteRom("loop.nes");
  Program p;
  ASSERT_TRUE(p.Start(folder, rom));
  ASSERT_NE(p.WaitForMainWindow(), nullptr);
  ASSERT_TRUE(p.WaitFor(kEmulationState, 1));
  p.Send(WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(p.Ask(kEmulationState), 1);
  p.Send(WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_EQ(p.Ask(kEmulationState), 1);
  EXPECT_EQ(p.Close(), 0u);
}

}  // namespace
