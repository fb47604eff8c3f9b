/*
 * Checks the logic behind the settings dialogs without opening a window: the tables that tie
 * controls to fields, the conversions between stored values and control positions, and the texts
 * shown. The dialog tests share one pattern: a settings object is built on a Config, Form() gives
 * the values to show, Ok() writes an edited form back, Defaults() changes the Config at once, and
 * Cancel() brings back what the section held before, even after Ok(). Starting values are
 * therefore put into the Config before the object is built, some of them out of range as in a
 * hand-edited file.
 */
#include "ui/settings_forms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

// Which ini field each check box stands for, written out from the dialog
// layouts rather than from the tables under test.
struct BoxCase {
  int control;
  // Gives the field's address, so two fields that hold the same value still count as different.
  const void* (*field)(const Config&);
  bool inverted;
};

template <size_t N>
void ExpectBoxes(const CheckBoxRow (&rows)[N], const std::vector<BoxCase>& cases) {
  // With equal counts and a row found for every case, the table can neither lack a box nor carry
  // an extra one. A failed ASSERT leaves only this helper; the calling test goes on to its next
  // table.
  ASSERT_EQ(N, cases.size());
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.control);
    const CheckBoxRow* row = nullptr;
    for (const CheckBoxRow& r : rows)
      if (r.control == c.control) row = &r;
    ASSERT_NE(row, nullptr);
    Config config;
    EXPECT_EQ(static_cast<const void*>(&row->field(config)), c.field(config));
    EXPECT_EQ(row->inverted, c.inverted);
    // Stored as 1/0, or 0/1 for an inverted box, and read back the same.
    StoreCheckBox(*row, config, true);
    EXPECT_EQ(row->field(config), c.inverted ? 0 : 1);
    EXPECT_TRUE(CheckBoxTicked(*row, config));
    row->field(config) = 7;  // any non-zero value counts as set
    EXPECT_EQ(CheckBoxTicked(*row, config), !c.inverted);
  }
}

#define FIELD(expr) [](const Config& c) -> const void* { return &c.expr; }

// The last value of a case marks an inverted box: control 1214 is ticked while NoJoystickID is 0.
TEST(SettingsForms, CheckBoxesStandForTheirKeys) {
  ExpectBoxes(kEmulatorBoxes, {
                                  {1200, FIELD(emulation.IllegalOp), false},
                                  {1201, FIELD(emulation.AutoFrameSkip), false},
                                  {1202, FIELD(emulation.Throttle), false},
                                  {1206, FIELD(emulation.Background), false},
                                  {1207, FIELD(emulation.FourPlayer), false},
                                  {1208, FIELD(general.DoubleExecute), false},
                                  {1209, FIELD(emulation.DiskThrottle), false},
                                  {1210, FIELD(emulation.LoadFullscreen), false},
                                  {1211, FIELD(emulation.CrcCheck), false},
                                  {1212, FIELD(general.StartupLauncher), false},
                                  {1213, FIELD(emulation.PNGsnapshot), false},
                                  {1214, FIELD(general.NoJoystickID), true},
                                  {1215, FIELD(launcher.ActivePause), false},
                              });
  ExpectBoxes(kGraphicsBoxes, {
                                  {1300, FIELD(graphics.Aspect), false},
                                  {1301, FIELD(graphics.SpriteMax), false},
                                  {1302, FIELD(graphics.AllLine), false},
                                  {1303, FIELD(graphics.FPSDisp), false},
                                  {1304, FIELD(graphics.TVFrameMode), false},
                                  {1305, FIELD(graphics.ScanlineMode), false},
                                  {1311, FIELD(graphics.SyncDraw), false},
                                  {1312, FIELD(graphics.MaxZoom), false},
                                  {1314, FIELD(graphics.SystemMemory), false},
                                  {1315, FIELD(graphics.DoubleSize), false},
                                  {1316, FIELD(graphics.LeftClip), false},
                                  {1317, FIELD(graphics.UseHEL), false},
                                  {1318, FIELD(graphics.WindowVSync), false},
                                  {1319, FIELD(graphics.DiskAccessLamp), false},
                                  {1320, FIELD(graphics.SyncNoSleep), true},
                                  {1321, FIELD(graphics.NoSquareList), false},
                              });
  ExpectBoxes(kSoundBoxes, {
                               {1400, FIELD(sound.Enable), false},
                               {1421, FIELD(sound.DisableVolumeEffect), true},
                               {1422, FIELD(sound.ExtraSoundEnable), false},
                           });
  ExpectBoxes(kMovieFlagBoxes, {
                                   {1804, FIELD(movie.Rerecord), true},
                                   {1805, FIELD(movie.LoopPlay), false},
                                   {1806, FIELD(movie.ResetRec), false},
                                   {1807, FIELD(movie.PadDisplay), false},
                                   {1808, FIELD(movie.TimeDisplay), false},
                               });
}

