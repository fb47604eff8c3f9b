/*
 * Turns a menu identifier into an action by way of a sorted constant table. DispatchCommand finds
 * the row by binary search, drops the command if its feature is not ready or its netplay and game
 * conditions fail, and passes the row's argument to the handler its action selects. Handlers
 * change settings directly in the global config and reach the window, the dialogs and the
 * emulation thread through the CommandHost they are given. Several small tables beside it are read
 * by position, so their rows must stay in the order of their enums. The remaining functions work
 * out the folders and file names that states, movies, tapes, recordings and cheats use.
 */
#include "shell/menu_commands.h"

#include <cstdio>

#include "base/app_paths.h"
#include "base/config.h"
#include "base/file_util.h"
#include "base/messages.h"
#include "base/paths.h"
#include "lang/resource_ids.h"

namespace {

// ---------------------------------------------------------------------------
// Features. A feature becomes ready when the program can carry out its
// commands end to end; until then its items are grayed and its commands do
// nothing.

struct FeatureRow {
  // Has to equal the row's position, because lookups index the table by enum value and do not
  // search this field.
  Feature feature;
  // Starting value only: LoadFeatureReadiness copies it to featureReady, and that copy is what
  // FeatureReady reads.
  bool ready;
  const char* name;
};

constexpr FeatureRow kFeatures[] = {
    {Feature::kAlways, true, "always"},
    {Feature::kSaveStates, true, "save states"},
    {Feature::kMovies, true, "movies"},
    {Feature::kScreenshots, true, "screenshots"},
    {Feature::kCheats, true, "cheat list operations and Game Genie files"},
    {Feature::kTape, true, "data recorder tapes"},
    {Feature::kExpansion, true, "expansion controllers"},
    {Feature::kFilters, true, "2x filters"},
    {Feature::kAviConvert, true, "AVI conversion"},
    {Feature::kNetplay, true, "netplay and direct link"},
    {Feature::kChat, true, "chat and chat window"},
    {Feature::kKaillera, true, "Kaillera"},
    {Feature::kChatBridge, true, "chat bridge"},
    {Feature::kLauncher, true, "launcher window"},
    {Feature::kBarcodeWindow, true, "barcode window"},
    {Feature::kCheatSearch, true, "cheat search window"},
    {Feature::kCheatListDialog, true, "cheat list dialog"},
    {Feature::kPpuViews, true, "pattern, name-table and palette views"},
    {Feature::kMemoryView, true, "memory view"},
    {Feature::kPaletteEditor, true, "palette editor"},
    {Feature::kRomInfoDialog, true, "ROM information dialog"},
    {Feature::kMovieInfoDialog, true, "movie information dialog"},
    {Feature::kAboutBox, true, "About box"},
    {Feature::kEmulatorDialog, true, "emulator settings dialog"},
    {Feature::kGraphicsDialog, true, "graphics settings dialog"},
    {Feature::kSoundDialog, true, "sound settings dialog"},
    {Feature::kControllerDialog, true, "controller settings dialog"},
    {Feature::kShortcutDialog, true, "shortcut key dialog"},
    {Feature::kJoyAxisDialog, true, "joystick axis dialog"},
    {Feature::kFolderDialog, true, "folder settings dialog"},
    {Feature::kLanguageDialog, true, "language plug-in dialog"},
    {Feature::kMovieOptionsDialog, true, "movie options dialog"},
    {Feature::kGameOptionDialog, true, "game options dialog"},
    {Feature::kDipSwitchDialog, true, "VS DIP switch dialog"},
};
// Relies on kCount standing directly behind the last feature, so that its value is the number of
// features.
constexpr int kFeatureCount = static_cast<int>(Feature::kCount);
// The array takes its size from its initialiser, so a feature added to the enum without a row here
// stops the build.
static_assert(sizeof kFeatures / sizeof kFeatures[0] == kFeatureCount, "one row per feature");

// Evaluated by the compiler. If the save-state and movie rows changed places, position 1 would
// hold value 2 and the assertion below would fail, instead of each feature reporting the other's
// readiness and name.
constexpr bool FeaturesInOrder() {
  for (int i = 0; i < kFeatureCount; i++)
    if (static_cast<int>(kFeatures[i].feature) != i) return false;
  return true;
}
static_assert(FeaturesInOrder(), "feature rows in enum order");

// Writable copy of the table's ready column, so that a test can switch single features while
// kFeatures stays constant.
bool featureReady[kFeatureCount];
// False until the first fill. Before that featureReady is zero-initialised, which would make every
// feature look unready, so readers check this flag first.
bool featureReadyLoaded = false;

// Overwrites every entry, which lets it serve both as the first fill and as the reset after a
// test.
void LoadFeatureReadiness() {
  for (int i = 0; i < kFeatureCount; i++) featureReady[i] = kFeatures[i].ready;
  featureReadyLoaded = true;
}

// ---------------------------------------------------------------------------
// The identifier table, in identifier order.

constexpr uint8_t A(DialogId id) { return static_cast<uint8_t>(id); }
// These overloads squeeze an enum value into the byte a row keeps as its argument. The handler
// casts it back to the enum that belongs to the row's action, so the two must match: a Toggle in a
// kDialog row would compile and open whichever dialog has the same number.
constexpr uint8_t A(ToolId id) { return static_cast<uint8_t>(id); }
constexpr uint8_t A(Special s) { return static_cast<uint8_t>(s); }
constexpr uint8_t A(FileKind k) { return static_cast<uint8_t>(k); }
constexpr uint8_t A(Toggle t) { return static_cast<uint8_t>(t); }

// Short names for the pattern flags, combined with |. DispatchCommand tests N and G for every
// action, while P and D are read by OnDialog alone and have no effect on a row with another
// action.
constexpr uint8_t N = kNoNetplay;
constexpr uint8_t G = kGameRequired;
constexpr uint8_t P = kPauseStop;
constexpr uint8_t D = kDialogMode;
constexpr uint8_t kNone = kPatternNone;
// For rows that depend on no particular feature; its entry in kFeatures is ready from the start.
constexpr Feature kAll = Feature::kAlways;

// EmulatorCommand codes (shell/emulation_thread.h), repeated here so that
// this table needs no thread.
enum : uint8_t {
  // These codes sit in a row's one-byte argument and OnEmulationCommand sends them on unchanged. A
  // renumbering in the thread's enum has to be repeated here and in the constants below.
  kCmdUserPause = 6,
  kCmdOneFrame = 7,
  kCmdThrottle = 8,
  kCmdSkipAuto = 9,
  kCmdSkipUp = 10,
  kCmdSkipDown = 11,
  kCmdHardReset = 12,
  kCmdSoftReset = 13,
  kCmdDisk = 20,
  kCmdExpansion = 21,
  kCmdChannel = 22,
  kCmdSnapshot = 23,
  kCmdMovieStop = 27,
  kCmdTapeStop = 32,
  kCmdTurboFileBank = 34,
};
// Codes that handlers send themselves, because they go with a text, a file name or a preceding
// question; none of them appears in a command row.
constexpr int kCodeShowMessage = 4;
constexpr int kCodeStopAutoMovie = 17;
constexpr int kCodeStateLoad = 18;
constexpr int kCodeStateSave = 19;
constexpr int kCodeMoviePlay = 24;
constexpr int kCodeMovieRecord = 25;
constexpr int kCodeMovieAppend = 26;
constexpr int kCodeWaveStart = 28;
constexpr int kCodeWaveStop = 29;
constexpr int kCodeTapePlay = 30;
constexpr int kCodeTapeRecord = 31;

// Fourteen sound channels have names and mute flags; the menu's two spare
// identifiers behind them do nothing.
constexpr int kSoundChannels = 14;

// Columns: first and last identifier, base, action, argument, pattern flags, feature. The handler
// receives identifier minus base, so a base below the first identifier keeps one numbering across
// split ranges. The expansion items do this: the rows for 0 to 5 and 7 to 15 share
// IDM_EXPANSION_FIRST, and IDM_EXPANSION_FIRST + 9 sends 9 although its row begins at 7. Rows must
// ascend by identifier, since FindCommand halves the table.
constexpr CommandRow kCommands[] = {
    {IDM_OPEN, IDM_OPEN, IDM_OPEN, Action::kSpecial, A(Special::kOpen), kNone, kAll},
    {IDM_CLOSE, IDM_CLOSE, IDM_CLOSE, Action::kSpecial, A(Special::kClose), kNone, kAll},
    {IDM_EXIT, IDM_EXIT, IDM_EXIT, Action::kSpecial, A(Special::kExit), kNone, kAll},
    {IDM_LAUNCHER, IDM_LAUNCHER, IDM_LAUNCHER, Action::kToolWindow, A(ToolId::kLauncher), kNone,
     Feature::kLauncher},
    {IDM_ROM_INFO, IDM_ROM_INFO, IDM_ROM_INFO, Action::kDialog, A(DialogId::kRomInfo), G | D,
     Feature::kRomInfoDialog},
    {IDM_WAVE_RECORD, IDM_WAVE_RECORD, IDM_WAVE_RECORD, Action::kFileCommand,
     A(FileKind::kWaveRecord), kNone, kAll},
    {IDM_ABOUT, IDM_ABOUT, IDM_ABOUT, Action::kDialog, A(DialogId::kAbout), D, Feature::kAboutBox},
    {IDM_HELP, IDM_HELP, IDM_HELP, Action::kSpecial, A(Special::kHelp), kNone, kAll},
    {IDM_NETPLAY_START, IDM_NETPLAY_START, IDM_NETPLAY_START, Action::kSpecial,
     A(Special::kNetplayStart), kNone, Feature::kNetplay},
    {IDM_NETPLAY_END, IDM_NETPLAY_END, IDM_NETPLAY_END, Action::kSpecial, A(Special::kNetplayEnd),
     kNone, Feature::kNetplay},
    {IDM_NETPLAY_CHAT, IDM_NETPLAY_CHAT, IDM_NETPLAY_CHAT, Action::kSpecial, A(Special::kChat),
     kNone, Feature::kChat},
    {IDM_MOVIE_RECORD, IDM_MOVIE_RECORD, IDM_MOVIE_RECORD, Action::kFileCommand,
     A(FileKind::kMovieRecord), kNone, Feature::kMovies},
    {IDM_MOVIE_APPEND, IDM_MOVIE_APPEND, IDM_MOVIE_APPEND, Action::kFileCommand,
     A(FileKind::kMovieAppend), kNone, Feature::kMovies},
    {IDM_MOVIE_PLAY, IDM_MOVIE_PLAY, IDM_MOVIE_PLAY, Action::kFileCommand, A(FileKind::kMoviePlay),
     kNone, Feature::kMovies},
    {IDM_MOVIE_STOP, IDM_MOVIE_STOP, IDM_MOVIE_STOP, Action::kThreadCommand, kCmdMovieStop, kNone,
     Feature::kMovies},
    {IDM_MOVIE_INFO, IDM_MOVIE_INFO, IDM_MOVIE_INFO, Action::kDialog, A(DialogId::kMovieInfo),
     G | D, Feature::kMovieInfoDialog},
    {IDM_AVI_CONVERT, IDM_AVI_CONVERT, IDM_AVI_CONVERT, Action::kSpecial, A(Special::kAviConvert),
     kNone, Feature::kAviConvert},
    {IDM_HW_RESET, IDM_HW_RESET, IDM_HW_RESET, Action::kThreadCommand, kCmdHardReset, kNone, kAll},
    {IDM_SW_RESET, IDM_SW_RESET, IDM_SW_RESET, Action::kThreadCommand, kCmdSoftReset, kNone, kAll},
    {IDM_PAUSE, IDM_PAUSE, IDM_PAUSE, Action::kThreadCommand, kCmdUserPause, kNone, kAll},
    {IDM_QUICK_LOAD, IDM_QUICK_LOAD, IDM_QUICK_LOAD, Action::kQuickLoad, 0, kNone,
     Feature::kSaveStates},
    {IDM_QUICK_SAVE, IDM_QUICK_SAVE, IDM_QUICK_SAVE, Action::kQuickSave, 0, kNone,
     Feature::kSaveStates},
    {IDM_STATE_SLOT_FIRST, IDM_STATE_SLOT_FIRST + 9, IDM_STATE_SLOT_FIRST, Action::kSelectSlot, 0,
     kNone, Feature::kSaveStates},
    {IDM_DISK_EJECT, IDM_DISK_SIDE_FIRST + 7, IDM_DISK_EJECT, Action::kThreadCommandValue, kCmdDisk,
     kNone, kAll},
    {IDM_EXPANSION_FIRST, IDM_EXPANSION_FIRST + 5, IDM_EXPANSION_FIRST, Action::kThreadCommandValue,
     kCmdExpansion, kNone, Feature::kExpansion},
    // Device type 6 has no menu item.
    {IDM_EXPANSION_FIRST + 6, IDM_EXPANSION_FIRST + 6, IDM_EXPANSION_FIRST + 6, Action::kNothing, 0,
     kNone, kAll},
    {IDM_EXPANSION_FIRST + 7, IDM_EXPANSION_FIRST + 15, IDM_EXPANSION_FIRST,
     Action::kThreadCommandValue, kCmdExpansion, kNone, Feature::kExpansion},
    {IDM_STATE_LOAD_FIRST, IDM_STATE_LOAD_FIRST + 9, IDM_STATE_LOAD_FIRST, Action::kLoadSlot, 0,
     kNone, Feature::kSaveStates},
    {IDM_STATE_SAVE_FIRST, IDM_STATE_SAVE_FIRST + 9, IDM_STATE_SAVE_FIRST, Action::kSaveSlot, 0,
     kNone, Feature::kSaveStates},
    {IDM_TAPE_PLAY, IDM_TAPE_PLAY, IDM_TAPE_PLAY, Action::kFileCommand, A(FileKind::kTapePlay),
     kNone, Feature::kTape},
    {IDM_TAPE_RECORD, IDM_TAPE_RECORD, IDM_TAPE_RECORD, Action::kFileCommand,
     A(FileKind::kTapeRecord), kNone, Feature::kTape},
    {IDM_TAPE_STOP, IDM_TAPE_STOP, IDM_TAPE_STOP, Action::kThreadCommand, kCmdTapeStop, kNone,
     Feature::kTape},
    {IDM_BARCODE, IDM_BARCODE, IDM_BARCODE, Action::kToolWindow, A(ToolId::kBarcode), N | G,
     Feature::kBarcodeWindow},
    {IDM_VS_DIP_SWITCH, IDM_VS_DIP_SWITCH, IDM_VS_DIP_SWITCH, Action::kDialog,
     A(DialogId::kDipSwitch), N | P | D, Feature::kDipSwitchDialog},
    {IDM_TURBOFILE_BANK_FIRST, IDM_TURBOFILE_BANK_FIRST + 3, IDM_TURBOFILE_BANK_FIRST,
     Action::kThreadCommandValue, kCmdTurboFileBank, kNone, Feature::kExpansion},
    {IDM_CFG_EMULATOR, IDM_CFG_EMULATOR, IDM_CFG_EMULATOR, Action::kDialog, A(DialogId::kEmulator),
     N | P | D, Feature::kEmulatorDialog},
    {IDM_CFG_GRAPHICS, IDM_CFG_GRAPHICS, IDM_CFG_GRAPHICS, Action::kDialog, A(DialogId::kGraphics),
     D, Feature::kGraphicsDialog},
    {IDM_CFG_SOUND, IDM_CFG_SOUND, IDM_CFG_SOUND, Action::kDialog, A(DialogId::kSound), N | D,
     Feature::kSoundDialog},
    {IDM_CFG_CONTROLLER, IDM_CFG_CONTROLLER, IDM_CFG_CONTROLLER, Action::kDialog,
     A(DialogId::kController), D | kMessageFilter, Feature::kControllerDialog},
    {IDM_CFG_SHORTCUT, IDM_CFG_SHORTCUT, IDM_CFG_SHORTCUT, Action::kDialog, A(DialogId::kShortcut),
     D | kMessageFilter, Feature::kShortcutDialog},
    {IDM_CFG_FOLDER, IDM_CFG_FOLDER, IDM_CFG_FOLDER, Action::kDialog, A(DialogId::kFolder), D,
     Feature::kFolderDialog},
    {IDM_CFG_LANGUAGE, IDM_CFG_LANGUAGE, IDM_CFG_LANGUAGE, Action::kDialog, A(DialogId::kLanguage),
     D, Feature::kLanguageDialog},
    {IDM_CFG_MOVIE, IDM_CFG_MOVIE, IDM_CFG_MOVIE, Action::kDialog, A(DialogId::kMovieOptions), D,
     Feature::kMovieOptionsDialog},
    {IDM_CFG_GAME_OPTION, IDM_CFG_GAME_OPTION, IDM_CFG_GAME_OPTION, Action::kDialog,
     A(DialogId::kGameOption), N | P | D, Feature::kGameOptionDialog},
    {IDM_CFG_JOY_AXIS, IDM_CFG_JOY_AXIS, IDM_CFG_JOY_AXIS, Action::kDialog, A(DialogId::kJoyAxis),
     D, Feature::kJoyAxisDialog},
    {IDM_PALETTE_EDIT, IDM_PALETTE_EDIT, IDM_PALETTE_EDIT, Action::kToolWindow,
     A(ToolId::kPaletteEditor), kNone, Feature::kPaletteEditor},
    {IDM_ZOOM_FIRST, IDM_ZOOM_FIRST + 3, IDM_ZOOM_FIRST, Action::kZoom, 0, kNone, kAll},
    {IDM_CHANNEL_FIRST, IDM_CHANNEL_FIRST + kSoundChannels - 1, IDM_CHANNEL_FIRST,
     Action::kThreadCommandValue, kCmdChannel, kNone, kAll},
    {IDM_CHANNEL_FIRST + kSoundChannels, IDM_CHANNEL_FIRST + 15, IDM_CHANNEL_FIRST,
     Action::kNothing, 0, kNone, kAll},
    {IDM_RECENT_FILE_FIRST, IDM_RECENT_FILE_FIRST + 9, IDM_RECENT_FILE_FIRST, Action::kSpecial,
     A(Special::kRecentFile), kNone, kAll},
    {IDM_RECENT_FOLDER_FIRST, IDM_RECENT_FOLDER_FIRST + 9, IDM_RECENT_FOLDER_FIRST,
     Action::kSpecial, A(Special::kRecentFolder), kNone, kAll},
    {IDM_CHEAT_SEARCH, IDM_CHEAT_SEARCH, IDM_CHEAT_SEARCH, Action::kToolWindow,
     A(ToolId::kCheatSearch), N | G, Feature::kCheatSearch},
    {IDM_CHEAT_LIST, IDM_CHEAT_LIST, IDM_CHEAT_LIST, Action::kDialog, A(DialogId::kCheatList),
     N | G | D | P, Feature::kCheatListDialog},
    {IDM_GENIE_FILE, IDM_GENIE_FILE, IDM_GENIE_FILE, Action::kFileCommand, A(FileKind::kGenie),
     N | G, Feature::kCheats},
    {IDM_CHEAT_ENABLE_ALL, IDM_CHEAT_ENABLE_ALL, IDM_CHEAT_ENABLE_ALL, Action::kCheatsAll, 1, N | G,
     Feature::kCheats},
    {IDM_CHEAT_DISABLE_ALL, IDM_CHEAT_DISABLE_ALL, IDM_CHEAT_DISABLE_ALL, Action::kCheatsAll, 0,
     N | G, Feature::kCheats},
    {IDM_AUTO_IPS, IDM_AUTO_IPS, IDM_AUTO_IPS, Action::kToggle, A(Toggle::kAutoIps), kNone, kAll},
    {IDM_VIEW_PATTERN, IDM_VIEW_PATTERN, IDM_VIEW_PATTERN, Action::kView, A(ToolId::kPatternView),
     G, Feature::kPpuViews},
    {IDM_VIEW_NAMETABLE, IDM_VIEW_NAMETABLE, IDM_VIEW_NAMETABLE, Action::kView,
     A(ToolId::kNameTableView), G, Feature::kPpuViews},
    {IDM_VIEW_PALETTE, IDM_VIEW_PALETTE, IDM_VIEW_PALETTE, Action::kView, A(ToolId::kPaletteView),
     G, Feature::kPpuViews},
    {IDM_VIEW_MEMORY, IDM_VIEW_MEMORY, IDM_VIEW_MEMORY, Action::kView, A(ToolId::kMemoryView), G,
     Feature::kMemoryView},
    {IDM_AUTO_MOVIE_CHAT, IDM_AUTO_MOVIE_CHAT, IDM_AUTO_MOVIE_CHAT, Action::kDialog,
     A(DialogId::kAutoMovieChat), N | D | kPauseStopAfter, kAll},
    {IDM_KAILLERA, IDM_KAILLERA, IDM_KAILLERA, Action::kSpecial, A(Special::kKaillera), kNone,
     Feature::kKaillera},
    {IDM_CHAT_WINDOW, IDM_CHAT_WINDOW, IDM_CHAT_WINDOW, Action::kSpecial, A(Special::kChatWindow),
     kNone, Feature::kChat},
    {IDM_MATTERBRIDGE, IDM_MATTERBRIDGE, IDM_MATTERBRIDGE, Action::kSpecial,
     A(Special::kMatterbridge), kNone, Feature::kChatBridge},
    {IDM_NETPLAY_ENCRYPTION, IDM_NETPLAY_ENCRYPTION, IDM_NETPLAY_ENCRYPTION, Action::kSpecial,
     A(Special::kEncryption), kNone, Feature::kNetplay},
    {IDM_STATE_NEXT, IDM_STATE_NEXT, IDM_STATE_NEXT, Action::kNextSlot, 0, kNone,
     Feature::kSaveStates},
    {IDM_STATE_PREV, IDM_STATE_PREV, IDM_STATE_PREV, Action::kPreviousSlot, 0, kNone,
     Feature::kSaveStates},
    {IDM_THROTTLE, IDM_THROTTLE, IDM_THROTTLE, Action::kThreadCommand, kCmdThrottle, kNone, kAll},
    {IDM_FULLSCREEN, IDM_FULLSCREEN, IDM_FULLSCREEN, Action::kSpecial, A(Special::kFullScreen),
     kNone, kAll},
    {IDM_FPS_DISP, IDM_FPS_DISP, IDM_FPS_DISP, Action::kToggle, A(Toggle::kFpsDisp), kNone, kAll},
    {IDM_ASPECT, IDM_ASPECT, IDM_ASPECT, Action::kToggle, A(Toggle::kAspect), kNone, kAll},
    {IDM_TVFRAME, IDM_TVFRAME, IDM_TVFRAME, Action::kToggle, A(Toggle::kTvFrameMode), kNone, kAll},
    {IDM_SCANLINE, IDM_SCANLINE, IDM_SCANLINE, Action::kToggle, A(Toggle::kScanlineMode), kNone,
     kAll},
    {IDM_ALLLINE, IDM_ALLLINE, IDM_ALLLINE, Action::kToggle, A(Toggle::kAllLine), kNone, kAll},
    {IDM_SPRITEMAX, IDM_SPRITEMAX, IDM_SPRITEMAX, Action::kToggle, A(Toggle::kSpriteMax), kNone,
     kAll},
    {IDM_SYNCDRAW, IDM_SYNCDRAW, IDM_SYNCDRAW, Action::kToggle, A(Toggle::kSyncDraw), kNone, kAll},
    {IDM_MAXZOOM, IDM_MAXZOOM, IDM_MAXZOOM, Action::kToggle, A(Toggle::kMaxZoom), kNone, kAll},
    {IDM_SNAPSHOT, IDM_SNAPSHOT, IDM_SNAPSHOT, Action::kThreadCommand, kCmdSnapshot, kNone,
     Feature::kScreenshots},
    {IDM_FRAMESKIP_AUTO, IDM_FRAMESKIP_AUTO, IDM_FRAMESKIP_AUTO, Action::kThreadCommand,
     kCmdSkipAuto, kNone, kAll},
    {IDM_FRAMESKIP_UP, IDM_FRAMESKIP_UP, IDM_FRAMESKIP_UP, Action::kThreadCommand, kCmdSkipUp,
     kNone, kAll},
    {IDM_FRAMESKIP_DOWN, IDM_FRAMESKIP_DOWN, IDM_FRAMESKIP_DOWN, Action::kThreadCommand,
     kCmdSkipDown, kNone, kAll},
    {IDM_LEFTCLIP, IDM_LEFTCLIP, IDM_LEFTCLIP, Action::kToggle, A(Toggle::kLeftClip), kNone, kAll},
    {IDM_ONE_FRAME, IDM_ONE_FRAME, IDM_ONE_FRAME, Action::kThreadCommand, kCmdOneFrame, kNone,
     kAll},
    // The held throttle key is read by the frame loop; choosing it does nothing.
    {IDM_THROTTLE_HOLD, IDM_THROTTLE_HOLD, IDM_THROTTLE_HOLD, Action::kNothing, 0, kNone, kAll},
    {IDM_FILTER_FIRST, IDM_FILTER_FIRST, IDM_FILTER_FIRST, Action::kFilter, 0, kNone, kAll},
    {IDM_FILTER_FIRST + 1, IDM_FILTER_FIRST + kFilterCount - 1, IDM_FILTER_FIRST, Action::kFilter,
     0, kNone, Feature::kFilters},
};
constexpr int kCommandRows = sizeof kCommands / sizeof kCommands[0];

// Checks at compile time what FindCommand relies on. Gaps between rows are allowed; an identifier
// in a gap simply has no command.
constexpr bool CommandsInOrder() {
  for (int i = 0; i < kCommandRows; i++) {
    if (kCommands[i].first > kCommands[i].last) return false;
    // A base above the first identifier would give the handlers a negative index.
    if (kCommands[i].base > kCommands[i].first) return false;
    // Touching bounds count as an overlap: with ranges 100-103 and 103-105, identifier 103 would
    // belong to two rows and the search would return whichever it met first.
    if (i > 0 && kCommands[i].first <= kCommands[i - 1].last) return false;
  }
  return true;
}
static_assert(CommandsInOrder(), "command rows ascend and do not overlap");

// ---------------------------------------------------------------------------
// Settings and files.

struct ToggleRow {
  // Names the row for the reader; ToggleRowOf goes by position and does not compare it.
  Toggle toggle;
  // Spelled like the config field that ToggleValue returns for the same toggle.
  const char* key;
  // True when the renderer holds its own copy of the setting, which OnToggle must then refresh.
  bool renderer;
  // True when the change alters the window's size. OnToggle looks at it only for rows that also
  // set renderer, because it returns earlier for the others.
  bool resize;
};

// Indexed by the enum's value, so a new toggle needs its row at the matching position.
constexpr ToggleRow kToggles[] = {
    {Toggle::kFpsDisp, "FPSDisp", false, false},
    {Toggle::kSpriteMax, "SpriteMax", false, false},
    {Toggle::kLeftClip, "LeftClip", false, false},
    {Toggle::kAspect, "Aspect", true, true},
    {Toggle::kAllLine, "AllLine", true, true},
    {Toggle::kTvFrameMode, "TVFrameMode", true, false},
    {Toggle::kScanlineMode, "ScanlineMode", true, false},
    {Toggle::kSyncDraw, "SyncDraw", true, false},
    {Toggle::kMaxZoom, "MaxZoom", true, false},
    {Toggle::kAutoIps, "AutoIPS", false, false},
};

// Does no range check: the argument must be an enumerator that has a row.
const ToggleRow& ToggleRowOf(Toggle t) { return kToggles[static_cast<int>(t)]; }

// Indexed by FileKind, so the order of rows counts here as well. The extension completes the
// suggested file name in AskForFile, and the folder setting selects where the dialog opens. The
// final flag is true for the three kinds that record a new file; append has false because it is
// meant for a movie that already exists.
constexpr FileDialogSpec kFileDialogs[] = {
    {FileKind::kMoviePlay, FolderSetting::kMovie, "qmv", "Movie Files(*.qmv)", "*.qmv",
     IDS_MOVIE_PLAY_TITLE, false},
    {FileKind::kMovieRecord, FolderSetting::kMovie, "qmv", "Movie Files(*.qmv)", "*.qmv",
     IDS_MOVIE_RECORD_TITLE, true},
    {FileKind::kMovieAppend, FolderSetting::kMovie, "qmv", "Movie Files(*.qmv)", "*.qmv",
     IDS_MOVIE_APPEND_TITLE, false},
    {FileKind::kTapePlay, FolderSetting::kSave, "qtp", "Tape Files(*.qtp)", "*.qtp",
     IDS_TAPE_PLAY_TITLE, false},
    {FileKind::kTapeRecord, FolderSetting::kSave, "qtp", "Tape Files(*.qtp)", "*.qtp",
     IDS_TAPE_RECORD_TITLE, true},
    {FileKind::kWaveRecord, FolderSetting::kWave, "wav", "Wave Files(*.wav)", "*.wav",
     IDS_WAVE_RECORD_TITLE, true},
    {FileKind::kGenie, FolderSetting::kCheat, "gen", "GameGeine Files(*.gen)", "*.gen",
     IDS_GENIE_OPEN_TITLE, false},
};

// The position is the filter number kept in GraphicsFilter and given to the renderer. The fixed
// size rejects surplus texts at compile time, but a missing one would leave a null pointer for
// FilterMessage to return.
const char* const kFilterMessages[kFilterCount] = {
    "Filter: None",    "Filter: 2xSaI", "Filter: Super2xSaI", "Filter: SuperEagle",
    "Filter: Scale2x", "Filter: hq2x",  "Filter: lq2x",
};

// ---------------------------------------------------------------------------
// The handlers.

// Texts for the thread's message command; the renderer copies them.
void ShowText(CommandHost& host, const char* text) { host.SendCommand(kCodeShowMessage, text, -1); }

// Carries a small number in the pointer argument of SendCommand, so no memory has to outlive the
// call. The receiver must turn it back into a number and not dereference it. Going through
// intptr_t first widens the int to pointer size.
const void* ValueWord(int value) {
  return reinterpret_cast<const void*>(static_cast<intptr_t>(value));
}

// The thread is asked about first, so HasMachine is consulted only while a thread exists.
bool GameRuns(CommandHost& host) { return host.ThreadExists() && host.HasMachine(); }

// Dialog mode around a window shown while the menu bar is detached (which
// happens only in full screen while a game runs).
class DialogModeScope {
 public:
  // The state of the menu bar is read once and kept, so the destructor undoes exactly what was
  // done here, even if the bar is attached or detached while the window is up.
  explicit DialogModeScope(CommandHost& host) : host_(host), on_(host.MenuBarDetached()) {
    if (on_) host_.SetDialogModeIfFullscreen(1);
  }
  // Runs on every way out of the enclosing block, so a cancelled dialog also leaves dialog mode.
  ~DialogModeScope() {
    if (on_) host_.SetDialogModeIfFullscreen(0);
  }
  // A copy would switch dialog mode off a second time, possibly while the original still needs it.
  DialogModeScope(const DialogModeScope&) = delete;
  DialogModeScope& operator=(const DialogModeScope&) = delete;

