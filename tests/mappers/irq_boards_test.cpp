// The boards with counters of their own (and board 090): power-on banks and
// register decode read back through the memory map, the line on which each
// counter raises its interrupt, the reads of their own registers and their
// state blocks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "mappers/mapper_factory.h"
#include "tests/mappers/board_cases.h"

namespace {

using namespace board_test;

// Drives each board through register writes and scanline calls on a small test machine and
// compares what comes out: mapped banks, mirroring, interrupt lines, register reads and saved
// state. The tables hold rows of image, writes and expected result, which shared checkers walk.
// The timing tests write a counter's registers first and then step lines, since the expected line
// numbers count from those writes. The state tests save a machine, load the block into another and
// compare or run on. Screen enable bits and pattern pages live in static members of MemoryMap, so
// tests that change them set them back.
const int kIrqBoards[] = {6, 17, 27, 33, 40, 42, 43, 48, 50, 83, 90, 91, 117, 142, 160, 183, 190};

// For rows that are about PRG banks or mirroring and make no statement about the pattern pages.
constexpr ChrView kAnyChr = {kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny};
// Takes the banks in page order from $0000 up, one number per 1 KB page. Numbers may pass 255, as
// in the rows that expect 258 or $110.
ChrView Chr1K(int b0, int b1, int b2, int b3, int b4, int b5, int b6, int b7) {
    return {b0, b1, b2, b3, b4, b5, b6, b7};
}

// A row gives the image, the writes in order, then the expected PRG banks, pattern banks and
// mirroring. Img takes the board, the number of 16 KB PRG units and the number of 8 KB CHR units,
// where 0 means CHR-RAM. Prg lists 8 KB banks from $8000 up, and a fifth value is the bank at
// $6000. So 8 units make banks 0-15, and a fixed last bank shows as 15. Larger values wrap: board
// 142's $17 is 23, and 23 % 16 gives 7. A 2 KB register fills two pages: board 033's $8002 = 3
// gives 6 and 7.
const BankCase kCases[] = {
    {"006 power-on", Img(6, 8, 0), {}, Prg(0, 1, 14, 15), Ram(Chr8(0)), H},
    {"006 16K PRG and CHR-RAM", Img(6, 8, 0), {{0x8000, 0x0E}}, Prg(6, 7, 14, 15), Ram(Chr8(2)), H},
    {"006 mirroring", Img(6, 8, 0), {{0x42FE, 0x10}}, Prg(0, 1, 14, 15), kAnyChr, H1},
    {"006 $42FF", Img(6, 8, 0), {{0x42FF, 0x00}}, Prg(0, 1, 14, 15), kAnyChr, V},
    {"017 PRG and CHR", Img(17, 8, 16), {{0x4504, 3}, {0x4507, 5}, {0x4510, 9}, {0x4517, 0x21}},
     Prg(3, 1, 14, 5), Chr1K(9, 1, 2, 3, 4, 5, 6, 0x21), H},
    {"027 PRG, mode and mirroring", Img(27, 8, 32), {{0x8000, 3}, {0xA000, 4}, {0x9000, 2}},
     Prg(3, 4, 14, 15), kAnyChr, L1},
    {"027 mode bit 1 moves $8000 to $C000", Img(27, 8, 32), {{0x9080, 2}, {0x8000, 3}},
     Prg(0, 1, 3, 15), kAnyChr, H},
    {"027 CHR nibbles", Img(27, 8, 32), {{0xB000, 0x05}, {0xB001, 0x01}, {0xE003, 0x0F}, {0xE002, 0x0A}},
     Prg(0, 1, 14, 15), Chr1K(0x15, 1, 2, 3, 4, 5, 6, 0xFA), H},
    {"033 power-on", Img(33, 8, 32), {}, Prg(0, 1, 14, 15), Chr1K(0, 1, 4, 5, 4, 5, 6, 7), H},
    {"033 registers", Img(33, 8, 32),
     {{0x8000, 0x43}, {0x8001, 4}, {0x8002, 3}, {0x8003, 5}, {0xA000, 0x20}, {0xA003, 0x23}},
     Prg(0x43 % 16, 4, 14, 15), Chr1K(6, 7, 10, 11, 0x20, 5, 6, 0x23), H},
    {"033 variant mirroring from $8000", Game(Img(33, 8, 32), 0x5E9BC161), {{0x8000, 0x43}},
     Prg(3, 1, 14, 15), kAnyChr, H},
    {"033 $E000 mirroring", Img(33, 8, 32), {{0xE000, 0x00}}, Prg(0, 1, 14, 15), kAnyChr, V},
    {"040 power-on", Img(40, 4, 1), {}, Prg(4, 5, 0, 7, 6), Chr8(0), H},
    {"040 $E000 and a dead $C000", Img(40, 4, 1), {{0xE000, 0x0B}, {0xC000, 2}}, Prg(4, 5, 3, 7, 6),
     Chr8(0), H},
    {"042 power-on", Img(42, 8, 1), {}, Prg(12, 13, 14, 15, 0), Chr8(0), H},
    {"042 registers", Img(42, 8, 1), {{0xE000, 0x13}, {0xE001, 0x08}}, Prg(12, 13, 14, 15, 3), Chr8(0),
     H},
    {"042 vertical", Img(42, 8, 1), {{0xE001, 0x00}}, Prg(12, 13, 14, 15, 0), Chr8(0), V},
    {"043 power-on", Img(43, 8, 1), {}, Prg(1, 0, 4, 9, 2), Chr8(0), H},
    {"043 $4022 table", Img(43, 8, 1), {{0x4022, 5}}, Prg(1, 0, 7, 9, 2), Chr8(0), H},
    {"043 $4122 through cart space", Img(43, 8, 1), {{0x4122, 1}}, Prg(1, 0, 3, 9, 2), Chr8(0), H},
    {"043 $4123 is no register", Img(43, 8, 1), {{0x4123, 1}}, Prg(1, 0, 4, 9, 2), Chr8(0), H},
    // Every row of the $C000 table (4, 3, 4, 4, 4, 7, 5, 6 by d & 7); rows that
    // give power-on's 4 first move $C000 away from it.
    {"043 $C000 row 0", Img(43, 8, 1), {{0x4022, 5}, {0x4022, 0xF8}}, Prg(1, 0, 4, 9, 2), Chr8(0), H},
    {"043 $C000 row 1", Img(43, 8, 1), {{0x4022, 0x09}}, Prg(1, 0, 3, 9, 2), Chr8(0), H},
    {"043 $C000 row 2", Img(43, 8, 1), {{0x4022, 5}, {0x4022, 0x02}}, Prg(1, 0, 4, 9, 2), Chr8(0), H},
    {"043 $C000 row 3", Img(43, 8, 1), {{0x4022, 5}, {0x4022, 0x13}}, Prg(1, 0, 4, 9, 2), Chr8(0), H},
    {"043 $C000 row 4", Img(43, 8, 1), {{0x4022, 5}, {0x4022, 0x04}}, Prg(1, 0, 4, 9, 2), Chr8(0), H},
    {"043 $C000 row 5", Img(43, 8, 1), {{0x4022, 0xFD}}, Prg(1, 0, 7, 9, 2), Chr8(0), H},
    {"043 $C000 row 6", Img(43, 8, 1), {{0x4022, 0x06}}, Prg(1, 0, 5, 9, 2), Chr8(0), H},
    {"043 $C000 row 7", Img(43, 8, 1), {{0x4022, 0x27}}, Prg(1, 0, 6, 9, 2), Chr8(0), H},
    {"048 registers", Img(48, 8, 16),
     {{0x8000, 0x43}, {0x8001, 4}, {0x8002, 3}, {0x8003, 5}, {0xA001, 0x21}},
     Prg(3, 4, 14, 15), Chr1K(6, 7, 10, 11, 4, 0x21, 6, 7), H},
    {"048 $E000 locks the mirroring", Img(48, 8, 16), {{0xE000, 0x00}, {0x8000, 0x40}},
     Prg(0, 1, 14, 15), kAnyChr, V},
    {"050 power-on", Img(50, 8, 1), {}, Prg(8, 9, 0, 11, 15), Chr8(0), H},
    {"050 scrambled bank", Img(50, 8, 1), {{0x4020, 0x0B}}, Prg(8, 9, 13, 11, 15), Chr8(0), H},
    {"050 through cart space", Img(50, 8, 1), {{0x4120, 0x01}}, Prg(8, 9, 0, 11, 15), Chr8(0), H},
    {"083 power-on large", Img(83, 16, 32), {}, Prg(0, 1, 30, 31), Chr8(0), H},
    {"083 16K registers", Img(83, 8, 32), {{0x8000, 0x12}}, Prg(4, 5, 14, 15), Chr8(0), H},
    {"083 8K registers", Img(83, 8, 32), {{0x8300, 3}, {0x8301, 4}, {0x8302, 5}}, Prg(3, 4, 5, 15),
     kAnyChr, H},
    {"083 CHR with outer bits", Img(83, 8, 64), {{0xB000, 0x10}, {0x8310, 2}, {0x8317, 3}},
     Prg(kAny, kAny, kAny, kAny),
     Chr1K(258, 1, 2, 3, 4, 5, 6, 259), H},
    {"083 2 KB CHR game", Game(Img(83, 8, 16), 0x1461D1F8), {{0x8311, 3}, {0x8316, 5}},
     Prg(0, 1, 14, 15), Chr1K(0, 1, 6, 7, 10, 11, 6, 7), H},
    {"083 mirroring", Img(83, 8, 32), {{0x8100, 3}}, Prg(0, 1, 14, 15), kAnyChr, H1},
    {"091 power-on", Img(91, 8, 16), {}, Prg(14, 15, 14, 15), Chr1K(0, 0, 0, 0, 0, 0, 0, 0), H},
    {"091 registers", Img(91, 8, 16), {{0x6001, 3}, {0x7000, 4}, {0x7FF1, 5}}, Prg(4, 5, 14, 15),
     Chr1K(0, 0, 6, 7, 0, 0, 0, 0), H},
    {"117 registers", Img(117, 8, 16), {{0x8000, 3}, {0x8002, 5}, {0xA007, 9}}, Prg(3, 1, 5, 15),
     Chr1K(0, 1, 2, 3, 4, 5, 6, 9), H},
    {"142 registers", Img(142, 8, 1), {{0xE000, 1}, {0xF000, 3}, {0xE000, 4}, {0xF000, 0x17}},
     Prg(3, 1, 2, 15, 7), Chr8(0), H},
    {"160 registers", Img(160, 8, 32), {{0x8001, 3}, {0x9003, 0x44}}, Prg(0, 3, 14, 15),
     Chr1K(0, 1, 2, 0x44, 4, 5, 6, 7), H},
    {"183 registers", Img(183, 8, 32), {{0x8800, 3}, {0xA800, 4}, {0xA000, 5}, {0x9800, 1}},
     Prg(3, 4, 5, 15), kAnyChr, H},
    {"183 CHR nibbles", Img(183, 8, 32), {{0xE008, 3}, {0xE00C, 1}}, Prg(0, 1, 14, 15),
     Chr1K(0, 1, 2, 3, 4, 5, 6, 0x13), H},
    {"183 $9800 other values do nothing", Img(183, 8, 32), {{0x9800, 2}, {0x9800, 4}},
     Prg(0, 1, 14, 15), kAnyChr, L1},
    {"190 data ignored in the default modes", Img(190, 16, 64), {{0x8000, 6}, {0x8001, 3}},
     Prg(0, 1, 30, 31), kAnyChr, H},
    {"190 $8003 layouts", Img(190, 16, 64), {{0x8003, 0x2A}}, Prg(0x1F, 0x0F, 0x17, 0x1F), kAnyChr, H},
    {"190 $8003 = 6 layout", Img(190, 16, 64), {{0x8003, 6}}, Prg(0x1E, 0x1F, 0x1F, 0x1F), kAnyChr, H},
    {"190 $8003 = $28 layout", Img(190, 16, 64), {{0x8003, 0x28}}, Prg(0x1F, 0x1F, 0x17, 0x1F), kAnyChr,
     H},
    {"190 other $8003 values map nothing", Img(190, 16, 64),
     {{0x8003, 0x28}, {0x8003, 0x07}, {0x8003, 0x16}, {0x8003, 0x29}, {0x8003, 0x2B}, {0x8003, 0xA8}},
     Prg(0x1F, 0x1F, 0x17, 0x1F), kAnyChr, H},
    {"190 data ignored after $8003 = $28", Img(190, 16, 64), {{0x8003, 0x28}, {0x8000, 7}, {0x8001, 5}},
     Prg(0x1F, 0x1F, 0x17, 0x1F), kAnyChr, H},
    {"190 data ignored once $8003 leaves 6", Img(190, 16, 64),
     {{0x8003, 6}, {0x8003, 0x2A}, {0x8000, 7}, {0x8001, 5}}, Prg(0x1F, 0x0F, 0x17, 0x1F), kAnyChr, H},
    {"190 $5000 = $E0", Img(190, 16, 64), {{0x5000, 0xE0}}, Prg(0, 1, 2, 3), kAnyChr, H},
    {"190 other $5000 values map nothing", Img(190, 16, 64), {{0x5000, 0xE1}, {0x5000, 0x6E}},
     Prg(0, 1, 30, 31), kAnyChr, H},
    {"190 $5001 with $5000 value 0", Img(190, 16, 64), {{0x5000, 0}, {0x5001, 0}},
     Prg(28, 29, 30, 31), kAnyChr, H},
    {"190 $5001 with another $5000 value", Img(190, 16, 64), {{0x5000, 0x40}, {0x5001, 0}},
     Prg(0, 1, 30, 31), kAnyChr, H},
    {"190 data with $5000 value 0", Img(190, 16, 64), {{0x5000, 0}, {0x8000, 7}, {0x8001, 5}},
     Prg(0, 5, 30, 31), kAnyChr, H},
    {"190 $5000 layouts", Img(190, 16, 64), {{0x5000, 0xEE}}, Prg(12, 13, 14, 15), kAnyChr, H},
    {"190 data with $8003 = 6", Img(190, 16, 64), {{0x8003, 6}, {0x8000, 7}, {0x8001, 5}},
     Prg(0x1E, 5, 30, 0x1F), kAnyChr, H},
    // Every command of the data port, CHR ones with and without the inversion bit.
    {"190 data command 0", Img(190, 16, 64), {{0x8003, 6}, {0x8000, 0x00}, {0x8001, 0x10}},
     Prg(0x1E, 0x1F, 0x1F, 0x1F), Chr1K(0x110, 0x111, 2, 3, 4, 5, 6, 7), H},
    {"190 data command 0 inverted", Img(190, 16, 64), {{0x8003, 6}, {0x8000, 0x80}, {0x8001, 0x10}},
     Prg(0x1E, 0x1F, 0x1F, 0x1F), Chr1K(0, 1, 2, 3, 0x110, 0x111, 6, 7), H},
    {"190 data command 1", Img(190, 16, 64), {{0x8003, 6}, {0x8000, 0x01}, {0x8001, 0x20}},
     Prg(0x1E, 0x1F, 0x1F, 0x1F), Chr1K(0, 1, 0x120, 0x121, 4, 5, 6, 7), H},
    {"190 data command 1 inverted", Img(190, 16, 64), {{0x8003, 6}, {0x8000, 0x81}, {0x8001, 0x20}},
     Prg(0x1E, 0x1F, 0x1F, 0x1F), Chr1K(0, 1, 2, 3, 4, 5, 0x120, 0x121), H},
    {"190 data commands 2-5", Img(190, 16, 64),
     {{0x8003, 6}, {0x8000, 2}, {0x8001, 0x32}, {0x8000, 3}, {0x8001, 0x33}, {0x8000, 4}, {0x8001, 0x34},
      {0x8000, 5}, {0x8001, 0x35}},
     Prg(0x1E, 0x1F, 0x1F, 0x1F), Chr1K(0, 1, 2, 3, 0x32, 0x33, 0x34, 0x35), H},
    {"190 data commands 2-5 inverted", Img(190, 16, 64),
     {{0x8003, 6}, {0x8000, 0x82}, {0x8001, 0x32}, {0x8000, 0x83}, {0x8001, 0x33}, {0x8000, 0x84},
      {0x8001, 0x34}, {0x8000, 0x85}, {0x8001, 0x35}},
     Prg(0x1E, 0x1F, 0x1F, 0x1F), Chr1K(0x32, 0x33, 0x34, 0x35, 4, 5, 6, 7), H},
    {"190 data command 6", Img(190, 16, 64), {{0x8003, 6}, {0x8000, 6}, {0x8001, 0x45}},
     Prg(5, 0x1F, 30, 0x1F), kAnyChr, H},
    {"190 data command 6 with $5000 bit 6", Img(190, 16, 64),
     {{0x8003, 6}, {0x5000, 0x40}, {0x8000, 6}, {0x8001, 0x45}}, Prg(30, 0x1F, 5, 0x1F), kAnyChr, H},
    {"190 data command 7 with $5000 bit 6", Img(190, 16, 64),
     {{0x8003, 6}, {0x5000, 0x40}, {0x8000, 7}, {0x8001, 5}}, Prg(30, 5, 0x1F, 0x1F), kAnyChr, H},
};

// A new row in the table is enough to have it checked here; nothing else has to be registered.
TEST(IrqBoardsTest, BanksAndMirroringAfterWrites) {
    // The row is taken by reference, which avoids copying its image description and write list.
    for (const BankCase& c : kCases) CheckBankCase(c);
}

// Runs `lines` calls of OnScanline from line `first` (wrapping at 262) and
// returns the lines after which the interrupt bit was set, taking it off as
// the CPU would.
std::vector<int> IrqLines(BoardMachine& m, int first, int lines, uint8_t source = kIrqMapper,
                          uint8_t ppuMask = 0x18) {
    // Set on each call, so a screen-off run does not carry over into the next one.
    MemoryMap::ppuRegs[1] = ppuMask;  // background and sprites on unless told
    std::vector<int> raised;
    for (int i = 0; i < lines; i++) {
        const int line = (first + i) % 262;
        m.board->OnScanline(line);
        // Boards signal on different request bits, so a caller has to pass the one its board uses.
        // A board raising another bit would look silent here.
        if (m.cpu.irqRequest & source) {
            raised.push_back(line);
            // Without this the bit would stay set and each later line would be reported as well.
            // Only the watched bit goes; the cast is there because ~ works on an int.
            m.cpu.irqRequest &= static_cast<uint8_t>(~source);
        }
    }
    // An empty result means that the watched bit was not set after any line of the run.
    return raised;
}
using Lines = std::vector<int>;

// Needed by every test that calls IrqLines, because that function leaves the screen bits set in a
// static register.
class IrqBoardsTiming : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so the next test starts with the screen off in either
    // case.
    void TearDown() override { MemoryMap::ppuRegs[1] = 0; }
};

