// The multicart boards: power-on banks and the address or data decode, read
// back through the memory map on images with tagged banks; the state blocks;
// the reset-switched, read-switched and open-bus boards.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>

#include "core/memory_map.h"
#include "mappers/mapper_factory.h"
#include "tests/mappers/board_cases.h"

namespace {

using namespace board_test;

// Both the coverage check and the small-image sweep run from this list. A number added here needs
// at least one row in kCases, unless it joins the exceptions in EveryBoardIsCovered and gets a
// test of its own.
const int kMulticartBoards[] = {15,  41,  46,  51,  57,  58,  60,  61,  62,
                                200, 201, 202, 225, 226, 227, 228, 229, 230,
                                231, 232, 233, 234, 235, 236, 242, 244, 255};

// Stands in for the pattern pages in rows whose subject is PRG banking or mirroring, so that those
// rows make no claim about CHR.
constexpr ChrView kAnyChr = {kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny};

using Case = BankCase;

// Image sizes: Img(board, 16 KB banks, 8 KB CHR banks); n 8 KB banks is
// twice the first count.
const Case kCases[] = {
    {"015 power-on", Img(15, 16, 0), {}, Prg(0, 1, 2, 3), Ram(Chr8(0)), H},
    {"015 $8000 swaps pairs", Img(15, 16, 0), {{0x8000, 0x81}}, Prg(3, 2, 5, 4), kAnyChr, V},
    {"015 $8001 upper half", Img(15, 16, 0), {{0x8001, 0x45}}, Prg(0, 1, 10, 11), kAnyChr, H},
    {"015 $8002 one bank four times", Img(15, 16, 0), {{0x8000, 0x40}, {0x8002, 0x02}},
     Prg(4, 4, 4, 4), kAnyChr, H},
    {"015 $8003 upper half and mirroring", Img(15, 16, 0), {{0x8003, 0xC5}}, Prg(0, 1, 11, 10),
     kAnyChr, H},
    {"015 $8004 is no register", Img(15, 16, 0), {{0x8004, 0x05}}, Prg(0, 1, 2, 3), kAnyChr, H},

    {"041 power-on", Img(41, 16, 16), {}, Prg(0, 1, 2, 3), Chr8(0), H},
    {"041 outer write with inner enable", Img(41, 16, 16), {{0x601C, 0}, {0x8003, 0}},
     Prg(16, 17, 18, 19), Chr8(15), V},
    {"041 inner write ignored without enable", Img(41, 16, 16), {{0x6018, 0}, {0x8003, 0}},
     Prg(0, 1, 2, 3), Chr8(12), V},
    {"041 bit 5 horizontal", Img(41, 16, 16), {{0x6021, 0}}, Prg(4, 5, 6, 7), Chr8(0), H},
    {"041 $6804 does nothing", Img(41, 16, 16), {{0x6804, 0}, {0x8003, 0}}, Prg(0, 1, 2, 3),
     Chr8(0), H},
    {"041 no CHR-ROM", Img(41, 16, 0), {{0x601C, 0}, {0x8003, 0}}, Prg(16, 17, 18, 19),
     Ram(Chr8(0)), V},

    {"046 power-on", Img(46, 16, 32), {}, Prg(0, 1, 2, 3), Chr8(0), V},
    {"046 outer", Img(46, 16, 32), {{0x6000, 0x21}}, Prg(8, 9, 10, 11), Chr8(16), V},
    {"046 outer at $4100, then inner", Img(46, 16, 32), {{0x4100, 0x21}, {0x8000, 0x71}},
     Prg(12, 13, 14, 15), Chr8(23), V},

    {"051 power-on mode 1", Img(51, 32, 0), {}, Prg(0, 1, 2, 3, 0x23), Ram(Chr8(0)), V},
    {"051 mode 0 base 4", Img(51, 32, 0), {{0x8000, 0x01}, {0x6000, 0x00}},
     Prg(4, 5, 0x0E, 0x0F, 0x2F), kAnyChr, V},
    {"051 mode 2", Img(51, 32, 0), {{0x6000, 0x10}}, Prg(2, 3, 0x0E, 0x0F, 0x2F), kAnyChr, V},
    {"051 $C000 sets mode bit 1", Img(51, 32, 0), {{0xC000, 0x11}}, Prg(4, 5, 6, 7, 0x27),
     kAnyChr, H},
    {"051 $4100-$5FFF dropped", Img(51, 32, 0), {{0x5000, 0x10}}, Prg(0, 1, 2, 3, 0x23),
     kAnyChr, V},

    {"057 power-on", Img(57, 8, 32), {}, Prg(0, 1, 0, 1), Chr8(0), H},
    {"057 $8800 32K, horizontal", Img(57, 8, 32), {{0x8800, 0x8F}}, Prg(8, 9, 10, 11), Chr8(7), H},
    {"057 $8800 32K upper", Img(57, 8, 32), {{0x8800, 0xC0}}, Prg(12, 13, 14, 15), Chr8(0), V},
    {"057 $8800 16K then CHR from $8001", Img(57, 8, 32), {{0x8800, 0x30}, {0x8001, 0x42}},
     Prg(2, 3, 2, 3), Chr8(10), V},
    {"057 $8001 without bit 6", Img(57, 8, 32), {{0x8800, 0x30}, {0x8001, 0x02}}, Prg(2, 3, 2, 3),
     Chr8(8), V},
    {"057 $8804 is no register", Img(57, 8, 32), {{0x8804, 0x8F}}, Prg(0, 1, 0, 1), Chr8(0), H},

    {"058 power-on", Img(58, 8, 8), {}, Prg(0, 1, 0, 1), Chr8(0), H},
    {"058 16K", Img(58, 8, 8), {{0x805D, 0x02}}, Prg(10, 11, 10, 11), Chr8(3), V},
    {"058 32K", Img(58, 8, 8), {{0x801A, 0x00}}, Prg(4, 5, 6, 7), Chr8(3), H},

    {"060 plain game", Img(60, 8, 8), {}, Prg(0, 1, 2, 3), Chr8(0), H},
    {"060 plain 16K", Img(60, 8, 8), {{0x80A5, 0x08}}, Prg(4, 5, 4, 5), Chr8(5), V},
    {"060 plain 32K", Img(60, 8, 8), {{0x8060, 0x00}}, Prg(12, 13, 14, 15), Chr8(0), H},
    {"060 switched game ignores writes", Game(Img(60, 4, 4), 0xF9C484A0), {{0x8060, 0x08}},
     Prg(0, 1, 0, 1), Chr8(0), H},

    {"061 power-on", Img(61, 32, 0), {}, Prg(0, 1, 62, 63), kAnyChr, H},
    {"061 $8013 16K bank 6", Img(61, 32, 0), {{0x8013, 0}}, Prg(12, 13, 12, 13), kAnyChr, V},
    {"061 $8023: bit 5 lands on bank bit 1, already set", Img(61, 32, 0), {{0x8023, 0}},
     Prg(12, 13, 12, 13), kAnyChr, V},
    {"061 $8020: bit 5 alone is bank bit 1", Img(61, 32, 0), {{0x8020, 0}}, Prg(4, 5, 4, 5),
     kAnyChr, V},
    {"061 $8033 32K", Img(61, 32, 0), {{0x8033, 0}}, Prg(12, 13, 14, 15), kAnyChr, V},
    {"061 bit 7 horizontal", Img(61, 32, 0), {{0x8083, 0}}, Prg(12, 13, 14, 15), kAnyChr, H},

    {"062 power-on", Img(62, 16, 4), {}, Prg(0, 1, 2, 3), Chr8(0), H},
    {"062 $8100 pair", Img(62, 16, 4), {{0x8100, 5}}, Prg(5, 6, 2, 3), Chr8(0), H},
    {"062 $8500 and $87FF", Img(62, 16, 4), {{0x8500, 7}, {0x87FF, 9}}, Prg(7, 9, 2, 3),
     Chr8(0), H},
    {"062 $8200 is no register", Img(62, 16, 4), {{0x8200, 7}}, Prg(0, 1, 2, 3), Chr8(0), H},

    {"200 power-on", Img(200, 8, 8), {}, Prg(0, 1, 0, 1), Chr8(0), H},
    {"200 game 5 vertical", Img(200, 8, 8), {{0x8005, 0}}, Prg(10, 11, 10, 11), Chr8(5), V},
    {"200 game 6 horizontal", Img(200, 8, 8), {{0xF006, 0}}, Prg(12, 13, 12, 13), Chr8(6), H},
    {"200 no CHR-ROM", Img(200, 8, 0), {{0x8005, 0}}, Prg(10, 11, 10, 11), Ram(Chr8(0)), V},

    {"201 game 3", Img(201, 8, 8), {{0x800B, 0}}, Prg(12, 13, 14, 15), Chr8(3), H},
    {"201 bit 3 clear gives game 0", Img(201, 8, 8), {{0x800B, 0}, {0x8003, 0}}, Prg(0, 1, 2, 3),
     Chr8(0), H},

    {"202 power-on", Img(202, 8, 8), {}, Prg(12, 13, 14, 15), Chr8(0), H},
    {"202 $4020 switches", Img(202, 8, 8), {{0x4020, 0}}, Prg(0, 1, 0, 1), Chr8(0), V},
    {"202 $401F does not", Img(202, 8, 8), {{0x401F, 0}}, Prg(12, 13, 14, 15), Chr8(0), H},
    {"202 ROM space", Img(202, 8, 8), {{0x8003, 0}}, Prg(2, 3, 2, 3), Chr8(1), H},
    {"202 32K pair from cart space", Img(202, 8, 8), {{0x600F, 0}}, Prg(14, 15, 0, 1), Chr8(7),
     H},

    {"225 power-on", Img(225, 64, 64), {}, Prg(0, 1, 2, 3), Chr8(0), H},
    {"225 32K game 5", Img(225, 64, 64), {{0x8280, 0}}, Prg(20, 21, 22, 23), Chr8(0), V},
    {"225 16K upper half, CHR, horizontal", Img(225, 64, 64), {{0xB2C3, 0}}, Prg(22, 23, 22, 23),
     Chr8(3), H},

    {"226 power-on", Img(226, 128, 8), {}, Prg(0, 1, 2, 3), Chr8(0), H},
    {"226 register 0", Img(226, 128, 8), {{0x8000, 0x02}}, Prg(4, 5, 6, 7), kAnyChr, H},
    {"226 register 1 adds bit 5", Img(226, 128, 8), {{0x8000, 0x02}, {0x8001, 0x01}},
     Prg(132, 133, 134, 135), kAnyChr, H},
    {"226 16K upper half, vertical", Img(226, 128, 8), {{0x8001, 0x01}, {0x8000, 0x61}},
     Prg(130, 131, 130, 131), kAnyChr, V},

    {"227 power-on", Img(227, 64, 0), {}, Prg(0, 1, 0, 1), kAnyChr, H},
    {"227 32K", Img(227, 64, 0), {{0x8099, 0}}, Prg(12, 13, 14, 15), kAnyChr, V},
    {"227 16K with the block's first bank fixed", Img(227, 64, 0), {{0x8018, 0}},
     Prg(12, 13, 0, 1), kAnyChr, V},
    {"227 16K upper, last bank fixed", Img(227, 64, 0), {{0x821E, 0}}, Prg(14, 15, 14, 15),
     kAnyChr, H},
    {"227 address bit 8 is game bit 4", Img(227, 64, 0), {{0x8181, 0}}, Prg(64, 65, 66, 67),
     kAnyChr, V},

    {"228 power-on", Img(228, 128, 64), {}, Prg(0, 1, 2, 3), Chr8(0), H},
    {"228 chip 1 16K", Img(228, 128, 64), {{0x8860, 0}}, Prg(66, 67, 66, 67), Chr8(0), V},
    {"228 chip 1 32K", Img(228, 128, 64), {{0x8840, 0}}, Prg(64, 65, 66, 67), Chr8(0), V},
    {"228 chip 3", Img(228, 128, 64), {{0x9800, 0}}, Prg(128, 129, 130, 131), Chr8(0), V},
    {"228 chip 2 adds nothing", Img(228, 128, 64), {{0x9000, 0}}, Prg(0, 1, 2, 3), Chr8(0), V},
    {"228 CHR from address and data, horizontal", Img(228, 128, 64), {{0xA005, 0x02}},
     Prg(0, 1, 2, 3), Chr8(22), H},

    {"229 16K game", Img(229, 32, 32), {{0x8005, 0}}, Prg(10, 11, 10, 11), Chr8(5), V},
    {"229 game 0 is 32K", Img(229, 32, 32), {{0x8005, 0}, {0x8021, 0}}, Prg(0, 1, 2, 3), Chr8(0),
     H},

    {"231 32K", Img(231, 64, 8), {{0x8021, 0}}, Prg(64, 65, 66, 67), Chr8(0), V},
    {"231 16K", Img(231, 64, 8), {{0x8086, 0}}, Prg(12, 13, 12, 13), Chr8(0), H},

    {"232 power-on", Img(232, 16, 0), {}, Prg(0, 1, 30, 31), kAnyChr, H},
    {"232 inner", Img(232, 16, 0), {{0xC000, 2}}, Prg(28, 29, 30, 31), kAnyChr, H},
    {"232 outer at $8000", Img(232, 16, 0), {{0xC000, 2}, {0x8000, 0x08}}, Prg(12, 13, 14, 15),
     kAnyChr, H},
    {"232 outer at $6000", Img(232, 16, 0), {{0x8000, 0x08}, {0x6000, 0x18}}, Prg(24, 25, 30, 31),
     kAnyChr, H},
    {"232 $4100-$5FFF dropped", Img(232, 16, 0), {{0x5000, 0x08}}, Prg(0, 1, 30, 31), kAnyChr, H},

    {"233 16K", Img(233, 32, 0), {{0x8000, 0x65}}, Prg(10, 11, 10, 11), kAnyChr, V},
    {"233 32K, horizontal", Img(233, 32, 0), {{0x8000, 0x86}}, Prg(12, 13, 14, 15), kAnyChr, H},
    {"233 single high", Img(233, 32, 0), {{0x8000, 0xC0}}, Prg(0, 1, 2, 3), kAnyChr, H1},

    {"236 power-on", Img(236, 64, 0), {}, Prg(0, 1, 126, 127), kAnyChr, H},
    {"236 $C010 16K $37 twice", Img(236, 64, 0), {{0x8003, 0}, {0xC010, 0}},
     Prg(110, 111, 110, 111), kAnyChr, V},
    {"236 mode 0 outer, then inner", Img(236, 64, 0), {{0x8003, 0}, {0xC005, 0}},
     Prg(122, 123, 126, 127), kAnyChr, V},
    {"236 mode $20 32K", Img(236, 64, 0), {{0x8003, 0}, {0xC021, 0}}, Prg(112, 113, 114, 115),
     kAnyChr, H},
    {"236 mode $30 16K twice", Img(236, 64, 0), {{0x8003, 0}, {0xC032, 0}},
     Prg(116, 117, 116, 117), kAnyChr, H},

    {"242 latched with bit 0", Img(242, 64, 0), {{0x8009, 0}}, Prg(4, 5, 6, 7), kAnyChr, H},
    {"242 ignored without bit 0", Img(242, 64, 0), {{0x8008, 0}}, Prg(0, 1, 2, 3), kAnyChr, H},

    {"244 PRG window", Img(244, 8, 8), {{0x8066, 0}}, Prg(4, 5, 6, 7), Chr8(0), H},
    {"244 PRG window end", Img(244, 8, 8), {{0x80A4, 0}}, Prg(12, 13, 14, 15), Chr8(0), H},
    {"244 CHR window", Img(244, 8, 8), {{0x80A7, 0}}, Prg(0, 1, 2, 3), Chr8(2), H},
    {"244 CHR window end", Img(244, 8, 8), {{0x80E4, 0}}, Prg(0, 1, 2, 3), Chr8(7), H},
    {"244 below the windows", Img(244, 8, 8), {{0x8064, 0}}, Prg(0, 1, 2, 3), Chr8(0), H},

    {"255 power-on", Img(255, 128, 128), {}, Prg(0, 1, 2, 3), Chr8(0), V},
    {"255 address bit 14 adds 32 games", Img(255, 128, 128), {{0xC282, 0}},
     Prg(148, 149, 150, 151), Chr8(66), V},
    {"255 as 225 below $C000", Img(255, 128, 128), {{0xB2C3, 0}}, Prg(22, 23, 22, 23), Chr8(3),
     H},
};

// Expected PRG values count 8 KB pages, so 16 KB bank n fills pages 2n and 2n+1, and 32 KB bank n
// fills 4n to 4n+3. Board 225 written at $B2C3 shows the derivation: address bits 6 to 11 give 16
// KB bank 11, hence pages 22 and 23 twice, and the low six bits give CHR bank 3. Board 255 written
// at $C282 picks 32 KB game 5, and bit 14 adds 32, so the first page is 37 * 4 = 148 and the CHR
// bank is 2 + 64 = 66.
TEST(MulticartTest, BanksAndMirroringAfterWrites) {
    // Many rows write data 0 because their boards decode only the address. Board 228 needs both:
    // $A005 with data 2 selects CHR bank 5 * 4 + 2 = 22.
    for (const Case& c : kCases) CheckBankCase(c);
}

// Keeps kMulticartBoards and kCases in step, so a board cannot be listed without a bank check.
TEST(MulticartTest, EveryBoardIsCovered) {
    for (int number : kMulticartBoards) {
        int rows = 0;
        // The comparison adds 1 for a match and 0 otherwise. One row is enough to pass, so this
        // proves presence and not that each register of the board is exercised.
        for (const Case& c : kCases) rows += c.image.number == number;
        // 230, 234 and 235 have tests of their own below.
        if (number != 230 && number != 234 && number != 235) EXPECT_GE(rows, 1) << number;
    }
}

// With the top two bits clear, the board maps three name tables to the first page and the last to
// the second. The kCases rows compare mirroring with a single named mode, and they cover the other
// three values of those bits: 0x65 is vertical, 0x86 horizontal and 0xC0 single-screen high.
TEST(MulticartTest, Board233NameTableLayout) {
    BoardMachine m(Img(233, 32, 0));
    m.Write(0x8000, 0x25);
    // PPU pages are 1 KB, so pages 8 to 11 are the four name tables from $2000 to $2FFF.
    EXPECT_EQ(m.ChrAt(8), kNameTable + 0);
    EXPECT_EQ(m.ChrAt(9), kNameTable + 0);
    EXPECT_EQ(m.ChrAt(10), kNameTable + 0);
    EXPECT_EQ(m.ChrAt(11), kNameTable + 1);
}

// On an image carrying this Game value the board picks its game by counting resets. The other
// board 60 rows in kCases decode the write address instead, and the switched row there shows that
// such a write changes nothing.
TEST(MulticartTest, Board060ResetCountsThroughFourGames) {
    BoardMachine m(Game(Img(60, 4, 4), 0xF9C484A0));
    // The sequence runs past game 3 to prove that the count wraps to 0 and then goes on counting.
    const int games[] = {0, 1, 2, 3, 0, 1};
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        // The first pass skips the reset so that the power-on game is checked too.
        if (i > 0) m.board->Reset();
        // Each game is one 16 KB bank seen twice and one 8 KB CHR bank. Game 3 gives PRG pages 6,
        // 7, 6, 7 and starts at 1 KB CHR page 24.
        ExpectPrg(m, Prg(2 * games[i], 2 * games[i] + 1, 2 * games[i], 2 * games[i] + 1));
        EXPECT_EQ(m.ChrAt(0), games[i] * 8);
    }
    EXPECT_FALSE(m.board->HasState());
}

