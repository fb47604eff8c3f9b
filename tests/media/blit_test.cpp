/*
 * Draws small synthetic frames through the frame renderers and converters and checks the resulting
 * bytes against colour table entries, filter kernels run separately, or a second renderer. Each
 * test sets pixels and line attributes on a fixture, draws, and reads the surface back. The
 * surface is filled with 0xEE beforehand, so an untouched pixel can be told from a drawn one. The
 * fixture's scratch area survives from one draw to the next, so a draw without the full-redraw
 * flag depends on the draws before it on the same fixture. The order of draws, refills and changes
 * inside a test therefore matters.
 */
#include "media/blit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "core/ppu.h"
#include "media/filters.h"
#include "tests/media/filter_test_util.h"

namespace {

// A synthetic frame: pixel (x, y) = (x + y) & 63, with per-line attributes
// set by each test. Surfaces are 512 x 480 at the tested depth.
struct Fixture {
    std::unique_ptr<ColorTables> tables = std::make_unique<ColorTables>();
    // The constructor overwrites just the visible 256 x 240 area, so the bytes around it keep
    // 0x3F.
    std::vector<uint8_t> screen = std::vector<uint8_t>(kScreenBytes, 0x3F);
    uint8_t attributes[kScreenLines] = {};
    // Starts as 0xFF, a value the initial pixels (0 to 63) cannot have. A first draw therefore
    // finds no matching pixels here, and bytes outside the shadow records can be checked as
    // unwritten.
    std::vector<uint8_t> scratch = std::vector<uint8_t>(kScratchBytes, 0xFF);
    int bytes;
    // Bytes from one surface line to the next: 512 pixels plus 24 bytes of padding, for example
    // 1048 at 16 bits and 2072 at 32. The padding exposes code that takes the pitch to be the
    // line's width in bytes.
    int pitch;
    std::vector<uint8_t> surface;

