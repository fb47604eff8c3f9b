// Boards 001 and 105: the serial register port, bank placement in every PRG
// and CHR mode, the per-game variants and the state blocks, on images with
// tagged banks.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "mappers/mapper_factory.h"
#include "tests/mappers/board_cases.h"

namespace {

using namespace board_test;

// The five single-bit writes that load `value` into the register at `addr`,
// first bit first.
Writes Serial(uint16_t addr, uint8_t value) {
    // The lowest bit goes first, so 6 becomes the writes 0, 1, 1, 0, 0. Bits above the fifth are
    // dropped, and bit 7 stays clear, so these writes never reset the port.
    Writes w;
    for (int i = 0; i < 5; i++) w.push_back({addr, static_cast<uint8_t>((value >> i) & 1)});
    return w;
}
// Keeps the parts in order, which matters because the port carries its shift state from one write
// to the next.
Writes Join(std::initializer_list<Writes> parts) {
    Writes all;
    for (const Writes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}
// The address range of the completing write selects the register, so these four helpers differ in
// their address alone.
Writes Control(uint8_t v) { return Serial(0x8000, v); }
Writes Chr0(uint8_t v) { return Serial(0xA000, v); }
Writes Chr1(uint8_t v) { return Serial(0xC000, v); }
Writes Prg(uint8_t v) { return Serial(0xE000, v); }

using PrgView = std::array<int, 4>;  // 8 KB banks at $8000, $A000, $C000, $E000

// A 16 KB bank n is made of the 8 KB banks 2n and 2n + 1, so P16(5, 15) is {10, 11, 30, 31}.
PrgView P16(int lo, int hi) { return {lo * 2, lo * 2 + 1, hi * 2, hi * 2 + 1}; }
// A 32 KB bank n starts at 8 KB bank 4n, so P32(3) is {12, 13, 14, 15}.
PrgView P32(int b) { return {b * 4, b * 4 + 1, b * 4 + 2, b * 4 + 3}; }
ChrView Ram4(int lo, int hi) { return Ram(Chr4x2(lo, hi)); }

// Samples the bank tag at the start of each 8 KB window.
PrgView ReadPrg(const BoardMachine& m) {
    return {m.PrgAt(0x8000), m.PrgAt(0xA000), m.PrgAt(0xC000), m.PrgAt(0xE000)};
}

// 256 KB PRG (16 x 16 KB), 128 KB CHR (128 x 1 KB) unless a case says.
const ImageSpec k256 = Img(1, 16, 16);
// The last argument sets bit 0 of the header flags, which stands for vertical mirroring.
const ImageSpec k256Vertical = Img(1, 16, 16, 0x01);
const ImageSpec k512 = Img(1, 32, 16);
// With no CHR-ROM the board falls back to CHR-RAM, which the expected views mark through Ram4.
const ImageSpec kNoChrRom = Img(1, 16, 0);

// The expected values describe the machine after the last write. An empty write list therefore
// checks the power-on state.
struct BankCase {
    const char* name;
    ImageSpec image;
    Writes writes;
    PrgView prg;
    ChrView chr;
    int mirroring;
};

// Rows that never write the control register run with its power-on value 0x0C: 8 KB CHR, last PRG
// bank fixed high, and mirroring still from the header, hence H. Out-of-range banks wrap, so 0x1D
// on eight 16 KB banks gives 29 mod 8 = 5. On 512 KB images bit 4 of CHR register 0 adds 16 to the
// PRG bank, so PRG 3 becomes 19.
const BankCase kBankCases[] = {
    {"power-on: first and last 16K, CHR 8K bank 0, header mirroring", k256Vertical, {},
     P16(0, 15), Chr8(0), V},
    {"32K mode: PRG 0,1,1,0,0 stores 6, maps 32K bank 3", k256,
     Join({Control(0x00), Serial(0xE000, 6)}), P32(3), Chr8(0), L1},
    {"32K mode ignores PRG bit 0", k256, Join({Control(0x02), Prg(7)}), P32(3), Chr8(0), V},
    {"16K fixed high: bank 5 at $8000, last at $C000", k256, Prg(5), P16(5, 15), Chr8(0), H},
    {"16K fixed low: bank 0 at $8000, bank 5 at $C000", k256, Join({Control(0x0B), Prg(5)}),
     P16(0, 5), Chr8(0), H},
    {"PRG register unmasked, wrapped by the image", Img(1, 8, 16), Prg(0x1D), P16(5, 7), Chr8(0),
     H},
    {"CHR 8K mode: register 0 >> 1", k256, Chr0(5), P16(0, 15), Chr8(2), H},
    {"CHR 8K mode ignores register 1", k256, Chr1(9), P16(0, 15), Chr8(0), H},
    {"CHR 4K mode: both registers", k256, Join({Control(0x1C), Chr0(3), Chr1(7)}), P16(0, 15),
     Chr4x2(3, 7), L1},
    {"CHR 4K: writing register 1 re-applies register 0", k256,
     Join({Chr0(3), Control(0x1C), Chr1(7)}), P16(0, 15), Chr4x2(3, 7), L1},
    {"mirroring 0: single low", k256, Control(0x00 | 0x0C), P16(0, 15), Chr8(0), L1},
    {"mirroring 1: single high", k256, Control(0x01 | 0x0C), P16(0, 15), Chr8(0), H1},
    {"mirroring 2: vertical", k256, Control(0x02 | 0x0C), P16(0, 15), Chr8(0), V},
    {"mirroring 3: horizontal", k256, Control(0x03 | 0x0C), P16(0, 15), Chr8(0), H},
    {"control write waits for the next PRG write", k256,
     Join({Control(0x00), Prg(4), Control(0x0C)}), P32(2), Chr8(0), L1},
    {"... which then maps in the new mode", k256,
     Join({Control(0x00), Prg(4), Control(0x0C), Prg(4)}), P16(4, 15), Chr8(0), L1},
    {"control write waits for the next CHR write", k256,
     Join({Chr0(3), Chr1(6), Control(0x1C)}), P16(0, 15), Chr8(1), L1},
    {"no CHR-ROM, 4K mode: registers pick CHR-RAM 4K banks", kNoChrRom,
     Join({Control(0x1C), Chr0(1), Chr1(2)}), P16(0, 15), Ram4(1, 2), L1},
    {"no CHR-ROM, 8K mode: registers map nothing", kNoChrRom, Join({Chr0(3), Chr1(2)}),
     P16(0, 15), Ram4(0, 1), H},
    {"no CHR-ROM, 4K mode: register 1 alone moves only page 4", kNoChrRom,
     Join({Control(0x1C), Chr1(3)}), P16(0, 15), Ram4(0, 3), L1},

    {"512K power-on: 16K banks 0 and 15", k512, {}, P16(0, 15), Chr8(0), H},
    {"512K: CHR 0 = 0x10, fixed high: 19 and 31", k512, Join({Chr0(0x10), Prg(3)}), P16(19, 31),
     Chr8(8), H},
    {"512K: CHR 0 = 0x10, fixed low: 16 and 19", k512,
     Join({Control(0x0B), Chr0(0x10), Prg(3)}), P16(16, 19), Chr8(8), H},
    {"512K: the outer bit re-applies PRG by itself", k512, Join({Prg(3), Chr0(0x10)}),
     P16(19, 31), Chr8(8), H},
    {"512K: lower half masks PRG to 4 bits", k512, Prg(0x13), P16(3, 15), Chr8(0), H},
    {"512K 32K mode, lower half: (PRG >> 1) & 7", k512, Join({Control(0x00), Prg(0x1E)}), P32(7),
     Chr8(0), L1},
    {"512K 32K mode, upper half: (PRG >> 1) & 15", k512,
     Join({Control(0x00), Chr0(0x10), Prg(0x1E)}), P32(15), Chr8(8), L1},
    {"512K: a control write re-applies everything", k512,
     Join({Chr0(0x12), Prg(0x02), Control(0x10)}), P32(1), Chr4x2(0x12, 0), L1},
    {"512K: no restart on a change of register range", k512,
     Join({{{0x8000, 1}, {0x8000, 0}}, {{0xA000, 0}, {0xA000, 0}, {0xA000, 1}}}), P16(16, 31),
     Chr8(8), H},
    {"512K game that banks like the small boards", Game(k512, 0xB8E16BD0),
     Join({Chr0(0x10), Prg(3)}), P16(3, 31), Chr8(8), H},
};

TEST(Mapper001Test, BankPlacementInEveryMode) {
    for (const BankCase& c : kBankCases) {
        SCOPED_TRACE(c.name);
        BoardMachine m(c.image);
        Play(m, c.writes);
        EXPECT_EQ(ReadPrg(m), c.prg);
        EXPECT_EQ(ReadChr(m), c.chr);
        EXPECT_EQ(m.Mirroring(), c.mirroring);
        // Work RAM must stay at $6000 through all of these bank changes.
        EXPECT_EQ(m.PrgAt(0x6000), kWorkRam);
    }
}

TEST(Mapper001Test, SerialPortResets) {
    struct Case {
        const char* name;
        ImageSpec image;
        Writes writes;
        std::array<uint8_t, 6> state;  // control, CHR 0, CHR 1, PRG, shift count, shift value
        PrgView prg;
    };
    // In the first row the 32 KB layout stays although control becomes 0x0C, since a control write
    // alone moves no bank on a small image. A reset after control 0x13 gives 0x13 | 0x0C = 0x1F.
    // In the range-change rows the two $8000 bits are lost; 1, 0, 1 leaves count 3 and value 5,
    // and two more bits, 1 and 0, complete 0x0D.
    const Case cases[] = {
        {"bit 7 discards the bits received and sets control bits 2-3", k256,
         Join({Control(0x00), Prg(4), {{0xE000, 1}, {0xE000, 1}, {0xE000, 0x80}}}),
         {0x0C, 0, 0, 4, 0, 0}, P32(2)},
        {"a full sequence after bit 7 starts afresh", k256,
         Join({{{0xE000, 1}, {0xE000, 1}, {0xE000, 0x80}}, Prg(4)}), {0x0C, 0, 0, 4, 0, 0},
         P16(4, 15)},
        {"bit 7 on any register range keeps the other control bits", k256,
         Join({Control(0x13), {{0xC000, 0x80}}}), {0x1F, 0, 0, 0, 0, 0}, P16(0, 15)},
        {"two $8000 bits then three $A000 bits store nothing", k256,
         {{0x8000, 1}, {0x8000, 1}, {0xA000, 1}, {0xA000, 0}, {0xA000, 1}},
         {0x0C, 0, 0, 0, 3, 0x05}, P16(0, 15)},
        {"... and two more $A000 bits complete CHR register 0", k256,
         {{0x8000, 1}, {0x8000, 1}, {0xA000, 1}, {0xA000, 0}, {0xA000, 1}, {0xA000, 1},
          {0xA000, 0}},
         {0x0C, 0x0D, 0, 0, 0, 0}, P16(0, 15)},
        {"moving within a register range keeps the bits", k256,
         {{0xE000, 1}, {0xE001, 0}, {0xF000, 1}, {0xFFFF, 0}, {0xE123, 0}},
         {0x0C, 0, 0, 5, 0, 0}, P16(5, 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardMachine m(c.image);
        Play(m, c.writes);
        // Reads the registers through the state block, so these checks depend on its byte layout
        // too.
        const MapperStateBlock b = Saved(m);
        for (int i = 0; i < 6; i++) EXPECT_EQ(b.bytes[i], c.state[i]) << "byte " << i;
        EXPECT_EQ(ReadPrg(m), c.prg);
    }
}

// One row per game of the per-game table, plus an unlisted game.
TEST(Mapper001Test, GameVariantsByCrc) {
    // kLargeIgnored leaves bit 4 of CHR register 0 out of PRG banking. The other two name what
    // switches work RAM: writes to $BFFF, or CHR register 0 itself.
    enum Quirk { kNone, kLargeIgnored, kWramByBfff, kWramByChr };
    struct Row {
        uint32_t crc;
        int renderMethod;
        int saveRamSize;
        Quirk quirk;
    };
    const Row rows[] = {
        {0x12345678, 3, 8192, kNone},
        {0xB8E16BD0, 3, 8192, kLargeIgnored},
        {0xCD2A73F0, 4, 8192, kLargeIgnored},
        {0xC96C6F04, 0, 8192, kNone},
        {0xD878EBF5, 0, 8192, kNone},
        {0x717E1169, 1, 8192, kNone},
        {0xC05D2034, 1, 8192, kNone},
        {0x4D2EDF70, 4, 8192, kNone},
        {0x466EFDC2, 4, 8192, kNone},
        {0xC9556B36, 4, 16384, kWramByChr},
        {0xB8747ABF, 3, 16384, kWramByBfff},
        {0x29449BA9, 3, 16384, kWramByBfff},
        {0x2B11E0B0, 3, 16384, kWramByBfff},
        {0x4642DDA6, 3, 16384, kWramByBfff},
        {0xFB69743A, 3, 16384, kWramByBfff},
        {0x2225C20F, 3, 16384, kWramByBfff},
        {0xABBF7217, 3, 16384, kWramByBfff},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.crc);
        // All games run on a 512 KB image, since the effect of the outer PRG bit can't be seen on
        // a smaller one.
        BoardMachine m(Game(k512, row.crc));
        EXPECT_EQ(m.nes.renderMethod, row.renderMethod);
        EXPECT_EQ(m.nes.saveRamSize, row.saveRamSize);

        // The 256 KB half follows CHR register 0 unless the game ignores it.
        Play(m, Join({Chr0(0x10), Prg(3)}));
        // With the outer bit in use, PRG 3 lands on 16 + 3 = 19. A game that ignores it stays on
        // bank 3, and the last bank is 31 either way.
        EXPECT_EQ(ReadPrg(m), row.quirk == kLargeIgnored ? P16(3, 31) : P16(19, 31));

        // CHR register 0 bits 3-4 pick the work RAM half only for its game.
        Play(m, Chr0(0x08));
        EXPECT_EQ(m.PrgAt(0x6000), kWorkRam + (row.quirk == kWramByChr ? 1 : 0));
        Play(m, Chr0(0x00));
        EXPECT_EQ(m.PrgAt(0x6000), kWorkRam);

        // Five writes to $BFFF with one bit set: second half; five zeros: first.
        Play(m, {{0xBFFF, 0}, {0xBFFF, 0}, {0xBFFF, 1}, {0xBFFF, 0}, {0xBFFF, 0}});
        EXPECT_EQ(m.PrgAt(0x6000), kWorkRam + (row.quirk == kWramByBfff ? 1 : 0));
        EXPECT_EQ(Saved(m).bytes[1], 0x04) << "the $BFFF writes also load CHR register 0";
        Play(m, Serial(0xBFFF, 0));
        EXPECT_EQ(m.PrgAt(0x6000), kWorkRam);
    }
}

TEST(Mapper001Test, WramSelectCountsOnlyExactBfff) {
    BoardMachine m(Game(k256, 0xB8747ABF));
    // Four of these writes hit $BFFF exactly, one of them with its bit set. The other two share
    // the serial register's range but must not count towards the work RAM switch.
    Play(m, {{0xBFFF, 1}, {0xBFFE, 0}, {0xBFFF, 0}, {0xBFFF, 0}, {0xA000, 0}, {0xBFFF, 0}});
    EXPECT_EQ(m.PrgAt(0x6000), kWorkRam);
    MapperStateBlock b = Saved(m);
    EXPECT_EQ(b.bytes[6], 1);  // sum
    EXPECT_EQ(b.bytes[7], 4);  // count
    m.Write(0xBFFF, 0);
    // The fifth exact write completes the count. The sum of 1 is not zero, so the second half is
    // chosen, and both counters start again from zero.
    EXPECT_EQ(m.PrgAt(0x6000), kWorkRam + 1);
    b = Saved(m);
    EXPECT_EQ(b.bytes[6], 0);
    EXPECT_EQ(b.bytes[7], 0);
    // Work RAM behind the switched page is the second 8 KB.
    m.Write(0x6005, 0x5A);
    EXPECT_EQ(MemoryMap::workRam[8192 + 5], 0x5A);
    EXPECT_EQ(m.Read(0x6005), 0x5A);
}

TEST(Mapper001Test, StateBlockRoundTrip) {
    BoardMachine m(Game(k256, 0xB8747ABF));
    // The last four writes leave the serial port and the work RAM counter each holding two
    // entries. Moving to $E000 clears the serial bits but not the $BFFF sum and count.
    Play(m, Join({Control(0x1A), Chr0(0x11), Chr1(0x13), Prg(0x07),
                  {{0xBFFF, 1}, {0xBFFF, 1}, {0xE000, 1}, {0xE000, 0}}}));
    // The two $BFFF bits were dropped when the writes moved to $E000.
    const MapperStateBlock b = Saved(m);
    // Bytes 8-9: the last address, $E000.
    const uint8_t expected[10] = {0x1A, 0x11, 0x13, 0x07, 2, 0x01, 2, 2, 0x00, 0xE0};
    for (int i = 0; i < 10; i++) EXPECT_EQ(b.bytes[i], expected[i]) << "byte " << i;
    // A fatal check, so a badly filled block reports its first wrong byte rather than all of them.
    for (int i = 10; i < MapperStateBlock::kSize; i++) ASSERT_EQ(b.bytes[i], 0) << "byte " << i;

    // Loading restores the fields and maps nothing, the last address
    // included: the new board's last write went to another range.
    BoardMachine other(Game(k256, 0xB8747ABF));
    other.Write(0x8000, 0x80);
    const PrgView before = ReadPrg(other);
    LoadMapperState(*other.board, b);
    EXPECT_EQ(ReadPrg(other), before);
    const MapperStateBlock again = Saved(other);
    // Saving again must give the same bytes, which shows that each stored field was also loaded.
    EXPECT_EQ(std::memcmp(again.bytes, b.bytes, sizeof b.bytes), 0);
    // The restored shift register finishes the sequence it was in.
    Play(other, {{0xE000, 1}, {0xE000, 0}, {0xE000, 0}});
    // The held bits 1, 0 followed by 1, 0, 0 make 5.
    EXPECT_EQ(Saved(other).bytes[3], 0x05);
    // The restored control value 0x1A selects the mode with the low bank fixed, so bank 5 appears
    // at $C000. The earlier load mapped nothing; this PRG write does.
    EXPECT_EQ(ReadPrg(other), P16(0, 5));
}

// A state block from a file can hold any byte: a shift count outside 0..4
// (once a shift past the value's width) restarts the sequence, bits above the
// count are dropped, and a WRAM-select count past 4 starts afresh instead of
// holding off the next switch for hundreds of writes.
TEST(Mapper001Test, LoadStateTamesOutOfRangeCounts) {
    MapperStateBlock b{};
    b.bytes[0] = 0x0C;
    b.bytes[4] = 200;
    b.bytes[5] = 0xFF;
    b.bytes[6] = 3;
    b.bytes[7] = 200;
    BoardMachine m(Game(k256, 0xB8747ABF));
    m.Write(0xE000, 0x80);
    LoadMapperState(*m.board, b);
    MapperStateBlock loaded = Saved(m);
    EXPECT_EQ(loaded.bytes[4], 0);
    EXPECT_EQ(loaded.bytes[5], 0);
    EXPECT_EQ(loaded.bytes[6], 0);
    EXPECT_EQ(loaded.bytes[7], 0);
    // Exactly five writes must complete a value, which shows that nothing of the loaded sequence
    // is left over.
    Play(m, Prg(5));
    EXPECT_EQ(ReadPrg(m), P16(5, 15));
    Play(m, {{0xBFFF, 0}, {0xBFFF, 0}, {0xBFFF, 1}, {0xBFFF, 0}, {0xBFFF, 0}});
    EXPECT_EQ(m.PrgAt(0x6000), kWorkRam + 1);
    // A count of 5, the first past the range, starts afresh too.
    b.bytes[7] = 5;
    LoadMapperState(*m.board, b);
    EXPECT_EQ(Saved(m).bytes[7], 0);
    // Byte 6 of the block still holds a sum of 3. If the load kept it, five zeros would leave a
    // sum above zero and select the second half; the page has to go back to the first.
    Play(m, {{0xBFFF, 0}, {0xBFFF, 0}, {0xBFFF, 0}, {0xBFFF, 0}, {0xBFFF, 0}});
    EXPECT_EQ(m.PrgAt(0x6000), kWorkRam + 0);

    // Four bits held, with junk above them, the last of them written to
    // $E000: the fifth completes a 5-bit value.
    b.bytes[4] = 4;
    // The low four bits of 0xE5 are 0101, so with a final 0 the value is 5. Any junk bit kept from
    // above would change it.
    b.bytes[5] = 0xE5;
    // This is the high byte of the last address. Without it the write to $E000 would count as a
    // change of range and restart the sequence.
    b.bytes[9] = 0xE0;
    LoadMapperState(*m.board, b);
    m.Write(0xE000, 0);
    EXPECT_EQ(Saved(m).bytes[3], 0x05);
}

// --- Board 105 -------------------------------------------------------------

// 256 KB PRG, CHR-RAM.
const ImageSpec k105 = Img(105, 16, 0);

TEST(Mapper105Test, PowerOnAndTheFirstTwoWrites) {
    BoardMachine m(k105);
    EXPECT_EQ(ReadPrg(m), P32(0));
    EXPECT_EQ(ReadChr(m), Ram4(0, 1));
    MapperStateBlock b = Saved(m);
    EXPECT_EQ(b.bytes[0], 0x0C);
    // Register 3 starts at 0x10 and not at zero, which sets the layout seen when the upper area is
    // selected straight after reset.
    EXPECT_EQ(b.bytes[3], 0x10);

    // Register 1 = 4 selects the third 32 KB bank, but the first two writes
    // only count.
    Play(m, {{0xA000, 0}, {0xA000, 0}});
    EXPECT_EQ(ReadPrg(m), P32(0));
    EXPECT_EQ(Saved(m).bytes[8], 2);
    EXPECT_EQ(Saved(m).bytes[11], 0) << "the timer starts with the third write";
    Play(m, {{0xA000, 1}});
    // The third write is the first to map PRG, but the sequence is incomplete and register 1 is
    // still 0, so the view is unchanged.
    EXPECT_EQ(ReadPrg(m), P32(0)) << "the registers as they stand";
    EXPECT_EQ(Saved(m).bytes[11], 1);
    Play(m, {{0xA000, 0}, {0xA000, 0}});
    // Register 1 is now 4, and (4 & 6) / 2 gives 32 KB bank 2.
    EXPECT_EQ(ReadPrg(m), P32(2));
}

TEST(Mapper105Test, PrgLayouts) {
    struct Case {
        const char* name;
        Writes writes;
        PrgView prg;
    };
    // Bit 7 is set in both, so they use up the start-up count and leave the shift register empty
    // for the case that follows.
    const Writes start = {{0x8000, 0x80}, {0x8000, 0x80}};  // the two ignored writes
    // Bit 3 of register 1 selects the upper area, which begins at 16 KB bank 8. For register 3 =
    // 0x13 the 32 KB row gives (0x13 & 6) * 2 + 16 = 20 as its first 8 KB bank. In the 16 KB modes
    // the low three bits give 8 + 3 = 11, which is 8 KB banks 22 and 23.
    const Case cases[] = {
        {"lower area: 32K bank (reg 1 & 6) / 2", Serial(0xA000, 0x06), P32(3)},
        {"lower area ignores reg 1 bit 0", Serial(0xA000, 0x03), P32(1)},
        {"upper area, 32K: (reg 3 & 6) x 2 + 16", Join({Control(0x00), Serial(0xE000, 0x13),
                                                        Serial(0xA000, 0x08)}),
         {20, 21, 22, 23}},
        {"upper area, fixed high", Join({Serial(0xE000, 0x13), Serial(0xA000, 0x08)}),
         {22, 23, 30, 31}},
        {"upper area, fixed low", Join({Control(0x08), Serial(0xE000, 0x13),
                                        Serial(0xA000, 0x08)}),
         {16, 17, 22, 23}},
        {"upper area at reset: reg 3 = 0x10", Serial(0xA000, 0x08), {16, 17, 30, 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardMachine m(k105);
        Play(m, start);
        Play(m, c.writes);
        EXPECT_EQ(ReadPrg(m), c.prg);
    }
}

TEST(Mapper105Test, SerialPortAndMirroring) {
    BoardMachine m(Img(105, 16, 0, 0x01));
    EXPECT_EQ(m.Mirroring(), V);
    // Every write applies the control register's mirroring, even the two
    // that only count.
    m.Write(0xC000, 0);
    // The power-on control value 0x0C has its two low bits clear, which means single low, so the
    // header's setting is lost at the first write.
    EXPECT_EQ(m.Mirroring(), L1);
    // Uses up the second start-up write and clears the bit left by the write before, so that the
    // next sequence starts clean.
    Play(m, {{0xC000, 0x80}, {0xC000, 0x80}});
    Play(m, Control(0x0E));
    EXPECT_EQ(m.Mirroring(), V);

    // Bit 7 clears the shift register; only on $8000 does it set control
    // bits 2-3.
    Play(m, Control(0x03));
    Play(m, {{0x8000, 1}, {0xA000, 0x80}});
    MapperStateBlock b = Saved(m);
    EXPECT_EQ(b.bytes[0], 0x03);
    EXPECT_EQ(b.bytes[9], 0);
    // $9FFF is still in the $8000 range, so control becomes 0x03 | 0x0C = 0x0F.
    m.Write(0x9FFF, 0x80);
    EXPECT_EQ(Saved(m).bytes[0], 0x0F);
    EXPECT_EQ(m.Mirroring(), H);

    // No restart on a change of register range: the fifth write's range
    // takes the value.
    Play(m, {{0x8000, 1}, {0x8000, 1}, {0xE000, 1}, {0xE000, 0}, {0xE000, 0}});
    b = Saved(m);
    EXPECT_EQ(b.bytes[0], 0x0F);
    EXPECT_EQ(b.bytes[3], 0x07);
}

TEST(Mapper105Test, TimerIrqFromFrame16901Until0x1FFFFFFF) {
    BoardMachine m(k105);
    Play(m, {{0x8000, 0x80}, {0x8000, 0x80}});
    m.board->OnScanline(0);
    EXPECT_EQ(Saved(m).bytes[12], 0) << "the timer waits for the third write";
    // The third write starts the timer. Bit 7 leaves no half-finished sequence behind.
    m.Write(0x8000, 0x80);

    std::vector<int> pulses;
    for (int frame = 1; frame <= 18100; frame++) {
        // Cleared each frame so that a request found below belongs to this frame.
        m.cpu.irqRequest = 0;
        for (int line : {1, 100, 240, 261}) m.board->OnScanline(line);
        ASSERT_EQ(m.cpu.irqRequest, 0) << "only line 0 counts";
        m.board->OnScanline(0);
        if (m.cpu.irqRequest & kIrqMapperPulse) pulses.push_back(frame);
    }
    ASSERT_FALSE(pulses.empty());
    // Each frame adds 29781, so the count is 503328681 at frame 16901. At frame 18027 it is
    // 536862087, the last multiple not above 0x1FFFFFFF = 536870911.
    EXPECT_EQ(pulses.front(), 16901);
    EXPECT_EQ(pulses.back(), 18027);
    // A frame is recorded at most once, so a size equal to the span proves there are no gaps
    // between the first and last pulse.
    EXPECT_EQ(pulses.size(), size_t(18027 - 16901 + 1));
    EXPECT_EQ(m.cpu.irqRequest & ~kIrqMapperPulse, 0);
}

TEST(Mapper105Test, TimerStopsWhenRegister1Bit4IsApplied) {
    BoardMachine m(k105);
    // Two writes for the start-up count and a third to start the timer.
    Play(m, {{0x8000, 0x80}, {0x8000, 0x80}, {0x8000, 0x80}});
    // Runs up to the first pulse, so that the stop is tested on a timer that is already firing.
    for (int frame = 1; frame <= 16901; frame++) m.board->OnScanline(0);
    ASSERT_TRUE(m.cpu.irqRequest & kIrqMapperPulse);

    // Storing bit 4 stops and clears the timer on the write that completes it.
    Play(m, Serial(0xA000, 0x10));
    MapperStateBlock b = Saved(m);
    // Bytes 12 to 15 hold the 32-bit count and byte 11 tells whether the timer runs. Both must be
    // zero after the stop.
    EXPECT_EQ(b.Get32(12), 0u);
    EXPECT_EQ(b.bytes[11], 0);
    m.cpu.irqRequest = 0;
    // A stopped timer must neither request an interrupt nor go on counting unseen.
    for (int frame = 0; frame < 5; frame++) m.board->OnScanline(0);
    EXPECT_EQ(m.cpu.irqRequest, 0);
    EXPECT_EQ(Saved(m).Get32(12), 0u);

    // Clearing it again restarts the count from 0.
    Play(m, Serial(0xA000, 0x00));
    m.board->OnScanline(0);
    // One frame's step is 29781, so this exact value shows that nothing of the old count came
    // back.
    EXPECT_EQ(Saved(m).Get32(12), 29781u);
}

TEST(Mapper105Test, StateBlockRoundTrip) {
    BoardMachine m(k105);
    Play(m, Join({{{0x8000, 0x80}, {0x8000, 0x80}}, Serial(0xA000, 0x0A), Serial(0xC000, 0x15),
                  Serial(0xE000, 0x13), Control(0x0F), {{0x8000, 1}, {0x8000, 1}}}));
    // Bit 4 of register 1 is clear in 0x0A, so the timer runs and counts 3 * 29781 = 89343.
    for (int frame = 0; frame < 3; frame++) m.board->OnScanline(0);
    const MapperStateBlock b = Saved(m);
    // Bytes 4 to 7 are unused. Byte 8 is the start-up count, which stays at 2, then come the shift
    // count 2, its value 3 and the running flag. The last four are 89343 = 0x00015CFF, lowest byte
    // first.
    const uint8_t expected[16] = {0x0F, 0x0A, 0x15, 0x13, 0, 0, 0, 0,
                                  2,    2,    3,    1,    0xFF, 0x5C, 0x01, 0x00};
    for (int i = 0; i < 16; i++) EXPECT_EQ(b.bytes[i], expected[i]) << "byte " << i;
    for (int i = 16; i < MapperStateBlock::kSize; i++) ASSERT_EQ(b.bytes[i], 0) << "byte " << i;

    BoardMachine other(k105);
    LoadMapperState(*other.board, b);
    EXPECT_EQ(ReadPrg(other), P32(0)) << "loading maps nothing";
    const MapperStateBlock again = Saved(other);
    EXPECT_EQ(std::memcmp(again.bytes, b.bytes, sizeof b.bytes), 0);
    // Past the start-up writes, even an incomplete write maps PRG from the
    // registers as they stand.
    other.Write(0x8000, 1);
    // Register 1 = 0x0A selects the upper area and control 0x0F fixes the last bank high, so
    // register 3 = 0x13 gives 16 KB banks 11 and 15. The restored start-up count lets the new
    // board's first write map at once.
    EXPECT_EQ(ReadPrg(other), PrgView({22, 23, 30, 31}));
    EXPECT_EQ(other.Mirroring(), H);
}

TEST(Mapper105Test, LoadStateRestartsAnOutOfRangeShift) {
    MapperStateBlock b{};
    b.bytes[0] = 0x0C;
    b.bytes[3] = 0x10;
    // Marks the start-up writes as done, so that the sequence below maps PRG when it completes.
    b.bytes[8] = 2;
    b.bytes[9] = 255;
    b.bytes[10] = 0xFF;
    BoardMachine m(k105);
    LoadMapperState(*m.board, b);
    EXPECT_EQ(Saved(m).bytes[9], 0);
    EXPECT_EQ(Saved(m).bytes[10], 0);
    Play(m, Serial(0xA000, 0x08));
    // Five writes are enough to store the value, so the loaded count of 255 left nothing behind.
    EXPECT_EQ(Saved(m).bytes[1], 0x08);
    EXPECT_EQ(ReadPrg(m), PrgView({16, 17, 30, 31}));
}

TEST(MmcFactoryTest, BoardsAreBuilt) {
    NES nes{NES::Bare{}};
    for (int number : {1, 4, 105}) {
        std::unique_ptr<Mapper> board(MakeMapper(&nes, number));
        // Fatal, because the checks after it use the pointer.
        ASSERT_NE(board, nullptr) << number;
        EXPECT_TRUE(board->HasState()) << number;
        // Strictly larger than the base class, since these boards carry registers of their own.
        EXPECT_GT(board->objectBytes, static_cast<int32_t>(sizeof(Mapper))) << number;
    }
}

}  // namespace
