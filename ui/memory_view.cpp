/*
 * Tracks a window of 16-byte rows over a 64 KB address space and a digit cursor inside it, and
 * formats the text of the rows. Create and Resize derive the row count and scroll limit from the
 * client height, and each scroll request ends in SetScroll, which applies that limit. The cursor
 * is stored relative to the window, so scrolling alone changes the byte it stands on. Typed digits
 * reach memory through the interface the caller passes in. Nothing here repaints or moves a scroll
 * bar; the caller does that after each call.
 */
#include "ui/memory_view.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace MemoryViewLayout;

namespace {

// Row 4095 x 16, the start of the last 16 bytes.
constexpr int kLastRowAddress = 0xFFF0;
// A page step is always 16 rows (256 bytes), however many rows are visible.
constexpr int kPageRows = 16;

}  // namespace

// Counts whole rows only: the default client height of 224 gives (224 - 32) / 12 = 16. Heights too
// small for a row give 0, so other methods must cope with an empty view.
int MemoryViewModel::RowsFor(int clientHeight) {
    return std::max(0, (clientHeight - 32) / kCellHeight);
}

void MemoryViewModel::Create(int clientHeight) {
    rowCount = RowsFor(clientHeight);
    // With 16 rows the limit is 4080, which puts 0xFF00 at the top and 0xFFF0 on the last row.
    scrollMax = kRows - rowCount;
    scrollPos = 0;
    topAddress = 0;
    cursorRow = 0;
    cursorNibble = 0;
}

void MemoryViewModel::Resize(int clientHeight) {
    rowCount = RowsFor(clientHeight);
    scrollMax = std::max(0, kRows - rowCount);
    // The new limit must be set first. At position 4080, growing from 16 to 20 rows lowers the
    // limit to 4076, and this call pulls the top back to 0xFEC0.
    SetScroll(scrollPos);
    // The outer max keeps the cursor at row 0 when rowCount is 0.
    cursorRow = std::max(0, std::min(cursorRow, rowCount - 1));
}

// Clamps the position and updates topAddress with it, so the two never drift apart.
void MemoryViewModel::SetScroll(int position) {
    scrollPos = std::max(0, std::min(position, scrollMax));
    topAddress = scrollPos * 16;
}

// Steps may carry p out of range, since SetScroll clamps it. trackPosition matters only for
// kThumbTrack.
void MemoryViewModel::Scroll(MemoryScroll request, int trackPosition) {
    int p = scrollPos;
    switch (request) {
        case MemoryScroll::kLineUp:
            p -= 1;
            break;
        case MemoryScroll::kLineDown:
            p += 1;
            break;
        case MemoryScroll::kPageUp:
            p -= kPageRows;
            break;
        case MemoryScroll::kPageDown:
            p += kPageRows;
            break;
        case MemoryScroll::kThumbTrack:
            p = trackPosition;
            break;
        case MemoryScroll::kTop:
            p = 0;
            break;
        case MemoryScroll::kBottom:
            p = scrollMax;
            break;
        case MemoryScroll::kOther:
            break;
    }
    SetScroll(p);
}

void MemoryViewModel::Wheel(int delta, bool ctrlOnly) {
    if (delta == 0) return;
    // Rounds up: 30 gives 1 request, 31 gives 2, and 120 gives 4, which is 64 rows in page steps.
    const int requests = (std::abs(delta) - 1) / 30 + 1;
    const bool up = delta > 0;
    const MemoryScroll request = ctrlOnly ? (up ? MemoryScroll::kPageUp : MemoryScroll::kPageDown)
                                          : (up ? MemoryScroll::kLineUp : MemoryScroll::kLineDown);
    for (int i = 0; i < requests; i++) Scroll(request);
}

void MemoryViewModel::Click(int x, int y) {
    const int column = x - kHexLeft;
    // Rejects points outside the rows and the gap after each pair, where the remainder is 12 to
    // 17. A click at (60, 45) has column 20: pair 1, remainder 2, so nibble 2 on row (45 - 28) /
    // 12 = 1.
    if (column < 0 || column > 16 * kPairWidth - 1 || y < kRowsTop ||
        y - kRowsTop >= kCellHeight * rowCount || column % kPairWidth >= 2 * kCellWidth)
        return;
    cursorNibble = (column / kPairWidth) * 2;
    cursorRow = (y - kRowsTop) / kCellHeight;
}

uint16_t MemoryViewModel::CursorAddress() const {
    // Top 0x0100, row 2, nibble 5 gives 0x0100 + 0x20 + 2 = 0x0122.
    return uint16_t(topAddress + 16 * cursorRow + cursorNibble / 2);
}