 private:
  // Held by reference, so the host has to outlive the scope.
  CommandHost& host_;
  bool on_;
};

// Shared by direct choice and by the next and previous commands, so the message appears for all
// three. The text buffer has room to spare: 12 characters of text, at most 11 for an int and the
// terminator make 24 of 32 bytes.
void SelectSlot(CommandHost& host, int slot) {
  host.SetStateSlot(slot);
  char text[32];
  std::snprintf(text, sizeof text, "State Slot #%d", slot);
  ShowText(host, text);
}

// The question of a probe result (a state or movie of another game or version) when "CrcCheck" is
// on; true to go ahead.
bool AskUnlessUnchecked(CommandHost& host, int message) {
  // With CrcCheck at 0 the expression is already true before AskYesNo, so no question is shown.
  return !config.emulation.CrcCheck || host.AskYesNo(message);
}

// State slots: save always goes to the thread; a load is asked about only
// when the file belongs to another game, and a missing file is the thread's
// to deal with.
void OnStateSlotCommand(CommandHost& host, int slot, bool save) {
  // The slot's file is named after the loaded ROM, so there is nothing to save or load until a
  // game runs.
  if (!GameRuns(host)) return;
  const std::string file = StateSlotFile(host.RomFolder(), host.RomBaseName(), slot);
  if (save) {
    // The text belongs to a local string that ends with this function, so SendCommand must have
    // used or copied it by the time it returns. The same holds for the file names sent elsewhere
    // here.
    host.SendCommand(kCodeStateSave, file.c_str(), slot);
    return;
  }
  // Only the other-game result leads to a question. All other results, including a negative one
  // for a file that is no state, continue to the load command.
  if (host.ProbeStateFile(file) == kMsgStateOtherGame &&
      !AskUnlessUnchecked(host, kMsgStateOtherGame))
    return;
  // The slot travels as the third argument. OnDroppedGameFile sends -1 there, since a dropped file
  // belongs to no slot.
  host.SendCommand(kCodeStateLoad, file.c_str(), slot);
}

// Uses the slot selected at this moment: after slot 3 has been chosen, a quick save writes the
// file ending in st3.
void OnQuickState(CommandHost& host, bool save) {
  OnStateSlotCommand(host, host.StateSlot(), save);
}

// Plays a movie unless its probe refuses it or the player declines.
void PlayProbedMovie(CommandHost& host, const std::string& file, int probe) {
  // A negative probe means the file is no readable movie. It is passed over without a message,
  // which suits a dropped file of some other kind; MovieResult deals with that case before
  // calling.
  if (probe < 0) return;
  // Refused outright: unlike the mismatches below, this result cannot be overridden by the player
  // or by turning CrcCheck off.
  if (probe == kMsgMovieTooOld) {
    host.ShowErrorMessage(kMsgMovieTooOld);
    return;
  }
  // The probe's result doubles as the number of the message, so it is handed on directly as the
  // question.
  if ((probe == kMsgMovieOtherGame || probe == kMsgMovieOtherVersion) &&
      !AskUnlessUnchecked(host, probe))
    return;
  host.SendCommand(kCodeMoviePlay, file.c_str(), -1);
}

// Decides what becomes of a file chosen in a movie dialog. A recording is sent off without a
// probe; playing and appending depend on what the file contains.
void MovieResult(CommandHost& host, FileKind kind, const std::string& file) {
  if (kind == FileKind::kMovieRecord) {
    host.SendCommand(kCodeMovieRecord, file.c_str(), -1);
    return;
  }
  const int probe = host.ProbeMovieFile(file);
  if (kind == FileKind::kMoviePlay) {
    // A chosen file that is no readable movie goes to the thread, which
    // says why it is refused.
    if (probe < 0)
      host.SendCommand(kCodeMoviePlay, file.c_str(), -1);
    else
      PlayProbedMovie(host, file, probe);
    return;
  }
  // Append: a file that is no movie yet starts a new recording.
  if (probe < 0) {
    host.SendCommand(kCodeMovieRecord, file.c_str(), -1);
    return;
  }
  // Appending has its own wording, so from here on each probe result is translated to the matching
  // append message instead of being shown directly as in PlayProbedMovie.
  if (probe == kMsgMovieTooOld) {
    host.ShowErrorMessage(kMsgAppendTooOld);
    return;
  }
  // Declining returns before any command is sent, so the chosen file is left as it was.
  if (probe == kMsgMovieOtherGame && !AskUnlessUnchecked(host, kMsgAppendOtherGame)) return;
  if (probe == kMsgMovieOtherVersion && !AskUnlessUnchecked(host, kMsgAppendOtherVersion)) return;
  host.SendCommand(kCodeMovieAppend, file.c_str(), -1);
}

// Suggests the ROM's base name with the kind's extension: base name "Game" and kTapePlay give
// "Game.qtp". SettingFolder creates a configured folder first, so the dialog has somewhere to
// open. Callers use *file only when the result is true.
bool AskForFile(CommandHost& host, const FileDialogSpec& spec, std::string* file) {
  const std::string folder = SettingFolder(spec.folder, host.RomFolder());
  const std::string name = host.RomBaseName() + "." + spec.extension;
  return host.AskFile(spec, folder, name, file);
}

// Movies and tapes: paused, with dialog mode in full screen.
void OnMovieOrTapeCommand(CommandHost& host, FileKind kind) {
  // Asks only for the thread, not for a loaded machine as OnWaveRecord does.
  if (!host.ThreadExists()) return;
  // Must be matched by the Resume at the end, so the code between them must not return early.
  host.Pause();
  {
    // The inner block ends this scope before Resume, so dialog mode is off again before the game
    // continues.
    DialogModeScope dialogMode(host);
    std::string file;
    if (AskForFile(host, FileDialogFor(kind), &file)) {
      switch (kind) {
        case FileKind::kTapePlay:
          host.SendCommand(kCodeTapePlay, file.c_str(), -1);
          break;
        case FileKind::kTapeRecord:
          host.SendCommand(kCodeTapeRecord, file.c_str(), -1);
          break;
        // Receives the three movie kinds; OnFileCommand has already sent wave and Genie files
        // elsewhere.
        default:
          MovieResult(host, kind, file);
          break;
      }
    }
  }
  host.Resume();
}

// Wave recording: the second choice stops it. The game keeps running while
// the dialog is up.
void OnWaveRecord(CommandHost& host) {
  if (!GameRuns(host)) return;
  // The recorder's own state decides between start and stop, so no separate flag can drift from
  // it, and stopping needs no dialog.
  if (host.WaveRecording()) {
    host.SendCommand(kCodeWaveStop, nullptr, -1);
    return;
  }
  // Lives until the function returns, so the start command is still sent in dialog mode.
  DialogModeScope dialogMode(host);
  std::string file;
  if (AskForFile(host, FileDialogFor(FileKind::kWaveRecord), &file))
    host.SendCommand(kCodeWaveStart, file.c_str(), -1);
}

// Needs no check for a game or netplay, because the G and N flags of its row were tested by
// DispatchCommand.
void OnLoadGenieFile(CommandHost& host) {
  host.Pause();
  std::string file;
  if (AskForFile(host, FileDialogFor(FileKind::kGenie), &file)) {
    // Sent only once a file has been chosen, so cancelling changes nothing, and before the codes
    // are loaded.
    host.SendCommand(kCodeStopAutoMovie, nullptr, -1);
    host.LoadGenieFile(file);
  }
  host.Resume();
}

// Splits the kinds by how they treat the running game: wave recording leaves it running, while the
// other two handlers pause it around their dialog.
void OnFileCommand(CommandHost& host, FileKind kind) {
  switch (kind) {
    case FileKind::kWaveRecord:
      OnWaveRecord(host);
      break;
    case FileKind::kGenie:
      OnLoadGenieFile(host);
      break;
    default:
      OnMovieOrTapeCommand(host, kind);
      break;
  }
}

void OnToggle(CommandHost& host, Toggle toggle) {
  // A reference into the global config, so the assignment below is the change itself.
  int32_t& value = ToggleValue(toggle);
  // Any nonzero value counts as on: a stored 5 becomes 0, and the next choice makes it 1.
  value = value ? 0 : 1;
  // For settings without a renderer copy the change is complete here, and the game need not be
  // paused.
  if (!ToggleCopiedToRenderer(toggle)) return;
  // The renderer's copy and the window size are changed between Pause and Resume, with the new
  // config value already in place for CopyToRenderer to pick up.
  host.Pause();
  host.CopyToRenderer(toggle);
  // In full screen there is no window size to adjust, so only the renderer's copy changes.
  if (ToggleResizesWindow(toggle) && !host.FullScreen()) host.ApplyWindowZoom();
  host.Resume();
}

// The range of the filter rows keeps the number between 0 and kFilterCount - 1. Filter 0 has a row
// of its own that depends on no feature, so the unfiltered picture can be chosen even while the 2x
// filters are not ready.
void OnFilter(CommandHost& host, int filter) {
  ShowText(host, FilterMessage(filter));
  config.graphics.GraphicsFilter = filter;
  host.Pause();
  host.SetRendererFilter(filter);
  host.Resume();
}

void OnZoom(CommandHost& host, int zoom) {
  // Returns before the setting is stored, so a choice made in full screen does not take effect
  // later in the window either.
  if (host.FullScreen()) return;
  config.general.ScreenZoom = zoom;
  host.ApplyWindowZoom();
  char text[32];
  // The stored zoom counts from 0 and the message from 1: the first menu item stores 0 and shows
  // *1, the fourth stores 3 and shows *4.
  std::snprintf(text, sizeof text, "Screen Zoom *%d", zoom + 1);
  ShowText(host, text);
}

// The row's flags determine the steps around the dialog. The cheat list, with P and D, pauses,
// sends the stop command, shows the dialog and resumes. The auto movie chat dialog, with
// kPauseStopAfter, also pauses first but sends the stop command only after the dialog has closed.
void OnDialog(CommandHost& host, const CommandRow& row) {
  const bool pauseBefore = (row.patterns & kPauseStop) != 0;
  const bool stopAfter = (row.patterns & kPauseStopAfter) != 0;
  if (pauseBefore || stopAfter) host.Pause();
  if (pauseBefore) host.SendCommand(kCodeStopAutoMovie, nullptr, -1);
  {
    // Decided once before the dialog opens, so that switching on and off stay paired whatever
    // happens to the menu bar meanwhile.
    const bool dialogMode = (row.patterns & kDialogMode) != 0 && host.MenuBarDetached();
    const bool filter = (row.patterns & kMessageFilter) != 0;
    if (dialogMode) host.SetDialogModeIfFullscreen(1);
    // Set for the controller and shortcut dialogs only. It must be on before the dialog runs and
    // off after it, which depends on RunDialog returning only when the dialog has closed.
    if (filter) host.SetMessageFilter(true);
    host.RunDialog(static_cast<DialogId>(row.arg));
    if (filter) host.SetMessageFilter(false);
    if (dialogMode) host.SetDialogModeIfFullscreen(0);
  }
  // Sent while still paused, so it is queued ahead of the game's return.
  if (stopAfter) host.SendCommand(kCodeStopAutoMovie, nullptr, -1);
  if (pauseBefore || stopAfter) host.Resume();
}

// Takes the actions that DispatchCommand does not list itself. Availability, netplay and game
// conditions have been checked by then, so a new caller would have to check them too.
void OnEmulationCommand(CommandHost& host, const CommandRow& row, int identifier) {
  const int index = identifier - row.base;
  switch (row.action) {
    case Action::kThreadCommand:
      host.SendCommand(row.arg, nullptr, -1);
      break;
    case Action::kThreadCommandValue:
      // The position within the range is the whole message. For the disk row, eject is the base
      // and sends 0, and each side sends its distance from eject.
      host.SendCommand(row.arg, ValueWord(index), -1);
      break;
    case Action::kSelectSlot:
      SelectSlot(host, index);
      break;
    case Action::kNextSlot:
      // The remainder wraps from the last slot, kStateSlots - 1, to slot 0.
      SelectSlot(host, (host.StateSlot() + 1) % kStateSlots);
      break;
    case Action::kPreviousSlot:
      // Adding kStateSlots before subtracting keeps the sum from going negative: slot 0 leads to
      // kStateSlots - 1, whereas -1 % kStateSlots would be -1 in C++.
      SelectSlot(host, (host.StateSlot() + kStateSlots - 1) % kStateSlots);
      break;
    case Action::kToggle:
      OnToggle(host, static_cast<Toggle>(row.arg));
      break;
    case Action::kFilter:
      OnFilter(host, index);
      break;
    default:
      break;
  }
}

}  // namespace

