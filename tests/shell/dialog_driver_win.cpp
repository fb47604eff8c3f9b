// The test driver's commands on the controls of the program's dialogs
// (used by tests/shell/settings_gui_test.sh through open_driver):
//
//   dlg-wait CAPTION MS           wait for the dialog
//   dlg-move CAPTION X Y          move it (so that it leaves the picture free)
//   dlg-inside CAPTION            fails unless the dialog lies inside the work
//                                 area of its screen
//   dlg-get CAPTION ID            a check box's 0/1, a combo or list box's
//                                 selection, a slider's position, else the text
//   dlg-set CAPTION ID VALUE      set it as a user would, with the notification
//   dlg-press CAPTION ID          click a button (also one on a child page)
//   dlg-end CAPTION ID            click a button and wait until the dialog is gone
//   dlg-length CAPTION ID         the length of a control's text
//   dlg-fill CAPTION ID N         a control's text set to N letters "x"
//   dlg-rect CAPTION ID           "x y w h" of a control on the screen
//   dlg-style CAPTION ID          a control's window style, hexadecimal
//   dlg-cell CAPTION ID ROW COL   "x y" on the screen of a report list's cell
//   dlg-count CAPTION ID          the items of a combo or list box
//   dlg-enabled CAPTION ID        1 when the control is enabled, else 0
//
// Controls are found among all the dialog's descendants, so the key buttons
// on the controller dialog's pages count too.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/shell/dialog_driver_win.h"