TEST(SettingsForms, ThrottleSliderShowsTensOfFramesWithinItsRange) {
  // Division by ten drops the remainder, so 125 shows as 12, and the result is held to 1-60: 9
  // would give 0 and becomes 1, 9999 becomes 60.
  struct {
    int32_t fps;
    int position;
  } cases[] = {{125, 12}, {120, 12}, {10, 1}, {9, 1}, {0, 1}, {-50, 1}, {600, 60}, {9999, 60}};
  for (const auto& c : cases) EXPECT_EQ(ThrottlePosition(c.fps), c.position) << c.fps;
  EXPECT_EQ(ThrottleFromPosition(12), 120);
  EXPECT_EQ(ThrottleFromPosition(0), 10);
  EXPECT_EQ(ThrottleText(125), "125");
}

TEST(SettingsForms, EmulatorOkStoresTheFormAndCancelRestoresTheSection) {
  Config config;
  config.emulation.ThrottleFPS = 125;
  config.emulation.Priority = 42;  // hand-edited
  EmulatorSettings dialog(config);
  EmulatorForm form = dialog.Form();
  EXPECT_EQ(form.throttlePosition, 12);
  EXPECT_EQ(form.priorityItem, 6);
  // The form is not edited, yet OK turns 125 into 120 and priority 42 into 6, because it stores
  // what the controls show.
  dialog.Ok(form);
  EXPECT_EQ(config.emulation.ThrottleFPS, 120);
  EXPECT_EQ(config.emulation.Priority, 6);

  // Defaults reach the section at once, "AutoIPS" too; Cancel undoes them
  // and leaves the keys outside the section alone.
  config = Config();
  config.emulation.AutoIPS = 1;
  config.emulation.ThrottleFPS = 300;
  config.general.StartupLauncher = 1;
  // Built after the edits above, since those are the values Cancel() has to bring back.
  EmulatorSettings second(config);
  second.Defaults();
  EXPECT_EQ(config.emulation.AutoIPS, 0);
  EXPECT_EQ(config.emulation.ThrottleFPS, 120);
  EXPECT_EQ(config.emulation.Priority, 3);
  EXPECT_EQ(second.Form().throttlePosition, 12);
  second.Cancel();
  EXPECT_EQ(config.emulation.AutoIPS, 1);
  EXPECT_EQ(config.emulation.ThrottleFPS, 300);
  // StartupLauncher has a box among the emulator boxes, 1212, but lives in the general section.
  EXPECT_EQ(config.general.StartupLauncher, 1);
}

bool NoLeadBytes(unsigned char) { return false; }
// The lead byte ranges of Shift-JIS. The parameter is unsigned so that 0x95 compares as 149 and
// not as a negative number.
bool ShiftJisLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

