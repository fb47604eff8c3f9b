/*
 * Connects the memory view model to a window. WindowProc turns messages into calls on model_, the
 * scrolling handlers copy the resulting position to the scroll bar, and Draw combines model_ with
 * bytes read through PageMemory. Keys, clicks and typed digits do not repaint by themselves: their
 * effect appears with the next timer tick or paint while a game runs. The font chosen in Create
 * also decides which bytes appear as characters. The window may end through WM_CLOSE or through
 * Destroy; a null hWnd marks it as gone, while the font stays until Destroy or the next Create.
 */
#include "ui/memory_view_win.h"

#include <windowsx.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/messages_win.h"
#include "core/memory_map.h"
#include "shell/emulation_thread.h"
#include "shell/main_frame_win.h"
#include "shell/startup.h"
#include "ui/dialog_util_win.h"

using namespace MemoryViewLayout;

namespace {

constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshPeriod = 50;
const char kTitle[] = "MemoryView";

// The page memory behind the CPU's page pointers: no bus, no board.
class PageMemory : public MemoryViewMemory {
  public:
    // The top three address bits choose one of eight 8 KB pages and the low 13 bits the offset:
    // 0xC123 is page 6, offset 0x0123. A page without memory reads as 0.
    uint8_t Read(uint16_t address) override {
        const uint8_t* page = MemoryMap::cpuPages[address >> 13];
        return page != nullptr ? page[address & 0x1FFF] : 0;
    }
    void Write(uint16_t address, uint8_t value) override {
        uint8_t* page = MemoryMap::cpuPages[address >> 13];
        // Writes to a page without memory are dropped.
        if (page != nullptr) page[address & 0x1FFF] = value;
    }
};

// Single-byte characters of the ANSI code page that are no control
// character (the single-byte katakana of Shift-JIS among them); lead bytes
// of double-byte characters are not.
bool PrintableInCodePage(uint8_t c) {
    if (c < 0x20 || c == 0x7F || IsDBCSLeadByte(c)) return false;
    const char text = char(c);
    WORD type = 0;
    // A byte that cannot be classified counts as unprintable, and so does one with no class at
    // all, so the row shows a dot for it.
    if (!GetStringTypeA(LOCALE_SYSTEM_DEFAULT, CT_CTYPE1, &text, 1, &type)) return false;
    return type != 0 && (type & C1_CNTRL) == 0;
}
// Used with the fallback fonts: only ASCII is shown, and bytes from 0x7F up become dots.
bool PrintableInCLocale(uint8_t c) { return c >= 0x20 && c <= 0x7E; }

HFONT MakeFont(BYTE charset, const char* face) {
    // A positive height asks for the cell height, matching the 12-pixel row step. A null face lets
    // GDI choose by the other attributes.
    return CreateFontA(kCellHeight, kCellWidth, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, charset,
                       OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH, face);
}

// Whether the font the system made has the character set and a fixed pitch,
// as the columns of the view need.
bool FontFits(HFONT font, BYTE charset) {
    // GDI replaces a font it lacks with a near match, so a valid handle proves little. The real
    // character set and pitch can be read only while the font is selected into a device context.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA metrics = {};
    const bool read = GetTextMetricsA(dc, &metrics) != 0;
    // The font must be out of the device context before the caller may delete it.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // The "fixed pitch" bit is set for variable-pitch fonts.
    return read && metrics.tmCharSet == charset && (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0;
}

// The system's own choice first; where it has no fixed-pitch font of the
// character set (it may pick a proportional one), the usual monospaced faces.
HFONT MakeFittingFont(BYTE charset) {
    // The cast gives the list one element type, which a bare nullptr among string literals would
    // not allow. Rejected fonts are deleted here; the returned one belongs to the caller.
    for (const char* face : {static_cast<const char*>(nullptr), "Courier New", "DejaVu Sans Mono"}) {
        HFONT font = MakeFont(charset, face);
        if (font == nullptr) continue;
        if (FontFits(font, charset)) return font;
        DeleteObject(font);
    }
    return nullptr;
}

// One line of text over its whole 12-pixel cell height: a font that is a
// pixel shorter would otherwise leave the cursor's old inversion behind.
// Each byte gets exactly one cell, whatever width the font the system chose
// has, so the columns stay where clicks and the cursor find them (a
// double-byte character takes its two cells).
void DrawLine(HDC dc, int y, const std::string& text) {
    RECT cell = {kLeft, y, kLeft + kCellWidth * kLineChars, y + kCellHeight};
    // One advance of 6 pixels per byte, so a full line of 71 characters fills exactly the
    // 426-pixel cell.
    const std::vector<INT> advances(text.size(), kCellWidth);
    ExtTextOutA(dc, kLeft, y, ETO_OPAQUE, &cell, text.c_str(), UINT(text.size()),
                advances.empty() ? nullptr : advances.data());
}

bool GameRuns() { return emulationThread.State() != kEmuStateNone; }

// The key returned with *known false is only a filler, so callers must test *known first.
MemoryKey KeyOf(int key, bool* known) {
    *known = true;
    switch (key) {
        case VK_PRIOR:
            return MemoryKey::kPageUp;
        case VK_NEXT:
            return MemoryKey::kPageDown;
        case VK_END:
            return MemoryKey::kEnd;
        case VK_HOME:
            return MemoryKey::kHome;
        case VK_LEFT:
            return MemoryKey::kLeft;
        case VK_UP:
            return MemoryKey::kUp;
        case VK_RIGHT:
            return MemoryKey::kRight;
        case VK_DOWN:
            return MemoryKey::kDown;
    }
    *known = false;
    return MemoryKey::kDown;
}

}  // namespace

CMemoryView::~CMemoryView() { Destroy(); }

int CMemoryView::Create(HWND parent) {
    // A window the user closed leaves its font behind.
    if (font_ != nullptr) DeleteObject(font_);
    shiftJisFont_ = true;
    // shiftJisFont_ has to match the font finally kept, because Draw picks its printable test by
    // it.
    font_ = MakeFittingFont(SHIFTJIS_CHARSET);
    if (font_ == nullptr) {
        shiftJisFont_ = false;
        font_ = MakeFittingFont(ANSI_CHARSET);
    }
    // Without a fitting face the system's choice still shows the bytes.
    if (font_ == nullptr) font_ = MakeFont(ANSI_CHARSET, nullptr);
    if (font_ == nullptr) return 0;
    // WM_CREATE arrives before this call returns, and OnCreate already uses hWnd. The member
    // therefore has to be set from the object pointer passed as the last argument, not by the
    // assignment further down.
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, kMainWindowClass, kTitle,
                                  WS_OVERLAPPEDWINDOW | WS_VSCROLL, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr, ProgramModule, this);
    // The font stays in font_ here; the next Create or Destroy deletes it.
    if (window == nullptr) {
        hWnd = nullptr;
        return 0;
    }
    hWnd = window;
    return 1;
}

