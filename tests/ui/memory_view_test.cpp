/*
 * Drives MemoryViewModel without a window: heights, scroll requests, wheel turns, clicks, typed
 * characters and keys go in, and the row count, scroll position and cursor are checked. The 65536
 * addresses form 4096 rows of 16 bytes, and topAddress is 16 times scrollPos. The cursor is a row
 * within the window and a nibble from 0 to 31, so its byte is at topAddress + 16 * cursorRow +
 * cursorNibble / 2. Create comes first, since the row count it sets limits both the scrolling and
 * the cursor. Typed digits reach the bytes through the MemoryViewMemory interface.
 */
#include "ui/memory_view.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>

namespace {

// Backs the view with one plain array, so a test can preset a byte and look at it after typing. A
// 16-bit address cannot run past its 65536 entries.
class FlatMemory : public MemoryViewMemory {
  public:
    FlatMemory() { bytes.fill(0); }
    uint8_t Read(uint16_t address) override { return bytes[address]; }
    void Write(uint16_t address, uint8_t value) override { bytes[address] = value; }
    std::array<uint8_t, 65536> bytes;
};

// A model with `rows` rows (the client height that gives them).
MemoryViewModel WithRows(int rows) {
    MemoryViewModel m;
    // 32 pixels are taken before the first row and each row needs 12, so 16 rows give a height of
    // 224.
    m.Create(32 + 12 * rows);
    return m;
}

TEST(MemoryView, RowsFollowTheClientHeight) {
    // The row count is (height - 32) / 12 rounded down and never below 0: 43 leaves 11 pixels and
    // no row, 44 leaves 12 and one row. At 4096 rows everything fits and there is nothing to
    // scroll.
    struct Case {
        int height, rows, scrollMax;
    } cases[] = {
        {224, 16, 4096 - 16},  // the default client area
        {43, 0, 4096},         {44, 1, 4095},  {20, 0, 4096},  // under 32 pixels: none
        {32 + 12 * 4096, 4096, 0},
    };
    for (const Case& c : cases) {
        MemoryViewModel m;
        m.Create(c.height);
        EXPECT_EQ(m.rowCount, c.rows) << c.height;
        // At creation the range is 4096 - rowCount as it stands.
        EXPECT_EQ(m.scrollMax, c.scrollMax) << c.height;
        EXPECT_EQ(m.topAddress, 0);
    }
}

TEST(MemoryView, ResizingKeepsTheScrollAndCursorInRange) {
    MemoryViewModel m = WithRows(16);
    m.Scroll(MemoryScroll::kBottom);
    m.cursorRow = 15;
    EXPECT_EQ(m.topAddress, (4096 - 16) * 16);
    // At 16 rows the last scroll position is 4080, at 40 rows it is 4056. The position is pulled
    // back to the new limit, and the cursor's row 15 still fits.
    m.Resize(32 + 12 * 40);  // taller: the end moves up
    EXPECT_EQ(m.scrollMax, 4096 - 40);
    EXPECT_EQ(m.scrollPos, 4096 - 40);
    EXPECT_EQ(m.topAddress, (4096 - 40) * 16);
    EXPECT_EQ(m.cursorRow, 15);
    // Only rows 0 to 2 are left, so the cursor moves up from row 15 to the last one.
    m.Resize(32 + 12 * 3);
    EXPECT_EQ(m.cursorRow, 2);
    // Without any row the cursor goes to row 0, not to rowCount - 1, which would be -1.
    m.Resize(10);
    EXPECT_EQ(m.rowCount, 0);
    EXPECT_EQ(m.cursorRow, 0);
    EXPECT_EQ(m.scrollMax, 4096);
}

TEST(MemoryView, ScrollRequests) {
    // With 16 rows a page is 16 lines and the last position is 4080. Requests that overshoot are
    // cut to the range: a page down from 4070 would give 4086 and stops at 4080.
    struct Case {
        MemoryScroll request;
        int track, from, want;
    } cases[] = {
        {MemoryScroll::kLineUp, 0, 10, 9},       {MemoryScroll::kLineUp, 0, 0, 0},
        {MemoryScroll::kLineDown, 0, 10, 11},    {MemoryScroll::kLineDown, 0, 4080, 4080},
        {MemoryScroll::kPageUp, 0, 20, 4},       {MemoryScroll::kPageUp, 0, 5, 0},
        {MemoryScroll::kPageDown, 0, 20, 36},    {MemoryScroll::kPageDown, 0, 4070, 4080},
        {MemoryScroll::kThumbTrack, 300, 0, 300}, {MemoryScroll::kThumbTrack, 9999, 0, 4080},
        {MemoryScroll::kTop, 0, 77, 0},          {MemoryScroll::kBottom, 0, 77, 4080},
        {MemoryScroll::kOther, 0, 77, 77},
    };
    for (const Case& c : cases) {
        MemoryViewModel m = WithRows(16);
        // The start position is set through a scroll request instead of being assigned, so that
        // topAddress follows it.
        m.Scroll(MemoryScroll::kThumbTrack, c.from);
        m.Scroll(c.request, c.track);
        EXPECT_EQ(m.scrollPos, c.want) << int(c.request) << " from " << c.from;
        EXPECT_EQ(m.topAddress, 16 * c.want);
    }
    // Scrolled to the end, the last row shows $FFF0.
    MemoryViewModel m = WithRows(16);
    m.Scroll(MemoryScroll::kBottom);
    EXPECT_EQ(m.topAddress + 16 * (m.rowCount - 1), 0xFFF0);
}

TEST(MemoryView, TheWheelTurnsIntoScrollRequests) {
    // Each 30 units of delta make one line, and a started 30 counts in full: -30 scrolls one line,
    // -31 two and -120 four. With Ctrl a delta of 120 scrolls 64 lines, four pages of 16.
    struct Case {
        int delta;
        bool ctrl;
        int want;
    } cases[] = {
        {-120, false, 104}, {120, false, 96}, {-1, false, 101}, {-30, false, 101},
        {-31, false, 102},  {-120, true, 164}, {120, true, 36}, {0, false, 100},
    };
    for (const Case& c : cases) {
        MemoryViewModel m = WithRows(16);
        m.Scroll(MemoryScroll::kThumbTrack, 100);
        m.Wheel(c.delta, c.ctrl);
        EXPECT_EQ(m.scrollPos, c.want) << c.delta << (c.ctrl ? " with Ctrl" : "");
    }
}

TEST(MemoryView, ClicksLandOnHexPairsOnly) {
    // Pairs start at x 40 and repeat every 18 pixels, of which the first 12 belong to the digits.
    // Rows start at y 28 and are 12 high. At x 58 the offset is 18, which is pair 1 and so nibble
    // 2; at x 52 the offset 12 already lies in the gap. A hit selects the high digit, so the
    // nibble is even.
    struct Case {
        int x, y;
        bool moves;
        int nibble, row;
    } cases[] = {
        {40, 28, true, 0, 0},     {51, 39, true, 0, 0},   {52, 28, false, 0, 0},  // the gap
        {58, 40, true, 2, 1},     {39, 28, false, 0, 0},  {40 + 15 * 18 + 11, 28 + 12 * 15 + 11, true, 30, 15},
        {40 + 287, 28, false, 0, 0}, {40 + 288, 28, false, 0, 0},  // past the last pair
        {40, 27, false, 0, 0},    {40, 28 + 12 * 16, false, 0, 0},  // below the last row
    };
    for (const Case& c : cases) {
        MemoryViewModel m = WithRows(16);
        // No hit in the table leads to nibble 5 or row 7, so an ignored click can be told from one
        // that moved the cursor.
        m.cursorNibble = 5;
        m.cursorRow = 7;
        m.Click(c.x, c.y);
        EXPECT_EQ(m.cursorNibble, c.moves ? c.nibble : 5) << c.x << "," << c.y;
        EXPECT_EQ(m.cursorRow, c.moves ? c.row : 7) << c.x << "," << c.y;
    }
}

TEST(MemoryView, TypedDigitsReplaceOneHalfOfTheByte) {
    FlatMemory memory;
    MemoryViewModel m = WithRows(16);
    m.Scroll(MemoryScroll::kThumbTrack, 0x80);  // $0800
    // $0800 plus two rows of 16 plus nibble 6 / 2 gives $0823. The even nibble is the high digit,
    // so typing A turns 5C into AC, and the 3 after it turns AC into A3.
    m.cursorRow = 2;
    m.cursorNibble = 6;  // $0823, high digit
    memory.bytes[0x0823] = 0x5C;
    EXPECT_TRUE(m.Type('a', memory));  // lower case counts
    EXPECT_EQ(memory.bytes[0x0823], 0xAC);
    EXPECT_EQ(m.cursorNibble, 7);
    EXPECT_TRUE(m.Type('3', memory));
    EXPECT_EQ(memory.bytes[0x0823], 0xA3);
    EXPECT_EQ(m.cursorNibble, 8);
    EXPECT_FALSE(m.Type('g', memory));
    EXPECT_FALSE(m.Type(' ', memory));
    EXPECT_EQ(m.cursorNibble, 8);
    // Into ROM as well: the view writes the page memory itself.
    m.Scroll(MemoryScroll::kBottom);
    m.cursorRow = 0;
    m.cursorNibble = 0;
    EXPECT_TRUE(m.Type('F', memory));
    EXPECT_EQ(memory.bytes[size_t(m.topAddress)], 0xF0);
}

TEST(MemoryView, TypingPastARowsEndGoesOnToTheNextRow) {
    FlatMemory memory;
    MemoryViewModel m = WithRows(4);
    m.cursorRow = 1;
    m.cursorNibble = 31;
    m.Type('1', memory);
    EXPECT_EQ(memory.bytes[0x001F], 0x01);
    EXPECT_EQ(m.cursorRow, 2);
    EXPECT_EQ(m.cursorNibble, 0);
    // On the window's last row the view scrolls one line.
    m.cursorRow = 3;
    m.cursorNibble = 31;
    // The cursor stays in row 3 while the top moves from $0000 to $0010, which brings it to $0010
    // + $30 = $0040.
    m.Type('2', memory);
    EXPECT_EQ(memory.bytes[0x003F], 0x02);
    EXPECT_EQ(m.cursorRow, 3);
    EXPECT_EQ(m.topAddress, 0x0010);
    EXPECT_EQ(m.CursorAddress(), 0x0040);
    // From $FFEF the cursor reaches the first digit of the last row...
    m.Scroll(MemoryScroll::kBottom);
    // With four rows the bottom position starts at $FFC0, so the last byte of row 2 is $FFEF.
    m.cursorRow = 2;
    m.cursorNibble = 31;
    m.Type('3', memory);
    EXPECT_EQ(m.CursorAddress(), 0xFFF0);
    EXPECT_EQ(m.cursorNibble, 0);
    // ... and at $FFFF it stays on the last digit.
    m.cursorNibble = 31;
    m.Type('4', memory);
    // The cursor did not move after the 4, so the 5 replaces the same low digit and the byte ends
    // as 05.
    m.Type('5', memory);
    EXPECT_EQ(memory.bytes[0xFFFF], 0x05);
    EXPECT_EQ(m.cursorNibble, 31);
    EXPECT_EQ(m.CursorAddress(), 0xFFFF);
}

TEST(MemoryView, WithoutRowsTypingDoesNothing) {
    FlatMemory memory;
    MemoryViewModel m;
    m.Create(31);
    EXPECT_FALSE(m.Type('A', memory));
    EXPECT_EQ(memory.bytes[0], 0);
}

TEST(MemoryView, NavigationKeys) {
    // The page keys move by 16 rows even though the window has 20. They move only the cursor if
    // the target row is in the window: row 18 goes up to row 2. Otherwise the view scrolls by
    // $100, as far as it can. Home and End keep the nibble, while the page, up and down keys put
    // it on the high digit, so 5 becomes 4. $FEC0 is the last top address, 4076 * 16.
    struct Case {
        const char* what;
        MemoryKey key;
        int top, row, nibble;            // before
        int wantTop, wantRow, wantNibble;
    } cases[] = {
        {"page up in row 3 at $0100", MemoryKey::kPageUp, 0x100, 3, 5, 0x000, 3, 4},
        {"page up at the top", MemoryKey::kPageUp, 0x000, 3, 4, 0x000, 0, 4},
        {"page up far enough down", MemoryKey::kPageUp, 0x500, 18, 4, 0x500, 2, 4},
        {"page down past the window", MemoryKey::kPageDown, 0x100, 4, 3, 0x200, 4, 2},
        {"page down within", MemoryKey::kPageDown, 0x100, 2, 0, 0x100, 18, 0},
        {"page down at the end", MemoryKey::kPageDown, 0xFEC0, 4, 0, 0xFEC0, 19, 0},
        {"end", MemoryKey::kEnd, 0x100, 3, 7, 0xFEC0, 19, 7},
        {"home", MemoryKey::kHome, 0x500, 9, 7, 0x000, 0, 7},
        {"left from a low digit", MemoryKey::kLeft, 0x100, 3, 7, 0x100, 3, 6},
        {"left from a high digit", MemoryKey::kLeft, 0x100, 3, 6, 0x100, 3, 4},
        {"left from the first byte", MemoryKey::kLeft, 0x100, 3, 0, 0x100, 2, 31},
        {"left in row 0", MemoryKey::kLeft, 0x100, 0, 0, 0x0F0, 0, 0},
        {"up", MemoryKey::kUp, 0x100, 3, 5, 0x100, 2, 4},
        {"up in row 0", MemoryKey::kUp, 0x100, 0, 5, 0x0F0, 0, 4},
        {"right", MemoryKey::kRight, 0x100, 3, 4, 0x100, 3, 6},
        {"right from a low digit", MemoryKey::kRight, 0x100, 3, 5, 0x100, 3, 6},
        {"right off the row", MemoryKey::kRight, 0x100, 3, 30, 0x100, 4, 0},
        {"right off the last row", MemoryKey::kRight, 0xFEC0, 19, 30, 0xFEC0, 19, 31},
        {"down", MemoryKey::kDown, 0x100, 3, 5, 0x100, 4, 4},
        {"down in the last row", MemoryKey::kDown, 0x100, 19, 5, 0x110, 19, 4},
    };
    for (const Case& c : cases) {
        MemoryViewModel m = WithRows(20);
        m.Scroll(MemoryScroll::kThumbTrack, c.top / 16);
        m.cursorRow = c.row;
        m.cursorNibble = c.nibble;
        m.Key(c.key);
        EXPECT_EQ(m.topAddress, c.wantTop) << c.what;
        EXPECT_EQ(m.cursorRow, c.wantRow) << c.what;
        EXPECT_EQ(m.cursorNibble, c.wantNibble) << c.what;
    }
}

// Handed to RowText to decide which bytes appear as themselves; the others show as a dot. The
// unsigned parameter keeps the value within the range std::isprint accepts.
bool Printable(uint8_t c) { return std::isprint(c) != 0; }

TEST(MemoryView, LineTexts) {
    // A line is 4 address digits, 2 spaces, 47 characters for 16 pairs with single spaces between
    // them, 2 spaces and 16 text characters: 71 in all.
    EXPECT_EQ(std::string(MemoryViewModel::HeaderLine()).size(), 71u);
    EXPECT_EQ(MemoryViewModel::RuleLine(), std::string(71, '-'));
    const uint8_t bytes[16] = {'H', 'i', 0x00, 0x7F, 0x20, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 'z'};
    const std::string row = MemoryViewModel::RowText(0xC0A0, bytes, Printable);
    EXPECT_EQ(row, "C0A0  48 69 00 7F 20 FF 01 02 03 04 05 06 07 08 09 7A  Hi.. ..........z");
    EXPECT_EQ(row.size(), 71u);
}

}  // namespace