// Fills the working copy on first use, so no start-up call is needed. A value outside the enum's
// range, kCount included, is reported as not ready.
bool FeatureReady(Feature feature) {
  if (!featureReadyLoaded) LoadFeatureReadiness();
  const int i = static_cast<int>(feature);
  return i >= 0 && i < kFeatureCount && featureReady[i];
}

// Gives an empty string, not null, for a value out of range, so the result can be printed as it
// is.
const char* FeatureName(Feature feature) {
  const int i = static_cast<int>(feature);
  return i >= 0 && i < kFeatureCount ? kFeatures[i].name : "";
}

void SetFeatureReadyForTesting(Feature feature, bool ready) {
  // The table has to be loaded before the change; otherwise the first later call of FeatureReady
  // would load it and overwrite the value set here.
  if (!featureReadyLoaded) LoadFeatureReadiness();
  const int i = static_cast<int>(feature);
  if (i >= 0 && i < kFeatureCount) featureReady[i] = ready;
}

void ResetFeatureReadinessForTesting() { LoadFeatureReadiness(); }

const char* ToggleKey(Toggle toggle) { return ToggleRowOf(toggle).key; }
bool ToggleCopiedToRenderer(Toggle toggle) { return ToggleRowOf(toggle).renderer; }
bool ToggleResizesWindow(Toggle toggle) { return ToggleRowOf(toggle).resize; }

