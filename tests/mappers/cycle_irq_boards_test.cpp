// Boards 018, 019, 064, 065, 067, 069, 086 and 252: bank placement,
// mirroring, the board's own reads, the counters (when each IRQ comes, how
// each is loaded and acknowledged), the per-game rows, the sound writes and
// clips, and the state blocks.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/config.h"
#include "core/apu.h"
#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/ppu.h"
#include "tests/mappers/board_cases.h"

namespace {

using namespace board_test;

// Chr8 takes an 8 KB bank number and covers all eight 1 KB pattern pages, so this is banks 0-7 in
// order. Chr8(31) further down is banks 248-255. kRam0 is the same layout in CHR-RAM, the expected
// view for an image without CHR-ROM.
const ChrView kChr0 = Chr8(0);
const ChrView kRam0 = Ram(Chr8(0));

// 16 PRG units of 16 KB make 32 banks of 8 KB, so the last two are 30 and 31. 32 CHR units of 8 KB
// make 256 banks of 1 KB, enough for a full 8-bit register value to pick its own bank. Passing
// flags6 = 0x01 starts the image with vertical mirroring, so a row that expects horizontal proves
// that the write changed it.
ImageSpec K256(int number, uint8_t flags6 = 0) { return Img(number, 16, 32, flags6); }
// A single 16 KB PRG unit holds just 8 KB banks 0 and 1, so the usual "last two banks" wrap onto
// them and power-on reads 0, 1, 0, 1. With no CHR-ROM, the pattern pages are CHR-RAM.
ImageSpec Small(int number) { return Img(number, 1, 0); }

// Lines first..last with rendering on: the lines on which the board IRQ came
// up (dropped by hand each time).
std::vector<int> FireLines(BoardMachine& m, int first, int last) {
    // RunLines wants a count while callers give both end lines, hence the + 1: FireLines(m, 0, 9)
    // runs ten lines.
    return RunLines(m, {}, first, last - first + 1, {});
}

// Both ends are included: Range(256, 260) has five entries. It spells out what a counter gives
// when it raises the IRQ again on each step after running out. With first above last the result is
// empty.
std::vector<int> Range(int first, int last) {
    std::vector<int> v;
    for (int i = first; i <= last; i++) v.push_back(i);
    return v;
}

// --- Board 018 ----------------------------------------------------------------

TEST(Mapper018Test, Banks) {
    // Even addresses write a low nibble and odd ones a high nibble, each keeping the other half: 5
    // then 1 gives 0x15. PRG 2 needs both writes in its row because its register does not start at
    // 0 (the state block below shows a kept low nibble of E). The CHR registers do start at 0
    // although the pages show banks 0-7, so a lone high nibble of 2 moves page 7 to 0x20 and not
    // to 0x27.
    CheckBankCases({
        {"power-on", K256(18), {}, Prg(0, 1, 30, 31), kChr0, H},
        {"PRG 0 in nibbles", K256(18), {{0x8000, 5}, {0x8001, 1}}, Prg(0x15, 1, 30, 31), kChr0, H},
        {"PRG 1 and 2", K256(18), {{0x8002, 3}, {0x9000, 7}, {0x9001, 0}}, Prg(0, 3, 7, 31), kChr0,
         H},
        {"PRG 1 high nibble keeps the low", K256(18), {{0x8002, 3}, {0x8003, 1}},
         Prg(0, 0x13, 30, 31), kChr0, H},
        {"exact addresses only", K256(18), {{0x8004, 3}, {0x9002, 3}, {0xA004, 3}, {0xE004, 3}},
         Prg(0, 1, 30, 31), kChr0, H},
        {"CHR 0 in nibbles", K256(18), {{0xA000, 5}, {0xA001, 1}}, Prg(0, 1, 30, 31),
         WithPage(kChr0, 0, 0x15), H},
        {"CHR registers start at 0: a high nibble alone", K256(18), {{0xD003, 2}},
         Prg(0, 1, 30, 31), WithPage(kChr0, 7, 0x20), H},
        {"CHR 1, 2, 5 (address bit 1 picks the odd register)", K256(18),
         {{0xA002, 3}, {0xB000, 9}, {0xC002, 4}}, Prg(0, 1, 30, 31), ChrBanks({0, 3, 9, 3, 4, 4, 6, 7}),
         H},
        {"$F002 0 horizontal", K256(18, 0x01), {{0xF002, 0}}, Prg(0, 1, 30, 31), kChr0, H},
        {"$F002 1 vertical", K256(18), {{0xF002, 1}}, Prg(0, 1, 30, 31), kChr0, V},
        {"$F002 2 single low", K256(18), {{0xF002, 2}}, Prg(0, 1, 30, 31), kChr0, L1},
        {"$F002 3 single low too", K256(18), {{0xF002, 0xFF}}, Prg(0, 1, 30, 31), kChr0, L1},
        {"16 KB, no CHR-ROM", Small(18), {}, Prg(0, 1, 0, 1), kRam0, H},
    });
}

// Reload 0x1234: cycles to the first IRQ by size mode (the counter bits
// whose change fires it: mode 0 none, at 0 or below; 1 bits 12-15; 2 and 3
// bits 8-15; 4-7 bits 4-15).
TEST(Mapper018Test, SizeModes) {
    // Bit 0 of the control value enables the counter and bits 1-3 are the size mode, so 0x05 is
    // mode 2, enabled. firstIrq is the cycle, counted from 1, on which the line comes up.
    struct Row {
        uint8_t control;
        int firstIrq;
    };
    // The count is the distance to the first change in the watched bits. From 0x1234, bits 12-15
    // change on reaching 0x0FFF, 0x235 cycles on; bits 8-15 change at 0x11FF, after 0x35; bits
    // 4-15 change at 0x122F, after 5. Mode 0 has no edge and runs the whole 0x1234.
    const Row rows[] = {{0x01, 0x1234}, {0x03, 0x235}, {0x05, 0x35}, {0x07, 0x35},
                        {0x09, 0x5},    {0x0B, 0x5},   {0x0D, 0x5},  {0x0F, 0x5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.control));
        BoardMachine m(K256(18));
        // $E000-$E003 set the reload one nibble at a time, lowest first. $F000 then copies it into
        // the counter and $F001 starts it, so the copy has to follow the nibbles or the counter
        // would run from the old reload.
        Play(m, {{0xE000, 4}, {0xE001, 3}, {0xE002, 2}, {0xE003, 1}, {0xF000, 0}, {0xF001, row.control}});
        // 0x1300 cycles go past 0x1234, so the longest mode gets to fire, and the short modes have
        // ample time to fire a second time if they failed to stop. The single expected entry
        // covers both.
        EXPECT_EQ(FireCycles(m, 0x1300), std::vector<int>{row.firstIrq});
        // Firing stops the counter at 0; enabling it again does not restart it.
        const MapperStateBlock s = Saved(m);
        // Byte 11 is the enable flag, and the 32-bit counter starts at byte 13.
        EXPECT_EQ(s.bytes[11], 0);
        EXPECT_EQ(s.Get32(13), 0u);
        m.Write(0xF001, row.control);
        // A counter standing at 0 must not count as having just run out, or each enable after an
        // IRQ would raise another one at once.
        EXPECT_EQ(FireCycles(m, 100), std::vector<int>{});
    }
}

// An instruction's cycles arrive in one call, so the counter can jump over a boundary without ever
// holding the value on it. The edge therefore has to be found by comparing the watched bits before
// and after the subtraction.
TEST(Mapper018Test, EdgeOfSizeMode2) {
    // Counter 0x0105 and one 6-cycle instruction: bits 8 and up go from 0x01
    // to 0x00, which fires mode 2 but not mode 0.
    for (uint8_t control : {0x05, 0x01}) {
        BoardMachine m(K256(18));
        Play(m, {{0xE000, 5}, {0xE001, 0}, {0xE002, 1}, {0xE003, 0}, {0xF000, 0}, {0xF001, control}});
        // 0x0105 - 6 = 0x00FF: the upper byte has changed, yet the counter is still well above 0.
        m.board->OnCpuCycles(6);
        EXPECT_EQ(m.cpu.irqRequest, control == 0x05 ? kIrqMapper : 0) << int(control);
        // $F001 drops the line.
        m.cpu.RaiseIrq(kIrqFrame);
        // The frame IRQ is raised as well so that the check can tell dropping the mapper's bit
        // from clearing every request. The same pairing is used for the other boards.
        m.Write(0xF001, 0);
        EXPECT_EQ(m.cpu.irqRequest, kIrqFrame);
    }
}

