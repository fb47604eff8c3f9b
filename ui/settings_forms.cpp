/*
 * Translates between stored settings and the plain values dialog controls hold, without touching a
 * window. The settings classes pair Form, which reads the configuration into a form struct, with
 * Ok, which writes one back; the game options have a pair of functions for the same purpose. List
 * positions and slider values are clamped on both ways, so neither an odd stored value nor an
 * empty combo selection can index outside a table. Check boxes go through tables that tie a
 * control id to a configuration field, and a form's box array follows the order of its table. The
 * remaining functions build display texts and choose list items.
 */
#include "ui/settings_forms.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// N comes from the array itself, so the bound cannot disagree with the field. Longer text is cut
// to N - 1 characters and always terminated.
template <size_t N>
void CopyText(char (&field)[N], const std::string& text) {
  // The text is passed as an argument and not as the format, so a percent sign in a file name is
  // copied literally.
  std::snprintf(field, N, "%s", text.c_str());
}

// The format must take exactly one int. A number needs at most 11 characters, which leaves 20 for
// the words around it.
std::string Format(const char* format, int value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

bool CheckBoxTicked(const CheckBoxRow& row, Config& config) {
  // Any nonzero field counts as set, and an inverted row flips the result: NoJoystickID = 1 shows
  // an unticked box.
  return (row.field(config) != 0) != row.inverted;
}

void StoreCheckBox(const CheckBoxRow& row, Config& config, bool ticked) {
  // The reverse of CheckBoxTicked, storing exactly 0 or 1. Ticking an inverted box stores 0.
  row.field(config) = ticked != row.inverted ? 1 : 0;
}

// With a count of 5, 7 becomes 4 and -1, the answer of a combo with no selection, becomes 0. The
// outer max makes a count of 0 give 0 too, so a caller that indexes with the result needs at least
// one item.
int ClampIndex(int value, int count) { return std::max(0, std::min(value, count - 1)); }

// ---------------------------------------------------------------------------
// Emulator

const CheckBoxRow kEmulatorBoxes[kEmulatorBoxCount] = {
    {1200, [](Config& c) -> int32_t& { return c.emulation.IllegalOp; }, false},
    {1201, [](Config& c) -> int32_t& { return c.emulation.AutoFrameSkip; }, false},
    {1202, [](Config& c) -> int32_t& { return c.emulation.Throttle; }, false},
    {1206, [](Config& c) -> int32_t& { return c.emulation.Background; }, false},
    {1207, [](Config& c) -> int32_t& { return c.emulation.FourPlayer; }, false},
    {1208, [](Config& c) -> int32_t& { return c.general.DoubleExecute; }, false},
    {1209, [](Config& c) -> int32_t& { return c.emulation.DiskThrottle; }, false},
    {1210, [](Config& c) -> int32_t& { return c.emulation.LoadFullscreen; }, false},
    {1211, [](Config& c) -> int32_t& { return c.emulation.CrcCheck; }, false},
    {1212, [](Config& c) -> int32_t& { return c.general.StartupLauncher; }, false},
    {1213, [](Config& c) -> int32_t& { return c.emulation.PNGsnapshot; }, false},
    {1214, [](Config& c) -> int32_t& { return c.general.NoJoystickID; }, true},
    {1215, [](Config& c) -> int32_t& { return c.launcher.ActivePause; }, false},
};

// A slider step is ten frames a second. The division drops the remainder, so within the range 65
// gives position 6, which ThrottleFromPosition turns into 60.
int ThrottlePosition(int32_t throttleFps) {
  return std::max(kThrottleMinPosition, std::min(throttleFps / 10, kThrottleMaxPosition));
}

// Clamps before multiplying, so the stored rate stays within the slider's range whatever position
// is passed.
int32_t ThrottleFromPosition(int position) {
  return std::max(kThrottleMinPosition, std::min(position, kThrottleMaxPosition)) * 10;
}

std::string ThrottleText(int32_t throttleFps) { return Format("%d", throttleFps); }

EmulatorForm EmulatorSettings::Form() const {
  EmulatorForm form = {};
  for (int i = 0; i < kEmulatorBoxCount; i++) form.box[i] = CheckBoxTicked(kEmulatorBoxes[i], config_);
  form.throttlePosition = ThrottlePosition(config_.emulation.ThrottleFPS);
  // A stored priority outside the list selects the nearest end, so the combo is not left without a
  // selection.
  form.priorityItem = ClampIndex(config_.emulation.Priority, kPriorityItems);
  return form;
}

void EmulatorSettings::Ok(const EmulatorForm& form) {
  for (int i = 0; i < kEmulatorBoxCount; i++) StoreCheckBox(kEmulatorBoxes[i], config_, form.box[i]);
  config_.emulation.ThrottleFPS = ThrottleFromPosition(form.throttlePosition);
  config_.emulation.Priority = ClampIndex(form.priorityItem, kPriorityItems);
}

// ---------------------------------------------------------------------------
// Folders

int32_t& FolderUse(ConfigPath& path, int row) {
  // The eight flags lie in row order.
  return (&path.RomPathUse)[ClampIndex(row, kFolderRows)];
}

char* FolderText(ConfigPath& path, int row) {
  // Steps through the fields from RomPath on as equal-sized arrays in row order. This depends on
  // the layout of ConfigPath: a member inserted or moved among them would shift the rows after it.
  char(*folders)[kConfigPathSize] = &path.RomPath;
  return folders[ClampIndex(row, kFolderRows)];
}

// Ends a folder with a backslash in place, where it is missing and fits: "D:\Roms" becomes
// "D:\Roms\".
void AppendFolderSeparator(char* folder, int size, LeadByteTest isLeadByte) {
  const int length = static_cast<int>(strnlen(folder, static_cast<size_t>(size)));
  // Leaves an empty text and a drive root such as "C:\" alone, and makes the length - 2 below a
  // valid index. The second test keeps room for the separator and the null: with size 260, length
  // 258 still fits and 259 does not.
  if (length <= 3 || length + 1 >= size) return;
  // In a double-byte code page the last byte can look like a backslash while being the second half
  // of a character. If the byte before it is a lead byte, it does not count as a separator and one
  // is added. A null test treats the text as single-byte.
  const bool endsWithSeparator =
      folder[length - 1] == '\\' &&
      !(isLeadByte != nullptr && isLeadByte(static_cast<unsigned char>(folder[length - 2])));
  if (endsWithSeparator) return;
  folder[length] = '\\';
  folder[length + 1] = '\0';
}

FolderForm FolderSettings::Form() const {
  FolderForm form;
  for (int i = 0; i < kFolderRows; i++) {
    form.use[i] = FolderUse(config_.path, i) != 0;
    form.folder[i] = FolderText(config_.path, i);
  }
  return form;
}

void FolderSettings::Ok(const FolderForm& form, LeadByteTest isLeadByte) {
  for (int i = 0; i < kFolderRows; i++) {
    FolderUse(config_.path, i) = form.use[i] ? 1 : 0;
    char* folder = FolderText(config_.path, i);
    // Copied first and extended in place, because only the stored copy shows how much room is left
    // for the separator.
    std::snprintf(folder, kConfigPathSize, "%s", form.folder[i].c_str());
    AppendFolderSeparator(folder, kConfigPathSize, isLeadByte);
  }
}

// ---------------------------------------------------------------------------
// Movie options

const CheckBoxRow kMovieFlagBoxes[kMovieFlagBoxCount] = {
    {1804, [](Config& c) -> int32_t& { return c.movie.Rerecord; }, true},
    {1805, [](Config& c) -> int32_t& { return c.movie.LoopPlay; }, false},
    {1806, [](Config& c) -> int32_t& { return c.movie.ResetRec; }, false},
    {1807, [](Config& c) -> int32_t& { return c.movie.PadDisplay; }, false},
    {1808, [](Config& c) -> int32_t& { return c.movie.TimeDisplay; }, false},
};

MovieForm MovieSettings::Form() const {
  MovieForm form = {};
  // Any nonzero mask means the player is used; Ok writes 0xFF or 0.
  for (int i = 0; i < 4; i++) form.player[i] = config_.movie.UsePlayer[i] != 0;
  for (int i = 0; i < kMovieFlagBoxCount; i++) form.flag[i] = CheckBoxTicked(kMovieFlagBoxes[i], config_);
  return form;
}

void MovieSettings::Ok(const MovieForm& form) {
  bool any = false;
  for (int i = 0; i < 4; i++) {
    config_.movie.UsePlayer[i] = form.player[i] ? 0xFF : 0;
    any = any || form.player[i];
  }
  // At least one player stays on: with all four boxes clear, the first is switched on.
  if (!any) config_.movie.UsePlayer[0] = 0xFF;
  for (int i = 0; i < kMovieFlagBoxCount; i++) StoreCheckBox(kMovieFlagBoxes[i], config_, form.flag[i]);
}

// ---------------------------------------------------------------------------
// Game options

GameOptionForm GameOptionFormOf(const GameOptions& options) {
  GameOptionForm form;
  form.renderMethod = ClampIndex(options.renderMethod, kRenderMethodCount);
  form.irqType = ClampIndex(options.irqType, kIrqTypeCount);
  // Any nonzero stored mode selects item 1, unlike the two clamped fields above.
  form.videoMode = options.videoMode != 0 ? 1 : 0;
  // The box asks for the opposite of the stored flag: frameIrq 0 shows it ticked, and
  // StoreGameOptionForm turns it back.
  form.noFrameIrq = options.frameIrq == 0;
  return form;
}

void StoreGameOptionForm(const GameOptionForm& form, GameOptions& options) {
  // Clamped again on the way in, since a combo without a selection gives -1; it is stored as 0.
  options.renderMethod = ClampIndex(form.renderMethod, kRenderMethodCount);
  options.irqType = ClampIndex(form.irqType, kIrqTypeCount);
  options.videoMode = ClampIndex(form.videoMode, kVideoModeCount);
  options.frameIrq = form.noFrameIrq ? 0 : 1;
}

// The defaults are carried in the same struct and are left untouched, so the reset can be
// repeated.
void ResetGameOptions(GameOptions& options) {
  options.renderMethod = options.defaultRenderMethod;
  options.irqType = options.defaultIrqType;
  options.frameIrq = options.defaultFrameIrq;
  options.videoMode = options.defaultVideoMode;
}

GameOptionStore GameOptionStoreFor(int mapperNumber) {
  // Must be tested first: 20 is also below 256 and would otherwise be taken for a cartridge.
  // Mapper 4 gives kCartridge, 256 gives kNone.
  if (mapperNumber == 20) return GameOptionStore::kDisk;
  return mapperNumber < 256 ? GameOptionStore::kCartridge : GameOptionStore::kNone;
}

// ---------------------------------------------------------------------------
// Language

bool LanguageChanged(int selection, int current, int count) {
  // The range test comes with the comparison because the list box answers -1 when nothing is
  // selected. With current 1 and count 3, only 0 and 2 count as a change.
  return selection >= 0 && selection < count && selection != current;
}

// ---------------------------------------------------------------------------
// Graphics

const CheckBoxRow kGraphicsBoxes[kGraphicsBoxCount] = {
    {1300, [](Config& c) -> int32_t& { return c.graphics.Aspect; }, false},
    {1301, [](Config& c) -> int32_t& { return c.graphics.SpriteMax; }, false},
    {1302, [](Config& c) -> int32_t& { return c.graphics.AllLine; }, false},
    {1303, [](Config& c) -> int32_t& { return c.graphics.FPSDisp; }, false},
    {1304, [](Config& c) -> int32_t& { return c.graphics.TVFrameMode; }, false},
    {1305, [](Config& c) -> int32_t& { return c.graphics.ScanlineMode; }, false},
    {1311, [](Config& c) -> int32_t& { return c.graphics.SyncDraw; }, false},
    {1312, [](Config& c) -> int32_t& { return c.graphics.MaxZoom; }, false},
    {1314, [](Config& c) -> int32_t& { return c.graphics.SystemMemory; }, false},
    {1315, [](Config& c) -> int32_t& { return c.graphics.DoubleSize; }, false},
    {1316, [](Config& c) -> int32_t& { return c.graphics.LeftClip; }, false},
    {1317, [](Config& c) -> int32_t& { return c.graphics.UseHEL; }, false},
    {1318, [](Config& c) -> int32_t& { return c.graphics.WindowVSync; }, false},
    {1319, [](Config& c) -> int32_t& { return c.graphics.DiskAccessLamp; }, false},
    {1320, [](Config& c) -> int32_t& { return c.graphics.SyncNoSleep; }, true},
    {kNoSquareListControl, [](Config& c) -> int32_t& { return c.graphics.NoSquareList; }, false},
};

// Returns indices into `modes`, not copies, so the result is valid only as long as that vector
// keeps its order.
std::vector<int> ListedDisplayModes(const std::vector<DisplayModeValues>& modes,
                                    bool noSquareList) {
  std::vector<int> listed;
  for (size_t i = 0; i < modes.size(); i++) {
    const DisplayModeValues& m = modes[i];
    // Tests for 4:3 by cross-multiplying, which avoids rounding; 64 bits keep the products from
    // overflowing. 640x480 passes, as 480 * 4 and 640 * 3 are both 1920; 1280x1024 fails with 4096
    // against 3840.
    if (noSquareList || int64_t(m.height) * 4 == int64_t(m.width) * 3)
      listed.push_back(static_cast<int>(i));
  }
  return listed;
}

std::string DisplayModeText(const DisplayModeValues& mode) {
  char text[64];
  // Width and height are padded to four places, so 800x600 is written as " 800x 600".
  std::snprintf(text, sizeof text, "%4dx%4d %dbit %dHz", mode.width, mode.height, mode.bits,
                mode.rate);
  return text;
}

// Gives a position in `listed`, not in `modes`: if listed is {2, 5} and mode 5 is the stored one,
// the answer is 1. All four values must match.
int StoredDisplayModeItem(const std::vector<DisplayModeValues>& modes,
                          const std::vector<int>& listed, const ConfigGraphics& graphics) {
  // -1 means there is nothing to select. A stored mode that is absent from a filled list falls
  // back to item 0 below.
  if (listed.empty()) return -1;
  for (size_t item = 0; item < listed.size(); item++) {
    const DisplayModeValues& m = modes[static_cast<size_t>(listed[item])];
    if (m.width == graphics.DisplayWidth && m.height == graphics.DisplayHeight &&
        m.bits == graphics.DisplayDepth && m.rate == graphics.DisplayRate)
      return static_cast<int>(item);
  }
  return 0;
}

std::string ScanlineText(int position) { return Format("%d%%", position); }

GraphicsForm GraphicsSettings::Form() const {
  GraphicsForm form;
  for (int i = 0; i < kGraphicsBoxCount; i++) form.box[i] = CheckBoxTicked(kGraphicsBoxes[i], config_);
  form.scanlinePosition = std::max(0, std::min(config_.graphics.ScanlineColor, kScanlineMax));
  form.paletteUse = config_.graphics.PaletteUse != 0;
  // The bounded length stops at the field's end even if it holds no terminating null.
  form.paletteFile = std::string(config_.graphics.PaletteFile,
                                 strnlen(config_.graphics.PaletteFile, kConfigPathSize));
  // The mode list is not known here, so the form starts with no mode chosen; if it stays at -1, Ok
  // leaves the stored mode unchanged.
  form.modeIndex = -1;
  return form;
}

void GraphicsSettings::Ok(const GraphicsForm& form, const std::vector<DisplayModeValues>& modes) {
  ConfigGraphics& g = config_.graphics;
  for (int i = 0; i < kGraphicsBoxCount; i++) StoreCheckBox(kGraphicsBoxes[i], config_, form.box[i]);
  g.ScanlineColor = std::max(0, std::min(form.scanlinePosition, kScanlineMax));
  // The index must refer to the same vector the dialog's list was made from. One outside it leaves
  // the four display values as they were.
  if (form.modeIndex >= 0 && static_cast<size_t>(form.modeIndex) < modes.size()) {
    const DisplayModeValues& m = modes[static_cast<size_t>(form.modeIndex)];
    g.DisplayWidth = m.width;
    g.DisplayHeight = m.height;
    g.DisplayDepth = m.bits;
    g.DisplayRate = m.rate;
  }
  g.PaletteUse = form.paletteUse ? 1 : 0;
  CopyText(g.PaletteFile, form.paletteFile);
}

// ---------------------------------------------------------------------------
// Sound

const CheckBoxRow kSoundBoxes[kSoundBoxCount] = {
    {1400, [](Config& c) -> int32_t& { return c.sound.Enable; }, false},
    {1421, [](Config& c) -> int32_t& { return c.sound.DisableVolumeEffect; }, true},
    {1422, [](Config& c) -> int32_t& { return c.sound.ExtraSoundEnable; }, false},
};

// A format's place here is its item number in the dialog, so the order must match the list shown.
// The first entry is also what SoundFormatItem falls back to.
const SoundFormat kSoundFormats[kSoundFormatCount] = {
    {11025, 8},  {11025, 16}, {22050, 8},  {22050, 16},  {32000, 8},
    {32000, 16}, {44100, 8},  {44100, 16}, {48000, 8},   {48000, 16},
    {96000, 8},  {96000, 16}, {192000, 8}, {192000, 16},
};

std::string SoundFormatText(const SoundFormat& format) {
  char text[48];
  // The remainder is padded with zeros to three digits: 22050 becomes "22.050KHz", where a plain
  // number would read 22.50.
  std::snprintf(text, sizeof text, "%d.%03dKHz %2dbits", format.rate / 1000, format.rate % 1000,
                format.bits);
  return text;
}

int SoundFormatItem(int32_t rate, int32_t bits) {
  for (int i = 0; i < kSoundFormatCount; i++)
    if (kSoundFormats[i].rate == rate && kSoundFormats[i].bits == bits) return i;
  // A rate and depth pair not in the table selects the first format, which the next Ok then
  // stores.
  return 0;
}

std::string BufferSizeText(int frames) { return Format("%d Frame", frames); }

// The position runs against the volume: full volume is position 0 and silence is kVolumeMax.
// Anything louder than the maximum counts as the maximum.
int VolumePosition(uint16_t volume) { return kVolumeMax - std::min<int>(volume, kVolumeMax); }

uint16_t VolumeFromPosition(int position) {
  // Clamped before the subtraction, so the result cannot go below zero and wrap in the unsigned
  // type.
  return static_cast<uint16_t>(kVolumeMax - std::max(0, std::min(position, kVolumeMax)));
}

SoundForm SoundSettings::Form() const {
  const ConfigSound& s = config_.sound;
  SoundForm form = {};
  for (int i = 0; i < kSoundBoxCount; i++) form.box[i] = CheckBoxTicked(kSoundBoxes[i], config_);
  form.formatItem = SoundFormatItem(s.SamplingRate, s.SamplingBits);
  // Item 0 stands for kBufferSizeMin. Both ends of the range are included, hence the + 1 in the
  // count; a size two above the minimum is item 2.
  form.bufferItem =
      ClampIndex(s.BufferSize - kBufferSizeMin, kBufferSizeMax - kBufferSizeMin + 1);
  form.filterItem = ClampIndex(s.FilterType, kSoundFilterCount);
  for (int k = 0; k < kVolumeSliders; k++) form.volumePosition[k] = VolumePosition(s.Volume[k]);
  return form;
}

void SoundSettings::Ok(const SoundForm& form) {
  ConfigSound& s = config_.sound;
  for (int i = 0; i < kSoundBoxCount; i++) StoreCheckBox(kSoundBoxes[i], config_, form.box[i]);
  for (int k = 0; k < kVolumeSliders; k++) s.Volume[k] = VolumeFromPosition(form.volumePosition[k]);
  // The clamp guards the table access, as the form may carry -1 from a combo without a selection.
  const SoundFormat& format = kSoundFormats[ClampIndex(form.formatItem, kSoundFormatCount)];
  s.SamplingRate = format.rate;
  s.SamplingBits = format.bits;
  // Clamped as an item first and then moved up by the minimum, the reverse of the step in Form.
  s.BufferSize =
      ClampIndex(form.bufferItem, kBufferSizeMax - kBufferSizeMin + 1) + kBufferSizeMin;
  s.FilterType = ClampIndex(form.filterItem, kSoundFilterCount);
}

// ---------------------------------------------------------------------------
// Joystick axes

uint16_t AxisMaskFromBoxes(const bool box[kAxisCount]) {
  // Box k sets bit k: boxes 0 and 2 give 1 + 4 = 5. The mask has 16 bits, so kAxisCount must not
  // exceed 16.
  uint16_t mask = 0;
  for (int k = 0; k < kAxisCount; k++)
    if (box[k]) mask = static_cast<uint16_t>(mask | (1u << k));
  return mask;
}

// ---------------------------------------------------------------------------
// Information dialogs

RomInfo MakeRomInfo(const std::string& name, int32_t mapperNumber, const uint8_t header[16],
                    uint32_t gameCrc, uint32_t allCrc, uint32_t prgCrc) {
  RomInfo info;
  info.name = name;
  info.mapperNumber = mapperNumber;
  // The size is taken from the member, because the array parameter is really a pointer. The caller
  // must supply at least that many bytes.
  std::memcpy(info.header, header, sizeof info.header);
  // The same split as in GameOptionStoreFor: only cartridges keep their CRCs, and for the rest
  // RomInfoTexts shows 00000000.
  const bool noCrcs = mapperNumber == 20 || mapperNumber >= 256;
  info.gameCrc = noCrcs ? 0 : gameCrc;
  info.allCrc = noCrcs ? 0 : allCrc;
  info.prgCrc = noCrcs ? 0 : prgCrc;
  return info;
}

std::vector<ControlText> RomInfoTexts(const RomInfo& info) {
  // Byte 6 of the iNES header packs several yes/no properties, each tested with its own mask
  // below.
  const uint8_t flags6 = info.header[6];
  auto yesNo = [](bool on) { return std::string(on ? "Yes" : "No"); };
  auto crc = [](uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return std::string(text);
  };
  // Pairs each control id with its text. The header counts units, so a byte 4 of 2 reads 32KB and
  // a byte 5 of 1 reads 8KB. Mapper numbers from 256 up show "NSF" in place of a number.
  return {
      {1100, info.name},
      {1101, info.mapperNumber >= 256 ? std::string("NSF") : Format("%d", info.mapperNumber)},
      {1102, Format("%dKB", info.header[4] * 16)},
      {1103, Format("%dKB", info.header[5] * 8)},
      {1104, (flags6 & 0x01) ? "V" : "H"},
      {1105, yesNo(flags6 & 0x02)},
      {1106, yesNo(flags6 & 0x08)},
      {1107, yesNo(flags6 & 0x04)},
      {1111, yesNo(info.header[7] & 0x01)},
      {1108, crc(info.gameCrc)},
      {1109, crc(info.allCrc)},
      {1110, crc(info.prgCrc)},
  };
}

std::vector<ControlText> MovieInfoTexts(const MovieInfo& info) {
  char version[16], format[16], length[32];
  // Each of the low three hexadecimal digits is one digit of the version: 0x0123 reads "1.23".
  // Higher bits are ignored.
  std::snprintf(version, sizeof version, "%01d.%01d%01d", (info.programVersion >> 8) & 0xF,
                (info.programVersion >> 4) & 0xF, info.programVersion & 0xF);
  std::snprintf(format, sizeof format, "%04X", info.formatVersion);
  // Always counted at 60 frames a second, PAL games too.
  const uint32_t f = info.frames;
  // An hour is 216000 frames and a minute 3600. For 226860 frames that gives 1 hour, 3 minutes
  // from the remaining 10860, and 1 second from the last 60: "01:03:01". Frames short of a full
  // second are dropped here but counted in the frame text.
  std::snprintf(length, sizeof length, "%02u:%02u:%02u", f / 216000, (f % 216000) / 3600,
                (f % 3600) / 60);
  char frames[32];
  std::snprintf(frames, sizeof frames, "%u frames", f);
  // A rerecord count of -1 is shown as dashes and not as a number.
  return {
      {1154, version},
      {1150, format},
      {1152, frames},
      {1151, length},
      {1153, info.rerecords == -1 ? std::string("----") : Format("%d times", info.rerecords)},
  };
}
