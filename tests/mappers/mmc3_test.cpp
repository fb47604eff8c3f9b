// Board 004: bank placement in both arrangements, mirroring, the $5000-$5FFF
// RAM and protection answers, the per-game rows, the scanline counter in
// every variant with the line each IRQ comes on, and the state block.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "tests/mappers/board_cases.h"

namespace {

using namespace board_test;

// The four arguments are the 8 KB banks expected at $8000, $A000, $C000 and $E000. The $6000 slot
// is fixed to work RAM, so a case fails if a bank write moves it.
PrgView Prg(int b8, int bA, int bC, int bE) { return {kWorkRam, b8, bA, bC, bE}; }

// State block offsets of the counter.
constexpr int kEnable = 16, kCounter = 17, kLatch = 18, kRaised = 19, kReload = 20,
              kDeferred = 21;

// 128 KB PRG (n = 16), 128 KB CHR (128 banks of 1 KB).
const ImageSpec k128 = Img(4, 8, 16);

TEST(Mapper004Test, BankPlacement) {
    // A row gives its writes in order, then the PRG, CHR and mirroring they must leave. An even
    // $8000-$9FFF address picks the register in its low three bits and the odd one sets it. Values
    // wrap at the image size: R6 = 0x13 is 19 mod 16 = bank 3, and R5 = 0x85 is 133 mod 128 = bank
    // 5.
    const BankCase cases[] = {
        {"power-on", k128, {}, Prg(0, 1, 14, 15), {0, 1, 2, 3, 4, 5, 6, 7}, H},
        {"bit 6 swaps $8000 and $C000", k128, {{0x8000, 0x40}}, Prg(14, 1, 0, 15),
         {0, 1, 2, 3, 4, 5, 6, 7}, H},
        {"R6 and R7", k128, {{0x8000, 6}, {0x8001, 3}, {0x8000, 7}, {0x8001, 5}},
         Prg(3, 5, 14, 15), {0, 1, 2, 3, 4, 5, 6, 7}, H},
        {"R6 and R7, bit 6 set", k128,
         {{0x8000, 6}, {0x8001, 3}, {0x8000, 7}, {0x8001, 5}, {0x8000, 0x46}}, Prg(14, 5, 3, 15),
         {0, 1, 2, 3, 4, 5, 6, 7}, H},
        {"PRG wraps in the image", k128, {{0x8000, 6}, {0x8001, 0x13}}, Prg(3, 1, 14, 15),
         {0, 1, 2, 3, 4, 5, 6, 7}, H},
        {"R0 drops bit 0, bit 7 clear", k128, {{0x8000, 0x00}, {0x8001, 0x09}}, Prg(0, 1, 14, 15),
         {8, 9, 2, 3, 4, 5, 6, 7}, H},
        {"R0 drops bit 0, bit 7 set", k128, {{0x8000, 0x80}, {0x8001, 0x09}}, Prg(0, 1, 14, 15),
         {4, 5, 6, 7, 8, 9, 2, 3}, H},
        {"R1", k128, {{0x8000, 1}, {0x8001, 0x21}}, Prg(0, 1, 14, 15),
         {0, 1, 32, 33, 4, 5, 6, 7}, H},
        {"R2-R5, CHR wraps in the image", k128,
         {{0x8000, 2}, {0x8001, 0x11}, {0x8000, 3}, {0x8001, 0x12}, {0x8000, 4}, {0x8001, 0x13},
          {0x8000, 5}, {0x8001, 0x85}},
         Prg(0, 1, 14, 15), {0, 1, 2, 3, 17, 18, 19, 5}, H},
        {"R2-R5, bit 7 set", k128,
         {{0x8000, 2}, {0x8001, 0x11}, {0x8000, 0x85}, {0x8001, 0x7F}}, Prg(0, 1, 14, 15),
         {17, 5, 6, 127, 0, 1, 2, 3}, H},
        {"registers mirrored through their 8 KB ranges", k128,
         {{0x9FFE, 6}, {0x9FFF, 4}, {0x8F12, 0x40}}, Prg(14, 1, 4, 15),
         {0, 1, 2, 3, 4, 5, 6, 7}, H},
        {"$A000 bit 0 clear: vertical", k128, {{0xA000, 0}}, Prg(0, 1, 14, 15),
         {0, 1, 2, 3, 4, 5, 6, 7}, V},
        {"$A000 bit 0 set: horizontal", Img(4, 8, 16, 0x01), {{0xBFFE, 0xFF}}, Prg(0, 1, 14, 15),
         {0, 1, 2, 3, 4, 5, 6, 7}, H},
        {"four-screen image ignores $A000", Img(4, 8, 16, 0x08), {{0xA000, 0}, {0xA000, 1}},
         Prg(0, 1, 14, 15), {0, 1, 2, 3, 4, 5, 6, 7}, F},
        {"$A001 protects nothing; $C000-$FFFF map nothing", k128,
         {{0xA001, 0x40}, {0xC000, 3}, {0xC001, 3}, {0xE000, 3}, {0xE001, 3}},
         Prg(0, 1, 14, 15), {0, 1, 2, 3, 4, 5, 6, 7}, H},
        {"no CHR-ROM: values modulo 8 in CHR-RAM", Img(4, 8, 0), {}, Prg(0, 1, 14, 15),
         Ram({0, 1, 2, 3, 4, 5, 6, 7}), H},
        {"no CHR-ROM: R2 = 13 shows CHR-RAM bank 5", Img(4, 8, 0), {{0x8000, 2}, {0x8001, 13}},
         Prg(0, 1, 14, 15), Ram({0, 1, 2, 3, 5, 5, 6, 7}), H},
        {"no CHR-ROM, bit 7 set", Img(4, 8, 0), {{0x8000, 2}, {0x8001, 13}, {0x8000, 0x80}},
         Prg(0, 1, 14, 15), Ram({5, 5, 6, 7, 0, 1, 2, 3}), H},
        {"32 KB image: n - 2 and n - 1", Img(4, 2, 1), {{0x8000, 6}, {0x8001, 1}}, Prg(1, 1, 2, 3),
         {0, 1, 2, 3, 4, 5, 6, 7}, H},
    };
    for (const BankCase& c : cases) CheckBankCase(c);
}

TEST(Mapper004Test, WorkRamStaysWritableWhateverA001Holds) {
    BoardMachine m(k128);
    for (uint8_t protect : {0x00, 0x40, 0x80, 0xC0}) {
        m.Write(0xA001, protect);
        // The test value changes with the protect value (0x5A, 0x1A, 0xDA, 0x9A), so a refused
        // write would leave the previous byte behind and show up.
        m.Write(0x6010, protect ^ 0x5A);
        EXPECT_EQ(m.Read(0x6010), protect ^ 0x5A);
    }
}

TEST(Mapper004Test, ExtraRamAt5000) {
    BoardMachine m(k128);
    m.Write(0x5123, 0x77);
    EXPECT_EQ(m.Read(0x5123), 0x77);
    // The RAM byte sits at the address's low 13 bits: 0x5123 & 0x1FFF = 0x1123.
    EXPECT_EQ(MemoryMap::dummyBank[0x1123], 0x77);
    m.Write(0x5FFF, 0x12);
    EXPECT_EQ(m.Read(0x5FFF), 0x12);
    m.Write(0x4FFF, 0x34);
    EXPECT_EQ(m.Read(0x4FFF), 0x4F) << "below $5000 the bus stays open";
    m.Write(0x6000, 0x56);
    EXPECT_EQ(MemoryMap::workRam[0], 0x56);

    // With a protection chip the RAM still takes writes, but reads are open.
    for (uint32_t crc : {0xEB2DBA63u, 0x135ADF7Cu, 0xF9D3B0A3u}) {
        // Building a machine refills the shared memory arrays, so the 0x56 stored in work RAM
        // above must be gone for p.
        BoardMachine p(Game(k128, crc));
        p.Write(0x5123, 0x77);
        EXPECT_EQ(MemoryMap::dummyBank[0x1123], 0x77);
        // An open read gives the high byte of the address, 0x51, although the RAM behind it holds
        // 0x77.
        EXPECT_EQ(p.Read(0x5123), 0x51);
        EXPECT_EQ(p.Read(0x6000), 0xFF) << "work RAM as filled at power-on";
    }
}

TEST(Mapper004Test, ProtectionSequenceTable) {
    const uint8_t table[32] = {0xFF, 0xBF, 0xB7, 0x97, 0x97, 0x17, 0x57, 0x4F, 0x6F, 0x6B, 0xEB,
                               0xA9, 0xB1, 0x90, 0x94, 0x14, 0x56, 0x4E, 0x6F, 0x6B, 0xEB, 0xA9,
                               0xB1, 0x90, 0xD4, 0x5C, 0x3E, 0x26, 0x87, 0x83, 0x13, 0x00};
    for (uint32_t crc : {0xEB2DBA63u, 0x98CFE016u}) {
        BoardMachine m(Game(k128, crc));
        // Two reads move the sequence off its start, so the read of $5E00 has something to reset.
        m.Read(0x5E01);
        m.Read(0x5E01);
        EXPECT_EQ(m.Read(0x5E00), 0);
        // One read more than the table is long: the 33rd, i = 32, must answer table[0] again.
        for (int i = 0; i < 33; i++) EXPECT_EQ(m.Read(0x5E01), table[i % 32]) << i;
        m.Read(0x5E00);
        // After 33 reads the next entry would be table[1], 0xBF. Getting 0xFF proves that the
        // $5E00 read went back to the start.
        EXPECT_EQ(m.Read(0x5E01), 0xFF);
        EXPECT_EQ(m.Read(0x5E02), 0x5E);
    }
}

TEST(Mapper004Test, ProtectionTenthRead) {
    BoardMachine m(Game(k128, 0x135ADF7C));
    EXPECT_EQ(m.Read(0x5E00), 0);
    // Exactly 256 reads bring an 8-bit counter back to 0, which the next loop depends on. One read
    // more or less here would shift its tenth answer.
    for (int i = 1; i <= 256; i++) EXPECT_EQ(m.Read(0x5E01), i == 10 ? 0x6F : 0xB4) << i;
    // The counter wrapped: the tenth read after the wrap answers again.
    for (int i = 1; i <= 10; i++) EXPECT_EQ(m.Read(0x5E01), i == 10 ? 0x6F : 0xB4) << i;
    // The counter stands at 10 here. Without this reset the special answer would be another 256
    // reads away, and the loop below would see only 0xB4.
    m.Read(0x5E00);
    for (int i = 1; i <= 10; i++) EXPECT_EQ(m.Read(0x5E01), i == 10 ? 0x6F : 0xB4) << i;
}

TEST(Mapper004Test, ProtectionFixedPorts) {
    for (uint32_t crc : {0xF9D3B0A3u, 0x9924980Au, 0x66BB838Fu}) {
        BoardMachine m(Game(k128, crc));
        // The order is part of the check. The second read of 0x5678, 0x578F or 0x5567 gives a
        // different answer from the first, and a third read of 0x5678 or 0x578F gives the first
        // answer again. 0x54FF does not change, and 0x5E01 is plain open bus for these games.
        const std::vector<std::pair<uint16_t, uint8_t>> reads = {
            {0x54FF, 0x05}, {0x5678, 1},    {0x578F, 0x89}, {0x5567, 0x37}, {0x5678, 0},
            {0x578F, 0xD1}, {0x54FF, 0x05}, {0x5567, 0x3E}, {0x5678, 1},    {0x578F, 0x89},
            {0x5E01, 0x5E},
        };
        for (const auto& [addr, value] : reads) EXPECT_EQ(m.Read(addr), value) << std::hex << addr;
    }
}

// The counter variant a game's board behaves as, found from its answers.
int ProbeVariant(const ImageSpec& image) {
    {
        // The probes run from the most distinctive answer to the least. A fixed latch of 7 marks
        // variant 4, and a counter that takes the $C000 value at once marks variants 1 and 5. What
        // is left goes on to the blocks below, with a new machine for each probe.
        BoardMachine m(image);
        m.Write(0xC000, 0x33);
        const MapperStateBlock b = Saved(m);
        if (b.bytes[kLatch] == 7) return 4;
        if (b.bytes[kCounter] == 0x33) {
            // $C000 loaded the counter: variant 1 reloads from 0 at once,
            // variant 5 counts down through 0xFF.
            Play(m, {{0xC001, 5}, {0xC000, 0}, {0xE001, 0}});
            // Background and sprites must be on, because the counter stands still while rendering
            // is off and the probe would learn nothing.
            MemoryMap::ppuRegs[1] = 0x18;
            m.board->OnScanline(10);
            // From counter 0 with latch 5, variant 1 reloads and counts in the same line, 5 - 1 =
            // 4.
            return Saved(m).bytes[kCounter] == 4 ? 1 : 5;
        }
    }
    {
        BoardMachine m(image);
        // The line has to be set before the $C001 write, which looks at it. In vertical blank only
        // variant 2 asks for an immediate reload; variants 0 and 3 defer it.
        m.nes.currentLine = 250;
        m.Write(0xC001, 0);
        if (Saved(m).bytes[kReload] == 0xFF) return 2;
    }
    BoardMachine m(image);
    m.Write(0xC000, 5);
    m.nes.currentLine = 0;
    m.Write(0xC001, 0);
    MemoryMap::ppuRegs[1] = 0x18;
    m.board->OnScanline(0);
    return Saved(m).bytes[kCounter] == 4 ? 3 : 0;
}

// Returns the protection kind as numbered in the rows below. Kind 3 is tried first, by its fixed
// answer at 0x54FF. A board without protection returns its extra RAM here, so the result 0 relies
// on that RAM not holding 0x05, 0xFF or 0xB4 at power-on.
int ProbeProtection(BoardMachine& m) {
    if (m.Read(0x54FF) == 0x05) return 3;
    // Restarts the sequence, so that the next read gives its first answer: 0xFF for kind 1, 0xB4
    // for kind 2.
    m.Read(0x5E00);
    switch (m.Read(0x5E01)) {
    case 0xFF: return 1;
    case 0xB4: return 2;
    default: return 0;
    }
}

// One row per game of the per-game table, plus an unlisted game.
TEST(Mapper004Test, GameRowsByCrc) {
    struct Row {
        uint32_t crc;
        int irqType;
        int renderMethod;
        int variant;
        int protection;
    };
    const Row rows[] = {
        {0x01234567, 1, 3, 0, 0},
        {0x5C707AC4, 0, 4, 0, 0}, {0x126EA4A0, 0, 4, 0, 0}, {0xE19A2473, 0, 4, 0, 0},
        {0x26FF3EA2, 0, 4, 0, 0},
        {0xEFFEEA40, 0, 4, 1, 0},
        {0xCB106F49, 1, 4, 0, 0}, {0x14A01C70, 1, 4, 0, 0}, {0xC17AE2DC, 1, 4, 0, 0},
        {0xA9A0D729, 1, 4, 0, 0}, {0xD852C2F7, 1, 4, 0, 0}, {0xECFD3C69, 1, 4, 0, 0},
        {0xAAFE699C, 1, 4, 0, 0}, {0x6CC62C06, 1, 4, 0, 0}, {0x8685F366, 1, 4, 0, 0},
        {0x8635FED1, 1, 4, 0, 0}, {0xA67EA466, 1, 4, 0, 0},
        {0x7C7AB58E, 1, 2, 0, 0},
        {0x1170392A, 0, 3, 0, 0}, {0x1F2F4861, 0, 3, 0, 0}, {0x702D9B33, 0, 3, 0, 0},
        {0x7A748058, 0, 3, 0, 0}, {0x877DBA77, 0, 3, 0, 0}, {0x6F96ED15, 0, 3, 0, 0},
        {0x7671BC51, 0, 3, 0, 0}, {0xADE11141, 0, 3, 0, 0},
        {0x5A6860F1, 0, 3, 2, 0}, {0xAE280E20, 0, 3, 2, 0},
        {0xC5FEA9F2, 1, 3, 3, 0},
        {0xE763891B, 1, 3, 4, 0},
        {0x1D2E5018, 1, 3, 5, 0}, {0x6B999AAF, 1, 3, 5, 0}, {0xD88D48D7, 1, 3, 5, 0},
        {0xEB2DBA63, 1, 3, 0, 1}, {0x98CFE016, 1, 3, 0, 1},
        {0x135ADF7C, 1, 3, 0, 2},
        {0xF9D3B0A3, 1, 3, 0, 3}, {0x9924980A, 1, 3, 0, 3}, {0x66BB838F, 1, 3, 0, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.crc);
        BoardMachine m(Game(k128, row.crc));
        EXPECT_EQ(m.nes.irqType, row.irqType);
        EXPECT_EQ(m.nes.renderMethod, row.renderMethod);
        EXPECT_EQ(m.nes.saveRamSize, 8192);
        EXPECT_EQ(ProbeProtection(m), row.protection);
        // This comes last because the probe builds machines of its own, which refill the memory
        // that m also uses. Nothing may be read through m after it.
        EXPECT_EQ(ProbeVariant(Game(k128, row.crc)), row.variant);
    }
}

// --- The scanline counter ---------------------------------------------------

constexpr uint32_t kVariant0 = 0, kVariant1 = 0xEFFEEA40, kVariant2 = 0x5A6860F1,
                   kVariant3 = 0xC5FEA9F2, kVariant4 = 0xE763891B, kVariant5 = 0x1D2E5018;

std::vector<Timed> Arm(int line, uint8_t latch) {
    return {{line, 0xC000, latch}, {line, 0xC001, 0}, {line, 0xE001, 0}};
}

TEST(Mapper004IrqTest, LinesOfEachIrq) {
    struct Case {
        const char* name;
        uint32_t crc;
        std::vector<Timed> timed;
        int from;
        int count;
        std::vector<int> fired;
    };
    const Case cases[] = {
        {"latch 16 armed on line 5: reload line, then 16 counted lines", kVariant0, Arm(5, 0x10),
         5, 235, Every(21, 17)},
        {"lines 240-261 are not counted: the count goes on at line 0", kVariant0, Arm(5, 0x10), 5,
         262, Then(Every(21, 17), std::vector<int>{2})},
        {"$C001 in vertical blank, latch 32: line 31", kVariant0, Arm(250, 0x20), 250, 252,
         Every(31, 33)},
        {"... variant 3 as variant 0", kVariant3, Arm(250, 0x20), 250, 252, Every(31, 33)},
        {"... variant 2 never defers: line 32", kVariant2, Arm(250, 0x20), 250, 252,
         Every(32, 33)},
        {"... variant 4: the latch is 7 whatever was written", kVariant4, Arm(250, 0x20), 250, 252,
         Every(6, 8)},
        {"reload asked for on line 0: variant 0", kVariant0, Arm(0, 0x10), 0, 240, Every(16, 17)},
        {"reload asked for on line 0: variant 3 loads latch - 1", kVariant3, Arm(0, 0x10), 0, 240,
         Then(std::vector<int>{15}, Every(32, 17))},
        {"latch 0 fires on every counted line", kVariant0, Arm(100, 0), 100, 162,
         Every(100, 1)},
        {"rendering off: the counter stands", kVariant0,
         Then(Arm(5, 2), std::vector<Timed>{{5, 0x2001, 0x00}, {50, 0x2001, 0x08}}), 5, 48, {52}},
        {"sprites alone count", kVariant0, Then(Arm(5, 2), std::vector<Timed>{{5, 0x2001, 0x10}}), 5, 6, {7, 10}},
        {"disabled: counts and reloads without raising", kVariant0,
         {{5, 0xC000, 3}, {5, 0xC001, 0}, {21, 0xE001, 0}}, 5, 26, {24, 28}},
        {"$E000 disables", kVariant0, Then(Arm(5, 2), std::vector<Timed>{{6, 0xE000, 0}}), 5, 20, {}},
        {"variant 1: $C000 loads the counter, fires at 0 and reloads latch - 1", kVariant1,
         {{0, 0xC000, 3}, {0, 0xC001, 5}, {0, 0xE001, 0}}, 0, 20, {3, 8, 13, 18}},
        {"variant 5: counts down, fires at 0 and reloads the latch", kVariant5,
         {{0, 0xC000, 3}, {0, 0xC001, 5}, {0, 0xE001, 0}}, 0, 20, {2, 7, 12, 17}},
        {"variant 1 stands in vertical blank", kVariant1,
         {{235, 0xC000, 6}, {235, 0xC001, 9}, {235, 0xE001, 0}}, 235, 30, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // kVariant0 is 0, which stands for no game at all: the plain image is used and the board
        // keeps its default counter.
        BoardMachine m(c.crc ? Game(k128, c.crc) : k128);
        EXPECT_EQ(RunLines(m, c.timed, c.from, c.count), c.fired);
    }
}

TEST(Mapper004IrqTest, AcknowledgeAndClear) {
    BoardMachine m(k128);
    Play(m, {{0xC000, 1}, {0xC001, 0}, {0xE001, 0}});
    MemoryMap::ppuRegs[1] = 0x18;
    // With latch 1 the first line only loads the counter. The second counts it to 0 and raises.
    m.board->OnScanline(0);
    EXPECT_EQ(m.cpu.irqRequest, 0);
    m.board->OnScanline(1);
    EXPECT_EQ(m.cpu.irqRequest, kIrqMapper);
    EXPECT_EQ(Saved(m).bytes[kRaised], 0xFF);

    // $E001 alone keeps the pending IRQ and clears the raised flag.
    m.Write(0xE001, 0);
    EXPECT_EQ(m.cpu.irqRequest, kIrqMapper);
    EXPECT_EQ(Saved(m).bytes[kRaised], 0);
    // $E000 drops it and leaves the other sources alone.
    m.cpu.RaiseIrq(kIrqFrame);
    m.Write(0xE000, 0);
    EXPECT_EQ(m.cpu.irqRequest, kIrqFrame);
    EXPECT_EQ(Saved(m).bytes[kEnable], 0);
    // The counter held the IRQ line only while it fired; it does not raise
    // again on its own while disabled.
    m.board->OnScanline(2);
    m.board->OnScanline(3);
    EXPECT_EQ(m.cpu.irqRequest, kIrqFrame);
}

TEST(Mapper004IrqTest, Variants1And5RaiseOnEveryLineUntilAcknowledged) {
    for (uint32_t crc : {kVariant1, kVariant5}) {
        SCOPED_TRACE(crc);
        BoardMachine m(Game(k128, crc));
        // Counter 1: variant 1 fires on line 1, variant 5 on line 0.
        const int first = crc == kVariant1 ? 1 : 0;
        std::vector<Timed> timed = {{0, 0xC000, 1}, {0, 0xC001, 0x40}, {0, 0xE001, 0},
                                    {3, 0x2001, 0x00}};
        // Lines 3 onwards are not counted, yet the IRQ comes back on each.
        EXPECT_EQ(RunLines(m, timed, 0, 250, {}), Every(first, 1, 249));
        // Clearing the raised flag is what ends the repeats.
        m.Write(0xE001, 0);
        EXPECT_EQ(RunLines(m, {}, 250, 5, {}), std::vector<int>{});
    }
}

TEST(Mapper004IrqTest, ReloadWriteFlags) {
    struct Case {
        uint32_t crc;
        int line;
        int reload, deferred;
    };
    const Case cases[] = {
        {kVariant0, 0, 0xFF, 0},   {kVariant0, 239, 0xFF, 0}, {kVariant0, 240, 0, 0xFF},
        {kVariant0, 261, 0, 0xFF}, {kVariant2, 240, 0xFF, 0}, {kVariant3, 250, 0, 0xFF},
        {kVariant4, 250, 0, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.crc << std::dec << " line " << c.line);
        BoardMachine m(c.crc ? Game(k128, c.crc) : k128);
        m.Write(0xC000, 0x05);
        m.nes.currentLine = c.line;
        m.Write(0xC001, 0x99);
        const MapperStateBlock b = Saved(m);
        // The counter was 0, so the result is bit 7 alone. Neither the $C000 value 0x05 nor the
        // written 0x99 gets into it.
        EXPECT_EQ(b.bytes[kCounter], 0x80) << "bit 7 of the counter is set";
        EXPECT_EQ(b.bytes[kReload], c.reload);
        EXPECT_EQ(b.bytes[kDeferred], c.deferred);
    }
}

TEST(Mapper004Test, StateBlockRoundTrip) {
    BoardMachine m(k128);
    Play(m, {{0x8000, 0}, {0x8001, 0x11}, {0x8000, 1}, {0x8001, 0x21}, {0x8000, 2},
             {0x8001, 0x32}, {0x8000, 3}, {0x8001, 0x43}, {0x8000, 4}, {0x8001, 0x54},
             {0x8000, 5}, {0x8001, 0x65}, {0x8000, 6}, {0x8001, 0x07}, {0x8000, 7},
             {0x8001, 0x09}, {0x8000, 0xC7}, {0xA000, 0x01}, {0xA001, 0x80}, {0xC000, 0x33},
             {0xE000, 0x5A}, {0xE001, 0xA5}});
    // In vertical blank the reload is deferred, which puts a nonzero value into the last byte of
    // the block.
    m.nes.currentLine = 250;
    m.Write(0xC001, 0x3C);
    const MapperStateBlock b = Saved(m);
    // Bytes 0-7 are the last values written to $8000, $8001, $A000, $A001, $C000, $C001, $E000 and
    // $E001. Then come R6 and R7, then R0 to R5, where R0 and R1 have already lost bit 0 (0x11 is
    // kept as 0x10), and last the six counter bytes.
    const uint8_t expected[22] = {0xC7, 0x09, 0x01, 0x80, 0x33, 0x3C, 0x5A, 0xA5,
                                  0x07, 0x09, 0x10, 0x20, 0x32, 0x43, 0x54, 0x65,
                                  1,    0x80, 0x33, 0,    0,    0xFF};
    for (int i = 0; i < 22; i++) EXPECT_EQ(b.bytes[i], expected[i]) << "byte " << i;
    for (int i = 22; i < MapperStateBlock::kSize; i++) ASSERT_EQ(b.bytes[i], 0) << "byte " << i;

    BoardMachine other(k128);
    // The views are taken before the load, as the power-on mapping that the load must leave alone.
    const PrgView prg = ReadPrgView(other);
    const ChrView chr = ReadChr(other);
    LoadMapperState(*other.board, b);
    EXPECT_EQ(ReadPrgView(other), prg) << "loading maps nothing";
    EXPECT_EQ(ReadChr(other), chr);
    const MapperStateBlock again = Saved(other);
    EXPECT_EQ(std::memcmp(again.bytes, b.bytes, sizeof b.bytes), 0);
    // The restored counter goes on: the deferred reload counts line 0 too,
    // so the IRQ comes on line 0x33 - 1.
    EXPECT_EQ(RunLines(other, {}, 0, 60), std::vector<int>{0x32});
    // And the restored registers are what the next bank write builds on.
    other.Write(0x8000, 0x46);
    // Bit 6 is set, so the fixed bank 14 goes to $8000 and the restored R6 = 7 to $C000, with R7 =
    // 9 at $A000. Power-on registers would have given 14, 1, 0, 15.
    EXPECT_EQ(ReadPrgView(other), Prg(14, 9, 7, 15));
}

}  // namespace
