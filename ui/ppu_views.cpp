/*
 * Turns raw pattern, name-table and palette bytes into colour-table indices and, separately, fills
 * the colour tables those indices select from. Because pixels hold indices and not colours, a
 * palette change needs only a new table, not a new decode. The functions keep no state: bitmaps,
 * tables and the page cache belong to the caller, who must make them large enough.
 */
#include "ui/ppu_views.h"

#include <cstdio>
#include <cstring>

#include "core/memory_map.h"

namespace {

constexpr int kNameTablePage = 8;
// 32 x 30 tile bytes come first; the last 64 bytes of the page hold the attributes.
constexpr int kAttributeOffset = 960;

// One tile line: pixel p (from the left) is bit 7 - p of the low plane plus
// twice the same bit of the high plane, plus `add`.
void DecodeTileLine(uint8_t low, uint8_t high, uint8_t add, uint8_t* out) {
    for (int p = 0; p < 8; p++) {
        const int bit = 7 - p;
        // With low = 0x80, high = 0x80 and add = 4, the leftmost pixel is 1 + 2 + 4 = 7 and the
        // others are 4.
        out[p] = uint8_t((((low >> bit) & 1) | (((high >> bit) & 1) << 1)) + add);
    }
}

void CopyColor(const ViewColor& from, ViewColor& to) { std::memcpy(to, from, sizeof(ViewColor)); }

// Palette memory holds indices 0-63; only those select a colour.
// A page that is not mapped reads as zeros.
const uint8_t kBlankPage[1024] = {};
const uint8_t* PageOrBlank(const uint8_t* page) { return page != nullptr ? page : kBlankPage; }

const ViewColor& ColorOf(const ViewColor* palette, uint8_t index) { return palette[index & 0x3F]; }

void DecodePatternPage(const uint8_t* page, int pageIndex, uint8_t* bitmap) {
    for (int t = 0; t < 64; t++) {
        // A tile is 16 bytes, eight of the low plane and then eight of the high one. Tile 17 of
        // page 1 goes to top = 8 * (4 + 1) = 40 and left = 8.
        const uint8_t* tile = page + 16 * t;
        const int top = 8 * (4 * pageIndex + t / 16);
        const int left = 8 * (t % 16);
        for (int r = 0; r < 8; r++)
            DecodeTileLine(tile[r], tile[r + 8], 0, bitmap + (top + r) * kPatternViewWidth + left);
    }
}

}  // namespace

void DecodeNameTables(const uint8_t* const pages[12], uint8_t control, uint8_t* bitmap) {
    const int patternBase = (control & 0x10) ? 4 : 0;
    for (int n = 0; n < 4; n++) {
        const uint8_t* table = PageOrBlank(pages[kNameTablePage + n]);
        const int quadrantX = 256 * (n & 1);
        const int quadrantY = 240 * (n / 2);
        for (int j = 0; j < 30; j++) {
            for (int k = 0; k < 32; k++) {
                const uint8_t tile = table[32 * j + k];
                const uint8_t attribute = table[kAttributeOffset + 8 * (j / 4) + k / 4];
                // One attribute byte covers 4 x 4 tiles, with two bits for each 2 x 2 block. For j
                // = 2 and k = 3 the shift is 2 | 4 = 6, the lower right block.
                const int group = (attribute >> ((k & 2) | (2 * (j & 2)))) & 3;
                // The page is looked up for each tile, since any of the four may be unmapped: tile
                // 65 is tile 1 of the second page.
                const uint8_t* pattern = PageOrBlank(pages[patternBase + tile / 64]) + 16 * (tile % 64);
                uint8_t* out = bitmap + (quadrantY + 8 * j) * kNameTableViewWidth + quadrantX + 8 * k;
                for (int r = 0; r < 8; r++)
                    DecodeTileLine(pattern[r], pattern[r + 8], uint8_t(4 * group),
                                   out + r * kNameTableViewWidth);
            }
        }
    }
}

void NameTableColors(const uint8_t bgPalette[16], const ViewColor* palette, ViewColor* table) {
    for (int i = 0; i < 16; i++) CopyColor(ColorOf(palette, bgPalette[i]), table[i]);
}

int UpdatePatternBitmap(const uint8_t* const pages[kPatternPages], const uint8_t types[kPatternPages],
                        const uint8_t* cache[kPatternPages], uint8_t* bitmap) {
    int decoded = 0;
    for (int i = 0; i < kPatternPages; i++) {
        // A page that loses its mapping differs from the cache too, and is decoded as blank tiles.
        if (pages[i] == cache[i] && types[i] != MemoryMap::kPageChrRam) continue;
        cache[i] = pages[i];
        DecodePatternPage(PageOrBlank(pages[i]), i, bitmap);
        decoded++;
    }
    return decoded;
}

void PatternColors(int select, const uint8_t bgPalette[16], const uint8_t spritePalette[16],
                   const ViewColor* palette, ViewColor* table) {
    const uint8_t* source = (select & 7) >= 4 ? spritePalette : bgPalette;
    // Selection 6 gives s = 2 and so takes sprite bytes 8-11.
    const int s = select & 3;
    for (int i = 0; i < 4; i++) CopyColor(ColorOf(palette, source[4 * s + i]), table[i]);
}

std::string PatternViewTitle(int select) {
    char title[32];
    std::snprintf(title, sizeof title, (select & 7) >= 4 ? "PatternView SP%01d" : "PatternView BG%01d",
                  select & 3);
    return title;
}

// The pixel at x = 40, y = 20 gets 16 + 2 = 18, the entry PaletteViewColors fills from
// spritePalette[2].
void FillPaletteViewBitmap(uint8_t* bitmap) {
    for (int y = 0; y < kPaletteViewHeight; y++)
        for (int x = 0; x < kPaletteViewWidth; x++)
            bitmap[y * kPaletteViewWidth + x] = uint8_t((y < 16 ? 0 : 16) + x / 16);
}

void PaletteViewColors(const uint8_t bgPalette[16], const uint8_t spritePalette[16],
                       const ViewColor* palette, ViewColor* table) {
    for (int i = 0; i < 16; i++) {
        CopyColor(ColorOf(palette, bgPalette[i]), table[i]);
        CopyColor(ColorOf(palette, spritePalette[i]), table[16 + i]);
    }
}
