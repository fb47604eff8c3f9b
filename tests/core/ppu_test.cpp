// Picture processor: register behaviour, the frame-loop operations, and whole
// lines drawn from hand-made pattern, name-table, attribute and sprite data.

#include "core/ppu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "core/memory_map.h"
#include "tests/core/ppu_test_machine.h"

using namespace MemoryMap;
using ppu_test::HookEvent;
using ppu_test::Machine;

namespace {

// Background colours are 0x20 + entry and sprite colours 0x30 + entry, so a
// pixel names its palette and colour index; every colour 0 is the backdrop.
constexpr uint8_t kBackdrop = 0x0F;
// Bg(2, 3) is 0x2B and Spr(1, 3) is 0x37. Use them for colours 1 to 3 only, because colour 0
// appears as kBackdrop.
constexpr uint8_t Bg(int palette, int colour) { return static_cast<uint8_t>(0x20 + palette * 4 + colour); }
constexpr uint8_t Spr(int palette, int colour) { return static_cast<uint8_t>(0x30 + palette * 4 + colour); }

// Pattern-table tiles used below (addresses in the $0000 table).
constexpr int kEmptyTile = 0;
constexpr int kEdgeTile = 1;      // every row: colour 1 at pixel 0, colour 2 at pixel 7
constexpr int kSolid3Tile = 2;    // colour 3 everywhere
// Each row has its pixel in a different place, so the column that lights up tells which pattern
// row was fetched.
constexpr int kDiagonalTile = 3;  // row r: colour 1 at pixel r
constexpr int kSolid1Tile = 4;    // colour 1 everywhere

// Fixture with a fresh machine, palettes that identify themselves and four simple tiles. Its
// helpers write video memory directly, or go through the registers and the frame-loop calls in the
// order the emulator needs.
class PpuTest : public ::testing::Test {
protected:
    void SetUp() override {
        m = std::make_unique<Machine>();
        for (int i = 0; i < 16; i++) {
            bgPalette[i] = (i % 4 == 0) ? kBackdrop : static_cast<uint8_t>(0x20 + i);
            spritePalette[i] = (i % 4 == 0) ? kBackdrop : static_cast<uint8_t>(0x30 + i);
        }
        for (int r = 0; r < 8; r++) {
            // Low plane 0x80 sets colour bit 0 at pixel 0, and high plane 0x01 sets colour bit 1
            // at pixel 7, hence colours 1 and 2.
            SetRow(kEdgeTile * 16, r, 0x80, 0x01);
            SetRow(kSolid3Tile * 16, r, 0xFF, 0xFF);
            SetRow(kDiagonalTile * 16, r, static_cast<uint8_t>(0x80 >> r), 0);
            SetRow(kSolid1Tile * 16, r, 0xFF, 0);
        }
    }

    // A tile row is two bytes, eight apart: the low byte gives bit 0 of each pixel's colour and
    // the high byte bit 1. Bit 7 is the leftmost pixel.
    static void SetRow(int tileAddr, int r, uint8_t low, uint8_t high) {
        chrRam[tileAddr + r] = low;
        chrRam[tileAddr + r + 8] = high;
    }
    static void FillTile(int tileAddr, uint8_t low, uint8_t high) {
        for (int r = 0; r < 8; r++) SetRow(tileAddr, r, low, high);
    }
    // Name table n (0-3) as the PPU sees it through pages 8-11.
    static uint8_t* NameTable(int n) { return ppuPages[8 + n]; }
    // Covers only the 0x3C0 tile numbers; the 64 attribute bytes behind them keep their values.
    // Under mirroring two table numbers may share memory, so a later fill can overwrite an earlier
    // one.
    static void FillNameTable(int n, uint8_t tile) { std::memset(NameTable(n), tile, 0x3C0); }

    void Write(uint16_t addr, uint8_t data) { m->ppu.WriteRegister(addr, data); }
    uint8_t Read(uint16_t addr) { return m->ppu.ReadRegister(addr); }
    // High byte first. Both this and Scroll rely on the write toggle being 0 on entry, and leave
    // it at 0 after their pair of writes.
    void SetAddress(uint16_t addr) {
        Write(0x2006, static_cast<uint8_t>(addr >> 8));
        Write(0x2006, static_cast<uint8_t>(addr));
    }
    void Scroll(uint8_t x, uint8_t y) {
        Write(0x2005, x);
        Write(0x2005, y);
    }
    static void PutSprite(int n, int y, int tile, int attr, int x) {
        spriteRam[n * 4] = static_cast<uint8_t>(y);
        spriteRam[n * 4 + 1] = static_cast<uint8_t>(tile);
        spriteRam[n * 4 + 2] = static_cast<uint8_t>(attr);
        spriteRam[n * 4 + 3] = static_cast<uint8_t>(x);
    }
    // A Y of 0xFF puts every sprite below the picture, which keeps sprites not placed by the test
    // out of the result and out of the overflow count.
    static void HideAllSprites() { std::memset(spriteRam, 0xFF, 256); }

    // Line 0 of the frame loop.
    void StartFrame() {
        m->ppu.SetRenderLine(0);
        // Copies the scroll latch into the live address, but only while rendering is on. Tests
        // must therefore write the scroll and the mask before they start the frame.
        m->ppu.FrameStart();
        m->ppu.NextLine();
        m->ppu.LineStart();
    }
    // Lines first..last as drawn lines of the frame loop.
    void DrawLines(int first, int last, int spriteMax = 1, int leftClip = 1) {
        // Carries on from the current address, so it must follow StartFrame or an earlier batch.
        // Each line is drawn first and only then stepped down and reloaded horizontally.
        for (int j = first; j <= last; j++) {
            m->ppu.SetRenderLine(j);
            m->ppu.DrawLine(j, spriteMax, leftClip);
            m->ppu.NextLine();
            m->ppu.LineStart();
        }
    }
    // Draws line 1 only, after a fresh frame start.
    void DrawFirstLine(int spriteMax = 1, int leftClip = 1) {
        StartFrame();
        DrawLines(1, 1, spriteMax, leftClip);
    }

    std::unique_ptr<Machine> m;
};

// ---------------------------------------------------------------------------
// Registers.

TEST_F(PpuTest, WriteOnlyRegistersReadBackTheReadBuffer) {
    ppuReadBuffer = 0x5A;
    for (uint16_t addr : {0x2000, 0x2001, 0x2003, 0x2005, 0x2006}) {
        SCOPED_TRACE(addr);
        EXPECT_EQ(Read(addr), 0x5A);
    }
    // None of the reads refilled the buffer.
    EXPECT_EQ(ppuReadBuffer, 0x5A);
}

TEST_F(PpuTest, StatusReadClearsVBlankAndToggleOnly) {
    struct Case {
        uint8_t status, vsStatus, expectRead, expectAfter;
    } cases[] = {
        {0xE0, 0x00, 0xE0, 0x60},
        {0x40, 0x00, 0x40, 0x40},
        {0x20, 0x00, 0x20, 0x20},
        {0x80, 0x1B, 0x9B, 0x00},  // VS status value ORed in, never stored
        {0x00, 0x3D, 0x3D, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.status));
        ppuRegs[2] = c.status;
        m->ppu.vsStatusValue = c.vsStatus;
        // Set before each read so that its clearing can be seen.
        ppuToggle = 1;
        // With 0x80 stored and VS value 0x1B the read gives 0x9B, while only bit 7 is cleared in
        // the register.
        EXPECT_EQ(Read(0x2002), c.expectRead);
        EXPECT_EQ(ppuRegs[2], c.expectAfter);
        EXPECT_EQ(ppuToggle, 0);
    }
}

TEST_F(PpuTest, StatusWriteIsIgnored) {
    ppuRegs[2] = 0x40;
    Write(0x2002, 0xFF);
    EXPECT_EQ(ppuRegs[2], 0x40);
}

