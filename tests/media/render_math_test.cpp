#include "media/render_math.h"

#include <gtest/gtest.h>

namespace {

// Double size sets both flags, while scanlines alone set just the tall one. Filter 3 doubles both
// ways, but only with mmx on; filter 7 does not double even then.
TEST(RenderMath, ImageSizeByMode) {
    const struct {
        int doubleSize, filter, mmx, scanline, wide, tall;
    } cases[] = {
        {0, 0, 1, 0, 0, 0}, {0, 0, 1, 1, 0, 1}, {1, 0, 1, 0, 1, 1}, {1, 0, 0, 1, 1, 1},
        {0, 3, 1, 0, 1, 1}, {0, 3, 0, 0, 0, 0}, {0, 7, 1, 0, 0, 0}, {0, 5, 0, 1, 0, 1},
    };
    for (const auto& c : cases) {
        const ImageSize s = ImageSizeFor(c.doubleSize, c.filter, c.mmx, c.scanline);
        EXPECT_EQ(s.wide, c.wide) << c.doubleSize << c.filter << c.mmx << c.scanline;
        EXPECT_EQ(s.tall, c.tall) << c.doubleSize << c.filter << c.mmx << c.scanline;
    }
}

// Without allLine, 8 picture lines are cut at the top and bottom. In a tall image these are 16
// rows each, so 480 rows become 16 to 464.
TEST(RenderMath, PresentSourceRect) {
    const struct {
        ImageSize size;
        int allLine;
        RenderRect rect;
    } cases[] = {
        {{0, 0}, 0, {0, 8, 256, 232}},   {{0, 0}, 1, {0, 0, 256, 240}},
        {{0, 1}, 0, {0, 16, 256, 464}},  {{1, 1}, 1, {0, 0, 512, 480}},
        {{1, 1}, 0, {0, 16, 512, 464}},
    };
    for (const auto& c : cases) {
        const RenderRect r = PresentSourceRect(c.size, c.allLine);
        EXPECT_EQ(r.left, c.rect.left);
        EXPECT_EQ(r.top, c.rect.top);
        EXPECT_EQ(r.right, c.rect.right);
        EXPECT_EQ(r.bottom, c.rect.bottom);
    }
}

// The zoom is the largest whole number that fits both ways: 1024 / 256 is 4 but 768 / 224 is 3, so
// 3 is used and the rest is split into borders. With aspect on, a zoom step is 320 wide instead of
// 256, so a 256-wide screen gets zoom 0 and an empty rectangle at its centre. With maxZoom on, the
// picture fills the screen.
TEST(RenderMath, FullscreenDestination) {
    const struct {
        int w, h, maxZoom, aspect, allLine;
        RenderRect rect;
    } cases[] = {
        {640, 480, 0, 0, 0, {64, 16, 576, 464}},    // zoom 2: 512 x 448
        {640, 480, 0, 0, 1, {64, 0, 576, 480}},     // 512 x 480
        {640, 480, 0, 1, 0, {0, 16, 640, 464}},     // 640 x 448
        {1024, 768, 0, 0, 0, {128, 48, 896, 720}},  // zoom 3
        {1024, 768, 1, 0, 0, {0, 0, 1024, 768}},
        {256, 240, 0, 1, 0, {128, 120, 128, 120}},  // zoom 0: empty
        {801, 601, 0, 0, 1, {144, 60, 656, 540}},   // halves truncated
    };
    for (const auto& c : cases) {
        const RenderRect r = FullscreenDestRect(c.w, c.h, c.maxZoom, c.aspect, c.allLine);
        EXPECT_EQ(r.left, c.rect.left) << c.w << "x" << c.h;
        EXPECT_EQ(r.top, c.rect.top) << c.w << "x" << c.h;
        EXPECT_EQ(r.right, c.rect.right) << c.w << "x" << c.h;
        EXPECT_EQ(r.bottom, c.rect.bottom) << c.w << "x" << c.h;
    }
    EXPECT_EQ(FullscreenDestRect(256, 240, 0, 1, 0).Width(), 0);
}

TEST(RenderMath, ZapperAim) {
    // The right and bottom edges lie outside: x 611 still gives 511 / 2 = 255, while 612 is a
    // miss. A miss in one direction sets both results to -1.
    const RenderRect window = {100, 50, 612, 498};  // 512 x 448 (lines 8-231 doubled)
    const struct {
        int px, py, allLine, scanline, x, y;
    } cases[] = {
        {100, 50, 0, 0, 0, 8},
        {611, 497, 0, 0, 255, 231},
        {99, 60, 0, 0, -1, -1},
        {612, 60, 0, 0, -1, -1},
        {300, 498, 0, 0, -1, -1},
        {356, 274, 0, 0, 128, 120},  // 224 / 448 x 224 = 112, + 8
        {100, 50, 1, 0, 0, 0},
        {611, 497, 1, 0, 255, 239},
        {356, 274, 0, 1, 128, 120},  // (448 / 448 x 224 + 16) / 2 = 120
        {100, 51, 0, 1, 0, 8},       // (1 + 16) / 2
    };
    for (const auto& c : cases) {
        // Starting from 7, which no row expects, shows that both results are written on a miss as
        // well as on a hit.
        int x = 7, y = 7;
        ZapperAimFromPoint(window, c.px, c.py, c.allLine, c.scanline, &x, &y);
        EXPECT_EQ(x, c.x) << c.px << "," << c.py;
        EXPECT_EQ(y, c.y) << c.px << "," << c.py;
    }
}

TEST(RenderMath, CursorRect) {
    // The cursor is 16 x 16 picture pixels centred on the aim, and each direction doubles on its
    // own: at (100, 50) with only tall set, left is 100 - 8 and top is 100 - 16. At (0, 0) the
    // rectangle goes negative, as it is not clipped to the picture.
    RenderRect r;
    EXPECT_TRUE(ZapperCursorRect(1, 1, 0, 0, {0, 0}, &r));
    EXPECT_EQ(r.left, -8);
    EXPECT_EQ(r.top, -8);
    EXPECT_EQ(r.right, 8);
    EXPECT_EQ(r.bottom, 8);
    EXPECT_TRUE(ZapperCursorRect(1, 1, 100, 50, {1, 1}, &r));
    EXPECT_EQ(r.left, 184);
    EXPECT_EQ(r.right, 216);
    EXPECT_EQ(r.top, 84);
    EXPECT_EQ(r.bottom, 116);
    EXPECT_TRUE(ZapperCursorRect(1, 1, 100, 50, {0, 1}, &r));
    EXPECT_EQ(r.left, 92);
    EXPECT_EQ(r.top, 84);
    // The aim of -1, -1 that ZapperAimFromPoint reports for a miss gives no cursor, nor does any
    // point past 255 or 239.
    EXPECT_FALSE(ZapperCursorRect(1, 1, -1, -1, {0, 0}, &r));
    EXPECT_FALSE(ZapperCursorRect(1, 1, 256, 0, {0, 0}, &r));
    EXPECT_FALSE(ZapperCursorRect(1, 1, 0, 240, {0, 0}, &r));
    EXPECT_FALSE(ZapperCursorRect(0, 1, 10, 10, {0, 0}, &r));
    EXPECT_FALSE(ZapperCursorRect(1, 0, 10, 10, {0, 0}, &r));
}

// Horizontal values follow the wide flag and vertical ones the tall flag, which is why the
// tall-only glyph is 6 x 12. Hiding the outer lines moves text inwards by 8 lines: the message
// base is 230 with all lines shown and 222 without, or 460 and 444 when doubled.
TEST(RenderMath, TextLayout) {
    const TextLayout small = TextLayoutFor({0, 0}, 0);
    EXPECT_EQ(small.infoX, 8);
    EXPECT_EQ(small.infoY, 12);
    EXPECT_EQ(small.lampX, 246);
    EXPECT_EQ(small.messageBaseY, 222);
    EXPECT_EQ(small.glyphWidth, 6);
    EXPECT_EQ(small.glyphHeight, 6);
    const TextLayout tallOnly = TextLayoutFor({0, 1}, 1);
    EXPECT_EQ(tallOnly.infoX, 8);
    EXPECT_EQ(tallOnly.infoY, 8);
    EXPECT_EQ(tallOnly.lampX, 246);
    EXPECT_EQ(tallOnly.messageBaseY, 460);
    EXPECT_EQ(tallOnly.glyphWidth, 6);
    EXPECT_EQ(tallOnly.glyphHeight, 12);
    const TextLayout big = TextLayoutFor({1, 1}, 0);
    EXPECT_EQ(big.infoX, 16);
    EXPECT_EQ(big.infoY, 24);
    EXPECT_EQ(big.lampX, 492);
    EXPECT_EQ(big.lampY, 24);
    EXPECT_EQ(big.messageX, 16);
    EXPECT_EQ(big.messageBaseY, 444);
    EXPECT_EQ(big.lineStep, 16);
}

// 256 x 240 is the smallest size accepted, and one pixel less either way is refused. A depth of 15
// is refused although 16 passes.
TEST(RenderMath, DisplayModesOffered) {
    const struct {
        int w, h, bits;
        bool ok;
    } cases[] = {
        {256, 240, 8, true},  {640, 480, 16, true}, {640, 480, 24, true}, {640, 480, 32, true},
        {255, 480, 16, false}, {640, 239, 16, false}, {640, 480, 4, false}, {640, 480, 15, false},
    };
    for (const auto& c : cases) EXPECT_EQ(DisplayModeQualifies(c.w, c.h, c.bits), c.ok);
}

TEST(RenderMath, MmxOnX86) {
#if defined(__i386__) || defined(__x86_64__)
    EXPECT_EQ(DetectMmx(), 1);  // every x86-64 processor has it
#else
    EXPECT_EQ(DetectMmx(), 0);
#endif
}

}  // namespace
