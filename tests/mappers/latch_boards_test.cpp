// The discrete latch boards: power-on banks and register decode, read back
// through the memory map on images with tagged banks.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/config.h"
#include "core/memory_map.h"
#include "mappers/mapper_factory.h"
#include "tests/mappers/board_cases.h"

namespace {

using namespace board_test;

// Three tests walk this list: one demands a row in kCases for each number, one checks that the
// board saves no state, and one throws random writes at it on small images. A board added here
// therefore needs at least one kCases row, and a kCases row on its own does not bring a board into
// the other two tests.
const int kLatchBoards[] = {0,  2,  3,  7,  8,  11, 13, 34, 66,  70,  71,  72,  77,  78,  79, 87,
                            89, 92, 93, 94, 97, 101, 107, 108, 140, 180, 181, 185, 194, 240, 241};

// Expected pattern pages for images built with no CHR-ROM. Rows such as "008 no CHR-ROM" write
// 0x1D, whose low bits would pick CHR bank 5, and still expect Ram8(0): the CHR part of the latch
// must not move CHR-RAM. Board 013 does bank its CHR-RAM, so its rows spell out the 1 KB pages
// instead.
ChrView Ram8(int b) { return Ram(Chr8(b)); }

using Case = BankCase;

// n = 8 KB banks of the image; "128K" images have n = 16.
const Case kCases[] = {
    {"000 16K mirrors $8000 at $C000", Img(0, 1, 1), {}, Prg(0, 1, 0, 1), Chr8(0), H},
    {"000 32K in order", Img(0, 2, 1, 0x01), {}, Prg(0, 1, 2, 3), Chr8(0), V},
    {"000 48K maps bank 0 twice", Img(0, 3, 1), {}, Prg(0, 1, 0, 1), Chr8(0), H},
    {"000 no register", Img(0, 2, 1), {{0x8000, 0xFF}, {0x6000, 1}}, Prg(0, 1, 2, 3), Chr8(0), H},

    {"002 power-on", Img(2, 8, 0), {}, Prg(0, 1, 14, 15, kWorkRam), Ram8(0), H},
    {"002 latch", Img(2, 8, 0), {{0xC123, 3}}, Prg(6, 7, 14, 15), Ram8(0), H},
    {"002 bank wraps", Img(2, 8, 0), {{0x8000, 9}}, Prg(2, 3, 14, 15), Ram8(0), H},
    {"002 16K", Img(2, 1, 0), {{0x8000, 1}}, Prg(0, 1, 0, 1), Ram8(0), H},
    {"002 mode 0 ignores $6000", Img(2, 8, 0), {{0x6000, 3}, {0x5000, 3}}, Prg(0, 1, 14, 15),
     Ram8(0), H},
    {"002 mode 1 answers $5000-$7FFF", Game(Img(2, 8, 0), 0x8C3D54E8), {{0x6000, 3}},
     Prg(6, 7, 14, 15), Ram8(0), H},
    {"002 mode 1 at $5000", Game(Img(2, 8, 0), 0x655EFEED), {{0x5000, 4}}, Prg(8, 9, 14, 15),
     Ram8(0), H},
    {"002 mode 1 not below $5000", Game(Img(2, 8, 0), 0x538218B2), {{0x4FFF, 4}},
     Prg(0, 1, 14, 15), Ram8(0), H},
    {"002 mode 2 high nibble", Game(Img(2, 8, 0), 0xB20C1030), {{0x8000, 0x35}},
     Prg(6, 7, 14, 15), Ram8(0), H},
    {"002 battery RAM takes $6000", Img(2, 8, 0, 0x02), {{0x6000, 3}}, Prg(0, 1, 14, 15), Ram8(0),
     H},

    {"003 16K", Img(3, 1, 4), {}, Prg(0, 1, 0, 1), Chr8(0), H},
    {"003 32K", Img(3, 2, 4), {{0x8000, 2}}, Prg(0, 1, 2, 3), Chr8(2), H},
    {"003 64K shows the first 32K", Img(3, 4, 4), {{0xFFFF, 3}}, Prg(0, 1, 2, 3), Chr8(3), H},
    {"003 CHR wraps", Img(3, 2, 4), {{0x8000, 6}}, Prg(0, 1, 2, 3), Chr8(2), H},
    {"003 no CHR-ROM keeps CHR-RAM", Img(3, 2, 0), {{0x8000, 2}}, Prg(0, 1, 2, 3), Ram8(0), H},

    {"007 power-on", Img(7, 8, 0), {}, Prg(0, 1, 2, 3), Ram8(0), L1},
    {"007 bank 3 and 1H", Img(7, 8, 0), {{0x8000, 0x13}}, Prg(12, 13, 14, 15), Ram8(0), H1},
    {"007 bank bits 0-2 only", Img(7, 8, 0), {{0x8000, 0x13}, {0x8000, 0x08}}, Prg(0, 1, 2, 3),
     Ram8(0), L1},
    {"007 16K", Img(7, 1, 0), {{0x8000, 0x11}}, Prg(0, 1, 0, 1), Ram8(0), H1},
    {"007 fixed vertical game", Game(Img(7, 8, 0), 0x3C9FE649), {{0x8000, 0x13}},
     Prg(12, 13, 14, 15), Ram8(0), V},

    {"008 power-on", Img(8, 4, 8), {}, Prg(0, 1, 2, 3), Chr8(0), H},
    {"008 latch", Img(8, 4, 8), {{0x8000, 0x1D}}, Prg(6, 7, 2, 3), Chr8(5), H},
    {"008 no CHR-ROM", Img(8, 4, 0), {{0x8000, 0x1D}}, Prg(6, 7, 2, 3), Ram8(0), H},

    {"011 power-on vertical", Img(11, 4, 4), {}, Prg(0, 1, 2, 3), Chr8(0), V},
    {"011 latch", Img(11, 4, 4), {{0x8000, 0x21}}, Prg(4, 5, 6, 7), Chr8(2), V},
    {"011 no CHR-ROM", Img(11, 4, 0), {{0x8000, 0x21}}, Prg(4, 5, 6, 7), Ram8(0), V},

    {"013 power-on", Img(13, 8, 0), {}, Prg(0, 1, 2, 3),
     {kChrRam, kChrRam + 1, kChrRam + 2, kChrRam + 3, kChrRam, kChrRam + 1, kChrRam + 2, kChrRam + 3},
     H},
    {"013 latch", Img(13, 8, 0), {{0x8000, 0x23}}, Prg(8, 9, 10, 11),
     {kChrRam, kChrRam + 1, kChrRam + 2, kChrRam + 3, kChrRam + 12, kChrRam + 13, kChrRam + 14,
      kChrRam + 15},
     H},

    {"034 power-on", Img(34, 8, 4), {}, Prg(0, 1, 14, 15), Chr8(0), H},
    {"034 latch at $8000", Img(34, 8, 4), {{0x8000, 2}}, Prg(8, 9, 10, 11), Chr8(0), H},
    {"034 registers at $7FFD-$7FFF", Img(34, 8, 4), {{0x7FFD, 1}, {0x7FFE, 3}, {0x7FFF, 5}},
     Prg(4, 5, 6, 7), Chr4x2(3, 5), H},
    {"034 other cart writes dropped", Img(34, 8, 4), {{0x7FFC, 1}, {0x6000, 1}},
     Prg(0, 1, 14, 15, kWorkRam), Chr8(0), H},
    {"034 no CHR-ROM", Img(34, 8, 0), {{0x7FFE, 3}}, Prg(0, 1, 14, 15), Ram8(0), H},

    {"066 latch at $8000", Img(66, 8, 4), {{0x8000, 0x12}}, Prg(4, 5, 6, 7), Chr8(2), H},
    {"066 latch at $6000", Img(66, 8, 4), {{0x6000, 0x21}}, Prg(8, 9, 10, 11), Chr8(1), H},
    {"066 not below $6000", Img(66, 8, 4), {{0x5FFF, 0x21}}, Prg(0, 1, 14, 15), Chr8(0), H},

    {"070 power-on", Img(70, 8, 16), {}, Prg(0, 1, 14, 15), Chr8(0), H},
    {"070 latch, 1H", Img(70, 8, 16), {{0x8000, 0x9A}}, Prg(2, 3, 14, 15), Chr8(10), H1},
    {"070 1L", Img(70, 8, 16), {{0x8000, 0x1A}}, Prg(2, 3, 14, 15), Chr8(10), L1},
    {"070 H/V game, bit 7 set", Game(Img(70, 8, 16), 0x10BB8F9A), {{0x8000, 0x9A}},
     Prg(2, 3, 14, 15), Chr8(10), H},
    {"070 H/V game, bit 7 clear", Game(Img(70, 8, 16), 0x0CD00488), {{0x8000, 0x1A}},
     Prg(2, 3, 14, 15), Chr8(10), V},

    {"071 power-on", Img(71, 8, 0), {}, Prg(0, 1, 14, 15), Ram8(0), H},
    {"071 $8000 and $A000 do nothing", Img(71, 8, 0), {{0x8000, 5}, {0xA000, 5}, {0xBFFF, 5}},
     Prg(0, 1, 14, 15), Ram8(0), H},
    {"071 $9000 1H", Img(71, 8, 0), {{0x9000, 0x10}}, Prg(0, 1, 14, 15), Ram8(0), H1},
    {"071 $9FFF 1L", Img(71, 8, 0), {{0x9000, 0x10}, {0x9FFF, 0x00}}, Prg(0, 1, 14, 15), Ram8(0),
     L1},
    {"071 latch at $C000", Img(71, 8, 0), {{0xC000, 5}}, Prg(10, 11, 14, 15), Ram8(0), H},
    {"071 latch at $F000", Img(71, 8, 0), {{0xF123, 6}}, Prg(12, 13, 14, 15), Ram8(0), H},
    {"071 latch at $6000", Img(71, 8, 0), {{0x6000, 5}}, Prg(10, 11, 14, 15), Ram8(0), H},
    {"071 not at $4100", Img(71, 8, 0), {{0x4100, 5}}, Prg(0, 1, 14, 15), Ram8(0), H},

    {"072 PRG strobe", Img(72, 8, 16), {{0x8000, 0x85}}, Prg(10, 11, 14, 15), Chr8(0), H},
    {"072 CHR strobe", Img(72, 8, 16), {{0x8000, 0x43}}, Prg(0, 1, 14, 15), Chr8(3), H},
    {"072 PRG wins over CHR", Img(72, 8, 16), {{0x8000, 0xC3}}, Prg(6, 7, 14, 15), Chr8(0), H},
    {"072 sound command maps nothing", Img(72, 8, 16), {{0xC105, 0x20}}, Prg(0, 1, 14, 15),
     Chr8(0), H},

    {"077 power-on", Img(77, 8, 8), {}, Prg(0, 1, 2, 3),
     {0, 1, kChrRam + 2, kChrRam + 3, kChrRam + 4, kChrRam + 5, kChrRam + 6, kChrRam + 7}, H},
    {"077 latch", Img(77, 8, 8), {{0x8000, 0x35}}, Prg(4, 5, 6, 7),
     {6, 7, kChrRam + 2, kChrRam + 3, kChrRam + 4, kChrRam + 5, kChrRam + 6, kChrRam + 7}, H},
    {"077 no CHR-ROM", Img(77, 8, 0), {{0x8000, 0x35}}, Prg(4, 5, 6, 7), Ram8(0), H},

    {"078 $FE00 leaves mirroring", Img(78, 8, 16, 0x01), {{0xFE00, 0x09}}, Prg(2, 3, 14, 15),
     Chr8(0), V},
    {"078 $FFFF leaves mirroring", Img(78, 8, 16, 0x01), {{0xFFFF, 0x1B}}, Prg(6, 7, 14, 15),
     Chr8(1), V},
    {"078 $8000 selects 1H", Img(78, 8, 16, 0x01), {{0x8000, 0x09}}, Prg(2, 3, 14, 15), Chr8(0),
     H1},
    {"078 1L and CHR", Img(78, 8, 16), {{0xFDFF, 0x52}}, Prg(4, 5, 14, 15), Chr8(5), L1},

    {"079 latch with address bit 8", Img(79, 4, 8), {{0x4100, 0x0D}}, Prg(4, 5, 6, 7), Chr8(5), H},
    {"079 latch at $6100", Img(79, 4, 8), {{0x6100, 0x0D}}, Prg(4, 5, 6, 7), Chr8(5), H},
    {"079 no latch without bit 8", Img(79, 4, 8), {{0x4200, 0x0D}, {0x8100, 0x0D}},
     Prg(0, 1, 2, 3), Chr8(0), H},

    {"087 latch at $6000", Img(87, 2, 4), {{0x6000, 0x02}}, Prg(0, 1, 2, 3), Chr8(1), H},
    {"087 only $6000", Img(87, 2, 4), {{0x6001, 0x02}, {0x8000, 0x02}, {0x7000, 0x02}},
     Prg(0, 1, 2, 3), Chr8(0), H},
    {"087 16K", Img(87, 1, 4), {{0x6000, 0x03}}, Prg(0, 1, 0, 1), Chr8(1), H},

    {"089 latch", Img(89, 8, 16), {{0xC000, 0x9B}}, Prg(2, 3, 14, 15), Chr8(11), H1},
    {"089 low CHR bits, 1L", Img(89, 8, 16), {{0xC0FF, 0x13}}, Prg(2, 3, 14, 15), Chr8(3), L1},
    {"089 only $C000-$C0FF", Img(89, 8, 16), {{0xC100, 0x9B}, {0x8000, 0x9B}}, Prg(0, 1, 14, 15),
     Chr8(0), H},

    {"092 $80B3 maps PRG at $C000", Img(92, 8, 16), {{0x80B3, 0}}, Prg(0, 1, 6, 7), Chr8(0), H},
    {"092 $90B3 does nothing", Img(92, 8, 16), {{0x90B3, 0}}, Prg(0, 1, 14, 15), Chr8(0), H},
    {"092 $90D2 maps PRG at $C000", Img(92, 8, 16), {{0x90D2, 0xFF}}, Prg(0, 1, 4, 5), Chr8(0), H},
    {"092 CHR low and high", Img(92, 8, 16), {{0x8075, 0}}, Prg(0, 1, 14, 15), Chr8(5), H},
    {"092 CHR at $9000+", Img(92, 8, 16), {{0xF0E6, 0}}, Prg(0, 1, 14, 15), Chr8(6), H},
    {"092 $9075 does nothing", Img(92, 8, 16), {{0x9075, 0}, {0x80E6, 0}}, Prg(0, 1, 14, 15),
     Chr8(0), H},

    {"093 latch at $6000", Img(93, 8, 0), {{0x6000, 3}}, Prg(6, 7, 14, 15), Ram8(0), H},
    {"093 only $6000", Img(93, 8, 0), {{0x6001, 3}, {0x8000, 3}}, Prg(0, 1, 14, 15), Ram8(0), H},

    {"094 latch at $FF00", Img(94, 8, 0), {{0xFF00, 0x0C}}, Prg(6, 7, 14, 15), Ram8(0), H},
    {"094 latch at $FF0F", Img(94, 8, 0), {{0xFF0F, 0x1C}}, Prg(14, 15, 14, 15), Ram8(0), H},
    {"094 only $FF00-$FF0F", Img(94, 8, 0), {{0xFF10, 0x0C}, {0x8000, 0x0C}}, Prg(0, 1, 14, 15),
     Ram8(0), H},

    {"097 power-on", Img(97, 8, 4), {}, Prg(14, 15, 0, 1), Chr8(0), H},
    {"097 latch, V", Img(97, 8, 4), {{0x8000, 0x85}}, Prg(14, 15, 10, 11), Chr8(0), V},
    {"097 latch, H", Img(97, 8, 4, 0x01), {{0xBFFF, 0x05}}, Prg(14, 15, 10, 11), Chr8(0), H},
    {"097 $C000 and up do nothing", Img(97, 8, 4, 0x01), {{0xC000, 0x85}, {0xFFFF, 0x05}},
     Prg(14, 15, 0, 1), Chr8(0), V},

    {"101 latch at $6000", Img(101, 2, 4), {{0x6000, 3}}, Prg(0, 1, 2, 3), Chr8(3), H},
    {"101 latch at $8000", Img(101, 2, 4), {{0x8000, 6}}, Prg(0, 1, 2, 3), Chr8(2), H},
    {"101 not at $4100", Img(101, 2, 4), {{0x4100, 3}}, Prg(0, 1, 2, 3), Chr8(0), H},

    {"107 power-on", Img(107, 8, 8), {}, Prg(0, 1, 14, 15), Chr8(0), H},
    {"107 latch", Img(107, 8, 8), {{0x8000, 0x07}}, Prg(12, 13, 14, 15), Chr8(7), H},

    {"108 power-on", Img(108, 8, 0), {}, Prg(12, 13, 14, 15, 0), Ram8(0), H},
    {"108 latch pages $6000", Img(108, 8, 0), {{0x8000, 5}}, Prg(12, 13, 14, 15, 5), Ram8(0), H},
    {"108 64K", Img(108, 4, 0), {{0xFFFF, 9}}, Prg(4, 5, 6, 7, 1), Ram8(0), H},

    {"140 latch at $4100", Img(140, 8, 16), {{0x4100, 0x21}}, Prg(8, 9, 10, 11), Chr8(1), H},
    {"140 latch at $7FFF", Img(140, 8, 16), {{0x7FFF, 0x32}}, Prg(12, 13, 14, 15), Chr8(2), H},
    {"140 not at $8000", Img(140, 8, 16), {{0x8000, 0x32}}, Prg(0, 1, 2, 3), Chr8(0), H},

    {"180 latch at $C000", Img(180, 8, 4), {{0x8000, 5}}, Prg(0, 1, 10, 11), Chr8(0), H},
    {"180 bits 0-2", Img(180, 8, 4), {{0xFFFF, 0x0F}}, Prg(0, 1, 14, 15), Chr8(0), H},

    {"181 latch at $4120", Img(181, 4, 8), {{0x4120, 0x0D}}, Prg(4, 5, 6, 7), Chr8(5), H},
    {"181 only $4120", Img(181, 4, 8), {{0x4121, 0x0D}, {0x6120, 0x0D}, {0x8000, 0x0D}},
     Prg(0, 1, 2, 3), Chr8(0), H},

    {"185 power-on", Img(185, 2, 1), {}, Prg(0, 1, 2, 3), Chr8(0), H},
    {"185 16K", Img(185, 1, 1), {}, Prg(0, 1, 0, 1), Chr8(0), H},
    {"185 hides CHR", Img(185, 2, 1), {{0x8000, 0}}, Prg(0, 1, 2, 3),
     {kNameTable + 2, kNameTable + 2, kNameTable + 2, kNameTable + 2, kNameTable + 2,
      kNameTable + 2, kNameTable + 2, kNameTable + 2},
     H},
    {"185 shows CHR again", Img(185, 2, 1), {{0x8000, 0}, {0x8000, 1}}, Prg(0, 1, 2, 3), Chr8(0),
     H},
    {"185 variant 1 needs $21", Game(Img(185, 2, 1), 0xB36457C7), {{0x8000, 0}, {0x8000, 1}},
     Prg(0, 1, 2, 3),
     {kNameTable + 2, kNameTable + 2, kNameTable + 2, kNameTable + 2, kNameTable + 2,
      kNameTable + 2, kNameTable + 2, kNameTable + 2},
     H},
    {"185 variant 1 unlocked", Game(Img(185, 2, 1), 0xB36457C7), {{0x8000, 0}, {0x8000, 0x21}},
     Prg(0, 1, 2, 3), Chr8(0), H},
    {"185 no CHR-ROM unlocks to CHR-RAM", Img(185, 2, 0), {{0x8000, 0}, {0x8000, 1}},
     Prg(0, 1, 2, 3), Ram8(0), H},

    {"194 power-on", Img(194, 8, 0), {}, Prg(12, 13, 14, 15, kWorkRam), Ram8(0), H},
    {"194 latch pages $6000", Img(194, 8, 0), {{0x8000, 3}}, Prg(12, 13, 14, 15, 3), Ram8(0), H},
    {"194 16K", Img(194, 1, 0), {}, Prg(0, 1, 0, 1), Ram8(0), H},

    {"240 latch at $4100", Img(240, 8, 16), {{0x4100, 0x21}}, Prg(8, 9, 10, 11), Chr8(1), H},
    {"240 latch at $5FFF", Img(240, 8, 16), {{0x5FFF, 0x32}}, Prg(12, 13, 14, 15), Chr8(2), H},
    {"240 not at $6000", Img(240, 8, 16), {{0x6000, 0x32}, {0x8000, 0x32}}, Prg(0, 1, 14, 15),
     Chr8(0), H},

    {"241 latch at $8000", Img(241, 8, 4), {{0x8000, 3}}, Prg(12, 13, 14, 15), Chr8(0), H},
    {"241 only $8000", Img(241, 8, 4), {{0x8001, 3}}, Prg(0, 1, 2, 3), Chr8(0), H},
};

// A row gives the image, the writes in order, then the expected PRG pages, pattern pages and
// mirroring. PRG pages count in 8 KB units, so a 16 KB bank number doubles: "070 latch, 1H" writes
// 0x9A, where bits 4-6 give bank 1 and so pages 2 and 3, the low nibble gives CHR bank 10, and bit
// 7 selects H1. Numbers past the end wrap: 9 on the eight banks of "002 bank wraps" becomes bank
// 1, again pages 2 and 3.
TEST(LatchBoardsTest, BanksAndMirroringAfterWrites) {
    for (const Case& c : kCases) CheckBankCase(c);
}

// Guards the table against gaps: a number added to kLatchBoards without a row in kCases fails
// here, although the table test alone would still pass.
TEST(LatchBoardsTest, EveryLatchBoardIsCovered) {
    for (int number : kLatchBoards) {
        int rows = 0;
        // The comparison binds tighter than += and yields 0 or 1, so this counts the rows whose
        // image carries the number.
        for (const Case& c : kCases) rows += c.image.number == number;
        // EXPECT rather than ASSERT lets the loop go on, so one run names all boards that lack a
        // row.
        EXPECT_GE(rows, 1) << number;
    }
}

// A latch board reports that it has no state, and saving it must return false and still leave the
// block zeroed. The test checks both, after a write, so that a changed latch does not alter the
// answer.
TEST(LatchBoardsTest, NoStateBlock) {
    for (int number : kLatchBoards) {
        // Adds the board number to failures in this pass of the loop; the expectations below do
        // not print it themselves.
        SCOPED_TRACE(number);
        BoardMachine m(Img(number, 2, 1));
        // Boards that decode $8000 take this as a latch write. Others, such as 87 or 240, ignore
        // it, and the expectations are the same either way.
        m.Write(0x8000, 0x5A);
        EXPECT_FALSE(m.board->HasState());
        MapperStateBlock block;
        // The filler is deliberately non-zero. Without it, a save that returned false and never
        // touched the block could pass the zero check below by luck.
        std::memset(block.bytes, 0xEE, sizeof block.bytes);
        EXPECT_FALSE(SaveMapperState(*m.board, block));
        for (uint8_t b : block.bytes) EXPECT_EQ(b, 0);
    }
}

// Whatever is written, a latch board keeps ROM in every PRG page and, on an
// image without CHR-ROM, CHR-RAM in every pattern page (board 185 may hide it).
TEST(LatchBoardsTest, SmallImagesStayMapped) {
    // The first callback is empty because these boards need no extra step here; the second holds
    // the checks and receives the board number, which it needs for the exception made for 185.
    AfterRandomWritesOnSmallImages(
        kLatchBoards, 1234, 0x4100, 300, [](BoardMachine&, std::mt19937&, int) {},
        [](const BoardMachine& m, int number) {
            // The loop ends through 16-bit wraparound: after $E000 the addition gives $10000,
            // which is stored as 0 and fails the test against $8000. With a wider type for a the
            // condition would stay true beyond $FFFF.
            for (uint16_t a = 0x8000; a >= 0x8000; a += 0x2000)
                EXPECT_GE(m.PrgAt(a), 0) << std::hex << a;
            // Eight 1 KB pages cover the pattern area from $0000 to $1FFF.
            for (int p = 0; p < 8; p++) {
                const int at = m.ChrAt(p);
                // Accepts any of 32 CHR-RAM pages rather than page p alone, since board 13
                // switches its upper four pages: its latch value 0x23 shows pages 12-15 there. The
                // page kNameTable + 2 is what 185 shows while its patterns are hidden, and it is
                // allowed for that board only.
                const bool ok = (at >= kChrRam && at < kChrRam + 32) ||
                                (number == 185 && at == kNameTable + 2);
                EXPECT_TRUE(ok) << "PPU page " << p << " shows " << at;
            }
        });
}

// The image checksum picks the render method: the four listed values must give 2. The machine with
// an unlisted checksum is the control, showing that board 0 otherwise gets 3 and that 2 is not
// simply the default.
TEST(LatchBoardsTest, Board000RenderMethodGames) {
    for (uint32_t crc : {0x4E7DB5AFu, 0x57970078u, 0xAF2BBCBCu, 0x3ACD4BF1u}) {
        BoardMachine m(Game(Img(0, 2, 1), crc));
        EXPECT_EQ(m.nes.renderMethod, 2) << std::hex << crc;
    }
    BoardMachine plain(Game(Img(0, 2, 1), 0x12345678));
    EXPECT_EQ(plain.nes.renderMethod, 3);
}

// The same write to $6000 is tried without and with the battery flag (0x02 in the last Img
// argument). Only the second image may store it.
TEST(LatchBoardsTest, Board002CartRamOnlyWithBattery) {
    BoardMachine plain(Img(2, 8, 0));
    plain.Write(0x6000, 3);
    EXPECT_EQ(plain.Read(0x6000), 0xFF);  // the power-on fill; nothing stored

    BoardMachine battery(Img(2, 8, 0, 0x02));
    battery.Write(0x6000, 3);
    // Together with $6000 this touches both ends of the 8 KB window, so a mapping that covers only
    // part of it would show up.
    battery.Write(0x7FFF, 4);
    EXPECT_EQ(battery.Read(0x6000), 3);
    EXPECT_EQ(battery.Read(0x7FFF), 4);
    // The writes went to RAM and not to the latch. Had 3 or 4 been taken as a bank number, $8000
    // would show page 6 or 8.
    EXPECT_EQ(battery.PrgAt(0x8000), 0);
}

// One listed checksum and one unlisted go through the same checks, so the test shows both that the
// special settings are applied and that they stay off for other games. Render method and live
// address mode must change together.
TEST(LatchBoardsTest, Board003LiveAddressGame) {
    for (uint32_t crc : {0x2B72FE7Eu, 0x12345678u}) {
        BoardMachine m(Game(Img(3, 2, 4), crc));
        const bool listed = crc == 0x2B72FE7E;
        EXPECT_EQ(m.nes.renderMethod, listed ? 4 : 3);
        EXPECT_EQ(m.ppu.liveAddressMode, listed ? 1u : 0u);
    }
}

// Covers the checksums that change board 7's render method, and the two among them that also need
// work RAM to start at zero instead of the usual 0xFF.
TEST(LatchBoardsTest, Board007Games) {
    BoardMachine four(Game(Img(7, 8, 0), 0x09874777));
    EXPECT_EQ(four.nes.renderMethod, 4);
    for (uint32_t crc : {0x279710DCu, 0xCEB65B06u}) {
        BoardMachine m(Game(Img(7, 8, 0), crc));
        EXPECT_EQ(m.nes.renderMethod, 1);
        // Samples the array in steps of 997 bytes instead of reading it all; the odd stride keeps
        // the offsets from lining up with power-of-two blocks. ASSERT stops at the first non-zero
        // byte, which avoids a flood of identical failures.
        for (size_t i = 0; i < sizeof MemoryMap::workRam; i += 997)
            ASSERT_EQ(MemoryMap::workRam[i], 0) << i;
    }
    // Building this machine is the point, though the variable is not used again. Work RAM belongs
    // to MemoryMap and not to one machine, and the loop above left it zeroed, so 0xFF at the start
    // shows that power-on fills it afresh. The order of the two parts matters.
    BoardMachine plain(Img(7, 8, 0));
    EXPECT_EQ(MemoryMap::workRam[0], 0xFF);
}

// This game needs its own render method and also H/V mirroring. Bit 7 of 0x80 would give H1 on an
// ordinary board 70, as in the "070 latch, 1H" row, so H here shows that the game's own rule is in
// force.
TEST(LatchBoardsTest, Board070RenderMethodGame) {
    BoardMachine m(Game(Img(70, 8, 16), 0xA59CA2EF));
    EXPECT_EQ(m.nes.renderMethod, 0);
    m.Write(0x8000, 0x80);
    EXPECT_EQ(m.Mirroring(), H);
}

// Board 108 shows ROM at $6000, so a write there must neither alter the ROM nor act as a latch.
// Page 0 is tagged 0 and has to read back as 0; if 0x77 had been latched, it would wrap on 16
// pages to page 7.
TEST(LatchBoardsTest, Board108KeepsRomUnchangedUnderWrites) {
    BoardMachine m(Img(108, 8, 0));
    m.Write(0x6000, 0x77);
    EXPECT_EQ(m.Read(0x6000), 0);
    EXPECT_EQ(m.PrgAt(0x6000), 0);
}

// On this board $6000-$7FFF belongs to the latch, so writes there switch banks and the reads still
// give the power-on fill. The second value decides the bank: 0x22 has 2 in bits 4-5, and 32 KB
// bank 2 begins at page 8, whereas 0x11 would have left page 4.
TEST(LatchBoardsTest, Board140StoresNothingInCartRam) {
    BoardMachine m(Img(140, 8, 16));
    m.Write(0x6000, 0x11);
    m.Write(0x7FFF, 0x22);
    EXPECT_EQ(m.Read(0x6000), 0xFF);
    EXPECT_EQ(m.Read(0x7FFF), 0xFF);
    EXPECT_EQ(m.PrgAt(0x8000), 8);  // the $7FFF write switched banks
}

// Follows one image from visible to hidden and back, reading bytes and not page numbers. The first
// read shows that the patterns were visible before the 0x00 write hid them.
TEST(LatchBoardsTest, Board185HiddenPatternsReadFF) {
    BoardMachine m(Img(185, 2, 1));
    EXPECT_EQ(m.PatternByte(0x0000), 0);
    m.Write(0x8000, 0x00);
    // Takes both ends of the first 1 KB page and both sides of the $1000 boundary, plus the last
    // pattern byte, so hiding only half of the area would fail.
    for (uint16_t a : {0x0000, 0x03FF, 0x0FFF, 0x1000, 0x1FFF}) EXPECT_EQ(m.PatternByte(a), 0xFF);
    m.Write(0x8000, 0x02);
    // Address $1C00 divided by the 1 KB page size is 7, the tag of the last page, so the image's
    // own CHR-ROM is back and in order.
    EXPECT_EQ(m.PatternByte(0x1C00), 7);
}

// The clip number comes from the address and the trigger from the data. The low five address bits
// plus 16 give the clip: $C105 gives 5 + 16 = 21 and $C112 gives 18 + 16 = 34, the last one. The
// rows expecting kNothing each change one condition, such as the data value or the address range,
// to show that it matters.
TEST_F(ClipBoardsTest, Board072) {
    BoardMachine m(Img(72, 8, 16));
    struct Row {
        uint16_t addr;
        uint8_t data;
        std::vector<int> calls;
    };
    const Row rows[] = {
        {0xC105, 0x20, Plays(21)},
        {0xC100, 0x20, Plays(16)},
        {0xC112, 0x20, Plays(34)},
        {0xC113, 0x20, kNothing},  // beyond the board's 19 clips
        {0xC11F, 0x20, kNothing},
        {0xC105, 0x21, kNothing},
        {0xC205, 0x20, kNothing},
        {0xC125, 0x20, kNothing},
        {0x8105, 0x20, kNothing},
        {0xC105, 0x60, kNothing},  // a CHR strobe
    };
    for (const Row& row : rows) {
        // The recorder keeps adding calls, so without clearing it a row would also be compared
        // with the calls of the rows before it.
        clips.calls.clear();
        m.Write(row.addr, row.data);
        // The cast prints the data as a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(clips.calls, row.calls) << std::hex << row.addr << " " << int(row.data);
    }
}

// The low nibble of an address from $80C0 to $80CF selects the clip through a lookup, and the data
// plays no part. Address $80C4 has nibble 4, and kTable[4] is 0, so clip 0 is played.
TEST_F(ClipBoardsTest, Board092) {
    BoardMachine m(Img(92, 8, 16));
    // Each value from 0 to 15 appears exactly once, so two swapped entries in the board's own
    // table cannot go unnoticed.
    const int kTable[16] = {3, 4, 5, 6, 0, 1, 2, 7, 9, 10, 8, 11, 13, 12, 14, 15};
    for (int i = 0; i < 16; i++) {
        clips.calls.clear();
        m.Write(static_cast<uint16_t>(0x80C0 + i), 0);
        EXPECT_EQ(clips.calls, Plays(kTable[i])) << i;
    }
    clips.calls.clear();
    // Repeats $80C4 with all data bits set; the loop wrote only 0 and could not show that the data
    // is ignored.
    m.Write(0x80C4, 0xFF);
    EXPECT_EQ(clips.calls, Plays(0));
    // Near misses in the address: other values in the high digits, or another command in bits 4-7,
    // such as $80B3, which maps PRG in the kCases rows.
    for (uint16_t addr : {0x90C4, 0x80B3, 0x80D4, 0xFFC4}) {
        clips.calls.clear();
        m.Write(addr, 0);
        EXPECT_EQ(clips.calls, kNothing) << std::hex << addr;
    }
}

// Tries the two reasons for silence one at a time and then plays with both lifted. That last step
// proves that the address and data really trigger a clip, since otherwise the silent checks would
// pass for nothing.
TEST_F(ClipBoardsTest, SilentWhileRunningAheadOrDisabled) {
    for (int number : {72, 92}) {
        BoardMachine m(Img(number, 8, 16));
        // Each board needs its own trigger address. The data 0x20 serves both, being the value 72
        // requires and one that 92 ignores.
        const uint16_t addr = number == 72 ? 0xC105 : 0x80C4;
        m.nes.runningAhead = 1;
        m.Write(addr, 0x20);
        EXPECT_EQ(clips.calls, kNothing) << number;
        // Must be reset before sound is disabled, or the next check would not show that the
        // setting alone is enough to silence the board.
        m.nes.runningAhead = 0;
        config.sound.ExtraSoundEnable = 0;
        m.Write(addr, 0x20);
        EXPECT_EQ(clips.calls, kNothing) << number;
        // The setting lives in the shared config and not in the machine, so it has to be back on
        // for the clip below and for the next board's running-ahead check.
        config.sound.ExtraSoundEnable = 1;
        m.Write(addr, 0x20);
        EXPECT_EQ(clips.calls.size(), 2u) << number;
        // Drops the two recorded calls, because the next board starts by expecting none.
        clips.calls.clear();
    }
}

}  // namespace
