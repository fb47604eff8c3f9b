// The main window's command dispatch: every menu item, every shortcut key
// and the posted requests arrive as a command identifier, and one table says
// where each goes (a thread command with its argument, a setting, a file
// dialog, a modal dialog, a tool window or an operation of the window).
//
// The table and the rules around it (pause and stop the automatic movie, not
// during netplay, a game required, dialog mode in full screen) are portable;
// the window carries them out through CommandHost (shell/menu_commands_win.cpp),
// and the tests through a fake that records what it was asked to do.
//
// Features that are not built yet are listed in the feature table
// (menu_commands.cpp, kFeatures): their commands do nothing and their menu
// items are grayed. Wiring a newly built feature: set its row in kFeatures
// to ready, and give the window what the row asks for (a dialog runner, a
// tool window, a machine operation; see shell/menu_commands_win.cpp).
#pragma once
#include <cstdint>
#include <string>

// What a command needs besides the main window itself.
enum class Feature : uint8_t {
  kAlways,
  kSaveStates,
  kMovies,
  kScreenshots,
  kCheats,  // the cheat list operations and Game Genie files
  kTape,
  kExpansion,
  kFilters,  // the 2x filters (the None choice needs nothing)
  kAviConvert,
  kNetplay,     // the own netplay game (start, end, encryption view) and the direct link
  kChat,        // the chat command and the chat window
  kKaillera,    // the Kaillera client
  kChatBridge,  // the chat bridge's settings
  kLauncher,
  kBarcodeWindow,
  kCheatSearch,
  kCheatListDialog,
  kPpuViews,  // pattern, name-table and palette views
  kMemoryView,
  kPaletteEditor,
  kRomInfoDialog,
  kMovieInfoDialog,
  kAboutBox,
  kEmulatorDialog,
  kGraphicsDialog,
  kSoundDialog,
  kControllerDialog,
  kShortcutDialog,
  kJoyAxisDialog,
  kFolderDialog,
  kLanguageDialog,
  kMovieOptionsDialog,
  kGameOptionDialog,
  kDipSwitchDialog,
  kCount
};

bool FeatureReady(Feature feature);
const char* FeatureName(Feature feature);
// Tests only: pretend a feature is (not) built.
void SetFeatureReadyForTesting(Feature feature, bool ready);
void ResetFeatureReadinessForTesting();

// The modal dialogs a command runs (each with the window's own work before
// and after it, see the runners in shell/menu_commands_win.cpp).
enum class DialogId : uint8_t {
  kRomInfo,
  kAbout,
  kMovieInfo,
  kDipSwitch,
  kEmulator,
  kGraphics,
  kSound,
  kController,
  kShortcut,
  kFolder,
  kLanguage,
  kMovieOptions,
  kGameOption,
  kJoyAxis,
  kCheatList,
  kAutoMovieChat,
  kAviConvert,  // run here only while no game runs
  kCount
};

// The modeless tool windows: shown with the tool-window pattern (centred and
// topmost in full screen) or, for the debug views, the view pattern.
enum class ToolId : uint8_t {
  kLauncher,
  kBarcode,
  kPaletteEditor,
  kCheatSearch,
  kPatternView,
  kNameTableView,
  kPaletteView,
  kMemoryView,
  kCount
};

// The operations of the window itself.
enum class Special : uint8_t {
  kOpen,
  kClose,
  kExit,
  kHelp,
  kRecentFile,    // index: entry 0-9
  kRecentFolder,  // index: entry 0-9
  kFullScreen,
  kAviConvert,
  kNetplayStart,
  kNetplayEnd,
  kChat,
  kKaillera,
  kChatWindow,
  kMatterbridge,
  kEncryption,
};

// The settings a command flips.
enum class Toggle : uint8_t {
  kFpsDisp,
  kSpriteMax,
  kLeftClip,
  kAspect,
  kAllLine,
  kTvFrameMode,
  kScanlineMode,
  kSyncDraw,
  kMaxZoom,
  kAutoIps,
};
// The setting's ini key and its value in the process-wide configuration.
const char* ToggleKey(Toggle toggle);
int32_t& ToggleValue(Toggle toggle);
// Whether the renderer keeps a copy of the setting (copied under a pause),
// and whether the windowed size depends on it.
bool ToggleCopiedToRenderer(Toggle toggle);
bool ToggleResizesWindow(Toggle toggle);

// The file dialogs of the commands, one per kind of file.
enum class FileKind : uint8_t {
  kMoviePlay,
  kMovieRecord,
  kMovieAppend,
  kTapePlay,
  kTapeRecord,
  kWaveRecord,
  kGenie,
};

// The folder settings of the Path section that the commands use.
enum class FolderSetting : uint8_t { kSave, kState, kMovie, kWave, kCheat };
// The "Use" flag and the folder text of a setting.
int32_t FolderSettingUse(FolderSetting setting);
const char* FolderSettingPath(FolderSetting setting);
// The setting's folder when its "Use" flag is on (relative folders resolved
// against the program folder, created when missing), else romFolder.
std::string SettingFolder(FolderSetting setting, const std::string& romFolder);
// The same folder without creating it: for reports that change nothing.
std::string SettingFolderPath(FolderSetting setting, const std::string& romFolder);

// The state file both sides of the direct link load and save: the game's base
// name with "stn" in the state folder (created when missing).
std::string NetStateFile(const std::string& romFolder, const std::string& romBaseName);

struct FileDialogSpec {
  FileKind kind;
  FolderSetting folder;
  const char* extension;  // without the dot
  const char* filterName;
  const char* filterPattern;
  int titleString;
  bool save;  // a save dialog (asks before overwriting)
};
const FileDialogSpec& FileDialogFor(FileKind kind);

