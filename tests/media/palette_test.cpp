/*
 * Checks how a 64-colour palette becomes the lookup tables for drawing: byte quads, packed pixels
 * for the screen's masks, 5:5:5 values, and their monochrome and dimmed forms. Most tests call
 * Build, which fills a fresh ColorTables, and then compare single entries with values worked out
 * by hand. The digest test covers the whole object instead, so it also catches changes that the
 * chosen entries miss. The remaining tests deal with reading palette files, which falls back to
 * the built-in colours on failure, and with finding the place of a colour mask.
 */
#include "media/palette.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/crc32.h"

namespace {

// The components are ints so that expected values can be written as plain numbers and a failure
// prints them as numbers, not as characters.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
// GoogleTest finds this operator and uses it to print both colours when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}
// Quads are stored blue, green, red, so the order is turned round here. The fourth byte is left
// out and needs a check of its own.
Rgb Quad(const uint8_t* q) { return {q[2], q[1], q[0]}; }

// Each call gives a separate object, so tables for different masks or brightness can be compared
// side by side. The default of 75 percent is what the dimmed values in these tests rest on.
std::unique_ptr<ColorTables> Build(const PixelMasks& masks, int scanline = 75,
                                   const uint8_t* palette = BuiltInPalette) {
    auto t = std::make_unique<ColorTables>();
    BuildColorTables(*t, palette, scanline, masks);
    return t;
}

TEST(Palette, BuiltInEntriesAsListed) {
    const struct {
        int index;
        Rgb rgb;
    } cases[] = {
        {0x00, {127, 127, 127}}, {0x0A, {56, 108, 0}},   {0x0C, {48, 80, 128}},
        {0x0D, {0, 0, 0}},       {0x12, {64, 64, 255}},  {0x1C, {64, 144, 192}},
        {0x2D, {96, 96, 96}},    {0x30, {255, 255, 255}}, {0x37, {255, 216, 160}},
        {0x3D, {160, 160, 160}}, {0x3F, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        // The palette holds three bytes per colour, red first, unlike the quads, which start with
        // blue.
        const uint8_t* p = BuiltInPalette + c.index * 3;
        EXPECT_EQ((Rgb{p[0], p[1], p[2]}), c.rgb) << "index " << c.index;
    }
}

TEST(Palette, EdgeEntriesOfTheQuadTables) {
    auto t = Build(kMasks888);
    EXPECT_EQ(Quad(t->colorQuad[0][0x20]), (Rgb{255, 255, 255}));
    // The dimmed copy of a colour lies 64 entries after the plain one: 255 at 75 percent is
    // 191.25, cut to 191.
    EXPECT_EQ(Quad(t->colorQuad[0][64 + 0x20]), (Rgb{191, 191, 191}));
    EXPECT_EQ(Quad(t->colorQuad[1][0x20]), (Rgb{255, 204, 186}));
    for (int e = 0; e < kEmphasisRows; ++e) EXPECT_EQ(Quad(t->colorQuad[e][0x0D]), (Rgb{0, 0, 0}));
    // Monochrome takes the first entry of the group of 16: index 0x00, 127.
    EXPECT_EQ(Quad(t->monoQuad[0][0x0D]), (Rgb{127, 127, 127}));
    // 0x3F is black in the palette itself, yet its monochrome form equals that of 0x30, the first
    // entry of its group.
    EXPECT_EQ(Quad(t->monoQuad[0][0x3F]), Quad(t->monoQuad[0][0x30]));
    // Fourth byte and the unused entries stay 0.
    EXPECT_EQ(t->colorQuad[3][0x20][3], 0);
    EXPECT_EQ(t->colorPixel[0][64], 0u);
    EXPECT_EQ(t->color555[7][255], 0u);
}

TEST(Palette, PackedFormsIn16_24And32Bits) {
    // In 565, (224, 80, 0) keeps 224 >> 3 = 28 and 80 >> 2 = 20, so 28 << 11 | 20 << 5 gives
    // 0xE280. In 555 green has one bit less: 28 << 10 | 10 << 5 gives 0x7140.
    const struct {
        const char* name;
        PixelMasks masks;
        uint32_t white, dimWhite, color16, mono0D, white555;
    } cases[] = {
        // 0x16 is (224, 80, 0); dimmed white is 191.
        {"565", kMasks565, 0xFFFF, 0xBDF7, 0xE280, 0x7BEF, 0x7FFF},
        {"555", kMasks555, 0x7FFF, 0x5EF7, 0x7140, 0x3DEF, 0x7FFF},
        {"888 (24 and 32 bits)", kMasks888, 0xFFFFFF, 0xBFBFBF, 0xE05000, 0x7F7F7F, 0x7FFF},
        {"BGR 888", {0x0000FF, 0x00FF00, 0xFF0000}, 0xFFFFFF, 0xBFBFBF, 0x0050E0, 0x7F7F7F, 0x7FFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = Build(c.masks);
        EXPECT_EQ(t->colorPixel[0][0x20], c.white);
        EXPECT_EQ(t->dimPixel[0][0x20], c.dimWhite);
        EXPECT_EQ(t->colorPixel[0][0x16], c.color16);
        EXPECT_EQ(t->monoPixel[0][0x0D], c.mono0D);
        EXPECT_EQ(t->color555[0][0x20], c.white555);
        EXPECT_EQ(t->colorPixel[0][0x0F], 0u);
    }
    // 5:5:5 order follows the screen: red on top unless blue lies above red.
    auto bgr = Build({0x0000FF, 0x00FF00, 0xFF0000});
    // With blue on top, red 224 ends up in the low five bits: 10 << 5 | 28 is 0x015C. With red on
    // top the same colour is 0x7140.
    EXPECT_EQ(bgr->color555[0][0x16], static_cast<uint32_t>((0 >> 3) << 10 | (80 >> 3) << 5 | (224 >> 3)));
    auto rgb = Build(kMasks888);
    EXPECT_EQ(rgb->color555[0][0x16], static_cast<uint32_t>((224 >> 3) << 10 | (80 >> 3) << 5));
}

// The brightness is held to 0 to 100: 250 must act like 100, where dimmed equals plain, and -5
// like 0, where dimmed is black. This has to hold in every emphasis row.
TEST(Palette, ScanlineBrightnessLimits) {
    auto full = Build(kMasks888, 100);
    auto black = Build(kMasks888, 0);
    auto over = Build(kMasks888, 250);
    auto under = Build(kMasks888, -5);
    for (int e = 0; e < kEmphasisRows; ++e)
        for (int p = 0; p < 64; ++p) {
            EXPECT_EQ(Quad(full->colorQuad[e][64 + p]), Quad(full->colorQuad[e][p]));
            EXPECT_EQ(full->dimPixel[e][p], full->colorPixel[e][p]);
            EXPECT_EQ(Quad(black->colorQuad[e][64 + p]), (Rgb{0, 0, 0}));
            EXPECT_EQ(Quad(black->monoQuad[e][64 + p]), (Rgb{0, 0, 0}));
            EXPECT_EQ(over->dimPixel[e][p], full->dimPixel[e][p]);
            EXPECT_EQ(under->dimPixel[e][p], black->dimPixel[e][p]);
        }
}

// A scanline colour above 100 (only an edited settings file gives one) is
// taken as 100: dimmed rows then equal the plain ones instead of wrapping
// past white.
TEST(Palette, ScanlineColorAboveHundredDimsNothing) {
    // White shows a missing limit at once: 255 at 101 percent would be 257, which no longer fits a
    // byte. All entries are the same, so index 5 stands for any of them.
    std::vector<uint8_t> white(kPaletteBytes, 255);
    for (int scanline : {101, 200}) {
        auto t = Build(kMasks888, scanline, white.data());
        for (int e = 0; e < kEmphasisRows; ++e) {
            EXPECT_EQ(Quad(t->colorQuad[e][64 + 5]), Quad(t->colorQuad[e][5])) << scanline;
            EXPECT_EQ(Quad(t->monoQuad[e][64 + 5]), Quad(t->monoQuad[e][5])) << scanline;
            EXPECT_EQ(t->dimPixel[e][5], t->colorPixel[e][5]) << scanline;
        }
        EXPECT_EQ(t->dimPixel[0][5], 0xFFFFFFu) << scanline;
    }
}

// The same digest on every build: the tables are computed in single
// precision with truncation, so any compiler or FPU difference shows here.
TEST(Palette, TableDigestIsTheSameOnEveryBuild) {
    // Three mask sets and two brightness values are covered. The checksum runs over the raw bytes
    // of the object, so a change in the order or size of its fields alters it too, even if no
    // colour changes.
    auto t32 = Build(kMasks888);
    auto t16 = Build(kMasks565);
    auto t15 = Build(kMasks555, 60);
    EXPECT_EQ(Crc32(sizeof(ColorTables), t32.get()), 0x18DDCFD6u);
    EXPECT_EQ(Crc32(sizeof(ColorTables), t16.get()), 0x8C4BA03Eu);
    EXPECT_EQ(Crc32(sizeof(ColorTables), t15.get()), 0xF726830Du);
}

TEST(Palette, BrightnessUnderTheAim) {
    auto t = Build(kMasks888);
    EXPECT_EQ(ColorBrightness(*t, 0x0F), 0);
    EXPECT_EQ(ColorBrightness(*t, 0x00), 127);
    // 0x16 = (224, 80, 0): 66.976 + 46.96 = 113.9
    EXPECT_EQ(ColorBrightness(*t, 0x16), 113);
    // The weighted sum is cut to an integer and may land just under 255, so 254 is accepted for
    // white.
    EXPECT_GE(ColorBrightness(*t, 0x20), 254);
}

// An ASSERT cannot be used in a function that returns a value, so a failed open is recorded with
// EXPECT and the write is skipped. The path is returned either way.
std::string WriteFile(const char* name, const std::vector<uint8_t>& data) {
    const std::string path = testing::TempDir() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    return path;
}

TEST(Palette, PaletteFileRules) {
    std::vector<uint8_t> data(200);
    // Steps of 7 do not repeat a byte value within 200 entries, so data read from a wrong offset
    // cannot match by chance.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
    const std::string longFile = WriteFile("qx_palette_200.pal", data);
    const std::string shortFile =
        WriteFile("qx_palette_191.pal", std::vector<uint8_t>(data.begin(), data.begin() + 191));
    const std::string exactFile =
        WriteFile("qx_palette_192.pal", std::vector<uint8_t>(data.begin(), data.begin() + 192));

    uint8_t palette[kPaletteBytes];
    // Only the first 192 bytes of the longer file count; the 8 after them are ignored and do not
    // make the read fail.
    EXPECT_TRUE(ReadPaletteFile(longFile.c_str(), palette));
    EXPECT_EQ(std::vector<uint8_t>(palette, palette + 192), std::vector<uint8_t>(data.begin(), data.begin() + 192));
    EXPECT_TRUE(ReadPaletteFile(exactFile.c_str(), palette));
    EXPECT_EQ(palette[191], data[191]);

    const std::vector<uint8_t> builtIn(BuiltInPalette, BuiltInPalette + kPaletteBytes);
    const char* missing = "qx-no-such-folder/none.pal";
    for (const char* path : {shortFile.c_str(), missing, "", static_cast<const char*>(nullptr)}) {
        // Overwriting the buffer before each read proves that the failing call itself puts the
        // built-in colours there, rather than leaving those of an earlier turn.
        std::fill(palette, palette + kPaletteBytes, 0xAA);
        EXPECT_FALSE(ReadPaletteFile(path, palette)) << (path ? path : "(null)");
        EXPECT_EQ(std::vector<uint8_t>(palette, palette + kPaletteBytes), builtIn);
    }
    std::remove(longFile.c_str());
    std::remove(shortFile.c_str());
    std::remove(exactFile.c_str());
}

// The shift is the position of the lowest set bit and the width is the number of bits: 0x07E0
// starts at bit 5 and has 6. An empty mask gives 0 for both. In the ten-bit case 255 fills the
// upper eight bits of the field, and 255 << 22 is 0x3FC00000.
TEST(Palette, MaskPlaces) {
    const struct {
        uint32_t mask;
        int shift, bits;
    } cases[] = {{0xF800, 11, 5}, {0x07E0, 5, 6}, {0x001F, 0, 5}, {0xFF0000, 16, 8}, {0, 0, 0}};
    for (const auto& c : cases) {
        const ComponentPlace p = PlaceOfMask(c.mask);
        EXPECT_EQ(p.shift, c.shift) << std::hex << c.mask;
        EXPECT_EQ(p.bits, c.bits) << std::hex << c.mask;
    }
    // A 10-bit field is not provided for; it still packs without overflow.
    EXPECT_EQ(PackColor({0x3FF00000, 0x000FFC00, 0x000003FF}, 255, 0, 0), 0x3FC00000u);
}

}  // namespace
