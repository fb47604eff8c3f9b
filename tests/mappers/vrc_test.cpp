// The Konami VRC boards 021, 023, 024, 025, 026, 073 and 085: bank placement
// through each board's address wiring, mirroring, the interrupt counter with
// each prescaler (tick times, the line an IRQ comes on, acknowledge and
// reload rules), the per-game rows, the sound-register writes handed to the
// sound unit, and the state blocks.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/apu.h"
#include "core/cpu.h"
#include "core/memory_map.h"
#include "tests/mappers/board_cases.h"

namespace {

using namespace board_test;

// 128 KB PRG (n = 16), 128 KB CHR; 256 KB PRG (n = 32), 256 KB CHR.
ImageSpec K128(int number, uint8_t flags6 = 0) { return Img(number, 8, 16, flags6); }
// n counts 8 KB PRG banks, so power-on leaves banks n - 2 and n - 1 at $C000 and $E000: 30 and 31
// here, 14 and 15 with K128. The 256 CHR banks of 1 KB also let an eight-bit number such as 0xE7
// come out without wrapping. Bit 0 of flags6 makes the board start with vertical mirroring instead
// of horizontal.
ImageSpec K256(int number, uint8_t flags6 = 0) { return Img(number, 16, 32, flags6); }
// 16 KB PRG and no CHR-ROM.
ImageSpec Small(int number) { return Img(number, 1, 0); }

// Pattern pages 0 to 7 on CHR-ROM banks 0 to 7, the view expected until a CHR register is written.
// Rows that move one page patch this with WithPage, so the other seven stay part of the
// expectation.
const ChrView kChr0 = Chr8(0);
// The same eight pages taken from CHR-RAM, for images that carry no CHR-ROM.
const ChrView kRam0 = Ram(Chr8(0));

// On this board the swap bit only decides where the next $8000 write lands; banks already in place
// stay. In the "swap off again" row 5 goes to $C000 while the swap is on, and remains there when 7
// later goes to $8000. A CHR number is built from two nibble writes, and the nibble not written
// keeps its power-on value: 0xF to the high half of page 7 gives 0xF7 = 247, and 247 % 128 = 119.
TEST(Mapper021Test, Banks) {
    // A row gives a name, the image, the writes made from power-on, then the expected 8 KB banks
    // at $8000, $A000, $C000 and $E000, the CHR view and the mirroring. Rows that expect
    // horizontal after a mirroring write start from a vertical image (flags6 = 1), because an
    // ignored write would otherwise give the same answer. A 16 KB image has two banks, so its last
    // two are 0 and 1.
    CheckBankCases({
        {"power-on", K128(21), {}, Prg(0, 1, 14, 15), kChr0, H},
        {"$8000", K128(21), {{0x8000, 5}}, Prg(5, 1, 14, 15), kChr0, H},
        {"PRG wraps in the image", K128(21), {{0x8000, 0x13}}, Prg(3, 1, 14, 15), kChr0, H},
        {"$9002 swap, then $8000 goes to $C000", K128(21), {{0x9002, 2}, {0x8000, 5}},
         Prg(0, 1, 5, 15), kChr0, H},
        {"$9080 is the swap register too", K128(21), {{0x9080, 2}, {0x8000, 5}},
         Prg(0, 1, 5, 15), kChr0, H},
        {"the swap moves nothing until the next $8000", K128(21), {{0x8000, 5}, {0x9002, 2}},
         Prg(5, 1, 14, 15), kChr0, H},
        {"swap off again", K128(21), {{0x9002, 2}, {0x8000, 5}, {0x9002, 0}, {0x8000, 7}},
         Prg(7, 1, 5, 15), kChr0, H},
        {"$8004 is ignored", K128(21), {{0x8004, 5}}, Prg(0, 1, 14, 15), kChr0, H},
        {"$A000; $A001 ignored", K128(21), {{0xA000, 9}, {0xA001, 3}}, Prg(0, 9, 14, 15), kChr0,
         H},
        {"mirroring 0 vertical", K128(21), {{0x9000, 0}}, Prg(0, 1, 14, 15), kChr0, V},
        {"mirroring 1 horizontal", K128(21, 0x01), {{0x9000, 1}}, Prg(0, 1, 14, 15), kChr0, H},
        {"mirroring 2 single low", K128(21), {{0x9000, 2}}, Prg(0, 1, 14, 15), kChr0, L1},
        {"mirroring takes data & 3", K128(21), {{0x9000, 7}}, Prg(0, 1, 14, 15), kChr0, H1},
        {"$9001 and $9004 are nothing", K128(21), {{0x9001, 3}, {0x9004, 3}}, Prg(0, 1, 14, 15),
         kChr0, H},
        {"CHR 0 low then high (A1)", K128(21), {{0xB000, 5}, {0xB002, 1}}, Prg(0, 1, 14, 15),
         WithPage(kChr0, 0, 0x15), H},
        {"CHR 0 high at $B040 (A6) keeps the low nibble", K128(21), {{0xB040, 2}},
         Prg(0, 1, 14, 15), WithPage(kChr0, 0, 0x20), H},
        {"CHR 1 low at $B001, $B004, $B080", K128(21), {{0xB001, 9}, {0xB004, 8}, {0xB080, 7}},
         Prg(0, 1, 14, 15), WithPage(kChr0, 1, 7), H},
        {"CHR 1 high at $B003, $B006, $B0C0", K128(21), {{0xB003, 1}, {0xB006, 2}, {0xB0C0, 3}},
         Prg(0, 1, 14, 15), WithPage(kChr0, 1, 0x31), H},
        {"groups $C000-$E000", K128(21),
         {{0xC000, 9}, {0xC002, 0}, {0xD001, 1}, {0xD003, 1}, {0xE000, 2}, {0xE006, 4}},
         Prg(0, 1, 14, 15), ChrBanks({0, 1, 9, 3, 4, 0x11, 2, 0x47}), H},
        {"CHR wraps in the image", K128(21), {{0xE0C0, 0xF}}, Prg(0, 1, 14, 15),
         WithPage(kChr0, 7, 0xF7 % 128), H},
        {"$B008 is nothing", K128(21), {{0xB008, 5}}, Prg(0, 1, 14, 15), kChr0, H},
        {"16 KB, no CHR-ROM: power-on", Small(21), {}, Prg(0, 1, 0, 1), kRam0, H},
        {"16 KB, no CHR-ROM: a CHR write keeps CHR-RAM", Small(21), {{0xB000, 3}},
         Prg(0, 1, 0, 1), kRam0, H},
    });
}

// The swap register keeps bit 1 alone: 0xFD has that bit clear, so the following 5 still goes to
// $8000. Mirroring differs from board 021, which takes data & 3; here 0xFF changes nothing and the
// vertical start survives. $B001 and $B004 both reach the high nibble of CHR 0, and $B002 and
// $B008 both reach the low nibble of CHR 1.
TEST(Mapper023Test, Banks) {
    // This CRC picks a row in which the board looks at address lines A2 and A3 alone below the top
    // four bits. $8FF3 then falls on $8000 and $B00D on $B00C, and addresses that do nothing under
    // the full mask, such as $B040, become live.
    const ImageSpec masked = Game(K256(23), 0x93794634);
    CheckBankCases({
        {"power-on", K256(23), {}, Prg(0, 1, 30, 31), kChr0, H},
        {"$8000-$800C", K256(23), {{0x800C, 6}}, Prg(6, 1, 30, 31), kChr0, H},
        {"$8001 is nothing with the full mask", K256(23), {{0x8001, 6}}, Prg(0, 1, 30, 31),
         kChr0, H},
        {"$9008 = 2 swaps", K256(23), {{0x9008, 2}, {0x8000, 5}}, Prg(0, 1, 5, 31), kChr0, H},
        {"$9008 keeps only bit 1", K256(23), {{0x9008, 0xFD}, {0x8000, 5}}, Prg(5, 1, 30, 31),
         kChr0, H},
        {"$A000-$A00C", K256(23), {{0xA00C, 9}}, Prg(0, 9, 30, 31), kChr0, H},
        {"mirroring", K256(23, 0x01), {{0x9000, 1}}, Prg(0, 1, 30, 31), kChr0, H},
        {"mirroring 0xFF is ignored", K256(23, 0x01), {{0x9000, 0xFF}}, Prg(0, 1, 30, 31), kChr0,
         V},
        {"CHR 0 low, high at $B001", K256(23), {{0xB000, 5}, {0xB001, 1}}, Prg(0, 1, 30, 31),
         WithPage(kChr0, 0, 0x15), H},
        {"CHR 0 high at $B004", K256(23), {{0xB004, 2}}, Prg(0, 1, 30, 31), WithPage(kChr0, 0, 0x20),
         H},
        {"CHR 1 low at $B002 and $B008, high at $B00C", K256(23),
         {{0xB002, 9}, {0xB008, 8}, {0xB00C, 1}}, Prg(0, 1, 30, 31), WithPage(kChr0, 1, 0x18), H},
        {"CHR 1 high at $B003", K256(23), {{0xB003, 2}}, Prg(0, 1, 30, 31), WithPage(kChr0, 1, 0x21),
         H},
        {"$E00C: CHR 7", K256(23), {{0xE00C, 0xE}}, Prg(0, 1, 30, 31), WithPage(kChr0, 7, 0xE7), H},
        {"$B040 and $B005 are nothing with the full mask", K256(23), {{0xB040, 5}, {0xB005, 5}},
         Prg(0, 1, 30, 31), kChr0, H},
        {"masked game: $B040 is $B000", masked, {{0xB040, 5}}, Prg(0, 1, 30, 31),
         WithPage(kChr0, 0, 5), H},
        {"masked game: $B001 is $B000", masked, {{0xB001, 6}}, Prg(0, 1, 30, 31),
         WithPage(kChr0, 0, 6), H},
        {"masked game: $B00D is $B00C", masked, {{0xB00D, 1}}, Prg(0, 1, 30, 31),
         WithPage(kChr0, 1, 0x11), H},
        {"masked game: $8FF3 is $8000", masked, {{0x8FF3, 4}}, Prg(4, 1, 30, 31), kChr0, H},
        {"16 KB, no CHR-ROM keeps CHR-RAM", Small(23), {{0xB000, 3}}, Prg(0, 1, 0, 1), kRam0, H},
    });
}

// Unlike board 021, a change of the swap bit exchanges the two bank registers at once. With 3 at
// $8000 and 14 at $C000, $9001 = 2 gives 14 and 3; writing 2 or 6 afterwards leaves bit 1 as it
// was, so there is no second exchange. The CHR registers start at 0 although pages 0 to 7 are
// mapped at power-on, so a lone high nibble of 2 for CHR 1 gives 0x20 here, where board 023 gives
// 0x21.
TEST(Mapper025Test, Banks) {
    CheckBankCases({
        {"power-on: $C000 register is last - 1", K128(25), {}, Prg(0, 1, 14, 15), kChr0, H},
        {"$8000-$8FFF", K128(25), {{0x8FFF, 3}}, Prg(3, 1, 14, 15), kChr0, H},
        {"$9001 = 2 exchanges $8000 and $C000", K128(25), {{0x8000, 3}, {0x9001, 2}},
         Prg(14, 1, 3, 15), kChr0, H},
        {"$9001 = 2 again changes nothing", K128(25), {{0x8000, 3}, {0x9001, 2}, {0x9001, 2}},
         Prg(14, 1, 3, 15), kChr0, H},
        {"only bit 1 of the swap register counts", K128(25), {{0x8000, 3}, {0x9001, 2}, {0x9001, 6}},
         Prg(14, 1, 3, 15), kChr0, H},
        {"$9004 is the swap register too", K128(25), {{0x8000, 3}, {0x9004, 6}},
         Prg(14, 1, 3, 15), kChr0, H},
        {"swapped: $8000 writes the $C000 bank", K128(25), {{0x9001, 2}, {0x8000, 5}},
         Prg(14, 1, 5, 15), kChr0, H},
        {"swap off exchanges back", K128(25), {{0x9001, 2}, {0x8000, 5}, {0x9001, 0}},
         Prg(5, 1, 14, 15), kChr0, H},
        {"$9002 is nothing", K128(25), {{0x8000, 3}, {0x9002, 2}}, Prg(3, 1, 14, 15), kChr0, H},
        {"$A000-$AFFF", K128(25), {{0xAFFF, 7}}, Prg(0, 7, 14, 15), kChr0, H},
        {"mirroring", K128(25, 0x01), {{0x9000, 1}}, Prg(0, 1, 14, 15), kChr0, H},
        {"CHR registers start at 0: a high nibble alone", K128(25), {{0xB008, 1}},
         Prg(0, 1, 14, 15), WithPage(kChr0, 0, 0x10), H},
        {"CHR 0 high at $B002", K128(25), {{0xB000, 5}, {0xB002, 2}}, Prg(0, 1, 14, 15),
         WithPage(kChr0, 0, 0x25), H},
        {"CHR 1 low at $B001 and $B004, high at $B003", K128(25),
         {{0xB001, 9}, {0xB004, 3}, {0xB003, 1}}, Prg(0, 1, 14, 15), WithPage(kChr0, 1, 0x13), H},
        {"CHR 1 high at $B00C", K128(25), {{0xB00C, 2}}, Prg(0, 1, 14, 15), WithPage(kChr0, 1, 0x20),
         H},
        {"$E000: CHR 6, $E00C: CHR 7", K128(25), {{0xE000, 4}, {0xE00C, 3}}, Prg(0, 1, 14, 15),
         ChrBanks({0, 1, 2, 3, 4, 5, 4, 0x30}), H},
        {"16 KB, no CHR-ROM keeps CHR-RAM", Small(25), {}, Prg(0, 1, 0, 1), kRam0, H},
    });
}

// $8000 selects 16 KB, so data 3 becomes the 8 KB pair 6 and 7, while $C000 takes an 8 KB number
// as it is. Board 026 exchanges A0 and A1 before decoding: $D001 sets page 2 and $D002 sets page
// 1, while addresses ending in 0 or 3 are unaffected.
TEST(Mapper024And026Test, Banks) {
    // Board 024 takes mirroring from bits 2 and 3 whatever the other bits hold: 0xF8 has binary 10
    // there, which is single low. Board 026 matches whole values with bit 7 left out, so 0xA0 acts
    // like 0x20, while 0x00 and 0x04 match nothing and the mirroring stays as the header set it.
    CheckBankCases({
        {"024 power-on", K256(24), {}, Prg(0, 1, 30, 31), kChr0, H},
        {"024 $8000 16 KB", K256(24), {{0x8000, 3}}, Prg(6, 7, 30, 31), kChr0, H},
        {"024 $8FFC is $8000", K256(24), {{0x8FFC, 3}}, Prg(6, 7, 30, 31), kChr0, H},
        {"024 $8001 is nothing", K256(24), {{0x8001, 3}}, Prg(0, 1, 30, 31), kChr0, H},
        {"024 $C000 8 KB", K256(24), {{0xC000, 9}}, Prg(0, 1, 9, 31), kChr0, H},
        {"024 CHR", K256(24), {{0xD000, 10}, {0xD003, 13}, {0xE000, 20}, {0xE003, 23}},
         Prg(0, 1, 30, 31), ChrBanks({10, 1, 2, 13, 20, 5, 6, 23}), H},
        {"024 $B003 bits 2-3: 0 vertical", K256(24), {{0xB003, 0x00}}, Prg(0, 1, 30, 31), kChr0,
         V},
        {"024 1 horizontal", K256(24, 0x01), {{0xB003, 0x04}}, Prg(0, 1, 30, 31), kChr0, H},
        {"024 2 single low", K256(24), {{0xB003, 0xF8}}, Prg(0, 1, 30, 31), kChr0, L1},
        {"024 3 single high", K256(24), {{0xB003, 0x0C}}, Prg(0, 1, 30, 31), kChr0, H1},
        {"024 16 KB, no CHR-ROM", Small(24), {}, Prg(0, 1, 0, 1), kRam0, H},

        {"026 power-on", K256(26), {}, Prg(0, 1, 30, 31), kChr0, H},
        {"026 $8000", K256(26), {{0x8000, 3}}, Prg(6, 7, 30, 31), kChr0, H},
        {"026 A0 and A1 crossed", K256(26), {{0xD001, 10}, {0xD002, 11}, {0xE003, 20}},
         Prg(0, 1, 30, 31), ChrBanks({0, 11, 10, 3, 4, 5, 6, 20}), H},
        {"026 $B003 0x20 vertical", K256(26), {{0xB003, 0x20}}, Prg(0, 1, 30, 31), kChr0, V},
        {"026 0x24 horizontal", K256(26, 0x01), {{0xB003, 0x24}}, Prg(0, 1, 30, 31), kChr0, H},
        {"026 0x28 single low", K256(26), {{0xB003, 0x28}}, Prg(0, 1, 30, 31), kChr0, L1},
        {"026 0x2C single high", K256(26), {{0xB003, 0x2C}}, Prg(0, 1, 30, 31), kChr0, H1},
        {"026 0x08 single high", K256(26), {{0xB003, 0x08}}, Prg(0, 1, 30, 31), kChr0, H1},
        {"026 bit 7 is not looked at", K256(26), {{0xB003, 0xA0}}, Prg(0, 1, 30, 31), kChr0, V},
        {"026 0x00 is ignored", K256(26), {{0xB003, 0x00}}, Prg(0, 1, 30, 31), kChr0, H},
        {"026 0x04 is ignored", K256(26, 0x01), {{0xB003, 0x04}}, Prg(0, 1, 30, 31), kChr0, V},
        {"026 16 KB, no CHR-ROM", Small(26), {}, Prg(0, 1, 0, 1), kRam0, H},
    });
}

// This board has one bank register, at $F000 exactly, and no CHR or mirroring registers, so the
// CHR view stays at CHR-RAM pages 0 to 7. On the 16 KB image data 1 asks for banks 2 and 3, which
// wrap to 0 and 1.
TEST(Mapper073Test, Banks) {
    const ImageSpec k = Img(73, 8, 0);
    CheckBankCases({
        {"power-on", k, {}, Prg(0, 1, 14, 15), kRam0, H},
        {"$F000 16 KB", k, {{0xF000, 3}}, Prg(6, 7, 14, 15), kRam0, H},
        {"only $F000 exactly", k, {{0xF001, 3}, {0xE000, 3}}, Prg(0, 1, 14, 15), kRam0, H},
        {"the counter registers map nothing", k,
         {{0x8000, 3}, {0x9000, 3}, {0xA000, 3}, {0xB000, 3}, {0xC000, 3}, {0xD000, 3}},
         Prg(0, 1, 14, 15), kRam0, H},
        {"16 KB", Small(73), {{0xF000, 1}}, Prg(0, 1, 0, 1), kRam0, H},
    });
}

// Address bits outside 0xF038 are dropped before decoding. A second register of a pair answers at
// A3 or at A4 but not at both together, which is why $8008 and $8010 work and $8018 does not.
TEST(Mapper085Test, Banks) {
    // 512 KB of PRG, so there are 64 banks of 8 KB and the fixed last one is 63.
    const ImageSpec k = Img(85, 32, 16);
    // Without CHR-ROM the CHR registers of this board still work, selecting among 32 banks of
    // CHR-RAM: 0x21 is 33, which wraps to bank 1. The ROM-based boards 021 and 023 ignore such
    // writes on an image without CHR-ROM.
    const ImageSpec ram = Img(85, 32, 0);
    CheckBankCases({
        {"power-on", k, {}, Prg(0, 1, 62, 63), kChr0, H},
        {"PRG at $8000, $8008, $9000", k, {{0x8000, 5}, {0x8008, 6}, {0x9000, 9}},
         Prg(5, 6, 9, 63), kChr0, H},
        {"$8010 is $8008", k, {{0x8010, 7}}, Prg(0, 7, 62, 63), kChr0, H},
        {"$8018 and $9008 are nothing", k, {{0x8018, 7}, {0x9008, 7}}, Prg(0, 1, 62, 63), kChr0,
         H},
        {"mask 0xF038: $8FC7 is $8000", k, {{0x8FC7, 4}}, Prg(4, 1, 62, 63), kChr0, H},
        {"CHR", k, {{0xA000, 10}, {0xA008, 11}, {0xB010, 13}, {0xC000, 14}, {0xD008, 17}},
         Prg(0, 1, 62, 63), ChrBanks({10, 11, 2, 13, 14, 5, 6, 17}), H},
        {"$A018 is nothing", k, {{0xA018, 10}}, Prg(0, 1, 62, 63), kChr0, H},
        {"no CHR-ROM: CHR-RAM banks of 32", ram, {{0xA000, 3}, {0xD010, 0x21}}, Prg(0, 1, 62, 63),
         Ram(ChrBanks({3, 1, 2, 3, 4, 5, 6, 1})), H},
        {"mirroring $E000", k, {{0xE000, 0}}, Prg(0, 1, 62, 63), kChr0, V},
        {"mirroring single high", k, {{0xE000, 0xFF}}, Prg(0, 1, 62, 63), kChr0, H1},
        {"$E010 is the latch, not mirroring", k, {{0xE010, 0}}, Prg(0, 1, 62, 63), kChr0, H},
        {"16 KB, no CHR-ROM", Small(85), {{0xA000, 2}}, Prg(0, 1, 0, 1), WithPage(kRam0, 0, kChrRam + 2),
         H},
    });
}

// $4100-$7FFF keep the base behaviour: work RAM at $6000, open bus below.
TEST(VrcBoardsTest, CartSpaceIsWorkRam) {
    for (int number : {21, 23, 24, 25, 26, 73, 85}) {
        SCOPED_TRACE(number);
        // A new machine for each board keeps the mapper state of one pass out of the next.
        BoardMachine m(K128(number));
        m.Write(0x6123, 0x5A);
        m.Write(0x7FFF, 0xA5);
        EXPECT_EQ(m.Read(0x6123), 0x5A);
        EXPECT_EQ(m.Read(0x7FFF), 0xA5);
        // Looking at the array itself shows that $6123 lands at offset 0x0123 of work RAM, which
        // reading back through the bus alone would not tell.
        EXPECT_EQ(MemoryMap::workRam[0x0123], 0x5A);
        m.Write(0x5000, 0x11);
        // The 0x11 just written is not stored. The read gives the high byte of the address, 0x50,
        // as open bus does.
        EXPECT_EQ(m.Read(0x5000), 0x50);
    }
}

// --- The interrupt counter --------------------------------------------------

// How each board's counter is reached, and where its block keeps it.
struct IrqBoard {
    const char* name;
    ImageSpec image;
    Writes latch;     // latch = the data of the write(s), given as {addr, 0}
    // Bit 1 of the data written here turns counting on and reloads the counter from the latch. Bit
    // 0 is what the acknowledge later uses to decide whether counting goes on.
    uint16_t control;
    uint16_t acknowledge;
    // This and the next two are byte offsets into the MapperStateBlock that Saved returns. They
    // have to follow the layouts checked in StateBlockLayouts.
    int controlByte;
    int counterByte;
    // First of four bytes, low byte first, read with Get32. The value can be negative on board
    // 021, which counts down.
    int prescalerByte;
};

// Fills the board's latch template with a value, working on a copy so the shared table keeps its
// zero data. Boards with one latch port get the whole byte; the others get the low nibble first
// and the high nibble second, so 0xC3 becomes 3 and then 0xC. A template must therefore hold
// either one write or two.
Writes Latch(const IrqBoard& b, uint8_t value) {
    Writes w = b.latch;
    if (w.size() == 1) {
        w[0].data = value;
    } else {
        w[0].data = value & 0x0F;
        w[1].data = value >> 4;
    }
    return w;
}

// Several boards appear twice, once for each set of address lines that reaches the same registers:
// board 021 through A1/A2 or A6/A7, board 025 through A0/A1 or A2/A3, board 085 through A3 or A4.
// The byte offsets are the same in both entries because the wiring does not change the state.
const IrqBoard kIrqBoards[] = {
    {"021", K128(21), {{0xF000, 0}, {0xF002, 0}}, 0xF004, 0xF003, 9, 10, 12},
    {"021 at A6/A7", K128(21), {{0xF000, 0}, {0xF040, 0}}, 0xF080, 0xF0C0, 9, 10, 12},
    {"023", K128(23), {{0xF000, 0}, {0xF004, 0}}, 0xF008, 0xF00C, 9, 10, 12},
    {"025", K128(25), {{0xF000, 0}, {0xF002, 0}}, 0xF001, 0xF003, 11, 14, 15},
    {"025 at A2/A3", K128(25), {{0xF000, 0}, {0xF008, 0}}, 0xF004, 0xF00C, 11, 14, 15},
    {"024", K128(24), {{0xF000, 0}}, 0xF001, 0xF002, 0, 1, 3},
    {"026 (A0 and A1 crossed)", K128(26), {{0xF000, 0}}, 0xF002, 0xF001, 0, 1, 3},
    {"085", K128(85), {{0xE008, 0}}, 0xF000, 0xF008, 0, 1, 4},
    {"085 at A4", K128(85), {{0xE010, 0}}, 0xF000, 0xF010, 0, 1, 4},
};

// Finds an entry by its exact name, so a name in a test's row must match the table letter for
// letter. The reference points into the static table and stays valid for the whole run.
const IrqBoard& Board(const char* name) {
    for (const IrqBoard& b : kIrqBoards)
        if (std::string(b.name) == name) return b;
    // An unknown name ends the test with an exception instead of letting it go on with the wrong
    // board.
    throw std::runtime_error(name);
}

// The order matters: the control write is what copies the latch into the counter, and a latch
// write by itself does not reload it. Written the other way round, the counter would start from
// the old latch.
void Arm(BoardMachine& m, const IrqBoard& b, uint8_t latch, uint8_t control) {
    Play(m, Latch(b, latch));
    m.Write(b.control, control);
}

// With latch 0xFF every tick fires: the tick times of each prescaler.
TEST(VrcIrqTest, TickTimesOfEachPrescaler) {
    // The expected cycles, counted from 1, are period multiples rounded up. For board 023 a tick
    // is due when three times the cycle count reaches a multiple of 341: 341 / 3 gives 114, 682 /
    // 3 gives 228, and 1023 / 3 is exactly 341. Board 085 does the same with 455 / 4, which comes
    // out even at the fourth tick, 1820 / 4 = 455.
    struct Row {
        const char* board;
        std::vector<int> ticks;
    };
    const std::vector<int> k114 = {114, 228, 342, 456};
    const Row rows[] = {
        {"021", {1, 115, 229, 343}},           // counts down: the first cycle passes below 0
        {"021 at A6/A7", {1, 115, 229, 343}},
        {"023", {114, 228, 341, 455}},         // 341 thirds of a cycle
        {"025", {114, 228, 341, 455}},
        {"025 at A2/A3", {114, 228, 341, 455}},
        {"024", k114},
        {"026 (A0 and A1 crossed)", k114},
        {"085", {114, 228, 342, 455}},         // 455 quarters of a cycle
        {"085 at A4", {114, 228, 342, 455}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.board);
        const IrqBoard& b = Board(row.board);
        BoardMachine m(b.image);
        // Starting from 0xFF, a single tick overflows the counter, raises the IRQ and reloads
        // 0xFF, so the IRQ times are the tick times.
        Arm(m, b, 0xFF, 2);
        EXPECT_EQ(FireCycles(m, 456), row.ticks);
    }
}

// One long call (a sprite DMA stall): the boards that compare once tick
// once; the boards that loop tick for every period in it.
TEST(VrcIrqTest, LongStallTicks) {
    // For the looping boards 514 cycles are 1542 thirds, which hold four periods of 341, or 2056
    // quarters, which hold four of 455. Board 024 takes one period of 114 off and keeps the other
    // 400 cycles in its prescaler.
    struct Row {
        const char* board;
        int ticks;
    };
    const Row rows[] = {{"021", 1}, {"024", 1}, {"026 (A0 and A1 crossed)", 1},
                        {"023", 4}, {"025", 4}, {"085", 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.board);
        const IrqBoard& b = Board(row.board);
        BoardMachine m(b.image);
        // Latch 0x10 is far enough from overflow that the counter minus 0x10 is simply the number
        // of ticks.
        Arm(m, b, 0x10, 2);
        m.board->OnCpuCycles(514);
        EXPECT_EQ(Saved(m).bytes[b.counterByte], 0x10 + row.ticks);
        // 514 cycles are four and a half periods: the boards that compare once
        // catch up with a tick on each of the next calls.
        for (int i = 0; i < 3; i++) m.board->OnCpuCycles(1);
        // Board 024 goes from 400 left over to 401 - 114 = 287, then 174, then 61, a tick each
        // time, which brings it to four. The looping boards gain at most 12 prescaler units from
        // these three cycles, too few for a fifth tick.
        EXPECT_EQ(Saved(m).bytes[b.counterByte], 0x10 + 4);
    }
}

// Latch 0xFE and control 2: the IRQ comes on the second tick; the
// acknowledge then stops the counter (control bit 0 clear). With control 3
// it goes on counting and fires on every second tick; board 021's
// acknowledge also restarts its prescaler, so its next tick comes at once.
TEST(VrcIrqTest, AcknowledgeStopsOrGoesOnByControlBit0) {
    // On board 021 the first tick comes at cycle 1 and the second, at 115, fires. The acknowledge
    // clears the prescaler, so cycle 116 ticks at once and the next IRQ follows at 230: a spacing
    // of 115 instead of 228. The other boards keep the prescaler, so their times are the
    // even-numbered ticks of the free-running rate, such as 2046 / 3 = 682 for board 023's sixth.
    struct Row {
        const char* board;
        std::vector<int> fired;  // with control 3; control 2 fires the first only
    };
    const std::vector<int> vrc4 = {228, 455, 682, 910, 1137};
    const std::vector<int> vrc6 = {228, 456, 684, 912, 1140};
    const Row rows[] = {
        {"021", {115, 230, 345, 460, 575, 690, 805, 920, 1035, 1150}},
        {"021 at A6/A7", {115, 230, 345, 460, 575, 690, 805, 920, 1035, 1150}},
        {"023", vrc4}, {"025", vrc4}, {"025 at A2/A3", vrc4},
        {"024", vrc6}, {"026 (A0 and A1 crossed)", vrc6},
        {"085", {228, 455, 683, 910, 1138}}, {"085 at A4", {228, 455, 683, 910, 1138}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.board);
        const IrqBoard& b = Board(row.board);
        // Control 2 and 3 both start the counter; they differ in bit 0, which has no effect before
        // the first acknowledge.
        for (uint8_t control : {2, 3}) {
            BoardMachine m(b.image);
            Arm(m, b, 0xFE, control);
            // The acknowledge is passed along as the answer to an IRQ, so it follows at the cycle
            // that fired.
            const std::vector<int> fired = FireCycles(m, 1200, {{b.acknowledge, 0}});
            EXPECT_EQ(fired, control == 3 ? row.fired : std::vector<int>{row.fired[0]})
                << int(control);
            if (control == 2) {
                // The overflow has already put the latch back before the acknowledge arrives, so
                // the counter rests at 0xFE and not at 0 or 0xFF.
                EXPECT_EQ(Saved(m).bytes[b.counterByte], 0xFE) << "stopped at the reload";
            }
        }
    }
}

// A board armed at the start of line 10, with latch 256 - 20, and CPU time
// running in lines of 114, 114, 113 cycles: the line the IRQ comes on.
TEST(VrcIrqTest, LineOfTheIrq) {
    struct Row {
        const char* board;
        int line;
    };
    // Tick 20 comes after 2167 (021), 2274 (VRC4), 2275 (VRC7) or 2280 (VRC6)
    // cycles; lines 10-29 take 2274.
    const Row rows[] = {{"021", 29}, {"023", 29}, {"025", 29}, {"024", 30},
                        {"026 (A0 and A1 crossed)", 30}, {"085", 30}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.board);
        const IrqBoard& b = Board(row.board);
        BoardMachine m(b.image);
        // From 236 the twentieth tick is the one that overflows.
        Arm(m, b, 256 - 20, 2);
        int firedOn = -1;
        for (int line = 10; line < 60 && firedOn < 0; line++) {
            // Every third line is one cycle shorter, so three lines add up to 341 cycles, the
            // length the thirds prescaler counts in.
            const int length = (line - 10) % 3 == 2 ? 113 : 114;
            for (int c = 0; c < length; c++) m.board->OnCpuCycles(1);
            // The line is looked at once per scanline. That is enough because nothing acknowledges
            // the IRQ here, so the request stays up until the check.
            if (m.cpu.irqRequest & kIrqMapper) firedOn = line;
        }
        EXPECT_EQ(firedOn, row.line);
    }
}

