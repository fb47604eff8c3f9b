#pragma once
// Rectangle and position arithmetic of the renderer: the used part of the
// render surface, the full-screen picture rectangle, text, lamp and cursor
// positions, and the light-gun aim from a screen point.

#include <cstdint>

struct RenderRect {
    int left;
    int top;
    int right;
    int bottom;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// Size of the picture drawn into the 512 x 480 render surface.
struct ImageSize {
    int wide;  // 512 columns instead of 256
    int tall;  // 480 lines instead of 240
    int Width() const { return wide ? 512 : 256; }
    int Height() const { return tall ? 480 : 240; }
};
ImageSize ImageSizeFor(int doubleSize, int graphicsFilter, int hasMmx, int scanlineMode);

// Part of the render surface put on the screen: all 240 lines with allLine,
// else lines 8-231, doubled for a tall image.
RenderRect PresentSourceRect(const ImageSize& size, int allLine);

// Full-screen destination: the whole screen with maxZoom; otherwise the
// largest whole multiple of the unit (320 with aspect, else 256 columns, by
// 240 with allLine, else 224 lines), centred. Zoom 0 gives an empty rectangle.
RenderRect FullscreenDestRect(int screenWidth, int screenHeight, int maxZoom, int aspect,
                              int allLine);

// Light-gun aim from a screen point inside the picture rectangle; (-1, -1)
// outside it (left and top inclusive, right and bottom exclusive).
void ZapperAimFromPoint(const RenderRect& picture, int pointX, int pointY, int allLine,
                        int scanlineMode, int* x, int* y);

// Destination of the 16 x 16 cursor centred on the aim; false when no
// cursor is drawn (mode or cursor off, aim outside 0-255 x 0-239).
bool ZapperCursorRect(int zapperMode, int zapperCursor, int zapperX, int zapperY,
                      const ImageSize& size, RenderRect* rect);

// Text positions: the info text and the disk lamp share the top line, the
// message sits on a base line near the bottom.
struct TextLayout {
    int infoX, infoY;
    int lampX, lampY;
    int messageX, messageBaseY;
    int glyphWidth, glyphHeight;  // 6 x 6 cells, doubled per axis when wide/tall
    int lineStep;                 // distance between stacked chat lines
};
TextLayout TextLayoutFor(const ImageSize& size, int allLine);

// A full-screen mode worth offering: at least 256 x 240 at 8, 16, 24 or 32 bits.
bool DisplayModeQualifies(int width, int height, int bitsPerPixel);
constexpr int kMaxDisplayModes = 512;

// 1 when the processor has the CPUID instruction and reports MMX.
int DetectMmx();
