/*
 * Shows the program's picture through DirectDraw 7, in a window or full screen. InitDirectDraw
 * makes the device, the mode list and the pixel buffers; CreateSurfaces then builds the surfaces,
 * palettes and colour tables, and must succeed before anything is drawn. For each frame Render
 * converts screenBuffer into renderSurface and lays frame, text and cursor over it, and Present
 * stretches that surface to the window or display. Both first call RestoreLostSurfaces and give up
 * the frame if something had been lost. The flags fullRedraw and paletteChanged carry work over
 * from set-up and palette calls to the next frame.
 */
#include "media/ddraw_win.h"

#include <mmsystem.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/com_win.h"
#include "media/blit.h"
#include "media/directx_win.h"
#include "media/font6x6.h"

namespace {

// DirectDraw checks dwSize and refuses a description without it, so descriptions here start from
// this one.
DDSURFACEDESC2 EmptyDesc() {
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    return desc;
}

void ColorKeyBlack(IDirectDrawSurface7* surface) {
    // Low and high end of the key are both 0, so just the pixel value 0 is transparent in blits
    // that use DDBLT_KEYSRC.
    DDCOLORKEY key = {0, 0};
    surface->SetColorKey(DDCKEY_SRCBLT, &key);
}

void ClearSurface(IDirectDrawSurface7* surface) {
    // CreateSurfaces passes backBuffer here in both modes, and in a window there is none.
    if (!surface) return;
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof(fx));
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = 0;
    surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

RECT ToRect(const RenderRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// The window's client area in screen coordinates, where the primary surface
// draws.
RECT ClientRectOnScreen(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    POINT topLeft = {client.left, client.top};
    POINT bottomRight = {client.right, client.bottom};
    ClientToScreen(window, &topLeft);
    ClientToScreen(window, &bottomRight);
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

}  // namespace

CDirectDraw::CDirectDraw() {
    // The built-in palette and zeroed tables give the palette calls defined values to work on
    // before a device exists.
    std::memcpy(nesPalette, BuiltInPalette, sizeof(nesPalette));
    std::memset(&tables, 0, sizeof(tables));
    hasMmx = DetectMmx();
    comTaken = ComInit() == S_OK;
    SetZapperLink(this);
}

CDirectDraw::~CDirectDraw() {
    // The link is cleared only if it still points here, so another object that has taken it over
    // keeps it.
    if (&GetZapperLink() == this) SetZapperLink(nullptr);
    // The DirectDraw objects are COM objects and have to be released before COM is shut down.
    ReleaseDirectDraw();
    if (comTaken) ComUninit();
}

uint32_t CDirectDraw::Now() const { return clock ? clock() : timeGetTime(); }

bool CDirectDraw::ChatTyping() const { return chatTyping && chatTyping->load() != 0; }

void CDirectDraw::ReportError(const char* text) const {
    if (errorReporter)
        errorReporter(window, text);
    else
        dx::ShowErrorBox(window, text);
}

// ---------------------------------------------------------------- device

HRESULT WINAPI CDirectDraw::EnumDisplayModesCallback(DDSURFACEDESC2* desc, void* context) {
    auto* self = static_cast<CDirectDraw*>(context);
    const int width = static_cast<int>(desc->dwWidth);
    const int height = static_cast<int>(desc->dwHeight);
    const int bits = static_cast<int>(desc->ddpfPixelFormat.dwRGBBitCount);
    // Returning DDENUMRET_OK for a mode that does not qualify skips it and lets the enumeration go
    // on.
    if (!DisplayModeQualifies(width, height, bits)) return DDENUMRET_OK;
    self->displayModes.push_back({width, height, bits, static_cast<int32_t>(desc->dwRefreshRate)});
    ++self->displayModeCount;
    // The count and the vector grow together. Reaching kMaxDisplayModes ends the enumeration early
    // and is not treated as an error.
    return self->displayModeCount >= kMaxDisplayModes ? DDENUMRET_CANCEL : DDENUMRET_OK;
}

// Builds the device in steps that share one failure text: once it is set, the remaining steps are
// skipped and the block at the end undoes and reports. No surfaces are made here; that is left to
// CreateSurfaces.
bool CDirectDraw::InitDirectDraw(HWND owner) {
    // A device left from an earlier set-up is dropped, not leaked.
    if (ddraw) ReleaseDirectDraw();
    window = owner;
    const char* failure = nullptr;
    HRESULT hr;
    if (deviceFactory)
        hr = deviceFactory(&ddraw);
    else
        hr = CoCreateInstance(CLSID_DirectDraw7, nullptr, CLSCTX_ALL, IID_IDirectDraw7,
                              reinterpret_cast<void**>(&ddraw));
    if (FAILED(hr) || !ddraw) {
        ddraw = nullptr;
        failure = "CDirectDraw:DirectX 7.0 or greater is required.";
    }
    // An object made through CoCreateInstance is not yet bound to a driver, and other calls fail
    // until Initialize has run. useHel asks for software emulation here.
    if (!failure &&
        ddraw->Initialize(useHel ? reinterpret_cast<GUID*>(DDCREATE_EMULATIONONLY) : nullptr) != DD_OK)
        failure = "CDirectDraw:IDirectDraw7->Initialize failed.";
    DDSURFACEDESC2 desktop = EmptyDesc();
    if (!failure && ddraw->GetDisplayMode(&desktop) != DD_OK)
        failure = "CDirectDraw:GetDisplayMode failed.";
    if (!failure && desktop.ddpfPixelFormat.dwRGBBitCount < 8)
        failure = "CDirectDraw:Unsupported display mode.";
    if (!failure) {
        // The list is emptied first because the callback appends to it; a second set-up would
        // otherwise hold the modes twice.
        displayModes.clear();
        displayModeCount = 0;
        if (ddraw->EnumDisplayModes(DDEDM_REFRESHRATES, nullptr, this, EnumDisplayModesCallback) != DD_OK)
            failure = "CDirectDraw:EnumDisplayModes failed.";
        else if (displayModeCount == 0)
            failure = "CDirectDraw:No display modes available.";
    }
    if (!failure) {
        std::memcpy(nesPalette, BuiltInPalette, sizeof(nesPalette));
        // Buffers left by a failed earlier attempt are used again. The nothrow form turns lack of
        // memory into the failure text below, not an exception.
        if (!screenBuffer) screenBuffer = new (std::nothrow) uint8_t[kScreenBytes];
        if (!scratchBuffer) scratchBuffer = new (std::nothrow) uint8_t[kScratchBytes];
        if (!screenBuffer || !scratchBuffer) {
            failure = "CDirectDraw::Out of memory.";
        } else {
            std::memset(screenBuffer, 0x3F, kScreenBytes);
            std::memset(scratchBuffer, 0xFF, kScratchBytes);
        }
    }
    if (failure) {
        // The mode list goes together with the device, so that no modes are offered without one.
        // The pixel buffers stay for another attempt.
        displayModeCount = 0;
        displayModes.clear();
        dx::Release(ddraw);
        ReportError(failure);
        return false;
    }
    fullRedraw = 0;
    std::memset(lineAttributes, 0, sizeof(lineAttributes));
    return true;
}

IDirectDrawSurface7* CDirectDraw::CreatePlainSurface(int width, int height, bool inSystemMemory) {
    DDSURFACEDESC2 desc = EmptyDesc();
    // No pixel format is requested, so the surface takes that of the current display mode. This is
    // why the bit count of the primary can stand for the surfaces made here.
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.ddsCaps.dwCaps =
        DDSCAPS_OFFSCREENPLAIN | (inSystemMemory ? DDSCAPS_SYSTEMMEMORY : DDSCAPS_VIDEOMEMORY);
    IDirectDrawSurface7* surface = nullptr;
    if (ddraw->CreateSurface(&desc, &surface, nullptr) != DD_OK) return nullptr;
    return surface;
}

// Video memory unless systemMemory is set; video memory that runs out falls
// back to system memory.
IDirectDrawSurface7* CDirectDraw::CreateMemorySurface(int width, int height, bool* inSystemMemory) {
    *inSystemMemory = systemMemory != 0;
    IDirectDrawSurface7* surface = CreatePlainSurface(width, height, *inSystemMemory);
    if (!surface && !*inSystemMemory) {
        *inSystemMemory = true;
        surface = CreatePlainSurface(width, height, true);
    }
    // The errors thrown in this file are plain string literals. CreateSurfaces catches them,
    // cleans up and shows the text.
    if (!surface) throw "CDirectDraw:CreateSurface failed.";
    return surface;
}

// Builds everything that depends on the display mode. The order matters: cooperative level, then
// display mode, then the primary, whose format the other surfaces and the colour tables follow. A
// failure at a later step throws, and the handler at the end drops what has been built so far.
bool CDirectDraw::CreateSurfaces(int fullscreenMode) {
    try {
        if (!ddraw) throw "CDirectDraw:DirectDraw object uninitialized.";
        dialogMode = 0;
        fullscreen = fullscreenMode ? 1 : 0;
        screenText.Reset(Now());

        if (!fullscreen) {
            if (ddraw->SetCooperativeLevel(window, DDSCL_NORMAL) != DD_OK)
                throw "CDirectDraw:SetCooperativeLevel failed.";
            DDSURFACEDESC2 desc = EmptyDesc();
            desc.dwFlags = DDSD_CAPS;
            desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
            if (ddraw->CreateSurface(&desc, &primary, nullptr) != DD_OK) {
                primary = nullptr;
                throw "CDirectDraw:CreateSurface failed.";
            }
            IDirectDrawClipper* clipper = nullptr;
            if (ddraw->CreateClipper(0, &clipper, nullptr) != DD_OK)
                throw "CDirectDraw:CreateClipper failed.";
            // A clipper bound to the window keeps blits to the primary inside its visible part, so
            // windows lying on top are not painted over.
            clipper->SetHWnd(0, window);
            primary->SetClipper(clipper);
            clipper->Release();  // the primary keeps it
        } else {
            if (ddraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN |
                                                       DDSCL_ALLOWREBOOT) != DD_OK)
                throw "CDirectDraw:SetCooperativeLevel error";
            // If the requested refresh rate is refused, the same mode is tried with rate 0, which
            // leaves the choice to the driver. displayRate then becomes 0 as well, and
            // IsSameDisplayMode compares against that value from then on.
            if (ddraw->SetDisplayMode(displayWidth, displayHeight, displayDepth, displayRate,
                                      DDSDM_STANDARDVGAMODE) != DD_OK) {
                if (ddraw->SetDisplayMode(displayWidth, displayHeight, displayDepth, 0,
                                          DDSDM_STANDARDVGAMODE) != DD_OK)
                    throw "CDirectDraw:SetDisplayMode failed.";
                displayRate = 0;
            }
            DDSURFACEDESC2 desc = EmptyDesc();
            desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
            desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
            desc.dwBackBufferCount = 1;
            if (ddraw->CreateSurface(&desc, &primary, nullptr) != DD_OK) {
                primary = nullptr;
                throw "CDirectDraw:CreateSurface failed.";
            }
            DDSCAPS2 caps;
            std::memset(&caps, 0, sizeof(caps));
            caps.dwCaps = DDSCAPS_BACKBUFFER;
            // The back buffer belongs to the flipping chain and was created with the primary; this
            // call fetches a reference, which ReleaseSurfaces gives back.
            if (primary->GetAttachedSurface(&caps, &backBuffer) != DD_OK) {
                backBuffer = nullptr;
                throw "CDirectDraw:GetAttachedSurface failed.";
            }
        }

        bool inSystemMemory = false;
        renderInSystemMemory = 0;
        renderSurface = CreateMemorySurface(512, 480, &inSystemMemory);
        // The result is copied at once, because the next calls to CreateMemorySurface overwrite
        // inSystemMemory with their own outcome.
        renderInSystemMemory = inSystemMemory ? 1 : 0;
        workSurface = CreateMemorySurface(512, 480, &inSystemMemory);

        if (ddraw->CreateClipper(0, &renderClipper, nullptr) != DD_OK) {
            renderClipper = nullptr;
            throw "CDirectDraw:CreateClipper failed.";
        }
        // The clip list is a RGNDATA block: a header with its rectangle directly behind it, here a
        // single one covering the whole surface.
        struct {
            RGNDATAHEADER header;
            RECT rect;
        } clip = {};
        clip.header.dwSize = sizeof(RGNDATAHEADER);
        clip.header.iType = RDH_RECTANGLES;
        clip.header.nCount = 1;
        clip.header.nRgnSize = sizeof(RECT);
        clip.header.rcBound = {0, 0, 512, 480};
        clip.rect = {0, 0, 512, 480};
        renderClipper->SetClipList(reinterpret_cast<RGNDATA*>(&clip), 0);
        // DirectDraw refuses a blit whose destination leaves the surface unless a clipper is
        // attached. With it, text or a cursor that crosses the edge is cut off and still drawn.
        renderSurface->SetClipper(renderClipper);

        fontSurface = CreatePlainSurface(48, 48, true);
        if (!fontSurface) throw "CDirectDraw:CreateSurface failed.";
        ColorKeyBlack(fontSurface);
        cursorSurface = CreatePlainSurface(16, 16, true);
        if (!cursorSurface) throw "CDirectDraw:CreateSurface failed.";
        ColorKeyBlack(cursorSurface);
        tvFrameSurface = CreateMemorySurface(512, 480, &inSystemMemory);
        ColorKeyBlack(tvFrameSurface);

        // This must come before either palette is created below, since both are made from
        // logPalette.
        FillLogPalette();
        ClearSurface(backBuffer);
        ClearSurface(renderSurface);
        ClearSurface(workSurface);

        int bits = 0;
        PrimaryBitCount(&bits);
        if (bits == 8) {
            // An 8-bit window shares the system palette through GDI, while full screen owns the
            // hardware palette and sets it on the primary.
            if (!fullscreen) {
                gdiPalette = CreatePalette(reinterpret_cast<LOGPALETTE*>(&logPalette));
                if (!gdiPalette) throw "CDirectDraw:CreatePalette failed.";
            } else {
                if (ddraw->CreatePalette(DDPCAPS_8BIT, logPalette.palPalEntry, &ddPalette, nullptr) != DD_OK) {
                    ddPalette = nullptr;
                    throw "CDirectDraw:CreatePalette error";
                }
                if (primary->SetPalette(ddPalette) != DD_OK) throw "CDirectDraw:SetPalette failed.";
            }
        }

        // The channel masks are read from the primary, so the tables can match the screen only
        // once it exists.
        BuildColorTablesOrThrow();
        if (bits == 8 && !fullscreen) ApplyWindowPalette();
        paletteChanged = 1;
        LoadBitmaps();
        // The new surfaces hold none of the earlier picture, so the shadow copy must not let the
        // next Render skip groups.
        fullRedraw = 1;
        return true;
    } catch (const char* text) {
        // The surfaces are dropped before the error is shown, so the message does not appear while
        // they are still held.
        ReleaseSurfaces();
        ReportError(text);
        return false;
    }
}

// Prepares the 256 entries for 8-bit screens. The first and last ten keep the colours read from
// the system palette, 16-31 become a grey ramp, and 64-191 are reserved for the picture, whose
// colours Render fills in.
void CDirectDraw::FillLogPalette() {
    logPalette.palVersion = 0x300;
    logPalette.palNumEntries = 256;
    std::memset(logPalette.palPalEntry, 0, sizeof(logPalette.palPalEntry));
    if (HDC screen = GetDC(nullptr)) {
        GetSystemPaletteEntries(screen, 0, 256, logPalette.palPalEntry);
        ReleaseDC(nullptr, screen);
    }
    for (int i = 0; i < 256; ++i) {
        PALETTEENTRY& e = logPalette.palPalEntry[i];
        if (i < 10 || i >= 246) {
            e.peFlags = PC_EXPLICIT;
            continue;
        }
        // Entry 17 gets (17 - 16) * 16 = 16 and entry 31 gets 240; entries outside the ramp start
        // black.
        const BYTE grey = (i >= 16 && i < 32) ? static_cast<BYTE>((i - 16) * 16) : 0;
        e.peRed = e.peGreen = e.peBlue = grey;
        // PC_RESERVED lets AnimatePalette change an entry later and keeps other programs' colours
        // from being matched to it. Entries without it are ignored by AnimatePalette.
        e.peFlags = ((i >= 16 && i < 32) || (i >= 64 && i < 192)) ? PC_RESERVED : PC_NOCOLLAPSE;
    }
}

// Drops everything CreateSurfaces made and leaves the device, the pixel buffers and the mode list
// in place, so CreateSurfaces can be called again. The primary goes last, after the surfaces and
// clippers used with it. The false result means that there was no device.
bool CDirectDraw::ReleaseSurfaces() {
    if (!ddraw) return false;
    if (gdiPalette) {
        DeleteObject(gdiPalette);
        gdiPalette = nullptr;
    }
    dx::Release(ddPalette);
    dx::Release(renderClipper);
    dx::Release(windowClipper);
    dx::Release(tvFrameSurface);
    dx::Release(cursorSurface);
    dx::Release(fontSurface);
    dx::Release(workSurface);
    dx::Release(renderSurface);
    dx::Release(backBuffer);
    dx::Release(primary);
    return true;
}

void CDirectDraw::ReleaseDirectDraw() {
    // This has to run while ddraw is still set, because ReleaseSurfaces returns at once without a
    // device.
    ReleaseSurfaces();
    dx::Release(ddraw);
    delete[] scratchBuffer;
    scratchBuffer = nullptr;
    delete[] screenBuffer;
    screenBuffer = nullptr;
}

// Just records the mode; it takes effect at the next CreateSurfaces call for full screen.
void CDirectDraw::SetFullscreenMode(int width, int height, int bits, int rate) {
    displayWidth = width;
    displayHeight = height;
    displayDepth = bits;
    displayRate = rate;
}

bool CDirectDraw::IsSameDisplayMode(int width, int height, int bits, int rate) const {
    return width == displayWidth && height == displayHeight && bits == displayDepth &&
           rate == displayRate;
}

bool CDirectDraw::GetDisplayModeEntry(int index, int* width, int* height, int* bits, int* rate) const {
    // On a bad index the four outputs are left unchanged.
    if (index < 0 || index >= static_cast<int>(displayModes.size())) return false;
    const DisplayModeEntry& e = displayModes[static_cast<size_t>(index)];
    *width = e.width;
    *height = e.height;
    *bits = e.bitsPerPixel;
    *rate = e.refreshRate;
    return true;
}

// First half of a pair with ResumeAfterModeChange. The flag is set before the surfaces go, so
// Render, Present and CheckCooperativeLevel stand back meanwhile. The fullscreen setting is kept,
// because the resume rebuilds from it.
bool CDirectDraw::SuspendForModeChange() {
    if (!ddraw || suspended) return false;
    suspended = 1;
    if (fullscreen) ddraw->RestoreDisplayMode();
    ReleaseSurfaces();
    ddraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    return true;
}

bool CDirectDraw::ResumeAfterModeChange() {
    if (!ddraw || !suspended) return false;
    if (!CreateSurfaces(fullscreen)) {
        // The flag is cleared on failure too. Drawing then still stops at the missing primary, and
        // a second resume returns false.
        suspended = 0;
        return false;
    }
    // suspended stays set during the wait, so a call that arrives in that time does not draw yet.
    Sleep(250);
    suspended = 0;
    return true;
}

// Tests whether the surfaces can still be used and repairs what it can. False means that there is
// no usable device or that rebuilding failed; true can also mean that drawing simply has to wait.
bool CDirectDraw::CheckCooperativeLevel() {
    if (suspended) return true;
    if (!ddraw) return false;
    const HRESULT hr = ddraw->TestCooperativeLevel();
    if (!fullscreen) {
        if (hr == DDERR_EXCLUSIVEMODEALREADYSET) {
            // While another program holds exclusive mode, this flag makes RestoreLostSurfaces
            // return false, which in turn stops Render and Present.
            exclusiveElsewhere = 1;
            return true;
        }
        // In a window the surfaces are built anew even when the test reports no problem, so they
        // match the desktop's present format. DDERR_WRONGMODE says that the format has changed
        // since they were made.
        if (hr == DD_OK || hr == DDERR_WRONGMODE) {
            exclusiveElsewhere = 0;
            ReleaseSurfaces();
            return CreateSurfaces(0);
        }
        if (hr == DDERR_INVALIDOBJECT) return false;
        exclusiveElsewhere = 0;
        RestoreLostSurfaces();
        return true;
    }
    // Exclusive mode has been lost for now, for example after switching to another program.
    // Nothing can be restored until it returns, so this is not reported as a failure.
    if (hr == DDERR_NOEXCLUSIVEMODE) return true;
    if (hr == DD_OK) {
        RestoreLostSurfaces();
        return true;
    }
    return false;
}

// True means that nothing was lost and drawing can go ahead. After a restore it returns false, so
// the caller gives up this frame, and the next one finds the surfaces in place and draws in full.
bool CDirectDraw::RestoreLostSurfaces() {
    if (!ddraw || exclusiveElsewhere) return false;
    bool lost = false;
    IDirectDrawSurface7* plain[] = {renderSurface, workSurface, backBuffer, primary};
    for (IDirectDrawSurface7* s : plain) {
        if (s && s->IsLost() == DDERR_SURFACELOST) {
            // Restore brings back the memory but not the contents. These four are filled again by
            // the next frames, whereas the three pictures below must be unpacked once more.
            s->Restore();
            lost = true;
        }
    }
    const struct {
        IDirectDrawSurface7* surface;
        const PackedBitmap* bitmap;
    } pictures[] = {{fontSurface, &BuiltInFont}, {cursorSurface, &BuiltInCursor}, {tvFrameSurface, &BuiltInTvFrame}};
    for (const auto& p : pictures) {
        if (p.surface && p.surface->IsLost() == DDERR_SURFACELOST) {
            p.surface->Restore();
            try {
                LoadPackedBitmap(*p.bitmap, p.surface);
            } catch (const char*) {
                // Without memory the picture stays empty until the next restore.
            }
            lost = true;
        }
    }
    if (lost) {
        fullRedraw = 1;
        return false;
    }
    return true;
}

// Lets windows such as dialogs show in full screen, where page flipping would otherwise hide them.
// In this mode Present copies to the primary through a window clipper and does not flip.
bool CDirectDraw::SetDialogMode(int on) {
    if (!ddraw || !primary) return false;
    if (!fullscreen) return true;
    if (on && !dialogMode) {
        dx::Release(windowClipper);
        if (ddraw->CreateClipper(0, &windowClipper, nullptr) != DD_OK) {
            windowClipper = nullptr;
            return true;
        }
        windowClipper->SetHWnd(0, window);
        primary->SetClipper(windowClipper);
        // GDI draws on one surface of the flipping chain; this makes that one visible. If it
        // fails, the clipper is taken off again and flipping continues as before.
        if (ddraw->FlipToGDISurface() != DD_OK) {
            primary->SetClipper(nullptr);
            dx::Release(windowClipper);
            return false;
        }
        dialogMode = 1;
        return true;
    }
    if (!on && dialogMode) {
        // The clipper has to go before flipping resumes: with it attached, blits to the primary
        // would be confined to the window.
        primary->SetClipper(nullptr);
        dx::Release(windowClipper);
        dialogMode = 0;
    }
    return true;
}

void CDirectDraw::ApplyWindowPalette() {
    if (!primary || fullscreen || !gdiPalette) return;
    int bits = 0;
    if (!PrimaryBitCount(&bits) || bits != 8) return;
    if (HDC dc = GetDC(window)) {
        SelectPalette(dc, gdiPalette, FALSE);
        RealizePalette(dc);
        ReleaseDC(window, dc);
    }
    // Realizing may change how logical entries map to the hardware, so the next Present sends the
    // colours again.
    paletteChanged = 1;
}

void CDirectDraw::Repaint() {
    // In full screen without a dialog there is no uncovered area to repair; the regular frames
    // replace the whole picture.
    if (fullscreen && !dialogMode) return;
    Render();
    Present();
}

bool CDirectDraw::PrimaryBitCount(int* bits, DDSURFACEDESC2* out) const {
    if (!primary) return false;
    DDSURFACEDESC2 desc = EmptyDesc();
    if (primary->GetSurfaceDesc(&desc) != DD_OK) return false;
    *bits = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount);
    // The full description is copied out just when asked for; Present takes the screen size from
    // it.
    if (out) *out = desc;
    return true;
}

