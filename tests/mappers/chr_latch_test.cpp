// The boards that switch CHR on pattern fetches (009, 010, 165): banks after
// register writes, the latches after fetches, whole lines drawn by the PPU
// with a latch flipping in the middle, the state block, and a run that goes
// on identically from a loaded state.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/ppu.h"
#include "tests/mappers/board_cases.h"

namespace {

using namespace board_test;

// 128 KB PRG, 128 KB CHR (32 banks of 4 KB).
const ImageSpec k009 = Img(9, 8, 16);
const ImageSpec k010 = Img(10, 8, 16);
// 128 KB PRG, 256 KB CHR.
const ImageSpec k165 = Img(165, 8, 32);

ChrView Chr4(int lo, int hi) { return Chr4x2(lo, hi); }
ChrView RamLow(int hi) {
    ChrView v = Chr4x2(0, hi);
    for (int i = 0; i < 4; i++) v[i] = kChrRam + i;
    return v;
}

const BankCase kCases[] = {
    {"009 power-on", k009, {}, Prg(0, 13, 14, 15, kWorkRam), Chr4(4, 0), H},
    {"009 $A000: 8 KB at $8000", k009, {{0xA000, 5}}, Prg(5, 13, 14, 15), Chr4(4, 0), H},
    {"009 $AFFF too, whole value wrapped", k009, {{0xAFFF, 0x13}}, Prg(3, 13, 14, 15), Chr4(4, 0), H},
    {"009 $8000-$9FFF ignored", k009, {{0x8000, 5}, {0x9FFF, 5}}, Prg(0, 13, 14, 15), Chr4(4, 0), H},
    {"009 $C000 maps while the low latch is $FE", k009, {{0xC000, 9}}, Prg(0, 13, 14, 15),
     Chr4(9, 0), H},
    {"009 $B000 only stores while it is $FE", k009, {{0xB000, 9}}, Prg(0, 13, 14, 15), Chr4(4, 0), H},
    {"009 $E000 maps, $D000 stores", k009, {{0xE000, 3}, {0xD000, 7}}, Prg(0, 13, 14, 15),
     Chr4(4, 3), H},
    {"009 bank numbers wrap in the image", k009, {{0xC000, 0x21}}, Prg(0, 13, 14, 15), Chr4(1, 0), H},
    {"009 $F000 bit 0 clear: vertical", Img(9, 8, 16, 0x01), {{0xF000, 1}, {0xF000, 0}},
     Prg(0, 13, 14, 15), Chr4(4, 0), V},
    {"009 $FFFF bit 0 set: horizontal", Img(9, 8, 16, 0x01), {{0xFFFF, 1}}, Prg(0, 13, 14, 15),
     Chr4(4, 0), H},
    {"009 16 KB PRG", Img(9, 1, 16), {{0xA000, 1}}, Prg(1, 1, 0, 1), Chr4(4, 0), H},
    {"009 no CHR-ROM keeps CHR-RAM", Img(9, 8, 0), {{0xC000, 9}, {0xE000, 3}}, Prg(0, 13, 14, 15),
     Ram(Chr8(0)), H},

    {"010 power-on", k010, {}, Prg(0, 1, 14, 15, kWorkRam), Chr4(4, 0), H},
    {"010 $A000: 16 KB at $8000", k010, {{0xA000, 3}}, Prg(6, 7, 14, 15), Chr4(4, 0), H},
    {"010 CHR and mirroring as 009", k010, {{0xC000, 9}, {0xE000, 3}, {0xF000, 0}},
     Prg(0, 1, 14, 15), Chr4(9, 3), V},
    {"010 16 KB PRG", Img(10, 1, 16), {{0xA000, 1}}, Prg(0, 1, 0, 1), Chr4(4, 0), H},
    {"010 no CHR-ROM keeps CHR-RAM", Img(10, 8, 0), {{0xC000, 9}}, Prg(0, 1, 14, 15), Ram(Chr8(0)), H},

    {"165 power-on: CHR-RAM low, ROM bank 1 high", k165, {}, Prg(0, 1, 14, 15, kWorkRam),
     RamLow(1), H},
    {"165 bank select bit 6 is not wired", k165, {{0x8000, 0x46}, {0x8001, 3}}, Prg(3, 1, 14, 15),
     RamLow(1), H},
    {"165 R7", k165, {{0x8000, 7}, {0x8001, 9}}, Prg(0, 9, 14, 15), RamLow(1), H},
    {"165 register 0 maps while the latch is $FD", k165, {{0x8000, 0}, {0x8001, 0x13}},
     Prg(0, 1, 14, 15), Chr4(4, 1), H},
    {"165 register 2 maps, bits 0-1 dropped", k165, {{0x8000, 2}, {0x8001, 0x0B}}, Prg(0, 1, 14, 15),
     RamLow(2), H},
    {"165 registers 1 and 4 only store while it is $FD", k165,
     {{0x8000, 1}, {0x8001, 0x14}, {0x8000, 4}, {0x8001, 0x18}}, Prg(0, 1, 14, 15), RamLow(1), H},
    {"165 registers 3 and 5 do nothing", k165,
     {{0x8000, 3}, {0x8001, 0x14}, {0x8000, 5}, {0x8001, 0x18}}, Prg(0, 1, 14, 15), RamLow(1), H},
    {"165 mirroring without four-screen check", Img(165, 8, 32, 0x08), {{0xA000, 1}},
     Prg(0, 1, 14, 15), RamLow(1), H},
    {"165 $C000-$FFFF ignored", k165, {{0xC000, 0}, {0xC001, 0}, {0xE001, 0}}, Prg(0, 1, 14, 15),
     RamLow(1), H},
    {"165 16 KB PRG", Img(165, 1, 32), {{0x8000, 6}, {0x8001, 1}}, Prg(1, 1, 0, 1), RamLow(1), H},
    {"165 no CHR-ROM: the CHR-RAM half only", Img(165, 8, 0), {{0x8000, 0}, {0x8001, 0x13}},
     Prg(0, 1, 14, 15), Ram(Chr8(0)), H},
};

TEST(ChrLatchBoardsTest, BanksAfterWrites) {
    for (const BankCase& c : kCases) CheckBankCase(c);
}

TEST(ChrLatchBoardsTest, EveryBoardHasItsImages) {
    const int boards[] = {9, 10, 165};
    ExpectImagesForEveryBoard(boards, kCases, 4);
}

// Writes, then pattern fetches, then what the pattern pages show.
struct LatchCase {
    const char* name;
    ImageSpec image;
    Writes writes;
    std::vector<uint16_t> fetches;
    ChrView chr;
    std::vector<uint8_t> state;  // the block's leading bytes afterwards
};

const LatchCase kLatchCases[] = {
    {"009 a stored $FD bank shows at the first fetch of tile $FD, any row", k009,
     {{0xB000, 9}, {0xC000, 5}}, {0x0FD7}, Chr4(9, 0), {9, 5, 0, 0, 0xFD, 0xFE}},
    {"009 ... and $FE brings the other back", k009, {{0xB000, 9}, {0xC000, 5}}, {0x0FDF, 0x0FE0},
     Chr4(5, 0), {9, 5, 0, 0, 0xFE, 0xFE}},
    {"009 other tiles change nothing", k009, {{0xB000, 9}}, {0x0FC0, 0x0FF0, 0x0DD0, 0x0EE0},
     Chr4(4, 0), {9, 4, 0, 0, 0xFE, 0xFE}},
    {"009 the high table has its own latch", k009, {{0xD000, 7}, {0xE000, 3}}, {0x1FD4, 0x0FE0},
     Chr4(4, 7), {0, 4, 7, 3, 0xFE, 0xFD}},
    {"009 $1FE0 after $1FD0", k009, {{0xD000, 7}, {0xE000, 3}}, {0x1FD4, 0x1FEF}, Chr4(4, 3),
     {0, 4, 7, 3, 0xFE, 0xFE}},
    {"009 $1FD0 maps the stored high $FD bank", k009, {{0xD000, 7}}, {0x1FD0},
     Chr4(4, 7), {0, 4, 7, 0, 0xFE, 0xFD}},
    {"010 latches as 009", k010, {{0xB000, 9}, {0xD000, 7}}, {0x0FD0, 0x1FD0}, Chr4(9, 7),
     {9, 4, 7, 0, 0xFD, 0xFD}},
    {"165 $1FE0 selects registers 1 and 4", k165,
     {{0x8000, 1}, {0x8001, 0x14}, {0x8000, 4}, {0x8001, 0x18}}, {0x1FE0}, Chr4(5, 6),
     {4, 0x18, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0x14, 4, 0x18, 0xFE}},
    {"165 register 1 = 0 shows CHR-RAM while it is $FE", k165, {{0x8000, 0}, {0x8001, 0x10}},
     {0x1FE3}, RamLow(1), {0, 0x10, 0, 0, 0, 0, 0, 0, 0, 1, 0x10, 0, 4, 4, 0xFE}},
    {"165 the low table's tiles change nothing", k165, {{0x8000, 1}, {0x8001, 0x14}},
     {0x0FE0, 0x0FD0}, RamLow(1), {1, 0x14, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0x14, 4, 4, 0xFD}},
};

TEST(ChrLatchBoardsTest, LatchesAfterFetches) {
    for (const LatchCase& c : kLatchCases) {
        SCOPED_TRACE(c.name);
        BoardMachine m(c.image);
        Play(m, c.writes);
        for (uint16_t addr : c.fetches) m.board->OnChrFetch(addr);
        ExpectChr(m, c.chr);
        const MapperStateBlock b = Saved(m);
        for (int i = 0; i < MapperStateBlock::kSize; i++)
            EXPECT_EQ(b.bytes[i], i < int(c.state.size()) ? c.state[i] : 0) << "byte " << i;
    }
}

// Board 165 maps again on every fetch of its tiles, even when the latch
// already holds that value: a bank changed behind it comes back.
TEST(ChrLatchBoardsTest, Board165MapsOnEveryFetch) {
    BoardMachine m(k165);
    SetChrRomBank4K(4, 9);
    m.board->OnChrFetch(0x1FD0);
    EXPECT_EQ(ReadChr(m), RamLow(1));
}

// The PPU reports fetches to the board only in latch mode, which these
// boards turn on.
TEST(ChrLatchBoardsTest, ResetTurnsOnLatchMode) {
    for (const ImageSpec& image : {k009, k010, k165}) {
        BoardMachine m(image);
        EXPECT_EQ(m.ppu.chrLatchMode, 1u) << image.number;
    }
    BoardMachine plain(Img(4, 8, 16));
    EXPECT_EQ(plain.ppu.chrLatchMode, 0u);
}

// Board 165's CHR-RAM half takes writes through $2007.
TEST(ChrLatchBoardsTest, Board165CpuWritesReachItsChrRam) {
    BoardMachine m(k165);
    Play(m, {{0x8000, 0}, {0x8001, 0x10}});
    m.board->OnChrFetch(0x1FE0);  // latch $FE: register 1 = 0, CHR-RAM at $0000
    m.ppu.WriteRegister(0x2006, 0x01);
    m.ppu.WriteRegister(0x2006, 0x23);
    m.ppu.WriteRegister(0x2007, 0x5A);
    EXPECT_EQ(MemoryMap::chrRam[0x0123], 0x5A);
    // With the latch at $FD the same address is ROM: the write is dropped.
    m.board->OnChrFetch(0x1FD0);
    m.ppu.WriteRegister(0x2006, 0x01);
    m.ppu.WriteRegister(0x2006, 0x24);
    m.ppu.WriteRegister(0x2007, 0x77);
    EXPECT_EQ(MemoryMap::chrRam[0x0124], 0);
    EXPECT_EQ(m.PatternByte(0x0124), 16);
}

// --- Drawn lines ---------------------------------------------------------------

// Each byte of 1 KB CHR bank b is b, so a tile row has both planes equal to
// the bank's low byte: pixel x is colour 3 where bit 7 - x of b is set. The
// background palette shows colour 3 as kInk, everything else as the
// backdrop, so a column's eight pixels spell the bank it was fetched from.
constexpr uint8_t kInk = 0x23;
constexpr uint8_t kBackdrop = 0x0F;

class LatchRenderTest : public ::testing::Test {
protected:
    void Start(const ImageSpec& image, const Writes& writes) {
        m = std::make_unique<BoardMachine>(image);
        Play(*m, writes);
        m->ppu.SetScreenBuffers(screen, attributes);
        for (int i = 0; i < 16; i++) MemoryMap::bgPalette[i] = (i & 3) == 3 ? kInk : kBackdrop;
        for (int i = 0; i < 16; i++) MemoryMap::spritePalette[i] = kBackdrop;
        std::memset(MemoryMap::spriteRam, 0xFF, sizeof MemoryMap::spriteRam);
        std::memset(MemoryMap::nameTableRam, 0, sizeof MemoryMap::nameTableRam);
    }
    // Tile `tile` at column `column` of name-table row 0.
    void Put(int column, uint8_t tile) { MemoryMap::ppuPages[8][column] = tile; }