// Which writes reload the counter, clear the prescaler and drop the IRQ.
TEST(VrcIrqTest, ControlAcknowledgeAndLatchWrites) {
    // controlAlwaysReloads means that a control write with bit 1 clear still reloads the counter
    // and zeroes the prescaler; the boards with false there leave both alone. The other two flags
    // say whether an acknowledge zeroes the prescaler and whether a latch write drops a pending
    // mapper IRQ.
    struct Row {
        const char* board;
        bool controlAlwaysReloads;
        bool acknowledgeClearsPrescaler;
        bool latchClearsIrq;
    };
    const Row rows[] = {
        {"021", false, true, false},
        {"023", true, false, true},
        {"025", true, false, true},
        {"024", false, false, false},
        {"026 (A0 and A1 crossed)", false, false, false},
        {"085", true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.board);
        const IrqBoard& b = Board(row.board);
        BoardMachine m(b.image);
        Arm(m, b, 0x80, 2);
        m.board->OnCpuCycles(7);
        for (int i = 0; i < 30; i++) m.board->OnCpuCycles(10);  // 307 cycles: two or three ticks
        const MapperStateBlock running = Saved(m);
        const uint8_t counter = running.bytes[b.counterByte];
        const uint32_t prescaler = running.Get32(b.prescalerByte);
        // The counter must have left the latch value and the prescaler must have left 0, or a
        // reload could not be told from no reload below. Board 021, for example, stands at three
        // ticks and a prescaler of 35 after 307 cycles.
        ASSERT_GT(counter, 0x80);
        ASSERT_NE(prescaler, 0u);

        // A control write without bit 1 (and the IRQ line dropped).
        m.cpu.RaiseIrq(kIrqMapper | kIrqFrame);
        m.Write(b.control, 1);
        // The frame IRQ was raised together with the mapper's and has to survive: a board may drop
        // its own request bit and no other.
        EXPECT_EQ(m.cpu.irqRequest, kIrqFrame);
        MapperStateBlock s = Saved(m);
        // The counter goes back to the latch, 0x80, or keeps the value it had before the write.
        EXPECT_EQ(s.bytes[b.counterByte], row.controlAlwaysReloads ? 0x80 : counter);
        EXPECT_EQ(s.Get32(b.prescalerByte), row.controlAlwaysReloads ? 0u : prescaler);

        // Counting again, then the acknowledge.
        m.Write(b.control, 3);
        // Fifty cycles leave a prescaler other than 0 on the boards in the table, so the
        // acknowledge has something to clear. Board 023, just restarted, stands at 150.
        for (int i = 0; i < 5; i++) m.board->OnCpuCycles(10);
        const uint8_t counting = Saved(m).bytes[b.counterByte];
        ASSERT_NE(Saved(m).Get32(b.prescalerByte), 0u);
        m.cpu.RaiseIrq(kIrqMapper);
        m.Write(b.acknowledge, 0);
        EXPECT_EQ(m.cpu.irqRequest, kIrqFrame);
        s = Saved(m);
        EXPECT_EQ(s.Get32(b.prescalerByte) == 0, row.acknowledgeClearsPrescaler);
        // No cycles pass between the two readings, so any difference would come from the
        // acknowledge itself.
        EXPECT_EQ(s.bytes[b.counterByte], counting) << "the acknowledge does not reload";

        // A latch write.
        m.cpu.RaiseIrq(kIrqMapper);
        // 0x42 differs from the old latch and from the current count, so an unwanted reload would
        // show in the counter.
        Play(m, Latch(b, 0x42));
        EXPECT_EQ((m.cpu.irqRequest & kIrqMapper) == 0, row.latchClearsIrq);
        EXPECT_EQ(Saved(m).bytes[b.counterByte], counting) << "the latch write does not reload";
    }
}