ImageSize CDirectDraw::CurrentImageSize() const {
    return ImageSizeFor(doubleSize, graphicsFilter, hasMmx, scanlineMode);
}

void CDirectDraw::WaitForVerticalBlank() {
    for (;;) {
        const HRESULT hr = ddraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
        // The wait is repeated only while the driver reports that it is busy, so another error
        // cannot hold the program here.
        if (hr != DDERR_WASSTILLDRAWING) break;
    }
}

void CDirectDraw::Present() {
    if (!ddraw || !primary || suspended) return;
    // Without this check a lost renderSurface would be shown with undefined contents.
    if (!RestoreLostSurfaces()) return;
    DDSURFACEDESC2 desc;
    int bits = 0;
    if (!PrimaryBitCount(&bits, &desc)) return;
    RECT source = ToRect(PresentSourceRect(CurrentImageSize(), allLine));

    if (!fullscreen) {
        RECT dest = ClientRectOnScreen(window);
        if (bits == 8 && gdiPalette) {
            HDC dc = nullptr;
            if (primary->GetDC(&dc) == DD_OK) {
                // The palette is selected and realized before the blit, so that the 8-bit values
                // about to be copied already stand for the right colours.
                SelectPalette(dc, gdiPalette, FALSE);
                RealizePalette(dc);
                primary->ReleaseDC(dc);
            }
        }
        if (windowVSync) WaitForVerticalBlank();
        // A minimised window has an empty client area, and a blit to an empty rectangle fails.
        if (dest.right > dest.left && dest.bottom > dest.top)
            primary->Blt(&dest, renderSurface, &source, DDBLT_WAIT, nullptr);
        if (bits == 8 && paletteChanged && gdiPalette) {
            paletteChanged = 0;
            AnimatePalette(gdiPalette, 0, 256, logPalette.palPalEntry);
        }
        return;
    }

    if (!backBuffer) return;
    const RenderRect area = FullscreenDestRect(static_cast<int>(desc.dwWidth),
                                               static_cast<int>(desc.dwHeight), maxZoom, aspect, allLine);
    // Without maxZoom the picture can leave borders. The buffers change places at each flip, so
    // the borders are cleared every frame to remove what an earlier one left there.
    if (!maxZoom) ClearSurface(backBuffer);
    RECT dest = ToRect(area);
    if (area.Width() > 0 && area.Height() > 0)
        backBuffer->Blt(&dest, renderSurface, &source, DDBLT_WAIT, nullptr);
    if (bits == 8 && paletteChanged && ddPalette) {
        paletteChanged = 0;
        ddPalette->SetEntries(0, 0, 256, logPalette.palPalEntry);
    }
    if (syncDraw && !dialogMode) {
        // DDFLIP_WAIT already waits for the hardware; the loop covers the case where the driver
        // still answers busy.
        while (primary->Flip(nullptr, DDFLIP_WAIT) == DDERR_WASSTILLDRAWING) {
        }
        return;
    }
    // A copy, unlike a flip, is not tied to the screen refresh, so with syncDraw it is held back
    // to the start of the vertical blank.
    if (syncDraw) WaitForVerticalBlank();
    primary->Blt(nullptr, backBuffer, nullptr, DDBLT_WAIT, nullptr);
}