TEST_F(PpuTest, ScrollAndAddressLatches) {
    // The steps build on each other. In the third, 0x5E is coarse Y 11 (0x0160) and fine Y 6
    // (0x6000), which joins 0x0C0F to make 0x6D6F. The last one is taken as a second scroll write
    // because $2005 and $2006 share one toggle, and V stays as it was.
    struct Step {
        uint16_t addr;
        uint8_t data;
        uint16_t t, v, x;
        uint8_t toggle;
    } steps[] = {
        {0x2000, 0x03, 0x0C00, 0x0000, 0, 0},
        {0x2005, 0x7D, 0x0C0F, 0x0000, 5, 1},  // fine X 5, coarse X 15
        {0x2005, 0x5E, 0x6D6F, 0x0000, 5, 0},  // coarse Y 11, fine Y 6
        {0x2006, 0x3D, 0x3D6F, 0x0000, 5, 1},  // bits 8-13, bit 14 cleared, low byte kept
        {0x2006, 0xF0, 0x3DF0, 0x3DF0, 5, 0},  // low byte; V = T
        {0x2000, 0x00, 0x31F0, 0x3DF0, 5, 0},  // name-table bits only
        {0x2006, 0xFF, 0x3FF0, 0x3DF0, 5, 1},
        {0x2005, 0xFF, 0x7FF0, 0x3DF0, 5, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << std::hex << s.addr << " <- " << int(s.data));
        Write(s.addr, s.data);
        EXPECT_EQ(loopyT, s.t);
        EXPECT_EQ(loopyV, s.v);
        EXPECT_EQ(loopyX, s.x);
        EXPECT_EQ(ppuToggle, s.toggle);
    }
}

TEST_F(PpuTest, StatusReadRestartsTheWritePair) {
    Write(0x2005, 0x08);  // first write: coarse X 1
    // Resets the toggle. Without that, 0x10 would count as the vertical scroll and T would become
    // 0x0041 instead of 0x0002.
    Read(0x2002);
    Write(0x2005, 0x10);  // first write again: coarse X 2
    EXPECT_EQ(loopyT, 0x0002);
    EXPECT_EQ(ppuToggle, 1);
}

TEST_F(PpuTest, SecondAddressWriteTellsTheBoard) {
    SetAddress(0x2345);
    SetAddress(0x3F1F);
    // One event per pair, with the complete address: the first write of a pair reports nothing.
    EXPECT_EQ(m->board.Values(HookEvent::kPpuAddress), (std::vector<int>{0x2345, 0x3F1F}));
}

TEST_F(PpuTest, DataPortIncrements) {
    struct Case {
        uint8_t ctrl;
        uint16_t start, after;
    } cases[] = {
        {0x00, 0x2000, 0x2001}, {0x04, 0x2000, 0x2020}, {0x00, 0x23FF, 0x2400}, {0x04, 0x3FF0, 0x4010},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Write(0x2000, c.ctrl);
        // V is set directly, which keeps the test free of $2006 effects. Reads and writes both
        // move it, by 1 or, with control bit 2 set, by 32.
        loopyV = c.start;
        Read(0x2007);
        // V is not cut to 14 bits: from 0x3FF0 a step of 32 gives 0x4010.
        EXPECT_EQ(loopyV, c.after);
        loopyV = c.start;
        Write(0x2007, 0);
        EXPECT_EQ(loopyV, c.after);
    }
}

TEST_F(PpuTest, DataReadsAreBufferedExceptPalette) {
    NameTable(0)[0] = 0xAB;
    NameTable(0)[1] = 0xCD;
    bgPalette[0] = 0x2C;
    SetAddress(0x2000);
    EXPECT_EQ(Read(0x2007), 0xFF);  // the buffer after reset
    // Each read returns the buffer and then refills it from the current address, so data arrives
    // one read late.
    EXPECT_EQ(Read(0x2007), 0xAB);
    EXPECT_EQ(ppuReadBuffer, 0xCD);

    SetAddress(0x3F00);
    EXPECT_EQ(Read(0x2007), 0x2C);
    EXPECT_EQ(ppuReadBuffer, 0xCD);  // untouched by palette reads
}

TEST_F(PpuTest, AddressesFrom3000MirrorTheNameTables) {
    NameTable(0)[0x005] = 0x77;
    SetAddress(0x3005);
    // The returned value is the stale buffer; the read is made just to load the byte at the
    // mirrored address.
    Read(0x2007);
    EXPECT_EQ(ppuReadBuffer, 0x77);

    // 0x3523 less 0x1000 is 0x2523, which is offset 0x123 in the table that starts at 0x2400.
    SetAddress(0x3523);  // name table 1
    Write(0x2007, 0x99);
    EXPECT_EQ(NameTable(1)[0x123], 0x99);
}

TEST_F(PpuTest, PatternWritesLandOnlyInChrRam) {
    SetAddress(0x0010);
    Write(0x2007, 0x42);
    EXPECT_EQ(chrRam[0x10], 0x42);

    // Pages are 1 KB, so address 0x0410 falls in page 1. The memory behind it is unchanged; the
    // page type alone decides whether a write lands.
    ppuPageTypes[1] = kPageChrRom;  // page 1 is now read-only
    SetAddress(0x0410);
    Write(0x2007, 0x42);
    EXPECT_EQ(chrRam[0x410], 0x00);
}

TEST_F(PpuTest, PaletteWritesKeepEveryColourZeroOnTheBackdrop) {
    struct Case {
        uint16_t addr;
        uint8_t data;
        uint8_t backdrop;       // bgPalette[0] afterwards
        int bgIndex, spIndex;   // the entry that must hold `stored` (-1: none)
        uint8_t stored;
    } cases[] = {
        {0x3F00, 0x21, 0x21, -1, -1, 0},
        {0x3F10, 0x21, 0x21, -1, -1, 0},  // sets the backdrop, as $3F00 does
        {0x3F30, 0x16, 0x16, -1, -1, 0},
        {0x3F05, 0x16, kBackdrop, 5, -1, 0x16},
        {0x3F15, 0x2A, kBackdrop, -1, 5, 0x2A},
        {0x3F1F, 0xFF, kBackdrop, -1, 15, 0x3F},  // six bits kept
        {0x3F25, 0x11, kBackdrop, 5, -1, 0x11},   // $3F20-$3FFF mirror
        {0x3F04, 0x30, kBackdrop, -1, -1, 0},     // overwritten at once
        {0x3F14, 0x30, kBackdrop, -1, -1, 0},
        {0x3F3C, 0x30, kBackdrop, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.addr);
        // Starts over with a new machine and fresh palettes, since rows that do not write the
        // backdrop expect the original one.
        SetUp();
        SetAddress(c.addr);
        Write(0x2007, c.data);
        EXPECT_EQ(bgPalette[0], c.backdrop);
        // Checked for every row: a write to a colour 0 other than the backdrop's own two addresses
        // must leave no trace, and a backdrop write must reach all eight entries.
        for (int i : {4, 8, 12}) EXPECT_EQ(bgPalette[i], c.backdrop) << i;
        for (int i : {0, 4, 8, 12}) EXPECT_EQ(spritePalette[i], c.backdrop) << i;
        if (c.bgIndex >= 0) {
            EXPECT_EQ(bgPalette[c.bgIndex], c.stored);
        }
        if (c.spIndex >= 0) {
            EXPECT_EQ(spritePalette[c.spIndex], c.stored);
        }
    }
}

TEST_F(PpuTest, PaletteReadsFollowTheMirrors) {
    SetAddress(0x3F00);
    Write(0x2007, 0x21);
    SetAddress(0x3F04);
    // This write must be lost: the later reads at $3F04 and its mirrors return the backdrop 0x21,
    // not 0x30.
    Write(0x2007, 0x30);
    SetAddress(0x3F16);
    Write(0x2007, 0x1A);
    struct Case {
        uint16_t addr;
        uint8_t value;
    } cases[] = {{0x3F04, 0x21}, {0x3F10, 0x21}, {0x3F14, 0x21}, {0x3F16, 0x1A}, {0x3F36, 0x1A}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addr);
        SetAddress(c.addr);
        EXPECT_EQ(Read(0x2007), c.value);
    }
}