// These counters take a whole line's worth of CPU cycles per OnScanline call, so an interrupt
// lands on a line and not on an exact cycle. The lists below pin both the threshold and whether a
// board fires once, repeatedly or until disabled.
TEST_F(IrqBoardsTiming, CpuCycleApproximations) {
    BoardMachine b6(Img(6, 8, 0));
    Play(b6, {{0x4502, 0x00}, {0x4503, 0xFF}});
    EXPECT_EQ(IrqLines(b6, 0, 2), (Lines{1}));
    // The count restarted at 0 when it fired. 492 steps of 133 reach 65436, past 65402, so the
    // 493rd call fires, on line (2 + 492) % 262 = 232.
    EXPECT_EQ(IrqLines(b6, 2, 493), (Lines{232}));  // 493 lines on: line 494 of the wrapped count
    Play(b6, {{0x4502, 0x7A}, {0x4503, 0xFF}});  // 65535 - 133: the top itself fires
    EXPECT_EQ(IrqLines(b6, 0, 1), (Lines{0}));

    BoardMachine b17(Img(17, 8, 1));
    Play(b17, {{0x4502, 0x8E}, {0x4503, 0xFF}});
    // $FF8E is 65422, exactly the threshold, so the first call fires. The count stays there,
    // unlike on board 006.
    EXPECT_EQ(IrqLines(b17, 0, 3), (Lines{0, 1, 2}));  // every line until disabled
    b17.Write(0x4501, 0);
    EXPECT_EQ(IrqLines(b17, 3, 3), Lines{});
    Play(b17, {{0x4502, 0xAC}, {0x4503, 0xFE}});  // 65422 - 2 x 113: two steps, then the top
    EXPECT_EQ(IrqLines(b17, 6, 4), (Lines{8, 9}));

    BoardMachine b40(Img(40, 4, 1));
    b40.Write(0xA000, 0);
    EXPECT_EQ(IrqLines(b40, 0, 38), (Lines{36, 37}));
    b40.Write(0x8000, 0);
    EXPECT_EQ(IrqLines(b40, 38, 3), Lines{});

    BoardMachine b43(Img(43, 8, 1));  // counting from power-on
    // Each interrupt starts a new count of 37 calls, so the second comes at 36 + 37 = 73.
    EXPECT_EQ(IrqLines(b43, 0, 75), (Lines{36, 73}));
    b43.Write(0x8122, 0);
    EXPECT_EQ(IrqLines(b43, 75, 40), Lines{});

    BoardMachine b142(Img(142, 8, 1));
    // The start value comes in four nibbles, lowest first: $E, $8, $F, $F make $FF8E. The write to
    // $C000 enables the counter, so it comes last.
    Play(b142, {{0x8000, 0x0E}, {0x9000, 0x08}, {0xA000, 0x0F}, {0xB000, 0x0F}, {0xC000, 1}});
    EXPECT_EQ(IrqLines(b142, 0, 3), (Lines{1}));  // $FF8E: one step, then past 65422

    BoardMachine b183(Img(183, 8, 1));
    Play(b183, {{0xF000, 0xE3}, {0xF004, 0x00}, {0xF008, 0x02}});  // 227 = 2 x 113 + 1
    EXPECT_EQ(IrqLines(b183, 0, 4), (Lines{2, 3}));
    Play(b183, {{0xF000, 0xE2}, {0xF004, 0x00}});  // 226 = 2 x 113: 113 left fires
    EXPECT_EQ(IrqLines(b183, 4, 3), (Lines{5, 6}));

    BoardMachine b83(Img(83, 8, 1));
    Play(b83, {{0x8100, 0x80}, {0x8200, 0xE3}, {0x8201, 0x00}});
    EXPECT_EQ(IrqLines(b83, 0, 4, kIrqMapperTaken), (Lines{2}));  // then disabled
    // $8100 is not written again, so these two writes alone must arm the counter that the
    // interrupt had disabled.
    Play(b83, {{0x8200, 0xE2}, {0x8201, 0x00}});  // 226 = 2 x 113: 113 left fires
    EXPECT_EQ(IrqLines(b83, 4, 3, kIrqMapperTaken), (Lines{5}));
}

