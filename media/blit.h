#pragma once
// The blitters that turn the 8-bit ScreenBuffer into screen pixels, one per
// drawing mode and surface depth, and the frame converters the 2x filters
// start from. Pure memory work: the renderer locks a surface and hands its
// address and pitch here.

#include <cstdint>

#include "media/palette.h"

// Bytes from this offset of the renderer's scratch buffer on hold the
// blitters' shadow copy (or a filter's converted frame).
constexpr int kScratchShadowOffset = 2048;
constexpr int kScratchBytes = 251904;
// Shadow copy: one record per source line; byte 0 the attribute the line was
// last drawn with, bytes 4-259 the pixel values last drawn.
constexpr int kShadowRecordBytes = 260;

struct BlitSurface {
    uint8_t* bits;  // pixel (0, 0)
    int pitch;      // bytes from one line to the next
    // Green mask of a 16-bit surface: 0x03E0 means 5:5:5, anything else 5:6:5.
    uint32_t greenMask = 0;
};

struct BlitFrame {
    const ColorTables* tables;
    const uint8_t* lineAttributes;  // 240 bytes
    const uint8_t* screen;          // pixel 0 of line 0; lines kScreenPitch apart
    uint8_t* shadow;                // kScreenLines records of kShadowRecordBytes
};

using Blitter = void (*)(const BlitFrame& frame, const BlitSurface& surface, int fullRedraw);

// RendererTable rows: 0 normal, 1 scanline, 2 double, 3 double with
// scanlines, 4-9 the 2x filters 1-6. Columns: 8, 16, 24, 32 bits per pixel.
constexpr int kRendererRows = 10;
extern const Blitter RendererTable[kRendererRows][4];

// The column of a bit count, or -1 when the renderer cannot draw it.
int RendererColumn(int bitCount);
// Row for the settings; a filter needs MMX, and values outside 1-6 mean none.
int RendererRow(int graphicsFilter, int hasMmx, int doubleSize, int scanlineMode);

// Draws one frame with the blitter of (row, bitCount). False when the bit
// count is not drawable (nothing is written).
bool DrawFrame(int row, int bitCount, const BlitFrame& frame, const BlitSurface& surface,
               int fullRedraw);

void RenderNormal8(const BlitFrame&, const BlitSurface&, int);
void RenderNormal16(const BlitFrame&, const BlitSurface&, int);
void RenderNormal24(const BlitFrame&, const BlitSurface&, int);
void RenderNormal32(const BlitFrame&, const BlitSurface&, int);
// RenderNormal32 looks pixels up with the processor's gather loads where it
// has them (RenderNormal32Gathers) and otherwise draws as this does, pixel
// by pixel; both write the same bytes.
void RenderNormal32Portable(const BlitFrame&, const BlitSurface&, int);
bool RenderNormal32Gathers();
void RenderScanline8(const BlitFrame&, const BlitSurface&, int);
void RenderScanline16(const BlitFrame&, const BlitSurface&, int);
void RenderScanline24(const BlitFrame&, const BlitSurface&, int);
void RenderScanline32(const BlitFrame&, const BlitSurface&, int);
void RenderDouble8(const BlitFrame&, const BlitSurface&, int);
void RenderDouble16(const BlitFrame&, const BlitSurface&, int);
void RenderDouble24(const BlitFrame&, const BlitSurface&, int);
void RenderDouble32(const BlitFrame&, const BlitSurface&, int);
void RenderDoubleScanline8(const BlitFrame&, const BlitSurface&, int);
void RenderDoubleScanline16(const BlitFrame&, const BlitSurface&, int);
void RenderDoubleScanline24(const BlitFrame&, const BlitSurface&, int);
void RenderDoubleScanline32(const BlitFrame&, const BlitSurface&, int);
// The 2x filters on 16- and 32-bit surfaces. The 2xSaI family skips 4-pixel
// blocks whose neighbourhood is as in the previous frame (kept in the scratch
// area) unless fullRedraw is set; the others draw every frame whole.
void Render2xSaI16(const BlitFrame&, const BlitSurface&, int);
void Render2xSaI32(const BlitFrame&, const BlitSurface&, int);
void RenderSuper2xSaI16(const BlitFrame&, const BlitSurface&, int);
void RenderSuper2xSaI32(const BlitFrame&, const BlitSurface&, int);
void RenderSuperEagle16(const BlitFrame&, const BlitSurface&, int);
void RenderSuperEagle32(const BlitFrame&, const BlitSurface&, int);
void RenderScale2x16(const BlitFrame&, const BlitSurface&, int);
void RenderScale2x32(const BlitFrame&, const BlitSurface&, int);
void RenderHq2x16(const BlitFrame&, const BlitSurface&, int);
void RenderHq2x32(const BlitFrame&, const BlitSurface&, int);
void RenderLq2x16(const BlitFrame&, const BlitSurface&, int);
void RenderLq2x32(const BlitFrame&, const BlitSurface&, int);

// Whole-frame conversions through each line's table (emphasis row, and the
// monochrome table when bit 7 of the line's attribute is set):
// 16-bit screen values, lines 512 bytes apart;
void ConvertFrame16(const BlitFrame& frame, uint8_t* out);
// 5:5:5 values, lines 512 bytes apart;
void ConvertFrame555(const BlitFrame& frame, uint8_t* out);
// 32-bit screen values, lines 1,024 bytes apart.
void ConvertFrame32(const BlitFrame& frame, uint8_t* out);