// Returns the config field itself, so callers can write through it. The switch has no default,
// which lets a compiler warn about an enumerator without a case; AutoIPS is the one toggle outside
// the graphics settings and is returned after the switch.
int32_t& ToggleValue(Toggle toggle) {
  ConfigGraphics& g = config.graphics;
  switch (toggle) {
    case Toggle::kFpsDisp:
      return g.FPSDisp;
    case Toggle::kSpriteMax:
      return g.SpriteMax;
    case Toggle::kLeftClip:
      return g.LeftClip;
    case Toggle::kAspect:
      return g.Aspect;
    case Toggle::kAllLine:
      return g.AllLine;
    case Toggle::kTvFrameMode:
      return g.TVFrameMode;
    case Toggle::kScanlineMode:
      return g.ScanlineMode;
    case Toggle::kSyncDraw:
      return g.SyncDraw;
    case Toggle::kMaxZoom:
      return g.MaxZoom;
    case Toggle::kAutoIps:
      break;
  }
  return config.emulation.AutoIPS;
}

// Nonzero selects the configured folder, 0 the ROM's own folder; SettingFolderPath makes that
// choice. The cheat case leaves the switch so that the function ends in a return.
int32_t FolderSettingUse(FolderSetting setting) {
  const ConfigPath& p = config.path;
  switch (setting) {
    case FolderSetting::kSave:
      return p.SavePathUse;
    case FolderSetting::kState:
      return p.StatePathUse;
    case FolderSetting::kMovie:
      return p.MoviePathUse;
    case FolderSetting::kWave:
      return p.WavePathUse;
    case FolderSetting::kCheat:
      break;
  }
  return p.CheatPathUse;
}

