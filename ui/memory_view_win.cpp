#include "ui/memory_view_win.h"

#include <windowsx.h>

#include <string>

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
    uint8_t Read(uint16_t address) override {
        const uint8_t* page = MemoryMap::cpuPages[address >> 13];
        return page != nullptr ? page[address & 0x1FFF] : 0;
    }
    void Write(uint16_t address, uint8_t value) override {
        uint8_t* page = MemoryMap::cpuPages[address >> 13];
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
    if (!GetStringTypeA(LOCALE_SYSTEM_DEFAULT, CT_CTYPE1, &text, 1, &type)) return false;
    return type != 0 && (type & C1_CNTRL) == 0;
}
bool PrintableInCLocale(uint8_t c) { return c >= 0x20 && c <= 0x7E; }

HFONT MakeFont(BYTE charset) {
    return CreateFontA(kCellHeight, kCellWidth, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, charset,
                       OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH, nullptr);
}

bool GameRuns() { return emulationThread.State() != kEmuStateNone; }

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
    font_ = MakeFont(SHIFTJIS_CHARSET);
    if (font_ == nullptr) {
        shiftJisFont_ = false;
        font_ = MakeFont(ANSI_CHARSET);
    }
    if (font_ == nullptr) return 0;
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, kMainWindowClass, kTitle,
                                  WS_OVERLAPPEDWINDOW | WS_VSCROLL, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr, ProgramModule, this);
    if (window == nullptr) {
        hWnd = nullptr;
        return 0;
    }
    hWnd = window;
    return 1;
}

void CMemoryView::Destroy() {
    if (hWnd != nullptr) {
        StoreWindowRect(hWnd, &config.general.MemoryViewPos);
        DestroyWindow(hWnd);
        hWnd = nullptr;
    }
    if (font_ != nullptr) DeleteObject(font_);
    font_ = nullptr;
}

void CMemoryView::UpdateScrollBar() {
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = model_.scrollMax;
    info.nPage = 1;
    info.nPos = model_.scrollPos;
    SetScrollInfo(hWnd, SB_VERT, &info, TRUE);
}

void CMemoryView::OnCreate() {
    const ConfigRect& stored = config.general.MemoryViewPos;
    if (stored.right - stored.left > 0 && stored.bottom - stored.top > 0) {
        MoveWindow(hWnd, stored.left, stored.top, stored.right - stored.left,
                   stored.bottom - stored.top, FALSE);
    } else {
        RECT frame = {0, 0, kDefaultClientWidth, kDefaultClientHeight};
        AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_TOOLWINDOW);
        MoveWindow(hWnd, 0, 0, frame.right - frame.left + GetSystemMetrics(SM_CXVSCROLL),
                   frame.bottom - frame.top, FALSE);
    }
    RECT client;
    GetClientRect(hWnd, &client);
    model_.Create(client.bottom);
    UpdateScrollBar();
    ShowWindow(hWnd, SW_SHOW);
    SetTimer(hWnd, kRefreshTimer, kRefreshPeriod, nullptr);
}

void CMemoryView::Draw(HDC dc) {
    HGDIOBJ oldFont = SelectObject(dc, font_);
    SetBkMode(dc, OPAQUE);
    TextOutA(dc, kLeft, kHeaderTop, MemoryViewModel::HeaderLine(), kLineChars);
    const std::string rule = MemoryViewModel::RuleLine();
    TextOutA(dc, kLeft, kRuleTop, rule.c_str(), int(rule.size()));
    PageMemory memory;
    bool (*printable)(uint8_t) = shiftJisFont_ ? PrintableInCodePage : PrintableInCLocale;
    for (int i = 0; i < model_.rowCount; i++) {
        const uint16_t address = uint16_t(model_.topAddress + 16 * i);
        uint8_t bytes[16];
        for (int k = 0; k < 16; k++) bytes[k] = memory.Read(uint16_t(address + k));
        const std::string row = MemoryViewModel::RowText(address, bytes, printable);
        TextOutA(dc, kLeft, kRowsTop + kCellHeight * i, row.c_str(), int(row.size()));
    }
    const std::string blank(kLineChars, ' ');
    TextOutA(dc, kLeft, kRowsTop + kCellHeight * model_.rowCount, blank.c_str(), kLineChars);
    if (model_.rowCount > 0) {
        const int y = kRowsTop + kCellHeight * model_.cursorRow;
        const int nibble = model_.cursorNibble;
        PatBlt(dc, kCursorDigitLeft + kCellWidth * (nibble & 1) + 3 * kCellWidth * (nibble / 2), y,
               kCellWidth, kCellHeight, DSTINVERT);
        PatBlt(dc, kCursorCharLeft + kCellWidth * (nibble / 2), y, kCellWidth, kCellHeight, DSTINVERT);
    }
    SelectObject(dc, oldFont);
}

void CMemoryView::OnVScroll(int request, int position) {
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
    SetScrollPos(hWnd, SB_VERT, model_.scrollPos, TRUE);
}

bool CMemoryView::OnKeyDown(int key) {
    bool known = false;
    const MemoryKey navigation = KeyOf(key, &known);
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
            OnVScroll(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_MOUSEWHEEL:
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
            model_.Type(char(wParam), memory);
            return 0;
        }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