TEST_F(PpuTest, VsPaletteTranslation) {
    struct Case {
        int32_t vsMode, index;
        uint8_t written, stored;
    } cases[] = {
        {1, 0, 0x00, 0x35}, {1, 0, 0x01, 0x01},  // entry $FF keeps the colour
        {1, 0, 0x3F, 0x3F}, {1, 1, 0x00, 0x00}, {1, 2, 0x0F, 0x30},  // $F0 & $3F
        {1, 3, 0x3B, 0x20},                                            // $60 & $3F
        {1, 0, 0x40, 0x35},  // the written byte is cut to six bits first
        {0, 0, 0x00, 0x00},  // VS mode off
        {1, -1, 0x00, 0x00}, // no palette chosen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.index << " " << int(c.written));
        m->ppu.vsMode = c.vsMode;
        m->ppu.vsPaletteIndex = c.index;
        // Entry 1 is used because it is an ordinary colour, not one of those tied to the backdrop.
        SetAddress(0x3F01);
        Write(0x2007, c.written);
        EXPECT_EQ(bgPalette[1], c.stored);
    }
}

// Every entry of the five tables as games write them: $FF keeps the colour,
// any other entry gives its low six bits.
TEST_F(PpuTest, VsPaletteTablesWhole) {
    const char* const tables[kVsPaletteCount] = {
        "35 FF 16 22 1C FF FF 15 FF 00 27 05 04 27 08 30 21 FF FF 29 3C FF 36 12 FF 2B FF FF FF FF FF 01 "
        "FF 31 FF 2A 2C 0C FF FF FF 07 34 06 13 FF 26 0F FF 19 10 0A FF FF FF 17 FF 11 09 FF FF 25 18 FF",
        "FF 27 18 FF 3A 25 FF 31 16 13 38 34 20 23 31 1A FF 21 06 FF 1B 29 FF 22 FF 24 FF FF FF 08 FF 03 "
        "FF 36 26 33 11 FF 10 02 14 FF 00 09 12 0F FF 30 FF FF 2A 17 0C 01 15 19 FF 2C 07 37 FF 05 FF FF",
        "FF FF FF 10 1A 30 31 09 01 0F 36 08 15 FF FF F0 22 1C FF 12 19 18 17 FF 00 FF FF 02 16 06 FF 35 "
        "23 FF 8B F7 FF 27 26 20 29 FF 21 24 11 FF EF FF 2C FF FF FF 07 F9 28 FF 0A FF 32 37 13 FF FF 0C",
        "18 FF 1C 89 0F FF 01 17 10 0F 2A FF 36 37 1A FF 25 FF 12 FF 0F FF FF 26 FF FF 22 FF FF 0F 3A 21 "
        "05 0A 07 C2 13 FF 00 15 0C FF 11 FF FF 38 FF FF FF FF 08 16 FF FF 30 3C 0F 27 FF 60 29 FF 30 09",
        "35 FF 16 22 1C 09 FF 15 20 00 27 05 04 28 08 30 21 FF FF 29 3C FF 36 12 FF 2B FF FF FF FF FF 01 "
        "FF 31 FF 2A 2C 0C 1B FF FF 07 34 06 FF 25 26 0F FF 19 10 0A FF FF FF 17 FF 11 1A FF 38 FF 18 3A",
    };
    for (int t = 0; t < kVsPaletteCount; t++) {
        std::istringstream in(tables[t]);
        for (int c = 0; c < 64; c++) {
            SCOPED_TRACE(::testing::Message() << "table " << t << " colour " << c);
            unsigned entry = 0;
            // Stops the test if a table string holds fewer than 64 entries, instead of comparing
            // against leftover values.
            ASSERT_TRUE(in >> std::hex >> entry);
            m->ppu.vsMode = 1;
            m->ppu.vsPaletteIndex = t;
            SetAddress(0x3F01);
            Write(0x2007, static_cast<uint8_t>(c));
            // 0xFF has to be tested before the mask is applied, since its low six bits alone would
            // turn every such colour into 0x3F.
            EXPECT_EQ(bgPalette[1], entry == 0xFF ? c : (entry & 0x3F));
        }
    }
    // Past the last table nothing is translated.
    m->ppu.vsPaletteIndex = kVsPaletteCount;
    SetAddress(0x3F01);
    Write(0x2007, 0x05);
    EXPECT_EQ(bgPalette[1], 0x05);
}

TEST_F(PpuTest, VsStatusValueSwapsControlAndMask) {
    m->ppu.vsMode = 1;
    m->ppu.vsStatusValue = 0x1B;
    // With a VS status value present the byte lands in the mask register, and control stays 0.
    Write(0x2000, 0x1E);
    EXPECT_EQ(ppuRegs[1], 0x1E);
    EXPECT_EQ(ppuRegs[0], 0x00);
    Write(0x2001, 0x92);
    EXPECT_EQ(ppuRegs[0], 0x92);
    // The effects move with the swap: the low two bits of 0x92 select name table 2, and so reach
    // T, although the write went to $2001.
    EXPECT_EQ(loopyT, 0x0800);

    m->ppu.vsStatusValue = 0;  // VS mode alone does not swap
    Write(0x2000, 0x01);
    EXPECT_EQ(ppuRegs[0], 0x01);
}

TEST_F(PpuTest, NmiOnEnableInsideVBlank) {
    // The request needs bit 7 of control to go from 0 to 1 while bit 7 of status is set. The other
    // bits play no part, as the last row shows.
    struct Case {
        uint8_t status, oldCtrl, written;
        bool nmi;
    } cases[] = {
        {0x80, 0x00, 0x80, true},
        {0x80, 0x80, 0x80, false},  // already enabled
        {0x00, 0x00, 0x80, false},  // outside vertical blank
        {0x80, 0x00, 0x7F, false},
        {0xC0, 0x10, 0x90, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.status) << " " << int(c.oldCtrl) << " " << int(c.written));
        // Stored directly, because setting up through $2000 could itself raise the interrupt. The
        // request is also cleared for each row, or a hit in one would carry into the next.
        ppuRegs[0] = c.oldCtrl;
        ppuRegs[2] = c.status;
        m->cpu.irqRequest = 0;
        Write(0x2000, c.written);
        EXPECT_EQ((m->cpu.irqRequest & kIrqNmi) != 0, c.nmi);
        EXPECT_EQ(ppuRegs[0], c.written);
    }
}

TEST_F(PpuTest, SpriteMemoryPort) {
    // Gives every byte a value of its own, so a read from the wrong sprite address cannot match by
    // chance.
    for (int i = 0; i < 256; i++) spriteRam[i] = static_cast<uint8_t>(i ^ 0xA5);
    Write(0x2003, 0xFE);
    // A read moves the sprite address on, just as a write does, and it wraps from 0xFF to 0x00.
    EXPECT_EQ(Read(0x2004), 0xFE ^ 0xA5);
    EXPECT_EQ(ppuRegs[3], 0xFF);
    EXPECT_EQ(Read(0x2004), 0xFF ^ 0xA5);
    EXPECT_EQ(ppuRegs[3], 0x00);  // wraps

    Write(0x2003, 0x10);
    Write(0x2004, 0x11);
    Write(0x2004, 0x22);
    EXPECT_EQ(spriteRam[0x10], 0x11);
    EXPECT_EQ(spriteRam[0x11], 0x22);
    EXPECT_EQ(ppuRegs[3], 0x12);
}

TEST_F(PpuTest, SpriteDmaCopiesAPageFromTheBus) {
    // Page number 0x07 stands for the high address byte, so the copy takes 0x0700 to 0x07FF.
    for (int i = 0; i < 256; i++) ppu_test::busMemory[0x0700 + i] = static_cast<uint8_t>(i * 3);
    ppuRegs[3] = 0x40;  // the copy always starts at sprite byte 0
    m->ppu.SpriteDma(0x07);
    for (int i = 0; i < 256; i++) ASSERT_EQ(spriteRam[i], static_cast<uint8_t>(i * 3)) << i;
}

