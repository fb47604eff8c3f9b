// The cheat list (records, list operations, application each frame) and the
// Game Genie codes (decoding, code files, patching the mapped ROM).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "core/cheat_code.h"
#include "core/nes.h"
#include "core/ppu.h"
#include "tests/core/machine_fixture.h"

namespace {

// Drives the emulated machine's cheat support from both ends. The CheatsTest cases build a machine
// from a small looping ROM, put records straight into its public cheat list and read memory back
// after a frame, since records take effect only when a frame runs. The GenieDecode cases need no
// machine: they pass letters or file text to the decoder and parser, with EncodeGenie as an
// independent inverse. The last test joins the two, loading encoded codes from a file; those take
// effect at loading and again after bank writes, not per frame.
class CheatsTest : public MachineTest {
protected:
    // The size argument is the length minus one, so 0 means one byte and 3 means four. The comment
    // text keeps whatever a new record holds.
    static CheatCode Code(uint8_t flags, uint8_t type, uint8_t size, uint16_t address,
                          uint32_t data) {
        CheatCode c;
        c.flags = flags;
        c.type = type;
        c.size = size;
        c.address = address;
        c.data = data;
        return c;
    }
};

// The type decides whether data is written, the size how many low bytes are compared and stored.
// In the "less: 3 bytes" case $00FFFF is below $010000, so data goes in, although the low byte $FF
// alone is above $00. A type outside the known four writes nothing, yet its record stays enabled.
TEST_F(CheatsTest, EachTypeAndLengthOnRamAndCartridgeRam) {
    struct Case {
        const char* what;
        uint8_t type, size;
        uint32_t before;  // little-endian over size + 1 bytes
        uint32_t data;
        uint32_t after;
        uint8_t flagsAfter;
    } cases[] = {
        {"always, 1 byte", kCheatAlways, 0, 0x11223344, 0x000000AB, 0x112233AB, 1},
        {"always, 2 bytes", kCheatAlways, 1, 0x11223344, 0x0000ABCD, 0x1122ABCD, 1},
        {"always, 3 bytes", kCheatAlways, 2, 0x11223344, 0x00ABCDEF, 0x11ABCDEF, 1},
        {"always, 4 bytes", kCheatAlways, 3, 0x11223344, 0x89ABCDEF, 0x89ABCDEF, 1},
        {"always, data past the length", kCheatAlways, 0, 0x11223344, 0x12345678, 0x11223378, 1},
        {"once", kCheatOnce, 1, 0x11223344, 0x0000ABCD, 0x1122ABCD, 0},
        {"greater: above", kCheatGreater, 1, 0x00000300, 0x00000299, 0x00000299, 1},
        {"greater: below", kCheatGreater, 1, 0x00000300, 0x00000301, 0x00000300, 1},
        // The whole multi-byte value is compared, high byte included.
        {"greater: 4 bytes", kCheatGreater, 3, 0x01000000, 0x00FFFFFF, 0x00FFFFFF, 1},
        {"less: below", kCheatLess, 1, 0x00000299, 0x00000300, 0x00000300, 1},
        {"less: above", kCheatLess, 1, 0x00000301, 0x00000300, 0x00000301, 1},
        {"less: 3 bytes", kCheatLess, 2, 0x0000FFFF, 0x00010000, 0x00010000, 1},
        {"unknown type", 4, 0, 0x11223344, 0x000000AB, 0x11223344, 1},
    };
    NES& m = Build("qx_cheats_types.nes", LoopingInes(1, 1));
    // One base lies in internal RAM and two in cartridge RAM. The last puts the four bytes at
    // $7FF0 to $7FF3, close below the ROM at $8000.
    for (const uint16_t base : {uint16_t(0x0300), uint16_t(0x6100), uint16_t(0x7FF0)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(base));
            // Four bytes are written and read back whatever the code's length, so a store that
            // runs too far shows up. With size 0 and data $AB, $11223344 must become $112233AB,
            // the upper three bytes intact.
            m.WriteCheatValue(3, base, c.before);
            // Assigning the whole list drops the previous case's record, so a single code acts on
            // the address and index 0 is the one under test.
            m.cheats = {Code(kCheatEnabled, c.type, c.size, base, c.data)};
            m.RunFrame(0);
            EXPECT_EQ(m.ReadCheatValue(3, base), c.after);
            EXPECT_EQ(m.cheats[0].flags, c.flagsAfter);
            // A second frame: a once-code has switched itself off.
            m.WriteCheatValue(3, base, c.before);
            m.RunFrame(0);
            // The old value was put back before this frame, so a code that is still enabled must
            // produce its result again, while a spent once-code must leave the old value alone.
            EXPECT_EQ(m.ReadCheatValue(3, base), c.type == kCheatOnce ? c.before : c.after);
        }
    }
    // A once-code clears its whole flags byte, the lock with it.
    m.cheats = {Code(kCheatEnabled | kCheatLocked, kCheatOnce, 0, 0x0300, 0x12)};
    m.RunFrame(0);
    EXPECT_EQ(m.cheats[0].flags, 0);
}

