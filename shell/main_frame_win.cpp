/*
 * Runs the program's main window: creates it, answers its messages and keeps the emulation thread,
 * input devices, sockets and tool windows in step with it. Messages enter through WindowProc,
 * which handles short cases in place and hands longer ones to other methods. Focus, menu loops,
 * modal dialogs and display changes pause and resume the emulation thread, so a new pause needs
 * its matching resume. The flags active, enabled, focused, maximized and cursorAway carry what one
 * message learned to later ones. OnClose stops the thread, and OnFatalError closes the game's
 * windows, before the machine goes.
 */
#include "shell/main_frame_win.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/config.h"
#include "base/messages.h"
#include "base/messages_win.h"
#include "core/expad.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/pad.h"
#include "lang/resource_ids.h"
#include "netplay/chat_bridge.h"
#include "netplay/netplay_status.h"
#include "shell/chat_settings_dlg_win.h"
#include "shell/emulation_thread.h"
#include "shell/media_objects_win.h"
#include "shell/recent_list_win.h"
#include "shell/shortcut_keys.h"
#include "shell/shortcut_thread_win.h"
#include "shell/startup.h"

// Null until Create has succeeded, and null again once the frame it points at is destructed.
CMainFrame* MainFrame = nullptr;
HMENU MainMenuHandle = nullptr;
int MainShowCommand = SW_SHOWNORMAL;


CMainFrame::CMainFrame()
    : nes(nullptr),
      stateSlot(0),
      menu(nullptr),
      menuVisible(false),
      active(false),
      applicationActive(false),
      focused(false),
      enabled(false),
      maximized(false),
      cursorAway(false),
      cursorShown(true),
      shortcutsEnabled(false),
      lastMouseMove(0),
      timerId(0),
      normalRect(),
      savedStyle(0),
      savedExStyle(0),
      savedPlacement() {
  // The Windows placement calls expect length to be filled in before they are handed the
  // structure.
  savedPlacement.length = sizeof savedPlacement;
}

CMainFrame::~CMainFrame() {
  // The embedded tool windows in reverse order of construction.
  chatDlg.Destroy();
  paletteEdit.Destroy();
  barcodeDlg.Destroy();
  memoryView.Destroy();
  paletteView.Destroy();
  nameTableView.Destroy();
  patternView.Destroy();
  searchDlg.Destroy();
  launcher.Destroy();
  Destroy();
  if (MainFrame == this) MainFrame = nullptr;
}