    void StartFrame(uint8_t control, uint8_t mask) {
        m->ppu.WriteRegister(0x2000, control);
        m->ppu.WriteRegister(0x2001, mask);
        m->ppu.SetRenderLine(0);
        m->ppu.FrameStart();
        m->ppu.NextLine();
        m->ppu.LineStart();
    }
    void DrawLine(int line) {
        m->ppu.SetRenderLine(line);
        m->ppu.DrawLine(line, 1, 0);
        m->ppu.NextLine();
        m->ppu.LineStart();
    }
    // The low byte of the 1 KB bank each of the 32 columns of `line` shows.
    std::vector<int> Columns(int line) const {
        std::vector<int> banks;
        const uint8_t* row = screen + line * kScreenPitch + kScreenLeft;
        for (int c = 0; c < 32; c++) {
            int b = 0;
            for (int x = 0; x < 8; x++) b = (b << 1) | (row[c * 8 + x] == kInk);
            banks.push_back(b);
        }
        return banks;
    }
    static std::vector<int> Runs(std::initializer_list<std::pair<int, int>> runs) {
        std::vector<int> v;
        for (const auto& [count, bank] : runs) v.insert(v.end(), count, bank);
        return v;
    }

    std::unique_ptr<BoardMachine> m;
    uint8_t screen[kScreenBytes] = {};
    uint8_t attributes[kScreenLines] = {};
};

// Low table: tile 0 lies in 1 KB page 0 of the 4 KB bank, tile $FD in page 3.
// $FD bank 2 (1 KB banks 8-11), $FE bank 5 (20-23); the latch starts at $FE.
TEST_F(LatchRenderTest, BackgroundLatchActsFromTheNextTile) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, uint8_t>> tiles;  // column, tile; the rest tile 0
        std::vector<int> line1;
        std::vector<int> line2;  // the next line starts with the latch as left
    };
    const Case cases[] = {
        {"tile $FD at column 5: columns 0-5 old bank, 6 on the new one", {{5, 0xFD}},
         Runs({{5, 20}, {1, 23}, {26, 8}}), Runs({{5, 8}, {1, 11}, {26, 8}})},
        {"the same tile again right after it is fetched from the new bank", {{5, 0xFD}, {6, 0xFD}},
         Runs({{5, 20}, {1, 23}, {1, 11}, {25, 8}}), Runs({{5, 8}, {2, 11}, {25, 8}})},
        {"$FE later in the line switches back", {{5, 0xFD}, {20, 0xFE}},
         Runs({{5, 20}, {1, 23}, {14, 8}, {1, 11}, {11, 20}}),
         Runs({{5, 20}, {1, 23}, {14, 8}, {1, 11}, {11, 20}})},
        {"tile $FE with the latch at $FE changes nothing", {{3, 0xFE}},
         Runs({{3, 20}, {1, 23}, {28, 20}}), Runs({{3, 20}, {1, 23}, {28, 20}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(k009, {{0xB000, 2}, {0xC000, 5}});
        for (const auto& [column, tile] : c.tiles) Put(column, tile);
        StartFrame(0x00, 0x0A);
        DrawLine(1);
        EXPECT_EQ(Columns(1), c.line1);
        DrawLine(2);
        EXPECT_EQ(Columns(2), c.line2);
    }
}

// Sprites whose tile is $FD or $FE flip their table's latch as well; sprites
// are fetched after the line's background, so the next line shows it.
TEST_F(LatchRenderTest, SpriteFetchesFlipTheLatch) {
    // High table: $FD bank 6 (1 KB banks 24-27), $FE bank 7 (28-31).
    Start(k009, {{0xD000, 6}, {0xE000, 7}});
    MemoryMap::spriteRam[0] = 0;     // lines 1-8
    MemoryMap::spriteRam[1] = 0xFD;
    MemoryMap::spriteRam[2] = 0x20;  // behind the background
    MemoryMap::spriteRam[3] = 200;
    StartFrame(0x18, 0x1E);          // background and sprites from $1000
    DrawLine(1);
    EXPECT_EQ(Columns(1), Runs({{32, 28}}));
    DrawLine(2);
    EXPECT_EQ(Columns(2), Runs({{32, 24}}));

    // A sprite from the other table leaves this one alone.
    Start(k009, {{0xD000, 6}, {0xE000, 7}});
    MemoryMap::spriteRam[0] = 0;
    MemoryMap::spriteRam[1] = 0xFD;
    MemoryMap::spriteRam[2] = 0x20;
    MemoryMap::spriteRam[3] = 200;
    StartFrame(0x10, 0x1E);          // background from $1000, sprites from $0000
    DrawLine(1);
    DrawLine(2);
    EXPECT_EQ(Columns(2), Runs({{32, 28}}));
    EXPECT_EQ(Saved(*m).bytes[4], 0xFD) << "the low latch took the sprite's tile";
}

// --- State blocks and loaded states -------------------------------------------

TEST(ChrLatchBoardsTest, StateBlocks) {
    const StateCase cases[] = {
        {"009", k009, {{0xA000, 3}, {0xB000, 1}, {0xC000, 2}, {0xD000, 3}, {0xE000, 4}},
         {1, 2, 3, 4, 0xFE, 0xFE}},
        {"010", k010, {{0xB000, 9}, {0xE000, 8}, {0xF000, 1}}, {9, 4, 0, 8, 0xFE, 0xFE}},
        {"165", k165,
         {{0xA000, 1}, {0xA001, 0x80}, {0x8000, 6}, {0x8001, 3}, {0x8000, 2}, {0x8001, 0x0B},
          {0x8000, 0x47}, {0x8001, 5}, {0xC000, 1}},
         {0x47, 5, 1, 0x80, 0, 0, 0, 0, 3, 5, 0, 0, 8, 4, 0xFD}},
    };
    for (const StateCase& c : cases) CheckStateCase(c);
}

TEST(ChrLatchBoardsTest, ARunGoesOnIdenticallyFromALoadedState) {
    const std::vector<uint16_t> latchPorts = {0xA000, 0xB000, 0xC000, 0xD000, 0xE000, 0xF000};
    const std::vector<uint16_t> ports165 = {0x8000, 0x8001, 0xA000, 0xA001};
    for (const auto& [image, ports] :
         {std::make_pair(k009, latchPorts), std::make_pair(k010, latchPorts),
          std::make_pair(k165, ports165)}) {
        SCOPED_TRACE(image.number);
        for (uint32_t seed = 1; seed <= 2; seed++) {
            BoardMachine m(image);
            const Steps before = WithChrFetches(Then(EveryPort(ports, seed), Traffic(ports, 300, seed)), seed);
            ExpectContinuesAfterReload(m, before, WithChrFetches(Traffic(ports, 400, seed + 10), seed + 10));
        }
    }
}

}  // namespace
