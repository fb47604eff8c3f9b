// What the settings dialogs show and store, without the windows: each
// dialog's controls as a plain form, filled from Config and stored back into
// it, and the copy of the edited block that Cancel puts back. The dialogs
// (ui/*_win.cpp) only move these values into and out of their controls.
//
// Values read from the ini file are used as the controls allow: a form
// never holds a combo index, slider position or check state outside its
// control's range, so a hand-edited file cannot make OK store -1 or a value
// no control can show.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/game_options.h"

// Config fields of a dialog's check boxes: a box is ticked when its key is
// non-zero, or zero for an inverted box; OK stores 1 or 0 (inverted: 0 or 1).
struct CheckBoxRow {
  int control;
  int32_t& (*field)(Config& config);
  bool inverted;
};
bool CheckBoxTicked(const CheckBoxRow& row, Config& config);
void StoreCheckBox(const CheckBoxRow& row, Config& config, bool ticked);

// The block a dialog edits, copied when the dialog opens; Cancel puts the
// copy back.
template <typename Block>
class SavedBlock {
 public:
  explicit SavedBlock(Block& block) : block_(block), copy_(block) {}
  void Restore() const { block_ = copy_; }
  const Block& Copy() const { return copy_; }

 private:
  Block& block_;
  Block copy_;
};

// A value as an index of a list of `count` entries: values below 0 select
// the first entry, values past the end the last.
int ClampIndex(int value, int count);

// ---------------------------------------------------------------------------
// Emulator settings: the Emulation section plus "DoubleExecute",
// "StartupLauncher", "NoJoystickID" (inverted) and the launcher's
// "ActivePause". Cancel restores the Emulation section only; the other keys
// change only on OK.

constexpr int kEmulatorBoxCount = 13;
extern const CheckBoxRow kEmulatorBoxes[kEmulatorBoxCount];
constexpr int kThrottleMinPosition = 1;
constexpr int kThrottleMaxPosition = 60;
constexpr int kPriorityItems = 7;  // strings 512-518

// The frame-rate slider shows tens of frames per second.
int ThrottlePosition(int32_t throttleFps);
int32_t ThrottleFromPosition(int position);
// The text beside the slider: the frame rate it stands for.
std::string ThrottleText(int32_t throttleFps);

struct EmulatorForm {
  bool box[kEmulatorBoxCount];  // in the order of kEmulatorBoxes
  int throttlePosition;
  int priorityItem;
};

class EmulatorSettings {
 public:
  explicit EmulatorSettings(Config& config) : config_(config), saved_(config.emulation) {}
  EmulatorForm Form() const;
  void Ok(const EmulatorForm& form);
  void Cancel() { saved_.Restore(); }
  // The whole Emulation section, "AutoIPS" included, which no control shows.
  void Defaults() { config_.SetEmulationDefaults(); }

 private:
  Config& config_;
  SavedBlock<ConfigEmulation> saved_;
};

// ---------------------------------------------------------------------------
// Folders: eight rows of a use flag and a folder (ROM, save, state,
// snapshot, movie, wave, cheat, patch), controls 1500 + 3i (use box),
// 1501 + 3i (folder edit) and 1502 + 3i (browse).

constexpr int kFolderRows = 8;
constexpr int kFolderControlFirst = 1500;
int32_t& FolderUse(ConfigPath& path, int row);
char* FolderText(ConfigPath& path, int row);  // kConfigPathSize characters

// A typed folder longer than three characters gets a final "\" unless it
// ends with one; a "\" that is the second byte of a double-byte character
// does not count. A folder that has no room left stays as typed.
using LeadByteTest = bool (*)(unsigned char byte);
void AppendFolderSeparator(char* folder, int size, LeadByteTest isLeadByte);

struct FolderForm {
  bool use[kFolderRows];
  std::string folder[kFolderRows];
};

class FolderSettings {
 public:
  explicit FolderSettings(Config& config) : config_(config), saved_(config.path) {}
  FolderForm Form() const;
  void Ok(const FolderForm& form, LeadByteTest isLeadByte);
  void Cancel() { saved_.Restore(); }
  void Defaults() { config_.SetPathDefaults(); }

 private:
  Config& config_;
  SavedBlock<ConfigPath> saved_;
};

// ---------------------------------------------------------------------------
// Movie options: players 1-4 (controls 1800-1803, "UsePlayer" bytes), then
// "Rerecord" (1804, inverted), "LoopPlay", "ResetRec", "PadDisplay",
// "TimeDisplay" (1805-1808). No defaults button.

constexpr int kMoviePlayerControl = 1800;
constexpr int kMovieFlagBoxCount = 5;
extern const CheckBoxRow kMovieFlagBoxes[kMovieFlagBoxCount];

struct MovieForm {
  bool player[4];
  bool flag[kMovieFlagBoxCount];
};

class MovieSettings {
 public:
  explicit MovieSettings(Config& config) : config_(config), saved_(config.movie) {}
  MovieForm Form() const;
  // Some player always records: with no player ticked player 1 is.
  void Ok(const MovieForm& form);
  void Cancel() { saved_.Restore(); }

 private:
  Config& config_;
  SavedBlock<ConfigMovie> saved_;
};

// ---------------------------------------------------------------------------
// Game options of the running game: render method (strings 560-564),
// IRQ type (565-566), video mode (567-568) and the inverted frame-IRQ box.
// No copy: the defaults button changes the current values at once and
// Cancel keeps that.

constexpr int kRenderMethodCount = 5;
constexpr int kIrqTypeCount = 2;
constexpr int kVideoModeCount = 2;