// Each reset flips between two decodes of the same register. The small game lives in the first 16
// pages with its last bank, pages 14 and 15, fixed at the top. The multicart counts its banks from
// page 16.
TEST(MulticartTest, Board230ResetAlternatesGames) {
    BoardMachine m(Img(230, 64, 0));
    ExpectPrg(m, Prg(0, 1, 14, 15));  // the small game
    m.Write(0x8000, 0x03);
    ExpectPrg(m, Prg(6, 7, 14, 15));
    m.board->Reset();
    ExpectPrg(m, Prg(16, 17, 126, 127));  // the multicart
    // Bit 5 selects 16 KB mode, so bank 5 lands on page 16 + 5 * 2 = 26 and appears twice. Bit 6
    // is clear, which gives horizontal mirroring.
    m.Write(0x8000, 0x25);
    ExpectPrg(m, Prg(26, 27, 26, 27));
    EXPECT_EQ(m.Mirroring(), H);
    // With bit 5 clear the board maps 32 KB: bank 2 starts at page 16 + 2 * 2 = 20 and runs to 23.
    // Bit 6 now selects vertical mirroring.
    m.Write(0x8000, 0x42);
    ExpectPrg(m, Prg(20, 21, 22, 23));
    EXPECT_EQ(m.Mirroring(), V);
    m.board->Reset();
    ExpectPrg(m, Prg(0, 1, 14, 15));
    EXPECT_FALSE(m.board->HasState());
}

