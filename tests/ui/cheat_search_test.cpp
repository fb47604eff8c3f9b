/*
 * Runs the memory search against 64 KB of fake memory that the tests change between steps. A first
 * snapshot makes the addresses of both regions candidates and records their values. Compares and
 * value searches then narrow the candidates, an update refreshes the values, and a start lists the
 * chosen regions afresh. The rows show each remaining address with its previous and current value,
 * and one undo brings back the snapshot before the last step.
 */
#include "ui/cheat_search.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// 64 KB of plain memory; reads outside the two regions are counted, since
// the search must never look there.
class FakeMemory : public SearchMemory {
  public:
    // The array has no initial values of its own. With all bytes 0, the addresses a test does not
    // touch stay equal from one snapshot to the next.
    FakeMemory() { bytes.fill(0); }
    uint8_t Read(uint16_t address) override {
        // Internal RAM is $0000-$07FF and cartridge RAM $6000-$7FFF. A read elsewhere still
        // returns its byte and is merely counted, so a test has to check the counter itself.
        if (!(address < 0x0800 || (address >= 0x6000 && address < 0x8000))) strayReads++;
        return bytes[address];
    }
    // Writes are not held to the two regions, because a poke may go to any address. Their order is
    // kept for the check on byte order.
    void Write(uint16_t address, uint8_t value) override {
        bytes[address] = value;
        writes.push_back(address);
    }
    // One byte for each 16-bit address, so no address can index past the end.
    std::array<uint8_t, 65536> bytes;
    std::vector<uint16_t> writes;
    int strayReads = 0;
};

std::vector<uint16_t> Addresses(const std::vector<SearchRow>& rows) {
    std::vector<uint16_t> out;
    for (const SearchRow& r : rows) out.push_back(r.address);
    return out;
}

// The first flag stands for the internal RAM, 2048 addresses, the second for the cartridge RAM,
// 8192 addresses.
const SearchRegions kRamOnly = {true, false};
const SearchRegions kBoth = {true, true};

// The result tells whether the cartridge RAM seems to be in use, judged by whether its bytes
// differ from one another. A region full of 0x55 therefore counts as unused, just like one full of
// zeros.
TEST(CheatSearch, TheFirstSnapshotTakesEveryAddressAndNoticesUsedCartridgeRam) {
    FakeMemory memory;
    CheatSearch search;
    EXPECT_FALSE(search.TakeFirstSnapshot(memory));
    EXPECT_EQ(search.Rows(kBoth).size(), size_t(2048 + 8192));
    memory.bytes.fill(0x55);
    EXPECT_FALSE(search.TakeFirstSnapshot(memory));  // all alike: not in use
    // The one different byte is the last of the region, so a scan that stops early would miss it.
    memory.bytes[0x7FFF] = 0x56;
    EXPECT_TRUE(search.TakeFirstSnapshot(memory));
    EXPECT_EQ(memory.strayReads, 0);
    EXPECT_FALSE(search.UndoAvailable());
}

TEST(CheatSearch, ADroppedValueIsFoundByTheLessSearch) {
    FakeMemory memory;
    memory.bytes[0x0042] = 5;   // lives
    memory.bytes[0x0100] = 9;   // something that rises
    memory.bytes[0x6010] = 7;
    CheatSearch search;
    search.TakeFirstSnapshot(memory);
    // The start records the values 5, 9 and 7. The changes below come after it, so that the
    // compare has something to measure them against.
    search.Start(memory, kBoth);
    memory.bytes[0x0042] = 4;
    memory.bytes[0x0100] = 10;
    memory.bytes[0x6010] = 3;
    search.Compare(memory, kBoth, kSearchLess);
    const std::vector<SearchRow> rows = search.Rows(kBoth);
    // Less means that the live value is below the recorded one: 5 to 4 and 7 to 3 stay, while 9 to
    // 10 and the unchanged zeros drop out. The rows come in address order.
    ASSERT_EQ(Addresses(rows), (std::vector<uint16_t>{0x0042, 0x6010}));
    // Previous shows the value before, current the value after.
    EXPECT_EQ(rows[0].previous, 5u);
    EXPECT_EQ(rows[0].current, 4u);
    EXPECT_EQ(rows[1].previous, 7u);
    EXPECT_EQ(rows[1].current, 3u);
    EXPECT_EQ(memory.strayReads, 0);
}