TEST_F(PpuTest, ResetClearsLatchesAndBuffers) {
    // Everything that reset must change is first given a different value, so a field it misses
    // would be noticed.
    m->ppu.chrLatchMode = m->ppu.extendedFetchMode = m->ppu.liveAddressMode = 1;
    ppuRegs[0] = 0xFF;
    ppuRegs[1] = 0xFF;
    ppuRegs[2] = 0xE0;
    ppuRegs[3] = 0x44;
    ppuToggle = 1;
    ppuReadBuffer = 0;
    loopyT = loopyV = 0x7FFF;
    loopyX = 7;
    m->ppu.fineY = 7;
    m->ppu.lineFineX = 7;
    std::memset(m->screen, 1, sizeof m->screen);
    std::memset(m->attributes, 1, sizeof m->attributes);

    m->ppu.Reset();

    EXPECT_EQ(m->ppu.chrLatchMode | m->ppu.extendedFetchMode | m->ppu.liveAddressMode, 0u);
    EXPECT_EQ(ppuRegs[0], 0);
    EXPECT_EQ(ppuRegs[1], 0);
    EXPECT_EQ(ppuRegs[2], 0xE0);  // status and sprite address survive
    EXPECT_EQ(ppuRegs[3], 0x44);
    EXPECT_EQ(ppuToggle, 0);
    EXPECT_EQ(ppuReadBuffer, 0xFF);
    EXPECT_EQ(loopyT | loopyV | loopyX | m->ppu.fineY | m->ppu.lineFineX, 0);
    for (int i = 0; i < kScreenBytes; i++) ASSERT_EQ(m->screen[i], 0x3F) << i;
    for (int i = 0; i < kScreenLines; i++) ASSERT_EQ(m->attributes[i], 0) << i;
}

TEST_F(PpuTest, ResetAndFrameStartWithoutBuffers) {
    // Null buffers are allowed: reset, frame start and line drawing then skip the output but keep
    // their register effects.
    m->ppu.SetScreenBuffers(nullptr, nullptr);
    m->ppu.Reset();
    m->ppu.FrameStart();
    // A line drawn without a buffer still reports the sprite-0 hit.
    FillNameTable(0, kSolid1Tile);
    PutSprite(0, 0, kSolid1Tile, 0, 40);
    ppuRegs[1] = 0x1E;
    m->ppu.DrawLine(1, 1, 1);
    m->ppu.DrawLine(250, 1, 1);
    EXPECT_EQ(ppuRegs[2] & 0x40, 0x40);
}

// ---------------------------------------------------------------------------
// Frame-loop operations.

TEST_F(PpuTest, NextLineStepsFineAndCoarseY) {
    // V holds fine Y in bits 12-14, the name table in bits 10-11, coarse Y in bits 5-9 and coarse
    // X in bits 0-4. 0x73A0 is fine Y 7 in row 29: both return to 0 and bit 11 flips, giving
    // 0x0800. From row 31 the wrap leaves bit 11 alone, so 0x7FE0 gives 0x0C00.
    struct Case {
        uint16_t v, next;
    } cases[] = {
        {0x0000, 0x1000}, {0x6345, 0x7345},
        {0x7000, 0x0020},                    // fine Y 7 -> coarse Y + 1
        {0x73A0, 0x0800},  // row 29 wraps and toggles the table
        {0x7BA3, 0x0003},
        {0x73E0, 0x0000},                    // row 31 wraps without toggling
        {0x7FE0, 0x0C00},
    };
    // Background alone counts as rendering here; the next test shows the same for sprites alone.
    ppuRegs[1] = 0x08;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        loopyV = c.v;
        m->ppu.NextLine();
        EXPECT_EQ(loopyV, c.next);
        EXPECT_EQ(m->ppu.fineY, (c.next >> 12) & 7);
    }
    ppuRegs[1] = 0x00;  // not rendering: nothing moves
    loopyV = 0x1234;
    m->ppu.NextLine();
    EXPECT_EQ(loopyV, 0x1234);
}

TEST_F(PpuTest, LineStartReloadsHorizontalBits) {
    ppuRegs[1] = 0x10;
    loopyV = 0x7BFF;
    loopyT = 0x0415;
    loopyX = 6;
    m->ppu.LineStart();
    // Only bits 0-4 and 10 come from T. 0x7BFF without them is 0x7BE0, and 0x0415 added makes
    // 0x7FF5.
    EXPECT_EQ(loopyV, 0x7FF5);
    EXPECT_EQ(m->ppu.lineFineX, 6);
    EXPECT_EQ(m->ppu.fineY, 7);
    // The board is given the name-table address, without the fine Y bits: 0x2000 plus the low
    // twelve bits of V.
    EXPECT_EQ(m->board.Values(HookEvent::kPpuAddress), std::vector<int>{0x2FF5});

    ppuRegs[1] = 0x00;
    loopyT = 0;
    m->ppu.LineStart();
    EXPECT_EQ(loopyV, 0x7FF5);
    // Still the single event from before: with rendering off the board hears nothing.
    EXPECT_EQ(m->board.events.size(), 1u);
}

TEST_F(PpuTest, FrameStartCopiesTheLatchAndBlanksRowZero) {
    std::memset(m->screen, 0, sizeof m->screen);
    m->attributes[0] = 0x87;
    loopyT = 0x5432;
    loopyX = 3;
    ppuRegs[1] = 0x08;
    m->ppu.FrameStart();
    EXPECT_EQ(loopyV, 0x5432);
    EXPECT_EQ(m->ppu.lineFineX, 3);
    EXPECT_EQ(m->ppu.fineY, 5);
    for (int i = 0; i < kScreenPitch; i++) ASSERT_EQ(m->screen[i], 0x3F) << i;
    // The fill stops at the end of row 0; the next row still holds the test's zeros.
    EXPECT_EQ(m->screen[kScreenPitch], 0);
    EXPECT_EQ(m->attributes[0], 0);

    ppuRegs[1] = 0x00;
    loopyT = 0x0001;
    m->ppu.FrameStart();
    // With rendering off the new latch value is not taken over.
    EXPECT_EQ(loopyV, 0x5432);
}

TEST_F(PpuTest, VerticalBlankFlags) {
    // Sprite-0 hit and overflow are both set beforehand, to show that the start adds only bit 7
    // and the end removes bits 7 and 6.
    ppuRegs[2] = 0x60;
    m->ppu.VBlankStart();
    EXPECT_EQ(ppuRegs[2], 0xE0);
    m->ppu.VBlankEnd();
    EXPECT_EQ(ppuRegs[2], 0x20);  // overflow stays
}

TEST_F(PpuTest, Sprite0LineTest) {
    struct Case {
        uint8_t mask, ctrl, status;
        int line;
        int expect;
    } cases[] = {
        {0x18, 0x00, 0x00, 20, 0}, {0x18, 0x00, 0x00, 21, 1}, {0x18, 0x00, 0x00, 28, 1},
        {0x18, 0x00, 0x00, 29, 0}, {0x18, 0x20, 0x00, 36, 1}, {0x18, 0x20, 0x00, 37, 0},
        {0x10, 0x00, 0x00, 21, 0},  // background off
        {0x08, 0x00, 0x00, 21, 0},  // sprites off
        {0x18, 0x00, 0x40, 21, 0},  // hit already seen
    };
    PutSprite(0, 20, 0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ppuRegs[0] = c.ctrl;
        ppuRegs[1] = c.mask;
        ppuRegs[2] = c.status;
        EXPECT_EQ(m->ppu.IsSprite0Line(c.line), c.expect);
    }
}

