// The process-wide configuration: one block per section of "Quenatrix.ini".
//
// Every stored field bears the name of its ini key, so `config.graphics.
// ScanlineColor` is the Graphics key "ScanlineColor". Numbered keys are
// arrays (launcher "Folder00".."Folder15" is `launcher.Folder[0..15]`). The
// blocks are plain, trivially copyable data without pointers: dialogs copy a
// whole block and put it back on Cancel, so the layout inside each block is
// fixed (see the size checks at the end).
//
// The object is built with its defaults during static initialisation,
// filled once by Load at start-up and written back by Save at exit; the
// program reads and the settings dialogs write its fields directly, without
// locks. Load and Save exist only in the Windows build.
#pragma once
#include <cstdint>
#include <type_traits>

// A rectangle as stored in the ini file: left, top, right, bottom.
struct ConfigRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

constexpr int kConfigPathSize = 260;      // str 260
constexpr int kConfigLongTextSize = 261;  // str 261 of the Netplay section

// Key sets: 32 primary codes, and at index + 32 their alternates.
constexpr int kKeySetSize = 64;
constexpr int kAlternateOffset = 32;
using KeySet = uint16_t[kKeySetSize];

// Controller button numbers (index into a controller's Keys).
enum PadButton : int {
  kPadUp = 0,
  kPadDown = 1,
  kPadLeft = 2,
  kPadRight = 3,
  kPadA = 4,
  kPadB = 5,
  kPadRapidA = 6,
  kPadRapidB = 7,
  kPadSelect = 8,
  kPadStart = 9,
  kPadMicrophone = 10,  // controller 2 only
};

// Expansion key sets, in the order of the controller block.
enum ExpansionKeySet : int {
  kKeysCrazyClimber = 0,
  kKeysFamilyTrainer = 1,
  kKeysExcitingBoxing = 2,
  kKeysMahjang = 3,
};

// Shortcut bindings: the InputCode in the low 12 bits plus modifier bits.
constexpr uint16_t kShortcutAlt = 0x8000;
constexpr uint16_t kShortcutCtrl = 0x4000;
constexpr uint16_t kShortcutShift = 0x2000;
constexpr uint16_t kShortcutCodeMask = 0x0FFF;
constexpr int kShortcutSlots = 512;
constexpr int kShortcutAlternateOffset = 128;  // alternate of slot s is s + 128

constexpr int kClipCount = 38;

struct ConfigGeneral {  // [General]
  int32_t DoubleExecute;
  int32_t StartupLauncher;
  int32_t WindowZoom;
  ConfigRect WindowPos;
  int32_t fullScreenActive;  // run time only, never stored
  int32_t ScreenZoom;
  ConfigRect SearchDialogPos;
  ConfigRect PatternViewPos;
  ConfigRect NameTableViewPos;
  ConfigRect PaletteViewPos;
  ConfigRect MemoryViewPos;
  ConfigRect BarcodePos;
  ConfigRect PaletteEditPos;
  int32_t NoJoystickID;
  // Per joystick: bit 0 X, 1 Y, 2 Z, 3 Rx, 4 Ry, 5 Rz; a set bit disables
  // that axis.
  uint16_t JoyAxisSetting[16];
  int32_t JoyAxisDisable;  // older single setting, converted by Load
};

struct ConfigPath {  // [Path]
  int32_t RomPathUse;
  int32_t SavePathUse;
  int32_t StatePathUse;
  int32_t SnapshotPathUse;
  int32_t MoviePathUse;
  int32_t WavePathUse;
  int32_t CheatPathUse;
  int32_t IpsPathUse;
  // Relative folders are resolved against the program folder by their users.
  char RomPath[kConfigPathSize];
  char SavePath[kConfigPathSize];
  char StatePath[kConfigPathSize];
  char SnapshotPath[kConfigPathSize];
  char MoviePath[kConfigPathSize];
  char WavePath[kConfigPathSize];
  char CheatPath[kConfigPathSize];
  char IpsPath[kConfigPathSize];
};

struct ConfigEmulation {  // [Emulation]
  int32_t IllegalOp;
  int32_t AutoFrameSkip;
  int32_t Throttle;
  int32_t ThrottleFPS;
  int32_t Background;
  int32_t Priority;
  int32_t FourPlayer;
  int32_t CrcCheck;
  int32_t DiskThrottle;
  int32_t LoadFullscreen;
  int32_t PNGsnapshot;
  int32_t AutoIPS;
};

