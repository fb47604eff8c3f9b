// Drives the real program for the game-opening tests (tests/shell/
// open_gui_test.sh): finds its window, reads its title and client area, asks
// its state, hands it texts as a second instance would, answers its message
// boxes, writes the test cartridges and compares screenshots taken from
// outside with the headless runner's frames. One command per run; results go
// to stdout, and the exit code is 0 on success.
//
//   find MS                       wait for the main window
//   title | client | query N [L]  its title; "x y w h" of the client area; a state value
//                                 (L: the query's lParam, such as an address to peek)
//   program                       the program file its process runs
//   copydata TEXT                 WM_COPYDATA, as a second instance sends it; returns
//                                 once the window has taken it (see CopyData)
//   command ID | close            WM_COMMAND ID; WM_CLOSE
//   post-app N [WPARAM LPARAM]    WM_APP+N (decimal), posted with the parameters (0 when left out)
//   wait-title TEXT MS            wait until the title is TEXT
//   dialog CAPTION MS             wait for a message box, print its text
//   answer CAPTION ID             press button ID of that message box
//   nodialog MS                   fail when any message box shows up within MS
//   wait-front CAPTION MS         wait until the foreground window has that caption
//   above CAPTION                 fails unless that dialog lies above the main window
//   above-other CAPTION TITLE     fails unless that dialog lies above the visible window
//                                 of that title, another program's
//   place-other TITLE X Y top|bottom  moves the visible window of that title (another
//                                 program's) there, on top of every window or below
//                                 them, without activating it
//   close-dialogs                 close every message box (clean-up)
//   choose-file CAPTION FILE      type FILE into that Open dialog and press OK ("" cancels)
//   type-file CAPTION FILE        the same without waiting for the dialog to close
//   close-window TITLE MS         wait for any program's window of that title, close it
//   wait-query N VALUE MS         wait until state value N is VALUE
//   menu-state ID                 "enabled"/"grayed" and "checked"/"unchecked" of a menu item
//   menu-caption ID               a menu item's caption (tabs as "\t")
//   screen-text                   the message or chat text last put over the picture
//   ram-crc                       CRC-32 of the CPU RAM ($0000-$07FF) as the window reads it
//   chars TEXT                    WM_CHAR for each character of TEXT, then Enter
//   key VK                        WM_KEYDOWN and WM_KEYUP of that virtual key, posted
//   screen                        "width height bits" of the screen
//   write-roms DIR                the generated cartridges
//   compare SHOT.ppm DUMP.pgm X Y W H   client area against the frame dump
//   pixel SHOT.ppm X Y            "r g b" of a screen pixel
//   palette N                     "r g b" of built-in colour N
//   dlg-...                       the controls of a dialog (dialog_driver_win.cpp)
//
// With QX_DRIVER_EXE set to a program file, every command acts on the main
// window of the process that runs it and on that process's dialogs (two
// programs at once).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "media/palette.h"
#include "shell/main_frame_win.h"
#include "shell/startup.h"
#include "tests/shell/dialog_driver_win.h"
#include "shell/startup_win.h"
#include "tests/shell/open_test_roms.h"
#include "tests/shell/pnm_picture.h"