// The board takes the byte seen on a ROM read as register data, so reading certain addresses near
// the top of memory switches banks. The steps depend on each other: the outer value must be in
// place before the inner one is checked, since the final bank combines both.
TEST(MulticartTest, Board234SwitchesOnReadsAndLocksItsOuterRegister) {
    BoardMachine m(Img(234, 32, 64));
    ExpectPrg(m, Prg(0, 1, 2, 3));
    m.board->OnRomRead(0xFF7F, 0x47);  // outside both windows
    ExpectPrg(m, Prg(0, 1, 2, 3));
    // In 0x47, bit 6 selects the mode where the outer register supplies an even 32 KB bank, here
    // 6, and the inner register supplies the low bit. That gives PRG page 6 * 4 = 24. The CHR bank
    // is 6 * 4 plus an inner part that is still 0. Bit 7 is clear, so mirroring is vertical.
    m.board->OnRomRead(0xFF85, 0x47);
    ExpectPrg(m, Prg(24, 25, 26, 27));
    EXPECT_EQ(m.ChrAt(0), 24 * 8);
    EXPECT_EQ(m.Mirroring(), V);
    // Had this read been accepted, PRG would fall back to pages 0 to 3. The lock covers the outer
    // register only, as the inner read that follows still takes effect.
    m.board->OnRomRead(0xFF80, 0x00);  // locked
    ExpectPrg(m, Prg(24, 25, 26, 27));
    // Bit 0 of 0x31 turns 32 KB bank 6 into 7, giving page 28, and bits 4 and up add 3 to CHR bank
    // 24.
    m.board->OnRomRead(0xFFE8, 0x31);
    ExpectPrg(m, Prg(28, 29, 30, 31));
    EXPECT_EQ(m.ChrAt(0), 27 * 8);
    m.board->OnRomRead(0xFFF8, 0x00);  // past the inner window
    ExpectPrg(m, Prg(28, 29, 30, 31));

    // A second machine is needed because the first one's outer register is already locked.
    BoardMachine w(Img(234, 32, 64));
    // Bit 6 is clear in 0x85, so the outer value 5 is the whole 32 KB bank number: PRG page 5 * 4
    // = 20 and CHR bank 5 * 4 = 20. Bit 7 selects horizontal mirroring.
    w.Write(0xFF90, 0x85);  // writes answer too: 32K 5, horizontal
    ExpectPrg(w, Prg(20, 21, 22, 23));
    EXPECT_EQ(w.ChrAt(0), 20 * 8);
    EXPECT_EQ(w.Mirroring(), H);
    w.board->Reset();
    w.Write(0xFF9F, 0x01);  // the reset unlocked it
    ExpectPrg(w, Prg(4, 5, 6, 7));
}

