// The main window: the game picture, the menu, and the receiver of every
// private MainFrameMessage. One object lives on WinMain's frame for the whole
// run.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "base/wnd_win.h"
#include "shell/chat_route.h"
#include "ui/barcode_dip_dlg_win.h"
#include "ui/chat_dlg_win.h"
#include "ui/launcher_dlg_win.h"
#include "ui/memory_view_win.h"
#include "ui/palette_edit_win.h"
#include "ui/ppu_views_win.h"
#include "ui/search_dlg_win.h"

class NES;

// Private messages of the main window (WM_APP plus an offset). The numbers
// are shared with the threads, dialogs and libraries that post them.
namespace MainFrameMessage {
constexpr UINT FatalError = WM_APP + 0x00;       // lParam: text
constexpr UINT OpenPath = WM_APP + 0x01;         // lParam: path or link
constexpr UINT OpenLauncherRom = WM_APP + 0x02;  // lParam: 260-character path buffer
constexpr UINT EnableHotkeys = WM_APP + 0x03;    // wParam: 0 off, else on
constexpr UINT PlaceChatWindow = WM_APP + 0x04;
constexpr UINT SocketEvent = WM_APP + 0x64;
constexpr UINT LegacyClosed = WM_APP + 0x70;
constexpr UINT LegacyFailed = WM_APP + 0x71;
constexpr UINT KailleraStart = WM_APP + 0x82;
constexpr UINT KailleraLoadRom = WM_APP + 0x83;  // lParam: path; result: the machine or 0
constexpr UINT KailleraAbort = WM_APP + 0x84;
constexpr UINT ChatLinesReady = WM_APP + 0x85;   // wParam
constexpr UINT SendChatLine = WM_APP + 0x86;     // lParam: text
// For the test drivers: the answer is one value of the window's state,
// chosen by wParam (MainFrameQuery). A report only: answering changes
// nothing (no menu, no folder, no pause, no bus read).
constexpr UINT Query = WM_APP + 0x7F0;
}  // namespace MainFrameMessage

// What MainFrameMessage::Query answers, by wParam.
enum MainFrameQuery : int {
  kQueryEmulationState = 0,  // the emulation thread's state: 0 none, 1 running, 2 paused
  kQueryPauseCount = 1,      // its pause nesting count
  kQueryFullScreen = 2,      // the full-screen word
  kQueryMaximized = 3,
  kQueryMenuVisible = 4,
  kQueryHasMachine = 5,
  kQueryActive = 6,
  kQueryShortcutsEnabled = 7,
  kQueryWaveRecording = 8,   // 1 while a WAV recording runs
  kQueryStateSlot = 9,       // the current state slot
  // The menu item of command lParam as it would show if its menu opened
  // now (the menu itself is left alone): its MF_ state flags (-1 when the
  // menu has no such item), and its caption as a global atom that the
  // asker deletes (0 when none).
  kQueryMenuItemState = 10,
  kQueryMenuItemCaption = 11,
  // The sound stream: rate * 1000 + bits * 10 + 1 while it plays; 0 without
  // a stream buffer.
  kQuerySoundStream = 12,
  // The data recorder: 0 idle, 1 playing, 2 recording (-1 without a machine).
  kQueryTape = 13,
  // 1 while the sockets layer is started with this window, else 0.
  kQuerySocketsStarted = 14,
  // ChatLinesReady messages received so far, and the netplay chat lines
  // waiting for the chat window.
  kQueryChatNotices = 15,
  kQueryDisplayLines = 16,
  // 1 while on-screen chat typing runs (ChatTypingFlag).
  kQueryChatTyping = 17,
  // The length of the chat window's log, -1 without the window.
  kQueryChatLogLength = 18,
  // The byte at CPU address lParam as memory holds it (PeekCpuMemory: RAM
  // and the mapped pages, never a register); -1 without a machine or for
  // the register range.
  kQueryPeekMemory = 20,
  // The own netplay game: NetplayState, the own player index, and the
  // session's frame number.
  kQueryNetplayState = 21,
  kQueryNetplayIndex = 22,
  kQueryNetplayFrame = 23,
  // The message or chat text last put over the picture, as a global atom
  // that the asker deletes (0 when none).
  kQueryScreenText = 24,
  // The direct link: 0 not connected, 1 connected as the joiner, 2 as the
  // host; and the frames its game has exchanged.
  kQueryDirectLink = 25,
  kQueryDirectLinkFrame = 26,
};