int CMainFrame::Create(HWND parent) {
  nes = nullptr;
  menu = nullptr;
  MainMenuHandle = nullptr;

  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = CWnd::SharedWindowProc;
  wc.hInstance = ProgramModule;
  wc.hIcon = static_cast<HICON>(LoadImageA(ProgramModule, MAKEINTRESOURCEA(IDI_PROGRAM), IMAGE_ICON,
                                           GetSystemMetrics(SM_CXICON),
                                           GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  wc.hIconSm = static_cast<HICON>(LoadImageA(ProgramModule, MAKEINTRESOURCEA(IDI_PROGRAM),
                                             IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  // Without a background brush Windows erases nothing before WM_PAINT, so the black of an empty
  // window has to come from OnPaint.
  wc.hbrBackground = nullptr;
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = kMainWindowClass;
  // A class left registered by an earlier Create is good enough, so that one error does not count
  // as a failure.
  if (RegisterClassExA(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return 0;

  // WM_CREATE is handled inside this call, so OnCreate has finished before the assignments below
  // run. If OnCreate returns anything but 0, WindowProc answers -1, the system destroys the window
  // and the result here is null.
  HWND window = CreateWindowExA(WS_EX_CLIENTEDGE, kMainWindowClass, kProgramTitle,
                                WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, parent, nullptr, ProgramModule, this);
  if (window == nullptr) {
    hWnd = nullptr;
    return 0;
  }
  MainWindowHandle = window;
  MainFrame = this;
  stateSlot = 0;
  return 1;
}

void CMainFrame::Destroy() {
  // Clearing hWnd afterwards makes a second call harmless, which the destructor relies on when
  // OnClose has already destroyed the window.
  if (hWnd != nullptr && IsWindow(hWnd)) DestroyWindow(hWnd);
  hWnd = nullptr;
}

// Closes the tool windows tied to a game. The launcher and the palette editor are not among them
// and stay open after a fatal error.
void CMainFrame::DestroyGameWindows() {
  chatDlg.Destroy();
  searchDlg.Destroy();
  patternView.Destroy();
  nameTableView.Destroy();
  paletteView.Destroy();
  memoryView.Destroy();
  barcodeDlg.Destroy();
}

bool CMainFrame::IsFullScreen() const { return config.general.fullScreenActive != 0; }

bool CMainFrame::IsShortcutKeyMessage(LPARAM keyData) const {
  if (!ShortcutKeys().Enabled() || ChatTypingFlag.load() != 0) return false;
  // The scan code as DirectInput numbers it: extended keys from 0x80 on.
  int scan = static_cast<int>((keyData >> 16) & 0xFF);
  // Bit 24 of a key message marks an extended key. Insert on the grey block, with keyData
  // 0x01520001, gives 0x52 and then 0xD2.
  if (keyData & (1 << 24)) scan |= 0x80;
  const int expansion = nes != nullptr && nes->pad != nullptr ? nes->pad->expansionType : kExpNone;
  // True just while the game runs with one of the two keyboard expansions; a paused game, or a
  // machine without a pad object, counts as having no keyboard.
  const bool keyboardMode = emulationThread.State() == kEmuStateRunning &&
                            (expansion == kExpKeyboard || expansion == kExpSuporKeyboard);
  return IsShortcutKey(config.shortcut.Tbl, scan, GetKeyState(VK_MENU) < 0,
                       GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0, keyboardMode);
}

// Keeps the window's own flag and the shortcut poll's switch equal. OnQuery reports the first and
// IsShortcutKeyMessage reads the second, so changing one alone would make them disagree.
void CMainFrame::EnableShortcuts(bool on) {
  shortcutsEnabled = on;
  ShortcutKeys().SetEnabled(on);
}

// Decides whether a change of focus may pause or resume the game. Active netplay rules it out
// whatever the Background setting says, so switching windows does not stop a game that other
// players share.
bool CMainFrame::MayPauseOnFocus() const {
  return config.emulation.Background == 0 && !netSocket.IsNetplayActive();
}

void CMainFrame::Activate() {
  active = true;
  if (MayPauseOnFocus()) emulationThread.Resume();
  directInput.AcquireAll();
}

// Both WM_ACTIVATE and WM_ACTIVATEAPP can lead here for the same loss of focus. The active flag
// lets the first call pause the thread and keeps the second from pausing it again, while the input
// devices are released on both.
void CMainFrame::Deactivate() {
  directInput.LoseKeyboard();
  if (active) {
    active = false;
    if (MayPauseOnFocus()) emulationThread.Pause();
  }
  directInput.UnacquireAll();
}

LRESULT CMainFrame::OnActivate(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  // The high word of wParam is nonzero for a minimized window. It is tested first because an
  // activation message can carry it too, and a minimized window must not take the input devices.
  bool minimized = HIWORD(wParam) != 0;
  if (minimized) {
    Deactivate();
  } else if (lParam != 0) {
    // A change between this program's own windows: the other one takes the
    // keyboard, and keys typed there never reach the game.
    if (LOWORD(wParam) == WA_INACTIVE) directInput.LoseKeyboard();
  } else if (LOWORD(wParam) != WA_INACTIVE) {
    Activate();
  } else {
    Deactivate();
  }
  // The default handling still has to run: it gives the keyboard focus to a window that is being
  // activated.
  return DefWindowProcA(hwnd, WM_ACTIVATE, wParam, lParam);
}

LRESULT CMainFrame::OnActivateApp(WPARAM wParam) {
  if (wParam != 0) {
    applicationActive = true;
    // When WM_ACTIVATE has already set active, the thread was resumed there and is not resumed a
    // second time; the devices are acquired in both cases.
    if (!active) {
      active = true;
      if (MayPauseOnFocus()) emulationThread.Resume();
    }
    directInput.AcquireAll();
  } else {
    applicationActive = false;
    Deactivate();
  }
  return 0;
}

// Fills the window black when there is no emulation thread, has the last picture redrawn when the
// thread is paused, and draws nothing while it runs. BeginPaint and EndPaint are needed even then,
// because they validate the window; otherwise WM_PAINT would keep coming.
void CMainFrame::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hWnd, &paint);
  bool repaint = false;
  if (!emulationThread.Exists()) {
    RECT client;
    GetClientRect(hWnd, &client);
    SetBkColor(dc, RGB(0, 0, 0));
    // With ETO_OPAQUE and no characters this is simply a rectangle fill in the background color.
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &client, nullptr, 0, nullptr);
  } else if (emulationThread.State() == kEmuStatePaused) {
    repaint = true;
  }
  EndPaint(hWnd, &paint);
  // Waits until EndPaint has given back the paint DC, so the two ways of drawing do not overlap.
  if (repaint) directDraw.Repaint();
}

void CMainFrame::OnClose() {
  HWND window = hWnd;
  // The thread goes first because the steps below take away the sockets and the machine it works
  // with.
  emulationThread.Stop();
  // The bridge's worker may be inside a request: it ends before Winsock.
  netplaySession.chatBridge.store(nullptr);
  // The shared pointer was cleared just before, so code that loads it from now on finds null
  // instead of a bridge that is stopping.
  chatBridge.Stop();
  netSocket.Shutdown();
  netplaySession.SetChatNotice(nullptr, nullptr);
  CloseRom();
  StopShortcutKeyThread();
  if (timerId != 0) KillTimer(window, timerId);
  timerId = 0;
  DragAcceptFiles(window, FALSE);
  // WM_DESTROY is handled inside this call and posts the quit message. The message loop sees that
  // message after this method has returned, so the remaining cleanup and the configuration writes
  // still take place.
  DestroyWindow(window);
  hWnd = nullptr;
  // The tool windows in this order: search, launcher, chat, views, barcode,
  // palette editor.
  searchDlg.Destroy();
  launcher.Destroy();
  chatDlg.Destroy();
  patternView.Destroy();
  nameTableView.Destroy();
  paletteView.Destroy();
  memoryView.Destroy();
  barcodeDlg.Destroy();
  paletteEdit.Destroy();
  // The restored rectangle is stored with the maximized state beside it. Storing the current
  // rectangle of a maximized window would lose the size it returns to.
  config.general.WindowZoom = maximized ? 1 : 0;
  config.general.WindowPos.left = normalRect.left;
  config.general.WindowPos.top = normalRect.top;
  config.general.WindowPos.right = normalRect.right;
  config.general.WindowPos.bottom = normalRect.bottom;
}

void CMainFrame::OnTimer(UINT_PTR id) {
  if (id != kMainTimerId) return;
  UpdateChatBridgeMode();
  std::string line;
  // The bound ends the loop even if lines keep arriving while it pops them; what is left waits for
  // the next tick, and the window stays responsive.
  for (size_t i = 0; i < ChatBridge::kQueueMax && chatBridge.PopIncoming(1, &line); i++)
    RouteChatLine(line);
  // From here on the tick deals with hiding an idle pointer, which needs a focused window, a
  // running game and a pointer that WM_SETCURSOR last saw over the picture.
  if (cursorAway || !focused || emulationThread.State() != kEmuStateRunning) return;
  POINT cursor;
  RECT window;
  if (!GetCursorPos(&cursor) || !GetWindowRect(hWnd, &window) || !PtInRect(&window, cursor))
    return;
  if (timeGetTime() - lastMouseMove >= kCursorHideDelay) SetCursor(nullptr);
}

// Derives the bridge's mode from the netplay state. In state 1 the player with index 0 gets mode 2
// and the others 0; in state 0, mode 1 needs no netplay, no running Kaillera client and a
// workerResult other than 1. Further states give 0. The timer repeats this, so a change of state
// is picked up without a notice.
void CMainFrame::UpdateChatBridgeMode() {
  ChatBridgeMode mode = 0;
  const int state = CurrentNetplayState();
  if (state == 1)
    mode = netplaySession.ownIndex.load() == 0 ? 2 : 0;
  else if (state == 0)
    mode = !netSocket.IsNetplayActive() && !IsKailleraRunning() &&
                   netplaySession.workerResult.load() != 1
               ? 1
               : 0;
  chatBridge.SetMode(mode);
}

void CMainFrame::OnMatterbridgeSettings() {
  // Brings the mode up to date before the dialog opens, instead of relying on the last timer tick.
  UpdateChatBridgeMode();
  if (!ShowChatBridgeSettingsDialog(hWnd) || !chatDlg.IsRoutedToMain()) return;
  // The routed chat window follows the new route.
  if (IsChatRouteActive())
    EnsureChatWindow();
  else
    chatDlg.Destroy();
}

LRESULT CMainFrame::OnFatalError(const char* text) {
  // The text may live in the emulation thread's buffer: keep a copy before
  // the thread goes.
  char message[kFatalErrorTextSize] = {};
  // A longer text is cut to the buffer and still terminated; a null text leaves the message empty.
  if (text != nullptr) std::snprintf(message, sizeof message, "%s", text);
  // The windows that need the machine go first.
  DestroyGameWindows();
  CloseRom();
  // A direct link cannot outlive the game it kept in step.
  netSocket.Close();
  // The game's picture goes with it, as on Close, before the box comes up:
  // in full screen the box can only be seen in dialog mode.
  ShowNoGame();
  // Sends the pending WM_PAINT now, so the emptied window is drawn before the message box comes
  // up.
  UpdateWindow(hWnd);
  ShowMessageBox(hWnd, message, "ERROR", MB_OK | MB_ICONERROR);
  return 0;
}

// Searches depth first and stops at the first match. An entry that opens a submenu is searched but
// not compared itself, and popup and position stay untouched when the result is false.
bool CMainFrame::FindMenuItem(HMENU in, UINT id, HMENU* popup, int* position) const {
  if (in == nullptr) return false;
  const int count = GetMenuItemCount(in);
  for (int i = 0; i < count; i++) {
    HMENU sub = GetSubMenu(in, i);
    if (sub != nullptr) {
      if (FindMenuItem(sub, id, popup, position)) return true;
    } else if (GetMenuItemID(in, i) == id) {
      *popup = in;
      *position = i;
      return true;
    }
  }
  return false;
}

// Answers state questions sent as window messages, so each result must fit one number. An unknown
// item gives -1, which some items also use for a missing machine, window or menu entry.
LRESULT CMainFrame::OnQuery(WPARAM item, LPARAM lParam) {
  switch (static_cast<int>(item)) {
    case kQueryEmulationState:
      return emulationThread.State();
    case kQueryPauseCount:
      return emulationThread.PauseCount();
    case kQueryFullScreen:
      return config.general.fullScreenActive;
    case kQueryMaximized:
      return maximized ? 1 : 0;
    case kQueryMenuVisible:
      return menuVisible ? 1 : 0;
    case kQueryHasMachine:
      return nes != nullptr ? 1 : 0;
    case kQueryActive:
      return active ? 1 : 0;
    case kQueryShortcutsEnabled:
      return shortcutsEnabled ? 1 : 0;
    case kQueryWaveRecording:
      return waveWriter.IsRecording() ? 1 : 0;
    case kQueryStateSlot:
      return stateSlot;
    case kQuerySoundStream: {
      if (!directSound.HasStreamBuffer()) return 0;
      int rate = 0, bits = 0;
      directSound.GetStreamFormat(rate, bits);
      // Packs three values into one decimal number: a rate of 44100 with 16 bits, playing, gives
      // 44100000 + 160 + 1 = 44100161. A result of 0 means there is no stream buffer.
      return rate * 1000 + bits * 10 + (directSound.IsStreamPlaying() ? 1 : 0);
    }
    case kQueryMenuItemState:
    case kQueryMenuItemCaption: {
      HMENU popup = nullptr;
      int position = 0;
      if (!FindMenuItem(menu, static_cast<UINT>(lParam), &popup, &position))
        return item == kQueryMenuItemState ? -1 : 0;
      // Read while the game runs, without the pause a menu loop takes: the
      // fields a menu shows are single words, and a report a frame early or
      // late tells the asker nothing less.
      const MenuItemView view = ViewMenuItem(popup, position, false);
      if (item == kQueryMenuItemState) return view.flags;
      // A pointer would mean nothing in another process, so text travels as a global atom. Nothing
      // here deletes it, which leaves that to the asker. Windows limits such a string to 255
      // bytes; a longer one yields 0, the same as an empty caption.
      return !view.caption.empty() ? GlobalAddAtomA(view.caption.c_str()) : 0;
    }
    case kQueryTape:
      if (nes == nullptr) return -1;
      return nes->tapeRecord ? 2 : nes->tapePlay ? 1 : 0;
    case kQuerySocketsStarted:
      return netSocket.HasWindow() ? 1 : 0;
    case kQueryChatNotices:
      return chatNotices;
    case kQueryDisplayLines:
      return static_cast<LRESULT>(netplaySession.DisplayLinesWaiting());
    case kQueryNetplayState:
      return CurrentNetplayState();
    case kQueryNetplayIndex:
      return netplaySession.ownIndex.load();
    case kQueryNetplayFrame:
      return netplaySession.frameNumber;
    case kQueryDirectLink:
      if (!netSocket.IsConnected()) return 0;
      return netSocket.IsHost() ? 2 : 1;
    case kQueryDirectLinkFrame:
      return emulationThread.DirectLinkFrames();
    case kQueryChatTyping:
      return ChatTypingFlag.load() != 0 ? 1 : 0;
    case kQueryChatLogLength:
      return chatDlg.hWnd != nullptr
                 ? GetWindowTextLengthA(GetDlgItem(chatDlg.hWnd, IDC_CHAT_LOG))
                 : -1;
    case kQueryScreenText: {
      const std::string text = directDraw.LastScreenText();
      return !text.empty() ? GlobalAddAtomA(text.c_str()) : 0;
    }
    case kQueryPeekMemory:
      if (nes == nullptr) return -1;
      // The cast keeps the low 16 bits, so an lParam of 0x18000 reads address 0x8000.
      return PeekCpuMemory(static_cast<uint16_t>(lParam));
  }
  return -1;
}

// Opening and closing games: shell/open_game_win.cpp. Menu commands:
// shell/menu_commands_win.cpp.

LRESULT CMainFrame::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A case that returns has dealt with the message completely; one that breaks lets DefWindowProcA
  // act on it as well. Swapping the two changes what the system does, not just this window.
  switch (message) {
    case WM_CREATE:
      return OnCreate() == 0 ? 0 : -1;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      if (wParam == SIZE_RESTORED) {
        maximized = false;
      } else if (wParam == SIZE_MAXIMIZED) {
        maximized = true;
        WINDOWPLACEMENT placement = {};
        placement.length = sizeof placement;
        // The window already has its maximized size here, so the size to return to has to come
        // from its placement.
        if (GetWindowPlacement(hwnd, &placement)) normalRect = placement.rcNormalPosition;
      }
      break;
    case WM_ACTIVATE:
      return OnActivate(hwnd, wParam, lParam);
    case WM_ACTIVATEAPP:
      OnActivateApp(wParam);
      break;
    case WM_SETFOCUS:
      focused = true;
      if (IsFullScreen() && emulationThread.Exists() && !menuVisible)
        emulationThread.SendCodeValue(kEmuDialogMode, 0);
      break;
    case WM_KILLFOCUS:
      focused = false;
      break;
    case WM_ENABLE:
      if (wParam) {
        emulationThread.Resume();
        enabled = true;
        EnableShortcuts(true);
      } else {
        directInput.LoseKeyboard();  // a modal window of the program takes it
        emulationThread.Pause();
        enabled = false;
        EnableShortcuts(false);
      }
      break;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT && emulationThread.State() == kEmuStateRunning) {
        // Returning 1 keeps the default handling from putting the arrow back, and cursorAway tells
        // the timer that there is no pointer to hide.
        if (directDraw.zapperMode) {
          SetCursor(nullptr);
          cursorAway = true;
          return 1;
        }
        cursorAway = false;
        // Restarts the idle time that OnTimer measures. The default handling then shows the
        // class's arrow again, which is how a hidden pointer returns when the mouse moves.
        lastMouseMove = timeGetTime();
      } else {
        cursorAway = true;
      }
      break;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize.x = 128;
      info->ptMinTrackSize.y = 128;
      return 0;
    }
    case WM_COPYDATA: {
      auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      // The text check has to precede the cast, since lpData comes from the sender and is read as
      // a terminated string afterwards.
      if (data != nullptr && IsCopyDataText(data->lpData, data->cbData) &&
          !RefuseWhileDialogOpen())
        OpenLinkOrFile(static_cast<const char*>(data->lpData));
      return 0;
    }
    case WM_DISPLAYCHANGE:
      if (!IsFullScreen()) {
        // The thread stands still while the display objects are checked after a mode change, and
        // the window is then invalidated to be drawn anew.
        emulationThread.Pause();
        directDraw.CheckCooperativeLevel();
        InvalidateRect(hwnd, nullptr, TRUE);
        emulationThread.Resume();
      }
      break;
    case WM_KEYDOWN:
      if (ChatTypingFlag.load() != 0) return 0;
      // Bit 30 is set when the key was already down, so holding Escape toggles the menu bar once
      // instead of flickering through key repeats.
      if (IsFullScreen() && wParam == VK_ESCAPE && (lParam & 0x40000000) == 0) {
        ShowMenuBar(!menuVisible);
        return 0;
      }
      break;
    case WM_CHAR:
      if (OnChatChar(static_cast<int>(wParam))) return 0;
      break;
    case WM_SYSCHAR:
      // Alt+Enter is the full-screen key, never a menu mnemonic: without
      // this the system would open (and at once close) a menu loop, which
      // stops the shortcut poll just as it should see the key. So is any
      // other key the poll fires: Alt+M is its command alone, not also the
      // Movie menu.
      if (wParam == VK_RETURN || IsShortcutKeyMessage(lParam)) return 0;
      break;
    case WM_SYSKEYDOWN:
      // F10 bound as a shortcut does not also enter the menu bar.
      if (wParam == VK_F10 && IsShortcutKeyMessage(lParam)) return 0;
      break;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam));
      return 0;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of a WM_SYSCOMMAND code itself, hence the mask.
      // Returning here holds off the screen saver and monitor power-down as long as the emulation
      // thread exists, even when it is paused.
      if (emulationThread.Exists() &&
          ((wParam & 0xFFF0) == SC_SCREENSAVE || (wParam & 0xFFF0) == SC_MONITORPOWER))
        return 1;
      break;
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_INITMENU:
      if (menu != nullptr) UpdateRecentMenus(menu);
      DrawMenuBar(hwnd);
      break;
    case WM_INITMENUPOPUP:
      // The high word is nonzero for the system menu, whose entries are not this program's to
      // update.
      if (HIWORD(lParam) == 0) {
        HMENU popup = reinterpret_cast<HMENU>(wParam);
        int count = GetMenuItemCount(popup);
        for (int i = 0; i < count; i++) UpdateMenuItem(popup, i);
      }
      break;
    case WM_MENUCHAR:
      // Closes the menu when a typed character matches no entry; the default answer would be a
      // beep with the menu left open.
      return MNC_CLOSE << 16;
    case WM_ENTERMENULOOP:
      EnableShortcuts(false);
      emulationThread.Pause();
      break;
    case WM_EXITMENULOOP:
      EnableShortcuts(true);
      emulationThread.Resume();
      break;
    case WM_EXITSIZEMOVE:
      // A full-screen rectangle must not get into normalRect, because OnClose saves that as the
      // window's position.
      if (!IsFullScreen()) GetWindowRect(hwnd, &normalRect);
      break;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_QUERYNEWPALETTE:
      directDraw.ApplyWindowPalette();
      return 0;
    case WM_PALETTECHANGED:
      // Reacting to a palette change this window made itself would send the same message again,
      // without end.
      if (reinterpret_cast<HWND>(wParam) != hwnd) directDraw.ApplyWindowPalette();
      break;

    case MainFrameMessage::FatalError:
      return OnFatalError(reinterpret_cast<const char*>(lParam));
    case MainFrameMessage::OpenPath:
      OpenLinkOrFile(reinterpret_cast<const char*>(lParam));
      return 0;
    case MainFrameMessage::OpenLauncherRom:
      if (lParam == 0 || RefuseWhileDialogOpen()) return 0;
      if (IsFullScreen() && launcher.hWnd != nullptr)
        SetWindowPos(launcher.hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      SetForegroundWindow(hwnd);
      OpenRom(reinterpret_cast<const char*>(lParam), false);
      return 0;
    case MainFrameMessage::EnableHotkeys:
      if (wParam == 0) directInput.LoseKeyboard();
      // Another part of the program may ask for the shortcuts while a modal dialog has this window
      // disabled; they then stay off, and WM_ENABLE turns them on afterwards.
      EnableShortcuts(wParam != 0 && enabled);
      return 0;
    case MainFrameMessage::SocketEvent:
      netSocket.OnSocketMessage(wParam, lParam);
      return 0;
    case MainFrameMessage::LegacyClosed:
    case MainFrameMessage::LegacyFailed:
      // The other side ended the link: the game runs on offline, and the
      // emulation thread says on the picture that the link ended. The
      // socket's own handler closed the link before it posted this notice;
      // closing again here could close a link opened since.
      return 0;
    case MainFrameMessage::KailleraAbort:
      // Undoes the one pause that OnKailleraLoadRom or OnKailleraStart leaves in place when the
      // game does not start.
      emulationThread.Resume();
      return 0;
    case MainFrameMessage::ChatLinesReady:
      chatNotices++;
      return OnChatLinesReady(static_cast<int>(wParam));
    case MainFrameMessage::PlaceChatWindow:
      if (netSocket.IsNetplayActive()) PlaceChatWindow();
      return 0;
    case MainFrameMessage::SendChatLine:
      if (IsChatRouteActive()) SendChatText(reinterpret_cast<const char*>(lParam));
      return 0;
    case MainFrameMessage::KailleraStart:
      return OnKailleraStart();
    case MainFrameMessage::KailleraLoadRom:
      return OnKailleraLoadRom(reinterpret_cast<const char*>(lParam));
    case MainFrameMessage::Query:
      return OnQuery(wParam, lParam);
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}