// Address bits 8 and 9 name one of four chips, and the image size decides which of them exist and
// where each starts in the ROM. Selecting an absent chip must leave the whole $8000-$FFFF range
// reading 0xFF and must not wrap onto a chip that is present.
TEST(MulticartTest, Board235MissingChipsReadOpenBus) {
    BoardMachine m(Img(235, 64, 0));  // 1 MB: chips 1-3 missing
    ExpectPrg(m, Prg(0, 1, 2, 3));
    m.Write(0x8100, 0);
    // One address falls in each 8 KB window, so a window left pointing at ROM would show up.
    for (uint16_t a : {0x8000, 0xA123, 0xC000, 0xFFFF}) EXPECT_EQ(m.Read(a), 0xFF) << std::hex << a;
    // Returning to chip 0 must bring ROM back. The low bits pick 32 KB bank 5, page 20. In the
    // next two writes bit 11 selects 16 KB mode and bit 12 picks the upper half, which moves 20,
    // 21 to 22, 23.
    m.Write(0x8005, 0);
    ExpectPrg(m, Prg(20, 21, 22, 23));
    m.Write(0x8805, 0);
    ExpectPrg(m, Prg(20, 21, 20, 21));
    m.Write(0x9805, 0);
    ExpectPrg(m, Prg(22, 23, 22, 23));
    // Bit 10 forces a single screen; bit 13, used in the write after it, selects horizontal
    // mirroring.
    m.Write(0x8400, 0);
    EXPECT_EQ(m.Mirroring(), L1);
    m.Write(0xA000, 0);
    EXPECT_EQ(m.Mirroring(), H);

    BoardMachine two(Img(235, 128, 0));  // 2 MB: chip 2 is the second megabyte
    // Chip 2 starts at page 128 here, since 1 MB is 128 pages, and bank 1 adds 4, giving 132.
    two.Write(0x8201, 0);
    ExpectPrg(two, Prg(132, 133, 134, 135));
    two.Write(0x8301, 0);
    EXPECT_EQ(two.Read(0x8000), 0xFF);

    BoardMachine three(Img(235, 192, 0));  // 3 MB: chip 3 is the third megabyte
    three.Write(0x8302, 0);
    // Index 4 is the 8 KB CPU page at $8000. Chip 3 starts at page 256 on this size, and bank 2
    // adds 8.
    EXPECT_EQ(MemoryMap::cpuPageBanks[4], 264);
    three.Write(0x8100, 0);
    EXPECT_EQ(three.Read(0x9000), 0xFF);
}

