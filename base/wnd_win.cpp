/*
 * Connects Win32 windows and dialogs to CWnd objects through a pointer kept in each window's user
 * data. The shared procedures store that pointer when a window is created, then look it up for
 * each message and call the object's virtual method. New dialogs are centred over their parent and
 * afterwards moved into the work area. Keyboard input takes two further paths: a message loop can
 * offer messages to the listed modeless dialogs, and a thread hook lets objects see keys inside
 * dialog boxes first.
 */
#include "base/wnd_win.h"

#include <vector>

#include "base/window_place.h"

CWnd::CWnd() : hWnd(nullptr), extra(0) {}

CWnd::~CWnd() {}

int CWnd::Create(HWND parent) { return 0; }

void CWnd::Destroy() {}

int CWnd::DoModal(HWND parent) { return 0; }

BOOL CWnd::PreTranslateMessage(MSG* msg) { return FALSE; }

LRESULT CWnd::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

INT_PTR CWnd::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return FALSE;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  return reinterpret_cast<CWnd*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

INT_PTR CALLBACK CWnd::SharedDialogProc(HWND hwnd, UINT message, WPARAM wParam,
                                        LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    if (FromHandle(hwnd) == nullptr) SetWindowLongPtrA(hwnd, GWLP_USERDATA, lParam);
    CWnd* object = FromHandle(hwnd);
    if (object != nullptr) object->hWnd = hwnd;
    HWND parent = GetParent(hwnd);
    if (parent != nullptr) {
      RECT p, d;
      GetWindowRect(parent, &p);
      GetWindowRect(hwnd, &d);
      // A parent spanning 100 to 500 and a dialog 200 wide give 100 + 200 - 100 = 200.
      int x = p.left + (p.right - p.left) / 2 - (d.right - d.left) / 2;
      int y = p.top + (p.bottom - p.top) / 2 - (d.bottom - d.top) / 2;
      SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  // Messages that arrive before WM_INITDIALOG, such as WM_SETFONT, find no object and get FALSE,
  // which leaves them to the dialog manager.
  CWnd* object = FromHandle(hwnd);
  INT_PTR result = object != nullptr ? object->DialogProc(hwnd, message, wParam, lParam) : FALSE;
  // After the dialog's own set-up, which may have placed it from a stored
  // rectangle.
  if (message == WM_INITDIALOG) PlaceInWorkArea(hwnd);
  return result;
}

void PlaceInWorkArea(HWND window) {
  // A child's position is set relative to its parent, whereas the arithmetic below is in screen
  // coordinates.
  if (window == nullptr || (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD) != 0) return;
  RECT r;
  if (!GetWindowRect(window, &r)) return;
  MONITORINFO monitor = {};
  // GetMonitorInfoA fails unless the size is filled in first.
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoA(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  const RECT& work = monitor.rcWork;
  // With a work area from 0 to 1920, a window from 1800 to 2100 gets left edge 1620.
  const ScreenPoint p = PlaceInsideArea(ScreenRect{r.left, r.top, r.right, r.bottom},
                                        ScreenRect{work.left, work.top, work.right, work.bottom});
  if (p.x != r.left || p.y != r.top)
    SetWindowPos(window, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK CWnd::SharedWindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                        LPARAM lParam) {
  // Stored before the dispatch below, so the object's own WindowProc already receives WM_CREATE,
  // with hWnd set although CreateWindowExA has not yet returned.
  if (message == WM_CREATE && FromHandle(hwnd) == nullptr) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    CWnd* object = static_cast<CWnd*>(cs->lpCreateParams);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
    if (object != nullptr) object->hWnd = hwnd;
  }
  CWnd* object = FromHandle(hwnd);
  return object != nullptr ? object->WindowProc(hwnd, message, wParam, lParam)
                           : DefWindowProcA(hwnd, message, wParam, lParam);
}

namespace {

// Holds plain pointers and owns none of the dialogs.
std::vector<CWnd*> modelessDialogs;

// WM_KEYDOWN .. WM_SYSDEADCHAR; newer headers move WM_KEYLAST past WM_UNICHAR.
constexpr UINT kLastKeyMessage = 0x108;

HHOOK messageFilterHook = nullptr;
bool insideFilter = false;

}  // namespace

void ModelessList::Add(CWnd* dialog) { modelessDialogs.push_back(dialog); }

void ModelessList::Remove(CWnd* dialog) {
  for (auto it = modelessDialogs.begin(); it != modelessDialogs.end(); ++it) {
    if (*it == dialog) {
      modelessDialogs.erase(it);
      return;
    }
  }
}

int ModelessList::OfferMessage(MSG* msg) {
  // By index: a dialog that takes a message may close and leave the list
  // while it handles it.
  for (size_t i = 0; i < modelessDialogs.size(); i++) {
    if (IsDialogMessageA(modelessDialogs[i]->hWnd, msg)) return 1;
  }
  return 0;
}

int ModelessList::Count() { return static_cast<int>(modelessDialogs.size()); }

HWND MainWindowHandle = nullptr;
int MessageFilterEnabled = 0;

LRESULT CALLBACK MessageFilterHookProc(int code, WPARAM wParam, LPARAM lParam) {
  // The hook contract requires negative codes to be passed on unprocessed.
  if (code < 0) return CallNextHookEx(messageFilterHook, code, wParam, lParam);
  if (MessageFilterEnabled && code == MSGF_DIALOGBOX) {
    // A dialog box running inside PreTranslateMessage handles its own keys.
    if (insideFilter) return 0;
    insideFilter = true;
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    if (msg->message >= WM_KEYDOWN && msg->message <= kLastKeyMessage) {
      // Innermost window first. For an owned popup GetParent returns the owner, so the walk
      // continues from a dialog to the window behind it.
      for (HWND w = msg->hwnd; w != nullptr && w != MainWindowHandle; w = GetParent(w)) {
        CWnd* object = CWnd::FromHandle(w);
        if (object != nullptr && object->PreTranslateMessage(msg)) {
          // Must be cleared before this early return too, or later dialog messages would stop at
          // the guard above.
          insideFilter = false;
          return 1;
        }
      }
    }
    insideFilter = false;
  }
  return CallNextHookEx(messageFilterHook, code, wParam, lParam);
}

void InstallMessageFilterHook() {
  // A second hook would overwrite the handle needed to remove the first.
  if (messageFilterHook != nullptr) return;
  messageFilterHook =
      SetWindowsHookExA(WH_MSGFILTER, MessageFilterHookProc, nullptr, GetCurrentThreadId());
}

void RemoveMessageFilterHook() {
  if (messageFilterHook == nullptr) return;
  UnhookWindowsHookEx(messageFilterHook);
  messageFilterHook = nullptr;
}

bool IsMessageFilterHookInstalled() { return messageFilterHook != nullptr; }