// ---------------------------------------------------------------- palette

void CDirectDraw::BuildColorTablesOrThrow() {
    // These masks serve until there is a primary to ask, so the palette functions work before
    // CreateSurfaces.
    PixelMasks masks = kMasks888;
    if (primary) {
        DDSURFACEDESC2 desc = EmptyDesc();
        if (primary->GetSurfaceDesc(&desc) != DD_OK) throw "CDirectDraw:GetSurfaceDesc error";
        masks = {desc.ddpfPixelFormat.dwRBitMask, desc.ddpfPixelFormat.dwGBitMask,
                 desc.ddpfPixelFormat.dwBBitMask};
    }
    ::BuildColorTables(tables, nesPalette, scanlineColor, masks);
    // The blitters' shadow copy holds pixel values, not colours. After a table change unchanged
    // pixels would otherwise be skipped and keep their old colour.
    fullRedraw = 1;
}

bool CDirectDraw::BuildColorTables() {
    try {
        BuildColorTablesOrThrow();
        return true;
    } catch (const char* text) {
        ReportError(text);
        return false;
    }
}

// Shared last step of the palette setters: the tables serve the deeper screens, while
// paletteChanged makes Present send the entries on an 8-bit one.
void CDirectDraw::RebuildAfterPaletteChange() {
    BuildColorTables();
    paletteChanged = 1;
}

