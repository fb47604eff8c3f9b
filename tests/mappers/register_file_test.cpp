// The register-file boards: power-on banks and register decode, read back
// through the memory map on images with tagged banks; their state blocks and
// the boards with logic of their own (name tables from CHR-ROM, the PPU
// address latch, the VS board's ports, the board that draws the background).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/ppu.h"
#include "mappers/mapper_factory.h"
#include "tests/mappers/board_cases.h"

namespace {

using namespace board_test;

// This list feeds both the coverage check and the random-write test. A number added here also
// needs at least one row in kCases, or EveryBoardIsCovered fails; only 112, which has a test of
// its own, is excused from that.
const int kRegisterFileBoards[] = {22,  32,  68,  75,  76,  80,  82,  88,  96,
                                   99,  109, 110, 112, 113, 122, 133, 134, 135,
                                   151, 164, 167, 184, 188, 193, 222, 243, 246};

// Used as the expected CHR view in rows that are about PRG banks or mirroring, so that such a row
// does not also pin down the pattern pages.
constexpr ChrView kAnyChr = {kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny};
// Takes the expected 1 KB bank of each pattern page in order, page 0 at PPU $0000 up to page 7 at
// $1C00. It suits boards whose registers move single pages or pairs, where the 8 KB and 4 KB
// helpers cannot describe the result.
ChrView Chr1K(int b0, int b1, int b2, int b3, int b4, int b5, int b6, int b7) {
    return {b0, b1, b2, b3, b4, b5, b6, b7};
}
// For images built with no CHR-ROM (a CHR size of 0), where the pattern pages must come from
// CHR-RAM. Chr8 alone would expect ROM banks.
ChrView Ram8(int b) { return Ram(Chr8(b)); }

// Sachen-style command/data pairs.
Writes Cmd(uint8_t command, uint8_t data) { return {{0x4100, command}, {0x4101, data}}; }
// Puts the parts one after another in the order given. The order matters: a data byte at $4101
// goes to the command last written at $4100, so each Cmd pair must stay whole and later pairs act
// on what earlier ones left.
Writes Join(std::initializer_list<Writes> parts) {
    Writes all;
    for (const Writes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Each row gives a name, an image, the writes to play from power-on, and then the expected PRG
// pages, CHR pages and mirroring. Image sizes count 16 KB of PRG and 8 KB of CHR, while expected
// PRG banks count 8 KB and Chr1K counts 1 KB. So Img(22, 8, 16) has PRG banks 0 to 15 and CHR
// banks 0 to 127, and power-on ends in 14, 15. For board 22 a CHR value loses bit 0: 0x0A gives
// bank 5 and 0xFE gives 127. Pages that no write touches must still show their power-on banks.
const BankCase kCases[] = {
    {"022 power-on", Img(22, 8, 16), {}, Prg(0, 1, 14, 15), Chr8(0), H},
    {"022 PRG", Img(22, 8, 16), {{0x8000, 3}, {0xA000, 5}}, Prg(3, 5, 14, 15), kAnyChr, H},
    {"022 $9000 2 is single high", Img(22, 8, 16), {{0x9000, 2}}, Prg(0, 1, 14, 15), kAnyChr, H1},
    {"022 $9000 3 is single low", Img(22, 8, 16), {{0x9000, 3}}, Prg(0, 1, 14, 15), kAnyChr, L1},
    {"022 $9000 1 is horizontal", Img(22, 8, 16), {{0x9000, 0}, {0x9000, 1}}, Prg(0, 1, 14, 15),
     kAnyChr, H},
    {"022 CHR drops bit 0; $B002 is no register", Img(22, 8, 16),
     {{0xB000, 0x0A}, {0xE001, 0xFE}, {0xB002, 0x20}}, Prg(0, 1, 14, 15),
     Chr1K(5, 1, 2, 3, 4, 5, 6, 127), H},

    {"032 power-on", Img(32, 16, 16), {}, Prg(0, 1, 30, 31), Chr8(0), H},
    {"032 $8000 at $8000", Img(32, 16, 16), {{0x8FFF, 5}}, Prg(5, 1, 30, 31), kAnyChr, H},
    {"032 mode bit 1 moves it to $C000", Img(32, 16, 16), {{0x9000, 2}, {0x8000, 5}},
     Prg(0, 1, 5, 31), kAnyChr, V},
    {"032 $A000", Img(32, 16, 16), {{0xA123, 7}}, Prg(0, 7, 30, 31), kAnyChr, H},
    {"032 CHR by a & $F007", Img(32, 16, 16), {{0xB003, 9}, {0xBFF3, 10}, {0xB007, 0x41}},
     Prg(0, 1, 30, 31), Chr1K(0, 1, 2, 10, 4, 5, 6, 0x41), H},
    {"032 upper-banks game", Game(Img(32, 16, 16), 0xFD3FC292), {}, Prg(30, 31, 30, 31), Chr8(0),
     H},

    {"068 CHR and PRG", Img(68, 8, 32), {{0x8000, 3}, {0xB000, 5}, {0xF000, 2}},
     Prg(4, 5, 14, 15), Chr1K(6, 7, 2, 3, 4, 5, 10, 11), H},
    {"068 mirroring 0 is vertical", Img(68, 8, 32), {{0xE000, 0x00}}, Prg(0, 1, 14, 15), kAnyChr,
     V},
    {"068 mirroring 1 is horizontal", Img(68, 8, 32), {{0xE000, 0x01}}, Prg(0, 1, 14, 15),
     kAnyChr, H},
    {"068 mirroring 2 is single low", Img(68, 8, 32), {{0xE000, 0x02}}, Prg(0, 1, 14, 15),
     kAnyChr, L1},
    {"068 mirroring 3 is single high", Img(68, 8, 32), {{0xEFFF, 0x03}}, Prg(0, 1, 14, 15),
     kAnyChr, H1},

    {"075 power-on", Img(75, 8, 16), {}, Prg(0, 1, 14, 15), Chr8(0), H},
    {"075 PRG", Img(75, 8, 16), {{0x8000, 2}, {0xA000, 3}, {0xC000, 4}}, Prg(2, 3, 4, 15),
     kAnyChr, H},
    {"075 fifth CHR bits from $9000", Img(75, 8, 16), {{0x9000, 0x06}}, Prg(0, 1, 14, 15),
     Chr1K(64, 65, 66, 67, 68, 69, 70, 71), V},
    {"075 low CHR bits", Img(75, 8, 16), {{0xE000, 3}, {0xF000, 5}}, Prg(0, 1, 14, 15),
     Chr4x2(3, 5), H},

    {"076 CHR 2K", Img(76, 8, 8), {{0x8000, 2}, {0x8001, 5}}, Prg(0, 1, 14, 15),
     Chr1K(10, 11, 2, 3, 4, 5, 6, 7), H},
    {"076 PRG", Img(76, 8, 8), {{0x8000, 6}, {0x8001, 3}, {0x8000, 7}, {0x8001, 4}},
     Prg(3, 4, 14, 15), Chr8(0), H},
    {"076 commands 0 and 1, and $8002, do nothing", Img(76, 8, 8),
     {{0x8000, 0}, {0x8001, 5}, {0x8000, 9}, {0x8001, 5}, {0x8002, 5}}, Prg(0, 1, 14, 15),
     Chr8(0), H},

    {"080 CHR and PRG", Img(80, 8, 16),
     {{0x7EF0, 0x84}, {0x7EF2, 9}, {0x7EF5, 0x33}, {0x7EFA, 3}, {0x7EFD, 4}, {0x7EFE, 5}},
     Prg(3, 4, 5, 15), Chr1K(4, 5, 2, 3, 9, 5, 6, 0x33), H},
    {"080 $7EF6 vertical", Img(80, 8, 16), {{0x7EF6, 1}}, Prg(0, 1, 14, 15), kAnyChr, V},

    {"082 power-on vertical", Img(82, 8, 16), {}, Prg(0, 1, 14, 15), Chr8(0), V},
    {"082 2K registers", Img(82, 8, 16), {{0x7EF0, 6}, {0x7EF1, 10}}, Prg(0, 1, 14, 15),
     Chr1K(6, 7, 10, 11, 4, 5, 6, 7), V},
    {"082 swapped", Img(82, 8, 16), {{0x7EF6, 2}, {0x7EF0, 6}, {0x7EF2, 9}}, Prg(0, 1, 14, 15),
     Chr1K(9, 1, 2, 3, 6, 7, 6, 7), H},
    {"082 PRG drops two bits", Img(82, 8, 16), {{0x7EFA, 0x0C}, {0x7EFB, 0x10}, {0x7EFC, 0x14}},
     Prg(3, 4, 5, 15), kAnyChr, V},

    {"088 CHR", Img(88, 8, 16), {{0x8000, 0}, {0x8001, 6}, {0x8000, 2}, {0x8001, 5}},
     Prg(0, 1, 14, 15), Chr1K(6, 7, 2, 3, 0x45, 5, 6, 7), H},
    {"088 PRG", Img(88, 8, 16), {{0x8000, 6}, {0x8001, 3}, {0x8000, 7}, {0x8001, 4}},
     Prg(3, 4, 14, 15), kAnyChr, H},
    {"088 $C000 0 is single low whatever the flag", Img(88, 8, 16), {{0xC000, 0}},
     Prg(0, 1, 14, 15), kAnyChr, L1},
    {"088 $C000 non-zero is single high", Img(88, 8, 16), {{0xC000, 0x80}}, Prg(0, 1, 14, 15),
     kAnyChr, H1},
    {"088 bit 6 ignored without the flag", Img(88, 8, 16), {{0x8000, 0x40}}, Prg(0, 1, 14, 15),
     kAnyChr, H},
    {"088 bit 6 with the flag", Game(Img(88, 8, 16), 0xC1B6B2A6), {{0x8000, 0x40}},
     Prg(0, 1, 14, 15), kAnyChr, H1},

    {"096 power-on", Img(96, 8, 0), {}, Prg(0, 1, 2, 3),
     Ram(Chr1K(0, 1, 2, 3, 12, 13, 14, 15)), L1},
    {"096 PRG and outer", Img(96, 8, 0), {{0x8000, 0x05}}, Prg(4, 5, 6, 7),
     Ram(Chr1K(16, 17, 18, 19, 28, 29, 30, 31)), L1},

    {"099 32K", Img(99, 2, 2), {}, Prg(0, 1, 2, 3), Chr8(0), H},
    {"099 16K twice", Img(99, 1, 2), {}, Prg(0, 1, 0, 1), Chr8(0), H},
    {"099 CHR from $4016", Img(99, 2, 2), {{0x4016, 0x04}}, Prg(0, 1, 2, 3), Chr8(1), H},

    {"109 power-on", Img(109, 8, 32), {}, Prg(0, 1, 2, 3), Chr1K(0, 0, 0, 0, 252, 253, 254, 255),
     H},
    {"109 CHR with outer bits", Img(109, 8, 32), Join({Cmd(0, 5), Cmd(1, 6), Cmd(6, 7)}),
     Prg(0, 1, 2, 3), Chr1K(5, 14, 8, 8, 252, 253, 254, 255), H},
    {"109 high bit", Img(109, 8, 32), Join({Cmd(4, 1), Cmd(3, 2)}), Prg(0, 1, 2, 3),
     Chr1K(0, 0, 0, 18, 252, 253, 254, 255), H},
    {"109 command 5 maps PRG only", Img(109, 8, 32), Join({Cmd(0, 5), Cmd(5, 2)}),
     Prg(8, 9, 10, 11), Chr1K(5, 0, 0, 0, 252, 253, 254, 255), H},
    {"109 command 9 does nothing", Img(109, 8, 32), Join({Cmd(9, 5)}), Prg(0, 1, 2, 3),
     Chr1K(0, 0, 0, 0, 252, 253, 254, 255), H},
    {"109 command 7 mirroring", Img(109, 8, 32), Join({Cmd(7, 0)}), Prg(0, 1, 2, 3), kAnyChr, V},
    {"109 no CHR-ROM", Img(109, 8, 0), Join({Cmd(0, 5)}), Prg(0, 1, 2, 3), Ram8(0), H},

    {"110 bit 0", Img(110, 8, 32), Cmd(0, 3), Prg(0, 1, 2, 3), Chr8(1), H},
    {"110 built up", Img(110, 8, 32), Join({Cmd(2, 5), Cmd(4, 1)}), Prg(0, 1, 2, 3), Chr8(7), H},
    {"110 command 6", Img(110, 8, 32), Cmd(6, 1), Prg(0, 1, 2, 3), Chr8(4), H},
    {"110 PRG", Img(110, 8, 32), Cmd(5, 3), Prg(12, 13, 14, 15), Chr8(0), H},

    {"113 $8008", Img(113, 16, 16), {{0x8008, 0x1A}}, Prg(12, 13, 14, 15), Chr8(2), H},
    {"113 $8E66 with 8 maps CHR 1", Img(113, 16, 16), {{0x8E66, 8}}, Prg(0, 1, 2, 3), Chr8(1), H},
    {"113 $8E67 otherwise CHR 0", Img(113, 16, 16), {{0x8E66, 8}, {0x8E67, 3}}, Prg(0, 1, 2, 3),
     Chr8(0), H},
    {"113 $E00A", Img(113, 16, 16), {{0xE00A, 0}}, Prg(0, 1, 2, 3), Chr8(0), L1},
    {"113 $4120", Img(113, 16, 16), {{0x4120, 0x41}}, Prg(0, 1, 2, 3), Chr8(9), H},
    {"113 $4101 is no register", Img(113, 16, 16), {{0x4101, 0x41}}, Prg(0, 1, 2, 3), Chr8(0), H},
    {"113 mirroring game", Game(Img(113, 16, 16), 0xA75AEDE5), {{0x4900, 0x8A}},
     Prg(4, 5, 6, 7), Chr8(2), V},

    {"122 CHR 4K pair", Img(122, 2, 4), {{0x6000, 0x53}}, Prg(0, 1, 2, 3), Chr4x2(3, 5), H},
    {"184 shares 122", Img(184, 2, 4), {{0x6000, 0x53}, {0x6001, 0x11}}, Prg(0, 1, 2, 3),
     Chr4x2(3, 5), H},

    {"133 $4120", Img(133, 4, 4), {{0x4120, 0x07}}, Prg(4, 5, 6, 7), Chr8(3), H},

    {"134 command 0", Img(134, 16, 32), Cmd(0, 0), Prg(0, 1, 2, 3), Chr8(3), H},
    {"134 command 4", Img(134, 16, 32), Join({Cmd(0, 0), Cmd(4, 5)}), Prg(0, 1, 2, 3), Chr8(23), H},
    {"134 command 5", Img(134, 16, 32), Cmd(5, 6), Prg(24, 25, 26, 27), Chr8(0), H},
    {"134 command 6", Img(134, 16, 32), Join({Cmd(4, 1), Cmd(6, 2)}), Prg(0, 1, 2, 3), Chr8(6), H},
    {"134 command 6 keeps bits 2-4", Img(134, 16, 32), Join({Cmd(4, 4), Cmd(6, 1)}), Prg(0, 1, 2, 3),
     Chr8(17), H},
    {"134 command 7 mirroring", Img(134, 16, 32), Cmd(7, 1), Prg(0, 1, 2, 3), Chr8(0), H},
    {"134 decode by a & $4101", Img(134, 16, 32), {{0x6100, 5}, {0x7FFF, 6}}, Prg(24, 25, 26, 27),
     Chr8(0), H},

    {"135 CHR 0 and 1", Img(135, 8, 32), Join({Cmd(0, 3), Cmd(1, 2)}), Prg(0, 1, 2, 3),
     Chr1K(12, 13, 10, 11, 0, 1, 2, 3), H},
    {"135 outer", Img(135, 8, 32), Cmd(4, 1), Prg(0, 1, 2, 3), Chr1K(32, 33, 34, 35, 32, 33, 34, 35),
     H},
    {"135 PRG", Img(135, 8, 32), Cmd(5, 3), Prg(12, 13, 14, 15), kAnyChr, H},
    {"135 mirroring 1 horizontal", Img(135, 8, 32), Cmd(7, 2), Prg(0, 1, 2, 3), kAnyChr, H},
    {"135 mirroring 2 vertical", Img(135, 8, 32), Cmd(7, 4), Prg(0, 1, 2, 3), kAnyChr, V},
    {"135 mirroring 3 single low", Img(135, 8, 32), Cmd(7, 6), Prg(0, 1, 2, 3), kAnyChr, L1},

    {"151", Img(151, 8, 8), {{0x8000, 2}, {0xA000, 3}, {0xC000, 4}, {0xE000, 3}, {0xF000, 1}, {0x8001, 9}},
     Prg(2, 3, 4, 15), Chr4x2(3, 1), H},

    {"164 power-on", Img(164, 64, 0), {}, Prg(0, 1, 62, 63), Ram8(0), H},
    {"164 even mode", Img(164, 64, 0), {{0x5000, 0x25}}, Prg(42, 43, 62, 63), Ram8(0), H},
    {"164 mode 5 32K", Img(164, 64, 0), {{0x5100, 1}, {0x5000, 0x50}}, Prg(64, 65, 66, 67),
     Ram8(0), H},
    {"164 mode 7", Img(164, 64, 0), {{0x5000, 0x7B}}, Prg(54, 55, 62, 63), Ram8(0), H},
    {"164 mode 1 changes nothing", Img(164, 64, 0), {{0x5000, 0x25}, {0x5000, 0x13}},
     Prg(42, 43, 62, 63), Ram8(0), H},

    {"167 power-on", Img(167, 64, 0), {}, Prg(0, 1, 64, 65), Ram8(0), H},
    {"167 variant power-on", Game(Img(167, 64, 0), 0x82F1FB96), {}, Prg(0, 1, 14, 15), Ram8(0), H},
    {"167 16K with fixed upper", Img(167, 64, 0), {{0x8000, 0x10}}, Prg(64, 65, 64, 65), Ram8(0),
     H},
    {"167 32K", Img(167, 64, 0), {{0xA000, 0x08}}, Prg(2, 3, 0, 1), Ram8(0), H},
    {"167 32K, variant", Game(Img(167, 64, 0), 0x82F1FB96), {{0xA000, 0x08}}, Prg(0, 1, 2, 3),
     Ram8(0), H},
    {"167 bit 2", Img(167, 64, 0), {{0xA000, 0x04}, {0xC000, 0x03}}, Prg(62, 63, 6, 7), Ram8(0),
     H},

    {"188 128K power-on", Img(188, 8, 0), {}, Prg(0, 1, 14, 15), kAnyChr, H},
    {"188 128K: 0 maps bank 7", Img(188, 8, 0), {{0x8000, 0}}, Prg(14, 15, 14, 15), kAnyChr, H},
    {"188 256K: 0 maps bank 8", Img(188, 16, 0), {{0x8000, 0}}, Prg(16, 17, 14, 15), kAnyChr, H},
    {"188 bit 4", Img(188, 16, 0), {{0x8000, 0x13}}, Prg(6, 7, 14, 15), kAnyChr, H},
    {"188 other values add 8", Img(188, 16, 0), {{0x8000, 0x05}}, Prg(26, 27, 14, 15), kAnyChr, H},

    {"193 power-on", Img(193, 16, 16), {}, Prg(28, 29, 30, 31), Chr8(0), H},
    {"193 CHR and PRG", Img(193, 16, 16), {{0x6000, 0x0C}, {0x6001, 0x0A}, {0x6002, 0x10}, {0x6003, 2}},
     Prg(8, 9, 10, 11), Chr1K(12, 13, 14, 15, 10, 11, 16, 17), H},

    {"222 power-on", Img(222, 8, 16), {}, Prg(0, 1, 14, 15), Chr8(0), V},
    {"222 registers", Img(222, 8, 16),
     {{0x8000, 3}, {0xA003, 9}, {0xA000, 4}, {0xB002, 9}, {0xE002, 0x7F}, {0xB001, 0x55}},
     Prg(3, 4, 14, 15), Chr1K(0, 9, 2, 3, 4, 5, 6, 0x7F), V},

    {"243 power-on, more than 4 CHR banks", Img(243, 4, 8), {}, Prg(0, 1, 2, 3), Chr8(4), H},
    {"243 power-on, 2 CHR banks", Img(243, 4, 2), {}, Prg(0, 1, 2, 3), Chr8(0), H},
    {"243 command 0", Img(243, 4, 8), Cmd(0, 0), Prg(0, 1, 2, 3), Chr8(3), H},
    {"243 command 6", Img(243, 4, 8), Cmd(6, 3), Prg(0, 1, 2, 3), Chr8(7), H},
    {"243 command 5", Img(243, 4, 8), Cmd(5, 1), Prg(4, 5, 6, 7), Chr8(3), H},
    {"243 command 7", Img(243, 4, 8), Cmd(7, 1), Prg(0, 1, 2, 3), Chr8(3), V},
    {"243 command write alone maps nothing", Img(243, 4, 8), {{0x4100, 5}}, Prg(0, 1, 2, 3),
     Chr8(4), H},

    {"246 registers", Img(246, 8, 16), {{0x6000, 3}, {0x6003, 5}, {0x6004, 6}, {0x6007, 2}},
     Prg(3, 1, 14, 5), Chr1K(12, 13, 2, 3, 4, 5, 4, 5), H},
};

// A new bank or mirroring case needs only a row in kCases; tests of their own are for what a row
// cannot express, such as name-table pages, ports, interrupts or state.
TEST(RegisterFileTest, BanksAndMirroringAfterWrites) {
    for (const BankCase& c : kCases) CheckBankCase(c);
}

// Counts the rows whose image carries each listed board number, so a board cannot join the list
// without at least one bank check.
TEST(RegisterFileTest, EveryBoardIsCovered) {
    for (int number : kRegisterFileBoards) {
        int rows = 0;
        for (const BankCase& c : kCases) rows += c.image.number == number;
        if (number != 112) EXPECT_GE(rows, 1) << number;  // 112 below
    }
}

// With this checksum the CHR registers at $B006 and $B007 also set the name tables, which are
// pages 8 to 11 of the PPU map. Writing 0x41 to $B006 still banks page 6 and gives name tables 0,
// 0, 0, 1; writing 0x40 to $B007 then puts all four on name table 0.
TEST(RegisterFileTest, Board032QuirkPointsNameTables) {
    BoardMachine m(Game(Img(32, 16, 16), 0xC0FED437));
    m.Write(0xB006, 0x41);
    EXPECT_EQ(m.ChrAt(6), 0x41);
    const int after6[4] = {0, 0, 0, 1};
    for (int i = 0; i < 4; i++) EXPECT_EQ(m.ChrAt(8 + i), kNameTable + after6[i]);
    m.Write(0xB007, 0x40);
    for (int i = 0; i < 4; i++) EXPECT_EQ(m.ChrAt(8 + i), kNameTable);
    // The same board without the checksum takes the same $B006 write as plain CHR banking, so the
    // mirroring stays as it was.
    BoardMachine plain(Img(32, 16, 16));
    plain.Write(0xB006, 0x41);
    EXPECT_EQ(plain.Mirroring(), H);
}

// $E000 holds two fields: bit 4 takes the name tables from CHR-ROM instead of RAM, and the low two
// bits choose the layout. The layout applies to both sources, which is why the test changes each
// field in turn.
TEST(RegisterFileTest, Board068NameTablesFromChrRom) {
    BoardMachine m(Img(68, 8, 32));
    Play(m, {{0xC000, 2}, {0xD000, 3}, {0xE000, 0x10}});
    // The values at $C000 and $D000 get bit 7 added, so 2 becomes 0x82 and 3 becomes 0x83. Layout
    // 0 is vertical, hence the two alternate. The image has 256 CHR banks of 1 KB, so both numbers
    // exist without wrapping.
    const int want[4] = {0x82, 0x83, 0x82, 0x83};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(m.ChrAt(8 + i), want[i]) << i;
        EXPECT_EQ(MemoryMap::ppuPageTypes[8 + i], MemoryMap::kPageChrRom);
    }
    m.Write(0xE000, 0x13);  // mirroring 3: register 1 everywhere
    for (int i = 0; i < 4; i++) EXPECT_EQ(m.ChrAt(8 + i), 0x83);
    m.Write(0xE000, 0x01);  // the flag off: RAM, horizontal
    EXPECT_EQ(m.Mirroring(), H);
}

// The PRG size decides what bit 7 of the first two CHR registers means. With 16 banks of 16 KB it
// picks the name table, $7EF0 for pages 8 and 9 and $7EF1 for pages 10 and 11: 0x80 gives table 1
// and 0x00 gives table 0.
TEST(RegisterFileTest, Board080NameTablesOnLargeBoards) {
    BoardMachine large(Img(80, 16, 16));
    large.Write(0x7EF0, 0x80);
    EXPECT_EQ(large.ChrAt(8), kNameTable + 1);
    EXPECT_EQ(large.ChrAt(9), kNameTable + 1);
    large.Write(0x7EF1, 0x00);
    EXPECT_EQ(large.ChrAt(10), kNameTable + 0);
    EXPECT_EQ(large.ChrAt(11), kNameTable + 0);

    // With half the PRG, bit 7 is simply dropped from the bank number and the mirroring is left
    // alone. The row for $7EF0 in kCases shows the same mask: (0x84 >> 1) & 0x3F is 2, a 2 KB bank
    // that covers 1 KB banks 4 and 5.
    BoardMachine small(Img(80, 8, 16));
    small.Write(0x7EF0, 0x80);
    EXPECT_EQ(small.Mirroring(), H);
    EXPECT_EQ(small.ChrAt(0), 0);  // (0x80 >> 1) & 0x3F = 0
}

// Boards differ in what they do with a write in $6000-$7FFF that hits no register: some pass it on
// to the work RAM, others drop it. Board 246 shows both sides of a register range, as $6003 is a
// register and must not reach the RAM while $6008 must.
TEST(RegisterFileTest, UndecodedCartWrites) {
    struct Case {
        int board;
        uint16_t addr;
        bool stored;
    } cases[] = {
        {80, 0x7EF8, true},  {80, 0x6000, true},  {82, 0x7EF8, true},  {82, 0x7EFD, true},
        {109, 0x6000, false}, {110, 0x6000, false}, {113, 0x6000, false}, {122, 0x6001, false},
        {193, 0x6004, false}, {243, 0x6000, false}, {133, 0x6000, true},  {134, 0x6000, true},
        {135, 0x7000, true},  {164, 0x6000, true},  {246, 0x6008, true},  {246, 0x6003, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.board) + " " + std::to_string(c.addr));
        // A new machine for each case keeps a 0x5A stored by one board from being counted for the
        // next.
        BoardMachine m(Img(c.board, 8, 8));
        m.Write(c.addr, 0x5A);
        // The work RAM is 8 KB, so the low 13 bits of the address are the index: $7EF8 lands at
        // 0x1EF8.
        EXPECT_EQ(MemoryMap::workRam[c.addr & 0x1FFF] == 0x5A, c.stored);
    }
}

// Two checksums switch board 88 to render method 2, and an image without them gets 3. The
// mirroring flag is a separate matter: of these two only 0xC1B6B2A6 makes bit 6 of $8000 act on
// the mirroring, as its row in kCases shows, so 0xD9803A35 must ignore that bit.
TEST(RegisterFileTest, Board088RenderMethodGames) {
    for (uint32_t crc : {0xC1B6B2A6u, 0xD9803A35u}) {
        BoardMachine m(Game(Img(88, 8, 16), crc));
        EXPECT_EQ(m.nes.renderMethod, 2) << std::hex << crc;
    }
    BoardMachine plain(Img(88, 8, 16));
    EXPECT_EQ(plain.nes.renderMethod, 3);
    BoardMachine other(Game(Img(88, 8, 16), 0xD9803A35));
    other.Write(0x8000, 0x40);  // render-method game without the mirroring flag
    EXPECT_EQ(other.Mirroring(), H);
}

// The lower 4 KB pattern bank follows the name-table address the PPU puts out: address bits 8-9
// pick one of four banks inside the outer block set by bit 2 of $8000. With outer 1, $2300 gives 4
// + 3 = bank 7, whose first 1 KB bank is 28, and $2500 gives 4 + 1 = bank 5, which starts at 20.
TEST(RegisterFileTest, Board096FollowsNameTableFetches) {
    BoardMachine m(Img(96, 8, 0));
    m.Write(0x8000, 0x04);  // outer 1
    m.board->OnPpuAddress(0x2300);
    EXPECT_EQ(m.ChrAt(0), kChrRam + 28);  // 4 KB bank 7
    // The upper half is fixed to the last 4 KB bank of the outer block, here also bank 7, so at
    // this point both halves show the same memory.
    EXPECT_EQ(m.ChrAt(4), kChrRam + 28);
    m.board->OnPpuAddress(0x1300);  // not a name-table address
    EXPECT_EQ(m.ChrAt(0), kChrRam + 28);
    m.board->OnPpuAddress(0x2500);
    EXPECT_EQ(m.ChrAt(0), kChrRam + 20);  // 4 KB bank 5
}

// $4020 reads back the byte last written to it, while $4021 is no port and gives 0x40, the high
// byte of its own address.
TEST(RegisterFileTest, Board099Ports) {
    BoardMachine m(Img(99, 2, 2));
    m.Write(0x4020, 0x5A);
    EXPECT_EQ(m.Read(0x4020), 0x5A);
    EXPECT_EQ(m.Read(0x4021), 0x40);
    m.Write(0x4016, 0x02);
    EXPECT_EQ(m.cpu.irqRequest & kIrqMapper, 0);  // only for one game

    // With this checksum, bit 1 of $4016 drives the mapper interrupt line as a level: writing 0x02
    // raises it and writing 0x00 lets it go. Nothing else in the test acknowledges it.
    BoardMachine irq(Game(Img(99, 2, 2), 0xC99EC059));
    irq.Write(0x4016, 0x02);
    EXPECT_EQ(irq.cpu.irqRequest & kIrqMapper, kIrqMapper);
    irq.Write(0x4016, 0x00);
    EXPECT_EQ(irq.cpu.irqRequest & kIrqMapper, 0);
}

TEST(RegisterFileTest, Board112) {
    // Reads the bank numbers straight from the memory map. This test expects banks up to 0x130
    // (304), more than one byte can hold.
    auto banks = [] {
        std::array<int, 8> b;
        for (int i = 0; i < 8; i++) b[i] = MemoryMap::ppuPageBanks[i];
        return b;
    };
    using B = std::array<int, 8>;
    BoardMachine m(Img(112, 8, 64));  // 512 1 KB banks
    ExpectPrg(m, Prg(0, 1, 14, 15));
    EXPECT_EQ(banks(), (B{0, 1, 2, 3, 4, 5, 6, 7}));
    // $8000 selects a register and $A000 fills it. There are 16 PRG banks of 8 KB, so the mask is
    // 15: 0x15 gives 5 and 0x17 gives 7.
    Play(m, {{0x8000, 0}, {0xA000, 0x15}, {0x8000, 1}, {0xA000, 0x17}});
    ExpectPrg(m, Prg(5, 7, 14, 15));  // PRG masked by n - 1
    // Registers 2 and 3 map pairs of pages and drop bit 0, so 9 gives banks 8 and 9, and 0x21
    // gives 0x20 and 0x21. Register 7 maps the single last page.
    Play(m, {{0x8000, 2}, {0xA000, 9}, {0x8000, 3}, {0xA000, 0x21}, {0x8000, 7}, {0xA000, 0x30}});
    EXPECT_EQ(banks(), (B{8, 9, 0x20, 0x21, 4, 5, 6, 0x30}));
    // 0x84 sets bits 2 and 7, and two of the CHR registers move up by 256 banks: 8 becomes 264 and
    // 0x30 becomes 0x130. The other pages must not move.
    m.Write(0xC000, 0x84);  // outer: r0 and r5 in the upper 256 KB
    EXPECT_EQ(banks(), (B{264, 265, 0x20, 0x21, 4, 5, 6, 0x130}));
    EXPECT_EQ(m.Mirroring(), H);  // $C000 leaves mirroring alone
    m.Write(0xE000, 0x03);        // bit 1 turns the outer bits off; bit 0 horizontal
    EXPECT_EQ(banks(), (B{8, 9, 0x20, 0x21, 4, 5, 6, 0x30}));
    EXPECT_EQ(m.Mirroring(), H);
    m.Write(0xE000, 0x00);
    EXPECT_EQ(m.Mirroring(), V);

    // An image built with the four-screen flag (0x08) keeps four name tables, whatever $E000 says
    // about mirroring.
    BoardMachine four(Img(112, 8, 64, 0x08));
    four.Write(0xE000, 0x01);
    EXPECT_EQ(four.Mirroring(), F);
}

// The two PRG registers travel in the block, so a loaded machine maps the
// saved banks at its next command write; a block without them (an older
// state) leaves the running values.
TEST(RegisterFileTest, Board112StateKeepsPrgRegisters) {
    BoardMachine m(Img(112, 8, 8));
    Play(m, {{0x8000, 0}, {0xA000, 5}, {0x8000, 1}, {0xA000, 6}});
    const MapperStateBlock saved = Saved(m);
    // Bytes 10 and 11 are the places of the two PRG registers. Moving them would make blocks that
    // are already saved load the wrong banks.
    EXPECT_EQ(saved.bytes[10], 5);
    EXPECT_EQ(saved.bytes[11], 6);
    // Gives the running machine other registers after the save, so that banks 5 and 6 can only
    // come back through the load.
    Play(m, {{0x8000, 0}, {0xA000, 2}, {0x8000, 1}, {0xA000, 3}});
    LoadMapperState(*m.board, saved);
    m.Write(0x8000, 0);
    ExpectPrg(m, Prg(5, 6, 14, 15));

    MapperStateBlock older = saved;
    // Zeros in bytes 10 to 12 must be read as registers that were not saved, not as bank 0. The
    // machine therefore keeps its running 2 and 3, and the command write maps those.
    older.bytes[10] = older.bytes[11] = older.bytes[12] = 0;
    Play(m, {{0x8000, 0}, {0xA000, 2}, {0x8000, 1}, {0xA000, 3}});
    LoadMapperState(*m.board, older);
    m.Write(0x8000, 0);
    ExpectPrg(m, Prg(2, 3, 14, 15));
}

// Reset puts PRG back on the first 32 KB but does not clear the registers behind it. $6000 decodes
// as neither command nor data ($6000 & $4101 is $4000), so this write changes no register and only
// maps the kept ones: PRG 6 x 4 = 24, and CHR 5 << 2 = 20, whose first 1 KB bank is 160.
TEST(RegisterFileTest, Board134RegistersSurviveReset) {
    BoardMachine m(Img(134, 16, 32));
    Play(m, Join({Cmd(5, 6), Cmd(4, 5)}));
    m.board->Reset();
    ExpectPrg(m, Prg(0, 1, 2, 3));
    m.Write(0x6000, 0);  // any write maps the kept registers again
    ExpectPrg(m, Prg(24, 25, 26, 27));
    EXPECT_EQ(m.ChrAt(0), 20 * 8);
}

// Board 164's background: name-table byte, attribute and pattern planes
// fetched as the picture processor asks for them.
TEST(RegisterFileTest, Board164FetchesTheBackground) {
    BoardMachine m(Img(164, 64, 0));
    EXPECT_EQ(m.ppu.extendedFetchMode, 1u);
    // Tile $12 at name-table column 6, row 0; attribute byte for columns 4-7.
    MemoryMap::ppuPages[8][6] = 0x12;
    // The four 2-bit fields hold 0, 1, 2 and 3 from the lowest up, so a fetch that takes the wrong
    // quarter of the square gives a different answer. Columns 6-7 of rows 0-1 give 1.
    MemoryMap::ppuPages[8][0x3C1] = 0b11100100;  // columns 6-7 sit in bits 2-3
    MemoryMap::loopyV = 0;
    m.ppu.fineY = 3;
    MemoryMap::ppuRegs[0] = 0x10;  // background patterns at $1000
    uint8_t* pattern = MemoryMap::ppuPages[4];
    // 0x12 x 16 + 3 is 0x123, the low plane of fine row 3; the high plane lies 8 bytes further on,
    // at 0x12B. Both fall in the first 1 KB of the table, which is why writing through page 4 is
    // enough.
    const uint16_t row = 0x12 * 16 + 3;  // inside the $1000 table
    pattern[(row) & 0x3FF] = 0xA1;
    pattern[(row + 8) & 0x3FF] = 0xB2;

    uint8_t low = 0, high = 0, attr = 0;
    m.board->OnTileColumn(6);
    m.board->FetchTileExtended(0x2006, low, high, attr);
    EXPECT_EQ(low, 0xA1);
    EXPECT_EQ(high, 0xB2);
    // The palette number comes back shifted left by two, leaving the low two bits free for the
    // pattern pixel.
    EXPECT_EQ(attr, 1 << 2);
    // Row 2 of the same attribute square takes bits 6-7.
    MemoryMap::ppuPages[8][0x46] = 0x12;
    // The tile row sits in bits 5-9 of loopyV, so this is row 2, in step with the name-table
    // address: 2 x 32 + 6 is 0x46.
    MemoryMap::loopyV = 2 << 5;
    m.board->FetchTileExtended(0x2046, low, high, attr);
    EXPECT_EQ(attr, 3 << 2);
    MemoryMap::loopyV = 0;

    m.Write(0x5000, 0x80);  // 1-bit mode: bit 3 of the address from the column parity
    // The fetch address stays $2006 while the column goes to 7, so the parity can only come from
    // this call, and it has to come before the fetch. An odd column sets bit 3 and reads 0x12B
    // (0xB2); an even one reads 0x123 (0xA1). Both planes get the same byte, so a pixel has only
    // two values.
    m.board->OnTileColumn(7);
    m.board->FetchTileExtended(0x2006, low, high, attr);
    EXPECT_EQ(low, 0xB2);
    EXPECT_EQ(high, 0xB2);
    m.board->OnTileColumn(6);
    m.board->FetchTileExtended(0x2006, low, high, attr);
    EXPECT_EQ(low, 0xA1);
    EXPECT_EQ(high, 0xA1);
}

// Each row gives the writes and the bytes the saved block must then hold, in the block's own
// order, which saved states depend on. Registers hold decoded values, not always the raw byte
// written: for board 134 the bytes are the last command 4, PRG 6 and CHR 5 << 2 = 20. For board 75
// the second CHR register starts at 1 and gains a fifth bit from $9000, giving 0x11.
const StateCase kStateCases[] = {
    {"032", Img(32, 16, 16), {{0x9000, 0x03}}, {3}},
    {"068", Img(68, 8, 32), {{0xC000, 2}, {0xD000, 3}, {0xE000, 0x12}}, {1, 2, 2, 3}},
    {"075", Img(75, 8, 16), {{0x9000, 0x04}, {0xE000, 3}}, {3, 0x11}},
    {"076", Img(76, 8, 8), {{0x8000, 5}}, {5}},
    {"082", Img(82, 8, 16), {{0x7EF6, 3}}, {2}},
    {"088", Img(88, 8, 16), {{0x8000, 7}}, {7}},
    {"096", Img(96, 8, 0), {{0x8000, 4}}, {1, 0}},
    {"109", Img(109, 8, 32), Join({Cmd(0, 5), Cmd(1, 6), Cmd(4, 1), Cmd(6, 3)}),
     {6, 5, 6, 0, 0, 1, 3}},
    {"110", Img(110, 8, 32), Join({Cmd(2, 9), Cmd(3, 0)}), {9, 3}},
    {"112", Img(112, 8, 8), {{0xC000, 0x44}, {0xE000, 0x01}, {0x8000, 2}, {0xA000, 0x11}},
     {2, 0x11, 1, 0x44, 0x10, 2, 4, 5, 6, 7, 0, 1, 1}},
    {"134", Img(134, 16, 32), Join({Cmd(5, 6), Cmd(4, 5)}), {4, 6, 20}},
    {"135", Img(135, 8, 32), Join({Cmd(0, 1), Cmd(1, 2), Cmd(2, 3), Cmd(3, 4), Cmd(4, 5)}),
     {4, 1, 2, 3, 4, 5}},
    {"164", Img(164, 64, 0), {{0x5000, 0x85}, {0x5100, 1}}, {0x85, 1, 0, 1}},
    {"167", Game(Img(167, 64, 0), 0x82F1FB96), {{0x8000, 1}, {0xA000, 2}, {0xC000, 3}, {0xE000, 4}},
     {1, 2, 3, 4, 1}},
    {"243", Img(243, 4, 8), Join({Cmd(7, 1), Cmd(5, 1)}), {5, 1, 3, 1}},
};

// A load brings back registers and leaves the pages alone; the banks follow at the next write that
// maps. That is why tests which compare banks after a load write to the board first.
TEST(RegisterFileTest, StateBlocksRoundTripAndMapNothing) {
    for (const StateCase& c : kStateCases) CheckStateCase(c);
}

// Board 135's CHR registers come back in their own slots.
TEST(RegisterFileTest, Board135StateGivesBackItsChrRegisters) {
    BoardMachine m(Img(135, 8, 32));
    // Four different values, so that two registers swapped or shifted in the block would show in
    // the CHR view.
    Play(m, Join({Cmd(0, 1), Cmd(1, 2), Cmd(2, 3), Cmd(3, 4)}));
    const ChrView before = ReadChr(m);
    const MapperStateBlock saved = Saved(m);
    // A new machine has only power-on registers, so a match with the first one must come from the
    // block.
    BoardMachine fresh(Img(135, 8, 32));
    LoadMapperState(*fresh.board, saved);
    fresh.Write(0x4100, 4);
    fresh.Write(0x4101, 0);  // outer 0 again: the CHR update runs
    EXPECT_EQ(ReadChr(fresh), before);
}

// These boards keep nothing between writes that a state would have to carry beyond the mapping
// itself. Together with the boards in kStateCases they make up the whole board list, so a board
// that gains a saved field moves from here to that table.
TEST(RegisterFileTest, BoardsWithoutFieldsKeepNoStateBlock) {
    for (int number : {22, 80, 99, 113, 122, 133, 151, 184, 188, 193, 222, 246}) {
        BoardMachine m(Img(number, 8, 8));
        EXPECT_FALSE(m.board->HasState()) << number;
    }
}

// Whatever is written, every board keeps ROM in every PRG page and, without
// CHR-ROM, CHR-RAM in every pattern page.
TEST(RegisterFileTest, SmallImagesStayMapped) {
    // The small images make most random bank numbers too large, which puts the wrapping of each
    // board to the test. The fixed seed makes a failure repeat.
    AfterRandomWritesOnSmallImages(
        kRegisterFileBoards, 98765, 0x4018, 400,
        [](BoardMachine& m, std::mt19937& rng, int i) {
            // Bus writes alone would never move the bank that board 96 takes from PPU addresses,
            // so random ones are mixed in.
            if (i % 5 == 0) m.board->OnPpuAddress(static_cast<uint16_t>(rng()));
        },
        [](const BoardMachine& m, int) { ExpectRomAndChrRamMapped(m); });
}

}  // namespace

