/*
 * Turns a 64-entry palette into look-up tables for eight emphasis rows, in colour and monochrome,
 * at full and dimmed brightness. BuildColorTables computes each shade once and stores it as byte
 * quads, as screen pixels placed by the masks and, undimmed, as 15-bit values. ReadPaletteFile
 * supplies the bytes it starts from, while ColorBrightness and CurrentPaletteOf read its quad
 * tables and so need them built first.
 */
#include "media/palette.h"

#include <cstdio>
#include <cstring>

#include "core/zapper_link.h"

const uint8_t BuiltInPalette[kPaletteBytes] = {
    127, 127, 127, 32,  0,   176, 40,  0,   184, 96,  16,  160, 152, 32,  120, 176, 16,  48,
    160, 48,  0,   120, 64,  0,   72,  88,  0,   56,  104, 0,   56,  108, 0,   48,  96,  64,
    48,  80,  128, 0,   0,   0,   0,   0,   0,   0,   0,   0,
    188, 188, 188, 64,  96,  248, 64,  64,  255, 144, 64,  240, 216, 64,  192, 216, 64,  96,
    224, 80,  0,   192, 112, 0,   136, 136, 0,   80,  160, 0,   72,  168, 16,  72,  160, 104,
    64,  144, 192, 0,   0,   0,   0,   0,   0,   0,   0,   0,
    255, 255, 255, 96,  160, 255, 80,  128, 255, 160, 112, 255, 240, 96,  255, 255, 96,  176,
    255, 120, 48,  255, 160, 0,   232, 208, 32,  152, 232, 0,   112, 240, 64,  112, 224, 144,
    96,  208, 224, 96,  96,  96,  0,   0,   0,   0,   0,   0,
    255, 255, 255, 144, 208, 255, 160, 184, 255, 192, 176, 255, 224, 176, 255, 255, 184, 232,
    255, 200, 184, 255, 216, 160, 255, 240, 144, 200, 240, 128, 160, 240, 160, 160, 255, 200,
    160, 255, 240, 160, 160, 160, 0,   0,   0,   0,   0,   0,
};

// No factor exceeds 1, so an emphasised component stays within 0-255 without a limit; row 0 leaves
// colours unchanged.
const float EmphasisFactors[kEmphasisRows][3] = {
    {1.00f, 1.00f, 1.00f}, {1.00f, 0.80f, 0.73f}, {0.73f, 1.00f, 0.70f}, {0.76f, 0.78f, 0.58f},
    {0.86f, 0.80f, 1.00f}, {0.83f, 0.68f, 0.85f}, {0.67f, 0.77f, 0.83f}, {0.68f, 0.68f, 0.68f},
};

// Takes the distance between the lowest and highest set bits, so the mask's bits must be
// contiguous: 0x07E0 gives shift 5 and 6 bits.
ComponentPlace PlaceOfMask(uint32_t mask) {
    // Without this return the searches below would never meet a set bit and would shift past the
    // width of the mask.
    if (mask == 0) return {0, 0};
    int low = 0;
    while (!(mask & (1u << low))) ++low;
    int high = 31;
    while (!(mask & (1u << high))) --high;
    return {low, high + 1 - low};
}

namespace {

// Formats with more than 8 bits per component are not supported; such a
// field gets the 8-bit value at its top instead of a negative shift.
uint32_t Place(const ComponentPlace& place, int v) {
    if (place.bits == 0) return 0;
    // A 10-bit field at shift 20 takes v << 22, which leaves its two lowest bits clear.
    if (place.bits >= 8) return static_cast<uint32_t>(v) << (place.shift + place.bits - 8);
    // The low bits of v are dropped, not rounded: 200 in a 5-bit field at shift 11 becomes 25 <<
    // 11.
    return static_cast<uint32_t>(v >> (8 - place.bits)) << place.shift;
}

struct Rgb {
    int r, g, b;
};

// The casts keep only the low 8 bits, so components must already lie within 0-255.
void StoreQuad(uint8_t* quad, const Rgb& c) {
    quad[0] = static_cast<uint8_t>(c.b);
    quad[1] = static_cast<uint8_t>(c.g);
    quad[2] = static_cast<uint8_t>(c.r);
    quad[3] = 0;
}

int Limit255(int v) { return v > 255 ? 255 : v; }

// Single precision throughout, every conversion truncating toward zero.
int Luminance(int r, int g, int b) {
    // For 64, 96, 248 the sum is about 103.76 and the result 103.
    float y = 0.299f * static_cast<float>(r) + 0.587f * static_cast<float>(g) +
              0.114f * static_cast<float>(b);
    return static_cast<int>(y);
}

}  // namespace

// With the 5:6:5 masks, 255, 120, 48 becomes 31 << 11 | 30 << 5 | 6, which is 0xFBC6.
uint32_t PackColor(const PixelMasks& masks, int r, int g, int b) {
    return Place(PlaceOfMask(masks.red), r) | Place(PlaceOfMask(masks.green), g) |
           Place(PlaceOfMask(masks.blue), b);
}

uint32_t Pack555(const PixelMasks& masks, int r, int g, int b) {
    // Only the order of the masks counts, not their widths, so 8:8:8 and 5:6:5 screens with red on
    // top both get red at bit 10.
    if (PlaceOfMask(masks.red).shift > PlaceOfMask(masks.blue).shift)
        return static_cast<uint32_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    return static_cast<uint32_t>((b >> 3) << 10 | (g >> 3) << 5 | (r >> 3));
}