void CDirectDraw::LoadPaletteFile(const char* path) {
    ReadPaletteFile(path, nesPalette);
    RebuildAfterPaletteChange();
}

void CDirectDraw::SetPalette(const uint8_t* rgb) {
    // A null pointer brings back the built-in palette.
    std::memcpy(nesPalette, rgb ? rgb : BuiltInPalette, sizeof(nesPalette));
    RebuildAfterPaletteChange();
}

void CDirectDraw::SetPaletteRGBQuad(const RGBQUAD* quads) {
    for (int i = 0; i < kPaletteColors; ++i) {
        // nesPalette holds red, green, blue triplets, while an RGBQUAD stores blue first; copying
        // by name puts them in order. Colour 2 occupies bytes 6-8.
        nesPalette[i * 3] = quads[i].rgbRed;
        nesPalette[i * 3 + 1] = quads[i].rgbGreen;
        nesPalette[i * 3 + 2] = quads[i].rgbBlue;
    }
    RebuildAfterPaletteChange();
}

void CDirectDraw::GetPaletteRGBQuad(RGBQUAD* quads) const {
    for (int i = 0; i < kPaletteColors; ++i)
        quads[i] = {nesPalette[i * 3 + 2], nesPalette[i * 3 + 1], nesPalette[i * 3], 0};
}

