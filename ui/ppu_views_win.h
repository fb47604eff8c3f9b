// The name-table, pattern and palette views: tool windows of the program's
// window class that draw the picture processor's memory as small 8-bit
// pictures every 50 ms while a game runs, reading the memory map without
// pausing the game. Their colours come from the renderer's palette as it was
// when the window was made. The main window keeps one object of each for the
// whole run; closing a window keeps the object.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "base/wnd_win.h"
#include "ui/ppu_views.h"

struct ConfigRect;

class CPpuView : public CWnd {
  public:
    ~CPpuView() override;
    // Makes the window, then the bitmap description and the palette copy.
    int Create(HWND parent) override;
    void Destroy() override;
    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // The picture as last decoded (colour-table indices, top row first).
    const std::vector<uint8_t>& bitmap() const { return bitmap_; }

  protected:
    // The bitmap's size, its colour-table entries and the window's client
    // size, title and stored place. Throws message text 7 when the bitmap
    // cannot be allocated.
    CPpuView(int width, int height, int colors, const char* title, ConfigRect* storedPlace);
    // Set-up at Create after the window exists.
    virtual void OnCreated() {}
    // Decodes the picture and fills the colour table, once a tick.
    virtual void Update() = 0;
    virtual bool OnClick() { return false; }

    std::vector<uint8_t> bitmap_;
    // The renderer's palette at Create: 64 colours, then their monochrome forms.
    ViewColor palette_[kViewPaletteEntries] = {};
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } info_ = {};
    ViewColor* Colors() { return reinterpret_cast<ViewColor*>(info_.colors); }

  private:
    void Draw();
    const int width_, height_, colors_;
    const char* title_;
    ConfigRect* storedPlace_;
};

class CNameTableView : public CPpuView {
  public:
    CNameTableView();

  private:
    void Update() override;
};

class CPatternView : public CPpuView {
  public:
    CPatternView();
    int paletteSelect() const { return paletteSelect_; }

  private:
    void OnCreated() override;
    void Update() override;
    bool OnClick() override;
    int paletteSelect_ = 0;
    const uint8_t* pageCache_[kPatternPages] = {};
};

class CPaletteView : public CPpuView {
  public:
    CPaletteView();

  private:
    void OnCreated() override;
    void Update() override;
};