// The four registers are picked by the low two address bits and keep only four data bits: $7FFE
// selects register 2, and 0x1F is stored as 0x0F. A read gives the high byte of the address, 0x58,
// and not the stored 9, so the state block is the only place the test can see them.
TEST(MulticartTest, Board255RegistersAreStoredButNeverRead) {
    BoardMachine m(Img(255, 8, 8));
    m.Write(0x5801, 9);
    m.Write(0x7FFE, 0x1F);
    EXPECT_EQ(m.Read(0x5801), 0x58);
    const MapperStateBlock b = Saved(m);
    EXPECT_EQ(b.bytes[1], 9);
    EXPECT_EQ(b.bytes[2], 0x0F);
    EXPECT_EQ(m.Read(0x6000), 0xFF);  // work RAM untouched
}

// The check is only that the write does not land in work RAM. A board may still act on it: 202
// decodes $600F as a bank switch in kCases.
TEST(MulticartTest, UndecodedCartWritesAreDropped) {
    // This local type hides the file-level Case alias inside the test.
    struct Case {
        int board;
        uint16_t addr;
    } cases[] = {{41, 0x7000}, {51, 0x5000}, {232, 0x5000}, {255, 0x6000}, {202, 0x6000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.board);
        BoardMachine m(Img(c.board, 8, 8));
        // The mask folds both $5000 and $7000 to offset 0x1000, so a write that leaked through
        // would be caught from either range. The old byte is read first so that the test assumes
        // no particular fill.
        const uint8_t before = MemoryMap::workRam[c.addr & 0x1FFF];
        m.Write(c.addr, 0x5A);
        EXPECT_EQ(MemoryMap::workRam[c.addr & 0x1FFF], before);
    }
}