void CDirectDraw::GetCurrentPalette(RGBQUAD* quads) const {
    static_assert(sizeof(RGBQUAD) == 4, "a palette entry is four bytes");
    CurrentPaletteOf(tables, reinterpret_cast<uint8_t(*)[4]>(quads));
}

void CDirectDraw::CopyCurrentPalette(uint8_t quads[kCurrentPaletteEntries][4]) {
    CurrentPaletteOf(tables, quads);
}

// Lays the tables out in steps of 256 entries per emphasis row: for row 1 the colours start at
// entry 256 and the monochrome ones at 320. Entries 128-255 of each step are left as the caller
// had them.
void CDirectDraw::GetColorTables(RGBQUAD* quads) const {
    for (int e = 0; e < kEmphasisRows; ++e) {
        std::memcpy(quads + e * 256, tables.colorQuad[e], 64 * 4);
        std::memcpy(quads + e * 256 + 64, tables.monoQuad[e], 64 * 4);
    }
}

// ---------------------------------------------------------------- frames

void CDirectDraw::Render() {
    if (!ddraw || !primary || suspended || !screenBuffer || !scratchBuffer) return;
    if (!RestoreLostSurfaces()) return;
    int bits = 0;
    if (!PrimaryBitCount(&bits)) return;

    if (bits == 8) {
        // Eight-bit screens show no emphasis; line 1 chooses colour or grey.
        const uint8_t a = lineAttributes[1];
        if (a != lastPaletteAttribute) {
            lastPaletteAttribute = a;
            paletteChanged = 1;
        }
        const uint8_t(*row)[4] = (a & kLineMonochrome) ? tables.monoQuad[0] : tables.colorQuad[0];
        // Table entries 0-127 go to palette entries 64-191, the range that the 8-bit blitters
        // write. The quads hold blue first, hence index 2 for red.
        for (int i = 0; i < 128; ++i) {
            PALETTEENTRY& e = logPalette.palPalEntry[64 + i];
            e.peRed = row[i][2];
            e.peGreen = row[i][1];
            e.peBlue = row[i][0];
        }
        if (!fullscreen && gdiPalette) AnimatePalette(gdiPalette, 0, 256, logPalette.palPalEntry);
    }

    const ImageSize size = CurrentImageSize();
    const int row = RendererRow(graphicsFilter, hasMmx, doubleSize, scanlineMode);
    RECT image = {0, 0, size.Width(), size.Height()};
    // The processor writes to the surface, so with renderSurface in system memory it draws there
    // directly. Otherwise it draws into workSurface, which is then copied over, so workSurface
    // keeps a clean picture without the overlays.
    IDirectDrawSurface7* target = renderInSystemMemory ? renderSurface : workSurface;
    // Text and cursor are later drawn over renderSurface. When the picture shares that surface, a
    // skipped group would keep old overlay pixels, so it is redrawn whole each time.
    const int redraw = renderInSystemMemory ? 1 : fullRedraw;
    DDSURFACEDESC2 locked = EmptyDesc();
    if (target && target->Lock(nullptr, &locked, 0, nullptr) == DD_OK) {
        const BlitFrame frame = {&tables, lineAttributes, screenBuffer + kScreenLeft,
                                 scratchBuffer + kScratchShadowOffset};
        const BlitSurface surface = {static_cast<uint8_t*>(locked.lpSurface),
                                     static_cast<int>(locked.lPitch),
                                     static_cast<uint32_t>(locked.ddpfPixelFormat.dwGBitMask)};
        DrawFrame(row, bits, frame, surface, redraw);
        target->Unlock(nullptr);
        // The request is cleared only after a successful lock; if the lock fails, it stays set for
        // the next frame.
        fullRedraw = 0;
        if (!renderInSystemMemory) renderSurface->Blt(&image, workSurface, &image, DDBLT_WAIT, nullptr);
    }

    if (tvFrame && tvFrameSurface)
        renderSurface->Blt(&image, tvFrameSurface, nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr);
    const TextLayout layout = TextLayoutFor(size, allLine);
    if (screenText.InfoText()[0]) DrawFontText(layout.infoX, layout.infoY, screenText.InfoText());
    std::vector<OverlayLine> lines;
    screenText.TakeMessageLines(Now(), ChatTyping(), layout, lines);
    for (const OverlayLine& line : lines) DrawFontText(line.x, line.y, line.text.c_str());
    if (diskLamp) {
        const char lamp[2] = {static_cast<char>(kLampCharacter), 0};
        DrawFontText(layout.lampX, layout.lampY, lamp);
    }
    RenderRect cursor;
    // The cursor comes last so that it lies above picture, frame and text.
    if (cursorSurface && ZapperCursorRect(zapperMode, zapperCursor, zapperX, zapperY, size, &cursor)) {
        RECT dest = ToRect(cursor);
        renderSurface->Blt(&dest, cursorSurface, nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr);
    }
}