// --- Board 019 ----------------------------------------------------------------

const ChrView kChrLast = Chr8(31);  // power-on: the last 8 KB of a 256 KB CHR-ROM

// Game gives the image a CRC, and the board picks its mirroring mode from that. The plain image
// runs in mode 0, where $E000 is a PRG register and nothing more.
TEST(Mapper019Test, Banks) {
    const ImageSpec mode1 = Game(K256(19), 0xB62A7B71);
    const ImageSpec mode2 = Game(K256(19), 0x14942C06);
    const ImageSpec mode3 = Game(K256(19), 0x02738C68);
    // From $E0 up, a CHR value picks CHR-RAM page value - $E0, so $E3 is page 3 and $FF is page
    // 31, unless $E800 bit 6 or 7 holds that half on ROM. $E800 is also the PRG register for
    // $A000: 0x81 sets the bit 7 flag and selects bank 1, while 0x40 selects bank 0. PRG values
    // keep six bits and then wrap in the image, so $45 is bank 5 and $FF becomes 63, then 31.
    CheckBankCases({
        {"power-on: the last 8 KB of CHR", K256(19), {}, Prg(0, 1, 30, 31), kChrLast, H},
        {"CHR-ROM below $E0", K256(19), {{0x8000, 5}, {0x9800, 0xDF}}, Prg(0, 1, 30, 31),
         ChrBanks({5, 249, 250, 0xDF, 252, 253, 254, 255}), H},
        {"$E0 and up: CHR-RAM", K256(19), {{0x8800, 0xE3}, {0xB800, 0xFF}}, Prg(0, 1, 30, 31),
         ChrBanks({248, kChrRam + 3, 250, 251, 252, 253, 254, kChrRam + 31}), H},
        {"$E800 bit 6 keeps pages 0-3 on ROM", K256(19), {{0xE800, 0x40}, {0x8800, 0xE3}, {0xA000, 0xE3}},
         Prg(0, 0, 30, 31), ChrBanks({248, 0xE3, 250, 251, kChrRam + 3, 253, 254, 255}), H},
        {"$E800 bit 7 keeps pages 4-7 on ROM", K256(19), {{0xE800, 0x81}, {0x8800, 0xE3}, {0xA000, 0xE5}},
         Prg(0, 1, 30, 31), ChrBanks({248, kChrRam + 3, 250, 251, 0xE5, 253, 254, 255}), H},
        {"PRG, 6 bits", K256(19), {{0xE000, 0x45}, {0xE800, 0x07}, {0xF000, 0xFF}},
         Prg(5, 7, 31, 31), kChrLast, H},
        {"mode 0: $E000 leaves the mirroring", K256(19), {{0xE000, 0xC0}}, Prg(0, 1, 30, 31),
         kChrLast, H},
        {"mode 2: $E000 bit 6 vertical", mode2, {{0xE000, 0x41}}, Prg(1, 1, 30, 31), kChrLast, V},
        {"mode 2: bit 6 clear single low", mode2, {{0xE000, 0x81}}, Prg(1, 1, 30, 31), kChrLast, L1},
        {"mode 3: bit 7 set horizontal", Game(K256(19, 0x01), 0x02738C68), {{0xE000, 0x80}},
         Prg(0, 1, 30, 31), kChrLast, H},
        {"mode 3: bit 7 clear vertical", mode3, {{0xE000, 0x40}}, Prg(0, 1, 30, 31), kChrLast, V},
        {"name tables from RAM", K256(19), {{0xC000, 0xE0}, {0xC800, 0xE1}, {0xD000, 0xE0}, {0xD800, 0xE1}},
         Prg(0, 1, 30, 31), kChrLast, V},
        {"mode 1: $C000-$D800 do nothing", mode1, {{0xC000, 0xE1}, {0xC800, 0xE1}},
         Prg(0, 1, 30, 31), kChrLast, H},
        {"16 KB, no CHR-ROM: power-on keeps CHR-RAM", Small(19), {}, Prg(0, 1, 0, 1), kRam0, H},
        {"16 KB, no CHR-ROM: CHR-RAM above $E0; below, the page keeps its CHR-RAM", Small(19),
         {{0x8000, 0xE5}, {0x8800, 5}}, Prg(0, 1, 0, 1), WithPage(kRam0, 0, kChrRam + 5), H},
    });
}

// Pages 8-11 are the four name tables. Values below $E0 show that 1 KB bank of CHR-ROM; $E0 and
// $E1 show name-table RAM 0 and 1. Here $DF is the last value that still means ROM.
TEST(Mapper019Test, NameTablesFromChrRom) {
    BoardMachine m(K256(19));
    Play(m, {{0xC000, 0x10}, {0xC800, 0xE1}, {0xD000, 0xDF}, {0xD800, 0xE0}});
    EXPECT_EQ(m.ChrAt(8), 0x10);
    EXPECT_EQ(m.ChrAt(9), kNameTable + 1);
    EXPECT_EQ(m.ChrAt(10), 0xDF);
    EXPECT_EQ(m.ChrAt(11), kNameTable + 0);
    // The page's type is kept apart from its pointer, so both have to change when a name table
    // moves to ROM.
    EXPECT_EQ(MemoryMap::ppuPageTypes[8], MemoryMap::kPageChrRom);
}

// The picture unit reads a name-table page that shows CHR-ROM like any other:
// through $2007 (writes there are dropped) and when it draws the background.
TEST(Mapper019Test, PictureUnitReadsChrRomNameTables) {
    // No CHR register is written, so the pattern pages keep the power-on banks 248-255. The
    // drawing check below depends on that: tile $55 starts at $0550, which lies in page 1 and so
    // in bank 249.
    BoardMachine m(K256(19));
    // Name table 0 from CHR bank $55: every tile is $55 and every attribute
    // byte $55 (palette 1). Tile $55 row 0 lies in pattern page 1, which shows
    // bank 249 ($F9: pixels 3 3 3 3 3 0 0 3).
    m.Write(0xC000, 0x55);
    PPU& ppu = m.ppu;
    ppu.WriteRegister(0x2006, 0x20);
    ppu.WriteRegister(0x2006, 0x00);
    // A $2007 read below the palette returns the byte fetched by the previous read, so this first
    // result is stale and is thrown away. The next read gives the byte at $2000.
    ppu.ReadRegister(0x2007);
    EXPECT_EQ(ppu.ReadRegister(0x2007), 0x55);
    // The two reads moved the address on, so it is set back to $2000 to aim the write at the byte
    // that is checked afterwards.
    ppu.WriteRegister(0x2006, 0x20);
    ppu.WriteRegister(0x2006, 0x00);
    ppu.WriteRegister(0x2007, 0x12);
    EXPECT_EQ(MemoryMap::ppuPages[8][0], 0x55) << "CHR-ROM takes no writes";

    // A screen line is 272 bytes: the 256 visible pixels start 8 bytes in, with 8 more after them.
    // That gives the offset used for row below.
    std::vector<uint8_t> screen(240 * 272), attributes(240);
    ppu.SetScreenBuffers(screen.data(), attributes.data());
    // Each palette entry gets its own value apart from the backdrop entries, so a pixel tells
    // which palette it came from. Colour 3 of palette 1 is entry 7, or 0x27; the same tile with
    // attribute 0 would give 0x23. This checks that the attribute bytes are read from CHR-ROM too.
    for (int i = 0; i < 16; i++)
        MemoryMap::bgPalette[i] = i % 4 == 0 ? 0x0F : static_cast<uint8_t>(0x20 + i);
    ppu.WriteRegister(0x2000, 0x00);
    // Bit 3 turns the background on and bit 1 shows it in the leftmost 8 pixels. Without bit 1,
    // the first tile compared below would be blanked.
    ppu.WriteRegister(0x2001, 0x0A);
    // The accesses above left the address inside the name table, and the picture unit uses the
    // same register as its scroll position. It is set to 0 before FrameStart so that drawing
    // starts at the top left.
    ppu.WriteRegister(0x2006, 0x00);
    ppu.WriteRegister(0x2006, 0x00);
    ppu.SetRenderLine(0);
    ppu.FrameStart();
    ppu.NextLine();
    ppu.LineStart();
    ppu.SetRenderLine(1);
    ppu.DrawLine(1, 1, 0);
    const uint8_t* row = &screen[1 * 272 + 8];
    // Bank $F9 is 11111001 in binary and fills both bit planes, so set bits become colour 3 (0x27)
    // and clear bits the backdrop (0x0F).
    const uint8_t expected[8] = {0x27, 0x27, 0x27, 0x27, 0x27, 0x0F, 0x0F, 0x27};
    EXPECT_EQ(std::memcmp(row, expected, 8), 0)
        << std::hex << int(row[0]) << " " << int(row[5]) << " " << int(row[7]);
    EXPECT_EQ(std::memcmp(row + 8, expected, 8), 0);
}