// The configured text as stored. SettingFolderPath combines it with the program folder before it
// is used as a path.
const char* FolderSettingPath(FolderSetting setting) {
  const ConfigPath& p = config.path;
  switch (setting) {
    case FolderSetting::kSave:
      return p.SavePath;
    case FolderSetting::kState:
      return p.StatePath;
    case FolderSetting::kMovie:
      return p.MoviePath;
    case FolderSetting::kWave:
      return p.WavePath;
    case FolderSetting::kCheat:
      break;
  }
  return p.CheatPath;
}

// Only computes the path and leaves the disk alone. With SavePathUse at 0, for instance, kSave
// returns romFolder unchanged and SavePath is not read.
std::string SettingFolderPath(FolderSetting setting, const std::string& romFolder) {
  if (!FolderSettingUse(setting)) return romFolder;
  return MakeFullPath(GetProgramFolder(), FolderSettingPath(setting));
}

// The variant for callers about to open or write a file there. It may create the configured
// folder, but never the ROM's folder, which is returned as given.
std::string SettingFolder(FolderSetting setting, const std::string& romFolder) {
  std::string folder = SettingFolderPath(setting, romFolder);
  // A dialog or a state file in a missing folder would fail; an existing
  // folder is left as it is.
  if (FolderSettingUse(setting)) CreateFolder(folder);
  return folder;
}