// Looks up the brightness under the aim directly in screenBuffer, so the cursor and text drawn on
// the surface do not affect it. With the mode off or the aim outside 256 x 240 the answer is 0.
int CDirectDraw::GetZapperBrightness() {
    if (!zapperMode || !screenBuffer) return 0;
    if (zapperX < 0 || zapperX > 255 || zapperY < 0 || zapperY > 239) return 0;
    const uint8_t p = screenBuffer[zapperY * kScreenPitch + kScreenLeft + zapperX];
    return ColorBrightness(tables, p);
}

// Converts the mouse position to a picture position. The outputs start at -1, the off-picture
// value that GetZapperBrightness answers with 0; on an early return the stored aim keeps its
// previous value.
void CDirectDraw::AimZapperFromMouse(int* x, int* y) {
    *x = -1;
    *y = -1;
    if (!ddraw || !primary || suspended || !zapperMode) return;
    RenderRect picture;
    if (fullscreen) {
        DDSURFACEDESC2 desc;
        int bits = 0;
        if (!PrimaryBitCount(&bits, &desc)) return;
        // This must be the same rectangle that Present draws to, or the aim would drift away from
        // what the player sees.
        picture = FullscreenDestRect(static_cast<int>(desc.dwWidth), static_cast<int>(desc.dwHeight),
                                     maxZoom, aspect, allLine);
    } else {
        const RECT client = ClientRectOnScreen(window);
        picture = {client.left, client.top, client.right, client.bottom};
    }
    POINT mouse = {0, 0};
    GetCursorPos(&mouse);
    ZapperAimFromPoint(picture, mouse.x, mouse.y, allLine, scanlineMode, x, y);
    zapperX = *x;
    zapperY = *y;
}

