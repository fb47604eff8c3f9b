#include "media/blit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/ppu.h"

namespace {

// A synthetic frame: pixel (x, y) = (x + y) & 63, with per-line attributes
// set by each test. Surfaces are 512 x 480 at the tested depth.
struct Fixture {
    std::unique_ptr<ColorTables> tables = std::make_unique<ColorTables>();
    std::vector<uint8_t> screen = std::vector<uint8_t>(kScreenBytes, 0x3F);
    uint8_t attributes[kScreenLines] = {};
    std::vector<uint8_t> scratch = std::vector<uint8_t>(kScratchBytes, 0xFF);
    int bytes;
    int pitch;
    std::vector<uint8_t> surface;

    explicit Fixture(int bitCount, const PixelMasks& masks = kMasks888)
        : bytes(bitCount / 8), pitch(512 * (bitCount / 8) + 24) {
        BuildColorTables(*tables, BuiltInPalette, 75, masks);
        surface.assign(static_cast<size_t>(pitch) * 480, 0xEE);
        for (int y = 0; y < kScreenLines; ++y)
            for (int x = 0; x < kScreenWidth; ++x) Pixel(x, y) = static_cast<uint8_t>((x + y) & 63);
    }
    uint8_t& Pixel(int x, int y) { return screen[y * kScreenPitch + kScreenLeft + x]; }
    BlitFrame Frame() {
        return {tables.get(), attributes, screen.data() + kScreenLeft,
                scratch.data() + kScratchShadowOffset};
    }
    BlitSurface Surface() { return {surface.data(), pitch}; }
    uint32_t Out(int x, int y) const {
        const uint8_t* p = surface.data() + y * pitch + x * bytes;
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
        return v;
    }
    bool Draw(int row, int bitCount, int fullRedraw) {
        return DrawFrame(row, bitCount, Frame(), Surface(), fullRedraw);
    }
};

uint32_t Low(uint32_t v, int bytes) { return bytes == 4 ? v : v & ((1u << (8 * bytes)) - 1); }

TEST(Blit, RowChoice) {
    const struct {
        int filter, mmx, doubleSize, scanline, row;
    } cases[] = {
        {0, 1, 0, 0, 0}, {0, 1, 0, 1, 1}, {0, 1, 1, 0, 2}, {0, 1, 1, 1, 3}, {1, 1, 0, 0, 4},
        {5, 1, 1, 1, 8}, {6, 1, 0, 1, 9}, {5, 0, 0, 1, 1}, {7, 1, 0, 0, 0}, {-1, 1, 1, 0, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RendererRow(c.filter, c.mmx, c.doubleSize, c.scanline), c.row)
            << c.filter << " " << c.mmx << " " << c.doubleSize << " " << c.scanline;
    EXPECT_EQ(RendererColumn(8), 0);
    EXPECT_EQ(RendererColumn(32), 3);
    EXPECT_EQ(RendererColumn(15), -1);
}

// Each blitter of rows 0-3 at 16, 24 and 32 bits: output pixels for known
// source pixels, emphasis and monochrome lines, dimmed second lines.
TEST(Blit, ShadowedBlittersWriteTheTablePixels) {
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
            for (int y : {0, 10, 20, 239}) {
                const int e = f.attributes[y] & 7;
                const bool mono = f.attributes[y] & kLineMonochrome;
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
            EXPECT_EQ(f.surface[width * f.bytes], 0xEE) << "bytes past the line's pixels";
        }
    }
}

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

TEST(Blit, FilterRowsDrawThePlainDoubledPicture) {
    for (int bits : {16, 24, 32}) {
        Fixture a(bits), b(bits);
        ASSERT_TRUE(a.Draw(2, bits, 1));
        for (int row = 4; row <= 9; ++row) {
            std::fill(b.surface.begin(), b.surface.end(), 0xEE);
            ASSERT_TRUE(b.Draw(row, bits, 1));
            EXPECT_EQ(a.surface, b.surface) << "bits " << bits << " row " << row;
        }
    }
}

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
        ASSERT_TRUE(f.Draw(0, bits, 1));
        std::fill(f.surface.begin(), f.surface.end(), 0xEE);
        ASSERT_TRUE(f.Draw(0, bits, 0));
        EXPECT_TRUE(std::all_of(f.surface.begin(), f.surface.end(), [](uint8_t v) { return v == 0xEE; }))
            << "still picture wrote pixels";

        f.Pixel(9, 30) = 0x20;  // group 8-11 of line 30
        ASSERT_TRUE(f.Draw(0, bits, 0));
        const uint32_t white = Low(f.tables->colorPixel[0][0x20], f.bytes);
        const uint32_t blank = Low(0xEEEEEEEE, f.bytes);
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

TEST(Blit, ShadowRecordLayout) {
    Fixture f(32);
    f.attributes[3] = 0x85;
    ASSERT_TRUE(f.Draw(1, 32, 1));
    const uint8_t* record = f.scratch.data() + kScratchShadowOffset + 3 * kShadowRecordBytes;
    EXPECT_EQ(record[0], 0x85);
    EXPECT_EQ(0, std::memcmp(record + 4, &f.Pixel(0, 3), 256));
    // Scratch bytes before the shadow area are untouched.
    EXPECT_EQ(f.scratch[kScratchShadowOffset - 1], 0xFF);
    EXPECT_EQ(f.scratch[kScratchShadowOffset + 240 * kShadowRecordBytes], 0xFF);
}

TEST(Blit, FrameConverters) {
    Fixture f(16, kMasks565);
    f.attributes[7] = kLineMonochrome | 6;
    std::vector<uint8_t> out16(512 * 240), out555(512 * 240), out32(1024 * 240);
    ConvertFrame16(f.Frame(), out16.data());
    ConvertFrame555(f.Frame(), out555.data());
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
            std::memcpy(&v16, &out16[y * 512 + x * 2], 2);
            std::memcpy(&v555, &out555[y * 512 + x * 2], 2);
            std::memcpy(&v32, &out32[y * 1024 + x * 4], 4);
            EXPECT_EQ(v16, mono ? tables565->monoPixel[e][p] : tables565->colorPixel[e][p]);
            EXPECT_EQ(v555, mono ? tables565->mono555[e][p] : tables565->color555[e][p]);
            EXPECT_EQ(v32, mono ? f.tables->monoPixel[e][p] : f.tables->colorPixel[e][p]);
        }
}

}  // namespace