std::string NetStateFile(const std::string& romFolder, const std::string& romBaseName) {
  return MakePathInFolderExt(SettingFolder(FolderSetting::kState, romFolder), romBaseName, "stn");
}

// Reads by position without a range check, so kind must be one that has a row.
const FileDialogSpec& FileDialogFor(FileKind kind) { return kFileDialogs[static_cast<int>(kind)]; }

std::string StateSlotFile(const std::string& romFolder, const std::string& romBaseName, int slot,
                          bool createFolder) {
  char extension[8];
  // Writes one hexadecimal digit after "st": slot 3 gives st3, slot 10 gives stA. The mask keeps
  // it to a single digit, so 16 would come out as st0 and the text always fits the buffer.
  std::snprintf(extension, sizeof extension, "st%1X", slot & 0xF);
  // With createFolder false the name is worked out without touching the disk, which is enough to
  // look whether a slot's file exists.
  std::string folder = createFolder ? SettingFolder(FolderSetting::kState, romFolder)
                                    : SettingFolderPath(FolderSetting::kState, romFolder);
  // MakePathInFolderExt keeps the folder of a path: a folder without its
  // trailing separator would lose its last part.
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return MakePathInFolderExt(folder, romBaseName, extension);
}

// Builds the command line for a conversion run in a second process. An empty result means the
// program path is unusable: 259 characters are accepted, 260 are not. The quotes keep paths with
// spaces together as one argument, and chat playback is written as 1 or 0.
std::string AviConvertCommandLine(const std::string& programPath, bool playChat,
                                  const std::string& romPath) {
  if (programPath.empty() || programPath.size() >= 260) return std::string();
  return "\"" + programPath + "\" --avi-convert " + (playChat ? "1" : "0") + " \"" + romPath + "\"";
}

