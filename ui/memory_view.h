#pragma once
// The memory view's arithmetic: which rows of the CPU address space the
// window shows, where its cursor stands, how scrolling, clicks, keys and
// typed digits move them, and the text of each line. The window
// (ui/memory_view_win.cpp) draws and passes its messages here.
//
// The view shows 16 bytes a row in 6x12-pixel character cells:
//   (4, 4)   the header line, (4, 16) a line of dashes,
//   (4, 28 + 12 i) row i: "AAAA  " + 16 x "XX " + " " + 16 characters.

#include <cstdint>
#include <string>

namespace MemoryViewLayout {
constexpr int kCellWidth = 6;
constexpr int kCellHeight = 12;
constexpr int kLeft = 4;
constexpr int kHeaderTop = 4;
constexpr int kRuleTop = 16;
constexpr int kRowsTop = 28;
constexpr int kLineChars = 71;
// The first hex pair's left edge, and the distance from one pair to the next.
constexpr int kHexLeft = 40;
constexpr int kPairWidth = 18;
// The cursor's inverted cells: its digit in the hex area and its byte in the
// character area.
constexpr int kCursorDigitLeft = 39;
constexpr int kCursorCharLeft = 333;
// The client size the window takes when no place was stored.
constexpr int kDefaultClientWidth = 434;
constexpr int kDefaultClientHeight = 224;
constexpr int kRows = 4096;  // rows of the address space
}  // namespace MemoryViewLayout

// The scroll requests of WM_VSCROLL.
enum class MemoryScroll { kLineUp, kLineDown, kPageUp, kPageDown, kThumbTrack, kTop, kBottom, kOther };

// The navigation keys the view handles.
enum class MemoryKey { kPageUp, kPageDown, kEnd, kHome, kLeft, kUp, kRight, kDown };

// Writes one byte of the address space (the window writes straight into
// the page memory, bypassing the bus).
class MemoryViewMemory {
  public:
    virtual ~MemoryViewMemory() = default;
    virtual uint8_t Read(uint16_t address) = 0;
    virtual void Write(uint16_t address, uint8_t value) = 0;
};

class MemoryViewModel {
  public:
    // CPU address of the first shown row: the scroll position x 16.
    int topAddress = 0;
    // Rows that fit in the client area.
    int rowCount = 16;
    // The hex digit under the cursor within its row (0-31: byte = nibble / 2,
    // even the high digit, odd the low one), and the cursor's row.
    int cursorNibble = 0;
    int cursorRow = 0;
    // The vertical scroll bar: position 0..scrollMax.
    int scrollPos = 0;
    int scrollMax = MemoryViewLayout::kRows - 16;

    // The window was made with this client height: top, cursor and scroll
    // position back to 0.
    void Create(int clientHeight);
    // The client area's new height.
    void Resize(int clientHeight);
    void Scroll(MemoryScroll request, int trackPosition = 0);
    // One wheel turn: one request per 30 units begun, line steps, or page
    // steps while exactly the Ctrl key is down.
    void Wheel(int delta, bool ctrlOnly);
    // A left click at a client position: on a hex pair, the cursor moves to
    // its high digit.
    void Click(int x, int y);
    void Key(MemoryKey key);
    // A typed character: a hex digit (either case) replaces the digit under
    // the cursor and moves the cursor on. False for other characters, and
    // while no row is shown.
    bool Type(char c, MemoryViewMemory& memory);

    // The address of the cursor's byte.
    uint16_t CursorAddress() const;

    static const char* HeaderLine();  // "ADDR  +0 +1 ... +F  0123456789ABCDEF"
    static std::string RuleLine();    // 71 dashes
    // A row: the address, the 16 bytes in hex and as characters, "." for
    // those `printable` refuses.
    static std::string RowText(uint16_t address, const uint8_t bytes[16], bool (*printable)(uint8_t));

  private:
    static int RowsFor(int clientHeight);
    void SetScroll(int position);
    // Past the end of a row: to the next row's first digit, scrolling when
    // the cursor is on the window's last row.
    void NextRow();
};