TEST(SettingsForms, FolderSeparatorRule) {
  // Up to three characters stay as typed, which keeps "C:" intact and leaves "abc" alone too; from
  // four on, a separator is added unless the text already ends in one. The lead-byte test decides
  // whether a final 0x5C is a separator or the second half of a character, which is why the same
  // typed bytes give two results.
  struct {
    const char* typed;
    LeadByteTest lead;
    const char* stored;
  } cases[] = {
      {"C:", NoLeadBytes, "C:"},
      {"C:\\", NoLeadBytes, "C:\\"},
      {"abc", NoLeadBytes, "abc"},
      {"roms", NoLeadBytes, "roms\\"},
      {".\\roms\\", NoLeadBytes, ".\\roms\\"},
      {"D:\\games", NoLeadBytes, "D:\\games\\"},
      // "\x95\x5C" is one double-byte character whose second byte is "\".
      {"D:\\\x95\x5C", ShiftJisLead, "D:\\\x95\x5C\\"},
      {"D:\\\x95\x5C", NoLeadBytes, "D:\\\x95\x5C"},
      {"", NoLeadBytes, ""},
  };
  for (const auto& c : cases) {
    char folder[kConfigPathSize];
    std::snprintf(folder, sizeof folder, "%s", c.typed);
    AppendFolderSeparator(folder, sizeof folder, c.lead);
    EXPECT_STREQ(folder, c.stored) << c.typed;
  }
  // A folder that fills the field keeps its length and its end.
  char full[kConfigPathSize];
  // The characters and the terminator take up the whole array, so there is no room for a
  // separator.
  std::memset(full, 'a', sizeof full - 1);
  full[sizeof full - 1] = '\0';
  AppendFolderSeparator(full, sizeof full, NoLeadBytes);
  EXPECT_EQ(std::strlen(full), sizeof full - 1);
}

TEST(SettingsForms, FolderRowsAndCancel) {
  Config config;
  FolderSettings dialog(config);
  FolderForm form = dialog.Form();
  EXPECT_EQ(form.folder[0], ".\\roms\\");
  EXPECT_EQ(form.folder[7], ".\\ips\\");
  // Switching a folder off does not discard its text: row 4 is still stored, with its separator
  // added.
  form.use[4] = false;
  form.folder[4] = "D:\\films";
  form.folder[7] = "X:";
  dialog.Ok(form, NoLeadBytes);
  EXPECT_EQ(config.path.MoviePathUse, 0);
  EXPECT_STREQ(config.path.MoviePath, "D:\\films\\");
  EXPECT_STREQ(config.path.IpsPath, "X:");
  EXPECT_EQ(config.path.WavePathUse, 1);
  EXPECT_STREQ(config.path.WavePath, ".\\wave\\");

  Config other;
  other.path.SavePathUse = 0;
  std::snprintf(other.path.SavePath, kConfigPathSize, "E:\\s\\");
  FolderSettings again(other);
  again.Defaults();
  EXPECT_EQ(other.path.SavePathUse, 1);
  EXPECT_EQ(again.Form().folder[1], ".\\save\\");
  again.Cancel();
  EXPECT_EQ(other.path.SavePathUse, 0);
  EXPECT_STREQ(other.path.SavePath, "E:\\s\\");
}

TEST(SettingsForms, SomePlayerAlwaysRecords) {
  struct {
    bool players[4];
    // On is stored as 0xFF and off as 0. With no player chosen the first one is switched on, as
    // the first case shows.
    uint8_t stored[4];
  } cases[] = {
      {{false, false, false, false}, {0xFF, 0, 0, 0}},
      {{false, false, false, true}, {0, 0, 0, 0xFF}},
      {{false, true, true, false}, {0, 0xFF, 0xFF, 0}},
  };
  for (const auto& c : cases) {
    Config config;
    MovieSettings dialog(config);
    MovieForm form = dialog.Form();
    std::memcpy(form.player, c.players, sizeof form.player);
    dialog.Ok(form);
    EXPECT_EQ(0, std::memcmp(config.movie.UsePlayer, c.stored, 4));
  }
  Config config;
  config.movie.UsePlayer[2] = 1;  // any non-zero byte counts as on
  MovieSettings dialog(config);
  EXPECT_TRUE(dialog.Form().player[2]);
  MovieForm form = dialog.Form();
  form.flag[0] = true;  // "no re-recording" ticked
  dialog.Ok(form);
  EXPECT_EQ(config.movie.Rerecord, 0);
  dialog.Cancel();
  EXPECT_EQ(config.movie.Rerecord, 1);
  // OK wrote 0xFF here, so the 1 shows that Cancel() restores the saved byte itself and not merely
  // on or off.
  EXPECT_EQ(config.movie.UsePlayer[2], 1);
}