// Points at static storage with CommandTableSize rows in ascending identifier order, so the caller
// must not free it.
const CommandRow* CommandTable() { return kCommands; }
int CommandTableSize() { return kCommandRows; }

// Binary search over ranges, returning a pointer into the constant table or null. With rows
// 100-100, 110-119 and 130-130, identifier 115 matches the middle row at once; 125 lies above it,
// then below the third, the bounds cross and the result is null.
const CommandRow* FindCommand(int identifier) {
  int lo = 0, hi = kCommandRows - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const CommandRow& row = kCommands[mid];
    if (identifier < row.first)
      hi = mid - 1;
    else if (identifier > row.last)
      lo = mid + 1;
    else
      return &row;
  }
  return nullptr;
}

// Reports feature readiness only, not whether a game runs or netplay is active. An identifier
// without a row counts as available here, although DispatchCommand ignores it.
bool CommandAvailable(int identifier) {
  const CommandRow* row = FindCommand(identifier);
  return row == nullptr || FeatureReady(row->feature);
}

// A number out of range gives an empty text, never a read beyond the table.
const char* FilterMessage(int filter) {
  return filter >= 0 && filter < kFilterCount ? kFilterMessages[filter] : "";
}

// Finds out by probing, not by extension, what was dropped: first as a state, then as a movie. A
// file that is neither is ignored without a message.
void OnDroppedGameFile(const std::string& file, CommandHost& host) {
  // A drop has no command row whose flags could forbid it, so the netplay check is made here.
  if (!host.ThreadExists() || host.NetplayActive()) return;
  if (FeatureReady(Feature::kSaveStates)) {
    const int probe = host.ProbeStateFile(file);
    if (probe >= 0) {
      // Declining ends the drop; a file recognised as a state is not tried as a movie afterwards.
      if (probe == kMsgStateOtherGame && !AskUnlessUnchecked(host, kMsgStateOtherGame)) return;
      host.SendCommand(kCodeStateLoad, file.c_str(), -1);
      return;
    }
  }
  if (FeatureReady(Feature::kMovies)) PlayProbedMovie(host, file, host.ProbeMovieFile(file));
}