// The one-second timer of the main window.
constexpr UINT_PTR kMainTimerId = 1;
constexpr UINT kMainTimerPeriod = 1000;
// The cursor is hidden over a running game after this long without movement.
constexpr DWORD kCursorHideDelay = 1500;

class CMainFrame : public CWnd {
 public:
  CMainFrame();
  // Destroys the embedded windows in reverse order, then the main window
  // itself when it still exists.
  ~CMainFrame() override;

  // Registers the window class and creates the window; 0 when either fails
  // (the device set-up of OnCreate failing included).
  int Create(HWND parent) override;
  void Destroy() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

  // Opening a game, a file or a link: every route (the command line, a
  // second instance, dropped files) ends here (shell/open_game_win.cpp).
  void OpenLinkOrFile(const char* text);
  // A file or link from outside (a second instance, the launcher, a drop)
  // while a modal window of the program or the Kaillera client is up:
  // refused with a message box, and true.
  bool RefuseWhileDialogOpen();
  // Stops the running game, builds the machine for the file and starts the
  // emulation thread. skipProbe: the file is known to be good.
  void OpenRom(const char* path, bool skipProbe);
  // Stops the emulation thread and deletes the machine (its backups are
  // written by its destructor).
  void CloseRom();
  // Writes the machine's backups, reporting any that cannot be written, and
  // deletes it. No thread may run.
  void DeleteMachine();
  void OnDropFiles(HDROP drop);
  // A dropped file that is no game image: loaded as a save state or played
  // as a movie of the running game (shell/menu_commands_win.cpp).
  void OnDroppedGameFile(const char* file);
  // The Open, Close and recent-list menu commands; false for any other.
  bool OnOpenCommand(int identifier);
  void OnOpenFile();
  void OnOpenRecentFolder(int index);
  void OnCloseGame();
  // The window as it is without a game: picture cleared and, in full screen,
  // dialog mode and the menu bar back.
  void ShowNoGame();
  // The netplay command (null, -1) and checked netplay links ("host:port",
  // UDP flag): the netplay dialog, then the agreed game started
  // (shell/netplay_commands_win.cpp).
  void StartNetplay(const char* address, int udp);
  // Command 32977: ends the own netplay game or the direct link.
  void OnEndNetplay();
  // Command 36596: the running own game's encryption view.
  void OnNetplayEncryption();
  // Command 36593 and the Kaillera game start's requests
  // (shell/kaillera_win.cpp).
  void OnKailleraCommand();
  LRESULT OnKailleraLoadRom(const char* path);
  LRESULT OnKailleraStart();

  // Screen modes (shell/screen_mode_win.cpp).
  int OnCreate();
  void ToggleFullscreen();
  void ShowMenuBar(bool show);
  void SetDialogModeIfFullscreen(int on);
  void ApplyWindowZoom();
  // Command 33281: the graphics settings dialog, then its settings applied
  // to the running renderer (ApplyGraphicsSettings) on OK.
  void OnGraphicsSettings();
  void ApplyGraphicsSettings();

  // Menu commands (shell/menu_commands_win.cpp): the dispatch of one
  // identifier through the command table (shell/menu_commands.h).
  void OnCommand(int identifier);
  void UpdateMenuItem(HMENU menu, int position);
  // What an item shows once UpdateMenuItem has run on it, worked out
  // without changing the menu: its MF_ state flags and its caption.
  // createFolder false leaves a missing state folder missing.
  struct MenuItemView {
    UINT flags = 0;
    std::string caption;
    bool captionChanged = false;
    bool setEnabled = false, enabled = false;
    bool setChecked = false, checked = false;
  };
  MenuItemView ViewMenuItem(HMENU popup, int position, bool createFolder) const;
  void UpdateMenuShortcutTexts();
  // The menu built again from the plug-in and attached (after the shortcut
  // dialog and a language switch).
  void RebuildMenu();
  // After the language dialog chose another plug-in: the selected plug-in
  // of LanguagePlugins becomes the resource module; its failure ends the
  // program with "Language plug-in load failed.".
  void SwitchLanguagePlugin();
  // After the sound dialog's OK: the stream is set up again when its rate,
  // bits or block factor changed from what it was before the dialog.
  void ApplySoundSettings(int oldRate, int oldBits, int oldBufferSize, bool wasPlaying);
  // Command 33000: a second process of the program converts a movie while
  // a game runs; without one the conversion dialog runs here.
  void OnAviConvert();
  // Command 36595: the chat bridge's settings dialog.
  void OnMatterbridgeSettings();
  // The chat bridge's mode from the netplay state (every timer tick, before
  // the settings dialog and when a game starts).
  void UpdateChatBridgeMode();
  // Command 32897: the help file in the program folder.
  void OnHelp();
  // A modeless tool window: created when it has no window yet, then shown
  // (centred and topmost in full screen). A debug view: created when
  // missing, non-topmost.
  void ShowToolWindow(CWnd* window);
  void ShowView(CWnd* window);