TEST(SettingsForms, GameOptionsShowAndStoreTheValuesInForce) {
  GameOptions options = {};
  options.defaultRenderMethod = 2;
  options.defaultIrqType = 1;
  options.defaultFrameIrq = 1;
  options.defaultVideoMode = 0;
  options.renderMethod = 9;  // from a hand-edited file
  options.irqType = 4;
  options.frameIrq = 0;
  options.videoMode = 3;
  GameOptionForm form = GameOptionFormOf(options);
  // The 9 is held to item 4 and not replaced by the default, 2.
  EXPECT_EQ(form.renderMethod, 4);
  EXPECT_EQ(form.irqType, 1);
  EXPECT_EQ(form.videoMode, 1);
  // The check box is the opposite of the field: frameIrq 0 shows it ticked, and clearing it stores
  // 1.
  EXPECT_TRUE(form.noFrameIrq);
  form.noFrameIrq = false;
  form.renderMethod = 0;
  StoreGameOptionForm(form, options);
  EXPECT_EQ(options.frameIrq, 1);
  EXPECT_EQ(options.renderMethod, 0);
  EXPECT_EQ(options.videoMode, 1);
  form.videoMode = -1;  // a list with nothing selected
  form.irqType = 7;
  // Values coming from the form are limited as well: video mode -1 becomes 0 and IRQ type 7
  // becomes 1.
  StoreGameOptionForm(form, options);
  EXPECT_EQ(options.videoMode, 0);
  EXPECT_EQ(options.irqType, 1);
  ResetGameOptions(options);
  EXPECT_EQ(options.renderMethod, 2);
  EXPECT_EQ(options.irqType, 1);
  EXPECT_EQ(options.videoMode, 0);

  // 20 selects the disk store and 256 none, while 4 and 255 go to the cartridge store. The ROM
  // information test below treats 20 and 256 apart in the same way.
  EXPECT_EQ(GameOptionStoreFor(20), GameOptionStore::kDisk);
  EXPECT_EQ(GameOptionStoreFor(4), GameOptionStore::kCartridge);
  EXPECT_EQ(GameOptionStoreFor(255), GameOptionStore::kCartridge);
  EXPECT_EQ(GameOptionStoreFor(256), GameOptionStore::kNone);
}

TEST(SettingsForms, ChoosingTheCurrentLanguageChangesNothing) {
  // The arguments are the chosen item, the current one and the number of languages, so item 3 of 3
  // lies past the end and counts as no choice.
  EXPECT_FALSE(LanguageChanged(1, 1, 3));
  EXPECT_TRUE(LanguageChanged(2, 1, 3));
  EXPECT_FALSE(LanguageChanged(-1, 1, 3));  // nothing selected
  EXPECT_FALSE(LanguageChanged(3, 1, 3));
}

std::vector<DisplayModeValues> Modes() {
  // Modes 0 and 2 are 4:3. 1280 x 1024 is 5:4 and 320 x 200 is 8:5, so the short list drops them.
  return {{640, 480, 16, 60}, {1280, 1024, 32, 60}, {800, 600, 32, 75}, {320, 200, 8, 70}};
}