TEST(CheatSearch, EachCompareKeepsItsCandidates) {
    // Snapshot values 10 at $10-$12, then live 9 (less), 10 (same), 11
    // (greater); the zeros around them stay the same.
    struct Case {
        int compare;
        std::vector<uint16_t> kept;
    } cases[] = {
        {kSearchEqual, {0x0F, 0x11, 0x13}},
        {kSearchChanged, {0x10, 0x12}},
        {kSearchLess, {0x10}},
        {kSearchGreater, {0x12}},
        {kSearchLessEqual, {0x0F, 0x10, 0x11, 0x13}},
        {kSearchGreaterEqual, {0x0F, 0x11, 0x12, 0x13}},
    };
    // Each compare gets its own memory and search, since a compare removes candidates and would
    // spoil the next case.
    for (const Case& c : cases) {
        FakeMemory memory;
        memory.bytes[0x10] = memory.bytes[0x11] = memory.bytes[0x12] = 10;
        CheatSearch search;
        search.TakeFirstSnapshot(memory);
        memory.bytes[0x10] = 9;
        memory.bytes[0x12] = 11;
        search.Compare(memory, kRamOnly, c.compare);
        std::vector<uint16_t> got;
        // The unchanged zeros pass the equal compares all over the RAM, so just the three changed
        // places and one neighbour on each side are looked at.
        for (uint16_t a : Addresses(search.Rows(kRamOnly)))
            if (a >= 0x0F && a <= 0x13) got.push_back(a);
        EXPECT_EQ(got, c.kept) << "compare " << c.compare;
    }
}

// The bytes 34 12 at $0020 read as 0x1234. The neighbours overlap the same bytes but give 0x3400
// at $001F and 0x0012 at $0021, so a single row is left.
TEST(CheatSearch, ValuesSpanSizeBytesLowByteFirst) {
    FakeMemory memory;
    memory.bytes[0x0020] = 0x34;
    memory.bytes[0x0021] = 0x12;
    CheatSearch search;
    search.size = 2;
    search.TakeFirstSnapshot(memory);
    search.FindValue(memory, kRamOnly, 0x1234);
    const std::vector<SearchRow> rows = search.Rows(kRamOnly);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].address, 0x0020);
    EXPECT_EQ(rows[0].current, 0x1234u);
    search.radix = 16;
    EXPECT_EQ(search.FormatValue(rows[0].current), "1234");
    search.radix = 10;
    EXPECT_EQ(search.FormatValue(rows[0].current), "4660");
    // The size also sets the width of a hexadecimal value, two digits per byte, so 0xAB takes
    // eight digits here.
    search.size = 4;
    search.radix = 16;
    EXPECT_EQ(search.FormatValue(0xAB), "000000AB");
}

// A value starting there would run past the end of its region. With size 4 each region loses three
// addresses: 10240 - 6 = 10234 rows, the RAM ending at $07FC and the cartridge RAM at $7FFC.
TEST(CheatSearch, TheLastSizeMinusOneAddressesOfARegionAreNeverListed) {
    FakeMemory memory;
    CheatSearch search;
    for (int size = 1; size <= 4; size++) {
        search.size = size;
        search.TakeFirstSnapshot(memory);
        const std::vector<SearchRow> rows = search.Rows(kBoth);
        ASSERT_EQ(rows.size(), size_t(2048 + 8192 - 2 * (size - 1)));
        const std::vector<uint16_t> all = Addresses(rows);
        EXPECT_EQ(all[2047 - (size - 1)], 0x0800 - size);
        EXPECT_EQ(all.back(), 0x8000 - size);
        // Nothing has changed, so an equal compare must keep all rows. It also reads the values at
        // the very end of each region, where a stray read would show.
        search.Compare(memory, kBoth, kSearchEqual);
        EXPECT_EQ(search.Rows(kBoth).size(), rows.size());
        EXPECT_EQ(memory.strayReads, 0) << size;
    }
}

TEST(CheatSearch, ARegionLeftOutOfASearchLosesItsCandidates) {
    FakeMemory memory;
    CheatSearch search;
    search.TakeFirstSnapshot(memory);
    search.Compare(memory, kRamOnly, kSearchEqual);
    EXPECT_EQ(search.Rows(kBoth).size(), 2048u);  // the cartridge RAM is empty now
    // Naming the cartridge RAM again does not bring its addresses back; that takes a start.
    search.Update(memory, kBoth);
    EXPECT_EQ(search.Rows(kBoth).size(), 2048u);  // an update adds none
    search.Start(memory, kBoth);
    EXPECT_EQ(search.Rows(kBoth).size(), 2048u + 8192u);
    // A start without the cartridge RAM empties it too.
    search.Start(memory, kRamOnly);
    EXPECT_EQ(search.Rows(kBoth).size(), 2048u);
}