namespace {

const char kDialogClass[] = "#32770";

// With QX_DRIVER_EXE set (two programs at once), the main window is the one
// whose process runs that program file, and dialogs count only when they
// belong to its process. The titles may change as games open.
const char* ChosenProgram() {
  const char* path = std::getenv("QX_DRIVER_EXE");
  return path != nullptr && path[0] != '\0' ? path : nullptr;
}

std::string ProgramOf(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
  if (handle == nullptr) return "";
  char path[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  const bool got = QueryFullProcessImageNameA(handle, 0, path, &size) != 0;
  CloseHandle(handle);
  return got ? path : "";
}

bool RunsProgram(HWND window, const char* program) {
  return _stricmp(ProgramOf(window).c_str(), program) == 0;
}

HWND FindMain() {
  HWND window = nullptr;
  if (const char* program = ChosenProgram()) {
    while ((window = FindWindowExA(nullptr, window, kMainWindowClass, nullptr)) != nullptr)
      if (RunsProgram(window, program)) break;
  } else {
    window = FindRunningMainWindow();
  }
  return window != nullptr && IsWindowVisible(window) ? window : nullptr;
}

bool OfChosenProgram(HWND window) {
  if (ChosenProgram() == nullptr) return true;
  HWND main = FindMain();
  if (main == nullptr) return false;
  DWORD mainProcess = 0, process = 0;
  GetWindowThreadProcessId(main, &mainProcess);
  GetWindowThreadProcessId(window, &process);
  return process == mainProcess;
}

HWND WaitMain(DWORD ms) {
  DWORD start = GetTickCount();
  for (;;) {
    HWND window = FindMain();
    if (window != nullptr) return window;
    if (GetTickCount() - start > ms) return nullptr;
    Sleep(50);
  }
}

std::string Title(HWND window) {
  // Read without a message, so a window inside a message box still answers.
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

struct DialogSearch {
  const char* caption;  // null: any
  HWND found;
};

BOOL CALLBACK FindDialogProc(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<DialogSearch*>(param);
  char cls[64] = {};
  GetClassNameA(window, cls, sizeof cls);
  if (std::strcmp(cls, kDialogClass) != 0 || !IsWindowVisible(window)) return TRUE;
  if (!OfChosenProgram(window)) return TRUE;
  char caption[256] = {};
  GetWindowTextA(window, caption, sizeof caption);
  if (search->caption == nullptr || std::strcmp(caption, search->caption) == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND FindDialog(const char* caption) {
  DialogSearch search = {caption, nullptr};
  EnumWindows(FindDialogProc, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitDialog(const char* caption, DWORD ms) {
  DWORD start = GetTickCount();
  for (;;) {
    HWND dialog = FindDialog(caption);
    if (dialog != nullptr) return dialog;
    if (GetTickCount() - start > ms) return nullptr;
    Sleep(50);
  }
}

// The message of a message box: the static control that holds text (the
// icon's static has none).
BOOL CALLBACK FindTextProc(HWND child, LPARAM param) {
  char cls[64] = {};
  GetClassNameA(child, cls, sizeof cls);
  if (_stricmp(cls, "Static") != 0) return TRUE;
  char text[1024] = {};
  GetWindowTextA(child, text, sizeof text);
  if (text[0] == '\0') return TRUE;
  *reinterpret_cast<std::string*>(param) = text;
  return FALSE;
}

std::string DialogText(HWND dialog) {
  std::string text;
  EnumChildWindows(dialog, FindTextProc, reinterpret_cast<LPARAM>(&text));
  return text;
}

bool WaitGone(HWND window, DWORD ms) {
  DWORD start = GetTickCount();
  while (IsWindow(window) && IsWindowVisible(window)) {
    if (GetTickCount() - start > ms) return false;
    Sleep(50);
  }
  return true;
}

void PressButton(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

int Fail(const char* format, const char* detail = "") {
  std::fprintf(stderr, format, detail);
  std::fprintf(stderr, "\n");
  return 1;
}

// The client area against the frame: the picture is stretched by a whole
// factor, showing 224 lines (8-231) or all 240.
int Compare(const char* shotPath, const char* dumpPath, int x0, int y0, int w, int h) {
  Picture shot, dump;
  if (!ReadPnm(shotPath, &shot) || shot.channels != 3) return Fail("cannot read %s", shotPath);
  if (!ReadPnm(dumpPath, &dump) || dump.channels != 1 || dump.width != 256 || dump.height != 240)
    return Fail("cannot read %s", dumpPath);
  if (w <= 0 || w % 256 != 0) return Fail("client width is no multiple of 256");
  int scale = w / 256;
  if (h % scale != 0 || (h / scale != 224 && h / scale != 240))
    return Fail("client height shows neither 224 nor 240 lines");
  if (x0 < 0 || y0 < 0 || x0 + w > shot.width || y0 + h > shot.height)
    return Fail("client area lies outside the screenshot");
  int top = h / scale == 224 ? 8 : 0;
  int mismatches = 0;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      int index = dump.At(x / scale, top + y / scale)[0] / 4;
      const unsigned char* want = &BuiltInPalette[index * 3];
      const unsigned char* got = shot.At(x0 + x, y0 + y);
      if (std::memcmp(want, got, 3) != 0) {
        if (mismatches < 5)
          std::fprintf(stderr, "pixel %d,%d: want %d %d %d (index %d), got %d %d %d\n", x, y,
                       want[0], want[1], want[2], index, got[0], got[1], got[2]);
        mismatches++;
      }
    }
  }
  std::printf("compared %d x %d pixels (scale %d, lines %d-%d): %d differ\n", w, h, scale, top,
              top + h / scale - 1, mismatches);
  return mismatches == 0 ? 0 : 1;
}

// The program's visible dialogs and message boxes.
BOOL CALLBACK ListDialogProc(HWND window, LPARAM param) {
  char cls[64] = {};
  GetClassNameA(window, cls, sizeof cls);
  if (std::strcmp(cls, kDialogClass) == 0 && IsWindowVisible(window) && OfChosenProgram(window))
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  return TRUE;
}

std::vector<HWND> Dialogs() {
  std::vector<HWND> dialogs;
  EnumWindows(ListDialogProc, reinterpret_cast<LPARAM>(&dialogs));
  return dialogs;
}

struct CopyDataSend {
  HWND window;
  std::string text;
};

DWORD WINAPI SendCopyData(void* param) {
  const auto* send = static_cast<const CopyDataSend*>(param);
  COPYDATASTRUCT data = {};
  data.cbData = DWORD(send->text.size() + 1);
  data.lpData = const_cast<char*>(send->text.c_str());
  // Said on the error output, for a test that holds the program still.
  std::fprintf(stderr, "copydata: sending\n");
  std::fflush(stderr);
  SendMessageA(send->window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  return 0;
}

// WM_COPYDATA as a second instance sends it, without a time-out: a send
// that times out before the window's thread takes it (a busy thread, as
// while a game starts on a loaded machine) is dropped, and the text would
// be lost without a word. The window may answer with a message box or a
// dialog that the test then answers, so the driver does not wait for the
// reply: it returns once the window has dealt with the text or has put up a
// window of its own.
int CopyData(HWND window, const char* text) {
  const std::vector<HWND> before = Dialogs();
  // Outlives an early return: the process ends with the send still waiting.
  static CopyDataSend send;
  send.window = window;
  send.text = text;
  HANDLE thread = CreateThread(nullptr, 0, SendCopyData, &send, 0, nullptr);
  if (thread == nullptr) return Fail("cannot start the send");
  const DWORD start = GetTickCount();
  while (WaitForSingleObject(thread, 50) == WAIT_TIMEOUT) {
    for (HWND dialog : Dialogs())
      if (std::find(before.begin(), before.end(), dialog) == before.end()) return 0;
    if (GetTickCount() - start > 30000) return Fail("the window did not take the text");
  }
  CloseHandle(thread);
  return 0;
}

int Run(int argc, char** argv) {
  if (argc < 2) return Fail("usage: open_driver COMMAND ...");
  std::string command = argv[1];
  auto arg = [&](int i) -> const char* { return i < argc ? argv[i] : ""; };
  auto num = [&](int i) { return std::atoi(arg(i)); };

  int dialogCode = 0;
  if (RunDialogCommand(command, argc, argv, WaitDialog, &dialogCode)) return dialogCode;
  if (command == "write-roms") {
    std::string dir = arg(2);
    bool ok = WriteBytes(dir + "\\still.nes", StillPictureRom()) &&
              WriteBytes(dir + "\\pad.nes", PadViewerRom()) &&
              WriteBytes(dir + "\\timer.nes", TimerRom()) &&
              WriteBytes(dir + "\\port.nes", PortViewerRom()) &&
              WriteBytes(dir + "\\dirty.nes", DirtyHeaderRom()) &&
              WriteBytes(dir + "\\text.nes", NotARom());
    return ok ? 0 : Fail("cannot write into %s", dir.c_str());
  }
  if (command == "screen") {
    HDC screen = GetDC(nullptr);
    const int bits = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    std::printf("%d %d %d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), bits);
    return 0;
  }
  if (command == "compare") return Compare(arg(2), arg(3), num(4), num(5), num(6), num(7));
  if (command == "pixel") {
    Picture shot;
    if (!ReadPnm(arg(2), &shot) || shot.channels != 3) return Fail("cannot read %s", arg(2));
    int x = num(3), y = num(4);
    if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) return Fail("outside");
    const unsigned char* p = shot.At(x, y);
    std::printf("%d %d %d\n", p[0], p[1], p[2]);
    return 0;
  }
  if (command == "palette") {
    int n = num(2) & 0x3F;
    std::printf("%d %d %d\n", BuiltInPalette[n * 3], BuiltInPalette[n * 3 + 1],
                BuiltInPalette[n * 3 + 2]);
    return 0;
  }
  if (command == "nodialog") {
    DWORD start = GetTickCount();
    do {
      HWND dialog = FindDialog(nullptr);
      if (dialog != nullptr) {
        char caption[256] = {};
        GetWindowTextA(dialog, caption, sizeof caption);
        std::printf("%s: %s\n", caption, DialogText(dialog).c_str());
        return 1;
      }
      Sleep(50);
    } while (GetTickCount() - start < DWORD(num(2)));
    return 0;
  }
  if (command == "close-dialogs") {
    for (int i = 0; i < 20; i++) {
      HWND dialog = FindDialog(nullptr);
      if (dialog == nullptr) break;
      PostMessageA(dialog, WM_CLOSE, 0, 0);
      PressButton(dialog, IDOK);
      PressButton(dialog, IDNO);
      WaitGone(dialog, 2000);
    }
    return 0;
  }
  if (command == "choose-file" || command == "type-file") {
    HWND dialog = WaitDialog(arg(2), 15000);
    if (dialog == nullptr) return Fail("no dialog \"%s\"", arg(2));
    if (arg(3)[0] == '\0') {
      PressButton(dialog, IDCANCEL);
    } else {
      // The file name box: a combo box (cmb13) in newer dialogs, an edit (edt1) in older.
      HWND box = GetDlgItem(dialog, 0x47C);
      if (box == nullptr) box = GetDlgItem(dialog, 0x480);
      if (box == nullptr) return Fail("the dialog \"%s\" has no file name box", arg(2));
      SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(arg(3)));
      PressButton(dialog, IDOK);
      if (command == "type-file") return 0;
    }
    return WaitGone(dialog, 10000) ? 0 : Fail("the dialog \"%s\" stays", arg(2));
  }
  if (command == "close-window") {
    // A top-level window of any program (the help viewer): waits for it,
    // closes it and waits until it is gone.
    const DWORD start = GetTickCount();
    HWND other = nullptr;
    while ((other = FindWindowA(nullptr, arg(2))) == nullptr) {
      if (GetTickCount() - start > DWORD(num(3))) return Fail("no window \"%s\"", arg(2));
      Sleep(50);
    }
    PostMessageA(other, WM_CLOSE, 0, 0);
    return WaitGone(other, 10000) ? 0 : Fail("the window \"%s\" stays", arg(2));
  }
  if (command == "dialog" || command == "answer") {
    HWND dialog = WaitDialog(arg(2), command == "dialog" ? DWORD(num(3)) : 5000);
    if (dialog == nullptr) return Fail("no message box \"%s\"", arg(2));
    if (command == "dialog") {
      std::printf("%s\n", DialogText(dialog).c_str());
      return 0;
    }
    PressButton(dialog, num(3));
    return WaitGone(dialog, 5000) ? 0 : Fail("message box \"%s\" stays", arg(2));
  }

  if (command == "above-other") {
    HWND dialog = FindDialog(arg(2));
    if (dialog == nullptr) return Fail("no dialog \"%s\"", arg(2));
    for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
      if (w == dialog) return 0;
      if (IsWindowVisible(w) && Title(w) == arg(3))
        return Fail("\"%s\" lies above the dialog", arg(3));
    }
    return Fail("no window \"%s\" in the z-order", arg(3));
  }
  if (command == "place-other") {
    const HWND where = std::strcmp(arg(5), "bottom") == 0 ? HWND_BOTTOM : HWND_TOP;
    for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
      if (!IsWindowVisible(w) || Title(w) != arg(2)) continue;
      return SetWindowPos(w, where, num(3), num(4), 0, 0, SWP_NOSIZE | SWP_NOACTIVATE)
                 ? 0
                 : Fail("\"%s\" was not placed", arg(2));
    }
    return Fail("no window \"%s\"", arg(2));
  }
  if (command == "wait-front") {
    const DWORD start = GetTickCount();
    for (;;) {
      HWND front = GetForegroundWindow();
      const std::string caption = front != nullptr ? Title(front) : "";
      if (front != nullptr && caption == arg(2) && OfChosenProgram(front)) return 0;
      if (GetTickCount() - start > DWORD(num(3))) {
        std::fprintf(stderr, "the window in front is \"%s\"\n", caption.c_str());
        return 1;
      }
      Sleep(50);
    }
  }

  HWND window = WaitMain(command == "find" ? DWORD(num(2)) : 5000);
  if (window == nullptr) return Fail("no main window");
  if (command == "find") return 0;
  if (command == "title") {
    std::printf("%s\n", Title(window).c_str());
    return 0;
  }
  if (command == "program") {
    std::printf("%s\n", ProgramOf(window).c_str());
    return 0;
  }
  if (command == "wait-title") {
    DWORD start = GetTickCount();
    std::string want = arg(2);
    std::string now;
    while ((now = Title(window)) != want) {
      if (GetTickCount() - start > DWORD(num(3))) {
        std::fprintf(stderr, "title is \"%s\", not \"%s\"\n", now.c_str(), want.c_str());
        return 1;
      }
      Sleep(50);
    }
    return 0;
  }
  if (command == "above") {
    HWND dialog = FindDialog(arg(2));
    if (dialog == nullptr) return Fail("no dialog \"%s\"", arg(2));
    // Top-level windows from the top of the z-order down: the first of the
    // two met is in front where they overlap.
    for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
      if (w == dialog) return 0;
      if (w == window) return Fail("the main window lies above \"%s\"", arg(2));
    }
    return Fail("neither window is in the z-order");
  }
  if (command == "client") {
    RECT rect;
    GetClientRect(window, &rect);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    std::printf("%ld %ld %ld %ld\n", origin.x, origin.y, rect.right - rect.left,
                rect.bottom - rect.top);
    return 0;
  }
  if (command == "query") {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, MainFrameMessage::Query, WPARAM(num(2)),
                             LPARAM(std::strtol(arg(3), nullptr, 0)), SMTO_ABORTIFHUNG, 5000,
                             &result))
      return Fail("no answer");
    std::printf("%ld\n", long(LONG_PTR(result)));
    return 0;
  }
  if (command == "wait-query") {
    DWORD start = GetTickCount();
    for (;;) {
      DWORD_PTR result = 0;
      if (SendMessageTimeoutA(window, MainFrameMessage::Query, WPARAM(num(2)), 0,
                              SMTO_ABORTIFHUNG, 5000, &result) &&
          long(LONG_PTR(result)) == num(3))
        return 0;
      if (GetTickCount() - start > DWORD(num(4))) {
        std::fprintf(stderr, "state %d is %ld, not %d\n", num(2), long(LONG_PTR(result)), num(3));
        return 1;
      }
      Sleep(50);
    }
  }
  if (command == "menu-state" || command == "menu-caption") {
    const bool state = command == "menu-state";
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, MainFrameMessage::Query,
                             state ? kQueryMenuItemState : kQueryMenuItemCaption, LPARAM(num(2)),
                             SMTO_ABORTIFHUNG, 5000, &result))
      return Fail("no answer");
    if (state) {
      const long flags = long(LONG_PTR(result));
      if (flags == -1) return Fail("no menu item %s", arg(2));
      std::printf("%s %s\n", (flags & MF_GRAYED) ? "grayed" : "enabled",
                  (flags & MF_CHECKED) ? "checked" : "unchecked");
      return 0;
    }
    const ATOM atom = ATOM(result);
    if (atom == 0) return Fail("no caption for %s", arg(2));
    char caption[256] = {};
    GlobalGetAtomNameA(atom, caption, sizeof caption);
    GlobalDeleteAtom(atom);
    std::string text;
    for (const char* c = caption; *c; c++) text += *c == '\t' ? std::string("\\t") : std::string(1, *c);
    std::printf("%s\n", text.c_str());
    return 0;
  }
  if (command == "screen-text") {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, MainFrameMessage::Query, kQueryScreenText, 0,
                             SMTO_ABORTIFHUNG, 5000, &result))
      return Fail("no answer");
    char text[256] = {};
    if (ATOM(result) != 0) {
      GlobalGetAtomNameA(ATOM(result), text, sizeof text);
      GlobalDeleteAtom(ATOM(result));
    }
    std::printf("%s\n", text);
    return 0;
  }
  if (command == "ram-crc") {
    // Meaningful while the machine stands still (a netplay game held by
    // its peer): the bytes are read one query at a time.
    std::vector<uint8_t> ram(0x800);
    for (size_t a = 0; a < ram.size(); a++) {
      DWORD_PTR result = 0;
      if (!SendMessageTimeoutA(window, MainFrameMessage::Query, kQueryPeekMemory, LPARAM(a),
                               SMTO_ABORTIFHUNG, 5000, &result) ||
          long(LONG_PTR(result)) < 0)
        return Fail("no RAM byte");
      ram[a] = uint8_t(result);
    }
    std::printf("%08lx\n", static_cast<unsigned long>(Crc32(int(ram.size()), ram.data())));
    return 0;
  }
  if (command == "chars") {
    for (const char* c = arg(2); *c; c++) PostMessageA(window, WM_CHAR, WPARAM(uint8_t(*c)), 1);
    PostMessageA(window, WM_CHAR, WPARAM('\r'), 1);
    return 0;
  }
  if (command == "key") {
    const UINT scan = MapVirtualKeyA(UINT(num(2)), 0);
    PostMessageA(window, WM_KEYDOWN, WPARAM(num(2)), LPARAM(1 | scan << 16));
    PostMessageA(window, WM_KEYUP, WPARAM(num(2)), LPARAM(1 | scan << 16 | 0xC0000000u));
    return 0;
  }
  if (command == "copydata") return CopyData(window, arg(2));
  if (command == "command") {
    PostMessageA(window, WM_COMMAND, WPARAM(num(2)), 0);
    return 0;
  }
  if (command == "close") {
    PostMessageA(window, WM_CLOSE, 0, 0);
    return 0;
  }
  if (command == "post-app") {
    PostMessageA(window, WM_APP + UINT(num(2)), WPARAM(std::strtoull(arg(3), nullptr, 0)),
                 LPARAM(std::strtoll(arg(4), nullptr, 0)));
    return 0;
  }
  return Fail("unknown command %s", command.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  int code = Run(argc, argv);
  // An answer that never reached the caller is no success. msvcrt's fflush
  // returns 0 even when the write failed; the stream's error flag tells.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "cannot write the answer to stdout\n");
    if (code == 0) code = 1;
  }
  return code;
}