void MemoryViewModel::NextRow() {
    // The address space's last row has no next row: the cursor stays on its
    // last digit.
    if (topAddress + 16 * cursorRow == kLastRowAddress) {
        cursorNibble = 31;
        return;
    }
    cursorNibble = 0;
    if (++cursorRow > rowCount - 1) {
        cursorRow = std::max(0, rowCount - 1);
        Scroll(MemoryScroll::kLineDown);
    }
}

bool MemoryViewModel::Type(char c, MemoryViewMemory& memory) {
    if (rowCount <= 0) return false;
    int digit;
    const char upper = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    if (upper >= '0' && upper <= '9')
        digit = upper - '0';
    else if (upper >= 'A' && upper <= 'F')
        digit = upper - 'A' + 10;
    else
        return false;
    const uint16_t address = CursorAddress();
    // The other digit must survive, so the byte is read first. Typing "a" over 0x3C gives 0xAC on
    // the high digit and 0x3A on the low one.
    const uint8_t old = memory.Read(address);
    const uint8_t value = (cursorNibble & 1) ? uint8_t((old & 0xF0) | digit)
                                             : uint8_t((old & 0x0F) | (digit << 4));
    memory.Write(address, value);
    cursorNibble++;
    if (cursorNibble > 31) NextRow();
    return true;
}

// Vertical steps and pages snap to the high digit of the byte; Home and End keep the digit
// position.
void MemoryViewModel::Key(MemoryKey key) {
    switch (key) {
        case MemoryKey::kPageUp:
            cursorNibble &= ~1;
            // When the step would leave the window, the view scrolls and the cursor keeps its row.
            // Only a view already at the top sends the cursor to row 0.
            if (cursorRow - kPageRows < 0) {
                if (topAddress == 0) cursorRow = 0;
                Scroll(MemoryScroll::kPageUp);
            } else {
                cursorRow -= kPageRows;
            }
            break;
        case MemoryKey::kPageDown:
            cursorNibble &= ~1;
            if (cursorRow + kPageRows > rowCount - 1) {
                // True once the window reaches the end of the address space: 16 rows from 0xFF00
                // make 0x10000.
                if (16 * rowCount + topAddress > 0xFFFE) cursorRow = std::max(0, rowCount - 1);
                Scroll(MemoryScroll::kPageDown);
            } else {
                cursorRow += kPageRows;
            }
            break;
        case MemoryKey::kEnd:
            cursorRow = std::max(0, rowCount - 1);
            Scroll(MemoryScroll::kBottom);
            break;
        case MemoryKey::kHome:
            cursorRow = 0;
            Scroll(MemoryScroll::kTop);
            break;
        case MemoryKey::kLeft:
            // Nibble 5 goes to 4, 4 goes to 2, and 0 goes to 31 on the row above. On the window's
            // first row nibble 0 stays and the view scrolls up.
            if (cursorNibble & 1) {
                cursorNibble &= ~1;
            } else {
                cursorNibble -= 2;
                if (cursorNibble < 0) {
                    if (cursorRow > 0) {
                        cursorRow--;
                        cursorNibble = 31;
                    } else {
                        cursorNibble = 0;
                        Scroll(MemoryScroll::kLineUp);
                    }
                }
            }
            break;
        case MemoryKey::kUp:
            cursorNibble &= ~1;
            if (--cursorRow < 0) {
                cursorRow = 0;
                Scroll(MemoryScroll::kLineUp);
            }
            break;
        case MemoryKey::kRight:
            // Both digits of a byte lead to the next byte's high digit: 4 and 5 both become 6. 30
            // and 31 become 32, which NextRow handles.
            cursorNibble = (cursorNibble | 1) + 1;
            if (cursorNibble > 31) NextRow();
            break;
        case MemoryKey::kDown:
            cursorNibble &= ~1;
            if (++cursorRow > rowCount - 1) {
                cursorRow = std::max(0, rowCount - 1);
                Scroll(MemoryScroll::kLineDown);
            }
            break;
    }
}

const char* MemoryViewModel::HeaderLine() {
    return "ADDR  +0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F  0123456789ABCDEF";
}

std::string MemoryViewModel::RuleLine() { return std::string(kLineChars, '-'); }

std::string MemoryViewModel::RowText(uint16_t address, const uint8_t bytes[16],
                                     bool (*printable)(uint8_t)) {
    // A row takes 6 + 48 + 1 + 16 = 71 characters. The spare bytes leave room for the NUL that
    // snprintf adds; the string is built from the count, not from a terminator.
    char text[kLineChars + 8];
    int at = std::snprintf(text, sizeof text, "%04X  ", address);
    for (int k = 0; k < 16; k++) at += std::snprintf(text + at, sizeof text - size_t(at), "%02X ", bytes[k]);
    text[at++] = ' ';
    for (int k = 0; k < 16; k++) text[at++] = printable(bytes[k]) ? char(bytes[k]) : '.';
    return std::string(text, size_t(at));
}