// The 707 cycles would bring at most seven ticks, fewer than the 16 that 0xF0 needs to overflow.
// The prescaler still being 0 is therefore what shows that nothing was counted; a running one
// would hold a remainder, 23 on board 024.
TEST(VrcIrqTest, StoppedCounterStands) {
    for (const IrqBoard& b : kIrqBoards) {
        SCOPED_TRACE(b.name);
        BoardMachine m(b.image);
        Arm(m, b, 0xF0, 1);  // bit 1 clear: not counting
        m.board->OnCpuCycles(7);
        for (int i = 0; i < 100; i++) m.board->OnCpuCycles(7);
        EXPECT_EQ(m.cpu.irqRequest, 0);
        const MapperStateBlock s = Saved(m);
        EXPECT_EQ(s.Get32(b.prescalerByte), 0u);
    }
}

// --- Board 073's counter ----------------------------------------------------

TEST(Mapper073Test, CounterFiresOnceAt0xFFFF) {
    // This counter has no latch and no prescaler: it is 16 bits wide, goes up by one per CPU
    // cycle, and fires on reaching 0xFFFF. Byte 0 of the state block is the control and the four
    // bytes from 1 hold the count.
    BoardMachine m(Img(73, 8, 0));
    // The counter itself is written, a nibble per register.
    Play(m, {{0x8000, 0x10}, {0x9000, 0xFF}, {0xA000, 0x2F}, {0xB000, 0x3F}, {0xC000, 2}});
    MapperStateBlock s = Saved(m);
    EXPECT_EQ(s.bytes[0], 2);
    // Only the low nibble of the data counts, lowest digit first: 0x10, 0xFF, 0x2F and 0x3F give
    // 0, F, F and F, so 0xFFF0.
    EXPECT_EQ(s.Get32(1), 0xFFF0u);
    // 0xFFF0 + 15 = 0xFFFF, so cycle 15 fires. The other 25 cycles add nothing because firing
    // clears the enable.
    EXPECT_EQ(FireCycles(m, 40), std::vector<int>{15});
    s = Saved(m);
    EXPECT_EQ(s.bytes[0], 0) << "disabled after firing";
    EXPECT_EQ(s.Get32(1), 0xFFFFu);

    // $D000 drops the line; $C000 without bit 1 keeps it stopped.
    m.cpu.RaiseIrq(kIrqMapper | kIrqFrame);
    m.Write(0xD000, 0);
    EXPECT_EQ(m.cpu.irqRequest, kIrqFrame);
    m.Write(0xC000, 1);
    EXPECT_EQ(FireCycles(m, 100), std::vector<int>{});
    // Enabled again at 0xFFFF it fires on the next cycle, keeping the low 16
    // bits of the overflowed count.
    m.Write(0xC000, 2);
    m.board->OnCpuCycles(5);
    EXPECT_EQ(m.cpu.irqRequest, kIrqFrame | kIrqMapper);
    // 0xFFFF + 5 = 0x10004, and the low 16 bits of that are 4.
    EXPECT_EQ(Saved(m).Get32(1), 4u);
    m.cpu.RaiseIrq(kIrqMapper);
    m.Write(0xC000, 2);
    EXPECT_EQ(m.cpu.irqRequest, kIrqFrame) << "$C000 drops the line too";

    // A nibble write clears bits above 15 and touches nothing else.
    Play(m, {{0xB000, 0x01}});
    // The count was 4; $B000 replaces bits 12 to 15 with 1 and gives 0x1004. $9000 then replaces
    // bits 4 to 7 with 0xA.
    EXPECT_EQ(Saved(m).Get32(1), 0x1004u);
    Play(m, {{0x9000, 0x0A}});
    EXPECT_EQ(Saved(m).Get32(1), 0x10A4u);
    MapperStateBlock loaded{};
    loaded.Put32(1, 0x00ABCDEF);
    LoadMapperState(*m.board, loaded);
    Play(m, {{0x8000, 0x01}});
    // The loaded 0x00ABCDEF is wider than the counter. Writing 1 to the lowest digit also cuts off
    // 0xAB, which leaves 0xCDE1.
    EXPECT_EQ(Saved(m).Get32(1), 0xCDE1u);
}