// Entry point for every command. All the checks come before the switch and end the command
// silently, so handlers run only when their row permits it.
void DispatchCommand(int identifier, CommandHost& host) {
  const CommandRow* found = FindCommand(identifier);
  // Readiness is checked again here, so a command that arrives without passing through a grayed
  // menu item is stopped as well.
  if (found == nullptr || !FeatureReady(found->feature)) return;
  const CommandRow& row = *found;
  if ((row.patterns & kNoNetplay) && host.NetplayActive()) return;
  if ((row.patterns & kGameRequired) && !GameRuns(host)) return;
  // Zero for a row with a single identifier, otherwise the position within the range, such as the
  // slot to load.
  const int index = identifier - row.base;

  switch (row.action) {
    case Action::kNothing:
      break;
    case Action::kQuickLoad:
      OnQuickState(host, false);
      break;
    case Action::kQuickSave:
      OnQuickState(host, true);
      break;
    case Action::kLoadSlot:
      OnStateSlotCommand(host, index, false);
      break;
    case Action::kSaveSlot:
      OnStateSlotCommand(host, index, true);
      break;
    case Action::kFileCommand:
      OnFileCommand(host, static_cast<FileKind>(row.arg));
      break;
    case Action::kZoom:
      OnZoom(host, index);
      break;
    case Action::kCheatsAll:
      // The same order as in loading a Genie file: the stop command goes out before the cheats
      // change, all of it while paused.
      host.Pause();
      host.SendCommand(kCodeStopAutoMovie, nullptr, -1);
      host.EnableAllCheats(row.arg != 0);
      host.Resume();
      break;
    case Action::kDialog:
      OnDialog(host, row);
      break;
    case Action::kToolWindow:
      host.ShowToolWindow(static_cast<ToolId>(row.arg));
      break;
    case Action::kView:
      host.ShowView(static_cast<ToolId>(row.arg));
      break;
    case Action::kSpecial:
      // The index matters for the recent files and folders, where ten identifiers share one
      // Special: IDM_RECENT_FILE_FIRST + 2 passes 2. The other special rows pass 0.
      host.RunSpecial(static_cast<Special>(row.arg), index);
      break;
    // Gets the identifier instead of the index, because OnEmulationCommand works out its own from
    // the row.
    default:
      OnEmulationCommand(host, row, identifier);
      break;
  }
}