void CMemoryView::Destroy() {
    // If the user has already closed the window, hWnd is null and WM_DESTROY has stored the place,
    // so only the font remains to be freed.
    if (hWnd != nullptr) {
        StoreWindowRect(hWnd, &config.general.MemoryViewPos);
        DestroyWindow(hWnd);
        hWnd = nullptr;
    }
    // Deleted after the window, which draws with it.
    if (font_ != nullptr) DeleteObject(font_);
    font_ = nullptr;
}

void CMemoryView::UpdateScrollBar() {
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = model_.scrollMax;
    // A scroll bar stops at nMax - (nPage - 1). With a page of 1 the thumb can reach scrollMax
    // itself; a larger page would hide the last rows from it.
    info.nPage = 1;
    info.nPos = model_.scrollPos;
    SetScrollInfo(hWnd, SB_VERT, &info, TRUE);
}

void CMemoryView::OnCreate() {
    const ConfigRect& stored = config.general.MemoryViewPos;
    // A stored rectangle without positive width and height counts as none, and the default client
    // size is used.
    if (stored.right - stored.left > 0 && stored.bottom - stored.top > 0) {
        MoveWindow(hWnd, stored.left, stored.top, stored.right - stored.left,
                   stored.bottom - stored.top, FALSE);
    } else {
        RECT frame = {0, 0, kDefaultClientWidth, kDefaultClientHeight};
        AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_TOOLWINDOW);
        // AdjustWindowRectEx does not allow for a vertical scroll bar, so its width is added here.
        MoveWindow(hWnd, 0, 0, frame.right - frame.left + GetSystemMetrics(SM_CXVSCROLL),
                   frame.bottom - frame.top, FALSE);
    }
    // Measured after the move, so the model starts with the final height. A WM_SIZE sent during
    // the move may already have run Resize; Create then resets the position and cursor.
    RECT client;
    GetClientRect(hWnd, &client);
    model_.Create(client.bottom);
    UpdateScrollBar();
    ShowWindow(hWnd, SW_SHOW);
    SetTimer(hWnd, kRefreshTimer, kRefreshPeriod, nullptr);
}