// --- Per-game rows ------------------------------------------------------------

TEST(VrcBoardsTest, GameRowsByCrc) {
    // CRC 0 stands for a game without a row of its own and shows the board's default render
    // method. One listed CRC of board 023 changes the render method but keeps the full address
    // mask, so the two settings do not go together.
    struct Row {
        int number;
        uint32_t crc;
        int renderMethod;
        bool a2a3Only;  // board 023: $B040 taken as $B000
    };
    const Row rows[] = {
        {21, 0, 3, false},
        {23, 0, 3, false},
        {23, 0x93794634, 1, true},
        {23, 0xC7829DAE, 1, true},
        {23, 0xF82DC02F, 1, true},
        {23, 0xDD53C4AE, 0, false},
        {25, 0, 3, false},
        {25, 0x0BBD85FF, 1, false},
        {25, 0xA2E68DA8, 4, false},
        {25, 0xEA74C587, 4, false},
        {24, 0, 2, false},
        {26, 0, 3, false},
        {26, 0x30E64D03, 0, false},
        {26, 0x836CC1AB, 2, false},
        {73, 0, 3, false},
        {85, 0, 3, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.number << " " << std::hex << row.crc);
        BoardMachine m(Game(K128(row.number), row.crc));
        EXPECT_EQ(m.nes.renderMethod, row.renderMethod);
        if (row.number == 23) {
            m.Write(0xB040, 9);
            // If $B040 is taken as $B000, the 9 becomes the low nibble of CHR 0 and page 0 shows
            // bank 9. Otherwise the write does nothing and bank 0 stays.
            EXPECT_EQ(m.ChrAt(0), row.a2a3Only ? 9 : 0);
        }
    }
}

