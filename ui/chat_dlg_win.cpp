/*
 * Runs the chat window and moves text between its input line, its log and the two possible routes.
 * Create fixes the route in routed_, and the rest follows from it: a routed window hands typed
 * lines to the main window by message, while a direct-link one registers itself with netSocket,
 * sends there and logs the line itself. Received direct-link lines arrive as WM_COPYDATA and end
 * in AppendText, as do lines from AppendLine. Closing only hides the window, so its log survives
 * until Destroy.
 */
#include "ui/chat_dlg_win.h"

#include <string>

#include "base/config.h"
#include "lang/resource_ids.h"
#include "netplay/net_socket.h"
#include "netplay/netplay_status.h"
#include "shell/main_frame_win.h"
#include "shell/startup.h"
#include "ui/dialog_util_win.h"

namespace {

ChatRect ToChatRect(const RECT& r) {
  ChatRect c;
  c.left = r.left;
  c.top = r.top;
  c.right = r.right;
  c.bottom = r.bottom;
  return c;
}

// A control's rectangle in its dialog's client coordinates.
ChatRect ControlRect(HWND dialog, int id) {
  // Starts as zeros, so a control that is missing yields an empty rectangle. MapWindowPoints takes
  // the RECT as two points and, from a null source window, converts them from screen coordinates.
  RECT r = {};
  HWND control = GetDlgItem(dialog, id);
  if (control != nullptr && GetWindowRect(control, &r))
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return ToChatRect(r);
}

void PlaceControl(HWND dialog, int id, const ChatRect& r) {
  HWND control = GetDlgItem(dialog, id);
  if (control != nullptr) MoveWindow(control, r.left, r.top, r.Width(), r.Height(), TRUE);
}

// A place with no width or no height counts as never stored; left = right = 100 is empty whatever
// top and bottom hold.
bool StoredPlaceEmpty(const ConfigRect& r) { return r.left == r.right || r.top == r.bottom; }

}  // namespace

CChatDlg::~CChatDlg() { Destroy(); }

