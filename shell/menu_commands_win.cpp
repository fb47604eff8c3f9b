// The main window carries out the command table (shell/menu_commands.h):
// the thread, the screen modes, the file dialogs, the modal dialogs and the
// tool windows, as CommandHost. Also the window's own commands: help, AVI
// conversion, the menu rebuild and the language switch.
//
// Wiring a dialog that has been built: give its row in kDialogRunners a
// `run` function (and `before`/`after` where the window must act around
// it), and set its feature ready in shell/menu_commands.cpp. A tool window:
// its row in kToolWindows returns the window object (a member of the main
// window).
#include "shell/menu_commands_win.h"

#include <windows.h>
// Both need windows.h first.
#include <commdlg.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/app_paths.h"
#include "base/archive.h"
#include "base/config.h"
#include "base/file_dialog_win.h"
#include "base/language_plugin_win.h"
#include "base/messages.h"
#include "base/messages_win.h"
#include "base/wnd_win.h"
#include "core/apu.h"
#include "core/nes.h"
#include "core/pad.h"
#include "core/rom.h"
#include "core/movie.h"
#include "core/state_file.h"
#include "lang/resource_ids.h"
#include "netplay/netplay_status.h"
#include "shell/chat_settings_dlg_win.h"
#include "shell/emulation_thread.h"
#include "shell/main_frame_win.h"
#include "shell/main_menu_win.h"
#include "shell/media_objects_win.h"
#include "shell/menu_machine.h"
#include "shell/menu_state.h"
#include "shell/shortcut_keys.h"
#include "shell/startup.h"
#include "ui/about_dlg_win.h"
#include "ui/avi_conv_dlg_win.h"
#include "ui/cheat_dlg_win.h"
#include "ui/settings_dlg_win.h"