TEST(CheatSearch, UpdateMovesCurrentToPreviousAndKeepsTheCandidates) {
    FakeMemory memory;
    memory.bytes[0x0005] = 1;
    CheatSearch search;
    search.TakeFirstSnapshot(memory);
    search.FindValue(memory, kRamOnly, 1);
    memory.bytes[0x0005] = 2;
    // The update moves the recorded 1 to previous and takes the live 2 as current, without testing
    // the address against the value searched for before.
    search.Update(memory, kRamOnly);
    std::vector<SearchRow> rows = search.Rows(kRamOnly);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].previous, 1u);
    EXPECT_EQ(rows[0].current, 2u);
    // A value search keeps the previous values and takes the live ones.
    memory.bytes[0x0005] = 3;
    search.FindValue(memory, kRamOnly, 3);
    rows = search.Rows(kRamOnly);
    ASSERT_EQ(rows.size(), 1u);
    // Previous is still 1 and not 2: the value search replaces the current value without moving it
    // to previous.
    EXPECT_EQ(rows[0].previous, 1u);
    EXPECT_EQ(rows[0].current, 3u);
}

TEST(CheatSearch, UndoRestoresTheSnapshotBeforeTheLastSearchOnce) {
    FakeMemory memory;
    memory.bytes[0x0001] = 8;
    CheatSearch search;
    search.TakeFirstSnapshot(memory);
    // This is a copy, so later steps cannot change what the undo is compared with.
    const CheatSearch::Snapshot before = search.snapshot();
    memory.bytes[0x0001] = 7;
    search.Compare(memory, kBoth, kSearchLess);
    EXPECT_TRUE(search.UndoAvailable());
    EXPECT_NE(search.snapshot(), before);
    search.Undo();
    EXPECT_EQ(search.snapshot(), before);
    EXPECT_FALSE(search.UndoAvailable());
    search.Undo();  // a second undo changes nothing
    EXPECT_EQ(search.snapshot(), before);
}

// The steps are lambdas without captures, which convert to plain function pointers and fit into
// the table.
TEST(CheatSearch, EveryStepThatChangesTheSnapshotCanBeUndone) {
    struct Case {
        const char* step;
        void (*run)(CheatSearch&, FakeMemory&);
    } cases[] = {
        {"start", [](CheatSearch& s, FakeMemory& m) { s.Start(m, kRamOnly); }},
        {"update", [](CheatSearch& s, FakeMemory& m) { s.Update(m, kBoth); }},
        {"compare", [](CheatSearch& s, FakeMemory& m) { s.Compare(m, kBoth, kSearchEqual); }},
        {"value", [](CheatSearch& s, FakeMemory& m) { s.FindValue(m, kBoth, 9); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        FakeMemory memory;
        memory.bytes[0x0001] = 8;
        memory.bytes[0x6001] = 3;
        CheatSearch search;
        search.TakeFirstSnapshot(memory);
        memory.bytes[0x0001] = 9;
        // This leaves $0001 as the one candidate, so the undo must return to a narrowed list and
        // not to the first snapshot.
        search.Compare(memory, kBoth, kSearchChanged);
        const CheatSearch::Snapshot before = search.snapshot();
        // The recorded value is 9 and the live one now 10, so each step has an effect: the update
        // takes the 10, while the equal compare and the search for 9 drop the address.
        memory.bytes[0x0001] = 10;
        c.run(search, memory);
        EXPECT_NE(search.snapshot(), before);
        EXPECT_TRUE(search.UndoAvailable());
        search.Undo();
        EXPECT_EQ(search.snapshot(), before);
    }
}

// 300 is 0x12C, and the memory holds its low byte 0x2C several times. The search must compare the
// full number and not cut it to the size of one byte.
TEST(CheatSearch, AValueSearchPastTheSizeFindsNothing) {
    FakeMemory memory;
    for (int a = 0; a < 0x800; a++) memory.bytes[size_t(a)] = uint8_t(a);
    CheatSearch search;
    search.TakeFirstSnapshot(memory);
    search.FindValue(memory, kBoth, 300);
    EXPECT_TRUE(search.Rows(kBoth).empty());
}

// A poke needs no snapshot before it. It takes its byte count from the size, so the two-byte value
// makes exactly two writes, 0x34 first and 0x12 at the next address.
TEST(CheatSearch, PokeWritesSizeBytesLowByteFirst) {
    FakeMemory memory;
    CheatSearch search;
    search.size = 2;
    search.Poke(memory, 0x0010, 0x1234);
    EXPECT_EQ(memory.bytes[0x0010], 0x34);
    EXPECT_EQ(memory.bytes[0x0011], 0x12);
    EXPECT_EQ(memory.writes, (std::vector<uint16_t>{0x0010, 0x0011}));
    search.size = 3;
    search.Poke(memory, 0xFFFF, 0xABCDEF);  // the address wraps like the bus
    EXPECT_EQ(memory.bytes[0xFFFF], 0xEF);
    EXPECT_EQ(memory.bytes[0x0000], 0xCD);
    EXPECT_EQ(memory.bytes[0x0001], 0xAB);
}

}  // namespace