  // Shortcut polling (the shortcut-key poll reads this flag).
  void EnableShortcuts(bool on);
  // A WM_SYSCHAR or WM_SYSKEYDOWN key (its lParam) that the shortcut poll
  // fires, and that must go no further.
  bool IsShortcutKeyMessage(LPARAM keyData) const;

  // Chat (shell/chat_commands_win.cpp). The state the chat rules read, and
  // the rules themselves (shell/chat_route.h).
  ChatRouteState ChatState() const;
  bool IsChatRouteActive() const;
  bool CanTypeChat() const;
  // Command 32978 and the T key.
  void OnChatCommand();
  // WM_CHAR: 1 when on-screen typing took the character.
  int OnChatChar(int character);
  // The routed chat window, made when missing, with its caption and input
  // state set for the route; false when it cannot be made.
  bool EnsureChatWindow();
  // Command 36594 (activate) and the start of a game that shows the window.
  void ShowChatWindow(bool activate);
  // A typed line along the route.
  void SendChatText(const char* text);
  // A received bridge line: into the recording movie, else to the window.
  void RouteChatLine(const std::string& text);
  LRESULT OnChatLinesReady(int ended);
  // The direct link's chat window: shown beside or over the game.
  void PlaceChatWindow();
  // Ends on-screen typing and clears the line from the picture.
  void EndChatTyping();
  void ShowChatTypingLine();

  bool IsFullScreen() const;
  bool MenuVisible() const { return menuVisible; }
  NES* Machine() const { return nes; }
  HMENU Menu() const { return menu; }

  // The current machine (null without a game) and the state slot.
  NES* nes;
  int stateSlot;
  // While the conversion dialog runs here, its machine owns the process's
  // memory map: no game may be opened until it ends.
  bool aviConverting = false;

  // The tool windows, for the whole run (their windows come and go), in
  // the order they are made; the destructor destroys them in reverse.
  CLauncherDlg launcher;
  CSearchDlg searchDlg{nes};
  CPatternView patternView;
  CNameTableView nameTableView;
  CPaletteView paletteView;
  CMemoryView memoryView;
  CDatachBarcodeDlg barcodeDlg;
  CPaletteEdit paletteEdit;
  CChatDlg chatDlg;

  // Destroys the windows that show or change the running game: the chat
  // window, the cheat search, the debug views and the barcode window.
  void DestroyGameWindows();

 private:
  LRESULT OnActivate(HWND hwnd, WPARAM wParam, LPARAM lParam);
  LRESULT OnActivateApp(WPARAM wParam);
  void OnClose();
  void OnPaint();
  void OnTimer(UINT_PTR id);
  LRESULT OnFatalError(const char* text);
  LRESULT OnQuery(WPARAM item, LPARAM lParam);
  // The drop-down menu holding command `id` and its position there.
  bool FindMenuItem(HMENU in, UINT id, HMENU* popup, int* position) const;
  void Activate();
  void Deactivate();
  bool MayPauseOnFocus() const;
  // Opens and checks the agreed ROM and starts the game on it; false when
  // any step fails.
  bool StartAgreedGame();
  // The older direct link, asked for from the netplay dialog: its own
  // dialog, then the linked game started on the emulation thread.
  void StartDirectLink();

  HMENU menu;
  bool menuVisible;
  // Flags of the window's attention and state.
  bool active;
  bool applicationActive;
  bool focused;
  bool enabled;
  bool maximized;
  bool cursorAway;
  bool cursorShown;
  bool shortcutsEnabled;
  DWORD lastMouseMove;
  UINT_PTR timerId;
  int chatNotices = 0;
  // The normal window rectangle, stored into Config at close.
  RECT normalRect;
  // The windowed state to return to from full screen.
  LONG_PTR savedStyle;
  LONG_PTR savedExStyle;
  WINDOWPLACEMENT savedPlacement;
};

// The process-wide main window object and its menu (null until created).
extern CMainFrame* MainFrame;
extern HMENU MainMenuHandle;
// The show command of the first ShowWindow: SW_SHOWMAXIMIZED when the stored
// placement says maximized.
extern int MainShowCommand;