// The lock bit alone does not make a record act, and a netplay mode holds back even an enabled
// one. The record itself is not altered by netplay: once the mode returns to 0, the next frame
// writes $99 without it being enabled again.
TEST_F(CheatsTest, DisabledCodesAndNetplayWriteNothing) {
    NES& m = Build("qx_cheats_off.nes", LoopingInes(1, 1));
    m.WriteBus(0x0040, 0x11);
    m.cheats = {Code(kCheatLocked, kCheatAlways, 0, 0x0040, 0x99)};
    m.RunFrame(0);
    EXPECT_EQ(m.ReadBus(0x0040), 0x11);
    m.cheats[0].flags = kCheatEnabled;
    m.SetNetplayMode(1, 2);
    m.RunFrame(0);
    EXPECT_EQ(m.ReadBus(0x0040), 0x11);
    m.SetNetplayMode(0, 0);
    m.RunFrame(0);
    EXPECT_EQ(m.ReadBus(0x0040), 0x99);
}

TEST_F(CheatsTest, ListOperations) {
    NES& m = Build("qx_cheats_list.nes", LoopingInes(1, 1));
    EXPECT_EQ(m.CountCheats(), 0);
    EXPECT_EQ(m.IsCheatActive(), 0);
    EXPECT_EQ(m.TakeCheatAdded(), 0);

    // The three records cover unlocked and disabled, locked and disabled, and locked and enabled,
    // which the enable-all steps below tell apart.
    CheatCode a = Code(0, kCheatAlways, 0, 0x0010, 1);
    a.comment = "lives";
    m.AppendCheat(a);
    m.AppendCheat(Code(kCheatLocked, kCheatAlways, 0, 0x0011, 2));
    m.AppendCheat(Code(kCheatEnabled | kCheatLocked, kCheatAlways, 0, 0x0012, 3));
    EXPECT_EQ(m.CountCheats(), 3);
    // Three appends leave a single pending flag, not a count. Reading it also resets it, so a
    // second reader would miss the news.
    EXPECT_EQ(m.TakeCheatAdded(), 1);
    EXPECT_EQ(m.TakeCheatAdded(), 0) << "taking clears the flag";
    EXPECT_EQ(m.IsCheatActive(), 1);

    CheatCode out;
    ASSERT_EQ(m.CopyCheat(0, out), 1);
    EXPECT_EQ(out.address, 0x0010);
    EXPECT_EQ(out.comment, "lives");
    // This marker shows that a refused copy leaves the caller's record as it was. Index 3 is the
    // first one past the end of a three-record list.
    out.comment = "untouched";
    EXPECT_EQ(m.CopyCheat(3, out), 0);
    EXPECT_EQ(m.CopyCheat(-1, out), 0);
    EXPECT_EQ(out.comment, "untouched");

    // Enable all with skip-locked leaves the locked disabled record disabled.
    EXPECT_EQ(m.EnableAllCheats(1, 1), 3);
    // The call returned 3 although only this record changed, so the result is not the number of
    // records switched.
    EXPECT_EQ(m.cheats[0].flags, kCheatEnabled);
    EXPECT_EQ(m.cheats[1].flags, kCheatLocked);
    EXPECT_EQ(m.cheats[2].flags, kCheatEnabled | kCheatLocked);
    m.EnableAllCheats(0, 1);
    EXPECT_EQ(m.cheats[0].flags, 0);
    EXPECT_EQ(m.cheats[2].flags, kCheatEnabled | kCheatLocked);
    // Without skip-locked the enable bit is cleared on locked records too, but the lock bit
    // survives.
    m.EnableAllCheats(0, 0);
    EXPECT_EQ(m.cheats[2].flags, kCheatLocked);
    EXPECT_EQ(m.IsCheatActive(), 0) << "no record enabled";

    m.OverwriteCheat(1, Code(kCheatEnabled, kCheatLess, 1, 0x0020, 7));
    // Index 3 equals the count, so an overwrite there must be dropped and not grow the list; the
    // count of 3 checked further down confirms it.
    m.OverwriteCheat(3, Code(kCheatEnabled, 0, 0, 0x0666, 6));
    m.OverwriteCheat(-1, Code(kCheatEnabled, 0, 0, 0x0666, 6));
    EXPECT_EQ(m.cheats[1].address, 0x0020);
    EXPECT_EQ(m.cheats[1].type, kCheatLess);
    EXPECT_EQ(m.TakeCheatAdded(), 0) << "overwriting appends nothing";

    m.RemoveCheat(3);
    m.RemoveCheat(-1);
    EXPECT_EQ(m.CountCheats(), 3);
    // Removal shifts later records down, so indices held from before it no longer name the same
    // records.
    m.RemoveCheat(0);
    ASSERT_EQ(m.CountCheats(), 2);
    EXPECT_EQ(m.cheats[0].address, 0x0020) << "the gap closes";
    m.ClearCheats();
    EXPECT_EQ(m.CountCheats(), 0);

    // Game Genie codes live in a list of their own. The cheat list is empty here, so the active
    // result can come only from this entry, even with default contents.
    m.genieCodes = {GenieCode{}};
    EXPECT_EQ(m.IsCheatActive(), 1) << "a loaded Game Genie code counts";
}