// The last column is the state block byte by byte, holding register fields as the board keeps
// them, which need not be the raw data. For 232, outer data 0x08 is kept as 4, the first 16 KB
// bank of its block. For 41, $601C gives outer bank 4 and CHR base 12, and the inner write brings
// CHR to 15. Reordering or re-encoding a field fails here.
const StateCase kStateCases[] = {
    {"041", Img(41, 16, 16), {{0x601C, 0}, {0x8003, 0}}, {4, 15}},
    {"046", Img(46, 16, 32), {{0x6000, 0x21}, {0x8000, 0x71}}, {1, 2, 1, 7}},
    {"051", Img(51, 32, 0), {{0xC000, 0x11}}, {3, 4}},
    {"057", Img(57, 8, 32), {{0x8800, 0x30}}, {0x30}},
    {"226", Img(226, 128, 8), {{0x8000, 0x61}, {0x8001, 0x01}}, {0x61, 0x01}},
    {"232", Img(232, 16, 0), {{0x8000, 0x08}, {0xC000, 2}}, {4, 2}},
    {"234", Img(234, 32, 64), {{0xFF85, 0x47}, {0xFFE8, 0x31}}, {0x47, 0x31}},
    {"236", Img(236, 64, 0), {{0x8003, 0}, {0xC021, 0}}, {0x39, 0x20}},
    {"255", Img(255, 8, 8), {{0x5800, 3}, {0x5803, 0x1E}}, {3, 0, 0, 0x0E}},
};