// Here each call moves a counter by one, or compares the line number, with no cycle arithmetic.
// The first argument of IrqLines matters only to boards that look at the number.
TEST_F(IrqBoardsTiming, LineCounters) {
    BoardMachine b27(Img(27, 8, 1));
    Play(b27, {{0xF000, 0x0C}, {0xF001, 0x0F}, {0xF002, 0x02}});
    EXPECT_EQ(IrqLines(b27, 0, 12), (Lines{3, 7, 11}));

    BoardMachine b42(Img(42, 8, 1));
    b42.Write(0xE002, 0x02);
    EXPECT_EQ(IrqLines(b42, 0, 220), (Lines{214}));
    b42.Write(0xE002, 0x00);  // stops and zeroes the counter
    b42.Write(0xE002, 0x02);
    // Calls the board directly, because IrqLines takes the bit off itself and would hide whether
    // the board does so on the next line.
    for (int line = 0; line < 215; line++) b42.board->OnScanline(line);
    EXPECT_TRUE(b42.cpu.irqRequest & kIrqMapper);
    b42.board->OnScanline(215);  // the next line takes it away again
    EXPECT_FALSE(b42.cpu.irqRequest & kIrqMapper);

    BoardMachine b50(Img(50, 8, 1));
    b50.Write(0x4120, 0x01);
    EXPECT_EQ(IrqLines(b50, 0, 262 * 2), (Lines{21, 21}));

    BoardMachine b160(Img(160, 8, 1));
    Play(b160, {{0xC001, 0xFD}, {0xC000, 0}});
    EXPECT_EQ(IrqLines(b160, 0, 5), (Lines{2}));  // then disabled
}