// Six letters give a 15-bit offset and a value; eight add a compare byte and set bit 15 of the
// address, so SXIOPO yields $11D9 and SXIOPOAE $91D9. In the longer form the sixth letter's top
// bit belongs to the compare byte, and value bit 3 comes from the eighth letter instead.
TEST(GenieDecode, Codes) {
    struct Case {
        const char* letters;
        bool ok;
        uint16_t address;
        uint8_t value;
        uint8_t compare;
    } cases[] = {
        {"SXIOPO", true, 0x11D9, 0xAD, 0},
        {"GOSSIP", true, 0x51DD, 0x14, 0},
        {"gossip", true, 0x51DD, 0x14, 0},  // lower case reads as upper case
        {"AAAAAA", true, 0x0000, 0x00, 0},
        {"NNNNNN", true, 0x7FFF, 0xFF, 0},
        {"SXIOPOAE", true, 0x91D9, 0xAD, 0x08},
        {"SXIOPOVN", true, 0x91D9, 0xAD, 0xFE},
        {"AAAAAAAA", true, 0x8000, 0x00, 0x00},
        {"NNNNNNNN", true, 0xFFFF, 0xFF, 0xFF},
        {"SXIOPB", false, 0, 0, 0},    // B is no code letter
        {"CXIOPO", false, 0, 0, 0},
        {"SXIOPOAW", false, 0, 0, 0},
        {"SXIOP", false, 0, 0, 0},     // five letters
        {"SXIOPOA", false, 0, 0, 0},   // seven
        {"SXIOP[", false, 0, 0, 0},    // just past Z
        {"SXIOP@", false, 0, 0, 0},    // just before A
        {"SXIOP\xC1", false, 0, 0, 0}, // a byte above 127
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters);
        GenieCode g;
        // A recognisable address is planted first, so a decoder that stores partial results before
        // finding a bad letter is caught.
        g.address = 0x1234;
        const bool ok = DecodeGenieCode(c.letters, std::char_traits<char>::length(c.letters), &g);
        ASSERT_EQ(ok, c.ok);
        if (!ok) {
            EXPECT_EQ(g.address, 0x1234) << "a refused code changes nothing";
            continue;
        }
        EXPECT_EQ(g.address, c.address);
        EXPECT_EQ(g.value, c.value);
        EXPECT_EQ(g.compare, c.compare);
    }
}