struct GameOptionForm {
  int renderMethod;
  int irqType;
  int videoMode;
  bool noFrameIrq;  // ticked when "FrameIRQ" is 0
};
GameOptionForm GameOptionFormOf(const GameOptions& options);
// The form's values become the current ones.
void StoreGameOptionForm(const GameOptionForm& form, GameOptions& options);
// The defaults button: the machine's own values become the current ones.
void ResetGameOptions(GameOptions& options);

// Where OK stores the options: a disk image by its game and maker codes, a
// cartridge by its CRC, an NSF tune nowhere.
enum class GameOptionStore { kNone, kDisk, kCartridge };
GameOptionStore GameOptionStoreFor(int mapperNumber);

// ---------------------------------------------------------------------------
// Language: OK means a switch only when another plug-in was chosen.
bool LanguageChanged(int selection, int current, int count);

// ---------------------------------------------------------------------------
// Graphics settings. Check boxes as kGraphicsBoxes; the scanline slider
// 0-100 with its text "%d%%"; "PaletteUse" (1308) and "PaletteFile" (1309);
// the full-screen modes of the renderer (combo 1313), only 4:3 ones unless
// "NoSquareList" is on.

constexpr int kGraphicsBoxCount = 16;
extern const CheckBoxRow kGraphicsBoxes[kGraphicsBoxCount];
constexpr int kNoSquareListControl = 1321;
constexpr int kScanlineMax = 100;

struct DisplayModeValues {
  int32_t width;
  int32_t height;
  int32_t bits;
  int32_t rate;
};
// The renderer's mode indexes to list, in list order.
std::vector<int> ListedDisplayModes(const std::vector<DisplayModeValues>& modes, bool noSquareList);
std::string DisplayModeText(const DisplayModeValues& mode);
// The item of the listed modes equal to the stored mode, else the first
// (-1 for an empty list).
int StoredDisplayModeItem(const std::vector<DisplayModeValues>& modes,
                          const std::vector<int>& listed, const ConfigGraphics& graphics);
std::string ScanlineText(int position);

struct GraphicsForm {
  bool box[kGraphicsBoxCount];  // in the order of kGraphicsBoxes
  int scanlinePosition;
  bool paletteUse;
  std::string paletteFile;
  // The renderer's index of the chosen mode; -1 keeps the stored one.
  int modeIndex;
};

class GraphicsSettings {
 public:
  explicit GraphicsSettings(Config& config) : config_(config), saved_(config.graphics) {}
  GraphicsForm Form() const;  // modeIndex -1: the mode list chooses
  void Ok(const GraphicsForm& form, const std::vector<DisplayModeValues>& modes);
  void Cancel() { saved_.Restore(); }
  void Defaults() { config_.SetGraphicsDefaults(); }

 private:
  Config& config_;
  SavedBlock<ConfigGraphics> saved_;
};

// ---------------------------------------------------------------------------
// Sound settings: "Enable" (1400), "DisableVolumeEffect" (1421, inverted),
// "ExtraSoundEnable" (1422); the output format (combo 1401), the stream's
// length in frames (combo 1402: 2-10), the filter (combo 1420: strings
// 528-532) and twelve volume sliders 1403-1414 (0-200, upside down).

constexpr int kSoundBoxCount = 3;
extern const CheckBoxRow kSoundBoxes[kSoundBoxCount];
struct SoundFormat {
  int32_t rate;
  int32_t bits;
};
constexpr int kSoundFormatCount = 14;
extern const SoundFormat kSoundFormats[kSoundFormatCount];
std::string SoundFormatText(const SoundFormat& format);
// The row of the stored rate and bits, else the first.
int SoundFormatItem(int32_t rate, int32_t bits);
constexpr int kBufferSizeMin = 2;
constexpr int kBufferSizeMax = 10;
std::string BufferSizeText(int frames);
constexpr int kSoundFilterCount = 5;
constexpr int kVolumeControlFirst = 1403;
constexpr int kVolumeSliders = 12;
constexpr int kVolumeMax = 200;
int VolumePosition(uint16_t volume);
uint16_t VolumeFromPosition(int position);

struct SoundForm {
  bool box[kSoundBoxCount];
  int formatItem;
  int bufferItem;  // frames - 2
  int filterItem;
  int volumePosition[kVolumeSliders];
};

class SoundSettings {
 public:
  explicit SoundSettings(Config& config) : config_(config), saved_(config.sound) {}
  SoundForm Form() const;
  void Ok(const SoundForm& form);
  void Cancel() { saved_.Restore(); }
  void Defaults() { config_.SetSoundDefaults(); }

 private:
  Config& config_;
  SavedBlock<ConfigSound> saved_;
};

// ---------------------------------------------------------------------------
// Joystick axes: one mask of switched-off axes per joystick, edited on a
// copy that only OK writes to "JoyAxisSetting".

constexpr int kAxisCount = 6;
uint16_t AxisMaskFromBoxes(const bool box[kAxisCount]);

// ---------------------------------------------------------------------------
// The texts of the information dialogs, by control.

struct ControlText {
  int control;
  std::string text;
};

struct RomInfo {
  std::string name;
  int32_t mapperNumber;
  uint8_t header[16];
  uint32_t gameCrc;
  uint32_t allCrc;
  uint32_t prgCrc;
};
// The CRCs of a disk image and of an NSF tune show as zero.
RomInfo MakeRomInfo(const std::string& name, int32_t mapperNumber, const uint8_t header[16],
                    uint32_t gameCrc, uint32_t allCrc, uint32_t prgCrc);
std::vector<ControlText> RomInfoTexts(const RomInfo& info);

struct MovieInfo {
  uint16_t programVersion;  // three 4-bit digits
  uint16_t formatVersion;
  uint32_t frames;
  int32_t rerecords;  // -1: not counted
};
std::vector<ControlText> MovieInfoTexts(const MovieInfo& info);
