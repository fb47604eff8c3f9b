// The boards that bank like board 004 behind register layouts of their own
// (114, 182, 187, 189, 191, 251): banks, mirroring, work RAM and the board's
// own reads after register writes; the protection answers; the line of each
// IRQ; the state block; and a run that goes on identically from a loaded
// state.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "tests/mappers/board_cases.h"

namespace {

using namespace board_test;

const int kBoards[] = {114, 182, 187, 189, 191, 251};

ChrView Chr(int b0, int b1, int b2, int b3, int b4, int b5, int b6, int b7) {
    return {b0, b1, b2, b3, b4, b5, b6, b7};
}
ChrView Plus(ChrView v, int add) {
    for (int& b : v) b += add;
    return v;
}
const ChrView kRam0 = Ram(Chr8(0));

constexpr uint32_t k189Protected = 0x20CA2AD3;

const BankCase kCases[] = {
    // 114: 256 KB PRG and CHR.
    {"114 power-on", Img(114, 16, 32), {}, Prg(0, 1, 30, 31, kWorkRam), Chr8(0), H},
    {"114 $C000 without a select changes nothing", Img(114, 16, 32), {{0xC000, 7}},
     Prg(0, 1, 30, 31), Chr8(0), H},
    {"114 select 4, then $C000: both 8 KB registers", Img(114, 16, 32), {{0xA000, 4}, {0xC000, 7}},
     Prg(7, 0, 30, 31), Chr8(0), H},
    {"114 one data write per select", Img(114, 16, 32), {{0xA000, 4}, {0xC000, 7}, {0xDFFF, 9}},
     Prg(7, 0, 30, 31), Chr8(0), H},
    {"114 select 5", Img(114, 16, 32), {{0xBFFF, 5}, {0xC000, 3}}, Prg(0, 3, 30, 31), Chr8(0), H},
    {"114 override bit 7: 16 KB at $8000", Img(114, 16, 32), {{0x6000, 0x83}},
     Prg(6, 7, 30, 31, kWorkRam), Chr8(0), H, {{0x6000, 0xFF}}},
    {"114 ... and PRG registers then change nothing", Img(114, 16, 32),
     {{0x4100, 0x83}, {0xA000, 4}, {0xC000, 9}}, Prg(6, 7, 30, 31), Chr8(0), H},
    {"114 override bit 7 clear: the registers", Img(114, 16, 32), {{0x5000, 0x03}},
     Prg(0, 0, 30, 31), Chr8(0), H},
    {"114 register 0: 2 KB at $0000, the rest from the registers", Img(114, 16, 32),
     {{0xA000, 0}, {0xC000, 0x0B}}, Prg(0, 1, 30, 31), Chr(10, 11, 0, 1, 0, 0, 0, 0), H},
    {"114 the 1 KB registers' pages", Img(114, 16, 32),
     {{0xA000, 6}, {0xC000, 0x21}, {0xA000, 1}, {0xC000, 0x22}, {0xA000, 7}, {0xC000, 0x23},
      {0xA000, 3}, {0xC000, 0x24}, {0xA000, 2}, {0xC000, 0x31}},
     Prg(0, 1, 30, 31), Chr(0, 1, 0x30, 0x31, 0x21, 0x22, 0x23, 0x24), H},
    {"114 mirroring at $8000-$9FFF", Img(114, 16, 32, 0x08), {{0x9FFF, 0}}, Prg(0, 1, 30, 31),
     Chr8(0), V},
    {"114 no CHR-ROM keeps CHR-RAM", Img(114, 16, 0), {{0xA000, 0}, {0xC000, 0x0B}},
     Prg(0, 1, 30, 31), kRam0, H},
    {"114 16 KB PRG", Img(114, 1, 32), {{0xA000, 4}, {0xC000, 3}}, Prg(1, 0, 0, 1), Chr8(0), H},

    // 182: 256 KB PRG and CHR.
    {"182 power-on", Img(182, 16, 32), {}, Prg(0, 1, 30, 31, kWorkRam), Chr8(0), H},
    {"182 index 4: $8000", Img(182, 16, 32), {{0xA000, 4}, {0xC000, 9}}, Prg(9, 1, 30, 31), Chr8(0), H},
    {"182 index 5: $A000", Img(182, 16, 32), {{0xA000, 5}, {0xC000, 3}}, Prg(0, 3, 30, 31), Chr8(0), H},
    {"182 indices 0 and 2: 2 KB pairs", Img(182, 16, 32),
     {{0xA000, 0}, {0xC000, 0x0B}, {0xA000, 2}, {0xC000, 0x20}}, Prg(0, 1, 30, 31),
     Chr(10, 11, 0x20, 0x21, 4, 5, 6, 7), H},
    {"182 indices 1, 3, 6, 7: pages 5, 7, 4, 6", Img(182, 16, 32),
     {{0xA000, 1}, {0xC000, 0x21}, {0xA000, 3}, {0xC000, 0x23}, {0xA000, 6}, {0xC000, 0x24},
      {0xA000, 7}, {0xC000, 0x26}},
     Prg(0, 1, 30, 31), Chr(0, 1, 2, 3, 0x24, 0x21, 0x26, 0x23), H},
    {"182 the index keeps three bits; address & 0xF003", Img(182, 16, 32),
     {{0xA004, 0x0C}, {0xC008, 9}, {0xA001, 5}, {0xC001, 3}}, Prg(9, 1, 30, 31), Chr8(0), H},
    {"182 mirroring at $8001, not $8000", Img(182, 16, 32), {{0x8000, 0}, {0x8005, 0}},
     Prg(0, 1, 30, 31), Chr8(0), V},
    {"182 no CHR-ROM keeps CHR-RAM", Img(182, 16, 0), {{0xA000, 0}, {0xC000, 9}}, Prg(0, 1, 30, 31),
     kRam0, H},
    {"182 16 KB PRG", Img(182, 1, 32), {{0xA000, 4}, {0xC000, 3}}, Prg(1, 1, 0, 1), Chr8(0), H},

    // 187: 256 KB PRG, 512 KB CHR.
    {"187 power-on: the last 32 KB, CHR untouched", Img(187, 16, 64), {},
     Prg(28, 29, 30, 31, kWorkRam), Chr8(0), H, {{0x5000, 0x83}, {0x6000, 0x83}}},
    {"187 registers 0 and 1: upper 256 KB at $1000", Img(187, 16, 64),
     {{0x8000, 0}, {0x8001, 0x0B}, {0x8000, 1}, {0x8001, 0x20}}, Prg(28, 29, 30, 31),
     Chr(0, 0, 0, 0, 266, 267, 288, 289), H},
    {"187 registers 2-5: $0000-$0FFF", Img(187, 16, 64),
     {{0x8000, 2}, {0x8001, 5}, {0x8000, 0x85}, {0x8001, 9}}, Prg(28, 29, 30, 31),
     Chr(5, 0, 0, 9, 0, 0, 0, 0), H},
    {"187 registers 6 and 7", Img(187, 16, 64), {{0x8000, 6}, {0x8001, 3}, {0x8000, 0x47}, {0x8001, 4}},
     Prg(3, 4, 30, 31), Chr8(0), H},
    {"187 $5000 = 0xA4: 32 KB bank 2", Img(187, 16, 64), {{0x5000, 0xA4}}, Prg(8, 9, 10, 11),
     Chr8(0), H},
    {"187 ... and registers 6 and 7 leave PRG", Img(187, 16, 64),
     {{0x5000, 0xA4}, {0x8000, 6}, {0x8001, 3}, {0x8000, 7}, {0x8001, 3}}, Prg(8, 9, 10, 11), Chr8(0), H},
    {"187 $5000 = 0x85: 16 KB at $C000", Img(187, 16, 64), {{0x5000, 0x85}}, Prg(28, 29, 10, 11),
     Chr8(0), H},
    {"187 $5000 bit 7 clear: registers 6 and 7", Img(187, 16, 64),
     {{0x8000, 6}, {0x8001, 3}, {0x5000, 0x85}, {0x5000, 0x00}}, Prg(3, 0, 30, 31), Chr8(0), H},
    {"187 only $5000 itself", Img(187, 16, 64), {{0x5001, 0xA4}, {0x7000, 0xA4}},
     Prg(28, 29, 30, 31), Chr8(0), H},
    {"187 $8003 select 0x28: $C000 = 0x17", Img(187, 16, 64), {{0x8003, 0x28}, {0x8001, 9}},
     Prg(28, 29, 0x17, 31), Chr8(0), H},
    {"187 $8003 select 0x2A: $A000 = 0x0F", Img(187, 16, 64), {{0x8003, 0x2A}, {0x8001, 9}},
     Prg(28, 0x0F, 30, 31), Chr8(0), H},
    {"187 $8003 with the high nibble 0 restores $C000", Img(187, 16, 64),
     {{0x5000, 0x85}, {0x8003, 0x06}}, Prg(28, 29, 30, 11), Chr8(0), H},
    {"187 $8000 ends the alternate select", Img(187, 16, 64),
     {{0x8003, 0x28}, {0x8000, 6}, {0x8001, 5}}, Prg(5, 29, 30, 31), Chr8(0), H},
    {"187 answers from the last byte written", Img(187, 16, 64), {{0x5001, 0x02}},
     Prg(28, 29, 30, 31), Chr8(0), H, {{0x5000, 0x42}, {0x7FFF, 0x42}, {0x4100, 0x42}}},
    {"187 a write of 3 anywhere", Img(187, 16, 64), {{0x9000, 0x03}}, Prg(28, 29, 30, 31), Chr8(0),
     H, {{0x5000, 0x00}, {0x6000, 0x00}}},
    {"187 1 answers 0x83", Img(187, 16, 64), {{0xFFFF, 0x05}}, Prg(28, 29, 30, 31), Chr8(0), H,
     {{0x6000, 0x83}}},
    {"187 mirroring without four-screen check", Img(187, 16, 64, 0x08), {{0xA000, 1}},
     Prg(28, 29, 30, 31), Chr8(0), H},
    {"187 no CHR-ROM keeps CHR-RAM", Img(187, 16, 0), {{0x8000, 2}, {0x8001, 5}},
     Prg(28, 29, 30, 31), kRam0, H},
    {"187 16 KB PRG", Img(187, 1, 64), {}, Prg(0, 1, 0, 1), Chr8(0), H},

    // 189: 128 KB PRG, 256 KB CHR.
    {"189 power-on: the last 32 KB, CHR registers applied", Img(189, 8, 32), {},
     Prg(12, 13, 14, 15, kWorkRam), Chr8(0), H},
    {"189 $4120 = 0x20: 32 KB bank 2", Img(189, 8, 32), {{0x4120, 0x20}}, Prg(8, 9, 10, 11), Chr8(0), H},
    {"189 $4100 high nibble", Img(189, 8, 32), {{0x41FF, 0x10}}, Prg(4, 5, 6, 7), Chr8(0), H},
    {"189 $6120 = 0x20: 32 KB bank 0", Img(189, 8, 32), {{0x6120, 0x20}}, Prg(0, 1, 2, 3), Chr8(0), H},
    {"189 $6100 low bits", Img(189, 8, 32), {{0x61FF, 0x03}}, Prg(12, 13, 14, 15), Chr8(0), H},
    {"189 nothing else in $4100-$7FFF", Img(189, 8, 32),
     {{0x4200, 0x10}, {0x4800, 0x01}, {0x6000, 0x03}, {0x6200, 0x01}}, Prg(12, 13, 14, 15, kWorkRam),
     Chr8(0), H, {{0x6000, 0xFF}}},
    {"189 CHR registers and arrangement", Img(189, 8, 32),
     {{0x8000, 0x82}, {0x8001, 9}, {0x8000, 0x80}, {0x8001, 0x13}}, Prg(12, 13, 14, 15),
     Chr(9, 5, 6, 7, 0x12, 0x13, 2, 3), H},
    {"189 registers 6 and 7 do nothing", Img(189, 8, 32), {{0x8000, 6}, {0x8001, 3}},
     Prg(12, 13, 14, 15), Chr8(0), H},
    {"189 mirroring without four-screen check", Img(189, 8, 32, 0x08), {{0xA000, 1}},
     Prg(12, 13, 14, 15), Chr8(0), H},
    {"189 protected: 32 KB bank 0 at power-on", Game(Img(189, 8, 32), k189Protected), {},
     Prg(0, 1, 2, 3), Chr8(0), H},
    {"189 protected: no CHR arrangement bit", Game(Img(189, 8, 32), k189Protected),
     {{0x8000, 0x82}, {0x8001, 9}}, Prg(0, 1, 2, 3), Chr(0, 1, 2, 3, 9, 5, 6, 7), H},
    {"189 protected: $4800 PRG and mirroring", Game(Img(189, 8, 32), k189Protected),
     {{0x4800, 0x21}}, Prg(4, 5, 6, 7), Chr8(0), H},
    {"189 protected: $4FFF bit 4 is PRG bit 1", Game(Img(189, 8, 32), k189Protected),
     {{0x4FFF, 0x10}}, Prg(8, 9, 10, 11), Chr8(0), V},
    {"189 protected: a four-screen image keeps its layout", Game(Img(189, 8, 32, 0x08), k189Protected),
     {{0x4800, 0x00}}, Prg(0, 1, 2, 3), Chr8(0), F},
    {"189 no CHR-ROM: values modulo 8 in CHR-RAM", Img(189, 8, 0), {{0x8000, 2}, {0x8001, 13}},
     Prg(12, 13, 14, 15), Ram(Chr(0, 1, 2, 3, 5, 5, 6, 7)), H},
    {"189 16 KB PRG", Img(189, 1, 32), {{0x4100, 0x10}}, Prg(0, 1, 0, 1), Chr8(0), H},

    // 191: 128 KB PRG, 256 KB CHR.
    {"191 power-on", Img(191, 8, 32), {}, Prg(0, 1, 2, 3, kWorkRam), Chr(0, 1, 2, 3, 0, 1, 2, 3), H},
    {"191 CHR register 0", Img(191, 8, 32), {{0x4100, 0}, {0x4101, 3}}, Prg(0, 1, 2, 3),
     Chr(12, 13, 2, 3, 0, 1, 2, 3), H},
    {"191 CHR registers keep three bits", Img(191, 8, 32),
     {{0x4100, 1}, {0x4101, 0x0A}, {0x4100, 2}, {0x4101, 5}, {0x4100, 3}, {0x4101, 7}},
     Prg(0, 1, 2, 3), Chr(0, 1, 10, 11, 20, 21, 30, 31), H},
    {"191 outer 1 moves every page up by 32", Img(191, 8, 32), {{0x4100, 4}, {0x4101, 1}},
     Prg(0, 1, 2, 3), Plus(Chr(0, 1, 2, 3, 0, 1, 2, 3), 32), H},
    {"191 PRG register", Img(191, 8, 32), {{0x4100, 5}, {0x4101, 0x0A}}, Prg(8, 9, 10, 11),
     Chr(0, 1, 2, 3, 0, 1, 2, 3), H},
    {"191 mirroring: bit 1", Img(191, 8, 32, 0x01), {{0x4100, 7}, {0x4101, 2}}, Prg(0, 1, 2, 3),
     Chr(0, 1, 2, 3, 0, 1, 2, 3), H},
    {"191 index 6 and others do nothing", Img(191, 8, 32, 0x01),
     {{0x4100, 6}, {0x4101, 3}, {0x4100, 8}, {0x4101, 3}, {0x4100, 0x80}, {0x4101, 3}},
     Prg(0, 1, 2, 3), Chr(0, 1, 2, 3, 0, 1, 2, 3), V},
    {"191 only $4100 and $4101; $8000-$FFFF ignored", Img(191, 8, 32),
     {{0x4102, 0}, {0x4100, 5}, {0x4102, 3}, {0x6000, 3}, {0x8000, 3}, {0xC101, 3}},
     Prg(0, 1, 2, 3, kWorkRam), Chr(0, 1, 2, 3, 0, 1, 2, 3), H, {{0x6000, 0xFF}}},
    {"191 no CHR-ROM keeps CHR-RAM", Img(191, 8, 0), {{0x4100, 0}, {0x4101, 3}}, Prg(0, 1, 2, 3),
     kRam0, H},
    {"191 16 KB PRG", Img(191, 1, 32), {{0x4100, 5}, {0x4101, 1}}, Prg(0, 1, 0, 1),
     Chr(0, 1, 2, 3, 0, 1, 2, 3), H},

    // 251: 512 KB PRG and CHR.
    {"251 power-on: vertical, CHR untouched", Img(251, 32, 64), {}, Prg(0, 1, 62, 63, kWorkRam),
     Chr8(0), V},
    {"251 R6: the page below the last is n - 1", Img(251, 32, 64), {{0x8000, 6}, {0x8001, 5}},
     Prg(5, 0, 63, 63), Chr(0, 1, 0, 1, 0, 0, 0, 0), V},
    {"251 outer registers: base 1, CHR mask 0xFF", Img(251, 32, 64),
     {{0xA001, 0x80}, {0x6000, 0}, {0x6000, 1}, {0x6000, 0x0F}, {0x6000, 0}}, Prg(1, 1, 63, 63),
     Chr(16, 17, 16, 17, 16, 16, 16, 16), V},
    {"251 three outer writes change nothing yet", Img(251, 32, 64),
     {{0xA001, 0x80}, {0x6000, 0}, {0x6000, 1}, {0x6000, 0x0F}}, Prg(0, 1, 62, 63), Chr8(0), V},
    {"251 outer writes need $A001 bit 7", Img(251, 32, 64),
     {{0xA001, 0x80}, {0xA001, 0x00}, {0x6000, 0}, {0x6000, 1}, {0x6000, 0x0F}, {0x6000, 0}},
     Prg(0, 1, 62, 63, kWorkRam), Chr8(0), V, {{0x6000, 0xFF}}},
    {"251 PRG mask and base", Img(251, 32, 64),
     {{0x8000, 6}, {0x8001, 0x35}, {0xA001, 0x80}, {0x6000, 0}, {0x6000, 0x20}, {0x6000, 0x0F},
      {0x6000, 0x30}},
     Prg(0x25, 0x20, 0x2F, 0x2F), Chr(0, 1, 0, 1, 0, 0, 0, 0), V},
    {"251 CHR base ORed in, then masked", Img(251, 32, 64),
     {{0x8000, 2}, {0x8001, 0x35}, {0xA001, 0x80}, {0x6000, 0}, {0x6000, 0x02}, {0x6000, 0x03},
      {0x6000, 0}},
     Prg(2, 2, 63, 63), Chr(32, 33, 32, 33, 53, 32, 32, 32), V},
    {"251 arrangements", Img(251, 32, 64),
     {{0x8000, 6}, {0x8001, 5}, {0x8000, 2}, {0x8001, 9}, {0x8000, 0xC2}}, Prg(63, 0, 5, 63),
     Chr(9, 0, 0, 0, 0, 1, 0, 1), V},
    {"251 no mirroring register", Img(251, 32, 64), {{0xA000, 1}}, Prg(0, 1, 62, 63), Chr8(0), V},
    {"251 no CHR-ROM keeps CHR-RAM", Img(251, 32, 0), {{0x8000, 0}, {0x8001, 9}}, Prg(0, 0, 63, 63),
     kRam0, V},
    {"251 16 KB PRG", Img(251, 1, 64), {{0x8000, 6}, {0x8001, 5}}, Prg(1, 0, 1, 1),
     Chr(0, 1, 0, 1, 0, 0, 0, 0), V},
};

TEST(Mmc3LayoutsTest, BanksMirroringAndReadsAfterWrites) {
    for (const BankCase& c : kCases) CheckBankCase(c);
}

TEST(Mmc3LayoutsTest, EveryBoardHasItsImages) {
    ExpectImagesForEveryBoard(kBoards, kCases, 5);
}

TEST(Mmc3LayoutsTest, RenderMethodFromReset) {
    const std::pair<ImageSpec, int> rows[] = {
        {Img(114, 16, 32), 2}, {Img(187, 16, 64), 0}, {Img(182, 16, 32), 3}, {Img(251, 32, 64), 3}};
    for (const auto& [image, method] : rows) {
        BoardMachine m(image);
        EXPECT_EQ(m.nes.renderMethod, method) << image.number;
    }
}

// The protection chip's answer table written out again, 16 entries a row,
// so that a changed entry of the board's table shows.
const char* const kAnswerRows[16] = {
    "59 59 59 59 59 59 59 59 59 49 19 09 59 49 19 09",
    "59 59 59 59 59 59 59 59 51 41 11 01 51 41 11 01",
    "59 59 59 59 59 59 59 59 59 49 19 09 59 49 19 09",
    "59 59 59 59 59 59 59 59 51 41 11 01 51 41 11 01",
    "00 10 40 50 00 10 40 50 00 00 00 00 00 00 00 00",
    "08 18 48 58 08 18 48 58 00 00 00 00 00 00 00 00",
    "00 10 40 50 00 10 40 50 00 00 00 00 00 00 00 00",
    "08 18 48 58 08 18 48 58 00 00 00 00 00 00 00 00",
    "59 59 59 59 59 59 59 59 58 48 18 08 58 48 18 08",
    "59 59 59 59 59 59 59 59 50 40 10 00 50 40 10 00",
    "59 59 59 59 59 59 59 59 58 48 18 08 58 48 18 08",
    "59 59 59 59 59 59 59 59 50 40 10 00 50 40 10 00",
    "01 11 41 51 01 11 41 51 00 00 00 00 00 00 00 00",
    "09 19 49 59 09 19 49 59 00 00 00 00 00 00 00 00",
    "01 11 41 51 01 11 41 51 00 00 00 00 00 00 00 00",
    "09 19 49 59 09 19 49 59 00 00 00 00 00 00 00 00",
};

// Every entry of the table, through the ports: protection register, then a
// write of 0 (the answer itself) and of the answer (0) to $5800-$5803.
TEST(Mmc3LayoutsTest, Board189AnswerTable) {
    BoardMachine m(Game(Img(189, 8, 32), k189Protected));
    EXPECT_EQ(MemoryMap::cpuPages[2], MemoryMap::dummyBank);
    EXPECT_EQ(MemoryMap::cpuPageTypes[2], MemoryMap::kPagePrgRom);
    for (int row = 0; row < 16; row++) {
        std::istringstream text(kAnswerRows[row]);
        for (int col = 0; col < 16; col++) {
            unsigned answer = 0;
            text >> std::hex >> answer;
            const int entry = row * 16 + col;
            SCOPED_TRACE(entry);
            m.Write(0x5000 + entry % 0x800, static_cast<uint8_t>(entry));
            const uint16_t port = static_cast<uint16_t>(0x5800 + (entry & 3) + (entry & 0x7F0));
            m.Write(port, 0);
            EXPECT_EQ(MemoryMap::dummyBank[0x1800 + (entry & 3)], answer);
            m.Write(port, static_cast<uint8_t>(answer));
            EXPECT_EQ(MemoryMap::dummyBank[0x1800 + (entry & 3)], 0);
        }
    }
}

TEST(Mmc3LayoutsTest, Board189ProtectionResults) {
    BoardMachine m(Game(Img(189, 8, 32), k189Protected));
    Play(m, {{0x5000, 0x09}, {0x5800, 0x00}, {0x5801, 0x49}, {0x5FFE, 0x10}});
    const MapperStateBlock b = Saved(m);
    EXPECT_EQ(b.bytes[16], 0x49);
    EXPECT_EQ(b.bytes[17], 0x00);
    EXPECT_EQ(b.bytes[18], 0x59);
    EXPECT_EQ(b.bytes[20], 0x09);
    EXPECT_EQ(MemoryMap::dummyBank[0x1800], 0x49);
    // Data reads of $5800 go to the bus as on any board.
    EXPECT_EQ(m.Read(0x5800), 0x58);
    // The answers are not in the state file's memory: loading puts them back.
    for (int i = 0; i < 4; i++) MemoryMap::dummyBank[0x1800 + i] = 0xEE;
    LoadMapperState(*m.board, b);
    EXPECT_EQ(MemoryMap::dummyBank[0x1800], 0x49);
    EXPECT_EQ(MemoryMap::dummyBank[0x1802], 0x59);
    // Without the protection chip nothing answers and nothing is written.
    BoardMachine plain(Img(189, 8, 32));
    Play(plain, {{0x5000, 0x09}, {0x5800, 0x00}});
    EXPECT_EQ(Saved(plain).bytes[16], 0);
    EXPECT_EQ(Saved(plain).bytes[20], 0xFF);
    EXPECT_EQ(MemoryMap::dummyBank[0x1800], 0);
}

// --- Counters -----------------------------------------------------------------

const IrqCase kIrqCases[] = {
    {"114 $E003 = 2: the second counted line, once", Img(114, 16, 32), At(5, {{0xE003, 2}}), 5, 250,
     {}, {6}},
    {"114 $E002 drops the IRQ only", Img(114, 16, 32), At(5, {{0xE003, 2}}), 5, 60, {{0xE002, 0}},
     {6}},
    {"114 lines with rendering off do not count", Img(114, 16, 32),
     At(5, {{0xE003, 2}, {0x2001, 0}}), 5, 60, {}, {}},
    {"182 $E003 = 3: the third line, once", Img(182, 16, 32), At(5, {{0xE003, 3}}), 5, 250, {}, {7}},
    {"182 $E003 = 0 disables", Img(182, 16, 32), Then(At(5, {{0xE003, 3}}), At(6, {{0xE003, 0}})),
     5, 250, {}, {}},
    {"187 counts to 0, fires on the next line, once", Img(187, 16, 64),
     At(5, {{0xC000, 2}, {0xE001, 0}}), 5, 250, {}, {7}},
    {"187 $E003 enables too", Img(187, 16, 64), At(5, {{0xC000, 0}, {0xE003, 0}}), 5, 10, {}, {5}},
    {"187 $E002 disables", Img(187, 16, 64),
     Then(At(5, {{0xC000, 2}, {0xE001, 0}}), At(6, {{0xE002, 0}})), 5, 10, {}, {}},
    {"189 scheme A", Img(189, 8, 32), At(5, {{0xC000, 2}, {0xC001, 4}, {0xE001, 0}}), 5, 10,
     kMmc3Acknowledge, {6, 10, 14}},
    {"165 has no counter", Img(165, 8, 32), At(5, {{0xC000, 0}, {0xC001, 0}, {0xE001, 0}}), 5,
     240, {}, {}},
    {"191 has no counter", Img(191, 8, 32), At(5, {{0xC000, 0}, {0xC001, 0}, {0xE001, 0}}), 5,
     240, {}, {}},
    {"251 has no counter", Img(251, 32, 64), At(5, {{0xC000, 0}, {0xC001, 0}, {0xE001, 0}}), 5,
     240, {}, {}},
};

TEST(Mmc3LayoutsTest, LineOfEachIrq) {
    for (const IrqCase& c : kIrqCases) CheckIrqCase(c);
}

TEST(Mmc3LayoutsTest, AcknowledgingWrites) {
    const AcknowledgeCase cases[] = {
        {Img(114, 16, 32), {}, 0xE002, 0xE003},
        {Img(182, 16, 32), {}, 0xE003, 0xE002},
        {Img(187, 16, 64), {}, 0xC001, 0xC002},
        {Img(189, 8, 32), {}, 0xE000, 0xE001},
    };
    for (const AcknowledgeCase& c : cases) CheckAcknowledgeCase(c);
}

// --- State blocks and loaded states -------------------------------------------

const StateCase kStateCases[] = {
    {"114", Img(114, 16, 32),
     {{0x6000, 0x05}, {0xA000, 3}, {0xC000, 0x33}, {0xA000, 0x0C}, {0xE003, 9}},
     Bytes({{3, 0x33}, {8, 5}, {9, 0x0C}, {10, 1}, {11, 9}})},
    {"182", Img(182, 16, 32), {{0xA000, 0x0E}, {0xE003, 0x21}}, Bytes({{0, 6}, {1, 0x21}, {2, 0x21}})},
    {"187", Img(187, 16, 64),
     {{0x8000, 0}, {0x8001, 0x0B}, {0x8000, 3}, {0x8001, 7}, {0x5000, 0x85}, {0x8003, 0x2A},
      {0x8001, 4}, {0xC000, 0x12}, {0xC001, 0x34}, {0xE001, 0}, {0xA001, 0x57}},
     Bytes({{0, 28}, {1, 0x0F}, {2, 10}, {3, 11}, {4, 0x0A}, {6, 4}, {7, 7},
            {12 + 4 * 1, 7}, {12 + 4 * 4, 10}, {12 + 4 * 4 + 1, 1}, {12 + 4 * 5, 11},
            {12 + 4 * 5 + 1, 1}, {44, 0x85}, {45, 0x2A}, {46, 0xFF}, {47, 1}, {48, 0x12},
            {49, 0x34}, {51, 0x57}})},
    {"189", Img(189, 8, 32),
     {{0x8000, 0x83}, {0x8001, 0x44}, {0xC000, 5}, {0xC001, 6}, {0xE001, 0}},
     Bytes({{0, 0x83}, {1, 0x44}, {2, 0}, {3, 2}, {4, 4}, {5, 0x44}, {6, 6}, {7, 7}, {8, 0xFF},
            {9, 5}, {10, 6}, {20, 0xFF}})},
    {"191", Img(191, 8, 32),
     {{0x4100, 5}, {0x4101, 0x0B}, {0x4100, 2}, {0x4101, 0x0E}, {0x4100, 4}, {0x4101, 0x21},
      {0x4100, 7}},
     Bytes({{0, 3}, {3, 6}, {5, 1}, {6, 7}, {7, 0x21}})},
    {"251", Img(251, 32, 64),
     {{0x8000, 0x46}, {0x8001, 0x15}, {0xA001, 0x80}, {0x6000, 1}, {0x6000, 2}, {0x6000, 3},
      {0x6000, 4}, {0x6000, 5}},
     Bytes({{6, 0x15}, {8, 0x46}, {9, 1}, {10, 1}, {11, 5}, {12, 2}, {13, 3}, {14, 4}})},
};

TEST(Mmc3LayoutsTest, StateBlockOffsets) {
    for (const StateCase& c : kStateCases) CheckStateCase(c);
}

// A state saved between board 191's index and data writes sends the data
// where it went before the save.
TEST(Mmc3LayoutsTest, Board191KeepsItsIndexInTheState) {
    BoardMachine m(Img(191, 8, 32));
    m.Write(0x4100, 5);
    const MapperStateBlock b = Saved(m);
    m.board->Reset();
    LoadMapperState(*m.board, b);
    m.Write(0x4101, 2);
    EXPECT_EQ(m.PrgAt(0x8000), 8);
}

TEST(Mmc3LayoutsTest, ARunGoesOnIdenticallyFromALoadedState) {
    struct Row {
        ImageSpec image;
        std::vector<uint16_t> ports;
    };
    const Row rows[] = {
        {Img(114, 16, 32), {0x8000, 0xA000, 0xC000, 0xE002, 0xE003, 0x6000, 0x4100}},
        {Img(182, 16, 32), {0x8001, 0xA000, 0xC000, 0xE003}},
        {Img(187, 16, 64),
         {0x8000, 0x8001, 0x8003, 0xA000, 0xC000, 0xC001, 0xE000, 0xE001, 0xE002, 0xE003, 0x5000,
          0x6000}},
        {Img(189, 8, 32), {0x8000, 0x8001, 0xA000, 0xC000, 0xC001, 0xE000, 0xE001, 0x4100, 0x6100}},
        {Game(Img(189, 8, 32), k189Protected),
         {0x8000, 0x8001, 0xC000, 0xC001, 0xE001, 0x4800, 0x5000, 0x5800, 0x5803}},
        {Img(191, 8, 32), {0x4100, 0x4101, 0x4101}},
        {Img(251, 32, 64), {0x8000, 0x8001, 0xA001, 0x6000, 0x6000}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.image.number);
        for (uint32_t seed = 1; seed <= 2; seed++) {
            BoardMachine m(row.image);
            const Steps before = Then(EveryPort(row.ports, seed), Traffic(row.ports, 300, seed));
            ExpectContinuesAfterReload(m, before, Traffic(row.ports, 400, seed + 10));
        }
    }
}

}  // namespace