TEST_F(PpuTest, OverflowFlagCountsEightSprites) {
    struct Case {
        int sprites;
        uint8_t mask, ctrl;
        int line;
        bool overflow;
    } cases[] = {
        {7, 0x18, 0x00, 51, false}, {8, 0x18, 0x00, 51, true}, {9, 0x18, 0x00, 51, true},
        {8, 0x08, 0x00, 51, false},                            // sprites off
        {8, 0x18, 0x00, 59, false}, {8, 0x18, 0x20, 59, true},  // 8x16 reach
        {8, 0x18, 0x00, 50, false},
    };
    for (const Case& c : cases) {
        // A skipped line must give the same flag as a drawn one, since games can depend on it
        // whether or not the frame is shown.
        for (int skipped = 0; skipped < 2; skipped++) {
            SCOPED_TRACE(::testing::Message() << c.sprites << " at " << c.line << (skipped ? " skipped" : " drawn"));
            HideAllSprites();
            // Uses every third slot, so the count has to search past the first eight entries: the
            // ninth sprite sits in slot 24.
            for (int s = 0; s < c.sprites; s++) PutSprite(s * 3, 50, 0, 0, s * 20);
            ppuRegs[0] = c.ctrl;
            ppuRegs[1] = c.mask;
            ppuRegs[2] = 0x20;  // a stale flag is cleared first
            if (skipped)
                m->ppu.SkipLine(c.line);
            else
                m->ppu.DrawLine(c.line, 0, 1);
            EXPECT_EQ((ppuRegs[2] & 0x20) != 0, c.overflow);
        }
    }
}

TEST_F(PpuTest, SkipLineIgnoresLinesBelowThePicture) {
    HideAllSprites();
    for (int s = 0; s < 8; s++) PutSprite(s, 235, 0, 0, 0);
    ppuRegs[1] = 0x10;
    m->ppu.SkipLine(240);
    EXPECT_EQ(ppuRegs[2] & 0x20, 0);
    m->ppu.SkipLine(239);
    EXPECT_EQ(ppuRegs[2] & 0x20, 0x20);
}

// ---------------------------------------------------------------------------
// Background.