void CDirectDraw::SetZapperAim(int x, int y) {
    zapperX = x;
    zapperY = y;
}

void CDirectDraw::SetZapperMode(int mode, int cursor) {
    zapperMode = mode;
    zapperCursor = cursor;
}

void CDirectDraw::SetZapperCursor(int cursor) { zapperCursor = cursor; }

// ---------------------------------------------------------------- text

void CDirectDraw::SetInfoText(const char* text) { screenText.SetInfoText(text); }

void CDirectDraw::ShowMessage(const char* text) { screenText.ShowMessage(text, Now()); }

void CDirectDraw::SetChatText(const char* text, int cursor) {
    screenText.SetChatText(text, cursor, Now());
}

// Draws character by character with keyed blits, so the picture shows between the strokes. Guards
// cover calls made while the surfaces are gone.
void CDirectDraw::DrawFontText(int x, int y, const char* text) {
    if (!ddraw || !primary || suspended || !text || !renderSurface || !fontSurface) return;
    const ImageSize size = CurrentImageSize();
    // Width and height double independently, following the image size. In a wide image a text at x
    // = 10 has its second glyph at x = 22.
    const int glyphWidth = size.wide ? 12 : 6;
    const int glyphHeight = size.tall ? 12 : 6;
    for (const char* c = text; *c; ++c) {
        const int cell = FontCellOf(static_cast<unsigned char>(*c));
        RECT source = {FontCellX(cell), FontCellY(cell), FontCellX(cell) + kFontCell,
                       FontCellY(cell) + kFontCell};
        RECT dest = {x, y, x + glyphWidth, y + glyphHeight};
        renderSurface->Blt(&dest, fontSurface, &source, DDBLT_KEYSRC | DDBLT_WAIT, nullptr);
        x += glyphWidth;
    }
}