// Byte 2 of the state block is the address register, with bit 7 as its auto-increment flag. Reads
// step the address just as writes do, which is why it is set back to 0x80 before the bytes are
// read again.
TEST(Mapper019Test, SoundRamThroughTheAddressRegister) {
    using A = SoundAccess;
    BoardMachine m(K256(19));
    EXPECT_EQ(m.apu.GetExpansionChips(), kChipN106);
    // Auto-increment: two writes, then the address back and two reads.
    Play(m, {{0xF800, 0x80}, {0x4800, 0x11}, {0x4800, 0x22}, {0xFFFF, 0x80}});
    EXPECT_EQ(m.Read(0x4800), 0x11);
    EXPECT_EQ(Saved(m).bytes[2], 0x81) << "the address moved on";
    EXPECT_EQ(m.Read(0x4800), 0x22);
    EXPECT_EQ(Saved(m).bytes[2], 0x82);
    // $FFFF is the address register too; without bit 7 it stays.
    Play(m, {{0xFFFF, 0x05}, {0x4800, 0x33}});
    EXPECT_EQ(m.Read(0x4800), 0x33);
    EXPECT_EQ(Saved(m).bytes[2], 0x05);
    // The chip sees each port under its base address: the $FFFF writes are recorded as $F800. A
    // data read is recorded with address and value 0. Board 069 below differs, as it passes on the
    // address the CPU used.
    const std::vector<SoundAccess> expected = {
        A{kChipN106, false, 0xF800, 0x80}, A{kChipN106, false, 0x4800, 0x11},
        A{kChipN106, false, 0x4800, 0x22}, A{kChipN106, false, 0xF800, 0x80},
        A{kChipN106, true, 0, 0},          A{kChipN106, true, 0, 0},
        A{kChipN106, false, 0xF800, 0x05}, A{kChipN106, false, 0x4800, 0x33},
        A{kChipN106, true, 0, 0},
    };
    EXPECT_EQ(m.TakeSoundAccesses(), expected);
    // The address wraps within 0x80-0xFF.
    Play(m, {{0xF800, 0xFF}, {0x4800, 0x44}});
    // The step changes the low seven bits alone: from 0xFF the address goes to 0x80, so
    // auto-increment stays on.
    EXPECT_EQ(Saved(m).bytes[2], 0x80);
    // The board's copy of the 128 bytes of sound RAM starts at byte 8 of the block, so address
    // 0x7F lands at 8 + 0x7F.
    EXPECT_EQ(Saved(m).bytes[8 + 0x7F], 0x44);
    // $4801 and $4F00 are not the data port.
    EXPECT_EQ(m.Read(0x4801), 0x48);
    // With nothing answering, the read returns the high byte of its own address, here 0x4F.
    EXPECT_EQ(m.Read(0x4F00), 0x4F);
}

// For these CRCs the board leaves the expansion chip off. The $F800 and $4800 ports still work,
// but the low seven address bits index the start of work RAM, so the data can also be reached by
// the CPU at $6000.
TEST(Mapper019Test, WithoutTheSoundChipTheRamIsWorkRam) {
    for (uint32_t crc : {0xB1B9E187u, 0xAF15338Fu, 0x96533999u, 0x3296FF7Au, 0xDD454208u,
                         0x429FD177u}) {
        SCOPED_TRACE(crc);
        BoardMachine m(Game(K256(19), crc));
        EXPECT_EQ(m.apu.GetExpansionChips(), 0);
        // Address 0x7E with auto-increment set: the two bytes go to 0x7E and 0x7F, the last places
        // before the address wraps.
        Play(m, {{0xF800, 0x80 | 0x7E}, {0x4800, 0x5A}, {0x4800, 0xA5}});
        EXPECT_EQ(MemoryMap::workRam[0x7E], 0x5A);
        EXPECT_EQ(MemoryMap::workRam[0x7F], 0xA5);
        EXPECT_EQ(m.Read(0x6000 + 0x7E), 0x5A) << "the battery-backed page at $6000";
        // Without bit 7, the address stays at 0x7F for the read that follows.
        m.Write(0xF800, 0x7F);
        EXPECT_EQ(m.Read(0x4800), 0xA5);
        EXPECT_EQ(m.TakeSoundAccesses(), std::vector<SoundAccess>{});
        EXPECT_EQ(Saved(m).bytes[8 + 0x7E], 0) << "the copy is the sound chip's";
    }
}

// This counter counts up through 15 bits. $5000-$57FF hold the low byte, $5800-$5FFF the upper
// seven bits with the enable in bit 7, and both can be read back while it runs.
TEST(Mapper019Test, Counter) {
    BoardMachine m(K256(19));
    Play(m, {{0x5000, 0x34}, {0x5800, 0x12}});
    EXPECT_EQ(m.Read(0x5000), 0x34);
    EXPECT_EQ(m.Read(0x57FF), 0x34);
    EXPECT_EQ(m.Read(0x5800), 0x12);
    EXPECT_EQ(FireCycles(m, 100), std::vector<int>{}) << "bit 7 clear: stopped";
    // Enabled at 0x7FF0: fires 15 cycles later and stops at 0x7FFF.
    Play(m, {{0x5000, 0xF0}, {0x5FFF, 0xFF}});
    EXPECT_EQ(m.Read(0x5800), 0x7F) << "bit 7 reads 0";
    // 0x7FFF - 0x7FF0 = 15. It halts at the top value instead of wrapping to 0, so the reads that
    // follow still give $FF and $7F, and the enable flag in byte 3 of the block is cleared.
    EXPECT_EQ(FireCycles(m, 100), std::vector<int>{15});
    EXPECT_EQ(m.Read(0x5000), 0xFF);
    EXPECT_EQ(m.Read(0x5800), 0x7F);
    EXPECT_EQ(Saved(m).bytes[3], 0);
    // Both counter registers drop the line.
    for (uint16_t a : {0x5000, 0x5800}) {
        m.cpu.RaiseIrq(kIrqMapper | kIrqFrame);
        m.Write(a, 0);
        EXPECT_EQ(m.cpu.irqRequest, kIrqFrame) << std::hex << a;
    }
}

// chips is 0 for the games without the sound chip. nameTables is false for the three
// mirroring-mode games, whose $C000-$D800 registers do nothing. CRC 0 stands for an image with no
// row of its own.
TEST(Mapper019Test, GameRows) {
    struct Row {
        uint32_t crc;
        int renderMethod;
        uint8_t chips;
        bool nameTables;
    };
    const Row rows[] = {
        {0, 3, kChipN106, true},          {0xB62A7B71, 3, kChipN106, false},
        {0x02738C68, 3, kChipN106, false}, {0x14942C06, 3, kChipN106, false},
        {0x968DCF09, 1, kChipN106, true}, {0x3DEAC303, 0, kChipN106, true},
        {0x6901346E, 4, kChipN106, true}, {0xB1B9E187, 1, 0, true},
        {0xAF15338F, 3, 0, true},         {0x96533999, 3, 0, true},
        {0x3296FF7A, 3, 0, true},         {0xDD454208, 3, 0, true},
        {0x429FD177, 3, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.crc);
        BoardMachine m(Game(K256(19), row.crc));
        EXPECT_EQ(m.nes.renderMethod, row.renderMethod);
        EXPECT_EQ(m.apu.GetExpansionChips(), row.chips);
        m.Write(0xC000, 0xE1);
        // The image starts with horizontal mirroring, where page 8 shows name table 0. Finding
        // table 1 there therefore means that the $C000 write took effect.
        EXPECT_EQ(m.ChrAt(8) == kNameTable + 1, row.nameTables);
    }

}

// --- Board 064 ----------------------------------------------------------------