namespace {

struct ControlSearch {
  int id;
  HWND found;
};

BOOL CALLBACK FindControlProc(HWND child, LPARAM param) {
  auto* search = reinterpret_cast<ControlSearch*>(param);
  if (GetDlgCtrlID(child) == search->id) {
    search->found = child;
    return FALSE;
  }
  return TRUE;
}

HWND FindControl(HWND dialog, int id) {
  ControlSearch search = {id, nullptr};
  EnumChildWindows(dialog, FindControlProc, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string ClassOf(HWND window) {
  char cls[64] = {};
  GetClassNameA(window, cls, sizeof cls);
  return cls;
}

bool IsClass(HWND window, const char* name) { return _stricmp(ClassOf(window).c_str(), name) == 0; }

bool IsCheckBox(HWND control) {
  if (!IsClass(control, "Button")) return false;
  const LONG type = GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
         type == BS_AUTO3STATE || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

void Notify(HWND control, int code) {
  PostMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
               reinterpret_cast<LPARAM>(control));
}

int Fail(const char* format, const char* detail) {
  std::fprintf(stderr, format, detail);
  std::fprintf(stderr, "\n");
  return 1;
}

}  // namespace

bool RunDialogCommand(const std::string& command, int argc, char** argv,
                      HWND (*waitDialog)(const char* caption, DWORD ms), int* code) {
  if (command.compare(0, 4, "dlg-") != 0) return false;
  auto arg = [&](int i) -> const char* { return i < argc ? argv[i] : ""; };
  auto num = [&](int i) { return std::atoi(arg(i)); };
  HWND dialog = waitDialog(arg(2), command == "dlg-wait" ? DWORD(num(3)) : 5000);
  if (dialog == nullptr) {
    *code = Fail("no dialog \"%s\"", arg(2));
    return true;
  }
  *code = 0;
  if (command == "dlg-wait") return true;
  if (command == "dlg-inside") {
    RECT r;
    GetWindowRect(dialog, &r);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& w = monitor.rcWork;
    if (r.left < w.left || r.top < w.top || r.right > w.right || r.bottom > w.bottom) {
      std::fprintf(stderr, "the dialog at (%ld,%ld)-(%ld,%ld) leaves the work area (%ld,%ld)-(%ld,%ld)\n",
                   r.left, r.top, r.right, r.bottom, w.left, w.top, w.right, w.bottom);
      *code = 1;
    }
    return true;
  }
  if (command == "dlg-move") {
    SetWindowPos(dialog, nullptr, num(3), num(4), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
  }
  HWND control = FindControl(dialog, num(3));
  if (control == nullptr) {
    *code = Fail("no control %s", arg(3));
    return true;
  }
  if (command == "dlg-get") {
    if (IsCheckBox(control)) {
      std::printf("%d\n", SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
    } else if (IsClass(control, "ComboBox")) {
      std::printf("%ld\n", long(SendMessageA(control, CB_GETCURSEL, 0, 0)));
    } else if (IsClass(control, "ListBox")) {
      std::printf("%ld\n", long(SendMessageA(control, LB_GETCURSEL, 0, 0)));
    } else if (IsClass(control, TRACKBAR_CLASSA)) {
      std::printf("%ld\n", long(SendMessageA(control, TBM_GETPOS, 0, 0)));
    } else {
      // WM_GETTEXT crosses the process border; GetWindowTextA would not ask
      // an edit control of another process for its text.
      static char text[65536];
      DWORD_PTR length = 0;
      SendMessageTimeoutA(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                          SMTO_ABORTIFHUNG, 5000, &length);
      std::printf("%s\n", text);
    }
    return true;
  }
  if (command == "dlg-set") {
    const int value = num(4);
    if (IsCheckBox(control)) {
      SendMessageA(control, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
      Notify(control, BN_CLICKED);
    } else if (IsClass(control, "ComboBox")) {
      SendMessageA(control, CB_SETCURSEL, WPARAM(value), 0);
      Notify(control, CBN_SELCHANGE);
    } else if (IsClass(control, "ListBox")) {
      SendMessageA(control, LB_SETCURSEL, WPARAM(value), 0);
      Notify(control, LBN_SELCHANGE);
    } else if (IsClass(control, TRACKBAR_CLASSA)) {
      SendMessageA(control, TBM_SETPOS, TRUE, value);
      const UINT scroll = (GetWindowLongA(control, GWL_STYLE) & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
      // Sent, not posted: what the dialog shows for the new position is read
      // right after, so the dialog must have taken the move by then.
      DWORD_PTR ignored = 0;
      SendMessageTimeoutA(GetParent(control), scroll, MAKEWPARAM(TB_THUMBPOSITION, value),
                          reinterpret_cast<LPARAM>(control), SMTO_NORMAL, 10000, &ignored);
    } else {
      SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(arg(4)));
    }
    return true;
  }
  if (command == "dlg-press" || command == "dlg-end") {
    Notify(control, BN_CLICKED);
    if (command == "dlg-end") {
      const DWORD start = GetTickCount();
      while (IsWindow(dialog) && IsWindowVisible(dialog)) {
        if (GetTickCount() - start > 5000) {
          *code = Fail("the dialog \"%s\" stays", arg(2));
          return true;
        }
        Sleep(50);
      }
    }
    return true;
  }
  if (command == "dlg-style") {
    std::printf("%lx\n", static_cast<unsigned long>(GetWindowLongA(control, GWL_STYLE)));
    return true;
  }
  if (command == "dlg-length") {
    DWORD_PTR length = 0;
    SendMessageTimeoutA(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
    std::printf("%lu\n", static_cast<unsigned long>(length));
    return true;
  }
  if (command == "dlg-fill") {
    const std::string text(size_t(num(4) > 0 ? num(4) : 0), 'x');
    SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    return true;
  }
  if (command == "dlg-rect") {
    RECT r;
    GetWindowRect(control, &r);
    std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    return true;
  }
  if (command == "dlg-count") {
    const UINT message = IsClass(control, "ComboBox") ? CB_GETCOUNT : LB_GETCOUNT;
    std::printf("%ld\n", long(SendMessageA(control, message, 0, 0)));
    return true;
  }
  if (command == "dlg-cell") {
    // Only answers that come back in the result cross the process border:
    // column widths, rows per page and the header's own window.
    const int row = num(4), column = num(5);
    HWND header = reinterpret_cast<HWND>(SendMessageA(control, LVM_GETHEADER, 0, 0));
    RECT client, head = {};
    GetClientRect(control, &client);
    if (header != nullptr) GetClientRect(header, &head);
    const long perPage = long(SendMessageA(control, LVM_GETCOUNTPERPAGE, 0, 0));
    const long top = long(SendMessageA(control, LVM_GETTOPINDEX, 0, 0));
    if (perPage <= 0 || row < top || row >= top + perPage) {
      *code = Fail("row %s is not on the page", arg(4));
      return true;
    }
    const int rowHeight = int((client.bottom - head.bottom) / perPage);
    int x = 0;
    for (int c = 0; c < column; c++) x += int(SendMessageA(control, LVM_GETCOLUMNWIDTH, c, 0));
    x += int(SendMessageA(control, LVM_GETCOLUMNWIDTH, column, 0)) / 2;
    POINT p = {x, head.bottom + (row - top) * rowHeight + rowHeight / 2};
    ClientToScreen(control, &p);
    std::printf("%ld %ld\n", p.x, p.y);
    return true;
  }
  if (command == "dlg-enabled") {
    std::printf("%d\n", IsWindowEnabled(control) ? 1 : 0);
    return true;
  }
  *code = Fail("unknown command %s", command.c_str());
  return true;
}