TEST(MulticartTest, StateBlocksRoundTripAndMapNothing) {
    for (const StateCase& c : kStateCases) CheckStateCase(c);
}

// These numbers and the ones in kStateCases together make up kMulticartBoards, but no test
// enforces that, so a new board has to be added to one of the two by hand. For 60 and 230 it means
// the game chosen by resets is not reported as state.
TEST(MulticartTest, BoardsWithoutFieldsKeepNoStateBlock) {
    for (int number : {15, 58, 60, 61, 62, 200, 201, 202, 225, 227, 228, 229, 230, 231, 233, 235,
                       242, 244}) {
        BoardMachine m(Img(number, 8, 8));
        EXPECT_FALSE(m.board->HasState()) << number;
    }
}

// Whatever is written, every board keeps ROM (or, for 235, its open-bus
// page) in every PRG page and, without CHR-ROM, CHR-RAM in the pattern pages.
TEST(MulticartTest, SmallImagesStayMapped) {
    // The first callback mixes extra stimulus into the random writes and the second checks the
    // resulting map.
    AfterRandomWritesOnSmallImages(
        kMulticartBoards, 4321, 0x4020, 300,
        [](BoardMachine& m, std::mt19937& rng, int i) {
            // Feeding reads from $FF80 to $FFFF reaches both register windows of board 234, which
            // react to the byte read.
            if (i % 7 == 0) m.board->OnRomRead(0xFF80 + rng() % 0x80, static_cast<uint8_t>(rng()));
        },
        [](const BoardMachine& m, int number) {
            // The 16-bit address ends the loop by overflowing: after $E000 the next step wraps to
            // 0, so exactly four pages are visited. A wider type would run past the CPU address
            // space.
            for (uint16_t a = 0x8000; a >= 0x8000; a += 0x2000) {
                // Board 235 points the pages of a missing chip at the disk RAM buffer, so that
                // page is accepted for this board alone.
                const bool blank = number == 235 && MemoryMap::cpuPages[a >> 13] == MemoryMap::diskRam;
                if (!blank) EXPECT_GE(m.PrgAt(a), 0) << std::hex << a;
            }
            for (int p = 0; p < 8; p++) {
                const int at = m.ChrAt(p);
                // A pattern page may sit in any of the 32 pages of 1 KB from kChrRam on.
                EXPECT_TRUE(at >= kChrRam && at < kChrRam + 32) << "PPU page " << p << ": " << at;
            }
        });
}

}  // namespace