TEST(Mapper064Test, Banks) {
    // Bit 6 of the command picks which page a PRG command fills: 6 goes to $8000 or $A000, 7 to
    // $A000 or $C000, 15 to $C000 or $8000. Bit 7 swaps the CHR halves for commands 0-5 but not
    // for 8 and 9. A page moves when the data port is written, so changing the mode bits alone
    // leaves the picture as it was. Commands 0 and 1 map the value and the value plus one: $FF
    // gives 255, then 256, which wraps to bank 0.
    CheckBankCases({
        {"power-on: the last bank everywhere", K256(64), {}, Prg(31, 31, 31, 31), kChr0, H},
        {"command 6", K256(64), {{0x8000, 6}, {0x8001, 5}}, Prg(5, 31, 31, 31), kChr0, H},
        {"command 6, PRG mode", K256(64), {{0x8000, 0x46}, {0x8001, 5}}, Prg(31, 5, 31, 31), kChr0, H},
        {"command 7", K256(64), {{0x8000, 7}, {0x8001, 9}}, Prg(31, 9, 31, 31), kChr0, H},
        {"command 7, PRG mode", K256(64), {{0x8000, 0x47}, {0x8001, 9}}, Prg(31, 31, 9, 31), kChr0, H},
        {"command 15", K256(64), {{0x8000, 0x0F}, {0x8001, 3}}, Prg(31, 31, 3, 31), kChr0, H},
        {"command 15, PRG mode", K256(64), {{0x8000, 0x4F}, {0x8001, 3}}, Prg(3, 31, 31, 31), kChr0, H},
        {"the mode bit changes nothing until the next write", K256(64),
         {{0x8000, 6}, {0x8001, 5}, {0x8000, 0x40}}, Prg(5, 31, 31, 31), kChr0, H},
        {"command 0 with $FF: banks $FF and $100", K256(64), {{0x8000, 0}, {0x8001, 0xFF}},
         Prg(31, 31, 31, 31), ChrBanks({255, 0, 2, 3, 4, 5, 6, 7}), H},
        {"command 0, CHR inversion", K256(64), {{0x8000, 0x80}, {0x8001, 10}}, Prg(31, 31, 31, 31),
         ChrBanks({0, 1, 2, 3, 10, 11, 6, 7}), H},
        {"command 1", K256(64), {{0x8000, 1}, {0x8001, 10}}, Prg(31, 31, 31, 31),
         ChrBanks({0, 1, 10, 11, 4, 5, 6, 7}), H},
        {"command 1, CHR inversion", K256(64), {{0x8000, 0x81}, {0x8001, 10}}, Prg(31, 31, 31, 31),
         ChrBanks({0, 1, 2, 3, 4, 5, 10, 11}), H},
        {"commands 2-5", K256(64),
         {{0x8000, 2}, {0x8001, 20}, {0x8000, 3}, {0x8001, 21}, {0x8000, 4}, {0x8001, 22},
          {0x8000, 5}, {0x8001, 23}},
         Prg(31, 31, 31, 31), ChrBanks({0, 1, 2, 3, 20, 21, 22, 23}), H},
        {"commands 2 and 5, CHR inversion", K256(64),
         {{0x8000, 0x82}, {0x8001, 20}, {0x8000, 0x85}, {0x8001, 23}}, Prg(31, 31, 31, 31),
         ChrBanks({20, 1, 2, 23, 4, 5, 6, 7}), H},
        {"commands 8 and 9: pages 1 and 3 either way", K256(64),
         {{0x8000, 8}, {0x8001, 30}, {0x8000, 0x89}, {0x8001, 31}}, Prg(31, 31, 31, 31),
         ChrBanks({0, 30, 2, 31, 4, 5, 6, 7}), H},
        {"command 9 without CHR inversion", K256(64), {{0x8000, 9}, {0x8001, 31}},
         Prg(31, 31, 31, 31), ChrBanks({0, 1, 2, 31, 4, 5, 6, 7}), H},
        {"commands 10-14 do nothing", K256(64),
         {{0x8000, 10}, {0x8001, 9}, {0x8000, 12}, {0x8001, 9}, {0x8000, 14}, {0x8001, 9}},
         Prg(31, 31, 31, 31), kChr0, H},
        {"command keeps bits 0-3", K256(64), {{0x8000, 0x36}, {0x8001, 5}}, Prg(5, 31, 31, 31), kChr0, H},
        {"mask 0xF003: $8FFD is $8001", K256(64), {{0x8FFC, 6}, {0x8FFD, 4}}, Prg(4, 31, 31, 31), kChr0, H},
        {"... and $9001 is nothing", K256(64), {{0x8000, 6}, {0x9001, 4}}, Prg(31, 31, 31, 31), kChr0, H},
        {"$A000 bit 0 clear vertical", K256(64), {{0xA000, 0}}, Prg(31, 31, 31, 31), kChr0, V},
        {"$A000 bit 0 set horizontal", K256(64, 0x01), {{0xA000, 1}}, Prg(31, 31, 31, 31), kChr0, H},
        {"16 KB, no CHR-ROM", Small(64), {}, Prg(1, 1, 1, 1), kRam0, H},
    });
}