struct ConfigGraphics {  // [Graphics]
  int32_t Aspect;
  int32_t SpriteMax;
  int32_t AllLine;
  int32_t FPSDisp;
  int32_t TVFrameMode;
  int32_t ScanlineMode;
  int32_t ScanlineColor;
  int32_t SyncDraw;
  int32_t MaxZoom;
  int32_t LeftClip;
  int32_t WindowVSync;
  int32_t SyncNoSleep;
  int32_t DiskAccessLamp;
  int32_t DoubleSize;
  int32_t SystemMemory;
  int32_t UseHEL;
  int32_t NoSquareList;
  int32_t GraphicsFilter;  // 0 none, 1 2xSaI, 2 Super2xSaI, 3 SuperEagle, 4 Scale2x, 5 hq2x, 6 lq2x
  int32_t DisplayWidth;
  int32_t DisplayHeight;
  int32_t DisplayDepth;
  int32_t DisplayRate;
  int32_t PaletteUse;
  char PaletteFile[kConfigPathSize];
};

// Values are stored as read; users that divide by SamplingRate or
// SamplingBits check them where they use them.
struct ConfigSound {  // [Sound]
  int32_t Enable;
  int32_t SamplingRate;
  int32_t SamplingBits;
  int32_t BufferSize;
  int32_t FilterType;
  int32_t ChangeTone;  // loaded, never saved
  int32_t DisableVolumeEffect;
  int32_t ExtraSoundEnable;
  uint16_t Volume[16];
};

struct ConfigShortcut {  // [ShortCut]
  // Slots 0-127 and 256-383 hold primary bindings; the alternate of slot s
  // is slot s + 128. Stored as keys "Tbl00".."Tbl31" of 16 slots each. The
  // low 12 bits come from the file as they are: test them against the input
  // table with InputState::IsDown, which bounds the code.
  uint16_t Tbl[kShortcutSlots];
};

// The controller block: edited in place by the controller dialog.
struct ConfigController {
  uint16_t Keys[4][kKeySetSize];  // [Controller 1]..[Controller 4] "Keys"
  uint16_t Rapid[4][2];           // same sections, "Rapid": A-rapid, B-rapid speed
  // [Crazy Climber], [Family Trainer], [Exciting Boxing], [Mahjang] "Keys",
  // indexed by ExpansionKeySet.
  uint16_t ExpansionKeys[4][kKeySetSize];
  uint16_t NsfControllerKeys[kKeySetSize];  // [NSF controller] "Keys"
  uint16_t VsUnisystemKeys[kKeySetSize];    // [VS-Unisystem] "Keys"
};

struct ConfigMovie {  // [Movie]
  uint8_t UsePlayer[4];  // one byte per player, nonzero = recorded
  int32_t Rerecord;
  int32_t LoopPlay;
  int32_t ResetRec;
  int32_t PadDisplay;
  int32_t TimeDisplay;
  int32_t AutoOffline;
  int32_t AutoNetplay;
  int32_t AutoKaillera;
  int32_t RecordChat;
  int32_t PlayChat;
  int32_t ChatWindow;
  int32_t LiveChat;
};

struct ConfigLauncher {  // [Launcher]
  ConfigRect WindowPos;
  uint8_t ColumnView[16];   // per column kind, 1 shown
  uint8_t ColumnOrder[16];  // column kinds in display order
  int16_t ColumnWidth[16];
  int32_t ActivePause;
  int32_t ListSelect;
  int32_t SortDir;
  int32_t SortType;
  uint8_t FolderUse[16];
  char Folder[16][kConfigPathSize];  // "Folder00".."Folder15"
  char LastSelect[kConfigPathSize];
};

// [ExtraSound]: loaded, never saved. Clip slots 0-15, 16-34, 35-37.
struct ConfigExtraSound {
  char Moepro[16][kConfigPathSize];     // "Moepro00".."Moepro15"
  char Moetennis[19][kConfigPathSize];  // "Moetennis00".."Moetennis18"
  char DiskSound[3][kConfigPathSize];   // "DiskSound00".."DiskSound02"