// The state file of slot 0-9 for a game: in the state folder (see
// SettingFolder), the ROM's base name with the extension "st" followed by
// the slot as one hexadecimal digit. createFolder false leaves a missing
// state folder missing.
std::string StateSlotFile(const std::string& romFolder, const std::string& romBaseName, int slot,
                          bool createFolder = true);

// The command line of the second process that converts a movie to AVI while
// the game keeps running here; empty when the program path is too long.
std::string AviConvertCommandLine(const std::string& programPath, bool playChat,
                                  const std::string& romPath);

// The patterns around a command.
enum CommandPattern : uint8_t {
  kPatternNone = 0,
  kNoNetplay = 0x01,       // N: nothing while a netplay link is active
  kGameRequired = 0x02,    // G: nothing unless a thread runs a machine
  kPauseStop = 0x04,       // P: pause, stop the automatic movie, ..., resume
  kDialogMode = 0x08,      // D: dialog mode in full screen around the window
  kPauseStopAfter = 0x10,  // pause, ..., stop the automatic movie, resume
  kMessageFilter = 0x20,   // the message-filter hook is on during the dialog
};

enum class Action : uint8_t {
  kNothing,
  kThreadCommand,       // EmulatorCommand `arg`
  kThreadCommandValue,  // EmulatorCommand `arg`, identifier - base in the pointer word
  kSelectSlot,          // slot = identifier - base
  kNextSlot,
  kPreviousSlot,
  kQuickLoad,
  kQuickSave,
  kLoadSlot,  // slot = identifier - base
  kSaveSlot,
  kFileCommand,  // arg: FileKind
  kToggle,       // arg: Toggle
  kFilter,       // filter = identifier - base
  kZoom,         // "ScreenZoom" = identifier - base
  kCheatsAll,    // arg: 1 enable, 0 disable
  kDialog,       // arg: DialogId
  kToolWindow,   // arg: ToolId
  kView,         // arg: ToolId
  kSpecial,      // arg: Special; index = identifier - base
};

struct CommandRow {
  uint16_t first;
  uint16_t last;
  // The identifier of index 0 of the family (a range split into rows keeps
  // its numbering: expansion device type = identifier - 33072 in both rows).
  uint16_t base;
  Action action;
  uint8_t arg;
  uint8_t patterns;
  Feature feature;
};

// The row of an identifier, or null for identifiers the program does not
// know (they do nothing).
const CommandRow* FindCommand(int identifier);
// The whole table, in identifier order, for the menu state and the tests.
const CommandRow* CommandTable();
int CommandTableSize();
// False for identifiers whose feature is not built yet; true otherwise
// (unknown identifiers included: nothing is grayed that is not ours).
bool CommandAvailable(int identifier);

// What the dispatch needs of the main window.
class CommandHost {
 public:
  virtual ~CommandHost() = default;

  virtual bool ThreadExists() = 0;
  virtual bool HasMachine() = 0;
  virtual bool NetplayActive() = 0;
  virtual bool FullScreen() = 0;
  virtual bool MenuBarDetached() = 0;
  virtual bool WaveRecording() = 0;
  virtual int StateSlot() = 0;
  virtual void SetStateSlot(int slot) = 0;
  // Of the loaded ROM: drive and folder with a trailing separator, and the
  // base name. Empty without a machine.
  virtual std::string RomFolder() = 0;
  virtual std::string RomBaseName() = 0;

  virtual void Pause() = 0;
  virtual void Resume() = 0;
  // Waits until the thread has carried the command out; a path travels in
  // the pointer argument and must live until then.
  virtual void SendCommand(int code, const void* pointer, int integer) = 0;

  virtual void SetDialogModeIfFullscreen(int on) = 0;
  virtual void ApplyWindowZoom() = 0;
  virtual void CopyToRenderer(Toggle toggle) = 0;
  virtual void SetRendererFilter(int filter) = 0;

  // The dialog's end code.
  virtual int RunDialog(DialogId id) = 0;
  virtual void ShowToolWindow(ToolId id) = 0;
  virtual void ShowView(ToolId id) = 0;
  virtual void SetMessageFilter(bool on) = 0;
  // True with the chosen file.
  virtual bool AskFile(const FileDialogSpec& spec, const std::string& folder,
                       const std::string& proposedName, std::string* file) = 0;
  // A numbered message in a Yes/No box (warning icon); true for Yes.
  virtual bool AskYesNo(int message) = 0;
  virtual void ShowErrorMessage(int message) = 0;

  // The machine's probes: -1 no readable file of the kind, 0 acceptable, or
  // a message number (34 a state of another game; 35, 36 ask, 37 refuse).
  virtual int ProbeStateFile(const std::string& file) = 0;
  virtual int ProbeMovieFile(const std::string& file) = 0;
  // On the paused machine.
  virtual void EnableAllCheats(bool enable) = 0;
  virtual void LoadGenieFile(const std::string& file) = 0;

  virtual void RunSpecial(Special special, int index) = 0;
};

// Carries out one identifier. Unknown identifiers, and those whose feature
// is not built yet, do nothing.
void DispatchCommand(int identifier, CommandHost& host);

// A dropped file that is no game image, tried as a save state and then as a
// movie of the running game (each once its feature is built). Its path
// travels to the thread in the pointer argument; the state has no slot.
void OnDroppedGameFile(const std::string& file, CommandHost& host);

// The on-screen texts of the commands.
const char* FilterMessage(int filter);  // "Filter: None" .. "Filter: lq2x"
constexpr int kFilterCount = 7;
constexpr int kStateSlots = 10;