TEST(GenieDecode, FileLines) {
    // The semicolon and 254 fillers make exactly 255 characters, so the code letters begin right
    // where the line limit falls. If the remainder were taken as a new line, SXIOPO would wrongly
    // count as a code.
    const std::string longComment = ";" + std::string(254, 'x') + "SXIOPO rest of the line\n";
    struct Case {
        const char* what;
        std::string text;
        std::vector<uint16_t> addresses;
    } cases[] = {
        {"six letters", "SXIOPO\n", {0x11D9}},
        {"eight letters", "SXIOPOAE\n", {0x91D9}},
        {"nine letters read as eight", "SXIOPOAEZ\n", {0x91D9}},
        {"seven letters ignored", "SXIOPOA\n", {}},
        {"letters then a blank", "SXIOPO AE comment\n", {0x11D9}},
        {"comment and blank lines", "; SXIOPO\n\n\r\nGOSSIP\r\n", {0x51DD}},
        {"indented code", " SXIOPO\n", {}},
        {"a foreign letter refuses the line", "SXIOPB\nGOSSIP\n", {0x51DD}},
        {"last line without a line end", "GOSSIP\nSXIOPO", {0x51DD, 0x11D9}},
        {"no text", "", {}},
        {"a NUL stops the letters", std::string("SXI\0OPO\n", 8), {}},
        {"the rest of an over-long line is not a line", longComment, {}},
        {"a line of 255 characters", "SXIOPO" + std::string(249, ' ') + "\nGOSSIP\n",
         {0x11D9, 0x51DD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Text goes in as pointer and size, not as a C string, so the case with an embedded NUL
        // reaches the parser with all 8 bytes.
        const std::vector<GenieCode> codes = ParseGenieCodes(c.text.data(), c.text.size());
        // A wrong count has to end the test here, because the loop below indexes the expected
        // addresses by the parsed position.
        ASSERT_EQ(codes.size(), c.addresses.size());
        for (size_t i = 0; i < codes.size(); i++) EXPECT_EQ(codes[i].address, c.addresses[i]);
    }
}

// The letters of a code, built bit by bit from the code's fields (the
// inverse of the decoder, written from the bit layout).
std::string EncodeGenie(uint16_t offset, uint8_t value, int compare) {
    // Each entry is a four-bit number that later picks one of 16 letters. A negative compare asks
    // for the six-letter form.
    int c[8] = {};
    const bool eight = compare >= 0;
    // Value bit 3 sits in the last letter, whichever form is built, so the reference selects entry
    // 5 or 7.
    int& top = eight ? c[7] : c[5];
    // Shifts bind tighter than the mask, so this joins value bits 0-2 with bit 7 moved down to bit
    // 3. For $AD that is 5 | 8 = 13, the letter S.
    c[0] = (value & 7) | (value >> 4 & 8);
    c[1] = (value >> 4 & 7) | (offset >> 4 & 8);
    top |= value & 8;
    c[4] = (offset & 7) | (offset >> 8 & 8);
    c[3] = (offset & 8) | (offset >> 12 & 7);
    c[2] = offset >> 4 & 7;
    // In the six-letter form this entry already holds value bit 3, so the offset bits must be
    // OR-ed in; a plain assignment would lose it.
    c[5] |= offset >> 8 & 7;
    if (eight) {
        c[6] = (compare & 7) | (compare >> 4 & 8);
        c[5] |= compare & 8;
        c[7] |= compare >> 4 & 7;
    }
    std::string letters;
    for (int i = 0; i < (eight ? 8 : 6); i++) letters += "APZLGITYEOXUKSVN"[c[i]];
    return letters;
}

// One bit walks through one field while the other two keep mixed patterns, so a bit landing in the
// wrong field or position alters a checked result.
TEST(GenieDecode, EveryBitOfEveryFieldRoundTrips) {
    for (int bit = 0; bit < 15; bit++) {
        for (int field = 0; field < 3; field++) {
            // Only the offset has 15 bits; value and compare are bytes, so bits 8 to 14 are
            // skipped for them.
            if (field > 0 && bit > 7) continue;
            const uint16_t offset = field == 0 ? uint16_t(1 << bit) : 0x2AAA;
            const uint8_t value = field == 1 ? uint8_t(1 << bit) : 0x55;
            const uint8_t compare = field == 2 ? uint8_t(1 << bit) : 0x33;
            SCOPED_TRACE(std::to_string(field) + ":" + std::to_string(bit));
            GenieCode six, eight;
            ASSERT_TRUE(DecodeGenieCode(EncodeGenie(offset, value, -1).c_str(), 6, &six));
            EXPECT_EQ(six.address, offset);
            EXPECT_EQ(six.value, value);
            ASSERT_TRUE(DecodeGenieCode(EncodeGenie(offset, value, compare).c_str(), 8, &eight));
            EXPECT_EQ(eight.address, offset | kGenieHasCompare);
            EXPECT_EQ(eight.value, value);
            EXPECT_EQ(eight.compare, compare);
        }
    }
}

TEST_F(CheatsTest, GenieFilePatchesTheBanksMappedAtItsAddress) {
    // Board 2 with four 16 KB banks; every byte of 8 KB bank n is n, and
    // bank 0 starts with the loop.
    NES& m = Build("qx_cheats_genie.nes", LoopingInes(4, 0, 0x20));
    // On this board a write to the ROM area selects the 16 KB bank seen at $8000. Bank n there
    // shows the 8 KB banks 2n and 2n + 1, so selecting 1 makes $8123 read 2.
    const auto Select = [&](uint8_t bank) { m.WriteBus(0x8000, bank); };
    ASSERT_EQ(m.ReadBus(0x8123), 0x00);

    // $8123 := $AB where it reads 2 (the first half of 16 KB bank 1), and
    // $A456 := $CD whatever it reads.
    const std::string text = "; two codes\n" + EncodeGenie(0x0123, 0xAB, 0x02) + "\n" +
                             EncodeGenie(0x2456, 0xCD, -1) + "\n";
    const std::string path = WriteTempFile("qx_cheats.gen", std::vector<uint8_t>(text.begin(), text.end()));
    ASSERT_EQ(m.LoadGenieFile(path.c_str()), 1);
    ASSERT_EQ(m.genieCodes.size(), 2u);
    EXPECT_EQ(m.ReadBus(0x8123), 0x00) << "bank 0 does not hold the compare value";
    // This code has no compare byte, so it patches the bank mapped at loading time, with no frame
    // run or bank write in between.
    EXPECT_EQ(m.ReadBus(0xA456), 0xCD) << "applied at once";

    Select(1);
    EXPECT_EQ(m.ReadBus(0x8123), 0xAB) << "re-applied after the bank write";
    EXPECT_EQ(m.ReadBus(0x8124), 0x02);
    Select(0);
    EXPECT_EQ(m.ReadBus(0x8123), 0x00);
    // The patch went into the image: the bank keeps it.
    m.genieCodes.clear();
    // The code list is now empty, so nothing can patch again on this bank write; the $AB read back
    // must be stored in the image.
    Select(1);
    EXPECT_EQ(m.ReadBus(0x8123), 0xAB);

    // A file that cannot be read leaves the codes as they are.
    ASSERT_EQ(m.LoadGenieFile(path.c_str()), 1);
    EXPECT_EQ(m.LoadGenieFile((TestTempDir() + "qx_no_such.gen").c_str()), 0);
    EXPECT_EQ(m.genieCodes.size(), 2u);

    // No re-applying during a netplay game.
    const std::string other = EncodeGenie(0x0200, 0x77, 0x04) + "\n";
    const std::string otherPath =
        WriteTempFile("qx_cheats2.gen", std::vector<uint8_t>(other.begin(), other.end()));
    // Bank 1 is still mapped and $8200 reads 2, not the compare value 4, so loading leaves bank 2
    // unpatched. The netplay check below depends on that.
    ASSERT_EQ(m.LoadGenieFile(otherPath.c_str()), 1);
    m.SetNetplayMode(1, 2);
    Select(2);
    EXPECT_EQ(m.ReadBus(0x8200), 0x04);
    m.SetNetplayMode(0, 0);
    // Bank 2 is selected again although it is already mapped, because a bank write is what
    // triggers re-applying. Now $8200 reads 4, the compare matches and $77 goes in.
    Select(2);
    EXPECT_EQ(m.ReadBus(0x8200), 0x77);
}

}  // namespace