  // The wave file path of a ClipSlot 0-37; nullptr for other numbers.
  const char* ClipPath(int slot) const;
  char* ClipPath(int slot);
};

struct ConfigNetplay {  // [Netplay]
  ConfigRect ChatPos;
  int32_t TransferROM;
  int32_t TransferState;
  int32_t KailleraTransferState;
  int32_t SameInputDelay;
  int32_t BackBuffer;
  int32_t ForceEncryption;  // 0/1
  int32_t InputDelay1;
  int32_t GuestInputDelay;
  int32_t MaxPlayers;
  int32_t Encryption;          // 0-2
  int32_t RootUpdateInterval;  // 0-2
  int32_t UseManagedRoots;     // 0/1
  int32_t UseFallbackEntropy;  // 0/1
  int32_t UdpNetplay;          // 0/1
  int32_t DirectoryTls;        // 0/1
  int32_t PreferredCiphers;    // bit set
  int32_t DisallowedCiphers;
  int32_t PreferredKeyExchangeGroups;
  int32_t DisallowedKeyExchangeGroups;
  char WaitingGameDirectory[128];
  char NetplayCertificate[kConfigLongTextSize];
  char NetplayPrivateKey[kConfigLongTextSize];  // a file path
  // Counts of the recent lists; Load keeps them within 0-16.
  int32_t RecnetPortNum;
  int32_t RecnetHostNum;
  char RecentPort[16][kConfigLongTextSize];  // "RecentPort00".."RecentPort15"
  char RecentHost[16][kConfigLongTextSize];  // "RecentHost00".."RecentHost15"
  char NickName[kConfigPathSize];
};

class Config {
 public:
  ConfigGeneral general;
  ConfigPath path;
  ConfigEmulation emulation;
  ConfigGraphics graphics;
  ConfigSound sound;
  ConfigShortcut shortcut;
  ConfigController controller;
  ConfigMovie movie;
  ConfigLauncher launcher;
  ConfigExtraSound extraSound;
  ConfigNetplay netplay;
  // Run time only: nonzero while the chat window is the active window; the
  // pad test then ignores keyboard codes so typing does not move the game.
  int32_t chatWindowActive;

  // Every field to its default.
  Config();

  // Windows build only. Both work on the current profile file, which the
  // caller makes "Quenatrix.ini" first. Load: absent keys keep the current
  // values; older layouts are converted. Save: write failures are ignored.
  void Load();
  void Save() const;

  // Defaults buttons of the settings dialogs.
  void SetEmulationDefaults();
  void SetGraphicsDefaults();
  void SetSoundDefaults();
  void SetPathDefaults();
  void SetShortcutDefaults();
  void SetController1Defaults();
  void SetController2Defaults();
  void SetController3Defaults();
  void SetController4Defaults();
  void SetCrazyClimberDefaults();
  void SetFamilyTrainerDefaults();
  void SetExcitingBoxingDefaults();
  void SetMahjangDefaults();
  void SetNsfControllerDefaults();
  void SetVsUnisystemDefaults();

  // Key tests on the process-wide input table (media/input_state.h). A
  // binding counts when its primary or its alternate code is pressed; code 0
  // and codes past the table never count.
  // pad 0-3, button 0-31. While chatWindowActive is set only joystick codes
  // count.
  bool IsPadButtonDown(int pad, int button) const;
  // index 0-31 into a 64-code key set given by the caller.
  bool IsKeyDown(int index, const uint16_t* keys) const;
  // device: ExpansionKeySet; button 0-31.
  bool IsExpansionKeyDown(int device, int button) const;
};

// The one process-wide configuration object.
extern Config config;

// Blocks that dialogs copy as one piece.
static_assert(sizeof(ConfigPath) == 2112, "Path block layout");
static_assert(sizeof(ConfigEmulation) == 48, "Emulation block layout");
static_assert(sizeof(ConfigGraphics) == 352, "Graphics block layout");
static_assert(sizeof(ConfigSound) == 64, "Sound block layout");
static_assert(sizeof(ConfigShortcut) == 1024, "ShortCut block layout");
static_assert(sizeof(ConfigController) == 1296, "controller block layout");
static_assert(sizeof(ConfigMovie) == 52, "Movie block layout");
static_assert(std::is_trivially_copyable<Config>::value, "Config is plain data");