TEST(SettingsForms, ModeListShowsFourByThreeModesUnlessAllAreAsked) {
  const auto modes = Modes();
  EXPECT_EQ(ListedDisplayModes(modes, false), (std::vector<int>{0, 2}));
  EXPECT_EQ(ListedDisplayModes(modes, true), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(DisplayModeText(modes[0]), " 640x 480 16bit 60Hz");
  EXPECT_EQ(DisplayModeText(modes[1]), "1280x1024 32bit 60Hz");

  Config config;
  config.graphics.DisplayWidth = 800;
  config.graphics.DisplayHeight = 600;
  config.graphics.DisplayDepth = 32;
  config.graphics.DisplayRate = 75;
  // The result is a position in the filtered list, not a mode index: 800 x 600 is mode 2 but item
  // 1.
  EXPECT_EQ(StoredDisplayModeItem(modes, ListedDisplayModes(modes, false), config.graphics), 1);
  // A stored mode that is not listed selects the first item, and OK stores it.
  config.graphics.DisplayRate = 85;
  const auto listed = ListedDisplayModes(modes, false);
  const int item = StoredDisplayModeItem(modes, listed, config.graphics);
  EXPECT_EQ(item, 0);
  GraphicsSettings dialog(config);
  GraphicsForm form = dialog.Form();
  // The form wants an index into the full mode list, so the item is translated back through
  // listed.
  form.modeIndex = listed[static_cast<size_t>(item)];
  dialog.Ok(form, modes);
  EXPECT_EQ(config.graphics.DisplayWidth, 640);
  EXPECT_EQ(config.graphics.DisplayDepth, 16);
  EXPECT_EQ(config.graphics.DisplayRate, 60);
  EXPECT_EQ(StoredDisplayModeItem(modes, {}, config.graphics), -1);
}

TEST(SettingsForms, GraphicsOkDefaultsAndCancel) {
  Config config;
  config.graphics.ScanlineColor = 250;  // hand-edited
  config.graphics.GraphicsFilter = 5;
  config.graphics.DisplayWidth = 1024;
  GraphicsSettings dialog(config);
  GraphicsForm form = dialog.Form();
  // 250 is beyond the slider's range and shows as 100. The Config itself still holds 250, the
  // value Cancel() returns to at the end.
  EXPECT_EQ(form.scanlinePosition, 100);
  EXPECT_EQ(ScanlineText(form.scanlinePosition), "100%");
  form.scanlinePosition = 40;
  form.paletteUse = true;
  form.paletteFile = std::string(400, 'p');  // longer than the field
  dialog.Ok(form, Modes());                   // no mode chosen: kept
  EXPECT_EQ(config.graphics.ScanlineColor, 40);
  EXPECT_EQ(config.graphics.PaletteUse, 1);
  EXPECT_EQ(std::strlen(config.graphics.PaletteFile), size_t(kConfigPathSize - 1));
  EXPECT_EQ(config.graphics.DisplayWidth, 1024);

  dialog.Defaults();
  EXPECT_EQ(config.graphics.GraphicsFilter, 0);
  EXPECT_EQ(config.graphics.ScanlineColor, 75);
  EXPECT_EQ(dialog.Form().scanlinePosition, 75);
  dialog.Cancel();
  EXPECT_EQ(config.graphics.GraphicsFilter, 5);
  EXPECT_EQ(config.graphics.ScanlineColor, 250);
}

TEST(SettingsForms, SoundFormatsAndTheirTexts) {
  ASSERT_EQ(kSoundFormatCount, 14);
  std::set<std::pair<int, int>> seen;
  // A set drops duplicates, so 14 entries prove that no pair of rate and depth appears twice.
  for (const SoundFormat& f : kSoundFormats) seen.insert({f.rate, f.bits});
  EXPECT_EQ(seen.size(), 14u);
  // The rate is split at the thousands and the rest keeps three digits: 22050 becomes 22 and 050.
  // The bit depth is padded to two places.
  EXPECT_EQ(SoundFormatText({22050, 8}), "22.050KHz  8bits");
  EXPECT_EQ(SoundFormatText({192000, 16}), "192.000KHz 16bits");
  EXPECT_EQ(SoundFormatText({11025, 16}), "11.025KHz 16bits");
  EXPECT_EQ(SoundFormatItem(44100, 16), 7);
  EXPECT_EQ(SoundFormatItem(12345, 8), 0);
  EXPECT_EQ(BufferSizeText(4), "4 Frame");
}

TEST(SettingsForms, VolumeSlidersAreUpsideDown) {
  // Position and volume add up to 200, since the slider's zero is at the loud end. Input is held
  // to 0-200, so position -5 gives full volume and volume 60000 shows at position 0.
  struct {
    int position;
    uint16_t volume;
  } cases[] = {{0, 200}, {200, 0}, {100, 100}, {-5, 200}, {999, 0}};
  for (const auto& c : cases) EXPECT_EQ(VolumeFromPosition(c.position), c.volume) << c.position;
  EXPECT_EQ(VolumePosition(150), 50);
  EXPECT_EQ(VolumePosition(60000), 0);
}

TEST(SettingsForms, SoundOkDefaultsAndCancel) {
  Config config;
  config.sound.SamplingRate = 44100;
  config.sound.SamplingBits = 16;
  config.sound.BufferSize = 77;  // hand-edited values
  config.sound.FilterType = -3;
  config.sound.Volume[11] = 30;
  config.sound.Volume[12] = 55;  // no slider
  SoundSettings dialog(config);
  SoundForm form = dialog.Form();
  EXPECT_EQ(form.formatItem, 7);
  // Item 0 stands for a buffer of 2, as the OK below shows, so items and sizes are not the same
  // number. 77 is out of range and is held to item 8.
  EXPECT_EQ(form.bufferItem, 8);
  EXPECT_EQ(form.filterItem, 0);
  EXPECT_EQ(form.volumePosition[11], 170);
  form.formatItem = 2;
  form.bufferItem = 0;
  form.filterItem = 4;
  form.volumePosition[0] = 0;
  form.box[1] = false;  // volume effect unticked
  dialog.Ok(form);
  EXPECT_EQ(config.sound.SamplingRate, 22050);
  EXPECT_EQ(config.sound.SamplingBits, 8);
  EXPECT_EQ(config.sound.BufferSize, 2);
  EXPECT_EQ(config.sound.FilterType, 4);
  EXPECT_EQ(config.sound.Volume[0], 200);
  EXPECT_EQ(config.sound.Volume[11], 30);
  // No slider shows this entry, so OK must leave it alone, while Defaults() below resets it to 100
  // and Cancel() brings back 55.
  EXPECT_EQ(config.sound.Volume[12], 55);
  EXPECT_EQ(config.sound.DisableVolumeEffect, 1);

  dialog.Defaults();
  EXPECT_EQ(config.sound.SamplingRate, 22050);
  EXPECT_EQ(config.sound.BufferSize, 4);
  EXPECT_EQ(config.sound.Volume[12], 100);
  dialog.Cancel();
  EXPECT_EQ(config.sound.SamplingRate, 44100);
  EXPECT_EQ(config.sound.BufferSize, 77);
  EXPECT_EQ(config.sound.Volume[12], 55);
}

TEST(SettingsForms, AxisMask) {
  const bool boxes[kAxisCount] = {true, false, false, true, false, true};
  // Box i sets bit i: boxes 0, 3 and 5 give 1 + 8 + 32 = 0x29.
  EXPECT_EQ(AxisMaskFromBoxes(boxes), 0x29);
}

std::string TextOf(const std::vector<ControlText>& texts, int control) {
  // The first match wins. A missing control yields "(none)", so the comparison fails with a
  // readable text.
  for (const ControlText& t : texts)
    if (t.control == control) return t.text;
  return "(none)";
}

TEST(SettingsForms, RomInformationTexts) {
  // An iNES header: byte 4 counts 16 KB program banks and byte 5 counts 8 KB character banks, so 8
  // and 16 both give 128KB. Flag byte 6 is 0x4B, with bits 0, 1 and 3 set and bit 2 clear.
  const uint8_t cartridge[16] = {'N', 'E', 'S', 0x1A, 8, 16, 0x4B, 0x41};
  auto texts =
      RomInfoTexts(MakeRomInfo("game", 4, cartridge, 0x1234ABCD, 0xDEADBEEF, 0x0000FFFF));
  EXPECT_EQ(TextOf(texts, 1100), "game");
  // The number shown comes from the argument: the high nibbles of header bytes 6 and 7 would give
  // 0x44, or 68.
  EXPECT_EQ(TextOf(texts, 1101), "4");
  EXPECT_EQ(TextOf(texts, 1102), "128KB");
  EXPECT_EQ(TextOf(texts, 1103), "128KB");
  EXPECT_EQ(TextOf(texts, 1104), "V");
  EXPECT_EQ(TextOf(texts, 1105), "Yes");  // battery, bit 1
  EXPECT_EQ(TextOf(texts, 1106), "Yes");  // four-screen, bit 3
  EXPECT_EQ(TextOf(texts, 1107), "No");   // trainer, bit 2
  EXPECT_EQ(TextOf(texts, 1111), "Yes");
  EXPECT_EQ(TextOf(texts, 1108), "1234ABCD");
  EXPECT_EQ(TextOf(texts, 1109), "DEADBEEF");
  EXPECT_EQ(TextOf(texts, 1110), "0000FFFF");

  const uint8_t plain[16] = {'N', 'E', 'S', 0x1A, 1, 0, 0x04, 0};
  texts = RomInfoTexts(MakeRomInfo("t", 0, plain, 1, 2, 3));
  EXPECT_EQ(TextOf(texts, 1104), "H");
  EXPECT_EQ(TextOf(texts, 1105), "No");
  EXPECT_EQ(TextOf(texts, 1107), "Yes");
  EXPECT_EQ(TextOf(texts, 1111), "No");
  // Vertical mirroring and the VS flag are bit 0 of bytes 6 and 7.
  const uint8_t vertical[16] = {'N', 'E', 'S', 0x1A, 1, 0, 0x01, 0};
  texts = RomInfoTexts(MakeRomInfo("v", 0, vertical, 1, 2, 3));
  EXPECT_EQ(TextOf(texts, 1104), "V");
  EXPECT_EQ(TextOf(texts, 1111), "No");
  const uint8_t vs[16] = {'N', 'E', 'S', 0x1A, 1, 0, 0, 0x01};
  texts = RomInfoTexts(MakeRomInfo("vs", 0, vs, 1, 2, 3));
  EXPECT_EQ(TextOf(texts, 1104), "H");
  EXPECT_EQ(TextOf(texts, 1111), "Yes");

  const uint8_t none[16] = {};
  texts = RomInfoTexts(MakeRomInfo("disk", 20, none, 1, 2, 3));
  EXPECT_EQ(TextOf(texts, 1101), "20");
  // For number 20 the values 1, 2 and 3 passed in are not shown; zeros take their place.
  for (int control : {1108, 1109, 1110}) EXPECT_EQ(TextOf(texts, control), "00000000");
  texts = RomInfoTexts(MakeRomInfo("tune", 256, none, 1, 2, 3));
  EXPECT_EQ(TextOf(texts, 1101), "NSF");
  EXPECT_EQ(TextOf(texts, 1109), "00000000");
}

TEST(SettingsForms, MovieInformationTexts) {
  // Lengths count 60 frames to the second and drop the rest: 216000 / 60 is 3600 s, one hour, and
  // 3599 frames are 59 s.
  struct {
    uint32_t frames;
    const char* length;
  } lengths[] = {{216000, "01:00:00"}, {3599, "00:00:59"}, {3600, "00:01:00"}, {0, "00:00:00"},
                 {21600, "00:06:00"}, {431940, "01:59:59"}};
  for (const auto& c : lengths)
    EXPECT_EQ(TextOf(MovieInfoTexts({0x097, 0x0300, c.frames, 5}), 1151), c.length) << c.frames;
  auto texts = MovieInfoTexts({0x097, 0x0300, 3599, -1});
  // The version's hex digits are shown as they stand: 0x097 splits into 0 and 97, not 151.
  EXPECT_EQ(TextOf(texts, 1154), "0.97");
  EXPECT_EQ(TextOf(texts, 1150), "0300");
  EXPECT_EQ(TextOf(texts, 1152), "3599 frames");
  EXPECT_EQ(TextOf(texts, 1153), "----");
  EXPECT_EQ(TextOf(MovieInfoTexts({0x123, 1, 1, 12}), 1153), "12 times");
  EXPECT_EQ(TextOf(MovieInfoTexts({0x123, 1, 1, 12}), 1154), "1.23");
}

}  // namespace
