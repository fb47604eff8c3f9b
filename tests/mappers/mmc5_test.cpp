// Board 005 (MMC5): PRG modes and RAM pages, the two CHR sets, the extra RAM
// and the fill table, the background tiles it fetches itself (normal,
// extended attributes, split), the scanline counter, the multiplier, the
// sound registers and the state block.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/apu.h"
#include "core/cpu.h"
#include "core/memory_map.h"
#include "tests/mappers/board_cases.h"

namespace {

using namespace board_test;

// 256 KB PRG (n = 32), 256 KB CHR (256 banks of 1 KB).
const ImageSpec k256 = Img(5, 16, 32);
constexpr int kLast = 31;

const BankCase kPrgCases[] = {
    {"power-on: mode 3, the last bank four times", k256, {}, Prg(kLast, kLast, kLast, kLast, kWorkRam),
     Chr8(0), H},
    {"mode 3: four 8 KB registers", k256, {{0x5114, 0x83}, {0x5115, 0x84}, {0x5116, 0x85}, {0x5117, 0x86}},
     Prg(3, 4, 5, 6), Chr8(0), H},
    {"mode 0: 32 KB from $5117", k256, {{0x5100, 0}, {0x5117, 0x8B}, {0x5114, 0x81}}, Prg(8, 9, 10, 11),
     Chr8(0), H},
    {"mode 1: two 16 KB", k256, {{0x5100, 1}, {0x5115, 0x85}, {0x5117, 0x87}, {0x5116, 0x81}},
     Prg(4, 5, 6, 7), Chr8(0), H},
    {"mode 2: 16 KB and two 8 KB", k256, {{0x5100, 2}, {0x5115, 0x83}, {0x5116, 0x89}, {0x5117, 0x8A}},
     Prg(2, 3, 9, 10), Chr8(0), H},
    {"$5117 never maps RAM", k256, {{0x5117, 0x03}}, Prg(kLast, kLast, kLast, kLast), Chr8(0), H},
    {"RAM at $8000 in mode 3", k256, {{0x5114, 0x02}}, Prg(kWorkRam, kLast, kLast, kLast), Chr8(0), H},
};

TEST(Mapper005Test, PrgModes) {
    for (const BankCase& c : kPrgCases) CheckBankCase(c);
}

TEST(Mapper005Test, RamPagesFollowTheLayout) {
    BoardMachine small(k256);  // layout 0: banks 4-7 are no chip
    EXPECT_EQ(small.nes.saveRamSize, 16384);
    Play(small, {{0x5100, 1}});
    uint8_t* before4 = MemoryMap::cpuPages[4];
    small.Write(0x5115, 0x05);  // RAM banks 4 and 5
    EXPECT_EQ(MemoryMap::cpuPages[4], before4);  // the old pointer stays
    EXPECT_EQ(MemoryMap::cpuPageTypes[4], MemoryMap::kPagePrgRom);
    EXPECT_EQ(MemoryMap::cpuPageTypes[5], MemoryMap::kPagePrgRom);

    BoardMachine two(Game(k256, 0x2B548D75));  // layout 1: banks 4-7 are WRAM bank 1
    EXPECT_EQ(two.nes.saveRamSize, 32768);
    Play(two, {{0x5100, 1}, {0x5115, 0x05}});
    EXPECT_EQ(MemoryMap::cpuPages[4], MemoryMap::workRam + 8192);
    EXPECT_EQ(MemoryMap::cpuPages[5], MemoryMap::workRam + 8192);
    EXPECT_EQ(MemoryMap::cpuPageBanks[4], 1);

    BoardMachine eight(Game(k256, 0xF4120E58));  // layout 2: banks 0-3 each their own
    EXPECT_EQ(eight.nes.saveRamSize, 65536);
    eight.Write(0x5113, 3);
    EXPECT_EQ(MemoryMap::cpuPages[3], MemoryMap::workRam + 3 * 8192);
    eight.Write(0x5113, 5);  // no chip: read-only, pointer kept
    EXPECT_EQ(MemoryMap::cpuPages[3], MemoryMap::workRam + 3 * 8192);
    EXPECT_EQ(MemoryMap::cpuPageTypes[3], MemoryMap::kPagePrgRom);
}

TEST(Mapper005Test, RamWritesNeedBothProtectRegisters) {
    BoardMachine m(k256);
    m.Write(0x6000, 0x11);
    EXPECT_EQ(m.Read(0x6000), 0xFF);  // the power-on fill
    Play(m, {{0x5102, 2}, {0x5103, 1}, {0x6000, 0x22}});
    EXPECT_EQ(m.Read(0x6000), 0x22);
    Play(m, {{0x5114, 0x01}, {0x8005, 0x33}});  // RAM at $8000
    EXPECT_EQ(MemoryMap::cpuPages[4][5], 0x33);
    m.Write(0xE000, 0x44);  // never writable
    EXPECT_EQ(MemoryMap::cpuPages[7][0], kLast);
    Play(m, {{0x5103, 0}, {0x6000, 0x55}});
    EXPECT_EQ(m.Read(0x6000), 0x22);
}

TEST(Mapper005Test, SpriteSetByChrMode) {
    struct Case {
        uint8_t mode;
        ChrView chr;
    } cases[] = {
        {0, Chr8(8)},
        {1, Chr4x2(4, 8)},
        {2, {4, 5, 8, 9, 12, 13, 16, 17}},
        {3, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        BoardMachine m(k256);
        m.Write(0x5101, c.mode);
        for (int i = 0; i < 8; i++) m.Write(static_cast<uint16_t>(0x5120 + i), static_cast<uint8_t>(i + 1));
        EXPECT_EQ(ReadChr(m), c.chr);
    }
}

// The background pages: saved in the state block as 16-bit bank numbers.
std::vector<int> BgBanks(const BoardMachine& m) {
    const MapperStateBlock b = Saved(m);
    std::vector<int> banks;
    for (int i = 0; i < 8; i++) banks.push_back(b.Get16(40 + 2 * i));
    return banks;
}

TEST(Mapper005Test, BackgroundSetByChrMode) {
    struct Case {
        uint8_t mode;
        std::vector<int> banks;
    } cases[] = {
        {0, {32, 33, 34, 35, 36, 37, 38, 39}},  // B7 = 4 as an 8 KB bank
        {1, {16, 17, 18, 19, 16, 17, 18, 19}},  // B3 = B7 = 4 as 4 KB banks
        {2, {4, 5, 8, 9, 4, 5, 8, 9}},          // B1, B3 (= B5, B7) as 2 KB banks
        {3, {3, 2, 4, 4, 3, 2, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        BoardMachine m(k256);
        m.Write(0x5101, c.mode);
        Play(m, {{0x5128, 3}, {0x5129, 2}, {0x512A, 4}, {0x512B, 4}});
        EXPECT_EQ(BgBanks(m), c.banks);
        EXPECT_EQ(ReadChr(m), Chr8(0));  // the PPU's own table is untouched
    }
    BoardMachine m(k256);
    EXPECT_EQ(BgBanks(m), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(Mapper005Test, ExtraRamAndMultiplier) {
    BoardMachine m(k256);
    Play(m, {{0x5205, 0xFF}, {0x5206, 0xFF}});
    EXPECT_EQ(m.Read(0x5205), 0x01);
    EXPECT_EQ(m.Read(0x5206), 0xFE);

    uint8_t* exRam = MemoryMap::nameTableRam + 0x800;
    m.Write(0x5C10, 0x77);  // mode 0, between frames: 0 is stored
    EXPECT_EQ(exRam[0x10], 0x00);
    EXPECT_EQ(m.Read(0x5C10), 0x5C);  // modes 0-1 read the address's high byte
    MemoryMap::ppuRegs[1] = 0x18;
    m.board->OnScanline(0);  // in frame
    m.Write(0x5C10, 0x77);
    EXPECT_EQ(exRam[0x10], 0x77);
    m.Write(0x5104, 1);
    EXPECT_EQ(m.Read(0x5C10), 0x5C);
    m.Write(0x5104, 2);
    m.Write(0x5FFF, 0x66);
    EXPECT_EQ(m.Read(0x5FFF), 0x66);
    m.Write(0x5104, 3);
    m.Write(0x5FFF, 0x55);  // read-only in mode 3
    EXPECT_EQ(m.Read(0x5FFF), 0x66);
    MemoryMap::ppuRegs[1] = 0;

    m.Write(0x5105, 0xE4);  // quadrants 0, 1, 2 (extra RAM), 3 (fill)
    for (int q = 0; q < 4; q++) EXPECT_EQ(m.ChrAt(8 + q), kNameTable + q);
    EXPECT_EQ(m.Read(0x5100), 0x51);  // not readable
}

class Mapper005Fetch : public ::testing::Test {
protected:
    void SetUp() override {
        MemoryMap::ppuRegs[0] = 0;
        MemoryMap::ppuRegs[1] = 0x18;
    }
    void TearDown() override { MemoryMap::ppuRegs[0] = MemoryMap::ppuRegs[1] = 0; }
    struct Tile {
        uint8_t low, high, attr;
    };
    static Tile Fetch(BoardMachine& m, int column, uint16_t address) {
        Tile t{};
        m.board->OnTileColumn(column);
        m.board->FetchTileExtended(address, t.low, t.high, t.attr);
        return t;
    }
};

// CHR bank c's bytes are all c: a fetch's pattern bytes name the 1 KB bank
// they came from.
TEST_F(Mapper005Fetch, NormalTilesGoThroughTheBackgroundPages) {
    BoardMachine m(k256);
    m.Write(0x5105, 0x00);  // all quadrants on name table 0
    MemoryMap::nameTableRam[5] = 0x41;  // tile $41 at column 5 of row 0
    MemoryMap::nameTableRam[0x3C1] = 0x0C;  // columns 6-7 use bits 2-3
    Play(m, {{0x5101, 3}, {0x5129, 0x22}});  // background page 1 = bank $22
    Tile t = Fetch(m, 5, 0x2005);
    EXPECT_EQ(t.low, 0x22);  // tile $41 x 16 lies in page 1
    EXPECT_EQ(t.high, 0x22);
    EXPECT_EQ(t.attr, 0);
    t = Fetch(m, 6, 0x2006);
    EXPECT_EQ(t.attr, 3 << 2);
    MemoryMap::nameTableRam[0x3C0] = 0x30;  // rows 2-3 of columns 0-1 use bits 4-5
    EXPECT_EQ(Fetch(m, 0, 0x2040).attr, 3 << 2);
    EXPECT_EQ(Fetch(m, 0, 0x2000).attr, 0);

    BoardMachine through(Game(k256, 0xE91548D8));  // background through the sprite set
    MemoryMap::nameTableRam[5] = 0x41;
    Play(through, {{0x5105, 0x00}, {0x5101, 3}, {0x5129, 0x22}, {0x5121, 0x33}});
    EXPECT_EQ(Fetch(through, 5, 0x2005).low, 0x33);
}

TEST_F(Mapper005Fetch, FillAndExtendedAttributes) {
    BoardMachine m(k256);
    Play(m, {{0x5105, 0xFF}, {0x5106, 0x41}, {0x5107, 0x02}, {0x5101, 3}, {0x5129, 0x22}});
    Tile t = Fetch(m, 0, 0x2000);
    EXPECT_EQ(t.low, 0x22);
    EXPECT_EQ(t.attr, 2 << 2);

    uint8_t* exRam = MemoryMap::nameTableRam + 0x800;
    Play(m, {{0x5104, 1}, {0x5105, 0x00}});
    MemoryMap::nameTableRam[3] = 0x10;  // tile $10, row 1 of the 4 KB bank
    exRam[3] = 0xC5;  // palette 3, 4 KB bank 5
    t = Fetch(m, 3, 0x2003);
    EXPECT_EQ(t.attr, 3 << 2);
    EXPECT_EQ(t.low, 5 * 4 + 0);  // $10 x 16 = $100: first 1 KB of 4 KB bank 5
}

TEST_F(Mapper005Fetch, SplitRegionByColumn) {
    uint8_t* exRam = MemoryMap::nameTableRam + 0x800;
    for (int left : {1, 0}) {
        SCOPED_TRACE(left);
        BoardMachine m(k256);
        Play(m, {{0x5105, 0x00}, {0x5101, 3}, {0x5128, 0x60}, {0x5129, 0x61}, {0x5202, 3}});
        m.Write(0x5200, left ? 0x82 : 0xC2);
        m.Write(0x5201, 0x00);
        m.board->OnScanline(0);
        std::memset(exRam, 0x48, 0x3C0);  // split tiles $48: in 4 KB bank 3, 1 KB part 1
        std::memset(MemoryMap::nameTableRam, 0x00, 0x3C0);
        for (int column = 0; column < 33; column++) {
            const bool split = left ? column < 2 : column >= 2;
            const Tile t = Fetch(m, column, static_cast<uint16_t>(0x2000 + (column & 31)));
            EXPECT_EQ(t.low, split ? 3 * 4 + 1 : 0x60) << column;
        }
    }
}

TEST(Mapper005Test, SplitRowsWrap) {
    BoardMachine m(k256);
    MemoryMap::ppuRegs[1] = 0x18;
    m.Write(0x5201, 0xE5);  // row 28, fine row 5
    m.board->OnScanline(0);
    // 2 more lines end row 28's fine rows 6 and 7; then row 29, then wrap.
    for (int line = 1; line <= 3 + 8; line++) m.board->OnScanline(line);
    uint8_t* exRam = MemoryMap::nameTableRam + 0x800;
    std::memset(exRam, 0, 0x400);
    exRam[0] = 0x48;  // row 0, column 0
    Play(m, {{0x5200, 0x81}, {0x5202, 3}});
    uint8_t low, high, attr;
    m.board->OnTileColumn(0);
    m.board->FetchTileExtended(0x2000, low, high, attr);
    EXPECT_EQ(low, 3 * 4 + 1);  // back at row 0 after row 29
    MemoryMap::ppuRegs[1] = 0;
}

std::vector<int> IrqLines(BoardMachine& m, int lines) {
    std::vector<int> raised;
    for (int line = 0; line < lines; line++) {
        m.board->OnScanline(line % 262);
        if (m.cpu.irqRequest & kIrqMapper) {
            raised.push_back(line);
            m.Read(0x5204);  // acknowledge
        }
    }
    return raised;
}

TEST(Mapper005Test, ScanlineCounter) {
    BoardMachine m(k256);
    MemoryMap::ppuRegs[1] = 0x18;  // rendering all frame
    Play(m, {{0x5203, 0x20}, {0x5204, 0x80}});
    EXPECT_EQ(IrqLines(m, 262 * 2), (std::vector<int>{31, 262 + 31}));

    BoardMachine before(Game(k256, 0xCD9ACF43));
    MemoryMap::ppuRegs[1] = 0x18;
    Play(before, {{0x5203, 0x20}, {0x5204, 0x80}});
    EXPECT_EQ(IrqLines(before, 262), (std::vector<int>{32}));

    // The frame ends on the third idle line: line 241.
    BoardMachine frame(k256);
    MemoryMap::ppuRegs[1] = 0x18;
    for (int line = 0; line <= 240; line++) frame.board->OnScanline(line);
    EXPECT_EQ(frame.Read(0x5204) & 0x40, 0x40);
    frame.board->OnScanline(241);
    EXPECT_EQ(frame.Read(0x5204) & 0x40, 0x00);
    MemoryMap::ppuRegs[1] = 0;
}

TEST(Mapper005Test, StatusReadAndRegisterWritesDropTheIrqDifferently) {
    BoardMachine m(k256);
    MemoryMap::ppuRegs[1] = 0x18;
    Play(m, {{0x5203, 0x01}, {0x5204, 0x80}});
    m.board->OnScanline(0);
    ASSERT_TRUE(m.cpu.irqRequest & kIrqMapper);
    m.Write(0x5203, 0x01);  // drops the CPU line, keeps status bit 7
    EXPECT_FALSE(m.cpu.irqRequest & kIrqMapper);
    m.board->OnScanline(1);
    EXPECT_TRUE(m.cpu.irqRequest & kIrqMapper);  // raised again
    EXPECT_EQ(m.Read(0x5204), 0xC0);
    EXPECT_FALSE(m.cpu.irqRequest & kIrqMapper);
    EXPECT_EQ(m.Read(0x5204), 0x40);  // bit 7 cleared by the read
    MemoryMap::ppuRegs[1] = 0;
}

TEST(Mapper005Test, SoundRegistersAndChipSelection) {
    BoardMachine m(k256);
    m.TakeSoundAccesses();
    Play(m, {{0x5000, 0x3F}, {0x5015, 0x01}, {0x5016, 0x02}});
    const std::vector<SoundAccess> want = {{kChipMmc5, false, 0x5000, 0x3F},
                                           {kChipMmc5, false, 0x5015, 0x01}};
    EXPECT_EQ(m.TakeSoundAccesses(), want);
    EXPECT_EQ(m.ppu.extendedFetchMode, 1u);
}

TEST(Mapper005Test, StateBlockLayout) {
    BoardMachine m(k256);
    Play(m, {{0x5100, 2}, {0x5101, 1}, {0x5102, 2}, {0x5103, 1}, {0x5104, 1}, {0x5105, 0xE4},
             {0x5106, 0x41}, {0x5107, 3}, {0x5200, 0x82}, {0x5201, 9}, {0x5202, 0x45}, {0x5203, 7},
             {0x5204, 0x80}, {0x5205, 3}, {0x5206, 4}, {0x5123, 0x12}, {0x512A, 0x34}});
    const MapperStateBlock b = Saved(m);
    const uint8_t head[] = {2, 1, 2, 1, 1, 0xE4, 0, 1, 2, 3, 0, 0x41, 3, 0x82, 9, 5, 1, 0, 0x80, 7, 0,
                            0, 3, 4};
    for (int i = 0; i < 24; i++) EXPECT_EQ(b.bytes[i], head[i]) << i;
    EXPECT_EQ(b.bytes[24 + 3], 0x12);
    EXPECT_EQ(b.bytes[32 + 2], 0x34);
    EXPECT_EQ(b.bytes[32 + 6], 0x34);
    EXPECT_EQ(b.bytes[56], 1);
    for (int i = 57; i < MapperStateBlock::kSize; i++) ASSERT_EQ(b.bytes[i], 0) << i;
}

// A state whose last CHR write was to the sprite set still gives back the
// background pages the saved machine had.
TEST(Mapper005Test, LoadGivesBackBothChrSets) {
    BoardMachine m(k256);
    Play(m, {{0x5101, 3}, {0x5128, 0x21}, {0x5129, 0x22}, {0x512A, 0x23}, {0x512B, 0x24}, {0x5120, 9}});
    const MapperStateBlock saved = Saved(m);
    const std::vector<int> banks = BgBanks(m);
    Play(m, {{0x5128, 0x41}, {0x5129, 0x42}, {0x5101, 0}});
    LoadMapperState(*m.board, saved);
    EXPECT_EQ(BgBanks(m), banks);

    MapperStateBlock older = saved;  // written without the page banks
    std::memset(older.bytes + 40, 0, 17);
    Play(m, {{0x5101, 3}, {0x5128, 0x41}, {0x5129, 0x42}});
    LoadMapperState(*m.board, older);
    EXPECT_EQ(BgBanks(m), banks);
}

TEST(Mapper005Test, ImageWithoutChrRomUsesChrRam) {
    BoardMachine m(Img(5, 16, 0));
    Play(m, {{0x5120, 3}, {0x5128, 5}});
    EXPECT_EQ(ReadChr(m), Ram(Chr8(0)));
    uint8_t low, high, attr;
    MemoryMap::ppuRegs[1] = 0x18;
    m.board->OnTileColumn(0);
    m.board->FetchTileExtended(0x2000, low, high, attr);  // reads CHR-RAM, stays in bounds
    MemoryMap::ppuRegs[1] = 0;
}

TEST(Mapper005Test, RunContinuesAfterStateReload) {
    const std::vector<uint16_t> ports = {0x5100, 0x5101, 0x5102, 0x5103, 0x5104, 0x5105, 0x5106,
                                         0x5107, 0x5113, 0x5114, 0x5115, 0x5116, 0x5117, 0x5120,
                                         0x5123, 0x5127, 0x5128, 0x512B, 0x5200, 0x5201, 0x5202,
                                         0x5203, 0x5204, 0x5205, 0x5206, 0x5C00, 0x6000};
    BoardMachine m(k256);
    ExpectContinuesAfterReload(m, LeadIn(ports, 500, 92), Traffic(ports, 600, 94));
}

}  // namespace