// Paints everything on each call. Rows are drawn opaque before the cursor cells are inverted, so
// each pass starts from plain text and the inversion does not toggle between ticks.
void CMemoryView::Draw(HDC dc) {
    HGDIOBJ oldFont = SelectObject(dc, font_);
    SetBkMode(dc, OPAQUE);
    DrawLine(dc, kHeaderTop, MemoryViewModel::HeaderLine());
    DrawLine(dc, kRuleTop, MemoryViewModel::RuleLine());
    PageMemory memory;
    bool (*printable)(uint8_t) = shiftJisFont_ ? PrintableInCodePage : PrintableInCLocale;
    for (int i = 0; i < model_.rowCount; i++) {
        const uint16_t address = uint16_t(model_.topAddress + 16 * i);
        uint8_t bytes[16];
        for (int k = 0; k < 16; k++) bytes[k] = memory.Read(uint16_t(address + k));
        DrawLine(dc, kRowsTop + kCellHeight * i, MemoryViewModel::RowText(address, bytes, printable));
    }
    DrawLine(dc, kRowsTop + kCellHeight * model_.rowCount, std::string(kLineChars, ' '));
    if (model_.rowCount > 0) {
        const int y = kRowsTop + kCellHeight * model_.cursorRow;
        const int nibble = model_.cursorNibble;
        // Marks the same byte in both areas. For nibble 5 the digit cell starts at 39 + 6 + 36 =
        // 81 and the character cell at 333 + 12 = 345.
        PatBlt(dc, kCursorDigitLeft + kCellWidth * (nibble & 1) + 3 * kCellWidth * (nibble / 2), y,
               kCellWidth, kCellHeight, DSTINVERT);
        PatBlt(dc, kCursorCharLeft + kCellWidth * (nibble / 2), y, kCellWidth, kCellHeight, DSTINVERT);
    }
    SelectObject(dc, oldFont);
}

void CMemoryView::OnVScroll(int request, int position) {
    // Codes not listed below, such as SB_ENDSCROLL, stay kOther and leave the position alone.
    MemoryScroll scroll = MemoryScroll::kOther;
    switch (request) {
        case SB_LINEUP:
            scroll = MemoryScroll::kLineUp;
            break;
        case SB_LINEDOWN:
            scroll = MemoryScroll::kLineDown;
            break;
        case SB_PAGEUP:
            scroll = MemoryScroll::kPageUp;
            break;
        case SB_PAGEDOWN:
            scroll = MemoryScroll::kPageDown;
            break;
        case SB_THUMBTRACK:
            scroll = MemoryScroll::kThumbTrack;
            break;
        case SB_TOP:
            scroll = MemoryScroll::kTop;
            break;
        case SB_BOTTOM:
            scroll = MemoryScroll::kBottom;
            break;
    }
    model_.Scroll(scroll, position);
    // Moves the thumb to the clamped position, which may differ from the requested one.
    SetScrollPos(hWnd, SB_VERT, model_.scrollPos, TRUE);
}

bool CMemoryView::OnKeyDown(int key) {
    bool known = false;
    const MemoryKey navigation = KeyOf(key, &known);
    // Other keys change nothing here; hex digits arrive separately as WM_CHAR.
    if (known) {
        model_.Key(navigation);
        SetScrollPos(hWnd, SB_VERT, model_.scrollPos, TRUE);
    }
    return true;
}

LRESULT CMemoryView::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            OnCreate();
            return 0;
        case WM_SIZE:
            // WM_SIZE carries the client height in the high word. The range depends on the row
            // count, so the whole scroll bar is updated, not just its position.
            model_.Resize(HIWORD(lParam));
            UpdateScrollBar();
            return 0;
        case WM_TIMER:
            if (wParam == kRefreshTimer && GameRuns()) {
                HDC dc = GetDC(hwnd);
                Draw(dc);
                ReleaseDC(hwnd, dc);
            }
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(hwnd, &paint);
            RECT client;
            GetClientRect(hwnd, &client);
            // The whole client area is cleared first, so without a running game the window is
            // plain white.
            FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            if (GameRuns()) Draw(dc);
            EndPaint(hwnd, &paint);
            return 0;
        }
        case WM_ACTIVATE:
            // No shortcut keys while the user types digits here.
            PostMessageA(MainWindowHandle, MainFrameMessage::EnableHotkeys,
                         LOWORD(wParam) == WA_INACTIVE ? 1 : 0, 0);
            return 0;
        case WM_VSCROLL:
            // The thumb position comes as 16 bits, enough for the 4096 rows.
            OnVScroll(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_MOUSEWHEEL:
            // The key state must equal MK_CONTROL alone: with Shift or a mouse button also held,
            // the wheel moves by lines.
            model_.Wheel(GET_WHEEL_DELTA_WPARAM(wParam), GET_KEYSTATE_WPARAM(wParam) == MK_CONTROL);
            SetScrollPos(hwnd, SB_VERT, model_.scrollPos, TRUE);
            return 0;
        case WM_LBUTTONDOWN:
            model_.Click(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        case WM_CLOSE:
            KillTimer(hwnd, kRefreshTimer);
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            // The window still exists during WM_DESTROY, so its rectangle can be read. Clearing
            // hWnd afterwards keeps a later Destroy from using the dead handle.
            StoreWindowRect(hwnd, &config.general.MemoryViewPos);
            hWnd = nullptr;
            return 0;
        case WM_COMMAND:
            return 0;
        case WM_KEYDOWN:
            OnKeyDown(int(wParam));
            return 0;
        case WM_CHAR: {
            PageMemory memory;
            // Characters that are no hex digit are ignored, so the result needs no check.
            model_.Type(char(wParam), memory);
            return 0;
        }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