// Boards 033 and 048 count only while something is drawn, so line number and screen bits both
// decide. The other boards here are stepped with the screen on.
TEST_F(IrqBoardsTiming, RenderedLineCounters) {
    BoardMachine b33(Img(33, 8, 1));
    Play(b33, {{0xC000, 0xFE}, {0xC002, 0}});
    EXPECT_EQ(IrqLines(b33, 0, 5, kIrqMapperTaken), (Lines{1}));
    Play(b33, {{0xC000, 0xFE}, {0xC002, 0}});
    EXPECT_EQ(IrqLines(b33, 238, 10, kIrqMapperTaken), (Lines{239}));  // 240-247 not counted
    Play(b33, {{0xC000, 0xFE}, {0xC002, 0}});
    EXPECT_EQ(IrqLines(b33, 0, 5, kIrqMapperTaken, 0x00), Lines{});  // screen off
    Play(b33, {{0xC000, 0xFE}, {0xC002, 0}});
    EXPECT_EQ(IrqLines(b33, 0, 1, kIrqMapperTaken), Lines{});
    b33.Write(0xC001, 0);  // back to the latch: two more lines
    EXPECT_EQ(IrqLines(b33, 1, 3, kIrqMapperTaken), (Lines{2}));

    BoardMachine b48(Img(48, 8, 1));
    b48.Write(0xC001, 0xFE);
    EXPECT_EQ(IrqLines(b48, 0, 3, kIrqMapperPulse, 0x08), (Lines{1}));  // background alone counts

    BoardMachine b91(Img(91, 8, 1));
    b91.Write(0x7003, 0);
    // The eighth call fires, and so does each later one, since nothing here stops or restarts the
    // counter.
    EXPECT_EQ(IrqLines(b91, 0, 10), (Lines{7, 8, 9}));

    BoardMachine b117(Img(117, 8, 1));
    Play(b117, {{0xC001, 100}, {0xE000, 1}});
    EXPECT_EQ(IrqLines(b117, 0, 262, kIrqMapperTaken), (Lines{100}));
    EXPECT_EQ(IrqLines(b117, 0, 1, kIrqMapperTaken), (Lines{0}));  // target now 0
    Play(b117, {{0xC001, 50}, {0xE000, 2}});  // only bit 0 enables
    EXPECT_EQ(IrqLines(b117, 0, 262, kIrqMapperTaken), Lines{});

    BoardMachine b190(Img(190, 8, 1));
    Play(b190, {{0xC000, 5}, {0xE001, 0}});
    EXPECT_EQ(IrqLines(b190, 0, 6), (Lines{4}));

    BoardMachine b90(Img(90, 8, 1));
    Play(b90, {{0xC003, 0}, {0xC005, 10}});
    EXPECT_EQ(IrqLines(b90, 0, 12), (Lines{9, 10, 11}));  // then on every line at 0
}

