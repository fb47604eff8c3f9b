// The generated test cartridges behave as the game-opening tests rely on:
// the still picture stands still and is varied, the pad viewer shows the pad
// byte, and the header probe answers each file as expected.
#include "tests/shell/open_test_roms.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/messages.h"
#include "tests/core/test_images.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/expad.h"
#include "core/pad.h"
#include "core/ppu.h"
#include "core/rom.h"

namespace {

std::string TempPath(const char* name) { return TestTempDir() + "qx_open_" + name; }

// The machine is handed raw pointers into screen and attributes. Members are destroyed in reverse
// order of declaration, buffers before nes, so TearDown resets nes while the buffers still exist.
class OpenTestRoms : public ::testing::Test {
 protected:
  // Goes through a real file because NES loads from a path. The buffers are set before any frame
  // runs, since the machine draws into them. Call it once per test: path holds a single name, and
  // TearDown removes just that file.
  NES& Build(const char* name, const std::vector<uint8_t>& image) {
    path = TempPath(name);
    EXPECT_TRUE(WriteBytes(path, image));
    nes = std::make_unique<NES>(path.c_str(), true);
    nes->ppu->SetScreenBuffers(screen.data(), attributes.data());
    return *nes;
  }
  void TearDown() override {
    nes.reset();
    if (!path.empty()) std::remove(path.c_str());
  }
  // Sets the pad word before each frame, so the same keys are held for the whole run and leaving
  // out the argument means no keys.
  void Run(int frames, PadSyncWord pad = 0) {
    for (int i = 0; i < frames; i++) {
      nes->pad->SetSyncWord(pad);
      nes->RunFrame(1);
    }
  }
  // A row takes kScreenPitch bytes and its visible part starts kScreenLeft bytes in. The value is
  // a palette index, not an RGB colour.
  uint8_t Pixel(int x, int y) const { return screen[size_t(y) * kScreenPitch + kScreenLeft + x]; }
  // Copies the visible part alone, so that bytes in the margins of the buffer cannot make two
  // equal pictures differ.
  std::vector<uint8_t> Picture() const {
    std::vector<uint8_t> out;
    for (int y = 0; y < kScreenLines; y++)
      for (int x = 0; x < kScreenWidth; x++) out.push_back(Pixel(x, y));
    return out;
  }

