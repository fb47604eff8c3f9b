// The boards built on the eight-register switcher with their own outer banks,
// CHR-RAM mixing, extra registers and counters (012 044 045 047 074 095 100
// 115 116 118 119 198 245 248 249 254): banks, mirroring, work RAM and the
// board's own reads after register writes; the line of each IRQ; the state
// block at its offsets; and a run that goes on identically from a loaded
// state.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "tests/mappers/board_cases.h"

namespace {

using namespace board_test;

// Only the coverage check below reads this list; the other tests take their boards from their own
// tables. A board entered here without further rows gains no bank, IRQ or state test from the
// entry itself, so a new board needs rows in those tables as well.
const int kBoards[] = {12, 44, 45, 47, 74, 95, 100, 115, 116, 118, 119, 198, 245, 248, 249, 254};

// The arguments are the 1 KB pages of the pattern space in order, from $0000 to $1C00, and each
// value is the absolute CHR bank expected there, with any outer bank already added. A value of
// kChrRam + n stands for bank n of the CHR-RAM on boards that mix it with ROM, such as 074 and
// 119.
ChrView Chr(int b0, int b1, int b2, int b3, int b4, int b5, int b6, int b7) {
    return {b0, b1, b2, b3, b4, b5, b6, b7};
}
// Shifts all eight pages by the same number of 1 KB banks, which is what an outer CHR bank does to
// a view. Plus(Chr8(0), 768) gives 768 to 775, the view of block 6 on board 044, six blocks of 128
// banks up. The sum is not reduced to the size of the image, so the caller must stay within it.
ChrView Plus(ChrView v, int add) {
    // The view was passed by value, so adding through the reference changes this copy and leaves
    // the caller's view as it was.
    for (int& b : v) b += add;
    return v;
}
const ChrView kChr0 = Chr8(0);
// Rows without CHR-ROM that expect this view after a bank write state that the board leaves its
// CHR-RAM in place. Boards 012, 074 and 254 do switch it, by the value modulo 8, so their rows
// spell out the pages: 13 written to R2 gives bank 5 at page 4. The constant has to stay above
// kCases, because objects at namespace scope are initialized in the order they are defined and
// that table reads it.
const ChrView kRam0 = Ram(Chr8(0));

// Bank select, then bank data: $8000 = select, $8001 = value.
Writes Bank(uint8_t select, uint8_t value) { return {{0x8000, select}, {0x8001, value}}; }
// Joins two lists so that the left one is played first. The order matters in many rows, since a
// bank value goes to whichever register was selected last and an outer register can change what
// follows. The language does not accept a bare braced list as an operand of +, which is why the
// rows write out Writes{...} before adding to it.
Writes operator+(Writes a, const Writes& b) { return Then(std::move(a), b); }
// Four writes of the outer registers of board 045.
Writes Outer45(uint8_t r0, uint8_t r1, uint8_t r2, uint8_t r3) {
    // The address is the same four times because the board hands successive writes to its four
    // registers in turn. A fifth write starts again at the first: in the 045 state row, Outer45(1,
    // 2, 0x0F, 4) followed by 5 leaves 5, 2, 0x0F and 4. A value of 0x70 in the fourth register
    // locks the set, and the next four writes change nothing. The helper therefore fits only where
    // the turn is at the first register.
    return {{0x6000, r0}, {0x6000, r1}, {0x6000, r2}, {0x6000, r3}};
}

// A row holds a name, the image, the writes, the expected PRG, CHR and mirroring, and optionally
// reads made afterwards as address and value. PRG numbers are 8 KB banks at $8000, $A000, $C000
// and $E000. Img(12, 8, 64) has 8 units of 16 KB and 64 of 8 KB, so PRG banks 0 to 15 and CHR
// banks 0 to 511. Bank numbers wrap to the image: with 16 KB of PRG there are two banks, and R6 =
// 3 maps bank 1. An outer write of 0x11 on board 012 adds 256 to both halves of CHR, bit 0 for
// pages 0-3 and bit 4 for pages 4-7.
const BankCase kCases[] = {
    // 012: 128 KB PRG, 512 KB CHR.
    {"012 power-on", Img(12, 8, 64), {}, Prg(0, 1, 14, 15, kWorkRam), Chr8(0), H},
    {"012 both outer banks", Img(12, 8, 64), {{0x4101, 0x11}}, Prg(0, 1, 14, 15), Plus(Chr8(0), 256), H},
    {"012 high outer bank only", Img(12, 8, 64), {{0x5FFF, 0x10}}, Prg(0, 1, 14, 15),
     Chr(0, 1, 2, 3, 260, 261, 262, 263), H},
    {"012 outer banks follow the pages, not the registers", Img(12, 8, 64),
     Writes{{0x4101, 0x01}, {0x8000, 0x80}}, Prg(0, 1, 14, 15), Chr(260, 261, 262, 263, 0, 1, 2, 3), H},
    {"012 $4100 is not an outer register", Img(12, 8, 64), {{0x4100, 0x11}}, Prg(0, 1, 14, 15),
     Chr8(0), H},
    {"012 every read of $4100-$7FFF is 1", Img(12, 8, 64), {{0x6000, 0x55}}, Prg(0, 1, 14, 15),
     Chr8(0), H, {{0x6000, 1}, {0x4100, 1}, {0x5123, 1}, {0x7FFF, 1}}},
    {"012 R6 and mirroring", Img(12, 8, 64), Bank(6, 5) + Writes{{0xA000, 0}}, Prg(5, 1, 14, 15),
     Chr8(0), V},
    {"012 no CHR-ROM: no outer bank", Img(12, 8, 0), Writes{{0x4101, 0x11}} + Bank(2, 13),
     Prg(0, 1, 14, 15), Ram(Chr(0, 1, 2, 3, 5, 5, 6, 7)), H},
    {"012 16 KB PRG", Img(12, 1, 64), Bank(6, 3), Prg(1, 1, 0, 1), Chr8(0), H},

    // 044: seven blocks, 1 MB PRG and 1 MB CHR.
    {"044 power-on: block 0", Img(44, 64, 128), {}, Prg(0, 1, 14, 15, kWorkRam), Chr8(0), H},
    {"044 $A001 = 7 is block 6", Img(44, 64, 128), {{0xA001, 7}}, Prg(96, 97, 126, 127),
     Plus(Chr8(0), 768), H},
    {"044 block 6 masks PRG with 0x1F", Img(44, 64, 128), Writes{{0xA001, 6}} + Bank(6, 0x25),
     Prg(101, 97, 126, 127), Plus(Chr8(0), 768), H},
    {"044 block 6 keeps CHR bit 7", Img(44, 64, 128), Writes{{0xA001, 6}} + Bank(2, 0x85),
     Prg(96, 97, 126, 127), Chr(768, 769, 770, 771, 768 + 0x85, 773, 774, 775), H},
    {"044 block 3", Img(44, 64, 128), {{0xA001, 3}}, Prg(48, 49, 62, 63), Plus(Chr8(0), 384), H},
    {"044 block 1 masks with 0x0F and 0x7F", Img(44, 64, 128),
     Writes{{0xA001, 1}} + Bank(6, 0x13) + Bank(2, 0x85), Prg(19, 17, 30, 31),
     Chr(128, 129, 130, 131, 133, 133, 134, 135), H},
    {"044 block 6, PRG arrangement bit 6", Img(44, 64, 128), Writes{{0xA001, 7}, {0x8000, 0x40}},
     Prg(126, 97, 96, 127), Plus(Chr8(0), 768), H},
    {"044 $6000 bit 0 picks block 2", Img(44, 64, 128), {{0x6000, 0x01}}, Prg(32, 33, 46, 47),
     Plus(Chr8(0), 256), H},
    {"044 only $6000, the cartridge RAM unreachable", Img(44, 64, 128),
     {{0x6001, 0x01}, {0x7000, 0x5A}}, Prg(0, 1, 14, 15), Chr8(0), H, {{0x7000, 0xFF}}},
    {"044 the bits 1-2 cartridge", Game(Img(44, 64, 128), 0x7EEF434C), {{0x6000, 0x06}},
     Prg(48, 49, 62, 63), Plus(Chr8(0), 384), H},
    {"044 mirroring", Img(44, 64, 128), {{0xA000, 0}}, Prg(0, 1, 14, 15), Chr8(0), V},
    {"044 four-screen image ignores $A000", Img(44, 64, 128, 0x08), {{0xA000, 1}},
     Prg(0, 1, 14, 15), Chr8(0), F},
    {"044 no CHR-ROM keeps CHR-RAM", Img(44, 64, 0), Writes{{0xA001, 3}} + Bank(2, 9),
     Prg(48, 49, 62, 63), kRam0, H},
    {"044 16 KB PRG", Img(44, 1, 128), {{0xA001, 3}}, Prg(0, 1, 0, 1), Plus(Chr8(0), 384), H},

    // 047: two games of 128 KB PRG and CHR.
    {"047 power-on", Img(47, 16, 32), {}, Prg(0, 1, 14, 15, kWorkRam), Chr8(0), H},
    {"047 $6000 = 1 selects block 2", Img(47, 16, 32), {{0x6000, 1}}, Prg(16, 17, 30, 31),
     Plus(Chr8(0), 128), H},
    {"047 block 2 with R6 and R2", Img(47, 16, 32), Writes{{0x6000, 3}} + Bank(6, 4) + Bank(2, 9),
     Prg(20, 17, 30, 31), Chr(128, 129, 130, 131, 137, 133, 134, 135), H},
    {"047 $A001 is not a block register", Img(47, 16, 32), {{0xA001, 7}}, Prg(0, 1, 14, 15),
     Chr8(0), H},
    {"047 the bits 1-2 cartridge: block 0", Game(Img(47, 16, 32), 0x7EEF434C), {{0x6000, 0}},
     Prg(0, 1, 6, 7), Chr8(0), H},
    {"047 the bits 1-2 cartridge: block 1", Game(Img(47, 16, 32), 0x7EEF434C), {{0x6000, 2}},
     Prg(8, 9, 14, 15), Chr8(0), H},
    {"047 the bits 1-2 cartridge: block 2", Game(Img(47, 16, 32), 0x7EEF434C), {{0x6000, 4}},
     Prg(16, 17, 30, 31), Plus(Chr8(0), 128), H},
    {"047 four-screen image still switches", Img(47, 16, 32, 0x08), {{0xA000, 1}},
     Prg(0, 1, 14, 15), Chr8(0), H},
    {"047 the cartridge RAM unreachable", Img(47, 16, 32), {{0x7000, 0x5A}}, Prg(0, 1, 14, 15),
     Chr8(0), H, {{0x7000, 0xFF}}},
    {"047 no CHR-ROM keeps CHR-RAM", Img(47, 16, 0), Writes{{0x6000, 1}} + Bank(2, 9),
     Prg(16, 17, 30, 31), kRam0, H},
    {"047 16 KB PRG", Img(47, 1, 32), {{0x6000, 1}}, Prg(0, 1, 0, 1), Plus(Chr8(0), 128), H},

    // 045: 2 MB PRG, 1 MB CHR.
    {"045 power-on", Img(45, 128, 128), {}, Prg(0, 1, 254, 255, kWorkRam), Chr8(0), H},
    {"045 outer registers: PRG base and mask, CHR base and mask", Img(45, 128, 128),
     Outer45(0x10, 0x08, 0x0C, 0x30), Prg(8, 9, 14, 15), Plus(Chr8(0), 16), H},
    {"045 CHR mask 0 below nibble 8", Img(45, 128, 128), Outer45(0x22, 0, 0x07, 0),
     Prg(0, 1, 62, 63), Chr(0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22), H},
    {"045 CHR mask 1", Img(45, 128, 128), Outer45(0x22, 0, 0x08, 0), Prg(0, 1, 62, 63),
     Chr(0x22, 0x23, 0x22, 0x23, 0x22, 0x23, 0x22, 0x23), H},
    {"045 CHR mask of nibble 9", Img(45, 128, 128), Outer45(0, 0, 0x09, 0) + Bank(2, 0xFF),
     Prg(0, 1, 62, 63), Chr(0, 1, 2, 3, 0x03, 1, 2, 3), H},
    {"045 CHR mask of nibble A", Img(45, 128, 128), Outer45(0, 0, 0x0A, 0) + Bank(2, 0xFF),
     Prg(0, 1, 62, 63), Chr(0, 1, 2, 3, 0x07, 5, 6, 7), H},
    {"045 CHR mask of nibble B", Img(45, 128, 128), Outer45(0, 0, 0x0B, 0) + Bank(2, 0xFF),
     Prg(0, 1, 62, 63), Chr(0, 1, 2, 3, 0x0F, 5, 6, 7), H},
    {"045 CHR mask of nibble C", Img(45, 128, 128), Outer45(0, 0, 0x0C, 0) + Bank(2, 0xFF),
     Prg(0, 1, 62, 63), Chr(0, 1, 2, 3, 0x1F, 5, 6, 7), H},
    {"045 CHR mask of nibble D", Img(45, 128, 128), Outer45(0, 0, 0x0D, 0) + Bank(2, 0xFF),
     Prg(0, 1, 62, 63), Chr(0, 1, 2, 3, 0x3F, 5, 6, 7), H},
    {"045 CHR mask of nibble E", Img(45, 128, 128), Outer45(0, 0, 0x0E, 0) + Bank(2, 0xFF),
     Prg(0, 1, 62, 63), Chr(0, 1, 2, 3, 0x7F, 5, 6, 7), H},
    {"045 high CHR base", Img(45, 128, 128), Outer45(0, 0, 0x1F, 0), Prg(0, 1, 62, 63),
     Plus(Chr8(0), 256), H},
    {"045 wide CHR base game", Game(Img(45, 128, 128), 0x58BCACF6), Outer45(0xC5, 0, 0x2F, 0),
     Prg(0, 1, 62, 63), Plus(Chr8(0), 0xC0 + 512), H},
    {"045 the same registers on another game", Img(45, 128, 128), Outer45(0xC5, 0, 0x2F, 0),
     Prg(0, 1, 62, 63), Chr(0xC5, 0xC5, 0xC7, 0xC7, 0xC5, 0xC5, 0xC7, 0xC7), H},
    {"045 wide CHR base game: last banks 0x3E and 0x3F", Game(Img(45, 128, 128), 0x9103CFD6), {},
     Prg(0, 1, 62, 63), Chr8(0), H},
    {"045 lock: later outer writes change nothing", Img(45, 128, 128),
     Outer45(0, 0x08, 0x0F, 0x70) + Outer45(0x10, 0x10, 0x10, 0x10), Prg(8, 9, 14, 15),
     Chr8(0), H},
    {"045 bit 6 exchanges $8000 and $C000", Img(45, 128, 128), {{0x8000, 0x40}},
     Prg(254, 1, 0, 255), Chr8(0), H},
    {"045 R6 to $8000, then bit 6", Img(45, 128, 128), Bank(6, 0x45) + Writes{{0x8000, 0x46}},
     Prg(254, 1, 5, 255), Chr8(0), H},
    {"045 R7", Img(45, 128, 128), Bank(7, 9), Prg(0, 9, 254, 255), Chr8(0), H},
    {"045 R0 and the CHR arrangement", Img(45, 128, 128),
     Outer45(0, 0, 0x0F, 0) + Bank(0, 0x13) + Writes{{0x8000, 0x80}}, Prg(0, 1, 62, 63),
     Chr(4, 5, 6, 7, 0x12, 0x13, 2, 3), H},
    {"045 R2 after the arrangement changed", Img(45, 128, 128),
     Outer45(0, 0, 0x0F, 0) + Writes{{0x8000, 0x80}} + Bank(0x82, 0x30), Prg(0, 1, 62, 63),
     Chr(0x30, 5, 6, 7, 0, 1, 2, 3), H},
    {"045 outer writes reach no RAM; mirroring without four-screen check",
     Img(45, 128, 128, 0x08), {{0x7000, 0}, {0xA000, 0}}, Prg(0, 1, 62, 63),
     Chr(0, 0, 0, 0, 0, 0, 0, 0), V, {{0x7000, 0xFF}}},
    {"045 no CHR-ROM keeps CHR-RAM", Img(45, 128, 0), Outer45(0x10, 0, 0x0F, 0) + Bank(2, 9),
     Prg(0, 1, 62, 63), kRam0, H},
    {"045 16 KB PRG", Img(45, 1, 128), Outer45(0, 1, 0x0F, 0), Prg(1, 1, 1, 1), Chr8(0), H},

    // 074: 256 KB PRG and CHR, 2 KB of CHR-RAM.
    {"074 power-on", Img(74, 16, 32), {}, Prg(0, 1, 30, 31, kWorkRam), Chr8(0), H},
    {"074 values 8 and 9 are CHR-RAM, 10 is ROM", Img(74, 16, 32),
     Bank(2, 8) + Bank(3, 9) + Bank(4, 10), Prg(0, 1, 30, 31),
     Chr(0, 1, 2, 3, kChrRam, kChrRam + 1, 10, 7), H},
    {"074 R0 = 8 covers both CHR-RAM banks", Img(74, 16, 32), Bank(0, 8), Prg(0, 1, 30, 31),
     Chr(kChrRam, kChrRam + 1, 2, 3, 4, 5, 6, 7), H},
    {"074 high-values game: 8 is ROM, 0x85 is CHR-RAM", Game(Img(74, 16, 32), 0x37AE04A8),
     Bank(2, 8) + Bank(3, 0x85), Prg(0, 1, 30, 31), Chr(0, 1, 2, 3, 8, kChrRam + 5, 6, 7), H},
    {"074 high-values game: 0x80 is the first CHR-RAM value", Game(Img(74, 16, 32), 0x37AE04A8),
     Bank(4, 0x80) + Bank(5, 0x7F), Prg(0, 1, 30, 31), Chr(0, 1, 2, 3, 4, 5, kChrRam + 0, 0x7F), H},
    {"074 PRG and mirroring", Img(74, 16, 32), Bank(0x46, 3) + Writes{{0xA000, 0}},
     Prg(30, 1, 3, 31), Chr8(0), V},
    {"074 four-screen image ignores $A000", Img(74, 16, 32, 0x08), {{0xA000, 1}},
     Prg(0, 1, 30, 31), Chr8(0), F},
    {"074 no CHR-ROM: values modulo 8", Img(74, 16, 0), Bank(2, 13), Prg(0, 1, 30, 31),
     Ram(Chr(0, 1, 2, 3, 5, 5, 6, 7)), H},
    {"074 16 KB PRG", Img(74, 1, 32), Bank(6, 3), Prg(1, 1, 0, 1), Chr8(0), H},

    // 095: 128 KB PRG, 64 KB CHR.
    {"095 power-on", Img(95, 8, 8, 0x01), {}, Prg(0, 1, 14, 15, kWorkRam), Chr8(0), V},
    {"095 $8001 = 0x25 with select 0: 1H and R0 = 4", Img(95, 8, 8), Bank(0, 0x25),
     Prg(0, 1, 14, 15), Chr(4, 5, 2, 3, 4, 5, 6, 7), H1},
    {"095 bit 5 clear: 1L", Img(95, 8, 8), Bank(1, 0x06), Prg(0, 1, 14, 15),
     Chr(0, 1, 6, 7, 4, 5, 6, 7), L1},
    {"095 R2 keeps five bits", Img(95, 8, 8), Bank(2, 0x3F), Prg(0, 1, 14, 15),
     Chr(0, 1, 2, 3, 31, 5, 6, 7), H1},
    {"095 select with bit 7: value whole, mirroring kept", Img(95, 8, 8, 0x01), Bank(0x80, 0x25),
     Prg(0, 1, 14, 15), Chr(4, 5, 6, 7, 36, 37, 2, 3), V},
    {"095 R6 leaves the mirroring", Img(95, 8, 8, 0x01), Bank(6, 3), Prg(3, 1, 14, 15), Chr8(0), V},
    {"095 no other register", Img(95, 8, 8, 0x01), {{0xA000, 1}, {0xA001, 0x80}, {0xC000, 1}},
     Prg(0, 1, 14, 15), Chr8(0), V},
    {"095 no CHR-ROM: mirroring only", Img(95, 8, 0), Bank(0, 0x25), Prg(0, 1, 14, 15), kRam0, H1},
    {"095 16 KB PRG", Img(95, 1, 8), Bank(7, 0), Prg(0, 0, 0, 1), Chr8(0), H},

    // 100: 256 KB PRG and CHR.
    {"100 power-on", Img(100, 16, 32), {}, Prg(0, 1, 30, 31, kWorkRam), Chr8(0), H},
    {"100 select 0x46 writes $C000", Img(100, 16, 32), Bank(0x46, 5), Prg(0, 1, 5, 31), Chr8(0), H},
    {"100 select 0x86 writes nothing", Img(100, 16, 32), Bank(0x86, 5), Prg(0, 1, 30, 31),
     Chr8(0), H},
    {"100 select 0x47 writes $E000", Img(100, 16, 32), Bank(0x47, 9), Prg(0, 1, 30, 9), Chr8(0), H},
    {"100 select 6 and 7", Img(100, 16, 32), Bank(6, 3) + Bank(7, 4), Prg(3, 4, 30, 31), Chr8(0), H},
    {"100 $8000 alone maps nothing", Img(100, 16, 32), Bank(6, 3) + Writes{{0x8000, 0x40}},
     Prg(3, 1, 30, 31), Chr8(0), H},
    {"100 select 0x40 writes nothing", Img(100, 16, 32), Bank(0x40, 7), Prg(0, 1, 30, 31), Chr8(0), H},
    {"100 select 0x80: pair at page 4", Img(100, 16, 32), Bank(0x80, 0x21), Prg(0, 1, 30, 31),
     Chr(0, 1, 2, 3, 32, 33, 6, 7), H},
    {"100 select 0x85: page 3", Img(100, 16, 32), Bank(0x85, 0x33), Prg(0, 1, 30, 31),
     Chr(0, 1, 2, 0x33, 4, 5, 6, 7), H},
    {"100 select 1: pair at page 2", Img(100, 16, 32), Bank(1, 0x11), Prg(0, 1, 30, 31),
     Chr(0, 1, 0x10, 0x11, 4, 5, 6, 7), H},
    {"100 mirroring", Img(100, 16, 32), {{0xA000, 0}}, Prg(0, 1, 30, 31), Chr8(0), V},
    {"100 four-screen image ignores $A000", Img(100, 16, 32, 0x08), {{0xA000, 1}},
     Prg(0, 1, 30, 31), Chr8(0), F},
    {"100 no CHR-ROM keeps CHR-RAM", Img(100, 16, 0), Bank(0x80, 0x21), Prg(0, 1, 30, 31), kRam0, H},
    {"100 16 KB PRG", Img(100, 1, 32), Bank(0x46, 3), Prg(0, 1, 1, 1), Chr8(0), H},

    // 115: 256 KB PRG, 512 KB CHR.
    {"115 power-on", Img(115, 16, 64), {}, Prg(0, 1, 30, 31, kWorkRam), Chr8(0), H},
    {"115 $6000 = 0x81: 32 KB override, stored in RAM too", Img(115, 16, 64), {{0x6000, 0x81}},
     Prg(2, 3, 4, 5, kWorkRam), Chr8(0), H, {{0x6000, 0x81}}},
    {"115 override bit 7 clear: MMC3 PRG", Img(115, 16, 64), Bank(6, 4) + Writes{{0x6000, 0x82}, {0x6000, 0x02}},
     Prg(4, 1, 30, 31), Chr8(0), H, {{0x6000, 0x02}}},
    {"115 $6001: CHR outer bit", Img(115, 16, 64), {{0x6001, 0x03}}, Prg(0, 1, 30, 31),
     Plus(Chr8(0), 256), H, {{0x6001, 0x03}}},
    {"115 outer bit with the CHR arrangement", Img(115, 16, 64), Writes{{0x6001, 1}, {0x8000, 0x80}} + Bank(0x80, 0x09),
     Prg(0, 1, 30, 31), Chr(260, 261, 262, 263, 264, 265, 258, 259), H},
    {"115 other RAM writes store only", Img(115, 16, 64), {{0x6002, 0x81}}, Prg(0, 1, 30, 31),
     Chr8(0), H, {{0x6002, 0x81}}},
    {"115 mirroring", Img(115, 16, 64), {{0xA000, 0}}, Prg(0, 1, 30, 31), Chr8(0), V},
    {"115 no CHR-ROM keeps CHR-RAM", Img(115, 16, 0), Writes{{0x6001, 1}} + Bank(2, 9),
     Prg(0, 1, 30, 31), kRam0, H},
    {"115 16 KB PRG", Img(115, 1, 64), {{0x6000, 0x81}}, Prg(0, 1, 0, 1), Chr8(0), H},
    {"115 the override takes bits 0-3 only", Img(115, 64, 64), {{0x6000, 0x91}}, Prg(2, 3, 4, 5),
     Chr8(0), H},
    {"115 R1 even: its second page is the next bank", Img(115, 16, 64), Bank(1, 0x0A),
     Prg(0, 1, 30, 31), Chr(0, 1, 0x0A, 0x0B, 4, 5, 6, 7), H},

    // 116: 256 KB PRG, 512 KB CHR.
    {"116 power-on", Img(116, 16, 64), {}, Prg(0, 1, 30, 31, kWorkRam), Chr(4, 5, 6, 7, 0, 1, 2, 3), H},
    {"116 the CHR arrangement is fixed", Img(116, 16, 64), Writes{{0x8000, 0x80}} + Bank(0x80, 0x11),
     Prg(0, 1, 30, 31), Chr(4, 5, 6, 7, 0x10, 0x11, 2, 3), H},
    {"116 R2 at page 0", Img(116, 16, 64), Bank(2, 0x22), Prg(0, 1, 30, 31),
     Chr(0x22, 5, 6, 7, 0, 1, 2, 3), H},
    {"116 outer bit 2 at $4100 moves pages 0-3", Img(116, 16, 64), {{0x4100, 4}},
     Prg(0, 1, 30, 31), Chr(260, 261, 262, 263, 0, 1, 2, 3), H},
    {"116 outer at $6100; nothing at $6000 or $5000", Img(116, 16, 64),
     {{0x6100, 4}, {0x6000, 0}, {0x5000, 0}}, Prg(0, 1, 30, 31, kWorkRam),
     Chr(260, 261, 262, 263, 0, 1, 2, 3), H, {{0x6000, 0xFF}}},
    {"116 MMC3 PRG", Img(116, 16, 64), Bank(6, 5) + Writes{{0x8000, 0x40}}, Prg(30, 1, 5, 31),
     Chr(4, 5, 6, 7, 0, 1, 2, 3), H},
    {"116 four-screen image ignores $A000", Img(116, 16, 64, 0x08), {{0xA000, 1}},
     Prg(0, 1, 30, 31), Chr(4, 5, 6, 7, 0, 1, 2, 3), F},
    {"116 no CHR-ROM keeps CHR-RAM", Img(116, 16, 0), Writes{{0x4100, 4}} + Bank(2, 9),
     Prg(0, 1, 30, 31), kRam0, H},
    {"116 16 KB PRG", Img(116, 1, 64), Bank(6, 5), Prg(1, 1, 0, 1), Chr(4, 5, 6, 7, 0, 1, 2, 3), H},

    // 118: 256 KB PRG and CHR.
    {"118 power-on", Img(118, 16, 32, 0x01), {}, Prg(0, 1, 30, 31, kWorkRam), Chr8(0), V},
    {"118 R0 bit 7 set: 1L", Img(118, 16, 32), Bank(0, 0x80), Prg(0, 1, 30, 31),
     Chr(128, 129, 2, 3, 4, 5, 6, 7), L1},
    {"118 R0 bit 7 clear: 1H", Img(118, 16, 32), Bank(0, 0x80) + Writes{{0x8001, 0x00}},
     Prg(0, 1, 30, 31), Chr8(0), H1},
    {"118 second arrangement: R2 carries it", Img(118, 16, 32), Bank(0x82, 0x85),
     Prg(0, 1, 30, 31), Chr(0x85, 5, 6, 7, 0, 1, 2, 3), L1},
    {"118 R1 and, first arrangement, R2 do not", Img(118, 16, 32, 0x01), Bank(1, 0x80) + Bank(2, 0x80),
     Prg(0, 1, 30, 31), Chr(0, 1, 128, 129, 128, 5, 6, 7), V},
    {"118 no $A000", Img(118, 16, 32, 0x01), {{0xA000, 1}, {0xA001, 0}}, Prg(0, 1, 30, 31), Chr8(0), V},
    {"118 R6", Img(118, 16, 32), Bank(6, 7), Prg(7, 1, 30, 31), Chr8(0), H},
    {"118 no CHR-ROM: mirroring only", Img(118, 16, 0), Bank(0, 0x80), Prg(0, 1, 30, 31), kRam0, L1},
    {"118 16 KB PRG", Img(118, 1, 32), Bank(6, 7), Prg(1, 1, 0, 1), Chr8(0), H},

    // 119: 128 KB PRG, 64 KB CHR-ROM and 8 KB CHR-RAM.
    {"119 power-on", Img(119, 8, 8), {}, Prg(0, 1, 14, 15, kWorkRam), Chr8(0), H},
    {"119 bit 6 selects CHR-RAM", Img(119, 8, 8), Bank(2, 0x41) + Bank(3, 0x47) + Bank(4, 0x3F),
     Prg(0, 1, 14, 15), Chr(0, 1, 2, 3, kChrRam + 1, kChrRam + 7, 63, 7), H},
    {"119 R0 = 0x40: CHR-RAM 0 and 1", Img(119, 8, 8), Bank(0, 0x40), Prg(0, 1, 14, 15),
     Chr(kChrRam, kChrRam + 1, 2, 3, 4, 5, 6, 7), H},
    {"119 PRG and mirroring", Img(119, 8, 8), Bank(7, 9) + Writes{{0xA000, 0}}, Prg(0, 9, 14, 15),
     Chr8(0), V},
    {"119 four-screen image ignores $A000", Img(119, 8, 8, 0x08), {{0xA000, 1}},
     Prg(0, 1, 14, 15), Chr8(0), F},
    {"119 no CHR-ROM keeps CHR-RAM", Img(119, 8, 0), Bank(2, 0x41), Prg(0, 1, 14, 15), kRam0, H},
    {"119 16 KB PRG", Img(119, 1, 8), Bank(7, 0), Prg(0, 0, 0, 1), Chr8(0), H},

    // 198: 640 KB PRG.
    {"198 power-on", Img(198, 40, 16), {}, Prg(0, 1, 78, 79, kWorkRam), Chr8(0), H},
    {"198 R6 below 0x50 whole", Img(198, 40, 16), Bank(6, 0x4F), Prg(79, 1, 78, 79), Chr8(0), H},
    {"198 R6 0x50", Img(198, 40, 16), Bank(6, 0x50), Prg(64, 1, 78, 79), Chr8(0), H},
    {"198 R6 0x7F", Img(198, 40, 16), Bank(6, 0x7F), Prg(79, 1, 78, 79), Chr8(0), H},
    {"198 R6 0x9A", Img(198, 40, 16), Bank(6, 0x9A), Prg(10, 1, 78, 79), Chr8(0), H},
    {"198 R7 is not reduced", Img(198, 40, 16), Bank(7, 0x55), Prg(0, 5, 78, 79), Chr8(0), H},
    {"198 4 KB of own RAM, mirrored", Img(198, 40, 16), {{0x6123, 0x5A}, {0x6923, 0x3C}},
     Prg(0, 1, 78, 79, kWorkRam), Chr8(0), H, {{0x7123, 0x5A}, {0x6124, 0}, {0x7923, 0x3C}}},
    {"198 $4100-$5FFF reach CPU page 2", Img(198, 40, 16), {{0x5123, 0x77}}, Prg(0, 1, 78, 79),
     Chr8(0), H, {{0x5123, 0x77}, {0x4123, 0}}},
    {"198 CHR and mirroring", Img(198, 40, 16), Bank(0x82, 9) + Writes{{0xA000, 0}},
     Prg(0, 1, 78, 79), Chr(9, 5, 6, 7, 0, 1, 2, 3), V},
    {"198 no CHR-ROM keeps CHR-RAM", Img(198, 40, 0), Bank(2, 9), Prg(0, 1, 78, 79), kRam0, H},
    {"198 16 KB PRG", Img(198, 1, 16), Bank(6, 0x51), Prg(1, 1, 0, 1), Chr8(0), H},

    // 245: 1 MB PRG, CHR-RAM.
    {"245 power-on", Img(245, 64, 0), {}, Prg(0, 1, 126, 127, kWorkRam), kRam0, H},
    {"245 register 0 bit 1: the upper half", Img(245, 64, 0), Bank(0, 2), Prg(64, 65, 126, 127),
     kRam0, H},
    {"245 register 0 bit 1 clear: the lower half", Img(245, 64, 0), Bank(0, 2) + Bank(0, 0),
     Prg(0, 1, 62, 63), kRam0, H},
    {"245 R6 and R7 with the outer bank", Img(245, 64, 0), Bank(0, 2) + Bank(6, 5) + Bank(7, 3),
     Prg(69, 67, 126, 127), kRam0, H},
    {"245 the bank select is compared whole", Img(245, 64, 0), Bank(0x46, 5), Prg(0, 1, 126, 127),
     kRam0, H},
    {"245 $8000 alone maps nothing", Img(245, 64, 0), Bank(6, 5) + Writes{{0x8000, 0x40}},
     Prg(5, 1, 126, 127), kRam0, H},
    {"245 bit 11 ignored, other addresses ignored", Img(245, 64, 0),
     {{0x8800, 6}, {0x8801, 5}, {0x9000, 7}, {0x9001, 9}, {0x8002, 7}, {0x8003, 9}},
     Prg(5, 1, 126, 127), kRam0, H},
    {"245 512 KB image reduces 126 and 127", Img(245, 32, 0), Bank(0, 2), Prg(0, 1, 62, 63), kRam0, H},
    {"245 mirroring at $A000 and $A800", Img(245, 64, 0), {{0xA000, 0}, {0xA800, 1}, {0xA001, 0}},
     Prg(0, 1, 126, 127), kRam0, H},
    {"245 CHR-ROM never switched", Img(245, 64, 4), Bank(0, 0x33) + Bank(2, 9), Prg(64, 65, 126, 127),
     Chr8(0), H},
    {"245 16 KB PRG", Img(245, 1, 0), Bank(0, 2), Prg(0, 1, 0, 1), kRam0, H},

    // 248: 256 KB PRG and CHR.
    {"248 power-on", Img(248, 16, 32), {}, Prg(0, 1, 30, 31, kWorkRam), Chr8(0), H},
    {"248 $6000 = 3: 16 KB bank 3, RAM unchanged", Img(248, 16, 32), {{0x6000, 3}},
     Prg(6, 7, 30, 31, kWorkRam), Chr8(0), H, {{0x6000, 0xFF}}},
    {"248 any $4100-$7FFF address", Img(248, 16, 32), {{0x4100, 2}}, Prg(4, 5, 30, 31), Chr8(0), H},
    {"248 R6 after it", Img(248, 16, 32), Writes{{0x4100, 2}} + Bank(6, 9), Prg(9, 1, 30, 31),
     Chr8(0), H},
    {"248 CHR and mirroring", Img(248, 16, 32), Bank(0x80, 0x21) + Writes{{0xA000, 0}},
     Prg(0, 1, 30, 31), Chr(4, 5, 6, 7, 0x20, 0x21, 2, 3), V},
    {"248 no CHR-ROM keeps CHR-RAM", Img(248, 16, 0), Bank(2, 9), Prg(0, 1, 30, 31), kRam0, H},
    {"248 16 KB PRG", Img(248, 1, 32), {{0x6000, 1}}, Prg(0, 1, 0, 1), Chr8(0), H},

    // 249: 512 KB PRG, 256 KB CHR.
    {"249 power-on", Img(249, 32, 32), {}, Prg(0, 1, 62, 63, kWorkRam), Chr8(0), H},
    {"249 plain values", Img(249, 32, 32), Bank(2, 0x80) + Bank(6, 0x10), Prg(16, 1, 62, 63),
     Chr(0, 1, 2, 3, 128, 5, 6, 7), H},
    {"249 scrambled CHR: 0x80 is 8", Img(249, 32, 32), Writes{{0x5000, 2}} + Bank(2, 0x80),
     Prg(0, 1, 62, 63), Chr(0, 1, 2, 3, 8, 5, 6, 7), H},
    {"249 scrambled PRG: 0x10 is 2", Img(249, 32, 32), Writes{{0x5000, 2}} + Bank(6, 0x10),
     Prg(2, 1, 62, 63), Chr8(0), H},
    {"249 scrambled PRG from 0x20: the CHR order", Img(249, 32, 32), Writes{{0x5000, 2}} + Bank(7, 0x24),
     Prg(0, 32, 62, 63), Chr8(0), H},
    {"249 each CHR bit", Img(249, 32, 32),
     Writes{{0x5000, 2}} + Bank(2, 0x01) + Bank(3, 0x0A) + Bank(4, 0x24) + Bank(5, 0x50),
     Prg(0, 1, 62, 63), Chr(0, 1, 2, 3, 1, 6, 0xA0, 0x50), H},
    {"249 each PRG bit", Img(249, 32, 32), Writes{{0x5000, 2}} + Bank(6, 0x0B) + Bank(7, 0x14),
     Prg(13, 18, 62, 63), Chr8(0), H},
    {"249 single bits: CHR 0x40 is 0x10, PRG 2 is 8 and 8 is 4", Img(249, 32, 32),
     Writes{{0x5000, 2}} + Bank(2, 0x40) + Bank(6, 0x02) + Bank(7, 0x08), Prg(8, 4, 62, 63),
     Chr(0, 1, 2, 3, 0x10, 5, 6, 7), H},
    {"249 $5000 = 1 keeps, = 0 clears", Img(249, 32, 32),
     Writes{{0x5000, 2}, {0x5000, 1}} + Bank(2, 0x80) + Writes{{0x5000, 0}} + Bank(3, 0x80),
     Prg(0, 1, 62, 63), Chr(0, 1, 2, 3, 8, 128, 6, 7), H},
    {"249 pairs ignore the arrangement bits", Img(249, 32, 32), Bank(0x80, 0x13) + Bank(0xC1, 0x20),
     Prg(0, 1, 62, 63), Chr(0x12, 0x13, 0x20, 0x21, 4, 5, 6, 7), H},
    {"249 mirrors at +$800; nothing at $8100 or $9000", Img(249, 32, 32),
     {{0x8800, 2}, {0x8801, 5}, {0x8100, 3}, {0x8101, 9}, {0x9000, 3}, {0x9001, 9}},
     Prg(0, 1, 62, 63), Chr(0, 1, 2, 3, 5, 5, 6, 7), H},
    {"249 mirroring at $A800; RAM at $6000", Img(249, 32, 32), {{0xA800, 0}, {0x6000, 0x5A}, {0x5001, 2}},
     Prg(0, 1, 62, 63, kWorkRam), Chr8(0), V, {{0x6000, 0x5A}}},
    {"249 four-screen image ignores $A000", Img(249, 32, 32, 0x08), {{0xA000, 1}},
     Prg(0, 1, 62, 63), Chr8(0), F},
    {"249 no CHR-ROM keeps CHR-RAM", Img(249, 32, 0), Bank(2, 9), Prg(0, 1, 62, 63), kRam0, H},
    {"249 16 KB PRG", Img(249, 1, 32), Bank(6, 3), Prg(1, 1, 0, 1), Chr8(0), H},

    // 254: 256 KB PRG and CHR.
    {"254 power-on", Img(254, 16, 32), {}, Prg(0, 1, 30, 31, kWorkRam), Chr8(0), H},
    {"254 RAM reads with bit 0 inverted", Img(254, 16, 32), {{0x6000, 0x42}, {0x7FFF, 0x43}},
     Prg(0, 1, 30, 31), Chr8(0), H, {{0x6000, 0x43}, {0x7FFF, 0x42}, {0x5000, 0x50}}},
    {"254 ... until a $8000 write", Img(254, 16, 32), {{0x6000, 0x42}, {0x8000, 0}},
     Prg(0, 1, 30, 31), Chr8(0), H, {{0x6000, 0x42}}},
    {"254 banks as 004", Img(254, 16, 32), Bank(0xC6, 3) + Bank(0xC2, 9) + Writes{{0xA000, 0}},
     Prg(30, 1, 3, 31), Chr(9, 5, 6, 7, 0, 1, 2, 3), V},
    {"254 four-screen image ignores $A000", Img(254, 16, 32, 0x08), {{0xA000, 1}},
     Prg(0, 1, 30, 31), Chr8(0), F},
    {"254 no CHR-ROM: values modulo 8", Img(254, 16, 0), Bank(2, 13), Prg(0, 1, 30, 31),
     Ram(Chr(0, 1, 2, 3, 5, 5, 6, 7)), H},
    {"254 16 KB PRG", Img(254, 1, 32), Bank(6, 3), Prg(1, 1, 0, 1), Chr8(0), H},
};

// Blocks and masks combine before the banks are compared. On board 044, block 6 starts at PRG bank
// 96 and masks with 0x1F, so R6 = 0x25 becomes 5 and maps 101; block 1 starts at 16 and masks with
// 0x0F, so 0x13 becomes 3 and maps 19. Board 045 shows 254 and 255 at power-on, but any outer
// write that leaves its PRG registers at zero applies a mask of 0x3F and turns them into 62 and
// 63. Its CHR mask is 0xFF shifted right by 15 minus the low nibble: 0x0C gives 0x1F, and 7 or
// less gives 0.
TEST(Mmc3RelativesTest, BanksMirroringAndReadsAfterWrites) {
    // Board 198 keeps R6 values below 0x50 whole and masks the others with 0x4F, so 0x50 maps 64,
    // 0x7F maps 79 and 0x9A maps 10. R7 has no such step and only wraps to the 80 banks of the
    // image, where 0x55, which is 85, maps 5. Board 249 reorders the value bits once $5000 has
    // been written with bit 1 set, and does so when a bank is written: in the row that clears the
    // bit again, page 4 keeps its reordered 8 while the next 0x80 maps 128.
    for (const BankCase& c : kCases) CheckBankCase(c);
}

// The table tests loop over whatever rows exist and would still pass if all rows of one board were
// deleted. Comparing the bank table with the separate board list covers that case.
TEST(Mmc3RelativesTest, EveryBoardHasItsImages) {
    ExpectImagesForEveryBoard(kBoards, kCases, 5);
}

// Both values are read straight after the machine is built, without a single write, so they come
// from the board's own setup. The render method can depend on the game and not just on the board:
// the same 074 image expects 3, but 4 once it carries the game value 0x37AE04A8. The IRQ type is 1
// for boards 245 and 249 and 0 in the other rows.
TEST(Mmc3RelativesTest, RenderMethodAndIrqTypeFromReset) {
    struct Row {
        ImageSpec image;
        int renderMethod;
        int irqType;
    };
    const Row rows[] = {
        {Img(95, 8, 8), 2, 0},
        {Img(74, 16, 32), 3, 0},
        {Game(Img(74, 16, 32), 0x37AE04A8), 4, 0},
        {Img(245, 64, 0), 3, 1},
        {Img(249, 32, 32), 3, 1},
        {Img(12, 8, 64), 3, 0},
    };
    for (const Row& row : rows) {
        // The trace prints the board number alone, which is 74 for two of the rows. The expected
        // render method, 3 or 4, tells them apart in a failure message.
        SCOPED_TRACE(row.image.number);
        // A new machine for each row keeps the settings of one board from showing up in the next.
        BoardMachine m(row.image);
        EXPECT_EQ(m.nes.renderMethod, row.renderMethod);
        EXPECT_EQ(m.nes.irqType, row.irqType);
    }
}

// --- Counters -----------------------------------------------------------------

const Writes kNone = {};

const IrqCase kIrqCases[] = {
    {"012 latch 4 armed on line 5: reload line, then 4", Img(12, 8, 64),
     At(5, {{0xC000, 4}, {0xC001, 0}, {0xE001, 0}}), 5, 235, kMmc3Acknowledge, Every(9, 5)},
    {"012 latch 0 never interrupts", Img(12, 8, 64), At(5, {{0xC000, 0}, {0xC001, 0}, {0xE001, 0}}),
     5, 235, kMmc3Acknowledge, {}},
    {"012 reload asked for in vertical blank counts line 0", Img(12, 8, 64),
     At(250, {{0xC000, 4}, {0xC001, 0}, {0xE001, 0}}), 250, 30, kMmc3Acknowledge, {3, 8, 13}},
    {"044 scheme A, counter 2: the second line", Img(44, 64, 128),
     At(0, {{0xC000, 2}, {0xC001, 4}, {0xE001, 0}}), 0, 14, kMmc3Acknowledge, {1, 5, 9, 13}},
    {"044 $E000 stops it", Img(44, 64, 128),
     Then(At(0, {{0xC000, 2}, {0xC001, 4}, {0xE001, 0}}), At(3, {{0xE000, 0}})), 0, 20, kNone, {1}},
    {"047 scheme A", Img(47, 16, 32), At(10, {{0xC000, 3}, {0xC001, 1}, {0xE001, 0}}), 10, 8,
     kMmc3Acknowledge, {12, 13, 14, 15, 16, 17}},
    {"045 fires once when the counter reaches 0", Img(45, 128, 128),
     At(0, {{0xC000, 3}, {0xE001, 0}}), 0, 40, kNone, {2}},
    {"045 $E001 reloads after a latch write", Img(45, 128, 128),
     At(0, {{0xC000, 3}, {0xE001, 0}}), 0, 12, kMmc3Acknowledge, {2, 5, 8, 11}},
    {"045 $C001 loads the counter", Img(45, 128, 128),
     Then(At(0, {{0xC000, 5}, {0xE001, 0}}), At(2, {{0xC000, 2}, {0xC001, 0}})), 0, 40, kNone, {3}},
    {"045 a latch right after $E000 goes to the counter", Img(45, 128, 128),
     At(0, {{0xE000, 0}, {0xC000, 4}, {0xE001, 0}}), 0, 40, kMmc3Acknowledge, {3}},
    {"045 counter 0x29 is 7 for the sevens game", Game(Img(45, 128, 128), 0xE0DD259D),
     At(0, {{0xC000, 0x29}, {0xE001, 0}}), 0, 60, kNone, {6}},
    {"045 rendering off: the counter stands", Img(45, 128, 128),
     Then(At(0, {{0xC000, 3}, {0xE001, 0}, {0x2001, 0}}), At(10, {{0x2001, 0x08}})), 0, 40, kNone, {12}},
    {"074 scheme C: once until acknowledged", Img(74, 16, 32),
     At(5, {{0xC000, 2}, {0xC001, 3}, {0xE001, 0}}), 5, 40, kNone, {7}},
    {"074 scheme C acknowledged: every latch + 1 lines", Img(74, 16, 32),
     At(5, {{0xC000, 2}, {0xC001, 3}, {0xE001, 0}}), 5, 12, kMmc3Acknowledge, {7, 11, 15}},
    {"074 line 0 takes one more off", Img(74, 16, 32),
     At(238, {{0xC000, 4}, {0xC001, 3}, {0xE001, 0}}), 238, 30, kNone, {1}},
    {"095 has no counter", Img(95, 8, 8), At(0, {{0xC000, 1}, {0xC001, 1}, {0xE001, 0}}), 0, 240,
     kNone, {}},
    {"100 scheme B, counter 2: the third line", Img(100, 16, 32),
     At(5, {{0xC000, 2}, {0xC001, 4}, {0xE001, 0}}), 5, 14, kMmc3Acknowledge, {7, 12, 17}},
    {"115 a counter write enables", Img(115, 16, 64), At(5, {{0xC001, 9}, {0xC000, 2}}), 5, 8,
     kNone, {7}},
    {"115 $E000 disables", Img(115, 16, 64), Then(At(5, {{0xC000, 2}}), At(6, {{0xE000, 0}})), 5,
     20, kNone, {}},
    {"116 counts down to 0, then raises on every line", Img(116, 16, 64),
     At(0, {{0xC001, 3}, {0xE000, 0}, {0xE001, 0}}), 0, 8, kNone, {3, 4, 5, 6, 7}},
    {"116 $E000 stops and reloads", Img(116, 16, 64),
     Then(At(0, {{0xC001, 3}, {0xE000, 0}, {0xE001, 0}}), At(5, {{0xE000, 0}, {0xE001, 0}})), 0,
     12, kNone, {3, 4, 8, 9, 10, 11}},
    {"116 raises with rendering off too, but counts only with it on", Img(116, 16, 64),
     Then(At(0, {{0xC001, 2}, {0xE000, 0}, {0xE001, 0}, {0x2001, 0}}), At(4, {{0x2001, 0x10}})), 0,
     8, kNone, {6, 7}},
    {"118 scheme B", Img(118, 16, 32), At(5, {{0xC000, 1}, {0xC001, 2}, {0xE001, 0}}), 5, 10,
     kMmc3Acknowledge, {6, 9, 12}},
    {"119 $E000 loads the counter from the latch", Img(119, 8, 8),
     At(5, {{0xC000, 9}, {0xC001, 1}, {0xE000, 0}, {0xE001, 0}}), 5, 6, kNone, {6, 8, 10}},
    {"198 has no counter", Img(198, 40, 16), At(0, {{0xC000, 1}, {0xC001, 1}, {0xE001, 0}}), 0,
     240, kNone, {}},
    {"245 scheme C", Img(245, 64, 0), At(5, {{0xC000, 2}, {0xC001, 3}, {0xE001, 0}}), 5, 12,
     kMmc3Acknowledge, {7, 11, 15}},
    {"248 every counter write starts it at 0xBE", Img(248, 16, 32),
     At(0, {{0xC000, 5}, {0xC001, 5}}), 0, 262, kNone, {190}},
    {"248 $C000 stops it; $E000 and $E001 do nothing", Img(248, 16, 32),
     Then(At(0, {{0xC001, 0}}), At(100, {{0xC000, 0}, {0xE001, 0}})), 0, 262, kNone, {}},
    {"249 scheme C at $C800", Img(249, 32, 32), At(5, {{0xC800, 2}, {0xC801, 3}, {0xE801, 0}}), 5,
     40, kNone, {7}},
    {"254 scheme C", Img(254, 16, 32), At(5, {{0xC000, 0}, {0xC001, 0}, {0xE001, 0}}), 5, 4,
     kMmc3Acknowledge, {5, 6, 7, 8}},
};

TEST(Mmc3RelativesTest, LineOfEachIrq) {
    for (const IrqCase& c : kIrqCases) CheckIrqCase(c);
}

// A raised IRQ stays until the board's acknowledging write.
TEST(Mmc3RelativesTest, AcknowledgingWrites) {
    // Each row ends with two addresses, the one whose write acknowledges the IRQ and one whose
    // write leaves it raised. They differ between boards of the same scheme, 0xE000 for 074 but
    // 0xC000 for 245, so they cannot be taken from the scheme. The setup writes use the shortest
    // count that raises: 0 for scheme C, but 1 for board 044, whose scheme A raises on the line
    // that brings the counter to 0. Board 248 has no short count, since it starts at 190 whatever
    // is written.
    const AcknowledgeCase cases[] = {
        {Img(44, 64, 128), {{0xC000, 1}, {0xE001, 0}}, 0xE000, 0xC001},
        {Img(74, 16, 32), {{0xC000, 0}, {0xE001, 0}}, 0xE000, 0xE001},
        {Img(245, 64, 0), {{0xC000, 0}, {0xE001, 0}}, 0xC000, 0xA000},
        {Img(249, 32, 32), {{0xC000, 0}, {0xE001, 0}}, 0xE801, 0xA001},
        {Img(254, 16, 32), {{0xC000, 0}, {0xE001, 0}}, 0xC001, 0x8000},
        {Img(248, 16, 32), {{0xC001, 0}}, 0xC000, 0xE000},
        {Img(116, 16, 64), {{0xE001, 0}}, 0xE000, 0xC000},
    };
    for (const AcknowledgeCase& c : cases) CheckAcknowledgeCase(c);
}

// --- State block -------------------------------------------------------------

const StateCase kStateCases[] = {
    {"012", Img(12, 8, 64),
     Bank(0x41, 0x13) + Bank(3, 0x22) + Bank(6, 4) + Bank(7, 5) +
         Writes{{0xA000, 1}, {0xA001, 0x80}, {0xC000, 9}, {0xE000, 0}, {0xE001, 0xE1},
                {0xC001, 0xC1}, {0x4101, 0x11}},
     Bytes({{0, 7}, {1, 5}, {2, 1}, {3, 0x80}, {4, 9}, {5, 0xC1}, {7, 0xE1}, {8, 4}, {9, 5},
            {11, 0x12}, {12, 4}, {13, 0x22}, {14, 6}, {15, 7}, {16, 1}, {17, 0x80}, {18, 9},
            {20, 0xFF}, {23, 1}, {27, 1}})},
    {"044", Img(44, 64, 128), Bank(6, 3) + Writes{{0xA001, 5}, {0xC000, 7}, {0xC001, 8}, {0xE001, 0}},
     Bytes({{0, 6}, {1, 3}, {3, 5}, {4, 7}, {5, 8}, {8, 3}, {9, 1}, {11, 2}, {12, 4}, {13, 5},
            {14, 6}, {15, 7}, {16, 1}, {17, 7}, {18, 8}, {19, 5}})},
    {"047", Img(47, 16, 32), Writes{{0x6000, 1}, {0xC000, 7}},
     Bytes({{4, 7}, {9, 1}, {11, 2}, {12, 4}, {13, 5}, {14, 6}, {15, 7}, {17, 7}, {19, 2}})},
    {"045", Img(45, 128, 128),
     Outer45(1, 2, 0x0F, 4) + Writes{{0x6000, 5}, {0x8000, 0xC6}, {0x8001, 9}, {0xC000, 6}},
     Bytes({{0, 5}, {1, 2}, {2, 0x0F}, {3, 4}, {5, 1}, {6, 0xC6}, {8, 58}, {9, 3}, {10, 11},
            {11, 59}, {20, 254}, {21, 1}, {22, 9}, {23, 255}, {24, 0}, {25, 1}, {26, 2}, {27, 3},
            {28, 4}, {29, 5}, {30, 6}, {31, 7}, {34, 6}, {35, 1}, {64, 5}, {68, 5}, {72, 7},
            {76, 7}, {80, 5}, {84, 5}, {88, 7}, {92, 7}})},
    {"074", Img(74, 16, 32), Bank(2, 8) + Writes{{0xC000, 3}, {0xC001, 4}, {0xE001, 0}},
     Bytes({{0, 2}, {1, 8}, {4, 3}, {5, 4}, {9, 1}, {11, 2}, {12, 8}, {13, 5}, {14, 6}, {15, 7},
            {16, 1}, {17, 3}, {18, 4}})},
    {"095", Img(95, 8, 8), Bank(6, 3) + Bank(0, 0x25),
     Bytes({{1, 3}, {2, 1}, {3, 4}, {4, 2}, {5, 4}, {6, 5}, {7, 6}, {8, 7}})},
    {"100", Img(100, 16, 32),
     Bank(0x46, 5) + Bank(0x80, 9) + Writes{{0xA000, 1}, {0xC000, 3}, {0xE001, 0}},
     Bytes({{0, 0x80}, {1, 9}, {2, 1}, {4, 3}, {9, 1}, {10, 5}, {11, 31}, {13, 1}, {14, 2},
            {15, 3}, {16, 8}, {17, 9}, {18, 6}, {19, 7}, {20, 0xFF}, {21, 3}})},
    {"115", Img(115, 16, 64),
     Bank(6, 4) + Bank(1, 9) + Writes{{0x6000, 0x83}, {0x6001, 1}, {0xC001, 5}},
     Bytes({{0, 1}, {1, 9}, {5, 5}, {8, 6}, {9, 7}, {10, 30}, {11, 31}, {13, 1}, {14, 8}, {15, 9},
            {16, 4}, {17, 5}, {18, 6}, {19, 7}, {22, 5}, {23, 0x83}, {24, 4}, {25, 1}, {26, 1}})},
    {"116", Img(116, 16, 64),
     Bank(7, 3) + Bank(2, 0x22) + Writes{{0x4100, 4}, {0xC001, 9}, {0xE001, 0}},
     Bytes({{0, 2}, {1, 0x22}, {5, 9}, {9, 3}, {10, 30}, {11, 31}, {13, 1}, {14, 2}, {15, 3},
            {16, 0x22}, {17, 5}, {18, 6}, {19, 7}, {20, 0xFF}, {22, 9}, {25, 1}, {26, 4}})},
    {"118", Img(118, 16, 32), Bank(6, 7) + Writes{{0xC000, 2}, {0xC001, 3}, {0xE001, 0}},
     Bytes({{0, 6}, {1, 7}, {4, 2}, {5, 3}, {8, 7}, {9, 1}, {11, 2}, {12, 4}, {13, 5}, {14, 6},
            {15, 7}, {16, 1}, {17, 2}, {18, 3}})},
    {"119", Img(119, 8, 8), Bank(3, 0x41) + Writes{{0xC000, 2}, {0xC001, 3}, {0xE000, 0}},
     Bytes({{0, 3}, {1, 0x41}, {4, 2}, {5, 3}, {9, 1}, {11, 2}, {12, 4}, {13, 0x41}, {14, 6},
            {15, 7}, {17, 3}, {18, 3}})},
    {"198", Img(198, 40, 16), Bank(6, 0x60) + Writes{{0xC000, 5}},
     Bytes({{0, 6}, {1, 0x60}, {4, 5}, {8, 0x40}, {9, 1}, {11, 2}, {12, 4}, {13, 5}, {14, 6},
            {15, 7}})},
    {"245", Img(245, 64, 0), Bank(0, 2) + Bank(7, 9) + Writes{{0xA000, 1}, {0xC000, 3}, {0xE001, 0}},
     Bytes({{0, 7}, {1, 9}, {2, 1}, {3, 0x40}, {4, 3}, {9, 9}, {16, 1}, {17, 3}})},
    {"248", Img(248, 16, 32), Bank(6, 3) + Writes{{0xC001, 0}},
     Bytes({{0, 6}, {1, 3}, {8, 3}, {9, 1}, {11, 2}, {12, 4}, {13, 5}, {14, 6}, {15, 7}, {16, 1},
            {17, 0xBE}, {18, 0xBE}})},
    {"249", Img(249, 32, 32),
     Writes{{0x5000, 2}} + Bank(6, 3) + Writes{{0xA001, 7}, {0xC000, 1}, {0xE001, 0}},
     Bytes({{0, 6}, {3, 7}, {4, 1}, {16, 1}, {17, 1}, {20, 1}})},
    {"254", Img(254, 16, 32), Bank(6, 3) + Writes{{0xC001, 4}, {0xE001, 0}},
     Bytes({{0, 6}, {1, 3}, {5, 4}, {8, 3}, {9, 1}, {11, 2}, {12, 4}, {13, 5}, {14, 6}, {15, 7},
            {16, 1}, {18, 4}, {20, 1}})},
};

// The pairs are a byte offset in the saved block and the value expected there. These offsets are a
// file format: moving a field breaks states already saved, even if saving and loading still agree
// with each other. Values wider than a byte are stored low byte first. The outer banks of board
// 012 are 32-bit values at 22 and 26, so 256 appears as a 1 at offsets 23 and 27.
TEST(Mmc3RelativesTest, StateBlockOffsets) {
    // Some boards save both the raw registers and the banks worked out from them. For 045, bytes
    // 20 to 23 hold 254, 1, 9 and 255, and bytes 8 to 11 hold the same after the outer registers:
    // the fourth, 4, makes the mask 0x3B and the second, 2, is added by OR, giving 58, 3, 11 and
    // 59. For 198, byte 1 keeps the written 0x60 while byte 8 holds the reduced 0x40. A change to
    // the masking therefore shows up here as well as in the bank table.
    for (const StateCase& c : kStateCases) CheckStateCase(c);
}

// The raised flag of the scheme C boards is byte 19.
TEST(Mmc3RelativesTest, RaisedFlagIsSaved) {
    // These are the four boards on scheme C. One image size serves them all, because the test
    // looks only at the counter and not at the banks.
    for (int number : {74, 245, 249, 254}) {
        SCOPED_TRACE(number);
        BoardMachine m(Img(number, 16, 32));
        // Counter 0 makes the very next line raise. The latch of 9 differs from it, so the reload
        // that follows can be recognized in the saved block.
        Play(m, {{0xC000, 0}, {0xC001, 9}, {0xE001, 0}});
        // Exactly one line is run, and without acknowledging writes, so the state is saved while
        // the IRQ is still pending.
        EXPECT_EQ(RunLines(m, {}, 5, 1, {}), std::vector<int>{5});
        const MapperStateBlock b = Saved(m);
        // The flag is stored as 0xFF and not as 1. The check of byte 17 below shows that the
        // counter was already reloaded from the latch when the line raised.
        EXPECT_EQ(b.bytes[19], 0xFF);
        EXPECT_EQ(b.bytes[17], 9);
        // Loaded back, the flag still holds the counter until acknowledged.
        BoardMachine loaded(Img(number, 16, 32));
        // A second machine takes the block, so nothing it does from here on can come from having
        // played the writes itself.
        LoadMapperState(*loaded.board, b);
        for (BoardMachine* x : {&m, &loaded}) EXPECT_EQ(RunLines(*x, {}, 6, 30, {}), std::vector<int>{});
    }
}

TEST(Mmc3RelativesTest, Board116KeepsANegativeCounter) {
    // The count runs on below zero while the IRQ is disabled, so the lines of this loop raise
    // nothing. They are run one at a time from 0 to 239, a full frame of 240 and then 60 more, so
    // that each of the 300 falls on a drawn line and takes one off.
    BoardMachine m(Img(116, 16, 64));
    // Power-on: counter 0, disabled; 300 drawn lines take it to -300.
    for (int frame = 0, n = 0; n < 300; frame++)
        for (int line = 0; line < 240 && n < 300; line++, n++) RunLines(m, {}, line, 1, {});
    const MapperStateBlock b = Saved(m);
    // The low byte of -300 is 0xD4. Taken alone it no longer tells how far below zero the counter
    // is, so the rest of the value has to be saved too; it lies in bytes 27 to 29, apart from this
    // one, where it does not move the older fields.
    EXPECT_EQ(b.bytes[21], static_cast<uint8_t>(-300));

    BoardMachine loaded(Img(116, 16, 64));
    LoadMapperState(*loaded.board, b);
    // Enabled without reloading, the counter is below zero: the very next
    // line raises, as on the machine that kept running.
    for (BoardMachine* x : {&m, &loaded}) {
        // $E000 must not be written first, as the usual pair of writes would do: on this board it
        // reloads the counter, and the negative value under test would be gone.
        x->Write(0xE001, 0);
        // Without acknowledgement a counter at or below zero raises on each line, hence three
        // lines in a row. The parentheses around the vector are needed because the preprocessor
        // would otherwise split the macro's arguments at the commas inside the braces.
        EXPECT_EQ(RunLines(*x, {}, 0, 3, {}), (std::vector<int>{0, 1, 2}));
    }
    // A state written without the upper bytes loads its low byte, as before.
    MapperStateBlock old = b;
    // Clearing these three bytes leaves byte 21 as the only part of the counter in the block,
    // which is how a block looks that was written before the upper bytes had a place.
    for (int i = 27; i < 30; i++) old.bytes[i] = 0;
    LoadMapperState(*loaded.board, old);
    EXPECT_EQ(RunLines(loaded, {}, 0, 3, {}), std::vector<int>{});
}

// Board 254 reads its RAM plainly once the game has written $8000; a state
// saved after that must load back the same way.
TEST(Mmc3RelativesTest, Board254StaysOpenAfterALoad) {
    BoardMachine m(Img(254, 16, 32));
    // The order of the two writes does not affect the stored byte: the inversion is applied when
    // RAM is read, so 0x42 lies in RAM unchanged and only the later $8000 write decides how it
    // reads.
    Play(m, {{0x6000, 0x42}, {0x8000, 0}});
    const MapperStateBlock b = Saved(m);
    // The reset closes the board again but keeps the RAM, so the next read gives 0x42 with bit 0
    // inverted, 0x43. This step is what gives the last check its meaning: without it the machine
    // would still be open from the write above, and a load that restored nothing would pass.
    m.board->Reset();
    EXPECT_EQ(m.Read(0x6000), 0x43);
    LoadMapperState(*m.board, b);
    // No write to $8000 has happened since the reset, so the plain value can come only from the
    // loaded block.
    EXPECT_EQ(m.Read(0x6000), 0x42);
}

// Board 012's outer banks are 0 or 256; a block from a file with any other
// value must neither overflow the sum of the banks nor select some other one.
TEST(Mmc3RelativesTest, Board012LoadsOnlyTheOuterBankBit) {
    BoardMachine m(Img(12, 8, 64));
    // The block is taken from a fresh machine so that everything except the two outer banks is
    // valid, and the result depends on those two fields alone.
    MapperStateBlock b = Saved(m);
    b.Put32(22, 0x7FFFFFFF);  // pages 0-3: bit 8 set, with every other bit
    b.Put32(26, 0xFFFFFEFF);  // pages 4-7: bit 8 clear, with every other bit
    LoadMapperState(*m.board, b);
    // A bank write after the load makes the board add its outer banks to the registers once more.
    // With 0x7FFFFFFF kept as it was, adding even register value 1 for page 1 would overflow a
    // signed 32-bit sum.
    Play(m, Bank(2, 9));
    // Pages 0-3 carry 256 because bit 8 was set in the first value. Pages 4-7 carry nothing
    // because it was clear in the second, so page 4 shows the plain 9 just written to R2.
    const int expected[8] = {256, 257, 258, 259, 9, 5, 6, 7};
    for (int page = 0; page < 8; page++) EXPECT_EQ(m.ChrAt(page), expected[page]) << page;
    // Saving again shows that the reduction was made to the board's own registers and not just to
    // the mapped pages, so the odd bits do not travel on into the next state file.
    const MapperStateBlock again = Saved(m);
    EXPECT_EQ(again.Get32(22), 256u);
    EXPECT_EQ(again.Get32(26), 0u);
}

TEST(Mmc3RelativesTest, Board198RamOutlivesAHardReset) {
    BoardMachine m(Img(198, 40, 16));
    // The value differs from the 0 that untouched bytes of this RAM read as in the 198 rows of the
    // bank table, so a reset that cleared the RAM would be noticed.
    m.Write(0x6010, 0x5A);
    // The board is reset directly and the machine is not rebuilt, since a new machine would start
    // with new RAM and prove nothing about the reset.
    m.board->Reset();
    EXPECT_EQ(m.Read(0x6010), 0x5A);
}

// --- Going on from a loaded state ------------------------------------------

TEST(Mmc3RelativesTest, ARunGoesOnIdenticallyFromALoadedState) {
    // These eight ports are used for every board, even those that ignore some of them, such as
    // 095, which has no register from $A000 up. A write without effect has to remain without
    // effect after a load too.
    const std::vector<uint16_t> mmc3 = {0x8000, 0x8001, 0xA000, 0xA001,
                                        0xC000, 0xC001, 0xE000, 0xE001};
    // The first two addresses are also the override and outer CHR registers of board 115, and
    // $7FFF is the far end of the RAM that board 254 reads inverted until it is opened.
    const std::vector<uint16_t> ram = {0x6000, 0x6001, 0x7FFF};
    struct Row {
        ImageSpec image;
        std::vector<uint16_t> more;  // the board's own ports besides the eight
    };
    // Games that change how a board decodes or counts have rows of their own, like the 047
    // cartridge that takes its block from bits 1-2 and the 045 game with the special counter
    // value, because the loaded machine must behave as the same variant. Board 100 lists $8000 and
    // $8001 a second time, so they appear twice in its joined port list.
    const Row rows[] = {
        {Img(12, 8, 64), {0x4101, 0x5FFF, 0x6000}},
        {Img(44, 64, 128), {0x6000}},
        {Game(Img(47, 16, 32), 0x7EEF434C), {0x6000}},
        {Img(45, 128, 128), {0x6000, 0x4100}},
        {Game(Img(45, 128, 128), 0xE0DD259D), {0x6000}},
        {Img(74, 16, 32), ram},
        {Img(95, 8, 8), {}},
        {Img(100, 16, 32), {0x8000, 0x8001}},
        {Img(115, 16, 64), ram},
        {Img(116, 16, 64), {0x4100, 0x6100}},
        {Img(118, 16, 32), {}},
        {Img(119, 8, 8), {}},
        {Img(198, 40, 16), {}},
        {Img(245, 64, 0), {0x8800, 0x8801}},
        {Img(248, 16, 32), {0x6000, 0x7000}},
        {Img(249, 32, 32), {0x5000, 0x8801, 0xC801, 0x6000}},
        {Img(254, 16, 32), ram},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.image.number);
        const std::vector<uint16_t> ports = Then(mmc3, row.more);
        // The seeds are fixed, so a failure comes back on every run. The trace above names the
        // board but not the seed.
        for (uint32_t seed = 1; seed <= 2; seed++) {
            // The machine is built inside the seed loop, so the second seed starts from power-on
            // and not from wherever the first one ended.
            BoardMachine m(row.image);
            // Going through every port first ensures that no register is left out by chance before
            // the state is taken; the 300 random steps then mix the order in which they are
            // written.
            const Steps before = Then(EveryPort(ports, seed), Traffic(ports, 300, seed));
            // The seed for the steps after the load is 11 or 12, never one of those used before
            // it. Repeating the earlier sequence could write the same values again and hide a
            // register that was not restored.
            ExpectContinuesAfterReload(m, before, Traffic(ports, 400, seed + 10));
        }
    }
}

}  // namespace