    // The masks decide how the tables pack a colour, so a 16-bit fixture has to be given 16-bit
    // masks; the default suits 24 and 32 bits.
    explicit Fixture(int bitCount, const PixelMasks& masks = kMasks888)
        : bytes(bitCount / 8), pitch(512 * (bitCount / 8) + 24) {
        BuildColorTables(*tables, BuiltInPalette, 75, masks);
        surface.assign(static_cast<size_t>(pitch) * 480, 0xEE);
        for (int y = 0; y < kScreenLines; ++y)
            for (int x = 0; x < kScreenWidth; ++x) Pixel(x, y) = static_cast<uint8_t>((x + y) & 63);
    }
    // Returns a reference into the screen buffer, skipping the left border. A write through it is
    // seen by the next draw, because Frame passes pointers and copies no pixels.
    uint8_t& Pixel(int x, int y) { return screen[y * kScreenPitch + kScreenLeft + x]; }
    // The result points into this fixture, so it must not outlive it. The scratch pointer is
    // already moved to the shadow area, while tests that index scratch directly add that offset
    // themselves.
    BlitFrame Frame() {
        return {tables.get(), attributes, screen.data() + kScreenLeft,
                scratch.data() + kScratchShadowOffset};
    }
    // A green mask of 0 means 5:6:5 on a 16-bit surface, so a 5:5:5 test has to pass its mask
    // explicitly.
    BlitSurface Surface(uint32_t greenMask = 0) { return {surface.data(), pitch, greenMask}; }
    // Joins the pixel's bytes with the lowest address as the lowest byte: 0x34, 0x12 gives 0x1234.
    // Going byte by byte also covers 24-bit pixels, which have no integer type of their own. The
    // coordinates are output pixels, not source pixels.
    uint32_t Out(int x, int y) const {
        const uint8_t* p = surface.data() + y * pitch + x * bytes;
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
        return v;
    }
    // The depth is a separate argument so that a test can ask for one that differs from the
    // fixture's. The surface carries green mask 0, so tests of 5:5:5 output call DrawFrame
    // directly.
    bool Draw(int row, int bitCount, int fullRedraw) {
        return DrawFrame(row, bitCount, Frame(), Surface(), fullRedraw);
    }
};

// Varied pictures with edges and flat runs: a few colours in random runs.
void RandomFrame(Fixture& f) {
    // A fixed seed gives the same picture on each run and for each fixture.
    std::mt19937 rng(21);
    const uint8_t colours[] = {0x0F, 0x20, 0x16, 0x2A, 0x12, 0x30};
    // About a third of the pixels get a random colour; the rest follow 8 x 8 blocks, whose colour
    // steps along both axes. Pixel (20, 9) lies in block (2, 1), so unless it is randomised it
    // takes entry 3, 0x2A.
    for (int y = 0; y < kScreenLines; ++y)
        for (int x = 0; x < kScreenWidth; ++x) f.Pixel(x, y) = colours[(rng() % 3 == 0) ? rng() % 6 : (x / 8 + y / 8) % 6];
    // One emphasised and one monochrome line make the converters use more than the plain colour
    // table.
    f.attributes[3] = 2;
    f.attributes[120] = kLineMonochrome;
}

// Cuts a table entry to the bytes a surface pixel holds: 0xEEEEEEEE becomes 0xEEEEEE at 3 bytes.
// Four bytes are handled apart because shifting a 32-bit value by 32 is undefined.
uint32_t Low(uint32_t v, int bytes) { return bytes == 4 ? v : v & ((1u << (8 * bytes)) - 1); }

// Without a filter the expected row is 2 for double size plus 1 for scanlines. Filters 1, 5 and 6
// give rows 4, 8 and 9, the filter number plus 3, whatever the other two settings are. Filter
// numbers 7 and -1 count as no filter.
TEST(Blit, RowChoice) {
    const struct {
        int filter, mmx, doubleSize, scanline, row;
    } cases[] = {
        {0, 1, 0, 0, 0}, {0, 1, 0, 1, 1}, {0, 1, 1, 0, 2}, {0, 1, 1, 1, 3}, {1, 1, 0, 0, 4},
        {5, 1, 1, 1, 8}, {6, 1, 0, 1, 9}, {7, 1, 0, 0, 0}, {-1, 1, 1, 0, 2},
        // Without MMX a filter draws as if there were none.
        {1, 0, 0, 0, 0}, {5, 0, 0, 1, 1}, {6, 0, 1, 0, 2}, {4, 0, 1, 1, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RendererRow(c.filter, c.mmx, c.doubleSize, c.scanline), c.row)
            << c.filter << " " << c.mmx << " " << c.doubleSize << " " << c.scanline;
    EXPECT_EQ(RendererColumn(8), 0);
    EXPECT_EQ(RendererColumn(32), 3);
    // A depth with no column is reported as -1, so the result must be checked before it is used as
    // an index.
    EXPECT_EQ(RendererColumn(15), -1);
}

// Each blitter of rows 0-3 at 16, 24 and 32 bits: output pixels for known
// source pixels, emphasis and monochrome lines, dimmed second lines.
TEST(Blit, ShadowedBlittersWriteTheTablePixels) {
    // Row 1 doubles the lines but not the width, so its picture is 256 x 480. The dim flag affects
    // the second line of each pair.
    const struct {
        int row;
        bool twoLines, doubleX, dim;
    } rows[] = {{0, false, false, false}, {1, true, false, true}, {2, true, true, false}, {3, true, true, true}};
    const struct {
        int bitCount;
        PixelMasks masks;
    } depths[] = {{16, kMasks565}, {24, kMasks888}, {32, kMasks888}};
    for (const auto& d : depths) {
        for (const auto& r : rows) {
            SCOPED_TRACE(testing::Message() << "bits " << d.bitCount << " row " << r.row);
            Fixture f(d.bitCount, d.masks);
            f.attributes[10] = 1;                     // red emphasis
            f.attributes[20] = kLineMonochrome | 2;  // monochrome, green emphasis
            ASSERT_TRUE(f.Draw(r.row, d.bitCount, 1));
            const ColorTables& t = *f.tables;
            // Covers the first and last lines, a plain emphasis line, and a line with both
            // emphasis and monochrome.
            for (int y : {0, 10, 20, 239}) {
                const int e = f.attributes[y] & 7;
                const bool mono = f.attributes[y] & kLineMonochrome;
                // Columns 0 to 4 cross the border between the first two groups of four pixels; 255
                // is the last source pixel.
                for (int x : {0, 1, 2, 3, 4, 127, 255}) {
                    const int p = f.Pixel(x, y);
                    const uint32_t first = mono ? t.monoPixel[e][p] : t.colorPixel[e][p];
                    const uint32_t dimmed = mono ? t.monoDimPixel[e][p] : t.dimPixel[e][p];
                    const uint32_t second = r.dim ? dimmed : first;
                    const int oy = r.twoLines ? 2 * y : y;
                    const int ox = r.doubleX ? 2 * x : x;
                    EXPECT_EQ(f.Out(ox, oy), Low(first, f.bytes)) << x << "," << y;
                    if (r.doubleX) {
                        EXPECT_EQ(f.Out(ox + 1, oy), Low(first, f.bytes));
                    }
                    if (r.twoLines) {
                        EXPECT_EQ(f.Out(ox, oy + 1), Low(second, f.bytes));
                    }
                    if (r.twoLines && r.doubleX) {
                        EXPECT_EQ(f.Out(ox + 1, oy + 1), Low(second, f.bytes));
                    }
                }
            }
            // Nothing beyond the image is touched.
            const int width = r.doubleX ? 512 : 256;
            const int height = r.twoLines ? 480 : 240;
            if (width < 512) {
                EXPECT_EQ(f.Out(width, 0), Low(0xEEEEEEEE, f.bytes));
            }
            if (height < 480) {
                EXPECT_EQ(f.Out(0, height), Low(0xEEEEEEEE, f.bytes));
            }
            // At full width this byte is the first of the line's padding, so the check also
            // catches a write that runs past pixel 511.
            EXPECT_EQ(f.surface[width * f.bytes], 0xEE) << "bytes past the line's pixels";
        }
    }
}

// At 8 bits the output is a palette index, not a colour: source value p becomes 64 + p on the
// first line, and the second line adds the row's own base. For p = 8 in row 1 the two lines hold
// 72 and 136. Row 8 is a filter row and is expected to give the same slots as row 2.
TEST(Blit, EightBitBlittersWritePaletteSlots) {
    const struct {
        int row;
        bool twoLines, doubleX;
        int second;
    } rows[] = {{0, false, false, 0}, {1, true, false, 128}, {2, true, true, 64}, {3, true, true, 128},
                {8, true, true, 64}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        Fixture f(8);
        f.attributes[5] = kLineMonochrome | 3;  // attributes do not matter at 8 bits
        // The redraw flag is 0, yet the first draw must still write the sampled pixels.
        ASSERT_TRUE(f.Draw(r.row, 8, 0));
        for (int y : {0, 5, 239})
            for (int x : {0, 3, 255}) {
                const int p = f.Pixel(x, y);
                const int oy = r.twoLines ? 2 * y : y;
                const int ox = r.doubleX ? 2 * x : x;
                EXPECT_EQ(f.Out(ox, oy), static_cast<uint32_t>(64 + p));
                if (r.doubleX) {
                    EXPECT_EQ(f.Out(ox + 1, oy), static_cast<uint32_t>(64 + p));
                }
                if (r.twoLines) {
                    EXPECT_EQ(f.Out(ox, oy + 1), static_cast<uint32_t>(r.second + p));
                }
            }
    }
}

// The filters act only on 16- and 32-bit screens.
TEST(Blit, FilterRowsOnOtherDepthsDrawThePlainDoubledPicture) {
    for (int bits : {8, 24}) {
        // Fixture a is drawn once as the reference, while b is reused for each filter row.
        Fixture a(bits), b(bits);
        ASSERT_TRUE(a.Draw(2, bits, 1));
        for (int row = 4; row <= 9; ++row) {
            std::fill(b.surface.begin(), b.surface.end(), 0xEE);
            // The full-redraw flag is needed because b's scratch may already match the unchanged
            // picture, and a skipped write would leave the 0xEE fill in place. Comparing whole
            // surfaces covers the padding as well.
            ASSERT_TRUE(b.Draw(row, bits, 1));
            EXPECT_EQ(a.surface, b.surface) << "bits " << bits << " row " << row;
        }
    }
}

// Before its kernels run, each filter row sets the format state for the
// surface: a 16-bit surface with the green mask 0x03E0 is 5:5:5, any other
// 5:6:5; the 32-bit 2xSaI family works on 5:5:5 sources.
TEST(Blit, FilterRowsSetTheFormatStateForTheSurface) {
    const struct {
        int bits;
        PixelMasks masks;
        InterpFormatState interp;
        SaIMasksState sai;
    } cases[] = {{16, kMasks555, kInterp555, kSaIMasks555},
                 {16, kMasks565, kInterp565, kSaIMasks565},
                 {32, kMasks888, kInterp32, kSaIMasks555}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, green mask " << std::hex << c.masks.green);
        Fixture f(c.bits, c.masks);
        for (int row : {8, 9}) {
            // The state is shared between draws, so it is zeroed first; otherwise values left by
            // the previous row could satisfy the checks. The masks for rows 4 to 6 are cleared
            // below for the same reason.
            InterpFormat = {0, 0, 0};
            // Passes the real green mask, since the fixture's own Draw would make the 5:5:5 case
            // look like 5:6:5.
            ASSERT_TRUE(DrawFrame(row, c.bits, f.Frame(), f.Surface(c.masks.green), 1));
            EXPECT_EQ(InterpFormat.rbMask, c.interp.rbMask);
            EXPECT_EQ(InterpFormat.gMask, c.interp.gMask);
            EXPECT_EQ(InterpFormat.bitsPerPixel, c.interp.bitsPerPixel);
        }
        for (int row : {4, 5, 6}) {
            SaIMasks = {0, 0, 0};
            ASSERT_TRUE(DrawFrame(row, c.bits, f.Frame(), f.Surface(c.masks.green), 1));
            EXPECT_EQ(SaIMasks.colorMask, c.sai.colorMask);
            EXPECT_EQ(SaIMasks.qColorMask, c.sai.qColorMask);
            EXPECT_EQ(SaIMasks.qLowPixelMask, c.sai.qLowPixelMask);
        }
    }
}

// Each filter row draws what its kernels make of the converted frame, called
// line by line as the renderer calls them: the first and last lines stand in
// for the missing ones, and the 2xSaI family's spare lines repeat the edge
// lines (they are never left undefined).
TEST(Blit, FilterRowsDrawTheirKernelsOutput) {
    using namespace filter_test;
    for (const PixelMasks& masks : {kMasks565, kMasks555}) {
        SCOPED_TRACE(masks.green == 0x03E0 ? "5:5:5" : "5:6:5");
        Fixture f(16, masks);
        RandomFrame(f);
        std::vector<uint8_t> converted(512 * 240);
        // Converts with the same tables and attributes the renderer will use, so a mismatch below
        // points to the filtering step or its edge handling, not to the colours. A line is 256
        // pixels of 2 bytes, 512 bytes without padding.
        ConvertFrame16(f.Frame(), converted.data());
        Picture16 source(256, 240);
        std::memcpy(source.pixels.data(), converted.data(), converted.size());
        const bool is555 = masks.green == 0x03E0;
        const InterpFormatState interp = is555 ? kInterp555 : kInterp565;
        // Pairs each renderer row with the picture its kernel produces. Rows 4 to 6 need the 2xSaI
        // masks, rows 8 and 9 the interpolation format, and row 7 takes no format.
        const std::pair<int, Picture16> expected[] = {
            {4, RunSaI16(SaI2xLine16, source, is555 ? kSaIMasks555 : kSaIMasks565)},
            {5, RunSaI16(Super2xSaILine16, source, is555 ? kSaIMasks555 : kSaIMasks565)},
            {6, RunSaI16(SuperEagleLine16, source, is555 ? kSaIMasks555 : kSaIMasks565)},
            {7, RunScale2x16(source)},
            {8, RunHq2x16(source, interp)},
            {9, RunLq2x16(source, interp)},
        };
        for (const auto& [row, picture] : expected) {
            std::fill(f.surface.begin(), f.surface.end(), 0xEE);
            ASSERT_TRUE(DrawFrame(row, 16, f.Frame(), f.Surface(masks.green), 1));
            // Compares 1024 bytes a line, 512 pixels of 2 bytes, and steps by the pitch so that
            // the padding is left out.
            for (int y = 0; y < 480; ++y)
                ASSERT_EQ(0, std::memcmp(&f.surface[static_cast<size_t>(y) * f.pitch], picture.Line(y), 1024))
                    << "row " << row << " line " << y;
        }
    }
    Fixture f(32);
    RandomFrame(f);
    // At 32 bits two sources are needed: rows 4 to 6 read 5:5:5 pixels and write 32-bit ones,
    // while rows 7 to 9 read 32-bit pixels.
    std::vector<uint8_t> converted(1024 * 240), converted555(512 * 240);
    ConvertFrame32(f.Frame(), converted.data());
    ConvertFrame555(f.Frame(), converted555.data());
    Picture32 source(256, 240);
    Picture16 source555(256, 240);
    std::memcpy(source.pixels.data(), converted.data(), converted.size());
    std::memcpy(source555.pixels.data(), converted555.data(), converted555.size());
    const std::pair<int, Picture32> expected[] = {
        {4, RunSaI32(SaI2xLine32, source555)},  {5, RunSaI32(Super2xSaILine32, source555)},
        {6, RunSaI32(SuperEagleLine32, source555)}, {7, RunScale2x32(source)},
        {8, RunHq2x32(source)},                 {9, RunLq2x32(source)},
    };
    for (const auto& [row, picture] : expected) {
        std::fill(f.surface.begin(), f.surface.end(), 0xEE);
        ASSERT_TRUE(f.Draw(row, 32, 1));
        // The line is now 2048 bytes, 512 pixels of 4 bytes.
        for (int y = 0; y < 480; ++y)
            ASSERT_EQ(0, std::memcmp(&f.surface[static_cast<size_t>(y) * f.pitch], picture.Line(y), 2048))
                << "row " << row << " line " << y;
    }
}

// The 2xSaI family keeps the previous frame's source in the scratch area and
// leaves unchanged blocks alone unless the full-redraw flag is set. The last
// source line is never copied there, so the bottom blocks are always drawn.
TEST(Blit, SaIRowsSkipUnchangedBlocks) {
    for (int bits : {16, 32}) {
        for (int row : {4, 5, 6}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, row " << row);
            Fixture f(bits, bits == 16 ? kMasks565 : kMasks888);
            // This draw fills the scratch area with the source that the following draws are
            // compared against.
            ASSERT_TRUE(f.Draw(row, bits, 1));
            const std::vector<uint8_t> drawn = f.surface;
            std::fill(f.surface.begin(), f.surface.end(), 0xEE);
            ASSERT_TRUE(f.Draw(row, bits, 0));
            const uint32_t blank = Low(0xEEEEEEEE, f.bytes);
            for (int y : {0, 1, 100, 470, 471})
                for (int x : {0, 7, 300, 511}) EXPECT_EQ(f.Out(x, y), blank) << x << "," << y;
            EXPECT_EQ(0, std::memcmp(&f.surface[479 * static_cast<size_t>(f.pitch)], &drawn[479 * static_cast<size_t>(f.pitch)],
                                     512 * f.bytes))
                << "the bottom line is drawn again";

            f.Pixel(100, 50) = 0x30;
            ASSERT_TRUE(f.Draw(row, bits, 0));
            EXPECT_NE(f.Out(200, 100), blank);
            EXPECT_EQ(f.Out(200, 110), blank);

            // Nothing in the picture changes before this draw, so pixels appearing at the sampled
            // points are due to the flag alone.
            std::fill(f.surface.begin(), f.surface.end(), 0xEE);
            ASSERT_TRUE(f.Draw(row, bits, 1));
            EXPECT_NE(f.Out(0, 0), blank);
            EXPECT_NE(f.Out(300, 200), blank);
        }
    }
}

// Covers both ways to miss the renderer table: a depth without a column, and row 10, one past the
// last filter row. In both cases DrawFrame returns false and leaves the surface as it was.
TEST(Blit, UnsupportedDepthDrawsNothing) {
    Fixture f(16);
    const auto before = f.surface;
    EXPECT_FALSE(f.Draw(0, 15, 1));
    EXPECT_FALSE(f.Draw(10, 16, 1));
    EXPECT_EQ(f.surface, before);
}

// The shadow copy: an unchanged picture writes nothing; a changed group of
// four rewrites only that group; a changed attribute redraws its line.
TEST(Blit, ShadowCopySkipsUnchangedGroups) {
    for (int bits : {16, 24, 32}) {
        SCOPED_TRACE(bits);
        Fixture f(bits);
        // Fills the shadow copy; the refill after it changes the surface but not the shadow, so
        // the next draw still sees an unchanged picture.
        ASSERT_TRUE(f.Draw(0, bits, 1));
        std::fill(f.surface.begin(), f.surface.end(), 0xEE);
        ASSERT_TRUE(f.Draw(0, bits, 0));
        EXPECT_TRUE(std::all_of(f.surface.begin(), f.surface.end(), [](uint8_t v) { return v == 0xEE; }))
            << "still picture wrote pixels";

        f.Pixel(9, 30) = 0x20;  // group 8-11 of line 30
        ASSERT_TRUE(f.Draw(0, bits, 0));
        const uint32_t white = Low(f.tables->colorPixel[0][0x20], f.bytes);
        const uint32_t blank = Low(0xEEEEEEEE, f.bytes);
        // All four pixels of the group are written again, each in its own colour, although just
        // pixel 9 changed. Pixels 7 and 12 belong to the neighbouring groups and stay blank.
        EXPECT_EQ(f.Out(9, 30), white);
        EXPECT_EQ(f.Out(8, 30), Low(f.tables->colorPixel[0][f.Pixel(8, 30)], f.bytes));
        EXPECT_EQ(f.Out(11, 30), Low(f.tables->colorPixel[0][f.Pixel(11, 30)], f.bytes));
        EXPECT_EQ(f.Out(7, 30), blank);
        EXPECT_EQ(f.Out(12, 30), blank);
        EXPECT_EQ(f.Out(9, 31), blank);

        f.attributes[50] = 4;  // emphasis change alone: the whole line
        ASSERT_TRUE(f.Draw(0, bits, 0));
        EXPECT_EQ(f.Out(0, 50), Low(f.tables->colorPixel[4][f.Pixel(0, 50)], f.bytes));
        EXPECT_EQ(f.Out(255, 50), Low(f.tables->colorPixel[4][f.Pixel(255, 50)], f.bytes));
        EXPECT_EQ(f.Out(0, 49), blank);
        EXPECT_EQ(f.Out(0, 51), blank);

        // A full redraw (after a palette change) writes everything again.
        std::fill(f.surface.begin(), f.surface.end(), 0xEE);
        ASSERT_TRUE(f.Draw(0, bits, 1));
        EXPECT_EQ(f.Out(100, 100), Low(f.tables->colorPixel[0][f.Pixel(100, 100)], f.bytes));
    }
}

// The plain 32-bit blitter draws the same bytes, and leaves the same shadow
// copy, with the processor's gather loads as pixel by pixel: whole frames
// and frames after one where groups of four, single pixels, lines and
// attributes changed, with pixel values past the 64 colours too.
TEST(Blit, Normal32WithGathersDrawsThePortableBytes) {
    if (!RenderNormal32Gathers()) GTEST_SKIP() << "the processor has no gather loads";
    struct Step {
        const char* name;
        int fullRedraw;
        // A plain function pointer, so the lambdas below cannot capture; the fixture and generator
        // they work on are passed in.
        void (*change)(Fixture&, std::mt19937&);
    };
    // The steps build on each other: each changes the frame left by the one before, and the draw
    // compares it with the shadow from that step. Reordering them changes what is tested.
    const Step steps[] = {
        {"first frame", 1, [](Fixture& f, std::mt19937&) { RandomFrame(f); }},
        {"unchanged", 0, [](Fixture&, std::mt19937&) {}},
        {"single pixels", 0,
         [](Fixture& f, std::mt19937& rng) {
             for (int i = 0; i < 300; i++) f.Pixel(int(rng() % 256), int(rng() % 240)) = uint8_t(rng());
         }},
        {"first and last group of lines", 0,
         [](Fixture& f, std::mt19937&) {
             // Flipping a bit guarantees a change whatever the pixel held. Columns 0 and 255 fall
             // in the first and last groups of four, where a loop over groups is likeliest to go
             // wrong.
             for (int y = 0; y < kScreenLines; y += 7) f.Pixel(0, y) ^= 1, f.Pixel(255, y) ^= 2;
         }},
        {"attributes", 0,
         [](Fixture& f, std::mt19937& rng) {
             // The mask keeps the low three bits, the emphasis, and the top bit.
             for (int y = 0; y < kScreenLines; y += 5) f.attributes[y] = uint8_t(rng() & 0x87);
         }},
        {"everything", 0,
         [](Fixture& f, std::mt19937& rng) {
             for (int y = 0; y < kScreenLines; ++y)
                 for (int x = 0; x < kScreenWidth; ++x) f.Pixel(x, y) = uint8_t(rng());
         }},
        {"full redraw", 1, [](Fixture& f, std::mt19937&) { f.attributes[7] = kLineMonochrome | 3; }},
    };
    Fixture gather(32), portable(32);
    // Two generators with the same seed give both fixtures identical changes. One shared generator
    // would feed them different numbers and the pictures would differ.
    std::mt19937 rngGather(5), rngPortable(5);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(gather, rngGather);
        step.change(portable, rngPortable);
        // Marks what each step leaves alone.
        std::fill(gather.surface.begin(), gather.surface.end(), 0xEE);
        std::fill(portable.surface.begin(), portable.surface.end(), 0xEE);
        RenderNormal32(gather.Frame(), gather.Surface(), step.fullRedraw);
        RenderNormal32Portable(portable.Frame(), portable.Surface(), step.fullRedraw);
        EXPECT_EQ(gather.surface, portable.surface);
        // A wrong shadow does not show in the current picture but makes a later draw skip or
        // repeat pixels, so it is compared after each step.
        EXPECT_EQ(gather.scratch, portable.scratch);
    }
}

TEST(Blit, ShadowRecordLayout) {
    Fixture f(32);
    f.attributes[3] = 0x85;
    ASSERT_TRUE(f.Draw(1, 32, 1));
    const uint8_t* record = f.scratch.data() + kScratchShadowOffset + 3 * kShadowRecordBytes;
    // Byte 0 of a record holds the line's attribute and the 256 pixels start at byte 4.
    EXPECT_EQ(record[0], 0x85);
    EXPECT_EQ(0, std::memcmp(record + 4, &f.Pixel(0, 3), 256));
    // Scratch bytes before the shadow area are untouched.
    EXPECT_EQ(f.scratch[kScratchShadowOffset - 1], 0xFF);
    // The first byte past the 240 records, which a write for one line too many would hit.
    EXPECT_EQ(f.scratch[kScratchShadowOffset + 240 * kShadowRecordBytes], 0xFF);
}

TEST(Blit, FrameConverters) {
    Fixture f(16, kMasks565);
    f.attributes[7] = kLineMonochrome | 6;
    std::vector<uint8_t> out16(512 * 240), out555(512 * 240), out32(1024 * 240);
    ConvertFrame16(f.Frame(), out16.data());
    ConvertFrame555(f.Frame(), out555.data());
    // The 16-bit conversion has to run before this, because rebuilding the tables for 32 bits
    // replaces the pixel values it reads. The expected 16-bit values therefore come from a second
    // set of tables below.
    BuildColorTables(*f.tables, BuiltInPalette, 75, kMasks888);
    ConvertFrame32(f.Frame(), out32.data());
    auto tables565 = std::make_unique<ColorTables>();
    BuildColorTables(*tables565, BuiltInPalette, 75, kMasks565);
    for (int y : {0, 7, 239})
        for (int x : {0, 200, 255}) {
            const int p = f.Pixel(x, y);
            const int e = f.attributes[y] & 7;
            const bool mono = f.attributes[y] & kLineMonochrome;
            uint16_t v16, v555;
            uint32_t v32;
            // Converted lines are packed, so pixel (200, 7) starts at byte 7 * 512 + 400 = 3984
            // here and at 7 * 1024 + 800 = 7968 in the 32-bit output. Copying the bytes out avoids
            // reading them through a pointer of another type.
            std::memcpy(&v16, &out16[y * 512 + x * 2], 2);
            std::memcpy(&v555, &out555[y * 512 + x * 2], 2);
            std::memcpy(&v32, &out32[y * 1024 + x * 4], 4);
            EXPECT_EQ(v16, mono ? tables565->monoPixel[e][p] : tables565->colorPixel[e][p]);
            EXPECT_EQ(v555, mono ? tables565->mono555[e][p] : tables565->color555[e][p]);
            EXPECT_EQ(v32, mono ? f.tables->monoPixel[e][p] : f.tables->colorPixel[e][p]);
        }
}

}  // namespace
