// The main window's chat: the route of the moment (shell/chat_route.h), the
// chat window it feeds, the on-screen line typed over the game with the T
// key, and the typed lines sent along the route.
#include <windows.h>

#include <string>
#include <vector>

#include "base/chat_typing.h"
#include "base/config.h"
#include "core/nes.h"
#include "lang/resource_ids.h"
#include "netplay/netplay_status.h"
#include "shell/emulation_thread.h"
#include "shell/main_frame_win.h"
#include "shell/media_objects_win.h"
#include "shell/shortcut_keys.h"

namespace {

// The on-screen line being typed (user-interface thread only).
std::string ChatTypingLine;
// The current press of the T key was taken as the chat key: its repeats are
// swallowed until it is released.
bool TKeyTaken = false;

// The high bit of GetKeyState means "down now". The state is the one that belongs to the message
// being handled, so a modifier is judged as it was when T was pressed.
bool KeyHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace

// Reads the state afresh on each call, so a decision is not made on a route that has since ended.
// Without a machine the two movie fields keep their false defaults.
ChatRouteState CMainFrame::ChatState() const {
  ChatRouteState s;
  s.netplayState = CurrentNetplayState();
  s.spectator = IsNetplaySpectator();
  s.netActive = netSocket.IsNetplayActive();
  s.kailleraRunning = IsKailleraRunning();
  // The chat bridge is not part of the program yet: never active.
  s.bridgeActive = false;
  s.threadRuns = emulationThread.Exists();
  s.machine = nes != nullptr;
  if (nes != nullptr) {
    s.moviePlays = nes->moviePlay != 0;
    s.movieRecords = nes->movieRecord != 0;
  }
  s.recordChat = config.movie.RecordChat != 0;
  return s;
}

// The :: is needed: the member's name hides the free function that takes the state.
bool CMainFrame::IsChatRouteActive() const { return ::IsChatRouteActive(ChatState()); }
bool CMainFrame::CanTypeChat() const { return ::CanTypeChat(ChatState()); }

void CMainFrame::ShowChatTypingLine() {
  directDraw.SetChatText((">" + ChatTypingLine).c_str(), 1);
}

// Leaves ChatTypingLine as it is; the next start of typing clears it.
void CMainFrame::EndChatTyping() {
  ChatTypingFlag.exchange(0);
  directDraw.ShowMessage(nullptr);
}

void CMainFrame::OnChatCommand() {
  const ChatCommandAction action =
      ChooseChatCommand(ChatState(), config.movie.LiveChat != 0, config.movie.ChatWindow != 0,
                        menuVisible, ChatTypingFlag.load() != 0);
  switch (action) {
    case ChatCommandAction::kShowWindow:
      ShowChatWindow(true);
      break;
    case ChatCommandAction::kStartTyping:
      ChatTypingLine.clear();
      ChatTypingFlag.exchange(1);
      ShowChatTypingLine();
      break;
    case ChatCommandAction::kPlaceLinkWindow:
      PlaceChatWindow();
      break;
    case ChatCommandAction::kNothing:
      break;
  }
}

// Returns 0 when no line is being typed, and 1 when typing used up the character, even if that
// only ended it.
int CMainFrame::OnChatChar(int character) {
  if (ChatTypingFlag.load() == 0) return 0;
  if (!CanTypeChat()) {
    // The route went away while typing.
    EndChatTyping();
    return 1;
  }
  switch (ApplyChatChar(ChatTypingLine, character)) {
    case ChatCharAction::kRedraw:
      ShowChatTypingLine();
      break;
    case ChatCharAction::kSend: {
      const std::string line = ChatTypingLine;
      // The route is chosen again here from the current state. An empty line sends nothing, yet
      // typing still ends.
      SendChatText(line.c_str());
      EndChatTyping();
      break;
    }
    case ChatCharAction::kCancel:
      EndChatTyping();
      break;
  }
  return 1;
}

// Sees T before it becomes a character, so the press that opens the line does not also type a "t"
// into it.
BOOL CMainFrame::PreTranslateMessage(MSG* msg) {
  if ((msg->message != WM_KEYDOWN && msg->message != WM_KEYUP) || msg->wParam != kVirtualKeyT)
    return FALSE;
  TKeyInput in;
  in.keyUp = msg->message == WM_KEYUP;
  // Bit 30 is set when the key was already down. It is also set on a key-up, which does no harm
  // because DecideTKey tests keyUp first.
  in.repeat = (msg->lParam & 0x40000000) != 0;
  in.tKeyFlag = TKeyTaken;
  in.shortcutsOn = shortcutsEnabled;
  in.typing = ChatTypingFlag.load() != 0;
  in.canType = CanTypeChat();
  in.netActive = netSocket.IsNetplayActive();
  in.primary = config.shortcut.Tbl[kChatShortcutSlot];
  in.alternate = config.shortcut.Tbl[kChatShortcutSlot + kShortcutAlternateOffset];
  in.modifierHeld = KeyHeld(VK_CONTROL) || KeyHeld(VK_SHIFT) || KeyHeld(VK_MENU);
  const TKeyResult r = DecideTKey(in);
  // A fresh press works the flag out from false again, so a key-up that never arrived here cannot
  // leave it stuck.
  TKeyTaken = r.tKeyFlag;
  if (r.runChatCommand) OnChatCommand();
  return r.swallow ? TRUE : FALSE;
}

// A chat window not routed to the main window is destroyed and made anew. Caption and input are
// set on every call, so a window that stays open follows a change of route. False means that
// creation failed.
bool CMainFrame::EnsureChatWindow() {
  if (!chatDlg.IsRoutedToMain()) {
    chatDlg.Destroy();
    if (!chatDlg.Create(hWnd, true)) return false;
  }
  const ChatRouteState state = ChatState();
  SetWindowTextA(chatDlg.hWnd, ChatWindowCaption(state));
  chatDlg.EnableInput(::CanTypeChat(state));
  return true;
}

void CMainFrame::ShowChatWindow(bool activate) {
  if (!IsChatRouteActive() || !EnsureChatWindow()) return;
  if (!activate) {
    ShowWindow(chatDlg.hWnd, SW_SHOWNOACTIVATE);
    return;
  }
  // Drops the unfinished on-screen line, so that only one place takes typed text.
  if (ChatTypingFlag.load() != 0) EndChatTyping();
  if (!menuVisible) SetDialogModeIfFullscreen(1);
  ShowWindow(chatDlg.hWnd, SW_SHOW);
  SetForegroundWindow(chatDlg.hWnd);
  // A spectator has an active route but may not type: the window comes up with its input disabled,
  // and focus stays off it.
  if (CanTypeChat()) SetFocus(GetDlgItem(chatDlg.hWnd, IDC_CHAT_INPUT));
}

// Null counts as empty text, for which ChooseChatSendRoute answers kNothing.
void CMainFrame::SendChatText(const char* text) {
  const std::string line = text ? text : "";
  switch (ChooseChatSendRoute(ChatState(), line)) {
    case ChatSendRoute::kNetplay:
      netplaySession.QueueChat(line);
      break;
    case ChatSendRoute::kFrameChat:
      // The next frame records it with the movie and shows it.
      netplaySession.QueueFrameChat(line);
      break;
    case ChatSendRoute::kBridge:    // the bridge is not part of the program yet
    case ChatSendRoute::kNothing:
      break;
  }
}

void CMainFrame::RouteChatLine(const std::string& text) {
  if (RouteLineToFrameChat(ChatState()))
    netplaySession.QueueFrameChat(text);
  else
    netplaySession.PushDisplayLine(text);
}

// The pending lines are taken before any window is looked at; if no routed window exists by the
// end, they are dropped.
LRESULT CMainFrame::OnChatLinesReady(int ended) {
  std::vector<std::string> lines;
  const bool cleared = netplaySession.TakeDisplayLines(lines);
  // The state is checked as well as the end signal, so the window survives if another game is
  // already running.
  if (ended == 1 && CurrentNetplayState() == 0 && chatDlg.IsRoutedToMain()) chatDlg.Destroy();
  if (!chatDlg.IsRoutedToMain() && !lines.empty() && !netSocket.IsNetplayActive() &&
      IsChatRouteActive())
    EnsureChatWindow();
  // Tested again because EnsureChatWindow may just have created the window, or failed to. The log
  // is cleared before the new lines are added, otherwise they would be wiped too.
  if (chatDlg.IsRoutedToMain()) {
    if (cleared) chatDlg.ClearLog();
    const ChatRouteState state = ChatState();
    // Both rules are needed: in a Kaillera game with a loaded machine CanTypeChat is true while
    // the route is inactive.
    chatDlg.EnableInput(::IsChatRouteActive(state) && ::CanTypeChat(state));
    for (const std::string& line : lines) chatDlg.AppendLine(line.c_str());
  }
  return 1;
}

void CMainFrame::PlaceChatWindow() {
  HWND chat = chatDlg.hWnd;
  if (chat == nullptr) return;
  if (IsFullScreen()) {
    // While an emulation thread exists the mode change is sent to it as a code; directDraw is
    // called directly only without one.
    if (emulationThread.Exists())
      emulationThread.SendCodeValue(kEmuDialogMode, 1);
    else
      directDraw.SetDialogMode(1);
    RECT own = {}, main = {}, overlap = {};
    GetWindowRect(chat, &own);
    GetWindowRect(hWnd, &main);
    // A window that overlaps the main window even partly stays where the user put it. Otherwise it
    // is centred: a main window from 0 to 1920 and a chat 400 wide give x = (1920 - 400) / 2 =
    // 760.
    if (!IntersectRect(&overlap, &own, &main)) {
      const int x = main.left + ((main.right - main.left) - (own.right - own.left)) / 2;
      const int y = main.top + ((main.bottom - main.top) - (own.bottom - own.top)) / 2;
      SetWindowPos(chat, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Topmost keeps the chat above the full-screen picture; the windowed branch takes that off
    // again. The zeros are ignored because of SWP_NOMOVE and SWP_NOSIZE.
    SetWindowPos(chat, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  } else {
    SetWindowPos(chat, HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
}