int CChatDlg::Create(HWND parent, bool routed) {
  // Set before the window is made, because WM_INITDIALOG arrives during creation and OnInitDialog
  // already branches on it.
  routed_ = routed;
  // No owner: the window stays up beside the game and is not hidden with it.
  if (!CreatePluginDialog(this, IDD_CHAT, nullptr)) return 0;
  // A stored place wins: OnInitDialog has applied it by now. Only the position is set here, with
  // the top edges aligned, and SWP_NOSIZE keeps the template's size.
  if (routed && parent != nullptr && StoredPlaceEmpty(config.netplay.ChatPos)) {
    RECT p = {}, own = {}, work = {};
    GetWindowRect(parent, &p);
    GetWindowRect(hWnd, &own);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const int x = ChatWindowX(ToChatRect(p), own.right - own.left, ToChatRect(work));
    SetWindowPos(hWnd, nullptr, x, p.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return 1;
}

void CChatDlg::Destroy() {
  if (hWnd == nullptr) return;
  ModelessList::Remove(this);
  StoreWindowRect(hWnd, &config.netplay.ChatPos);
  HWND window = hWnd;
  hWnd = nullptr;
  // The socket is released only if it still points at this window; another window registered since
  // then keeps its lines. This happens before DestroyWindow, so the socket is not left with a dead
  // handle.
  if (netSocket.ChatWindow() == window) netSocket.SetChatWindow(nullptr);
  DestroyWindow(window);
  // A window destroyed while active sends no deactivation to itself here.
  config.chatWindowActive = 0;
}

void CChatDlg::AppendText(const std::string& text) {
  if (hWnd == nullptr) return;
  HWND log = GetDlgItem(hWnd, IDC_CHAT_LOG);
  // The cut is worked out before the new text is counted, so the log may stand above its limit
  // until the next call.
  const size_t cut = ChatLogCut(size_t(GetWindowTextLengthA(log)));
  if (cut != 0) {
    SendMessageA(log, EM_SETSEL, 0, LPARAM(cut));
    SendMessageA(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
  }
  // Measured again because a cut has shortened the log. An empty selection at the end makes the
  // replacement an append.
  const int end = GetWindowTextLengthA(log);
  SendMessageA(log, EM_SETSEL, WPARAM(end), LPARAM(end));
  SendMessageA(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageA(log, EM_SCROLLCARET, 0, 0);
}

void CChatDlg::AppendLine(const char* text) {
  AppendText(std::string(text ? text : "") + "\r\n");
}

void CChatDlg::ClearLog() {
  if (hWnd != nullptr) SetDlgItemTextA(hWnd, IDC_CHAT_LOG, "");
}

void CChatDlg::EnableInput(bool on) {
  if (hWnd == nullptr) return;
  EnableWindow(GetDlgItem(hWnd, IDC_CHAT_INPUT), on ? TRUE : FALSE);
  EnableWindow(GetDlgItem(hWnd, IDC_CHAT_SEND), on ? TRUE : FALSE);
}

void CChatDlg::Send() {
  if (hWnd == nullptr) return;
  const std::string text = DialogItemText(hWnd, IDC_CHAT_INPUT, kChatInputRead);
  // Emptied before the text is judged, so a "/clear" command leaves the input line as well.
  SetDlgItemTextA(hWnd, IDC_CHAT_INPUT, "");
  switch (ClassifyChatInput(text)) {
    case ChatInputKind::kEmpty:
      return;
    case ChatInputKind::kClear:
      ClearLog();
      return;
    case ChatInputKind::kLine:
      break;
  }
  // SendMessageA returns only after the main window has handled the line, which keeps the pointer
  // into the local string valid. A posted message would outlive it.
  if (routed_) {
    // The main window queues it along the route and shows it.
    SendMessageA(MainWindowHandle, MainFrameMessage::SendChatLine, 0,
                 reinterpret_cast<LPARAM>(text.c_str()));
    return;
  }
  // Without a link the line is only logged.
  const bool linked = netSocket.IsNetplayActive();
  // The link state is read once, so the nickname prefix and the decision to send agree.
  const std::string line = DirectLinkChatLine(config.netplay.NickName, text, linked);
  if (linked) netSocket.SendText(line);
  AppendText(line);
}

void CChatDlg::OnInitDialog(HWND hwnd) {
  if (routed_) {
    SetWindowTextA(hwnd, "Netplay chat");
    SendDlgItemMessageA(hwnd, IDC_CHAT_INPUT, EM_LIMITTEXT, kChatInputLimit, 0);
  } else {
    // The link's received lines come here.
    netSocket.SetChatWindow(hwnd);
  }
  // The log is cut by its own rule, never by the control's default limit.
  SendDlgItemMessageA(hwnd, IDC_CHAT_LOG, EM_SETLIMITTEXT, 0, 0);
  // The opening rectangles must be taken before the stored place is applied: SetWindowPos sends
  // WM_SIZE, and OnSize lays the controls out from these values.
  RECT client = {};
  GetClientRect(hwnd, &client);
  initialClient_ = ToChatRect(client);
  initial_.log = ControlRect(hwnd, IDC_CHAT_LOG);
  initial_.input = ControlRect(hwnd, IDC_CHAT_INPUT);
  initial_.send = ControlRect(hwnd, IDC_CHAT_SEND);
  const ConfigRect& place = config.netplay.ChatPos;
  if (!StoredPlaceEmpty(place))
    SetWindowPos(hwnd, nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // A routed window stays hidden here; showing it is left to its user.
  if (!routed_) ShowWindow(hwnd, SW_SHOW);
}

void CChatDlg::OnSize(int width, int height) {
  if (initialClient_.Width() == 0) return;  // before WM_INITDIALOG
  // Works from the opening layout each time, not from the current one, so repeated sizing adds up
  // no error.
  const ChatLayout now = LayOutChatWindow(initial_, initialClient_, width, height);
  PlaceControl(hWnd, IDC_CHAT_LOG, now.log);
  PlaceControl(hWnd, IDC_CHAT_INPUT, now.input);
  PlaceControl(hWnd, IDC_CHAT_SEND, now.send);
}

INT_PTR CChatDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog(hwnd);
      return TRUE;
    case WM_SIZE:
      OnSize(LOWORD(lParam), HIWORD(lParam));
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          Send();
          return TRUE;
        case IDC_CHAT_SEND:
          Send();
          // The click moved the focus to the button; handing it back lets the user type the next
          // line at once.
          SetFocus(GetDlgItem(hwnd, IDC_CHAT_INPUT));
          return TRUE;
        case IDCANCEL:
          ShowWindow(hwnd, SW_HIDE);
          return TRUE;
        case IDC_CHAT_LOG:
          // The log never keeps the focus.
          if (HIWORD(wParam) == EN_SETFOCUS) SetFocus(hwnd);
          return TRUE;
      }
      break;
    case WM_COPYDATA: {
      // A received direct-link line: the text must end inside the data.
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      // The string built below is read up to its NUL, so the check has to come first. Refused data
      // is still answered with TRUE.
      if (data == nullptr || data->dwData != 0 || !IsCopyDataText(data->lpData, data->cbData))
        return TRUE;
      const std::string text(static_cast<const char*>(data->lpData));
      AppendText(text);
      HWND focus = GetFocus();
      // Beeps only when the focus is outside this window and its controls.
      if (!text.empty() && focus != hwnd && !IsChild(hwnd, focus)) MessageBeep(MB_OK);
      SendMessageA(MainWindowHandle, MainFrameMessage::PlaceChatWindow, 0, 0);
      return TRUE;
    }
    case WM_ACTIVATE: {
      const bool inactive = LOWORD(wParam) == WA_INACTIVE;
      // The game's shortcut keys and pads would take what is typed here.
      PostMessageA(MainWindowHandle, MainFrameMessage::EnableHotkeys, inactive ? 1 : 0, 0);
      config.chatWindowActive = inactive ? 0 : 1;
      return FALSE;
    }
    case WM_CLOSE:
      ShowWindow(hwnd, SW_HIDE);
      return TRUE;
    // Read-only edit controls ask for their colours with this message, not WM_CTLCOLOREDIT. The
    // brush is a stock object, so nobody has to delete it.
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lParam) == GetDlgItem(hwnd, IDC_CHAT_LOG)) {
        SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
        return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
      }
      break;
  }
  return FALSE;
}