// Covers addresses below $8000 that a board answers itself. Where no board register or memory
// answers, the read gives the high byte of the address, so $4800 reads as $48.
TEST(IrqBoardsTest, OwnReads) {
    BoardMachine b43(Img(43, 5, 1));  // 80 KB: holds $11000
    EXPECT_EQ(b43.Read(0x5000), 8);   // 8 KB bank 8 covers $10000-$11FFF
    EXPECT_EQ(b43.Read(0x6000), 2);
    EXPECT_EQ(b43.Read(0x4800), 0x48);
    // Two units of 16 KB are only 32 KB, so the bytes that $5000 should show lie beyond the end.
    // The check at $5FFF covers the last address of that window.
    BoardMachine small(Img(43, 2, 1));  // too small: open bus, never past the image
    EXPECT_EQ(small.Read(0x5000), 0x50);
    EXPECT_EQ(small.Read(0x5FFF), 0x5F);

    BoardMachine b83(Img(83, 8, 1));
    b83.Write(0x5102, 0x77);
    // The board has a single latch, seen at several addresses: the byte written at $5102 comes
    // back at $7180 and $5300. $6000 is ordinary RAM, although $7180 lies in the same 8 KB.
    EXPECT_EQ(b83.Read(0x7180), 0x77);
    EXPECT_EQ(b83.Read(0x5300), 0x77);
    b83.Write(0x6000, 0x12);
    EXPECT_EQ(b83.Read(0x6000), 0x12);
    EXPECT_EQ(b83.Read(0x4800), 0x48);

    BoardMachine b190(Img(190, 8, 1));
    // What is read is not what was written: the value selects an answer, 1 giving $83 and 2 giving
    // $42.
    b190.Write(0x5080, 1);
    EXPECT_EQ(b190.Read(0x5000), 0x83);
    b190.Write(0x5080, 2);
    EXPECT_EQ(b190.Read(0x5000), 0x42);
    b190.Write(0x6123, 0x99);
    EXPECT_EQ(b190.Read(0x6123), 0x99);
}

TEST(IrqBoardsTest, Board142MapsDefinedBanksAtPowerOn) {
    BoardMachine m(Img(142, 8, 1));
    ExpectPrg(m, Prg(0, 1, 2, 15, 0));
}

// Follows one machine through a chain of mode changes, so that each step starts from the banks the
// previous one left. The table test further down covers the rows one by one on fresh machines.
TEST(IrqBoardsTest, Board160TitleScreenBanks) {
    BoardMachine m(Img(160, 8, 32));
    m.Write(0x9000, 0x2B);
    m.board->OnScanline(0);
    EXPECT_EQ(ReadChr(m), Chr1K(0x58, 0x59, 0x5A, 0x5B, 0x58, 0x59, 0x5A, 0x5B));
    m.Write(0x9000, 0x00);  // mode 0 now; the banks stay
    m.Write(0x9000, 0x60);  // mode 6
    m.board->OnScanline(160);
    EXPECT_EQ(ReadChr(m), Chr1K(0x60, 0x61, 0x5E, 0x5F, 0x7C, 0x7D, 0x7E, 0x7F));
    m.board->OnScanline(239);
    EXPECT_EQ(ReadChr(m), Chr1K(0x5C, 0x5D, 0x5E, 0x5F, 0x7C, 0x7D, 0x7E, 0x7F));

    m.Write(0x9000, 0x7C);  // mode 4 follows the marker in the first name table
    MemoryMap::ppuPages[8][0x150] = 0x0A;
    m.board->OnScanline(64);
    EXPECT_EQ(m.ChrAt(0), 0x68);
    // Removed before the second call, so that only the marker differs between $68 and $6C.
    MemoryMap::ppuPages[8][0x150] = 0;
    m.board->OnScanline(64);
    EXPECT_EQ(m.ChrAt(0), 0x6C);

    m.Write(0x9000, 0xA8);  // mode 2 ends on any $9002 value but $E8
    m.Write(0x9002, 0xE8);
    m.board->OnScanline(0);
    EXPECT_EQ(m.ChrAt(0), 0x78);
    m.Write(0x9002, 0x01);
    m.board->OnScanline(0);  // mode 0 now: line 0 switches nothing
    EXPECT_EQ(m.ChrAt(2), 0x01);
    m.Write(0x9000, 0x11);
    m.board->OnScanline(0);
    EXPECT_EQ(m.ChrAt(0), 0x11);
}

// One row of board 160's title-screen table: the $9000 value that picks the
// mode, the line run, whether the first name table carries the second title
// screen's mark, and the pattern pages afterwards. Before the line, page 0
// shows the $9000 value and pages 1-7 banks $81-$87.
struct TitleCase {
    const char* name;
    uint8_t value9000;
    int line;
    bool marked;
    ChrView chr;
};
// The image has 256 pattern banks of 1 KB, so $81-$87 do not wrap and stay distinguishable from
// the banks below $80 that the title modes bring in.
ChrView Before160(uint8_t value9000) { return Chr1K(value9000, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87); }

