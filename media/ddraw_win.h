#pragma once
// CDirectDraw: the program's renderer on DirectDraw 7. It owns the device,
// the full-screen mode list, the surfaces for window and full screen, the
// 8-bit ScreenBuffer the picture unit draws into, the colour tables, the
// on-screen texts and the light-gun aim. The shell copies the Graphics
// settings into its fields (the renderer never reads Config) and drives
// set-up and mode changes from the user-interface thread; the emulation
// thread calls Render and Present once per frame.
//
// Set-up failures show a message box titled "ERROR" with a
// "CDirectDraw:..." text and return false; drawing failures are ignored.

#include <windows.h>
#include <ddraw.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/ppu.h"
#include "core/zapper_link.h"
#include "media/bitmaps.h"
#include "media/palette.h"
#include "media/render_math.h"
#include "media/screen_text.h"

struct DisplayModeEntry {
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
    int32_t refreshRate;
};

class CDirectDraw : public ZapperLink {
public:
    CDirectDraw();
    ~CDirectDraw() override;
    CDirectDraw(const CDirectDraw&) = delete;
    CDirectDraw& operator=(const CDirectDraw&) = delete;

    // Settings, written by the shell from the Graphics section.
    int useHel = 0;
    int systemMemory = 0;
    int syncDraw = 0;
    int aspect = 0;
    int allLine = 0;
    int maxZoom = 0;
    int doubleSize = 0;
    int tvFrame = 0;
    int scanlineMode = 0;
    int scanlineColor = 75;
    int windowVSync = 0;
    int graphicsFilter = 0;  // 0 none, 1-6 the 2x filters
    int displayWidth = 640;
    int displayHeight = 480;
    int displayDepth = 16;
    int displayRate = 0;
    // Written by the controller code when it selects a pointing device.
    int zapperMode = 0;
    int zapperCursor = 0;
    // Written by the emulation thread before each Render.
    int diskLamp = 0;
    // The shell's chat-typing flag (set while the user types a chat line on
    // the game screen); read only. Null counts as not typing.
    const std::atomic<int>* chatTyping = nullptr;

    // State.
    HWND window = nullptr;
    int fullscreen = 0;
    int suspended = 0;
    int dialogMode = 0;
    int exclusiveElsewhere = 0;
    int hasMmx = 0;
    int renderInSystemMemory = 0;
    int fullRedraw = 0;
    int paletteChanged = 0;
    int zapperX = -1;
    int zapperY = -1;
    uint8_t lastPaletteAttribute = 0;

    // Buffers: the ScreenBuffer (240 lines of 272 bytes, pixel x of a line at
    // byte 8 + x) and scratch buffer exist after InitDirectDraw.
    uint8_t* screenBuffer = nullptr;
    uint8_t lineAttributes[kScreenLines] = {};
    uint8_t* scratchBuffer = nullptr;

    uint8_t nesPalette[kPaletteBytes];
    ColorTables tables;

    std::vector<DisplayModeEntry> displayModes;
    int displayModeCount = 0;

    // Device set-up and mode changes (user-interface thread).
    bool InitDirectDraw(HWND window);
    bool CreateSurfaces(int fullscreenMode);
    bool ReleaseSurfaces();
    void ReleaseDirectDraw();
    void SetFullscreenMode(int width, int height, int bits, int rate);
    bool IsSameDisplayMode(int width, int height, int bits, int rate) const;
    bool GetDisplayModeEntry(int index, int* width, int* height, int* bits, int* rate) const;
    bool SuspendForModeChange();
    bool ResumeAfterModeChange();
    bool CheckCooperativeLevel();
    bool RestoreLostSurfaces();
    bool SetDialogMode(int on);
    void ApplyWindowPalette();
    void Repaint();

