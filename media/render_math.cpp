/*
 * Computes the renderer's geometry from plain settings, without touching a surface or keeping
 * state. ImageSizeFor decides which axes are doubled, and the source rectangle, cursor and text
 * positions follow from that size. ZapperAimFromPoint goes the other way, from a screen point back
 * to a console pixel.
 */
#include "media/render_math.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

// Filters 1-6 count only with MMX. Scanlines alone double just the height, giving 256 x 480.
ImageSize ImageSizeFor(int doubleSize, int graphicsFilter, int hasMmx, int scanlineMode) {
    const int filtered = graphicsFilter >= 1 && graphicsFilter <= 6 && hasMmx;
    const int wide = (doubleSize || filtered) ? 1 : 0;
    return {wide, (wide || scanlineMode) ? 1 : 0};
}

RenderRect PresentSourceRect(const ImageSize& size, int allLine) {
    int top = allLine ? 0 : 8;
    int bottom = allLine ? 240 : 232;
    if (size.tall) {
        top *= 2;
        bottom *= 2;
    }
    return {0, top, size.Width(), bottom};
}

RenderRect FullscreenDestRect(int screenWidth, int screenHeight, int maxZoom, int aspect,
                              int allLine) {
    if (maxZoom) return {0, 0, screenWidth, screenHeight};
    const int unitWidth = aspect ? 320 : 256;
    const int unitHeight = allLine ? 240 : 224;
    // On 1920 x 1080 with aspect and without allLine the zooms are 6 and 4; the smaller gives 1280
    // x 896 at left 320, top 92.
    const int zoomX = screenWidth / unitWidth;
    const int zoomY = screenHeight / unitHeight;
    const int zoom = zoomX < zoomY ? zoomX : zoomY;
    const int width = zoom * unitWidth;
    const int height = zoom * unitHeight;
    const int left = (screenWidth - width) / 2;
    const int top = (screenHeight - height) / 2;
    return {left, top, left + width, top + height};
}

void ZapperAimFromPoint(const RenderRect& picture, int pointX, int pointY, int allLine,
                        int scanlineMode, int* x, int* y) {
    *x = -1;
    *y = -1;
    // An empty rectangle contains no point, so this return also keeps the divisions below from
    // meeting a zero width or height.
    if (pointX < picture.left || pointX >= picture.right || pointY < picture.top ||
        pointY >= picture.bottom)
        return;
    int sourceTop = allLine ? 0 : 8;
    int sourceBottom = allLine ? 240 : 232;
    if (scanlineMode) {
        sourceTop *= 2;
        sourceBottom *= 2;
    }
    const float width = static_cast<float>(picture.Width());
    const float height = static_cast<float>(picture.Height());
    int ax = static_cast<int>(256.0f / width * static_cast<float>(pointX - picture.left));
    const float f = static_cast<float>(sourceBottom - sourceTop) / height *
                    static_cast<float>(pointY - picture.top);
    // The scanline branch works in doubled lines and halves at the end. In a 512 x 448 picture at
    // the origin without allLine, pointY 100 gives 58 either way: (100 + 16) / 2 or 8 + 50.
    int ay = scanlineMode ? static_cast<int>(f + static_cast<float>(sourceTop)) / 2
                          : sourceTop + static_cast<int>(f);
    if (ax > 255) ax = 255;
    if (ay > 239) ay = 239;
    *x = ax;
    *y = ay;
}

namespace {

// The cursor covers 16 pixels around the aim on each axis, twice that where
// the picture is doubled along it.
void CursorSpan(int aim, bool doubled, int* low, int* high) {
    // A doubled aim of 100 spans 184 to 216. Nothing is clipped here: an undoubled aim of 0 starts
    // at -8.
    const int centre = doubled ? 2 * aim : aim;
    const int half = doubled ? 16 : 8;
    *low = centre - half;
    *high = centre + half;
}

}  // namespace

// On false the rectangle is left unwritten, so callers must test the result first.
bool ZapperCursorRect(int zapperMode, int zapperCursor, int zapperX, int zapperY,
                      const ImageSize& size, RenderRect* rect) {
    if (!zapperMode || !zapperCursor) return false;
    if (zapperX < 0 || zapperX > 255 || zapperY < 0 || zapperY > 239) return false;
    CursorSpan(zapperX, size.wide, &rect->left, &rect->right);
    CursorSpan(zapperY, size.tall, &rect->top, &rect->bottom);
    return true;
}

TextLayout TextLayoutFor(const ImageSize& size, int allLine) {
    const int w = size.wide ? 1 : 0;
    const int t = size.tall ? 1 : 0;
    TextLayout layout;
    layout.infoX = 8 + 8 * w;
    layout.infoY = (allLine ? 4 : 12) << t;
    layout.lampX = w ? 492 : 246;
    layout.lampY = layout.infoY;
    layout.messageX = 8 + 8 * w;
    layout.messageBaseY = (allLine ? 230 : 222) << t;
    layout.glyphWidth = w ? 12 : 6;
    layout.glyphHeight = t ? 12 : 6;
    layout.lineStep = 8 + 8 * t;
    return layout;
}

bool DisplayModeQualifies(int width, int height, int bitsPerPixel) {
    if (width < 256 || height < 240) return false;
    return bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32;
}

int DetectMmx() {
#if defined(__i386__) || defined(__x86_64__)
    // __get_cpuid checks first that CPUID exists (the EFLAGS ID bit toggles).
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
    // Bit 23 of EDX from CPUID leaf 1 is the MMX flag.
    return (d >> 23) & 1;
#else
    return 0;
#endif
}