const TitleCase kTitleCases[] = {
    {"mode 1 line 0", 0x2B, 0, false, Chr1K(0x58, 0x59, 0x5A, 0x5B, 0x58, 0x59, 0x5A, 0x5B)},
    {"mode 1 line 239", 0x2B, 239, false, Chr1K(0x58, 0x59, 0x5A, 0x5B, 0x58, 0x59, 0x5A, 0x5B)},
    {"mode 2 line 0", 0xA8, 0, false, Chr1K(0x78, 0x79, 0x7A, 0x7B, 0x78, 0x79, 0x7A, 0x7B)},
    {"mode 2 line 239", 0xA8, 239, false, Chr1K(0x78, 0x79, 0x7A, 0x7B, 0x78, 0x79, 0x7A, 0x7B)},
    {"mode 3 line 0", 0x1F, 0, false, Chr1K(0x7C, 0x7D, 0x7E, 0x7F, 0x7C, 0x7D, 0x7E, 0x7F)},
    {"mode 3 line 239", 0x1F, 239, false, Chr1K(0x7C, 0x7D, 0x7E, 0x7F, 0x7C, 0x7D, 0x7E, 0x7F)},
    {"mode 5 line 0", 0x18, 0, false, Chr1K(0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77)},
    {"mode 5 line 239", 0x18, 239, false, Chr1K(0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77)},
    {"mode 6 line 0", 0x60, 0, false, Chr1K(0x5C, 0x5D, 0x5E, 0x5F, 0x7C, 0x7D, 0x7E, 0x7F)},
    {"mode 6 line 239", 0x60, 239, false, Chr1K(0x5C, 0x5D, 0x5E, 0x5F, 0x7C, 0x7D, 0x7E, 0x7F)},
    {"mode 4 line 64", 0x7C, 64, false, Chr1K(0x6C, 0x6D, 0x6E, 0x6F, 0x84, 0x85, 0x86, 0x87)},
    {"mode 4 line 64 marked", 0x7C, 64, true, Chr1K(0x68, 0x69, 0x6A, 0x6B, 0x84, 0x85, 0x86, 0x87)},
    {"mode 4 line 128", 0x7C, 128, false, Chr1K(0x68, 0x69, 0x6A, 0x6B, 0x84, 0x85, 0x86, 0x87)},
    {"mode 4 line 128 marked", 0x7C, 128, true, Chr1K(0x68, 0x69, 0x6A, 0x6B, 0x84, 0x85, 0x86, 0x87)},
    {"mode 5 line 128", 0x18, 128, false, Chr1K(0x74, 0x75, 0x76, 0x77, 0x74, 0x75, 0x76, 0x77)},
    {"mode 6 line 160", 0x60, 160, false, Chr1K(0x60, 0x61, 0x5E, 0x5F, 0x7C, 0x7D, 0x7E, 0x7F)},
    // Lines and modes with no row switch nothing.
    {"mode 0 line 0", 0x11, 0, false, Before160(0x11)},
    {"mode 1 line 1", 0x2B, 1, false, Before160(0x2B)},
    {"mode 1 line 240", 0x2B, 240, false, Before160(0x2B)},
    {"mode 1 line 128", 0x2B, 128, false, Before160(0x2B)},
    {"mode 3 line 160", 0x1F, 160, false, Before160(0x1F)},
    {"mode 4 line 0", 0x7C, 0, true, Before160(0x7C)},
    {"mode 4 line 160", 0x7C, 160, false, Before160(0x7C)},
    {"mode 5 line 64", 0x18, 64, false, Before160(0x18)},
    {"mode 5 line 160", 0x18, 160, false, Before160(0x18)},
    {"mode 6 line 128", 0x60, 128, false, Before160(0x60)},
};

TEST(IrqBoardsTest, Board160TitleScreenRows) {
    for (const TitleCase& c : kTitleCases) {
        SCOPED_TRACE(c.name);
        BoardMachine m(Img(160, 8, 32));
        // $9000 goes last, because a later write to $9002 would end mode 2 before the line runs.
        Play(m, {{0x9001, 0x81}, {0x9002, 0x82}, {0x9003, 0x83}, {0x9004, 0x84}, {0x9005, 0x85},
                 {0x9006, 0x86}, {0x9007, 0x87}, {0x9000, c.value9000}});
        // Stops the test here if the starting banks are wrong, as the rows that expect no switch
        // would mean nothing then.
        ASSERT_EQ(ReadChr(m), Before160(c.value9000));
        // Set after the register writes and just before the line, the moment at which mode 4 looks
        // at it.
        MemoryMap::ppuPages[8][0x150] = c.marked ? 0x0A : 0x00;
        m.board->OnScanline(c.line);
        MemoryMap::ppuPages[8][0x150] = 0;
        EXPECT_EQ(ReadChr(m), c.chr);
    }
}

// Later steps reuse the registers written earlier, so their order matters: PRG registers 4-7 are
// loaded once and then seen through four layouts.
TEST(IrqBoardsTest, Board090Registers) {
    BoardMachine m(Img(90, 16, 64));  // n = 32; 512 CHR banks of 1 KB
    ExpectPrg(m, Prg(28, 29, 30, 31));
    EXPECT_EQ(m.ChrAt(0), 0);  // CHR registers 0-7, but CHR 8K 0 mapped
    m.Write(0xD000, 0x00);
    EXPECT_EQ(ReadChr(m), Chr8(0));

    Play(m, {{0x5800, 0x12}, {0x5801, 0x34}, {0x5803, 0x77}});
    // $12 x $34 is 18 x 52 = 936, or $3A8: the low byte is at $5800 and the high byte at $5801.
    // $5802 is not readable and gives $58.
    EXPECT_EQ(m.Read(0x5800), 0xA8);
    EXPECT_EQ(m.Read(0x5801), 0x03);
    EXPECT_EQ(m.Read(0x5803), 0x77);
    EXPECT_EQ(m.Read(0x5802), 0x58);

    Play(m, {{0x8000, 4}, {0x8001, 5}, {0x8002, 6}, {0x8003, 7}, {0xD000, 0x03}});
    // Mode 3 places the four registers in reverse order, the last one at $8000.
    ExpectPrg(m, Prg(7, 6, 5, 4));
    m.Write(0xD000, 0x82);  // mode 2, last bank fixed, ROM at $6000
    ExpectPrg(m, Prg(4, 5, 6, 31, 7));
    EXPECT_EQ(m.Read(0x6000), 7);
    m.Write(0xD000, 0x06);  // mode 2 with the last bank switchable
    ExpectPrg(m, Prg(4, 5, 6, 7));
    m.Write(0xD000, 0x01);
    // A 16 KB layout: register 1 holds 5, so $8000 shows banks 10 and 11, and the last two banks
    // stay at $C000.
    ExpectPrg(m, Prg(10, 11, 30, 31));

    Play(m, {{0x9001, 3}, {0xA001, 1}, {0x9004, 9}, {0xD000, 0x18}});  // CHR mode 3
    // $9001 gives the low byte and $A001 the high byte, so register 1 holds $103. That needs an
    // image with more than 259 pattern banks, and this one has 512.
    EXPECT_EQ(MemoryMap::ppuPageBanks[1], 0x103);
    EXPECT_EQ(m.ChrAt(4), 9);
    m.Write(0xD000, 0x08);  // CHR mode 1: 4 KB r0 and r4
    EXPECT_EQ(m.ChrAt(0), 0);
    // In units of 4 KB, register 4's value of 9 is the 1 KB bank 9 x 4 = 36.
    EXPECT_EQ(m.ChrAt(4), 36);

    m.Write(0xD001, 0x01);
    EXPECT_EQ(m.Mirroring(), H);
    m.Write(0xD001, 0x03);
    EXPECT_EQ(m.Mirroring(), L1);
}