namespace {

// The question, error, language plug-in and help boxes use this caption; the AVI converter's
// failure box uses kProgramTitle instead.
const char kQuestionCaption[] = "Quenatrix";

// ---------------------------------------------------------------------------
// Modal dialogs. `run` runs the dialog over the main window and returns its
// end code; null until the dialog is built. `before` and `after` are the
// window's own work around it.

struct SoundBefore {
  int rate = 0;
  int bits = 0;
  int bufferSize = 0;
  bool playing = false;
};
// The runner table's functions carry nothing from `before` to `after`, so the values wait here.
// One copy is enough because the sound dialog is modal: NoteSoundStream fills it right before the
// dialog and AfterSound reads it right after.
SoundBefore soundBefore;

// Takes the values from the stream object rather than from the configuration. ApplySoundSettings
// later compares them with the configuration, which by then may hold the new choice.
void NoteSoundStream(CMainFrame&) {
  directSound.GetStreamFormat(soundBefore.rate, soundBefore.bits);
  soundBefore.bufferSize = directSound.bufferFactor;
  soundBefore.playing = directSound.IsStreamPlaying();
}

// Cancelling leaves the stream alone. After OK, ApplySoundSettings still returns early when rate,
// bits and buffer size are what they were.
void AfterSound(CMainFrame& frame, int result) {
  if (result == IDOK)
    frame.ApplySoundSettings(soundBefore.rate, soundBefore.bits, soundBefore.bufferSize,
                             soundBefore.playing);
}

void AfterEmulator(CMainFrame&, int result) {
  // Before the dispatch resumes the game.
  if (result == IDOK) emulationThread.SetPriority(config.emulation.Priority);
}

void AfterGraphics(CMainFrame& frame, int result) {
  if (result == IDOK) frame.ApplyGraphicsSettings();
}

// The menu is loaded afresh instead of only relabelled: UpdateMenuShortcutTexts skips commands
// without a key, so the text of a key that was just removed would otherwise stay in the old
// caption.
void AfterShortcut(CMainFrame& frame, int result) {
  if (result == IDOK) frame.RebuildMenu();
}

void AfterLanguage(CMainFrame& frame, int result) {
  if (result == IDOK) frame.SwitchLanguagePlugin();
}

void AfterJoyAxis(CMainFrame&, int) {
  // Whatever the result: the dialog edits the setting in place.
  static_assert(sizeof directInput.axisDisable == sizeof config.general.JoyAxisSetting,
                "16 axis masks");
  std::memcpy(directInput.axisDisable, config.general.JoyAxisSetting,
              sizeof directInput.axisDisable);
}

int RunAutoMovieChat(HWND owner) { return static_cast<int>(ShowAutoMovieChatDialog(owner)); }

// Without a game: the conversion runs here, the ROM field empty.
int RunAviConvert(HWND owner) { return RunAviConvertDialog(owner, std::string()); }

// Without a game the dialog still opens and receives a null machine, unlike the game option and
// ROM information runners, which give up.
int RunCheatList(HWND owner) {
  return RunCheatListDialog(owner, MainFrame != nullptr ? MainFrame->nes : nullptr);
}

// The settings and information dialogs, each object for one command.
template <typename Dialog>
int RunPlain(HWND owner) {
  Dialog dialog;
  return dialog.DoModal(owner);
}

int RunGraphics(HWND owner) {
  CGraphicsDlg dialog(directDraw, owner);
  return dialog.DoModal(owner);
}

// For the dialogs whose constructor takes the shared directInput object; otherwise this works like
// RunPlain.
template <typename Dialog>
int RunWithInput(HWND owner) {
  Dialog dialog(directInput);
  return dialog.DoModal(owner);
}

// The options are the running game's: without one there is nothing to edit.
int RunGameOption(HWND owner) {
  NES* nes = MainFrame != nullptr ? MainFrame->nes : nullptr;
  if (nes == nullptr) return IDCANCEL;
  CGameOptionDlg dialog(nes);
  return dialog.DoModal(owner);
}

int RunRomInfo(HWND owner) {
  const NES* nes = MainFrame != nullptr ? MainFrame->nes : nullptr;
  // The dialog's values are copied from the ROM, so both the machine and its ROM must exist.
  // IDCANCEL makes the missing game look like a cancelled dialog to the caller.
  if (nes == nullptr || nes->rom == nullptr) return IDCANCEL;
  const ROM& rom = *nes->rom;
  CRomInfoDlg dialog;
  // The PRG CRC (trainer and PRG, as save states store it) is the game CRC.
  dialog.info =
      MakeRomInfo(rom.baseName, rom.mapperNumber, rom.header, rom.gameCrc, rom.allCrc, rom.gameCrc);
  return dialog.DoModal(owner);
}

// Only while a movie plays or records: the values of its header.
int RunMovieInfo(HWND owner) {
  NES* nes = MainFrame != nullptr ? MainFrame->nes : nullptr;
  if (nes == nullptr || (!nes->moviePlay && !nes->movieRecord)) return IDCANCEL;
  CMovieInfoDlg dialog;
  nes->QueryMovieHeader(&dialog.info.programVersion, &dialog.info.formatVersion,
                        &dialog.info.frames, &dialog.info.rerecords);
  return dialog.DoModal(owner);
}

// The running game's switches; the dispatch pauses it around the dialog.
int RunDipSwitch(HWND owner) {
  CDipSwitchDlg dialog(MainFrame != nullptr ? MainFrame->nes : nullptr);
  return dialog.DoModal(owner);
}

// `before` and `after` may be null. `after` runs whatever the end code is and has to test for IDOK
// itself when a cancelled dialog should change nothing.
struct DialogRunner {
  DialogId id;
  int (*run)(HWND owner);
  void (*before)(CMainFrame& frame);
  void (*after)(CMainFrame& frame, int result);
};

// Rows are found by their identifier, so their order is free. The check below compares only the
// number of rows with DialogId::kCount; keep the identifiers distinct, since RunnerFor returns the
// first match.
const DialogRunner kDialogRunners[] = {
    {DialogId::kRomInfo, RunRomInfo, nullptr, nullptr},
    {DialogId::kAbout, RunPlain<CAboutDlg>, nullptr, nullptr},
    {DialogId::kMovieInfo, RunMovieInfo, nullptr, nullptr},
    {DialogId::kDipSwitch, RunDipSwitch, nullptr, nullptr},
    {DialogId::kEmulator, RunPlain<CEmulatorDlg>, nullptr, AfterEmulator},
    {DialogId::kGraphics, RunGraphics, nullptr, AfterGraphics},
    {DialogId::kSound, RunPlain<CSoundDlg>, NoteSoundStream, AfterSound},
    {DialogId::kController, RunWithInput<CControllerDlg>, nullptr, nullptr},
    {DialogId::kShortcut, RunWithInput<CShortcutDlg>, nullptr, AfterShortcut},
    {DialogId::kFolder, RunPlain<CFolderDlg>, nullptr, nullptr},
    {DialogId::kLanguage, RunPlain<CLanguageDlg>, nullptr, AfterLanguage},
    {DialogId::kMovieOptions, RunPlain<CMovieDlg>, nullptr, nullptr},
    {DialogId::kGameOption, RunGameOption, nullptr, nullptr},
    {DialogId::kJoyAxis, RunWithInput<CJoyAxisDlg>, nullptr, AfterJoyAxis},
    {DialogId::kCheatList, RunCheatList, nullptr, nullptr},
    {DialogId::kAutoMovieChat, RunAutoMovieChat, nullptr, nullptr},
    {DialogId::kAviConvert, RunAviConvert, nullptr, nullptr},
};
static_assert(sizeof kDialogRunners / sizeof kDialogRunners[0] ==
                  static_cast<size_t>(DialogId::kCount),
              "one runner row per dialog");

const DialogRunner* RunnerFor(DialogId id) {
  for (const DialogRunner& r : kDialogRunners)
    if (r.id == id) return &r;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Tool windows: the main window's member object of each, or null until the
// window is built.

struct ToolWindowRow {
  ToolId id;
  CWnd* (*window)(CMainFrame& frame);
};

// Each function returns the address of a member object, which exists as long as the main window
// object does. Its window handle can still be null; ShowToolWindow and ShowView create the window
// on first use.
const ToolWindowRow kToolWindows[] = {
    {ToolId::kLauncher, [](CMainFrame& f) -> CWnd* { return &f.launcher; }},
    {ToolId::kBarcode, [](CMainFrame& f) -> CWnd* { return &f.barcodeDlg; }},
    {ToolId::kPaletteEditor, [](CMainFrame& f) -> CWnd* { return &f.paletteEdit; }},
    {ToolId::kCheatSearch, [](CMainFrame& f) -> CWnd* { return &f.searchDlg; }},
    {ToolId::kPatternView, [](CMainFrame& f) -> CWnd* { return &f.patternView; }},
    {ToolId::kNameTableView, [](CMainFrame& f) -> CWnd* { return &f.nameTableView; }},
    {ToolId::kPaletteView, [](CMainFrame& f) -> CWnd* { return &f.paletteView; }},
    {ToolId::kMemoryView, [](CMainFrame& f) -> CWnd* { return &f.memoryView; }},
};
static_assert(sizeof kToolWindows / sizeof kToolWindows[0] == static_cast<size_t>(ToolId::kCount),
              "one row per tool window");

// Null means there is nothing to show; ShowToolWindow and ShowView accept it and return at once.
CWnd* ToolWindowOf(CMainFrame& frame, ToolId id) {
  for (const ToolWindowRow& row : kToolWindows)
    if (row.id == id) return row.window ? row.window(frame) : nullptr;
  return nullptr;
}

// The renderer's own copies of the settings the commands flip.
struct RendererField {
  Toggle toggle;
  int CDirectDraw::*field;
};
// Only settings the renderer keeps a copy of have a row. For the others, such as Toggle::kFpsDisp
// or Toggle::kAutoIps, CopyToRenderer finds no match and changes nothing, not even the redraw
// flag.
const RendererField kRendererFields[] = {
    {Toggle::kAspect, &CDirectDraw::aspect},
    {Toggle::kAllLine, &CDirectDraw::allLine},
    {Toggle::kTvFrameMode, &CDirectDraw::tvFrame},
    {Toggle::kScanlineMode, &CDirectDraw::scanlineMode},
    {Toggle::kSyncDraw, &CDirectDraw::syncDraw},
    {Toggle::kMaxZoom, &CDirectDraw::maxZoom},
};

// "All Files(*.*)" follows every kind's own pair.
std::string FileFilter(const FileDialogSpec& spec) {
  // Builds the list of NUL-separated pairs that the Windows file dialogs expect. With the name "A"
  // and the pattern "*.a" it holds A, *.a, All Files(*.*) and *.*, each ended by a NUL. The NULs
  // are appended as characters, because appending the literal "\0" would add nothing.
  std::string filter;
  filter += spec.filterName;
  filter += '\0';
  filter += spec.filterPattern;
  filter += '\0';
  filter += "All Files(*.*)";
  filter += '\0';
  filter += "*.*";
  filter += '\0';
  return filter;  // the string's own NUL ends the list
}

// Lives on the stack for a single command or dropped file and holds only a reference to the main
// window. It keeps no state between commands: whatever must last, such as the state slot, goes to
// the frame or to the global objects.
class MainFrameCommandHost final : public CommandHost {
 public:
  explicit MainFrameCommandHost(CMainFrame& frame) : frame_(frame) {}

  bool ThreadExists() override { return emulationThread.Exists(); }
  bool HasMachine() override { return frame_.nes != nullptr; }
  bool NetplayActive() override { return netSocket.IsNetplayActive(); }
  bool FullScreen() override { return frame_.IsFullScreen(); }
  bool MenuBarDetached() override { return !frame_.MenuVisible(); }
  bool WaveRecording() override { return waveWriter.IsRecording(); }
  int StateSlot() override { return frame_.stateSlot; }
  void SetStateSlot(int slot) override { frame_.stateSlot = slot; }
  std::string RomFolder() override {
    // A machine can be there without a ROM, so both pointers are tested; either one missing gives
    // the empty string the interface promises.
    const ROM* rom = frame_.nes ? frame_.nes->rom : nullptr;
    return rom ? rom->folder : "";
  }
  std::string RomBaseName() override {
    const ROM* rom = frame_.nes ? frame_.nes->rom : nullptr;
    return rom ? rom->baseName : "";
  }

  void Pause() override { emulationThread.Pause(); }
  void Resume() override { emulationThread.Resume(); }
  void SendCommand(int code, const void* pointer, int integer) override {
    emulationThread.SendCommand(code, pointer, integer);
  }

  void SetDialogModeIfFullscreen(int on) override { frame_.SetDialogModeIfFullscreen(on); }
  void ApplyWindowZoom() override { frame_.ApplyWindowZoom(); }
  void CopyToRenderer(Toggle toggle) override {
    // The value is read from the configuration through ToggleValue, so the setting must be flipped
    // before this is called.
    for (const RendererField& f : kRendererFields) {
      if (f.toggle != toggle) continue;
      directDraw.*f.field = ToggleValue(toggle);
      // The picture's layout may change: draw everything again.
      directDraw.fullRedraw = 1;
    }
  }
  void SetRendererFilter(int filter) override {
    directDraw.graphicsFilter = filter;
    directDraw.fullRedraw = 1;
  }

  int RunDialog(DialogId id) override {
    const DialogRunner* runner = RunnerFor(id);
    // A dialog without a runner counts as cancelled, and neither its `before` nor its `after` work
    // is done.
    if (runner == nullptr || runner->run == nullptr) return IDCANCEL;
    if (runner->before) runner->before(frame_);
    const int result = runner->run(frame_.hWnd);
    // The window's own work is finished before the end code goes back to the dispatch, so it still
    // falls inside whatever pause the dispatch put around the dialog.
    AfterDialog(id, frame_, result);
    return result;
  }
  void ShowToolWindow(ToolId id) override { frame_.ShowToolWindow(ToolWindowOf(frame_, id)); }
  void ShowView(ToolId id) override { frame_.ShowView(ToolWindowOf(frame_, id)); }
  void SetMessageFilter(bool on) override { MessageFilterEnabled = on ? 1 : 0; }

  bool AskFile(const FileDialogSpec& spec, const std::string& folder,
               const std::string& proposedName, std::string* file) override {
    // The request holds only a pointer into this string, so it has to stay alive until AskFileName
    // returns.
    const std::string filter = FileFilter(spec);
    FileDialogRequest request;
    request.owner = frame_.hWnd;
    request.titleString = spec.titleString;
    request.filter = filter.c_str();
    request.folder = folder;
    request.proposedName = proposedName;
    request.save = spec.save;
    return AskFileName(request, file);
  }
  bool AskYesNo(int message) override {
    return MessageBoxA(frame_.hWnd, GetMessageText(message), kQuestionCaption,
                       MB_YESNO | MB_ICONWARNING) == IDYES;
  }
  void ShowErrorMessage(int message) override {
    MessageBoxA(frame_.hWnd, GetMessageText(message), kQuestionCaption, MB_OK | MB_ICONERROR);
  }

  int ProbeStateFile(const std::string& file) override {
    const ROM* rom = frame_.nes ? frame_.nes->rom : nullptr;
    // The leading :: picks the free function; without it the name would resolve to this method.
    // Without a ROM there is nothing to compare the file with, and -1 reports it as not readable.
    return rom ? ::ProbeStateFile(file.c_str(), *rom) : -1;
  }
  int ProbeMovieFile(const std::string& file) override {
    const ROM* rom = frame_.nes ? frame_.nes->rom : nullptr;
    return rom ? ::ProbeMovieFile(file.c_str(), *rom) : -1;
  }
  // The records the player locked keep their state.
  void EnableAllCheats(bool enable) override {
    if (frame_.nes) frame_.nes->EnableAllCheats(enable ? 1 : 0, 1);
  }
  // A file that cannot be read changes nothing.
  void LoadGenieFile(const std::string& file) override {
    if (frame_.nes) frame_.nes->LoadGenieFile(file.c_str());
  }

  // Only the two recent-entry cases use `index`; the others ignore it. The open, close and recent
  // cases are turned back into menu identifiers, because OnOpenCommand works with those.
  void RunSpecial(Special special, int index) override {
    switch (special) {
      case Special::kOpen:
        frame_.OnOpenCommand(IDM_OPEN);
        break;
      case Special::kClose:
        frame_.OnOpenCommand(IDM_CLOSE);
        break;
      case Special::kRecentFile:
        // The index was counted from the start of the family, so adding the first identifier
        // restores the original one: entry 3 becomes IDM_RECENT_FILE_FIRST + 3.
        frame_.OnOpenCommand(IDM_RECENT_FILE_FIRST + index);
        break;
      case Special::kRecentFolder:
        frame_.OnOpenCommand(IDM_RECENT_FOLDER_FIRST + index);
        break;
      case Special::kExit:
        // Posted, not sent: the window closes from the message loop instead of in the middle of
        // this command, while the host on the stack still refers to the frame.
        PostMessageA(frame_.hWnd, WM_CLOSE, 0, 0);
        break;
      case Special::kHelp:
        frame_.OnHelp();
        break;
      case Special::kFullScreen:
        frame_.ToggleFullscreen();
        break;
      case Special::kAviConvert:
        frame_.OnAviConvert();
        break;
      case Special::kMatterbridge:
        frame_.OnMatterbridgeSettings();
        break;
      case Special::kNetplayStart:
        frame_.StartNetplay(nullptr, -1);
        break;
      case Special::kNetplayEnd:
        frame_.OnEndNetplay();
        break;
      case Special::kEncryption:
        frame_.OnNetplayEncryption();
        break;
      case Special::kChat:
        frame_.OnChatCommand();
        break;
      case Special::kChatWindow:
        frame_.ShowChatWindow(true);
        break;
      case Special::kKaillera:
        frame_.OnKailleraCommand();
        break;
    }
  }

 private:
  CMainFrame& frame_;
};

}  // namespace

// Does only the window's work after a dialog, for a caller that already has the end code. Dialogs
// without an `after` function are ignored.
void AfterDialog(DialogId id, CMainFrame& frame, int result) {
  const DialogRunner* runner = RunnerFor(id);
  if (runner != nullptr && runner->after != nullptr) runner->after(frame, result);
}

// Answers from the runner table alone and does not consult FeatureReady; a dialog command needs
// both the runner and the ready feature to do something.
bool DialogRunnerBuilt(DialogId id) {
  const DialogRunner* runner = RunnerFor(id);
  return runner != nullptr && runner->run != nullptr;
}

bool ToolWindowBuilt(ToolId id) {
  for (const ToolWindowRow& row : kToolWindows)
    if (row.id == id) return row.window != nullptr;
  return false;
}

void CMainFrame::OnCommand(int identifier) {
  MainFrameCommandHost host(*this);
  DispatchCommand(identifier, host);
}

// The :: calls the portable function of the same name instead of this method again. The temporary
// string made from `file` lives until that call returns, which covers the time the path is in use
// by a command sent to the thread.
void CMainFrame::OnDroppedGameFile(const char* file) {
  MainFrameCommandHost host(*this);
  ::OnDroppedGameFile(file, host);
}

namespace {

// Collects everything the menu rules look at into one value, so that an item's caption and its
// enabled and checked states are decided from the same snapshot.
MenuContext CurrentMenuContext(const CMainFrame& frame) {
  MenuContext c;
  c.thread = emulationThread.Exists();
  c.game = frame.nes != nullptr;
  c.net = netSocket.IsNetplayActive();
  c.fullScreen = frame.IsFullScreen();
  c.netplayState = CurrentNetplayState();
  c.spectator = IsNetplaySpectator();
  c.linkWindow = netSocket.HasWindow();
  c.kailleraRunning = IsKailleraRunning();
  const ChatRouteState chat = frame.ChatState();
  c.canTypeChat = CanTypeChat(chat);
  c.chatRouteActive = IsChatRouteActive(chat);
  // Without a machine the fields this call would fill keep the defaults of MenuContext.
  if (frame.nes) ReadMachineIntoMenuContext(*frame.nes, c);
  c.waveRecording = waveWriter.IsRecording();
  c.stateSlot = frame.stateSlot;
  return c;
}

// The last-write time of a slot's state file in local time, when it opens.
SlotFileTime SlotFileTimeOf(const std::string& file) {
  SlotFileTime t;
  // Sharing both reading and writing lets the open succeed while another handle is writing the
  // file, provided that handle allows readers. A file that cannot be opened is reported like a
  // missing one.
  HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return t;
  FILETIME written = {}, local = {};
  SYSTEMTIME st = {};
  // Set before the time is read: if a conversion below fails, the slot still counts as used and
  // only the date and time fields keep their defaults.
  t.exists = true;
  if (GetFileTime(h, nullptr, nullptr, &written) && FileTimeToLocalFileTime(&written, &local) &&
      FileTimeToSystemTime(&local, &st)) {
    t.year = st.wYear;
    t.month = st.wMonth;
    t.day = st.wDay;
    t.hour = st.wHour;
    t.minute = st.wMinute;
    t.second = st.wSecond;
  }
  CloseHandle(h);
  return t;
}

std::string MenuCaption(HMENU menu, UINT item, UINT flags) {
  // A caption longer than 255 characters is cut. The zeroed buffer yields an empty string when the
  // item has no text or is not found.
  char caption[256] = {};
  GetMenuStringA(menu, item, caption, sizeof caption, flags);
  return caption;
}

// Only the text changes: the item keeps its state and its command.
void SetMenuCaption(HMENU menu, UINT item, BOOL byPosition, const std::string& caption) {
  // MIIM_STRING as the only mask bit is what leaves the other properties untouched. The const_cast
  // is needed because the same structure also serves for reading; setting an item does not write
  // to the text.
  MENUITEMINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING;
  info.dwTypeData = const_cast<char*>(caption.c_str());
  SetMenuItemInfoA(menu, item, byPosition, &info);
}

}  // namespace

// Works out how an item should look without touching the menu; UpdateMenuItem applies the result.
// Pass createFolder as false when merely looking, since finding a slot's file can otherwise create
// the state folder.
CMainFrame::MenuItemView CMainFrame::ViewMenuItem(HMENU popup, int position,
                                                  bool createFolder) const {
  MenuItemView view;
  view.flags = GetMenuState(popup, position, MF_BYPOSITION);
  view.caption = MenuCaption(popup, position, MF_BYPOSITION);
  const UINT id = GetMenuItemID(popup, position);
  if (id == static_cast<UINT>(-1)) return view;  // a submenu
  const MenuContext context = CurrentMenuContext(*this);

  if (IsStateSlotItem(static_cast<int>(id))) {
    const ShortcutRow* row = FindShortcutRow(static_cast<int>(id));
    // context.game stands for nes != nullptr, so testing it first protects the access to nes->rom.
    // The lines below that build the file name rely on the same test.
    const bool gameRuns = context.thread && context.game && nes->rom != nullptr;
    SlotFileTime file;
    if (gameRuns)
      file = SlotFileTimeOf(StateSlotFile(nes->rom->folder, nes->rom->baseName,
                                          StateSlotOfItem(static_cast<int>(id)), createFolder));
    // With no game running `file` keeps its defaults, and 0 stands for a slot without a key. An
    // empty result means that the present caption stays.
    const std::string caption = SlotItemCaption(view.caption, gameRuns, file,
                                                row != nullptr ? PrimaryBinding(*row) : 0);
    if (!caption.empty()) {
      view.caption = caption;
      view.captionChanged = true;
    }
  }

  const MenuItemState state = MenuItemStateFor(static_cast<int>(id), context);
  view.setEnabled = state.setEnabled;
  view.enabled = state.enabled;
  view.setChecked = state.setChecked;
  view.checked = state.checked;
  // Brings the flags to what the menu will show after the update; without setEnabled the bits stay
  // as read. For example, 0x0A (checked and disabled) becomes 0x08 for an enabled item and 0x09
  // for a grayed one.
  if (state.setEnabled)
    view.flags = (view.flags & ~UINT(MF_GRAYED | MF_DISABLED)) | (state.enabled ? 0 : MF_GRAYED);
  if (state.setChecked) view.flags = (view.flags & ~UINT(MF_CHECKED)) | (state.checked ? MF_CHECKED : 0);
  return view;
}

// Writes to the menu only what ViewMenuItem marked as decided, so items without a rule keep the
// state and caption they already have.
void CMainFrame::UpdateMenuItem(HMENU popup, int position) {
  const MenuItemView view = ViewMenuItem(popup, position, true);
  if (view.captionChanged) SetMenuCaption(popup, position, TRUE, view.caption);
  if (view.setEnabled)
    EnableMenuItem(popup, position, MF_BYPOSITION | (view.enabled ? MF_ENABLED : MF_GRAYED));
  if (view.setChecked)
    CheckMenuItem(popup, position, MF_BYPOSITION | (view.checked ? MF_CHECKED : MF_UNCHECKED));
}

void CMainFrame::UpdateMenuShortcutTexts() {
  if (menu == nullptr) return;
  // The table ends with a row whose command is 0; a row added after it would not be reached.
  for (const ShortcutRow* row = ShortcutTable; row->command != 0; ++row) {
    const uint16_t binding = PrimaryBinding(*row);
    if (binding == 0) continue;
    // A shortcut may belong to a command that has no menu item; GetMenuState then returns -1 and
    // there is no caption to change. The search by command also covers submenus.
    if (GetMenuState(menu, row->command, MF_BYCOMMAND) == static_cast<UINT>(-1)) continue;
    const std::string caption = MenuCaption(menu, row->command, MF_BYCOMMAND);
    SetMenuCaption(menu, row->command, FALSE, CaptionWithKey(caption, binding));
  }
}

void CMainFrame::RebuildMenu() {
  // The old menu is taken off the window before it is destroyed, so that the window does not hold
  // a dead handle in between.
  if (menuVisible) SetMenu(hWnd, nullptr);
  if (menu != nullptr) DestroyMenu(menu);
  menu = LoadMainMenu();
  MainMenuHandle = menu;
  // The new menu is attached even if the old one was hidden, so menuVisible becomes true
  // regardless of its earlier value.
  SetMenu(hWnd, menu);
  menuVisible = true;
  UpdateMenuShortcutTexts();
  // The key texts were changed after the menu was attached, and Windows needs this call to redraw
  // a bar changed that way.
  DrawMenuBar(hWnd);
}

// Order matters: note which windows exist, destroy them and the menu, unload the old plug-in, load
// the new one, then its messages, the menu and finally the windows. Unloading earlier would take
// the resources away from windows still in use.
void CMainFrame::SwitchLanguagePlugin() {
  // The search window's template and menu come from the old plug-in; the
  // launcher and the chat window are made again from the new one's
  // templates. The barcode window is closed.
  const bool launcherExisted = launcher.hWnd != nullptr;
  // Visibility and, further down, the chat routing are read before Destroy, because the handles
  // are gone afterwards.
  const bool launcherVisible = launcherExisted && IsWindowVisible(launcher.hWnd);
  launcher.Destroy();
  const bool chatExisted = chatDlg.hWnd != nullptr;
  const bool chatRouted = chatDlg.IsRoutedToMain();
  const bool chatVisible = chatExisted && IsWindowVisible(chatDlg.hWnd);
  chatDlg.Destroy();
  searchDlg.Destroy();
  barcodeDlg.Destroy();
  if (menuVisible) SetMenu(hWnd, nullptr);
  if (menu != nullptr) DestroyMenu(menu);
  // Both handles are cleared at once because a failed load leaves this function early, without a
  // new menu. On success RebuildMenu sees null and does not destroy the old menu a second time.
  menu = nullptr;
  MainMenuHandle = nullptr;
  if (PluginModule != nullptr) FreeLibrary(PluginModule);
  PluginModule = nullptr;

  const int selected = LanguagePlugins.selected;
  HMODULE module = nullptr;
  // A selection outside 0 to count - 1 leaves the module null and so ends in the same failure path
  // as a library that does not load.
  if (selected >= 0 && selected < LanguagePlugins.count)
    module = LoadLibraryA(LanguagePlugins.entries[selected].path);
  if (module == nullptr) {
    // The text is a constant because no plug-in is loaded at this point. The window is then asked
    // to close, since the program has neither menu nor plug-in left.
    MessageBoxA(hWnd, kLanguagePluginLoadFailedText, kQuestionCaption, MB_OK | MB_ICONERROR);
    PostMessageA(hWnd, WM_CLOSE, 0, 0);
    return;
  }
  // Stored before the next two calls, as neither LoadMessageTable nor RebuildMenu is handed the
  // module.
  PluginModule = module;
  LoadMessageTable();
  RebuildMenu();
  // A window comes back only if it existed, and is shown only if it was visible; one that was
  // hidden is created again and stays hidden. The same holds for the chat window, which also gets
  // its routing back.
  if (launcherExisted && launcher.Create(nullptr) && launcherVisible)
    ShowWindow(launcher.hWnd, SW_SHOW);
  if (chatExisted && chatDlg.Create(hWnd, chatRouted) && chatVisible)
    ShowWindow(chatDlg.hWnd, SW_SHOW);
  SetForegroundWindow(hWnd);
}

// The arguments describe the stream before the dialog, while the configuration already holds the
// new values. If all three match, the stream is left running without a gap.
void CMainFrame::ApplySoundSettings(int oldRate, int oldBits, int oldBufferSize, bool wasPlaying) {
  const ConfigSound& s = config.sound;
  if (s.SamplingRate == oldRate && s.SamplingBits == oldBits && s.BufferSize == oldBufferSize)
    return;
  // Paused before the buffer is touched, so the emulation does not run on while its sound buffer
  // is released and made again.
  emulationThread.Pause();
  emulationThread.SendCode(kEmuStopAutoMovie);
  if (wasPlaying) directSound.StopStream();
  directSound.ReleaseStreamBuffer();
  // Format and buffer factor are set between release and creation: CreateStreamBuffer takes no
  // arguments and has to find them in directSound.
  directSound.SetStreamFormat(s.SamplingRate, s.SamplingBits);
  directSound.bufferFactor = s.BufferSize;
  // If no buffer can be made, the machine keeps its settings and the stream stays stopped, but the
  // resume below still runs and the game goes on.
  if (directSound.CreateStreamBuffer()) {
    if (nes != nullptr) nes->ReconfigureSound();
    if (wasPlaying) {
      // The resume starts it again.
      directSound.StartStream();
      // Started and then paused at once, so that the stream is in the state a pause would have
      // left it in.
      directSound.PauseStream();
    }
  }
  emulationThread.Resume();
}

// Takes one of two ways: without a running game the conversion dialog runs in this process; with
// one, a second process converts while the game continues here.
void CMainFrame::OnAviConvert() {
  if (!emulationThread.Exists() || nes == nullptr || nes->rom == nullptr) {
    // The conversion dialog runs here; it changes the Sound settings its
    // machine takes, and the game's own come back afterwards.
    const ConfigSound sound = config.sound;
    MainFrameCommandHost host(*this);
    // The flag is up exactly while the modal dialog runs, whose message loop still delivers
    // messages to the main window.
    aviConverting = true;
    host.RunDialog(DialogId::kAviConvert);
    aviConverting = false;
    config.sound = sound;
    return;
  }
  char program[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
  std::string line;
  // GetModuleFileNameA returns 0 on failure and the buffer size when the path was cut, so only 1
  // to MAX_PATH - 1 is a whole path. Otherwise `line` stays empty and the error box below appears.
  if (length > 0 && length < MAX_PATH)
    line = AviConvertCommandLine(program, config.movie.PlayChat != 0, nes->rom->path);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // CreateProcessA wants a writable command line, hence the copy. The test for an empty line comes
  // first, so no process is started without one.
  std::string mutableLine = line;
  if (line.empty() || !CreateProcessA(program, &mutableLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &process)) {
    MessageBoxA(hWnd, "Could not open the AVI converter.", kProgramTitle, MB_OK | MB_ICONERROR);
    return;
  }
  // Closing the handles does not end the converter; it runs on independently. Keeping them would
  // leak two handles per conversion.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

void CMainFrame::OnHelp() {
  // The file name is appended directly, so the program folder must end with a separator.
  const std::string file = std::string(GetProgramFolder()) + "quenatrix.chm";
  // The result is a handle in type only: values above 32 mean success, lower ones are error codes,
  // such as 2 for a file not found.
  const HINSTANCE result =
      ShellExecuteA(hWnd, "open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // Without a help file the player is told instead of seeing nothing happen.
  if (reinterpret_cast<INT_PTR>(result) <= 32)
    ShowMessageBox(hWnd, FormatMessageWithText(kMsgCannotOpenFile, file.c_str()), kQuestionCaption,
                MB_OK | MB_ICONERROR);
}

void CMainFrame::ShowToolWindow(CWnd* window) {
  if (window == nullptr) return;
  // The window is created on first use and reused later. The second test covers a creation that
  // failed.
  if (window->hWnd == nullptr) window->Create(nullptr);
  if (window->hWnd == nullptr) return;
  if (IsFullScreen()) {
    // With a thread the mode change goes through it as a command; without one nobody would carry
    // the command out, so the renderer is set directly.
    if (emulationThread.Exists())
      emulationThread.SendCodeValue(kEmuDialogMode, 1);
    else
      directDraw.SetDialogMode(1);
    RECT main = {}, tool = {};
    GetWindowRect(hWnd, &main);
    GetWindowRect(window->hWnd, &tool);
    // Centres the tool over the main window: with a main window from 0 to 1280 and a tool 300
    // wide, left is 0 + 640 - 150 = 490. A tool larger than the main window sticks out equally on
    // both sides.
    const int left = main.left + (main.right - main.left) / 2 - (tool.right - tool.left) / 2;
    const int top = main.top + (main.bottom - main.top) / 2 - (tool.bottom - tool.top) / 2;
    // Moves only. SWP_NOZORDER is needed because a null second argument would otherwise mean the
    // top of the window order; the next call then changes the order without moving.
    SetWindowPos(window->hWnd, nullptr, left, top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(window->hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  } else {
    // Takes back the topmost state that an earlier showing in full screen may have left. The
    // position stays where it was.
    SetWindowPos(window->hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  ShowWindow(window->hWnd, SW_SHOW);
}

void CMainFrame::ShowView(CWnd* window) {
  if (window == nullptr) return;
  // A view shows itself when its window is made.
  if (window->hWnd == nullptr) window->Create(nullptr);
  // Views neither switch to dialog mode nor get centred, even in full screen. The handle is tested
  // again because the creation above can fail.
  if (window->hWnd != nullptr)
    SetWindowPos(window->hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}