void BuildColorTables(ColorTables& tables, const uint8_t palette[kPaletteBytes], int scanlineColor,
                      const PixelMasks& masks) {
    const int s = scanlineColor < 0 ? 0 : (scanlineColor > 100 ? 100 : scanlineColor);
    const float sf = static_cast<float>(s);
    // The loops fill 64 of the 256 entries in each pixel-table row; this clearing is what makes
    // the others 0.
    std::memset(&tables, 0, sizeof(tables));
    for (int e = 0; e < kEmphasisRows; ++e) {
        const float fr = EmphasisFactors[e][0];
        const float fg = EmphasisFactors[e][1];
        const float fb = EmphasisFactors[e][2];
        for (int p = 0; p < kPaletteColors; ++p) {
            const uint8_t* c = palette + p * 3;
            const float r = c[0] * fr;
            const float g = c[1] * fg;
            const float b = c[2] * fb;
            const Rgb color = {static_cast<int>(r), static_cast<int>(g), static_cast<int>(b)};
            // Dimming starts from the untruncated products, so each component is truncated once:
            // 255 * 0.73 at 50 percent is about 93.08 and gives 93.
            const Rgb dim = {static_cast<int>(sf * r / 100.0f), static_cast<int>(sf * g / 100.0f),
                             static_cast<int>(sf * b / 100.0f)};

            // Monochrome takes the luminance of the first entry of p's group of 16.
            const uint8_t* m = palette + (p & 0x30) * 3;
            // For p = 0x2A the group starts at entry 0x20, byte 96, so all 16 colours of a group
            // share one monochrome value per emphasis row.
            const int y = Luminance(m[0], m[1], m[2]);
            const float yf = static_cast<float>(y);
            const Rgb mono = {static_cast<int>(yf * fr), static_cast<int>(yf * fg),
                              static_cast<int>(yf * fb)};
            // Here the order differs from the colour form: components are dimmed and truncated
            // first, then weighed into a luminance, and emphasis comes last. Changing the order
            // can shift results by a step.
            const int rd = static_cast<int>(static_cast<float>(m[0] * s) / 100.0f);
            const int gd = static_cast<int>(static_cast<float>(m[1] * s) / 100.0f);
            const int bd = static_cast<int>(static_cast<float>(m[2] * s) / 100.0f);
            const float yd = static_cast<float>(Luminance(rd, gd, bd));
            const Rgb monoDim = {Limit255(static_cast<int>(yd * fr)),
                                 Limit255(static_cast<int>(yd * fg)),
                                 Limit255(static_cast<int>(yd * fb))};

            // The quad tables hold the dimmed form 64 entries higher in the same row, whereas the
            // pixel tables keep it in a table of its own.
            StoreQuad(tables.colorQuad[e][p], color);
            StoreQuad(tables.colorQuad[e][64 + p], dim);
            StoreQuad(tables.monoQuad[e][p], mono);
            StoreQuad(tables.monoQuad[e][64 + p], monoDim);
            tables.colorPixel[e][p] = PackColor(masks, color.r, color.g, color.b);
            tables.dimPixel[e][p] = PackColor(masks, dim.r, dim.g, dim.b);
            tables.monoPixel[e][p] = PackColor(masks, mono.r, mono.g, mono.b);
            tables.monoDimPixel[e][p] = PackColor(masks, monoDim.r, monoDim.g, monoDim.b);
            tables.color555[e][p] = Pack555(masks, color.r, color.g, color.b);
            tables.mono555[e][p] = Pack555(masks, mono.r, mono.g, mono.b);
        }
    }
}

bool ReadPaletteFile(const char* path, uint8_t palette[kPaletteBytes]) {
    // Reading into a local buffer keeps a partly read file from leaving mixed colours in the
    // caller's palette.
    uint8_t data[kPaletteBytes];
    bool ok = false;
    if (path && *path) {
        if (FILE* f = std::fopen(path, "rb")) {
            ok = std::fread(data, 1, sizeof(data), f) == sizeof(data);
            std::fclose(f);
        }
    }
    std::memcpy(palette, ok ? data : BuiltInPalette, kPaletteBytes);
    return ok;
}

int ColorBrightness(const ColorTables& tables, int p) {
    // The mask wraps p into the undimmed entries, so 0x45 reads entry 5. Quads store blue first,
    // hence the reversed indices below.
    const uint8_t* q = tables.colorQuad[0][p & 0x3F];
    return Limit255(Luminance(q[2], q[1], q[0]));
}

void CurrentPaletteOf(const ColorTables& tables, uint8_t quads[128][4]) {
    // Copies only the first 64 quads of each row, leaving out the dimmed halves.
    std::memcpy(quads, tables.colorQuad[0], 64 * 4);
    std::memcpy(quads + 64, tables.monoQuad[0], 64 * 4);
}

void BuiltInCurrentPalette(uint8_t quads[kCurrentPaletteEntries][4]) {
    // The quad tables do not depend on the screen's pixel layout.
    static const ColorTables* const tables = [] {
        // Built on the first call and kept for later ones; the initialisation of a local static
        // runs once even when threads arrive together.
        static ColorTables built;
        BuildColorTables(built, BuiltInPalette, 100, kMasks888);
        return &built;
    }();
    CurrentPaletteOf(*tables, quads);
}