  std::string path;
  std::unique_ptr<NES> nes;
  std::vector<uint8_t> screen = std::vector<uint8_t>(kScreenBytes, 0);
  std::vector<uint8_t> attributes = std::vector<uint8_t>(kScreenLines, 0);
};

TEST_F(OpenTestRoms, StillPictureStandsStillAndIsVaried) {
  Build("still.nes", StillPictureRom());
  // Ten frames give the program time to draw its screen; frame 120 must then still show what frame
  // 10 did.
  Run(10);
  std::vector<uint8_t> early = Picture();
  Run(110);
  std::vector<uint8_t> late = Picture();
  EXPECT_EQ(early, late);
  std::set<uint8_t> colors(late.begin(), late.end());
  EXPECT_GE(colors.size(), 10u);
  // Neighbouring lines differ: a picture that is off by a line is caught.
  int differing = 0;
  for (int y = 1; y < kScreenLines; y++)
    for (int x = 0; x < kScreenWidth; x++) differing += Pixel(x, y) != Pixel(x, y - 1);
  // At least a quarter of the pixels must differ from the one above, or a shift by one line could
  // pass unnoticed.
  EXPECT_GT(differing, kScreenWidth * kScreenLines / 4);
}

// What the view tests compare their windows with.
TEST_F(OpenTestRoms, StillPictureLeavesThePaletteAndNameTablesItDescribes) {
  Build("still.nes", StillPictureRom());
  Run(10);
  const std::vector<uint8_t> palette = StillPicturePalette();
  // The 32 bytes are split as in the picture unit: 0-15 for the background, 16-31 for the sprites.
  for (int i = 0; i < 16; i++) {
    EXPECT_EQ(MemoryMap::bgPalette[i], palette[size_t(i)]) << i;
    EXPECT_EQ(MemoryMap::spritePalette[i], palette[size_t(16 + i)]) << i;
  }
  const std::vector<uint8_t> table = StillPictureNameTable();
  for (int i = 0; i < 1024; i++) {
    // Pages are 1 KiB each, so 8, 9 and 10 stand for $2000, $2400 and $2800. The first two show
    // the same table and the third shows the second one, which the program leaves zero. ASSERT
    // stops at the first wrong byte instead of reporting up to 1024.
    ASSERT_EQ(MemoryMap::ppuPages[8][i], table[size_t(i)]) << i;
    ASSERT_EQ(MemoryMap::ppuPages[9][i], table[size_t(i)]) << i;
    ASSERT_EQ(MemoryMap::ppuPages[10][i], 0) << i;
  }
  // Bit 4 of $2000 picks the background's pattern table; clear means the first half of the
  // CHR-ROM.
  EXPECT_EQ(MemoryMap::ppuRegs[0] & 0x10, 0) << "patterns at $0000";
}

// What the menu test relies on: the backdrop shows the expansion port's
// bits on the base byte, and a Game Genie code can change that byte.
TEST_F(OpenTestRoms, PortViewerShowsTheExpansionPort) {
  NES& m = Build("port.nes", PortViewerRom());
  Run(5);
  EXPECT_EQ(Pixel(128, 120), kPortViewerBase);
  m.ExecuteCommandArg(kCmdSetExpansion, kExpZapper);
  Run(2);
  EXPECT_EQ(Pixel(128, 120), kPortViewerBase | 0x08) << "a Zapper that sees no light";
  m.ExecuteCommandArg(kCmdSetExpansion, kExpNone);
  Run(2);
  EXPECT_EQ(Pixel(128, 120), kPortViewerBase);
  // PAAYEYAZ: $FF00 := $01 where it reads $20 (tests/shell/menu_gui_test.sh).
  const std::string code = "PAAYEYAZ\n";
  const std::string gen = TempPath("port.gen");
  ASSERT_TRUE(WriteBytes(gen, std::vector<uint8_t>(code.begin(), code.end())));
  ASSERT_EQ(m.LoadGenieFile(gen.c_str()), 1);
  Run(2);
  // Nothing is connected now, so no bits are ORed on and the patched base byte shows as it is.
  EXPECT_EQ(Pixel(128, 120), 0x01);
  std::remove(gen.c_str());
}

TEST_F(OpenTestRoms, PadViewerShowsThePadByte) {
  NES& m = Build("pad.nes", PadViewerRom());
  Run(5);
  EXPECT_EQ(Pixel(128, 120), PadViewerColor(0));
  const uint8_t frames = m.ReadBus(kPadViewerFramesByte);
  Run(7);
  // The counter is one byte and may wrap, hence the cast: 252 + 7 gives 3.
  EXPECT_EQ(m.ReadBus(kPadViewerFramesByte), uint8_t(frames + 7));
  // The closing 0 checks that the colour goes back once the keys are released.
  for (uint8_t pad : {uint8_t(kPadBitA), uint8_t(kPadBitB), uint8_t(kPadBitStart), uint8_t(0)}) {
    SCOPED_TRACE(int(pad));
    Run(3, pad);
    // One point near the top and one near the bottom, so the colour must hold for the whole frame.
    EXPECT_EQ(Pixel(16, 16), PadViewerColor(pad));
    EXPECT_EQ(Pixel(200, 230), PadViewerColor(pad));
  }
  // The mask drops the two top bits of the pad byte, so make sure that A really changes the
  // colour.
  EXPECT_NE(PadViewerColor(kPadBitA), PadViewerColor(0));
}

// What the cheat and memory tool tests rely on: only the counter changes in
// RAM, once a frame, and the backdrop shows the zero-page byte.
TEST_F(OpenTestRoms, CounterCountsFramesAndShowsItsBackdropByte) {
  NES& m = Build("counter.nes", CounterRom());
  Run(5);
  std::vector<uint8_t> before;
  // The whole 2 KiB of internal RAM, stack included, is noted at the end of a frame and compared
  // at the end of a later one.
  for (int a = 0; a < 0x800; a++) before.push_back(m.ReadBus(uint16_t(a)));
  const uint8_t count = m.ReadBus(kCounterAddress);
  Run(7);
  for (int a = 0; a < 0x800; a++) {
    if (a == kCounterAddress) continue;
    EXPECT_EQ(m.ReadBus(uint16_t(a)), before[size_t(a)]) << "address " << a;
  }
  EXPECT_EQ(m.ReadBus(kCounterAddress), uint8_t(count + 7));
  EXPECT_EQ(Pixel(128, 120), 0x00);
  // The program just reads this byte, so the poke stays and reaches the backdrop with the next
  // frames.
  m.WriteBus(kCounterBackdropByte, 0x16);
  Run(2);
  EXPECT_EQ(Pixel(128, 120), 0x16);
}

TEST_F(OpenTestRoms, TimerShowsItsFirstScreenAfterEveryReset) {
  NES& machine = Build("timer.nes", TimerRom());
  Run(kTimerFirstFrames - 20);
  EXPECT_EQ(Pixel(128, 120), kTimerFirstColor);
  // 220 + 40 = 260 frames, past the 240 of the first colour.
  Run(40);
  // Then a new colour every frame.
  std::set<uint8_t> colors;
  for (int i = 0; i < 16; i++) {
    Run(1);
    EXPECT_NE(Pixel(128, 120), kTimerFirstColor);
    colors.insert(Pixel(128, 120));
  }
  // Sixteen frames with sixteen different values: the colour changes each frame and none comes
  // twice within a round of 0x10-0x1F.
  EXPECT_EQ(colors.size(), 16u);
  // Each reset comes while the colours are changing, so a frame count that survived it would show
  // at once. Afterwards 10 + 250 frames again pass the 240.
  for (int command : {kCmdHardReset, kCmdSoftReset}) {
    machine.ExecuteCommand(command);
    Run(10);
    EXPECT_EQ(Pixel(128, 120), kTimerFirstColor) << "after machine command " << command;
    Run(kTimerFirstFrames + 10);
    EXPECT_NE(Pixel(128, 120), kTimerFirstColor);
  }
}

TEST_F(OpenTestRoms, BarcodeReaderCountsTheBitsChanges) {
  Build("barcode.nes", BarcodeReaderRom());
  Run(2);
  EXPECT_EQ(MemoryMap::ram[kBarcodeChangesAddress], 0);
  nes->SetBarcode("5901234123457", 13);
  Run(10);
  // The reader has gone through the whole code, so the count below is final.
  EXPECT_EQ(nes->barcodeActive, 0);
  EXPECT_EQ(MemoryMap::ram[kBarcodeChangesAddress], 62);
  nes->SetBarcode("96385070", 8);
  Run(10);
  // The cartridge keeps adding to its count: 62 + 46 = 108, which still fits the byte.
  EXPECT_EQ(MemoryMap::ram[kBarcodeChangesAddress], 62 + 46);
}

TEST_F(OpenTestRoms, VsDipViewerShowsTheSwitches) {
  Build("vs.nes", VsDipViewerRom());
  // The loader itself has to recognise the VS image; the test does not set the port type.
  EXPECT_EQ(nes->pad->expansionType, kExpVsUnisystem);
  Run(3);
  EXPECT_EQ(MemoryMap::ram[kVsPortAddress], 0x00);
  EXPECT_EQ(MemoryMap::ram[kVsPortAddress + 1], 0x00);
  // 0x81 turns on switches 0 and 7. Switch 0 shows in bit 3 of the first byte (0x08), switch 7 in
  // bit 7 of the second (0x80).
  nes->vsDipSwitches = 0x81;
  Run(2);
  EXPECT_EQ(MemoryMap::ram[kVsPortAddress], 0x08);
  EXPECT_EQ(MemoryMap::ram[kVsPortAddress + 1], 0x80);
}

TEST(OpenTestRomFiles, ProbeAnswers) {
  // A probe of 0 means the file is accepted without a question. The short file has the right
  // signature but ends after 5 of the 16 header bytes, so it fails as a read error, not as an
  // unknown format.
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    int probe;
  } cases[] = {
      {"probe_still.nes", StillPictureRom(), 0},
      {"probe_pad.nes", PadViewerRom(), 0},
      {"probe_timer.nes", TimerRom(), 0},
      {"probe_dirty.nes", DirtyHeaderRom(), kMsgDirtyHeader},
      {"probe_text.nes", NotARom(), kMsgUnsupportedFormat},
      {"probe_short.nes", std::vector<uint8_t>{'N', 'E', 'S', 0x1A, 1}, kMsgReadFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = TempPath(c.name);
    ASSERT_TRUE(WriteBytes(path, c.data));
    EXPECT_EQ(ProbeRomFile(path.c_str()), c.probe);
    std::remove(path.c_str());
  }
  EXPECT_EQ(ProbeRomFile(TempPath("missing.nes").c_str()), kMsgCannotOpenFile);
}

}  // namespace