namespace {

// A run saved and loaded mid-game goes on exactly as the run that was never
// interrupted.
TEST(RegisterFileTest, RunContinuesAfterStateReload) {
    // Each row names a board and the addresses that its traffic is sent to. The rows cover the
    // same boards as kStateCases, since only those have registers to lose in a reload.
    struct Row {
        const char* name;
        ImageSpec image;
        std::vector<uint16_t> ports;
    };
    // Boards that decode by a & $4101 see $4102 as the command port and $4103 as the data port, so
    // the mirrors are exercised too. $6000 is neither port and reaches the paths for other writes.
    const std::vector<uint16_t> sachen = {0x4100, 0x4101, 0x4102, 0x4103, 0x6000};
    const Row rows[] = {
        {"032", Img(32, 16, 16), {0x8000, 0x9000, 0xA000, 0xB000, 0xB006, 0xB007}},
        {"068", Img(68, 8, 32), {0x8000, 0xB000, 0xC000, 0xD000, 0xE000, 0xF000}},
        {"075", Img(75, 8, 16), {0x8000, 0x9000, 0xE000, 0xF000}},
        {"076", Img(76, 8, 8), {0x8000, 0x8001}},
        {"082", Img(82, 8, 16), {0x7EF0, 0x7EF1, 0x7EF2, 0x7EF6, 0x7EFA}},
        {"088", Img(88, 8, 16), {0x8000, 0x8001, 0xC000}},
        {"096", Img(96, 8, 0), {0x8000}},
        {"109", Img(109, 8, 32), sachen},
        {"110", Img(110, 8, 32), sachen},
        {"112", Img(112, 8, 64), {0x8000, 0xA000, 0xC000, 0xE000}},
        {"134", Img(134, 16, 32), sachen},
        {"135", Img(135, 8, 32), sachen},
        {"164", Img(164, 64, 0), {0x5000, 0x5100, 0x6000}},
        {"167", Img(167, 64, 0), {0x8000, 0xA000, 0xC000, 0xE000}},
        {"243", Img(243, 4, 8), sachen},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BoardMachine m(row.image);
        // The first run of writes moves the registers away from their power-on values before the
        // save, since a field missing from the block could otherwise go unnoticed. The second run
        // then gives a wrong register the chance to show in the mapping.
        ExpectContinuesAfterReload(m, LeadIn(row.ports, 300, 62), Traffic(row.ports, 400, 64));
    }
}

}  // namespace
