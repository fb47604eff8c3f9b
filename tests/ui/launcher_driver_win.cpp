// Drives the launcher window of a running program for the GUI test: finds
// the window, asks it for its state, and fills the header editor.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "lang/resource_ids.h"
#include "ui/launcher_dlg_win.h"

namespace {

// This is the Windows class name for standard dialog boxes, shared by dialogs of other programs
// too, so the searches below also need the caption to pick the right window.
constexpr char kDialogClass[] = "#32770";

// The detail is passed even when the format has no %s; printf evaluates and ignores the surplus
// argument. The result is 1 so that callers can return it directly as the exit code.
int Fail(const char* format, const char* detail = "") {
  std::fprintf(stderr, format, detail);
  std::fprintf(stderr, "\n");
  return 1;
}

HWND FindVisible(const char* caption) {
  HWND window = FindWindowA(kDialogClass, caption);
  return window != nullptr && IsWindowVisible(window) ? window : nullptr;
}

// Looks before it checks the time, so a limit of 0 still makes one attempt. The unsigned tick
// difference stays right when GetTickCount wraps past zero.
HWND Wait(const char* caption, DWORD ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND window = FindVisible(caption);
    if (window != nullptr || GetTickCount() - start > ms) return window;
    Sleep(50);
  }
}

// False means that no reply came within five seconds or that the window hung, and *answer is then
// left alone. Zero is a valid reply, so callers must test the return value and not the answer.
bool Ask(HWND launcher, int item, LPARAM lParam, long* answer) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(launcher, kLauncherQueryMessage, WPARAM(item), lParam, SMTO_ABORTIFHUNG,
                           5000, &result))
    return false;
  *answer = long(LONG_PTR(result));
  return true;
}

int Run(int argc, char** argv) {
  if (argc < 2) return Fail("usage: launcher_driver COMMAND ...");
  const std::string command = argv[1];
  // A missing argument reads as an empty string, and so as 0 through num, which lets the commands
  // index past argc.
  auto arg = [&](int i) -> const char* { return i < argc ? argv[i] : ""; };
  auto num = [&](int i) { return std::atoi(arg(i)); };

  if (command == "wait-launcher") return Wait("Launcher", DWORD(num(2))) ? 0 : Fail("no launcher");
  if (command == "hidden") {
    // FindVisible would give null both for a missing window and for a hidden one, so this searches
    // directly and tells them apart.
    HWND window = FindWindowA(kDialogClass, "Launcher");
    return window != nullptr && !IsWindowVisible(window) ? 0 : Fail("not a hidden launcher");
  }
  if (command == "header-edit") {
    HWND dialog = Wait("Edit ROM Header", 10000);
    if (dialog == nullptr) return Fail("no header editor");
    SetDlgItemTextA(dialog, IDC_LCH_MAPPER, arg(2));
    const int boxes[] = {IDC_LCH_VERTICAL, IDC_LCH_BATTERY, IDC_LCH_TRAINER, IDC_LCH_FOUR_SCREEN,
                         IDC_LCH_VS};
    // Arguments 3 to 7 follow the order of boxes: "header-edit 4 1 0 0 0 1" enters mapper 4 and
    // checks vertical and VS. A missing argument unchecks its box.
    for (int i = 0; i < 5; i++)
      CheckDlgButton(dialog, boxes[i], arg(3 + i)[0] == '1' ? BST_CHECKED : BST_UNCHECKED);
    // Posted, not sent: exit code 0 says that the OK click was queued, not that the dialog has
    // finished with it.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    return 0;
  }
  if (command == "columns-hide") {
    // The column dialog: hide the shown column at list index N, then OK.
    HWND dialog = Wait("Launcher Columns", 10000);
    if (dialog == nullptr) return Fail("no column dialog");
    SendDlgItemMessageA(dialog, IDC_LCH_SHOWN_COLUMNS, LB_SETCURSEL, WPARAM(num(2)), 0);
    // Sent, so the dialog has handled the click before the hidden list is counted below. Success
    // means a count of exactly one, so the hidden list has to be empty beforehand.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_LCH_HIDE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_LCH_HIDE)));
    const LRESULT hidden = SendDlgItemMessageA(dialog, IDC_LCH_HIDDEN_COLUMNS, LB_GETCOUNT, 0, 0);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    return hidden == 1 ? 0 : Fail("the column did not move to the hidden list");
  }

  HWND launcher = FindWindowA(kDialogClass, "Launcher");
  if (launcher == nullptr) return Fail("no launcher window");
  if (command == "lcommand") {
    PostMessageA(launcher, WM_COMMAND, WPARAM(num(2)), 0);
    return 0;
  }
  if (command == "lquery") {
    long answer = 0;
    if (!Ask(launcher, num(2), num(3), &answer)) return Fail("no answer");
    std::printf("%ld\n", answer);
    return 0;
  }
  if (command == "wait-lquery") {
    const DWORD start = GetTickCount();
    long answer = 0;
    for (;;) {
      // A query without a reply counts as "not yet", and answer keeps the last value received for
      // the error text.
      if (Ask(launcher, num(2), 0, &answer) && answer == num(3)) return 0;
      if (GetTickCount() - start > DWORD(num(4))) {
        std::fprintf(stderr, "launcher state %d is %ld, not %d\n", num(2), answer, num(3));
        return 1;
      }
      Sleep(50);
    }
  }
  if (command == "cell") {
    long atom = 0;
    // The first number goes above the low 16 bits that carry the query code: 3 gives 0x30000 |
    // kLauncherQueryCell.
    if (!Ask(launcher, num(2) << 16 | kLauncherQueryCell, num(3), &atom)) return Fail("no answer");
    char text[256] = {};
    // The text crosses the process border as a global atom, which the reader must delete or it
    // stays in the system's table. Atom 0 prints an empty line.
    if (atom != 0) {
      GlobalGetAtomNameA(ATOM(atom), text, sizeof text);
      GlobalDeleteAtom(ATOM(atom));
    }
    std::printf("%s\n", text);
    return 0;
  }
  if (command == "point") {
    const int item = std::string(arg(2)) == "header" ? kLauncherQueryHeaderPoint
                                                      : kLauncherQueryRowPoint;
    long point = -1;
    if (!Ask(launcher, item, num(3), &point) || point == -1) return Fail("no such item");
    // The casts through short keep the sign: a low word of 0xFFF6 prints as -10, as can occur on a
    // monitor left of the primary one.
    std::printf("%d %d\n", int(short(LOWORD(point))), int(short(HIWORD(point))));
    return 0;
  }
  return Fail("unknown command %s", command.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const int code = Run(argc, argv);
  std::fflush(stdout);
  return code;
}
