/*
 * Gives the three views one shared window: Create makes it and its timer, and each tick of a
 * running game calls the derived class's Update to refresh pixels and colour table, then Draw to
 * stretch them over the client area. The derived classes differ in their decoder, in what they
 * prepare in OnCreated and in whether a click does something. Drawing comes from the timer and not
 * from WM_PAINT, so an uncovered window gets its picture back at the next such tick.
 */
#include "ui/ppu_views_win.h"

#include <new>

#include "base/config.h"
#include "base/messages.h"
#include "base/messages_win.h"
#include "core/memory_map.h"
#include "media/ddraw_win.h"
#include "shell/emulation_thread.h"
#include "shell/startup.h"
#include "ui/dialog_util_win.h"

namespace {

constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshPeriod = 50;

std::vector<uint8_t> AllocateBitmap(size_t bytes) {
    try {
        return std::vector<uint8_t>(bytes, 0);
    } catch (const std::bad_alloc&) {
        throw GetMessageText(kMsgOutOfMemory);
    }
}

}  // namespace

// bitmap_ is declared before width_ and height_ and so is built first; its size must come from the
// parameters. title and storedPlace are kept as pointers and must outlive the view.
CPpuView::CPpuView(int width, int height, int colors, const char* title, ConfigRect* storedPlace)
    : bitmap_(AllocateBitmap(size_t(width) * size_t(height))),
      width_(width),
      height_(height),
      colors_(colors),
      title_(title),
      storedPlace_(storedPlace) {}

CPpuView::~CPpuView() { Destroy(); }

int CPpuView::Create(HWND parent) {
    // WM_CREATE is handled inside this call, before info_ and palette_ are filled; that is early
    // enough because drawing waits for a timer message.
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, kMainWindowClass, title_, WS_OVERLAPPEDWINDOW,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent,
                                  nullptr, ProgramModule, this);
    if (window == nullptr) {
        hWnd = nullptr;
        return 0;
    }
    hWnd = window;
    info_.header.biSize = sizeof info_.header;
    info_.header.biWidth = width_;
    info_.header.biHeight = -height_;  // top row first
    info_.header.biPlanes = 1;
    // Rows of an 8-bit DIB are padded to four bytes. The widths 512, 128 and 256 need no padding,
    // so bitmap_ can be handed over as it is; a new view's width must also be a multiple of four.
    info_.header.biBitCount = 8;
    info_.header.biCompression = BI_RGB;
    info_.header.biClrUsed = DWORD(colors_);
    static_assert(sizeof(RGBQUAD) == sizeof(ViewColor), "a colour is four bytes");
    directDraw.GetCurrentPalette(reinterpret_cast<RGBQUAD*>(palette_));
    OnCreated();
    return 1;
}

void CPpuView::Destroy() {
    if (hWnd == nullptr) return;
    DestroyWindow(hWnd);
    hWnd = nullptr;
}

void CPpuView::Draw() {
    RECT client;
    GetClientRect(hWnd, &client);
    HDC dc = GetDC(hWnd);
    // info_ has its colours straight after the header, the layout StretchDIBits expects of a
    // BITMAPINFO.
    StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, width_, height_, bitmap_.data(),
                  reinterpret_cast<const BITMAPINFO*>(&info_), DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(hWnd, dc);
}

LRESULT CPpuView::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            RECT frame = {0, 0, width_, height_};
            // Grows the rectangle by the frame, so the client area starts at the picture's own
            // size; of the stored place only left and top are used.
            AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_TOOLWINDOW);
            MoveWindow(hwnd, storedPlace_->left, storedPlace_->top, frame.right - frame.left,
                       frame.bottom - frame.top, FALSE);
            SetTimer(hwnd, kRefreshTimer, kRefreshPeriod, nullptr);
            ShowWindow(hwnd, SW_SHOW);
            return 0;
        }
        case WM_TIMER:
            // Without a game the picture stays as it was and nothing is read.
            if (wParam == kRefreshTimer && emulationThread.State() != kEmuStateNone) {
                Update();
                Draw();
            }
            return 0;
        case WM_LBUTTONDOWN:
            if (OnClick()) return 0;
            break;
        case WM_CLOSE:
            KillTimer(hwnd, kRefreshTimer);
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            StoreWindowRect(hwnd, storedPlace_);
            hWnd = nullptr;
            return 0;
        case WM_COMMAND:
            return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

CNameTableView::CNameTableView()
    : CPpuView(kNameTableViewWidth, kNameTableViewHeight, 16, "NameTableView",
               &config.general.NameTableViewPos) {}

void CNameTableView::Update() {
    NameTableColors(MemoryMap::bgPalette, palette_, Colors());
    DecodeNameTables(MemoryMap::ppuPages, MemoryMap::ppuRegs[0], bitmap_.data());
}

CPatternView::CPatternView()
    : CPpuView(kPatternViewWidth, kPatternViewHeight, 16, "PatternView BG0",
               &config.general.PatternViewPos) {}

void CPatternView::OnCreated() {
    // A cleared cache makes every mapped page decode at the first Update, and selection 0 agrees
    // with the "BG0" title Create has just set.
    for (const uint8_t*& page : pageCache_) page = nullptr;
    paletteSelect_ = 0;
}

void CPatternView::Update() {
    PatternColors(paletteSelect_, MemoryMap::bgPalette, MemoryMap::spritePalette, palette_, Colors());
    UpdatePatternBitmap(MemoryMap::ppuPages, MemoryMap::ppuPageTypes, pageCache_, bitmap_.data());
}

bool CPatternView::OnClick() {
    // Steps from 0 to 7 and back to 0. The decoded pixels stay valid, and the new colours appear
    // at the next tick of a running game.
    paletteSelect_ = (paletteSelect_ + 1) & 7;
    SetWindowTextA(hWnd, PatternViewTitle(paletteSelect_).c_str());
    return true;
}

CPaletteView::CPaletteView()
    : CPpuView(kPaletteViewWidth, kPaletteViewHeight, 32, "PaletteView",
               &config.general.PaletteViewPos) {}

// The cells never move, so the picture is filled once per Create and Update changes only the
// colours.
void CPaletteView::OnCreated() { FillPaletteViewBitmap(bitmap_.data()); }

void CPaletteView::Update() {
    PaletteViewColors(MemoryMap::bgPalette, MemoryMap::spritePalette, palette_, Colors());
}