// The flag from $D000 and the four registers work together: a register holding its own page number
// switches the whole feature off. The steps go from off to on and back, then try the variant
// board.
TEST(IrqBoardsTest, Board090NameTablesFromChrRom) {
    BoardMachine m(Img(90, 8, 32));
    // Registers at their power-on 0: register 0 holds 0, its own page number.
    m.Write(0xD000, 0x20);
    EXPECT_EQ(m.Mirroring(), H);  // unchanged, and the flag cleared itself
    Play(m, {{0xB000, 0x10}, {0xB001, 0x11}, {0xB002, 0x12}, {0xB003, 0x13}, {0xD000, 0x20}});
    // Pages 8-11 are the four name tables, now filled from CHR-ROM banks $10-$13.
    for (int i = 0; i < 4; i++) EXPECT_EQ(m.ChrAt(8 + i), 0x10 + i);
    m.Write(0xB002, 0x02);  // register 2 back on its own page: off again
    // Switching the feature off does not remap by itself: the old bank stays until $D001 is
    // written.
    EXPECT_EQ(m.ChrAt(10), 0x12);
    m.Write(0xD001, 0x00);  // now the mirroring applies
    EXPECT_EQ(m.Mirroring(), V);

    BoardMachine variant(Game(Img(90, 8, 32), 0x2A268152));
    Play(variant, {{0xB000, 0x10}, {0xD000, 0x20}, {0xD001, 0x01}});
    EXPECT_EQ(variant.Mirroring(), H);  // the variant never takes name tables from ROM
}

// Byte 30 of the state block holds the reload value, so the stored result can be checked without
// running the counter.
TEST(IrqBoardsTest, Board090ScrambledReload) {
    BoardMachine variant(Game(Img(90, 8, 1), 0x2A268152));
    Play(variant, {{0xC006, 0x81}, {0xC005, 0x0F}});
    // $0F xor $81 is $8E. The value is combined when $C005 is written, so $C006 has to come first.
    EXPECT_EQ(Saved(variant).bytes[30], 0x8E);
    Play(variant, {{0xC006, 0x80}, {0xC005, 0x0F}});  // bit 0 of the scramble value is set first
    EXPECT_EQ(Saved(variant).bytes[30], 0x8E);
    Play(variant, {{0xC006, 0x27}, {0xC005, 0x40}});
    // $40 xor $27 is $67. $27 already has bit 0 set, so nothing is added to it.
    EXPECT_EQ(Saved(variant).bytes[30], 0x67);

    BoardMachine plain(Img(90, 8, 1));
    Play(plain, {{0xC006, 0x81}, {0xC005, 0x0F}});  // no scramble register
    EXPECT_EQ(Saved(plain).bytes[30], 0x0F);
}

// The read at $5000 depends on how often Reset has run, so code that resets a board once more than
// before changes this answer.
TEST(IrqBoardsTest, Board090JumperFlipsOnEveryReset) {
    BoardMachine m(Img(90, 8, 1));
    EXPECT_EQ(m.Read(0x5000), 0x00);
    m.board->Reset();
    EXPECT_EQ(m.Read(0x5000), 0xFF);
    m.board->Reset();
    EXPECT_EQ(m.Read(0x5000), 0x00);
}

// The last list holds the expected bytes from the start of the block. The layout is fixed by these
// rows: changing the order of fields would break blocks saved earlier. Board 027 shows the
// packing: $B001 = $12 keeps the low nibble 2 as the high half, $20, and $FC appears twice, as
// reload value and as count.
const StateCase kStateCases[] = {
    {"006", Img(6, 8, 0), {{0x4502, 0x34}, {0x4503, 0x12}}, {1, 0x34, 0x12, 0, 0}},
    {"017", Img(17, 8, 1), {{0x4502, 0x34}, {0x4503, 0x12}}, {1, 0x34, 0x12, 0, 0, 0x34, 0x12}},
    {"027", Img(27, 8, 32),
     {{0xB001, 0x12}, {0x9002, 2}, {0xF000, 0x0C}, {0xF001, 0x0F}, {0xF002, 0x02}},
     {0x20, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0xFC, 0xFC}},
    {"033", Img(33, 8, 32), {{0x8002, 9}, {0xC000, 0x33}, {0xC002, 0}}, {9, 2, 4, 5, 6, 7, 1, 1, 0x33, 0x33}},
    {"040", Img(40, 4, 1), {{0xA000, 0}}, {1, 37}},
    {"042", Img(42, 8, 1), {{0xE002, 2}}, {1, 0}},
    {"043", Img(43, 8, 1), {}, {1}},
    {"048", Img(48, 8, 1), {{0xE000, 0}, {0xC001, 0x20}}, {1, 1, 0x20}},
    {"050", Img(50, 8, 1), {{0x4120, 1}}, {1}},
    {"083", Img(83, 8, 1), {{0xB000, 0x20}, {0x8100, 0x80}, {0x8200, 0x34}, {0x8201, 0x12}, {0x5101, 9}},
     {0x20, 0x80, 9, 0, 2, 0, 0, 0x80, 0x34, 0x12}},
    {"091", Img(91, 8, 1), {{0x7003, 0}}, {1, 0}},
    {"117", Img(117, 8, 1), {{0xC002, 77}, {0xE000, 1}}, {77, 1}},
    {"142", Img(142, 8, 1), {{0xE000, 3}, {0xC000, 5}, {0x9000, 0x0A}}, {3, 5, 0xA0, 0, 0, 0}},
    {"160", Img(160, 8, 1), {{0xC001, 0x40}, {0xC003, 0x22}, {0x9000, 0x18}}, {0, 0x22, 0x40, 5}},
    {"183", Img(183, 8, 32), {{0xB000, 3}, {0xF000, 0x34}, {0xF008, 2}}, {3, 0, 0, 0, 0, 0, 0, 0, 2, 0x34}},
    {"190", Img(190, 8, 1), {{0x8000, 0x85}, {0xC001, 4}, {0x5000, 0x40}, {0x5080, 1}},
     {0, 0, 3, 1, 0, 0x40, 0x85, 0x83}},
};

// Loading a block restores registers and counters but leaves the banks alone, since those are
// restored with the memory map.
TEST(IrqBoardsTest, StateBlocksRoundTripAndMapNothing) {
    for (const StateCase& c : kStateCases) CheckStateCase(c);
}

// The registers get mostly different values, so that two swapped bytes show up. $D000 = $AD is
// stored in pieces: $80, 4, 1, 1 and $20. The $20 survives only because none of the four name
// table registers holds its own page number.
TEST(IrqBoardsTest, Board090StateLayout) {
    BoardMachine m(Img(90, 8, 32));
    Play(m, {{0x8002, 0x21}, {0xA003, 0x01}, {0x9003, 0x45}, {0xB005, 0x02}, {0xB000, 0x30},
             {0xB001, 0x31}, {0xB002, 0x32}, {0xB003, 0x33},
             {0xC003, 0}, {0xC005, 0x09}, {0xD000, 0xAD}, {0xD001, 0x02}, {0x5800, 7},
             {0x5801, 8}, {0x5803, 9}});
    const MapperStateBlock b = Saved(m);
    EXPECT_EQ(b.bytes[2], 0x21);
    EXPECT_EQ(b.bytes[4 + 3], 0x01);
    EXPECT_EQ(b.bytes[12 + 3], 0x45);
    EXPECT_EQ(b.bytes[20 + 1], 0x02);
    EXPECT_EQ(b.bytes[24 + 1], 0x31);
    const uint8_t tail[] = {0xFF, 0, 9, 0x80, 4, 1, 1, 0x20, 2, 7, 8, 9, 0, 0xFF, 0};
    for (int i = 0; i < 15; i++) EXPECT_EQ(b.bytes[28 + i], tail[i]) << 28 + i;
    // Bytes the board does not use must be zero, so that equal states give equal blocks.
    for (int i = 43; i < MapperStateBlock::kSize; i++) ASSERT_EQ(b.bytes[i], 0) << i;
    BoardMachine fresh(Img(90, 8, 32));
    // A second machine is used because the first already holds these values and would hide a field
    // that is not loaded.
    LoadMapperState(*fresh.board, b);
    const MapperStateBlock again = Saved(fresh);
    EXPECT_EQ(std::memcmp(b.bytes, again.bytes, sizeof b.bytes), 0);
}