    // Palette and colour tables. A failure to read the screen's pixel format
    // is reported like a set-up failure and gives 0.
    bool BuildColorTables();
    void LoadPaletteFile(const char* path);
    void SetPalette(const uint8_t* rgb);  // 192 bytes, or null for the built-in palette
    void SetPaletteRGBQuad(const RGBQUAD* quads);  // 64 entries
    void GetPaletteRGBQuad(RGBQUAD* quads) const;   // 64 entries
    void GetCurrentPalette(RGBQUAD* quads) const;   // 128 entries
    void GetColorTables(RGBQUAD* quads) const;      // 8 rows of 256; entries 128-255 untouched

    // Frames (emulation thread).
    void Render();
    void Present();
    void AimZapperFromMouse(int* x, int* y);
    void SetZapperAim(int x, int y) override;
    int GetZapperBrightness() override;
    void SetZapperMode(int mode, int cursor) override;
    void SetZapperCursor(int cursor) override;
    void CopyCurrentPalette(uint8_t quads[kCurrentPaletteEntries][4]) override;

    // On-screen text. ShowMessage and SetChatText may be called from any
    // thread; SetInfoText only from the emulation thread.
    void SetInfoText(const char* text);
    void ShowMessage(const char* text);
    void SetChatText(const char* text, int cursor);
    void DrawFontText(int x, int y, const char* text);
    static void DrawTextToFrame24(uint8_t* frame, const char* text);
    bool IsMessageVisible() { return screenText.MessageVisible(); }
    std::string LastScreenText() { return screenText.LastText(); }

    IDirectDraw7* Device() const { return ddraw; }
    IDirectDrawSurface7* RenderSurface() const { return renderSurface; }
    IDirectDrawSurface7* PrimarySurface() const { return primary; }

    // Seams for tests: the device factory (CoCreateInstance of DirectDraw 7
    // when null), the error report (a message box when null) and the
    // millisecond clock (timeGetTime when null).
    using DeviceFactory = HRESULT (*)(IDirectDraw7** device);
    using ErrorReporter = void (*)(HWND owner, const char* text);
    using Clock = uint32_t (*)();
    DeviceFactory deviceFactory = nullptr;
    ErrorReporter errorReporter = nullptr;
    Clock clock = nullptr;

private:
    IDirectDraw7* ddraw = nullptr;
    IDirectDrawSurface7* primary = nullptr;
    IDirectDrawSurface7* backBuffer = nullptr;
    IDirectDrawSurface7* renderSurface = nullptr;
    IDirectDrawSurface7* workSurface = nullptr;
    IDirectDrawSurface7* fontSurface = nullptr;
    IDirectDrawSurface7* cursorSurface = nullptr;
    IDirectDrawSurface7* tvFrameSurface = nullptr;
    IDirectDrawClipper* windowClipper = nullptr;
    IDirectDrawClipper* renderClipper = nullptr;
    IDirectDrawPalette* ddPalette = nullptr;
    HPALETTE gdiPalette = nullptr;
    struct {
        WORD palVersion;
        WORD palNumEntries;
        PALETTEENTRY palPalEntry[256];
    } logPalette = {};

    ScreenText screenText;
    bool comTaken = false;  // the COM reference of the constructor, given back once

    static HRESULT WINAPI EnumDisplayModesCallback(DDSURFACEDESC2* desc, void* context);
    uint32_t Now() const;
    bool ChatTyping() const;
    void ReportError(const char* text) const;
    void BuildColorTablesOrThrow();
    void RebuildAfterPaletteChange();
    IDirectDrawSurface7* CreatePlainSurface(int width, int height, bool inSystemMemory);
    IDirectDrawSurface7* CreateMemorySurface(int width, int height, bool* inSystemMemory);
    void LoadPackedBitmap(const PackedBitmap& bitmap, IDirectDrawSurface7* surface);
    void LoadBitmaps();
    void FillLogPalette();
    void WaitForVerticalBlank();
    bool PrimaryBitCount(int* bits, DDSURFACEDESC2* desc = nullptr) const;
    ImageSize CurrentImageSize() const;
};

// The program's one renderer (media/ddraw_global_win.cpp). Tests make their
// own objects instead.
extern CDirectDraw directDraw;