namespace {

// A run saved and loaded mid-game goes on exactly as the run that was never
// interrupted.
TEST(MulticartTest, RunContinuesAfterStateReload) {
    // The rows are the same nine boards as in kStateCases, those with registers that a state block
    // must carry.
    struct Row {
        const char* name;
        ImageSpec image;
        std::vector<uint16_t> ports;
    };
    // The ports reach registers that depend on each other. For 41, $6004 and $601C enable the
    // inner register while $6000 disables it, so a lost enable bit would change what later writes
    // to $8000 and $8003 do.
    const Row rows[] = {
        {"041", Img(41, 16, 16), {0x6000, 0x6004, 0x601C, 0x8000, 0x8003}},
        {"046", Img(46, 16, 32), {0x6000, 0x8000}},
        {"051", Img(51, 32, 0), {0x6000, 0x8000, 0xC000}},
        {"057", Img(57, 8, 32), {0x8000, 0x8001, 0x8800}},
        {"226", Img(226, 128, 8), {0x8000, 0x8001}},
        {"232", Img(232, 16, 0), {0x6000, 0x8000, 0xC000}},
        {"234", Img(234, 32, 64), {0xFF80, 0xFF90, 0xFFE8, 0xFFF0}},
        {"236", Img(236, 64, 0), {0x8000, 0x8003, 0xC000, 0xC010, 0xC021, 0xC032}},
        {"255", Img(255, 128, 128), {0x5800, 0x5803, 0x8000, 0xC282}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BoardMachine m(row.image);
        // Both sequences draw on the same ports, so traffic after the reload meets register values
        // left by the lead-in.
        ExpectContinuesAfterReload(m, LeadIn(row.ports, 300, 72), Traffic(row.ports, 400, 74));
    }
}

}  // namespace