// A counter loaded from a block holds any 32-bit value; the next lines must
// neither overflow it (the sanitizers stop the test) nor lose the interrupt
// that a count past the end means.
TEST(IrqBoardsTest, CountersFromABlockAtTheEndsOfTheirRange) {
    struct Row {
        const char* name;
        ImageSpec image;
        // Unsigned, so that $80000000 can be written as a literal here; as a signed count it is
        // the lowest value.
        uint32_t counter;  // at bytes 1-4
        Lines fired;       // in the next two lines
    };
    const Row rows[] = {
        {"006 at the top", Img(6, 8, 0), 0x7FFFFFFF, {0}},
        {"043 at the top", Img(43, 8, 1), 0x7FFFFFFF, {0}},
        {"040 at the bottom", Img(40, 4, 1), 0x80000000, {0, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BoardMachine m(row.image);
        MapperStateBlock b = Saved(m);
        // Only the enable byte and the count are replaced; the rest of the block comes from the
        // board itself and stays valid.
        b.bytes[0] = 1;  // enabled
        b.Put32(1, row.counter);
        LoadMapperState(*m.board, b);
        EXPECT_EQ(IrqLines(m, 0, 2), row.fired);
    }
}

// $C000 = 9 is stored whole, next to the command 4. If the two shared a byte, the write to $F000
// would go to another bank window after loading.
TEST(IrqBoardsTest, Board142StateKeepsCommandAndEnableApart) {
    BoardMachine m(Img(142, 8, 1));
    Play(m, {{0xE000, 4}, {0xC000, 9}});
    const MapperStateBlock b = Saved(m);
    BoardMachine fresh(Img(142, 8, 1));
    LoadMapperState(*fresh.board, b);
    fresh.Write(0xF000, 5);  // command 4 came back: PRG at $6000
    EXPECT_EQ(fresh.PrgAt(0x6000), 5);
    EXPECT_EQ(Saved(fresh).bytes[1], 9);
}

// Whatever is written, every board keeps ROM in every PRG page and, without
// CHR-ROM, CHR-RAM in every pattern page.
TEST(IrqBoardsTest, SmallImagesStayMapped) {
    AfterRandomWritesOnSmallImages(
        kIrqBoards, 2468, 0x4018, 400,
        [](BoardMachine& m, std::mt19937& rng, int i) {
            // One scanline for every three writes, on a random line, also exercises counters and
            // banks that switch on a line, such as board 160's title screens.
            if (i % 3 == 0) m.board->OnScanline(static_cast<int>(rng() % 262));
        },
        [](const BoardMachine& m, int) { ExpectRomAndChrRamMapped(m); });
}

}  // namespace

namespace {

// A run saved and loaded mid-game goes on exactly as the run that was never
// interrupted: the counters, latches and command registers come back from
// the block, the banks from the memory map.
TEST(IrqBoardsTest, RunContinuesAfterStateReload) {
    // The ports are the addresses that the random traffic may hit.
    struct Row {
        const char* name;
        ImageSpec image;
        std::vector<uint16_t> ports;
    };
    // Each row mixes bank registers with those that load, enable or stop the counter, so that a
    // save can fall in the middle of a count. The images with more CHR units leave room for
    // different pattern banks to be told apart. A board that gains a register needs its address
    // here, or the reload of that register goes untested.
    const Row rows[] = {
        {"006", Img(6, 8, 0), {0x8000, 0x42FE, 0x42FF, 0x4501, 0x4502, 0x4503}},
        {"017", Img(17, 8, 16), {0x42FE, 0x4501, 0x4502, 0x4503, 0x4504, 0x4507, 0x4510, 0x4517}},
        {"027", Img(27, 8, 32), {0x8000, 0x9000, 0x9002, 0xA000, 0xB000, 0xB001, 0xE003, 0xF000,
                                 0xF001, 0xF002, 0xF003}},
        {"033", Img(33, 8, 32), {0x8000, 0x8001, 0x8002, 0xA001, 0xC000, 0xC001, 0xC002, 0xC003,
                                 0xE000}},
        {"040", Img(40, 4, 1), {0x8000, 0xA000, 0xE000}},
        {"042", Img(42, 8, 1), {0xE000, 0xE001, 0xE002}},
        {"043", Img(43, 8, 1), {0x8122, 0x4122, 0x5000}},
        {"048", Img(48, 8, 16), {0x8000, 0x8002, 0xA003, 0xC000, 0xC001, 0xE000}},
        {"050", Img(50, 8, 1), {0x4020, 0x4120}},
        {"083", Img(83, 8, 32), {0x8000, 0x8100, 0x8200, 0x8201, 0x8300, 0x8310, 0x8318, 0x5101,
                                 0x5100}},
        {"090", Img(90, 8, 32), {0x8000, 0x8003, 0x9001, 0xA001, 0xB000, 0xB004, 0xC002, 0xC003,
                                 0xC005, 0xD000, 0xD001, 0x5800, 0x5801, 0x5803}},
        {"091", Img(91, 8, 16), {0x6000, 0x7000, 0x7002, 0x7003}},
        {"117", Img(117, 8, 16), {0x8000, 0xA000, 0xC001, 0xE000}},
        {"142", Img(142, 8, 1), {0x8000, 0x9000, 0xA000, 0xB000, 0xC000, 0xE000, 0xF000}},
        {"160", Img(160, 8, 32), {0x8000, 0x9000, 0x9002, 0xC000, 0xC001, 0xC002, 0xC003}},
        {"183", Img(183, 8, 32), {0x8800, 0x9800, 0xB000, 0xB004, 0xF000, 0xF004, 0xF008}},
        {"190", Img(190, 16, 64), {0x8000, 0x8001, 0x8003, 0xA000, 0xC000, 0xC001, 0xE000, 0xE001,
                                   0x5000, 0x5080}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BoardMachine m(row.image);
        // The lead-in brings the board into a used state before the save. The traffic after it is
        // what the reloaded run and the uninterrupted run have to agree on.
        ExpectContinuesAfterReload(m, LeadIn(row.ports, 400, 52), Traffic(row.ports, 600, 54));
    }
}

}  // namespace