// --- Sound ----------------------------------------------------------------------

// The chips are handed the CPU address (after board 026's wiring), mirrors
// included, and decode it themselves.
TEST(VrcBoardsTest, SoundRegistersReachTheirChip) {
    using A = SoundAccess;
    // The reached list is shorter than the writes where an address belongs to the board itself or
    // to nothing. Board 024 keeps $9003, $A003 and $B003 back, while 026 holds back $B003 alone,
    // its mirroring register. Address bits that the wiring ignores are passed through on the VRC6
    // boards: $AFF1 arrives as $AFF2. Board 085 masks first, so $9011 arrives as $9010.
    struct Row {
        const char* name;
        ImageSpec image;
        uint8_t chips;
        Writes writes;
        std::vector<SoundAccess> reached;
    };
    const Row rows[] = {
        {"024", K128(24), kChipVrc6,
         {{0x9000, 1}, {0x9001, 2}, {0x9002, 3}, {0xA000, 4}, {0xA002, 5}, {0xB000, 6},
          {0xB002, 7}, {0x9003, 8}, {0xA003, 8}, {0xB003, 8}, {0x9FFD, 9}, {0xC000, 1}},
         {A{kChipVrc6, false, 0x9000, 1}, A{kChipVrc6, false, 0x9001, 2},
          A{kChipVrc6, false, 0x9002, 3}, A{kChipVrc6, false, 0xA000, 4},
          A{kChipVrc6, false, 0xA002, 5}, A{kChipVrc6, false, 0xB000, 6},
          A{kChipVrc6, false, 0xB002, 7}, A{kChipVrc6, false, 0x9FFD, 9}}},
        {"026 crosses A0 and A1 and forwards $9003 and $A003", K128(26), kChipVrc6,
         {{0x9001, 2}, {0x9002, 3}, {0x9003, 4}, {0xA003, 5}, {0xB001, 6}, {0xB003, 0x20},
          {0xAFF1, 7}, {0x9FF3, 8}},
         {A{kChipVrc6, false, 0x9002, 2}, A{kChipVrc6, false, 0x9001, 3},
          A{kChipVrc6, false, 0x9003, 4}, A{kChipVrc6, false, 0xA003, 5},
          A{kChipVrc6, false, 0xB002, 6}, A{kChipVrc6, false, 0xAFF2, 7},
          A{kChipVrc6, false, 0x9FF3, 8}}},
        {"085", K128(85), kChipVrc7,
         {{0x9010, 0x20}, {0x9030, 0x15}, {0x9018, 1}, {0x9011, 0x21}, {0x9000, 1}},
         {A{kChipVrc7, false, 0x9010, 0x20}, A{kChipVrc7, false, 0x9030, 0x15},
          A{kChipVrc7, false, 0x9010, 0x21}}},
        {"021 has no sound", K128(21), 0, {{0x9000, 1}, {0x9010, 1}}, {}},
        {"073 has no sound", K128(73), 0, {{0x9000, 1}}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BoardMachine m(row.image);
        // The chips have to be announced from power-on, before any register is written.
        EXPECT_EQ(m.apu.GetExpansionChips(), row.chips);
        Play(m, row.writes);
        // The list is compared in order, so it also fixes that accesses are passed on in the
        // sequence of the writes.
        EXPECT_EQ(m.TakeSoundAccesses(), row.reached);
    }
}

// --- State blocks -----------------------------------------------------------------

// Every CHR register different, swap, latch 0xC3 and control 3 (counter
// reloaded from the latch), then 50 cycles.
Writes Vrc4Fields(const std::vector<uint16_t>& chrLowHigh, Writes more) {
    // chrLowHigh holds 16 addresses, the low-nibble port and then the high-nibble port for CHR 0
    // to 7. Register k gets k + 1 low and 0xA high, so the block should show 0xA1 to 0xA8. The
    // board's own writes come last, which starts the counter after the CHR setup.
    Writes w;
    for (int k = 0; k < 8; k++) {
        w.push_back({chrLowHigh[2 * k], static_cast<uint8_t>(k + 1)});
        w.push_back({chrLowHigh[2 * k + 1], 0xA});
    }
    w.insert(w.end(), more.begin(), more.end());
    return w;
}

// A case lists the writes, the leading bytes expected in the block and the cycles to run before
// saving. The CHR bytes hold the numbers as written: 0xA8 is saved whole although the 128 KB image
// has 128 banks. Board 021 saves the swap data 0x42 as it came, while 023 and 025 save bit 1 of
// it. Prescalers after 50 cycles are 50 * 3 = 150 and 50 * 4 = 200; board 073 goes from 0x1234 to
// 0x1266, stored low byte first.
TEST(VrcBoardsTest, StateBlockLayouts) {
    const std::vector<uint16_t> chr021 = {0xB000, 0xB002, 0xB001, 0xB003, 0xC000, 0xC002,
                                          0xC001, 0xC003, 0xD000, 0xD002, 0xD001, 0xD003,
                                          0xE000, 0xE002, 0xE001, 0xE003};
    const std::vector<uint16_t> chr023 = {0xB000, 0xB001, 0xB002, 0xB003, 0xC000, 0xC001,
                                          0xC002, 0xC003, 0xD000, 0xD001, 0xD002, 0xD003,
                                          0xE000, 0xE001, 0xE002, 0xE003};
    // CHR nibbles sit at the same addresses on both boards: A0 chooses the register of a pair and
    // A1 its high half.
    const std::vector<uint16_t> chr025 = chr021;
    // Puts the eight CHR bytes shared by the VRC4 layouts in front of the bytes that differ from
    // board to board.
    auto chrThen = [](std::vector<uint8_t> more) {
        std::vector<uint8_t> all = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8};
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // 50 cycles after the writes.
    const StateCase cases[] = {
        // 021: one tick at the first cycle, then the prescaler 113 - 49.
        {"021", K128(21),
         Vrc4Fields(chr021, {{0x9002, 0x42}, {0xF000, 3}, {0xF002, 0xC}, {0xF004, 3}}),
         chrThen({0x42, 3, 0xC4, 0xC3, 64}), 50},
        {"023", K128(23),
         Vrc4Fields(chr023, {{0x9008, 0x42}, {0xF000, 3}, {0xF004, 0xC}, {0xF008, 3}}),
         chrThen({0x02, 3, 0xC3, 0xC3, 150}), 50},
        // 025: $8000 register 0x21 exchanged with 14, then 0x33 written to
        // the $C000 register; byte 12 stays 0.
        {"025", K128(25),
         Vrc4Fields(chr025, {{0x8000, 0x21}, {0x9001, 0x02}, {0x8000, 0x33}, {0xF000, 3},
                             {0xF002, 0xC}, {0xF001, 3}}),
         chrThen({14, 0x33, 2, 3, 0, 0xC3, 0xC3, 150}), 50},
        {"024", K128(24), {{0xF000, 0xC3}, {0xF001, 3}}, {3, 0xC3, 0xC3, 50}, 50},
        {"026", K128(26), {{0xF000, 0xC3}, {0xF002, 3}}, {3, 0xC3, 0xC3, 50}, 50},
        {"085", K128(85), {{0xE008, 0xC3}, {0xF000, 3}}, {3, 0xC3, 0xC3, 0, 200}, 50},
        {"073", Img(73, 8, 0), {{0x8000, 4}, {0x9000, 3}, {0xA000, 2}, {0xB000, 1}, {0xC000, 2}},
         {2, 0x66, 0x12}, 50},
    };
    for (const StateCase& c : cases) CheckStateCase(c);
}

// A prescaler from a damaged file cannot overflow the arithmetic or tick for
// millions of periods in one call.
TEST(VrcBoardsTest, LoadedPrescalerIsKeptInRange) {
    for (const IrqBoard& b : kIrqBoards) {
        SCOPED_TRACE(b.name);
        // As signed 32-bit numbers these are the smallest and the largest value, so one count in
        // the wrong direction would pass the end of the range.
        for (uint32_t value : {0x80000000u, 0x7FFFFFFFu}) {
            BoardMachine m(b.image);
            MapperStateBlock block{};
            // Control 2 makes the counter run; with it clear the calls below would not touch the
            // prescaler.
            block.bytes[b.controlByte] = 2;
            block.bytes[b.counterByte] = 0x10;
            block.Put32(b.prescalerByte, value);
            LoadMapperState(*m.board, block);
            const int32_t p = static_cast<int32_t>(Saved(m).Get32(b.prescalerByte));
            // The limit is checked straight after loading, before any cycle runs. At 65536 a board
            // that loops over periods of 341 has about 192 ticks to work off, not millions.
            EXPECT_LE(p, 1 << 16);
            EXPECT_GE(p, -(1 << 16));
            // No result is compared after these calls. They run the countdown and count-up
            // arithmetic on the loaded value, where an out-of-range one would overflow.
            m.board->OnCpuCycles(7);
            m.board->OnCpuCycles(7);
        }
    }
}

// Whatever is written, an image without CHR-ROM keeps CHR-RAM in every
// pattern page (the CHR registers select ROM banks only) and ROM in every
// PRG page.
TEST(VrcBoardsTest, ImagesWithoutChrRomKeepChrRam) {
    // On board 085 the CHR registers do move pages about inside CHR-RAM, as its bank cases show,
    // so pages 0 to 7 need not stay in order there. The setup callback is empty because these
    // boards need no preparation before the writes.
    const int boards[] = {21, 23, 24, 25, 26, 73, 85};
    AfterRandomWritesOnSmallImages(
        boards, 5150, 0x4018, 600, [](BoardMachine&, std::mt19937&, int) {},
        [](const BoardMachine& m, int) { ExpectRomAndChrRamMapped(m); });
}

// A run saved mid-game and loaded continues exactly as the original.
TEST(VrcBoardsTest, ContinuesAfterSaveAndLoad) {
    // ports are the addresses the generated writes are drawn from, and arm holds the writes that
    // set the interrupt counter going, so the save can catch it in motion.
    struct Row {
        const char* name;
        ImageSpec image;
        std::vector<uint16_t> ports;
        Writes arm;
    };
    // A union of the wirings of boards 021, 023 and 025. An address that is a register on one of
    // them may be nothing on another, so ignored writes are part of the run too.
    const std::vector<uint16_t> vrc4 = {0x8000, 0x9000, 0x9001, 0x9002, 0x9004, 0x9008, 0x9080,
                                        0xA000, 0xB000, 0xB001, 0xB002, 0xB003, 0xC004, 0xD008,
                                        0xE00C, 0xF000, 0xF001, 0xF002, 0xF003, 0xF004, 0xF008,
                                        0xF00C, 0xF040, 0xF080, 0xF0C0};
    const std::vector<uint16_t> vrc6 = {0x8000, 0x9000, 0x9002, 0xA001, 0xB002, 0xB003, 0xC000,
                                        0xD001, 0xE003, 0xF000, 0xF001, 0xF002};
    // The counters start near overflow to make IRQs likely within the run: latch 0xFE fires every
    // second tick, 0xF0 every sixteenth, and board 073 starts at 0xFE00, which is 511 cycles short
    // of 0xFFFF.
    const Row rows[] = {
        {"021", K128(21), vrc4, {{0xF000, 0xE}, {0xF002, 0xF}, {0xF004, 3}}},
        {"023", K128(23), vrc4, {{0xF000, 0xE}, {0xF004, 0xF}, {0xF008, 3}}},
        {"023 masked", Game(K128(23), 0xC7829DAE), vrc4, {{0xF000, 0xE}, {0xF004, 0xF}, {0xF008, 3}}},
        {"025", K128(25), vrc4, {{0xF000, 0xE}, {0xF002, 0xF}, {0xF001, 3}}},
        {"024", K128(24), vrc6, {{0xF000, 0xF0}, {0xF001, 3}}},
        {"026", K128(26), vrc6, {{0xF000, 0xF0}, {0xF002, 3}}},
        {"085", K128(85),
         {0x8000, 0x8008, 0x9000, 0x9010, 0x9030, 0xA000, 0xB010, 0xE000, 0xE008, 0xF000, 0xF008},
         {{0xE008, 0xF0}, {0xF000, 3}}},
        {"073", Img(73, 8, 0), {0x8000, 0x9000, 0xA000, 0xB000, 0xC000, 0xD000, 0xF000},
         {{0xB000, 0xF}, {0xA000, 0xE}, {0xC000, 2}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BoardMachine m(row.image);
        // The lead-in brings the board to a state in mid-game, and the traffic that follows is
        // what the saved and the original run have to answer alike.
        ExpectContinuesAfterReload(m, LeadIn(row.ports, 400, 32, row.arm), Traffic(row.ports, 600, 34));
    }
}

}  // namespace