TEST(Mapper064Test, ScanlineCounter) {
    struct Case {
        const char* name;
        Writes arm;
        // The two writes act differently: $E000 disables the counter and drops the line, and $E001
        // enables it again. With a reload pending, the counter also starts over from the latch.
        int acknowledgeAfter;  // lines after the IRQ to write $E000, $E001; -1 never
        std::vector<int> fired;
    };
    // $C000 sets the latch. $C001 with bit 0 clear selects scanline mode and leaves a reload
    // pending. $E001 enables the IRQ.
    const Writes arm5 = {{0xC000, 5}, {0xC001, 0}, {0xE001, 0}};
    const Case cases[] = {
        // 5, 4, 3, 2, 1, 0, -1: the sixth counted line fires; then the
        // counter stands at -1.
        {"latch 5 armed before line 10", arm5, -1, {15}},
        // The line that fired leaves a reload pending until the next line.
        {"an acknowledge in the same line reloads", arm5, 0, {15, 21, 27, 33}},
        {"an acknowledge a line later does not", arm5, 1, {15}},
        {"disabled: it runs out without an IRQ", {{0xC000, 5}, {0xC001, 0}}, -1, {}},
        {"$C000 while a reload is pending loads the counter", {{0xC001, 0}, {0xC000, 2}, {0xE001, 0}},
         -1, {12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardMachine m(K256(64));
        Play(m, c.arm);
        std::vector<int> fired;
        int acknowledgeOn = -1;
        // 0x18 turns on background and sprites. The board reads this register on each scanline and
        // does not count while rendering is off.
        MemoryMap::ppuRegs[1] = 0x18;
        for (int line = 10; line <= 35; line++) {
            m.board->OnScanline(line);
            if (m.cpu.irqRequest & kIrqMapper) {
                fired.push_back(line);
                // This drops the CPU's line without touching the board's registers, so the
                // counter's own state after firing stays as it is. The acknowledge under test is
                // made separately through $E000.
                m.cpu.ClearIrq(kIrqMapper);
                if (c.acknowledgeAfter >= 0) acknowledgeOn = line + c.acknowledgeAfter;
            }
            // This comes after OnScanline and after the IRQ check so that a delay of 0
            // acknowledges within the very line that fired, while the reload is still pending.
            if (line == acknowledgeOn) Play(m, {{0xE000, 0}, {0xE001, 0}});
        }
        EXPECT_EQ(fired, c.fired);
    }
}

TEST(Mapper064Test, LinesNotCountedAndCycleMode) {
    BoardMachine m(K256(64));
    Play(m, {{0xC000, 1}, {0xC001, 0}, {0xE001, 0}});
    MemoryMap::ppuRegs[1] = 0;
    for (int line = 0; line < 10; line++) m.board->OnScanline(line);
    // The background bit alone is enough for lines to count, so in this loop it is the line
    // number, 240 and up, that stops them.
    MemoryMap::ppuRegs[1] = 0x08;
    for (int line = 240; line < 262; line++) m.board->OnScanline(line);
    EXPECT_EQ(m.cpu.irqRequest, 0) << "rendering off and vertical blank are not counted";
    m.board->OnScanline(100);
    m.board->OnScanline(101);
    EXPECT_EQ(m.cpu.irqRequest, kIrqMapper);
    m.Write(0xE000, 0);
    EXPECT_EQ(m.cpu.irqRequest, 0);

    // Cycle mode: one count per 4 cycles, scanlines ignored.
    BoardMachine c(K256(64));
    // Bit 0 of $C001 selects cycle mode.
    Play(c, {{0xC000, 5}, {0xC001, 1}, {0xE001, 0}});
    for (int line = 0; line < 20; line++) c.board->OnScanline(line);
    EXPECT_EQ(Saved(c).GetCount(8, 1000), 5);
    // From 5 down to -1 is six counts of 4 cycles each, so it fires on cycle 24 and then stands at
    // -1 without firing again.
    EXPECT_EQ(FireCycles(c, 100), std::vector<int>{24});
    EXPECT_EQ(Saved(c).GetCount(8, 1000), -1);
    // Scanline mode takes no cycles.
    BoardMachine s(K256(64));
    Play(s, {{0xC000, 5}, {0xC001, 0}, {0xE001, 0}});
    EXPECT_EQ(FireCycles(s, 100), std::vector<int>{});
}

// --- Board 065 ----------------------------------------------------------------

TEST(Mapper065Test, Banks) {
    // This CRC selects the second register layout, with mirroring at $9001 in place of $9000. The
    // polarity is reversed too: there a clear bit 7 means vertical, while on the ordinary board a
    // set bit 6 does. The rows for each layout also check that the other one's register is
    // ignored.
    const ImageSpec game = Game(K256(65), 0xE30B7F64);
    CheckBankCases({
        {"power-on", K256(65), {}, Prg(0, 1, 30, 31), kChr0, H},
        {"PRG at $8000, $A000, $C000", K256(65), {{0x8000, 5}, {0xA000, 6}, {0xC000, 7}},
         Prg(5, 6, 7, 31), kChr0, H},
        {"exact addresses", K256(65), {{0x8001, 5}, {0xB008, 6}}, Prg(0, 1, 30, 31), kChr0, H},
        {"CHR $B000-$B007", K256(65), {{0xB000, 10}, {0xB007, 17}}, Prg(0, 1, 30, 31),
         ChrBanks({10, 1, 2, 3, 4, 5, 6, 17}), H},
        {"$9000 bit 6 vertical", K256(65), {{0x9000, 0x40}}, Prg(0, 1, 30, 31), kChr0, V},
        {"$9000 bit 6 clear horizontal", K256(65, 0x01), {{0x9000, 0xBF}}, Prg(0, 1, 30, 31), kChr0, H},
        {"$9001 is nothing on the ordinary board", K256(65), {{0x9001, 0x00}}, Prg(0, 1, 30, 31), kChr0,
         H},
        {"scanline game: $9000 is nothing", game, {{0x9000, 0x40}}, Prg(0, 1, 30, 31), kChr0, H},
        {"scanline game: $9001 bit 7 clear vertical", game, {{0x9001, 0x7F}}, Prg(0, 1, 30, 31), kChr0,
         V},
        {"scanline game: $9001 bit 7 horizontal", Game(K256(65, 0x01), 0xE30B7F64), {{0x9001, 0x80}},
         Prg(0, 1, 30, 31), kChr0, H},
        {"16 KB, no CHR-ROM", Small(65), {}, Prg(0, 1, 0, 1), kRam0, H},
    });
}

// The ordinary board takes its reload from $9005 (high) and $9006 (low), copies it to the counter
// on a $9004 write, and runs while $9003 bit 7 is set. It does not stop by itself, so a handler
// has to write $9003 to get rid of the IRQ. The game in the second half uses the same addresses
// with other meanings.
TEST(Mapper065Test, Counters) {
    // Ordinary: reload 0x100, loaded, enabled; run out it raises the IRQ on
    // every call until disabled.
    BoardMachine m(K256(65));
    Play(m, {{0x9005, 0x01}, {0x9006, 0x00}, {0x9004, 0}, {0x9003, 0x80}});
    EXPECT_EQ(FireCycles(m, 260), Range(256, 260));
    m.cpu.RaiseIrq(kIrqMapper | kIrqFrame);
    m.Write(0x9003, 0);
    EXPECT_EQ(m.cpu.irqRequest, kIrqFrame);
    EXPECT_EQ(FireCycles(m, 10), std::vector<int>{});
    EXPECT_EQ(FireLines(m, 0, 20), std::vector<int>{}) << "the ordinary board counts no lines";
    // A reload starts it again.
    Play(m, {{0x9006, 0x03}, {0x9005, 0x00}, {0x9004, 0}, {0x9003, 0x80}});
    EXPECT_EQ(FireCycles(m, 5), Range(3, 5));
    // An instruction can take it below 0.
    Play(m, {{0x9004, 0}, {0x9003, 0x80}});
    // The counter is reloaded with 3 and the whole instruction is subtracted at once: 3 - 7 = -4.
    // The test for having run out must therefore be "0 or below"; a test for exactly 0 would miss
    // it.
    m.board->OnCpuCycles(7);
    // The frame request raised further up was never cleared, so both bits are expected here.
    EXPECT_EQ(m.cpu.irqRequest, kIrqMapper | kIrqFrame);
    EXPECT_EQ(Saved(m).GetCount(1, 1000), -4);
    m.cpu.ClearIrq(kIrqMapper);

    // The scanline game: $9005 loads data x 2 and enables, $9006 enables.
    BoardMachine g(Game(K256(65), 0xE30B7F64));
    g.Write(0x9005, 3);
    EXPECT_EQ(FireLines(g, 0, 9), Range(6, 9));
    g.cpu.RaiseIrq(kIrqMapper | kIrqFrame);
    // The written value doubles as the enable flag, so 0 both empties the counter and stops it.
    // $9006 can then enable it without loading anything, and it fires on the very first line.
    g.Write(0x9005, 0);
    EXPECT_EQ(g.cpu.irqRequest, kIrqFrame);
    EXPECT_EQ(FireLines(g, 0, 3), std::vector<int>{}) << "enabled = 0";
    g.Write(0x9006, 0);
    EXPECT_EQ(FireLines(g, 0, 1), Range(0, 1)) << "$9006 enables; the counter is 0";
    g.Write(0x9005, 0x81);  // counter (0x81 x 2) & 0xFF = 2
    EXPECT_EQ(FireLines(g, 0, 3), Range(2, 3));
    EXPECT_EQ(FireCycles(g, 20), std::vector<int>{}) << "the scanline game counts no cycles";
    // The ordinary counter registers mean nothing there.
    g.Write(0x9003, 0);
    EXPECT_EQ(FireLines(g, 0, 0), std::vector<int>{0});
}

// --- Board 067 ----------------------------------------------------------------

TEST(Mapper067Test, Banks) {
    // 128 KB of CHR is 128 banks of 1 KB, so the last 4 KB are banks 124-127.
    const ImageSpec k = Img(67, 8, 16);
    const ChrView power = ChrBanks({0, 1, 2, 3, 124, 125, 126, 127});
    // Register values count in the size of the window: a 2 KB CHR value of 3 gives 1 KB banks 6
    // and 7, and a 16 KB PRG value of 3 gives 8 KB banks 6 and 7. Mirroring keeps two bits, so 7
    // acts as 3.
    CheckBankCases({
        {"power-on: CHR 4 KB 0 and the last 4 KB", k, {}, Prg(0, 1, 14, 15), power, H},
        {"2 KB CHR banks", k, {{0x8800, 3}, {0x9800, 4}, {0xA800, 5}, {0xBFFF, 6}}, Prg(0, 1, 14, 15),
         ChrBanks({6, 7, 8, 9, 10, 11, 12, 13}), H},
        {"$8000 is nothing", k, {{0x8000, 3}, {0x87FF, 3}}, Prg(0, 1, 14, 15), power, H},
        {"$F800 16 KB", k, {{0xFFFF, 3}}, Prg(6, 7, 14, 15), power, H},
        {"mirroring 0 vertical", k, {{0xE800, 0}}, Prg(0, 1, 14, 15), power, V},
        {"mirroring 3 single high", k, {{0xEFFF, 7}}, Prg(0, 1, 14, 15), power, H1},
        {"16 KB, no CHR-ROM keeps CHR-RAM", Small(67), {{0x8800, 3}}, Prg(0, 1, 0, 1), kRam0, H},
    });
}

// $C800 is a single port for both counter bytes, and a toggle (byte 2 of the block) says which
// half comes next. A $D800 write sets it back to the high byte, so a program can get in step again
// after a half-finished pair.
TEST(Mapper067Test, Counter) {
    BoardMachine m(Img(67, 8, 16));
    // High byte first, then low.
    Play(m, {{0xC800, 0x12}, {0xC800, 0x34}});
    EXPECT_EQ(Saved(m).Get32(3), 0x1234u);
    EXPECT_EQ(Saved(m).bytes[2], 0) << "toggle back at the high byte";
    m.Write(0xD800, 0x10);
    EXPECT_EQ(FireCycles(m, 0x1300), std::vector<int>{0x1234});
    MapperStateBlock s = Saved(m);
    // Byte 0 is the enable and byte 1 the fired flag. On running out the counter stops and is left
    // at 0xFFFF, not at 0.
    EXPECT_EQ(s.bytes[0], 0);
    EXPECT_EQ(s.bytes[1], 0xFF);
    EXPECT_EQ(s.Get32(3), 0xFFFFu);
    // $D800 drops the line, clears the fired flag and the toggle.
    m.Write(0xC800, 0x00);
    EXPECT_EQ(Saved(m).bytes[1], 0);
    EXPECT_EQ(Saved(m).bytes[2], 1);
    m.cpu.RaiseIrq(kIrqMapper | kIrqFrame);
    // The lone $C800 write above left the toggle at the low byte. Without this reset, the next
    // 0x00 and 0x08 would go to the wrong halves and the last count would not be 8.
    m.Write(0xD800, 0x00);
    EXPECT_EQ(m.cpu.irqRequest, kIrqFrame);
    EXPECT_EQ(Saved(m).bytes[2], 0);
    EXPECT_EQ(FireCycles(m, 10), std::vector<int>{}) << "bit 4 clear: stopped";
    m.cpu.RaiseIrq(kIrqMapper);
    m.Write(0xC800, 0x00);
    EXPECT_EQ(m.cpu.irqRequest, kIrqFrame) << "$C800 drops the line too";
    m.Write(0xC800, 0x08);
    m.Write(0xD800, 0x10);
    // High byte 0 and low byte 8 make the counter 8, which fires on the eighth cycle.
    EXPECT_EQ(FireCycles(m, 10), std::vector<int>{8});
}

// --- Board 069 ----------------------------------------------------------------

TEST(Mapper069Test, Banks) {
    const PrgView ram = Prg(0, 1, 30, 31, kWorkRam);
    // $8000-$9FFF takes a command, of which the low four bits count, and $A000-$BFFF the data for
    // it. The fifth PRG value is the page at $6000. Command 8 data with bit 6 set is ignored
    // altogether: $C7 after 5 leaves ROM bank 5 in place and does not bring work RAM back.
    CheckBankCases({
        {"power-on", K256(69), {}, ram, kChr0, H},
        {"commands 0-7: CHR", K256(69), {{0x8000, 3}, {0xA000, 40}, {0x8000, 7}, {0xBFFF, 41}}, ram,
         ChrBanks({0, 1, 2, 40, 4, 5, 6, 41}), H},
        {"command 8: ROM at $6000", K256(69), {{0x8000, 8}, {0xA000, 5}}, Prg(0, 1, 30, 31, 5), kChr0,
         H},
        {"command 8 with bit 6 leaves $6000 as it was", K256(69), {{0x8000, 8}, {0xA000, 0x41}}, ram,
         kChr0, H},
        {"... also when ROM is there", K256(69), {{0x8000, 8}, {0xA000, 5}, {0xA000, 0xC7}},
         Prg(0, 1, 30, 31, 5), kChr0, H},
        {"the flagged game keeps RAM at $6000", Game(K256(69), 0xAD28AEF6), {{0x8000, 8}, {0xA000, 5}},
         ram, kChr0, H},
        {"commands 9-11: PRG", K256(69),
         {{0x8000, 9}, {0xA000, 3}, {0x8000, 10}, {0xA000, 4}, {0x8000, 11}, {0xA000, 5}},
         Prg(3, 4, 5, 31, kWorkRam), kChr0, H},
        {"command & 0xF", K256(69), {{0x9FFF, 0xF9}, {0xA000, 3}}, Prg(3, 1, 30, 31, kWorkRam), kChr0, H},
        {"command 12: mirroring", K256(69), {{0x8000, 12}, {0xA000, 2}}, ram, kChr0, L1},
        {"16 KB, no CHR-ROM", Small(69), {}, Prg(0, 1, 0, 1, kWorkRam), kRam0, H},
    });
}

TEST(Mapper069Test, WorkRamOrRomAt6000) {
    BoardMachine m(K256(69));
    m.Write(0x6123, 0x77);
    EXPECT_EQ(m.Read(0x6123), 0x77);
    Play(m, {{0x8000, 8}, {0xA000, 2}});
    // PRG bytes in the test image tell the number of their 8 KB bank, so reading 2 shows that bank
    // 2 has replaced the 0x77 in work RAM.
    EXPECT_EQ(m.Read(0x6123), 2) << "PRG bank 2";
    m.Write(0x6123, 0x99);
    EXPECT_EQ(m.Read(0x6123), 2) << "ROM takes no writes";
}

TEST(Mapper069Test, CounterByIrqType) {
    // irqType decides which callback drives the counter: 1 takes CPU cycles, 0 takes scanlines.
    // The other callback must leave it alone, or each line's time would be counted twice.
    BoardMachine m(K256(69));
    EXPECT_EQ(m.nes.irqType, 1);
    // Counter 0x10, enabled: cycle mode fires when it reaches 0.
    Play(m, {{0x8000, 14}, {0xA000, 0x10}, {0x8000, 15}, {0xA000, 0x00}, {0x8000, 13}, {0xA000, 1}});
    EXPECT_EQ(FireLines(m, 0, 10), std::vector<int>{}) << "irqType 1 counts no lines";
    EXPECT_EQ(FireCycles(m, 40), std::vector<int>{16});
    MapperStateBlock s = Saved(m);
    // After firing, the enable in byte 1 is cleared and the counter is left at 0xFFFF.
    EXPECT_EQ(s.bytes[1], 0);
    EXPECT_EQ(s.Get32(2), 0xFFFFu);
    // Scanline mode: 114 cycles per line; 228 runs out on the second line.
    m.nes.irqType = 0;
    Play(m, {{0x8000, 14}, {0xA000, 0xE4}, {0x8000, 15}, {0xA000, 0x00}, {0x8000, 13}, {0xA000, 0x81}});
    EXPECT_EQ(FireCycles(m, 20), std::vector<int>{}) << "irqType 0 counts no cycles";
    EXPECT_EQ(FireLines(m, 0, 5), std::vector<int>{1});
    // Commands 13-15 drop the line.
    for (uint8_t command : {13, 14, 15}) {
        m.cpu.RaiseIrq(kIrqMapper | kIrqFrame);
        Play(m, {{0x8000, command}, {0xA000, 0}});
        EXPECT_EQ(m.cpu.irqRequest, kIrqFrame) << int(command);
    }
    // The counter keeps 16 bits.
    Play(m, {{0x8000, 15}, {0xA000, 0xAB}, {0x8000, 14}, {0xA000, 0xCD}});
    EXPECT_EQ(Saved(m).Get32(2), 0xABCDu);
}

// The chip is handed the CPU address, mirrors included ($DFFF, $FFFF), and
// decodes its two ports itself.
TEST(Mapper069Test, Sound) {
    using A = SoundAccess;
    BoardMachine m(K256(69));
    EXPECT_EQ(m.apu.GetExpansionChips(), kChipFme7);
    // The last write goes to the command port at $8000 and is missing from the expected list: only
    // $C000 and up reaches the sound chip.
    Play(m, {{0xC000, 7}, {0xE000, 0x38}, {0xDFFF, 8}, {0xFFFF, 0x0F}, {0x8000, 0x0D}});
    EXPECT_EQ(m.TakeSoundAccesses(),
              (std::vector<SoundAccess>{A{kChipFme7, false, 0xC000, 7}, A{kChipFme7, false, 0xE000, 0x38},
                                        A{kChipFme7, false, 0xDFFF, 8},
                                        A{kChipFme7, false, 0xFFFF, 0x0F}}));
}

// --- Board 086 ----------------------------------------------------------------

TEST(Mapper086Test, Banks) {
    const ImageSpec k = Img(86, 8, 8);
    // The PRG field counts 32 KB banks: 0x21 has 2 in bits 4-5, which is 8 KB banks 8-11. The CHR
    // bank is bits 0-1 plus bit 6 moved down to bit 2, so 0x43 is 3 + 4 = 7. On the 16 KB image,
    // PRG bank 1 wraps back to banks 0 and 1.
    CheckBankCases({
        {"power-on", k, {}, Prg(0, 1, 2, 3), kChr0, H},
        {"$6000: PRG bits 4-5, CHR bits 0-1 and 6", k, {{0x6000, 0x21}}, Prg(8, 9, 10, 11), Chr8(1), H},
        {"CHR bit 6 is CHR bank bit 2", k, {{0x6000, 0x43}}, Prg(0, 1, 2, 3), Chr8(7), H},
        {"only $6000 exactly", k, {{0x6001, 0x21}, {0x8000, 0x21}, {0x7000, 0x21}}, Prg(0, 1, 2, 3),
         kChr0, H},
        {"16 KB", Img(86, 1, 1), {{0x6000, 0x10}}, Prg(0, 1, 0, 1), kChr0, H},
    });
    BoardMachine m(k);
    m.Write(0x6123, 0x12);
    EXPECT_EQ(m.Read(0x6123), 0xFF) << "work RAM takes no writes";
    MapperStateBlock b;
    // SaveMapperState returns false for a board with nothing to save, so b must not be used after
    // this.
    EXPECT_FALSE(SaveMapperState(*m.board, b)) << "no state block";
}

class Mapper086ClipTest : public ClipBoardsTest {
protected:
    // The clip calls of one $7000 write.
    std::vector<int> Speak(BoardMachine& m, uint8_t value) {
        // The log is cleared before the write so that the returned list holds the calls of this
        // write alone.
        clips.calls.clear();
        m.Write(0x7000, value);
        return clips.calls;
    }
};

// Bits 0-3 of the value are the phrase, and it starts when bit 4 goes from clear to set. The
// previous bit counts as set at power-on, so a program must clear it once before anything can
// play. Phrases 3 and 15 follow each other at once because they leave no waiting time.
TEST_F(Mapper086ClipTest, PhrasesStartOnARisingBit4) {
    BoardMachine m(Img(86, 8, 8));
    EXPECT_EQ(Speak(m, 0x10), kNothing) << "bit 4 was set at power-on";
    EXPECT_EQ(Speak(m, 0x15), kNothing) << "bit 4 did not rise";
    EXPECT_EQ(Speak(m, 0x00), kNothing);
    EXPECT_EQ(Speak(m, 0x13), Plays(3));
    EXPECT_EQ(Speak(m, 0x03), kNothing);
    EXPECT_EQ(Speak(m, 0x1F), Plays(15));
    EXPECT_EQ(Speak(m, 0x0F), kNothing);
    // Phrase 5 blocks new phrases for 60 frames.
    EXPECT_EQ(Speak(m, 0x15), Plays(5));
    // Each pass makes a proper rising edge, so only the waiting time can be what stops the phrase.
    // A refused phrase is dropped, not queued, and does not lengthen the wait: the 60th frame end,
    // after the loop, frees the chip.
    for (int frame = 0; frame < 59; frame++) {
        Speak(m, 0x00);
        EXPECT_EQ(Speak(m, 0x12), kNothing) << frame;
        m.board->OnFrameEnd();
    }
    Speak(m, 0x00);
    m.board->OnFrameEnd();
    EXPECT_EQ(Speak(m, 0x12), Plays(2));
}

TEST_F(Mapper086ClipTest, CooldownOfPhrase0AndSilentRuns) {
    BoardMachine m(Img(86, 8, 8));
    Speak(m, 0x00);
    EXPECT_EQ(Speak(m, 0x10), Plays(0));
    Speak(m, 0x00);
    EXPECT_EQ(Speak(m, 0x11), kNothing);
    // Phrase 0 holds the chip like phrase 5. Its time is run out here so that the silent cases
    // below start from a free chip.
    for (int frame = 0; frame < 60; frame++) m.board->OnFrameEnd();

    // With clips off or during run-ahead nothing sounds, yet a long phrase
    // still holds the chip.
    config.sound.ExtraSoundEnable = 0;
    // The waiting time is part of the emulated hardware, so it has to run the same whether or not
    // the user hears clips. If muting skipped it, later phrases would be accepted at different
    // moments depending on a setting.
    Speak(m, 0x00);
    EXPECT_EQ(Speak(m, 0x15), kNothing);
    config.sound.ExtraSoundEnable = 1;
    Speak(m, 0x00);
    EXPECT_EQ(Speak(m, 0x11), kNothing) << "held by the silent phrase 5";
    for (int frame = 0; frame < 60; frame++) m.board->OnFrameEnd();
    m.nes.runningAhead = 1;
    Speak(m, 0x00);
    EXPECT_EQ(Speak(m, 0x11), kNothing);
    m.nes.runningAhead = 0;
    Speak(m, 0x00);
    // Phrase 1 was taken silently during run-ahead. It has no waiting time, so phrase 2 may play
    // straight away.
    EXPECT_EQ(Speak(m, 0x12), Plays(2)) << "phrase 1 held nothing";
}

// --- Board 252 ----------------------------------------------------------------

TEST(Mapper252Test, Banks) {
    // Each CHR register is two ports four addresses apart, low nibble first, and the next register
    // follows at +8. Unlike board 018, the registers start at 0-7, so a high nibble of 1 alone
    // turns page 7 into bank 0x17.
    const ImageSpec k = Img(252, 8, 16);
    CheckBankCases({
        {"power-on", k, {}, Prg(0, 1, 14, 15), kChr0, H},
        {"$8000-$8FFF and $A000-$AFFF", k, {{0x8FFF, 5}, {0xA123, 6}}, Prg(5, 6, 14, 15), kChr0, H},
        {"no mirroring register", k, {{0x9000, 0}, {0x9000, 1}}, Prg(0, 1, 14, 15), kChr0, H},
        {"CHR 0 low and high", k, {{0xB000, 5}, {0xB004, 1}}, Prg(0, 1, 14, 15), WithPage(kChr0, 0, 0x15), H},
        {"CHR 1 at $B008 and $B00C", k, {{0xB008, 3}, {0xB00C, 2}}, Prg(0, 1, 14, 15),
         WithPage(kChr0, 1, 0x23), H},
        {"CHR registers start at 0..7", k, {{0xE00C, 1}}, Prg(0, 1, 14, 15), WithPage(kChr0, 7, 0x17), H},
        {"mask 0xF00C: $C0F1 is $C000", k, {{0xC0F1, 9}}, Prg(0, 1, 14, 15), WithPage(kChr0, 2, 9), H},
        {"16 KB, no CHR-ROM keeps CHR-RAM", Small(252), {{0xB000, 3}}, Prg(0, 1, 0, 1), kRam0, H},
    });
    BoardMachine m(k);
    EXPECT_EQ(m.nes.renderMethod, 2);
}

TEST(Mapper252Test, CounterAcknowledgesItself) {
    // Latch 0xFE: ticks every 114 cycles, the second one fires. Control 2:
    // firing leaves control 0 and the counter stops; control 3 goes on.
    for (uint8_t control : {2, 3}) {
        SCOPED_TRACE(int(control));
        BoardMachine m(Img(252, 8, 16));
        Play(m, {{0xF000, 0xE}, {0xF004, 0xF}, {0xF008, control}});
        // The counter counts up once per 114 cycles and fires on passing 0xFF: 0xFE, 0xFF, then
        // the IRQ at 2 x 114 = 228. It reloads from the latch, which gives the same period again
        // at 456 and 684 while it stays enabled.
        EXPECT_EQ(FireCycles(m, 700), control == 3 ? (std::vector<int>{228, 456, 684})
                                                   : std::vector<int>{228});
        // Byte 9 is the control value. Bit 0 says whether counting goes on after an IRQ and bit 1
        // whether it is running, so 3 stays 3 while 2 drops to 0.
        EXPECT_EQ(Saved(m).bytes[9], control == 3 ? 3 : 0);
    }
    BoardMachine m(Img(252, 8, 16));
    Play(m, {{0xF000, 0xE}, {0xF004, 0xF}, {0xF008, 2}});
    // 50 cycles is less than one 114-cycle tick, so the counter itself has not moved, but the
    // partial tick is there to be lost if a later write restarts it.
    m.board->OnCpuCycles(50);
    // A control write without bit 1 neither reloads nor restarts; it drops
    // the line, as the acknowledge does; a latch write does not.
    m.cpu.RaiseIrq(kIrqMapper);
    m.Write(0xF000, 0x3);
    EXPECT_EQ(m.cpu.irqRequest, kIrqMapper);
    m.Write(0xF008, 0x03 & ~2);
    EXPECT_EQ(m.cpu.irqRequest, 0);
    MapperStateBlock s = Saved(m);
    // The latch is now 0xF3 after its low nibble changed, so a counter still at 0xFE shows that
    // the control write did not reload it. The 50 cycles already collected are kept as well.
    EXPECT_EQ(s.bytes[10], 0xFE);
    EXPECT_EQ(s.Get32(12), 50u);
    m.cpu.RaiseIrq(kIrqMapper);
    m.Write(0xF00C, 0);
    EXPECT_EQ(m.cpu.irqRequest, 0);
    // The acknowledge copies bit 0 into bit 1: control was 1, and counting is now on again with 3.
    EXPECT_EQ(Saved(m).bytes[9], 3) << "control bit 0 was set";
}

// --- All of them --------------------------------------------------------------

TEST(CycleIrqBoardsTest, GameRowsByCrc) {
    struct Row {
        int number;
        uint32_t crc;
        int renderMethod;
    };
    const Row rows[] = {
        {18, 0, 3},          {18, 0xEFB1DF9E, 1}, {18, 0x3746F951, 1}, {64, 0, 3},
        {65, 0, 3},          {65, 0xE30B7F64, 3}, {67, 0, 3},          {67, 0x7F2A04BF, 1},
        {69, 0, 3},          {69, 0xFEAC6916, 4}, {69, 0xAD28AEF6, 3}, {86, 0, 3},
        {252, 0, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.number << " " << std::hex << row.crc);
        BoardMachine m(Game(K256(row.number), row.crc));
        EXPECT_EQ(m.nes.renderMethod, row.renderMethod);
    }
}

// Each block at its offsets (the leading bytes; the rest are 0).
TEST(CycleIrqBoardsTest, StateBlocks) {
    // The last number of a case is the CPU cycles run before saving, so the counters are caught in
    // motion. Board 018: reload 0x1F76, less 5, gives 0x1F71. Board 064: 10 cycles are two counts
    // of 4, taking 9 to 7, with 2 left over in byte 12. Board 067: the first $C800 write is the
    // high byte, so 0x0200 - 6 = 0x01FA.
    const StateCase cases[] = {
        // Reset left the reload at 0xFFFF: $E002 kept its F.
        {"018", K256(18),
         {{0x8000, 1}, {0x8003, 2}, {0x9001, 3}, {0xA000, 4}, {0xD003, 5}, {0xE000, 6}, {0xE001, 7},
          {0xE003, 1}, {0xF000, 0}, {0xF001, 0x05}},
         {1, 0x20, 0x3E, 4, 0, 0, 0, 0, 0, 0, 0x50, 1, 2, 0x71, 0x1F, 0, 0, 0x76, 0x1F}, 5},
        {"019", K256(19), {{0xE800, 0xC0}, {0xF800, 0x83}, {0x4800, 0x9A}, {0x5000, 0x21}, {0x5800, 0x83}},
         {0x40, 0x80, 0x84, 0x80, 0x23, 0x03, 0, 0, 0, 0, 0, 0x9A}, 2},
        {"064", K256(64), {{0xC000, 9}, {0xC001, 1}, {0xE001, 0}, {0x8000, 0xC3}},
         {3, 0x40, 0x80, 0xFF, 1, 9, 0xFF, 0, 7, 0, 0, 0, 2}, 10},
        {"065", K256(65), {{0x9005, 0x12}, {0x9006, 0x34}, {0x9004, 0}, {0x9003, 0x80}},
         {0x80, 0x30, 0x12, 0, 0, 0x34, 0x12}, 4},
        {"067", Img(67, 8, 16), {{0xD800, 0x10}, {0xC800, 0x02}}, {0x10, 0, 1, 0xFA, 0x01}, 6},
        {"069", K256(69), {{0x8000, 0x0D}, {0xA000, 1}, {0x8000, 0x0E}, {0xA000, 0x40}},
         {0x0E, 1, 0x3C}, 4},
        {"252", Img(252, 8, 16), {{0xB000, 9}, {0xE00C, 2}, {0xF000, 0x5}, {0xF004, 0xA}, {0xF008, 3}},
         {9, 1, 2, 3, 4, 5, 6, 0x27, 0, 3, 0xA6, 0xA5, 6}, 120},
    };
    // More traces: board 019 counts up, 0x0321 + 2 = 0x0323, and its address moved from 0x83 to
    // 0x84 after the data byte. Board 252: 120 cycles are one tick and 6 over, so 0xA5 becomes
    // 0xA6. These offsets are the saved format, so moving a field changes how existing states are
    // read.
    for (const StateCase& c : cases) CheckStateCase(c);
}

// Whatever is written, an image without CHR-ROM keeps CHR-RAM in every
// pattern page (the CHR registers select ROM banks only) and ROM in every
// PRG page.
TEST(CycleIrqBoardsTest, ImagesWithoutChrRomKeepChrRam) {
    // This list is kept by hand: a board added to these tests is covered here once its number is
    // added.
    const int boards[] = {18, 19, 64, 65, 67, 69, 86, 252};
    AfterRandomWritesOnSmallImages(
        boards, 5151, 0x4018, 600, [](BoardMachine&, std::mt19937&, int) {},
        [](const BoardMachine& m, int) { ExpectRomAndChrRamMapped(m); });
}

TEST(CycleIrqBoardsTest, ContinuesAfterSaveAndLoad) {
    // ports are the addresses the generated writes go to. arm starts the board's counter, so that
    // IRQs fall inside the compared run and a counter field left out of the state block would show
    // up as a difference.
    struct Row {
        const char* name;
        ImageSpec image;
        std::vector<uint16_t> ports;
        Writes arm;
    };
    // Board 067's arm begins with $D800 because generated writes may leave its byte toggle
    // halfway; after the reset 0x01 is sure to be the high byte, giving 0x0100. Some boards have
    // two rows since the CRC switches them to other registers or another counter.
    const Row rows[] = {
        {"018", K256(18),
         {0x8000, 0x8001, 0x8002, 0x9001, 0xA000, 0xB003, 0xD002, 0xE000, 0xE001, 0xE002, 0xE003,
          0xF000, 0xF001, 0xF002},
         {{0xE001, 0x2}, {0xF000, 0}, {0xF001, 0x01}}},
        {"019", K256(19),
         {0x4800, 0x5000, 0x5800, 0x8000, 0xA800, 0xC000, 0xD800, 0xE000, 0xE800, 0xF000, 0xF800},
         {{0x5000, 0x00}, {0x5800, 0xF8}}},
        {"019 without sound", Game(K256(19), 0xAF15338F),
         {0x4800, 0x5000, 0x5800, 0x8000, 0xC000, 0xE800, 0xF800}, {{0x5800, 0xF8}}},
        {"064", K256(64), {0x8000, 0x8001, 0xA000, 0xC000, 0xC001, 0xE000, 0xE001},
         {{0xC000, 3}, {0xC001, 1}, {0xE001, 0}}},
        {"065", K256(65), {0x8000, 0x9000, 0x9003, 0x9004, 0x9005, 0x9006, 0xB003},
         {{0x9005, 0}, {0x9006, 0xF0}, {0x9004, 0}, {0x9003, 0x80}}},
        {"065 scanline game", Game(K256(65), 0xE30B7F64), {0x9001, 0x9005, 0x9006, 0xB000},
         {{0x9005, 0x10}}},
        {"067", Img(67, 8, 16), {0x8800, 0xC800, 0xD800, 0xE800, 0xF800},
         {{0xD800, 0}, {0xC800, 0x01}, {0xC800, 0x00}, {0xD800, 0x10}}},
        {"069", K256(69), {0x8000, 0xA000, 0xC000, 0xE000},
         {{0x8000, 15}, {0xA000, 1}, {0x8000, 13}, {0xA000, 1}}},
        {"252", Img(252, 8, 16),
         {0x8000, 0xA000, 0xB000, 0xB004, 0xC008, 0xE00C, 0xF000, 0xF004, 0xF008, 0xF00C},
         {{0xF000, 0xE}, {0xF004, 0xF}, {0xF008, 3}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BoardMachine m(row.image);
        // The continuation uses its own seed, so the run after the reload does not simply repeat
        // earlier writes, which could hide a register that was not restored.
        ExpectContinuesAfterReload(m, LeadIn(row.ports, 400, 42, row.arm), Traffic(row.ports, 600, 44));
    }
}

}  // namespace