TEST_F(PpuTest, HorizontalScrollAcrossNameTables) {
    FillNameTable(0, kEdgeTile);
    FillNameTable(1, kSolid3Tile);
    Scroll(30 * 8 + 3, 0);  // coarse X 30, fine X 3
    Write(0x2001, 0x0A);
    DrawFirstLine();
    // Screen x shows tile-space x + 3: columns 30 and 31 of table 0, then
    // table 1.
    struct Case {
        // Screen x 4 is tile-space 7, the last pixel of column 30, and x 5 is the first pixel of
        // column 31. From x 13, tile-space 16, the solid tiles of table 1 take over.
        int x;
        uint8_t pixel;
    } cases[] = {
        {0, kBackdrop}, {3, kBackdrop}, {4, Bg(0, 2)}, {5, Bg(0, 1)}, {6, kBackdrop},
        {12, Bg(0, 2)}, {13, Bg(0, 3)}, {100, Bg(0, 3)}, {255, Bg(0, 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(m->Pixel(1, c.x), c.pixel) << c.x;
}

TEST_F(PpuTest, FineScrollFillsTheMarginsNotTheNeighbours) {
    FillNameTable(0, kSolid3Tile);
    FillNameTable(1, kSolid3Tile);
    for (int fineX : {0, 7}) {
        SCOPED_TRACE(fineX);
        // Filled with a value that the tiles do not use, so that any stray write in the row or in
        // the next one is visible.
        std::memset(m->screen, 0x3F, sizeof m->screen);
        Scroll(static_cast<uint8_t>(fineX), 0);
        Write(0x2001, 0x0A);
        DrawFirstLine();
        const uint8_t* row = m->Row(1);
        // 33 tiles of 8 pixels make 264, and they start fineX pixels left of the picture. The
        // extra tile fills the gap that fine scroll opens on the right.
        for (int i = kScreenLeft - fineX; i < kScreenLeft - fineX + 264; i++) ASSERT_EQ(row[i], Bg(0, 3)) << i;
        for (int i = 0; i < kScreenLeft - fineX; i++) ASSERT_EQ(row[i], 0x3F) << i;
        for (int i = kScreenLeft - fineX + 264; i < kScreenPitch; i++) ASSERT_EQ(row[i], 0x3F) << i;
        for (int i = 0; i < kScreenPitch; i++) ASSERT_EQ(m->Row(2)[i], 0x3F) << i;
    }
}

TEST_F(PpuTest, VerticalScrollUsesFineYAndWrapsTheTable) {
    SetMirroring(kMirrorHorizontal);  // tables 0/1 and 2/3 differ
    FillNameTable(0, kDiagonalTile);
    // Tables 0 and 2 need separate memory here; if they shared it, this fill would wipe out the
    // diagonal tiles.
    FillNameTable(2, kSolid3Tile);
    Scroll(0, 29 * 8 + 5);  // row 29, fine Y 5
    Write(0x2001, 0x0A);
    StartFrame();  // line 0 steps to fine Y 6
    DrawLines(1, 3);
    EXPECT_EQ(m->Pixel(1, 6), Bg(0, 1));  // diagonal row 6
    EXPECT_EQ(m->Pixel(1, 5), kBackdrop);
    EXPECT_EQ(m->Pixel(1, 14), Bg(0, 1));
    EXPECT_EQ(m->Pixel(2, 7), Bg(0, 1));  // row 7
    EXPECT_EQ(m->Pixel(2, 6), kBackdrop);
    EXPECT_EQ(m->Pixel(3, 0), Bg(0, 3));  // row 0 of table 2
}

TEST_F(PpuTest, AttributeQuadrants) {
    FillNameTable(0, kSolid1Tile);
    // One attribute byte covers 32 by 32 pixels, two bits for each 16 by 16 quarter. 0xE4 holds 0,
    // 1, 2 and 3 from the lowest pair up, so each quarter shows its own palette.
    NameTable(0)[0x3C0] = 0xE4;  // top-left 0, top-right 1, bottom-left 2, bottom-right 3
    NameTable(0)[0x3C1] = 0x03;
    NameTable(0)[0x3C8] = 0x40;  // next block row: bottom-left 1
    Write(0x2001, 0x0A);
    StartFrame();
    DrawLines(1, 48);
    struct Case {
        int line, x, palette;
    } cases[] = {
        {1, 0, 0},   {1, 15, 0},  {1, 16, 1},  {1, 31, 1},  {1, 32, 3},
        {17, 0, 2},  {17, 15, 2}, {17, 16, 3}, {31, 31, 3}, {17, 32, 0},
        {33, 0, 0},  {48, 0, 0},  {48, 16, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(m->Pixel(c.line, c.x), Bg(c.palette, 1)) << c.line << "," << c.x;
}

TEST_F(PpuTest, BackgroundPatternTableSelect) {
    FillNameTable(0, 5);
    FillTile(0x0050, 0xFF, 0x00);  // tile 5 at $0000: colour 1
    FillTile(0x1050, 0x00, 0xFF);  // tile 5 at $1000: colour 2
    Write(0x2001, 0x0A);
    DrawFirstLine();
    EXPECT_EQ(m->Pixel(1, 0), Bg(0, 1));
    // Bit 4 of control moves the background to the $1000 table; the tile number stays 5.
    Write(0x2000, 0x10);
    DrawFirstLine();
    EXPECT_EQ(m->Pixel(1, 0), Bg(0, 2));
}

TEST_F(PpuTest, BackgroundOffFillsTheRowWithTheBackdrop) {
    FillNameTable(0, kSolid3Tile);
    bgPalette[0] = 0x2D;
    Write(0x2001, 0x00);
    m->ppu.DrawLine(1, 1, 1);
    // The whole pitch is checked, margins included, and 0x2D is used because it is neither the
    // usual backdrop nor the value of a cleared row.
    for (int i = 0; i < kScreenPitch; i++) ASSERT_EQ(m->Row(1)[i], 0x2D) << i;
}

TEST_F(PpuTest, LeftColumnMasks) {
    FillNameTable(0, kSolid1Tile);
    struct Case {
        // Mask bits 1 and 2 show background and sprites in the left eight pixels; bits 3 and 4
        // turn them on as a whole. With leftClip 0 the first two are ignored, so 0x18 shows both.
        int leftClip;
        uint8_t mask;
        bool sprite;  // a sprite over pixels 0-7
        uint8_t at0;  // pixel 0-7
    } cases[] = {
        {1, 0x1E, true, Spr(0, 3)},   // both shown
        {1, 0x1C, true, Spr(0, 3)},   // background hidden, sprite shown
        {1, 0x1A, true, Bg(0, 1)},    // sprite hidden
        {1, 0x18, true, kBackdrop},   // both hidden
        {0, 0x18, true, Spr(0, 3)},   // the setting off shows everything
        {1, 0x18, false, kBackdrop},  // background hidden with nothing over it
        {1, 0x0A, false, Bg(0, 1)},
        {1, 0x08, false, kBackdrop},
        {0, 0x18, false, Bg(0, 1)},   // the setting off shows the background too
        {0, 0x08, false, Bg(0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.leftClip << " " << int(c.mask) << " " << c.sprite);
        HideAllSprites();
        if (c.sprite) PutSprite(0, 0, kSolid3Tile, 0, 0);
        Write(0x2001, c.mask);
        DrawFirstLine(1, c.leftClip);
        for (int x = 0; x < 8; x++) EXPECT_EQ(m->Pixel(1, x), c.at0) << x;
        // Pixel 8 lies outside the column and never changes.
        EXPECT_EQ(m->Pixel(1, 8), Bg(0, 1));
    }
    // Hidden background still hides a sprite behind it.
    PutSprite(0, 0, kSolid3Tile, 0x20, 0);
    Write(0x2001, 0x1C);
    DrawFirstLine();
    // The solid sprite does not come through even though the mask allows it. Priority is settled
    // against the real background, and the column is blanked only after that.
    EXPECT_EQ(m->Pixel(1, 0), kBackdrop);
}

TEST_F(PpuTest, LineAttributesCarryEmphasisAndGreyscale) {
    struct Case {
        // Mask bits 5-7 become attribute bits 0-2 and the greyscale bit 0 becomes bit 7. 0x49 has
        // bits 0 and 6 set, which gives 0x80 and 0x02, so 0x82.
        uint8_t mask, attribute;
    } cases[] = {{0x00, 0x00}, {0x01, 0x80}, {0x20, 0x01}, {0xE0, 0x07}, {0x49, 0x82}, {0xFF, 0x87}};
    FillNameTable(0, kSolid3Tile);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mask));
        ppuRegs[1] = c.mask;
        m->ppu.DrawLine(7, 1, 1);
        EXPECT_EQ(m->attributes[7], c.attribute);
    }
    // Greyscale changes the attribute, not the stored colour numbers.
    ppuRegs[1] = 0x0B;
    m->ppu.DrawLine(7, 1, 1);
    EXPECT_EQ(m->Pixel(7, 20), Bg(0, 3));
}

TEST_F(PpuTest, PaletteBytesAreCutToSixBitsOnOutput) {
    FillNameTable(0, kSolid1Tile);
    // Placed directly, because a write through $2007 would have been cut to six bits already. The
    // mask on output makes 0xC5 come out as 0x05.
    bgPalette[1] = 0xC5;  // as a loaded state might hold
    Write(0x2001, 0x0A);
    DrawFirstLine();
    EXPECT_EQ(m->Pixel(1, 0), 0x05);
}

// ---------------------------------------------------------------------------
// Sprites.

TEST_F(PpuTest, EightByEightSpriteRowsAndFlips) {
    HideAllSprites();
    Write(0x2001, 0x14);  // sprites only, left column shown
    // Tile 7 of the $1000 table as a diagonal, so colour 1 shows at pixel r of pattern row r. Row
    // 0 has an extra colour 2 pixel at its right end, which moves to the left under a horizontal
    // flip.
    for (int r = 0; r < 8; r++) SetRow(0x1070, r, static_cast<uint8_t>(0x80 >> r), r == 0 ? 0x01 : 0);
    struct Case {
        uint8_t ctrl, attr;
        // A vertical flip reads pattern row 7 - r, a horizontal one puts pixel p at 7 - p. With
        // both and r 2, row 5 has its pixel at 5, which lands on 2.
        int r;      // sprite row (line - Y - 1)
        int pixel;  // offset of colour 1 in the row
    } cases[] = {
        {0x08, 0x00, 0, 0}, {0x08, 0x00, 5, 5},
        {0x08, 0x80, 0, 7}, {0x08, 0x80, 7, 0},  // vertical flip
        {0x08, 0x40, 2, 5},                      // horizontal flip
        {0x08, 0xC0, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.attr) << " r" << c.r);
        Write(0x2000, c.ctrl);
        PutSprite(0, 40, 7, c.attr | 2, 100);
        const int line = 41 + c.r;
        std::memset(m->Row(line), 0x3F, kScreenPitch);
        m->ppu.DrawLine(line, 1, 1);
        for (int k = 0; k < 8; k++) {
            // Pattern row 0 also has colour 2 at its last pixel.
            const int patternRow = (c.attr & 0x80) ? 7 - c.r : c.r;
            const bool rowZeroCorner = patternRow == 0 && k == ((c.attr & 0x40) ? 0 : 7);
            const uint8_t expect = k == c.pixel ? Spr(2, 1) : rowZeroCorner ? Spr(2, 2) : kBackdrop;
            EXPECT_EQ(m->Pixel(line, 100 + k), expect) << k;
        }
        // The pixels on either side show that the sprite is exactly eight wide.
        EXPECT_EQ(m->Pixel(line, 99), kBackdrop);
        EXPECT_EQ(m->Pixel(line, 108), kBackdrop);
    }
}

TEST_F(PpuTest, SpritePatternTableSelectIn8x8Mode) {
    HideAllSprites();
    Write(0x2001, 0x14);
    FillTile(0x0090, 0xFF, 0x00);
    FillTile(0x1090, 0x00, 0xFF);
    PutSprite(0, 10, 9, 0, 50);
    // Control bit 3 picks the sprite table in this size. Tile 9 has colour 1 in the first table
    // and colour 2 in the second.
    Write(0x2000, 0x00);
    m->ppu.DrawLine(11, 1, 1);
    EXPECT_EQ(m->Pixel(11, 50), Spr(0, 1));
    Write(0x2000, 0x08);
    m->ppu.DrawLine(11, 1, 1);
    EXPECT_EQ(m->Pixel(11, 50), Spr(0, 2));
}

TEST_F(PpuTest, TallSpritesTakeTheirHalvesAndFlips) {
    HideAllSprites();
    Write(0x2001, 0x14);
    Write(0x2000, 0x28);  // 8x16; the 8x8 table bit must not matter
    // Tile 5: odd, so the $1000 table, tiles 4 (top) and 5 (bottom).
    for (int r = 0; r < 8; r++) {
        SetRow(0x1040, r, static_cast<uint8_t>(0x80 >> r), 0);  // top: colour 1 at pixel r
        SetRow(0x1050, r, 0, static_cast<uint8_t>(0x80 >> r));  // bottom: colour 2 at pixel r
    }
    // Tile 4 in the $0000 table, for the even case.
    for (int r = 0; r < 8; r++) {
        // SetUp filled this tile with colour 1, so it is emptied before its first row is given
        // colour 3.
        SetRow(0x0040, r, 0, 0);
        SetRow(0x0050, r, 0, 0);
    }
    SetRow(0x0040, 0, 0xFF, 0xFF);
    struct Case {
        // The vertical flip works over all 16 rows and so swaps the halves as well. For 0xC0 and r
        // 9 the source is row 6 of the top tile, pixel 6, which the horizontal flip moves to 1:
        // colour 1. A pixel of -1 expects the colour in all eight places.
        int tile, attr, r;
        int pixel, colour;
    } cases[] = {
        {5, 0x00, 0, 0, 1},  {5, 0x00, 7, 7, 1},  {5, 0x00, 8, 0, 2},  {5, 0x00, 15, 7, 2},
        {5, 0x80, 0, 7, 2},  {5, 0x80, 7, 0, 2},  {5, 0x80, 8, 7, 1},  {5, 0x80, 15, 0, 1},
        {5, 0x40, 9, 6, 2},  {5, 0xC0, 9, 1, 1},
        {4, 0x00, 0, -1, 3},  // even tile: $0000 table, solid first row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tile << " " << c.attr << " r" << c.r);
        PutSprite(0, 60, c.tile, c.attr, 30);
        const int line = 61 + c.r;
        m->ppu.DrawLine(line, 1, 1);
        for (int k = 0; k < 8; k++) {
            const uint8_t expect = (c.pixel < 0 || k == c.pixel) ? Spr(0, c.colour) : kBackdrop;
            EXPECT_EQ(m->Pixel(line, 30 + k), expect) << k;
        }
    }
    // Line 77 is below the 16 rows.
    PutSprite(0, 60, 5, 0, 30);
    m->ppu.DrawLine(77, 1, 1);
    EXPECT_EQ(m->Pixel(77, 30), kBackdrop);
}

TEST_F(PpuTest, SpritePriority) {
    FillNameTable(0, kSolid1Tile);
    NameTable(0)[3] = kEmptyTile;  // transparent column at x 24-31
    NameTable(0)[6] = kEmptyTile;  // and at x 48-55
    HideAllSprites();
    PutSprite(0, 0, kSolid3Tile, 0x20, 20);  // behind, straddles columns 2 and 3
    PutSprite(1, 0, kSolid3Tile, 0x01, 40);  // in front
    PutSprite(2, 0, kSolid3Tile, 0x22, 44);  // behind, under sprite 1 and the gap
    // Sprite 3 in front but under sprite 0: sprite 0 wins even where it
    // is hidden behind the background.
    PutSprite(3, 0, kSolid3Tile, 0x03, 20);
    Write(0x2001, 0x1E);
    DrawFirstLine();
    struct Case {
        // At x 20 to 23 sprite 0 first beats sprite 3 and then loses to the opaque background, so
        // the tile shows and not Spr(3, 3). From x 24 the background is transparent and sprite 0
        // appears. Sprite 2 is seen only from x 48, where sprite 1 ends and the second gap begins.
        int x;
        uint8_t pixel;
    } cases[] = {
        {19, Bg(0, 1)},  {20, Bg(0, 1)},  {23, Bg(0, 1)},  {24, Spr(0, 3)}, {27, Spr(0, 3)},
        {28, kBackdrop}, {40, Spr(1, 3)}, {47, Spr(1, 3)}, {48, Spr(2, 3)}, {51, Spr(2, 3)},
        {52, kBackdrop}, {56, Bg(0, 1)},
    };
    for (const Case& c : cases) EXPECT_EQ(m->Pixel(1, c.x), c.pixel) << c.x;
}

TEST_F(PpuTest, SpritePastX248DrawsIntoTheRightMargin) {
    HideAllSprites();
    PutSprite(0, 30, kSolid3Tile, 0, 250);
    Write(0x2001, 0x14);
    // Clears two rows, so that pixels running past the end of row 31 into the next would be found.
    std::memset(m->Row(31), 0x3F, 2 * kScreenPitch);
    m->ppu.DrawLine(31, 1, 1);
    // x 250 to 257 passes the last picture column, 255. The row has room for it, and the sprite is
    // neither cut nor wrapped to the left.
    for (int k = 0; k < 8; k++) EXPECT_EQ(m->Row(31)[kScreenLeft + 250 + k], Spr(0, 3)) << k;
    EXPECT_EQ(m->Row(31)[kScreenLeft + 258], kBackdrop);
    for (int i = 0; i < kScreenPitch; i++) ASSERT_EQ(m->Row(32)[i], 0x3F) << i;
}

TEST_F(PpuTest, SpriteLimit) {
    HideAllSprites();
    // Placed 16 pixels apart, so no sprite covers another and each sample shows whether its sprite
    // was drawn.
    for (int s = 0; s < 10; s++) PutSprite(s, 70, kSolid3Tile, s & 3, s * 16);
    Write(0x2001, 0x14);
    m->ppu.DrawLine(71, 0, 1);  // eight per line
    for (int s = 0; s < 10; s++)
        EXPECT_EQ(m->Pixel(71, s * 16 + 3), s < 8 ? Spr(s & 3, 3) : kBackdrop) << s;
    EXPECT_EQ(ppuRegs[2] & 0x20, 0x20);

    // The setting lifts only the drawing limit; the overflow flag is still raised.
    m->ppu.DrawLine(71, 1, 1);  // all of them
    for (int s = 0; s < 10; s++) EXPECT_EQ(m->Pixel(71, s * 16 + 3), Spr(s & 3, 3)) << s;
    EXPECT_EQ(ppuRegs[2] & 0x20, 0x20);
}

TEST_F(PpuTest, SpritesOffDrawNothing) {
    PutSprite(0, 0, kSolid3Tile, 0, 0);
    // Background on, sprites off. The empty tiles below would let the sprite through if it were
    // drawn.
    Write(0x2001, 0x0E);
    FillNameTable(0, kEmptyTile);
    DrawFirstLine();
    EXPECT_EQ(m->Pixel(1, 0), kBackdrop);
    EXPECT_EQ(m->Pixel(1, 3), kBackdrop);
}

TEST_F(PpuTest, Sprite0Hit) {
    // Background: only column 1 (tile space x 8-15) opaque, plus the first
    // column of table 1 that the 33rd tile fetches.
    FillNameTable(0, kEmptyTile);
    FillNameTable(1, kEmptyTile);
    NameTable(0)[1] = kSolid1Tile;
    // With sprite x 252 the pixels from 256 on meet this column, and the expected hit there comes
    // from beyond the visible picture.
    NameTable(1)[0] = kSolid1Tile;
    FillTile(0x0080, 0x80, 0x00);  // tile 8: one opaque pixel at the left
    struct Case {
        const char* what;
        uint8_t mask;
        // Fine scroll 4 shifts the opaque column from screen x 8 to x 4, which is why the
        // one-pixel sprite at x 4 hits there and misses at scroll 0.
        int fineX;
        int sprite;  // which sprite sits there; the other is parked away
        int tile, attr, x;
        int leftClip;
        bool hit;
    } cases[] = {
        {"opaque over opaque", 0x1E, 0, 0, kSolid3Tile, 0, 4, 1, true},
        {"one pixel at the edge", 0x1E, 0, 0, 8, 0, 15, 1, true},
        {"one pixel just past", 0x1E, 0, 0, 8, 0, 16, 1, false},
        {"transparent sprite", 0x1E, 0, 0, kEmptyTile, 0, 8, 1, false},
        {"background off", 0x16, 0, 0, kSolid3Tile, 0, 8, 1, false},
        {"behind the background", 0x1E, 0, 0, kSolid3Tile, 0x20, 8, 1, true},
        {"sprite 1 never hits", 0x1E, 0, 1, kSolid3Tile, 0, 8, 1, false},
        {"fine scroll moves the background", 0x1E, 4, 0, 8, 0, 4, 1, true},
        {"fine scroll 0 there", 0x1E, 0, 0, 8, 0, 4, 1, false},
        {"in the clipped left column", 0x18, 4, 0, 8, 0, 4, 1, true},
        {"in the right margin", 0x1E, 0, 0, kSolid3Tile, 0, 252, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HideAllSprites();
        PutSprite(c.sprite, 0, c.tile, c.attr, c.x);
        // Sprite 0 is parked over transparent background, so it cannot cause the hit itself.
        if (c.sprite != 0) PutSprite(0, 0, kSolid3Tile, 0, 100);
        // The flag stays set once raised, so it is cleared before each case.
        ppuRegs[2] = 0;
        Scroll(static_cast<uint8_t>(c.fineX), 0);
        Write(0x2001, c.mask);
        DrawFirstLine(1, c.leftClip);
        EXPECT_EQ((ppuRegs[2] & 0x40) != 0, c.hit);
    }
}

TEST_F(PpuTest, Sprite0HitStaysUntilVBlankEnds) {
    FillNameTable(0, kSolid1Tile);
    PutSprite(0, 0, kSolid1Tile, 0, 0);
    Write(0x2001, 0x1E);
    DrawFirstLine();
    EXPECT_EQ(ppuRegs[2] & 0x40, 0x40);
    HideAllSprites();
    // Later lines without any sprite must not withdraw the hit; only the end of vertical blank
    // does.
    DrawLines(2, 5);
    EXPECT_EQ(ppuRegs[2] & 0x40, 0x40);
    m->ppu.VBlankEnd();
    EXPECT_EQ(ppuRegs[2] & 0x40, 0);
}

// ---------------------------------------------------------------------------
// Board hooks and render method 4.

TEST_F(PpuTest, ChrLatchModeReportsEveryPatternFetch) {
    FillNameTable(0, kSolid1Tile);
    FillNameTable(1, kSolid3Tile);
    HideAllSprites();
    PutSprite(5, 0, 9, 0x80, 0);  // row 7 under vertical flip
    Write(0x2000, 0x08);
    Write(0x2001, 0x1E);
    StartFrame();
    // Drops what the frame start reported, leaving just the events of the drawn line.
    m->board.events.clear();
    m->ppu.chrLatchMode = 1;
    DrawLines(1, 1);
    std::vector<int> expect;
    for (int i = 0; i < 32; i++) expect.push_back(kSolid1Tile * 16 + 1);
    expect.push_back(kSolid3Tile * 16 + 1);  // the 33rd tile comes from table 1
    expect.push_back(0x1000 + 9 * 16 + 7);
    EXPECT_EQ(m->board.Values(HookEvent::kChrFetch), expect);

    m->ppu.chrLatchMode = 0;
    m->board.events.clear();
    DrawLines(2, 2);
    EXPECT_TRUE(m->board.Values(HookEvent::kChrFetch).empty());
}

TEST_F(PpuTest, ExtendedFetchTakesTilesFromTheBoard) {
    // Each entry holds the low plane, the high plane and an attribute byte, of which bits 2-3 give
    // the palette: 0x04 means palette 1 and 0xFF palette 3.
    for (int c = 0; c < 32; c++) m->board.extendedTiles[c] = {static_cast<uint8_t>(c == 2 ? 0xF0 : 0x00), 0x0F, 0xFF};
    m->board.extendedTiles[0] = {0xFF, 0x00, 0x04};
    Scroll(31 * 8, 0);  // the walk wraps into table 1 after one tile
    Write(0x2001, 0x0A);
    StartFrame();
    m->board.events.clear();
    m->ppu.extendedFetchMode = 1;
    // Turned on as well to show that tiles supplied by the board produce no pattern-fetch events:
    // none are in the expected list.
    m->ppu.chrLatchMode = 1;
    DrawLines(1, 1);

    std::vector<HookEvent> expect;
    for (int i = 0; i < 33; i++) {
        // The walk begins at column 31 and wraps to 0 after one tile, where the name table changes
        // from 0x2000 to 0x2400. The count i keeps rising and is reported separately from the
        // column.
        const int column = (31 + i) & 31;
        const int table = i == 0 ? 0x2000 : 0x2400;
        expect.push_back({HookEvent::kTileColumn, i});
        expect.push_back({HookEvent::kFetchTile, table | column});  // fine Y is not part of it
    }
    expect.push_back({HookEvent::kPpuAddress, 0x201F});  // LineStart after the line
    EXPECT_EQ(m->board.events, expect);

    // Column 31: planes 0x00/0x0F, attribute 0xFF & 0x0C = palette 3.
    EXPECT_EQ(m->Pixel(1, 0), kBackdrop);
    EXPECT_EQ(m->Pixel(1, 4), Bg(3, 2));
    // Column 0 (x 8-15): colour 1 of palette 1.
    EXPECT_EQ(m->Pixel(1, 8), Bg(1, 1));
    // Column 2 (x 24-31): low 0xF0, high 0x0F.
    EXPECT_EQ(m->Pixel(1, 24), Bg(3, 1));
    EXPECT_EQ(m->Pixel(1, 31), Bg(3, 2));
}

TEST_F(PpuTest, TileModeRunsTheCpuBetweenTiles) {
    FillNameTable(0, kSolid1Tile);
    m->nes.renderMethod = 4;
    Write(0x2001, 0x0A);
    DrawFirstLine();
    // That is 32 calls of 32 each, 1024 for the line. The 33rd tile is fetched but adds no time.
    EXPECT_EQ(ppu_test::advances, std::vector<int>(32, 32));

    ppu_test::advances.clear();
    m->ppu.extendedFetchMode = 1;
    DrawLines(2, 2);
    EXPECT_EQ(ppu_test::advances, std::vector<int>(32, 32));

    ppu_test::advances.clear();
    Write(0x2001, 0x10);  // background off: the line's time in one step
    DrawLines(3, 3);
    EXPECT_EQ(ppu_test::advances, std::vector<int>{1024});

    ppu_test::advances.clear();
    m->nes.renderMethod = 3;
    Write(0x2001, 0x0A);
    DrawLines(4, 4);
    // Other render methods leave the CPU's time to the caller, so drawing a line advances nothing.
    EXPECT_TRUE(ppu_test::advances.empty());
}

TEST_F(PpuTest, LiveAddressFollowsAnAddressWriteMidLine) {
    FillNameTable(0, kSolid1Tile);
    FillNameTable(1, kSolid3Tile);
    m->nes.renderMethod = 4;
    Write(0x2001, 0x0A);
    for (int live = 0; live < 2; live++) {
        SCOPED_TRACE(live);
        m->ppu.liveAddressMode = static_cast<uint32_t>(live);
        Write(0x2000, 0x00);
        // Needed in each pass, because the write made in mid-line leaves its own address in the
        // latch.
        Scroll(0, 0);
        StartFrame();
        const uint16_t startV = loopyV;
        int calls = 0;
        // Before tile 16 the CPU points the PPU at table 1, row 0, fine Y 0.
        ppu_test::onAdvance = [&] {
            // The 16th call falls between tile 15 and tile 16, so tile 15 is already drawn and
            // must keep its old colour in both modes.
            if (++calls == 16) SetAddress(0x2400);
        };
        // Called alone, without NextLine and LineStart, as those would change V before it is
        // compared below.
        m->ppu.DrawLine(1, 1, 1);
        // The function holds references to local variables of this pass, so it must be removed
        // before they go out of scope.
        ppu_test::onAdvance = nullptr;
        EXPECT_EQ(m->Pixel(1, 15 * 8 + 3), Bg(0, 1));
        // Without live mode the line keeps following the address it began with, and the write has
        // no effect on its remaining tiles.
        EXPECT_EQ(m->Pixel(1, 16 * 8 + 3), live ? Bg(0, 3) : Bg(0, 1));
        EXPECT_EQ(m->Pixel(1, 31 * 8 + 3), live ? Bg(0, 3) : Bg(0, 1));
        if (live) {
            EXPECT_EQ(loopyV, startV);  // restored after the 33rd tile
        }
    }
}

TEST_F(PpuTest, IdenticalTilesWithDifferentPalettesStayApart) {
    FillNameTable(0, kSolid1Tile);
    // Tile numbers and rows are the same across the line, so only the palette differs. Pixels
    // reused from the tile before would carry palette 0 past x 16, or palette 1 past x 32, where
    // the next attribute byte begins.
    NameTable(0)[0x3C0] = 0x04;  // columns 2-3 of the first rows: palette 1
    Write(0x2001, 0x0A);
    DrawFirstLine();
    EXPECT_EQ(m->Pixel(1, 15), Bg(0, 1));
    EXPECT_EQ(m->Pixel(1, 16), Bg(1, 1));
    EXPECT_EQ(m->Pixel(1, 32), Bg(0, 1));
}

}  // namespace