void CDirectDraw::DrawTextToFrame24(uint8_t* frame, const char* text) { ::DrawTextToFrame24(frame, text); }

void CDirectDraw::LoadPackedBitmap(const PackedBitmap& bitmap, IDirectDrawSurface7* surface) {
    std::vector<uint8_t> data;
    try {
        data = UnpackBitmap(bitmap);
    } catch (const std::bad_alloc&) {
        // bad_alloc is turned into the kind of error that CreateSurfaces and RestoreLostSurfaces
        // catch.
        throw "Out of memory.";
    }
    DibView dib;
    // Data that does not parse leaves the surface as it was, without an error.
    if (!ParseDib(data.data(), data.size(), &dib)) return;
    DDSURFACEDESC2 desc = EmptyDesc();
    if (surface->GetSurfaceDesc(&desc) != DD_OK) return;
    HDC dc = nullptr;
    if (surface->GetDC(&dc) != DD_OK) return;
    // The unpacked data begins with the header and colour table that BITMAPINFO describes, so it
    // serves as the description too. GDI converts the colours to the surface's format; data must
    // stay alive during the call, because dib.pixels points into it.
    StretchDIBits(dc, 0, 0, static_cast<int>(desc.dwWidth), static_cast<int>(desc.dwHeight), 0, 0,
                  dib.width, dib.height, dib.pixels, reinterpret_cast<const BITMAPINFO*>(data.data()),
                  DIB_RGB_COLORS, SRCCOPY);
    // The surface stays locked while its device context is held, so blits from it need this
    // release first.
    surface->ReleaseDC(dc);
}

void CDirectDraw::LoadBitmaps() {
    LoadPackedBitmap(BuiltInFont, fontSurface);
    LoadPackedBitmap(BuiltInCursor, cursorSurface);
    LoadPackedBitmap(BuiltInTvFrame, tvFrameSurface);
}
