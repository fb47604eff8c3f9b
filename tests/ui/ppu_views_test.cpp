/*
 * Checks the PPU view functions against expected values worked out here separately, pixel by
 * pixel. Patterns and NameTables generate memory whose tiles and tables can be told apart, Pages
 * arranges it as the twelve pointers the name-table decoder takes, and Decode, At and
 * QuadrantsEqual run that decoder and inspect its bitmap. The pattern and palette tests call their
 * functions directly. In the pattern page test each call builds on the cache and bitmap left by
 * the one before, so its steps must keep their order.
 */
#include "ui/ppu_views.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "core/memory_map.h"

namespace {

// Pattern memory whose tile t has the low plane row r = t + r and the high
// plane row r = ~(t * 3 + r), with the second table's high planes flipped
// in a pattern of their own: every tile differs from its neighbours and
// from the tile 256 on.
struct Patterns {
    Patterns() {
        for (int page = 0; page < 8; page++)
            for (int t = 0; t < 64; t++)
                for (int r = 0; r < 8; r++) {
                    const int tile = page * 64 + t;
                    bytes[page][16 * t + r] = uint8_t(tile + r);
                    // Both planes wrap at 256: tile 256 + t has the same low byte as tile t, and 3
                    // * 256 is a multiple of 256 too. Only the XOR keeps the two tables apart;
                    // without it, reading the wrong table would go unnoticed.
                    bytes[page][16 * t + 8 + r] = uint8_t(~(tile * 3 + r) ^ (page >= 4 ? 0x5A : 0));
                }
    }
    // Pixel (x, y) of tile `tile` (0-511).
    int Pixel(int tile, int x, int y) const {
        const uint8_t low = bytes[tile / 64][16 * (tile % 64) + y];
        const uint8_t high = bytes[tile / 64][16 * (tile % 64) + 8 + y];
        // Bit 7 is the leftmost pixel and the high plane counts double. Tile 1, row 0 has low 0x01
        // and high 0xFC, so x = 0 gives 2 and x = 7 gives 1.
        return ((low >> (7 - x)) & 1) | (((high >> (7 - x)) & 1) << 1);
    }
    uint8_t bytes[8][1024];
};

struct NameTables {
    NameTables() {
        for (int n = 0; n < 4; n++) {
            // The step 7 is odd, so the 960 cells run through every tile number, and n * 31 puts a
            // different tile in the same cell of each table. The last 64 bytes are the attributes.
            for (int i = 0; i < 960; i++) bytes[n][i] = uint8_t(i * 7 + n * 31);
            for (int i = 960; i < 1024; i++) bytes[n][i] = uint8_t(i * 13 + n);
        }
    }
    uint8_t bytes[4][1024];
};

struct Pages {
    Pages(const Patterns& p, const NameTables& t, const int layout[4]) {
        for (int i = 0; i < 8; i++) pages[i] = p.bytes[i];
        // Two layout entries may name the same table, which is how mirroring is set up. The
        // pointers are borrowed, so the patterns and tables must outlive this object.
        for (int n = 0; n < 4; n++) pages[8 + n] = t.bytes[layout[n]];
    }
    const uint8_t* pages[12];
};

std::vector<uint8_t> Decode(const Pages& pages, uint8_t control) {
    // 0xEE lies above the highest expected value, 3 + 4 * 3 = 15, so a pixel the decoder skips
    // cannot pass as a correct one.
    std::vector<uint8_t> bitmap(kNameTableViewWidth * kNameTableViewHeight, 0xEE);
    DecodeNameTables(pages.pages, control, bitmap.data());
    return bitmap;
}

uint8_t At(const std::vector<uint8_t>& bitmap, int x, int y) {
    return bitmap[size_t(y) * kNameTableViewWidth + size_t(x)];
}

bool QuadrantsEqual(const std::vector<uint8_t>& bitmap, int a, int b) {
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 256; x++)
            if (At(bitmap, 256 * (a & 1) + x, 240 * (a / 2) + y) != At(bitmap, 256 * (b & 1) + x, 240 * (b / 2) + y))
                return false;
    return true;
}

TEST(NameTableView, EveryPixelIsItsTilesColourPlusFourTimesItsAttributeGroup) {
    Patterns patterns;
    NameTables tables;
    const int fourScreen[4] = {0, 1, 2, 3};
    // Bit 4 picks the background's pattern table; bit 3 (the sprites') does not.
    for (uint8_t control : {uint8_t(0x00), uint8_t(0x10), uint8_t(0x08), uint8_t(0x18)}) {
        const std::vector<uint8_t> bitmap = Decode(Pages(patterns, tables, fourScreen), control);
        for (int n = 0; n < 4; n++) {
            for (int j = 0; j < 30; j++) {
                for (int k = 0; k < 32; k++) {
                    const int tile = tables.bytes[n][32 * j + k] + ((control & 0x10) ? 256 : 0);
                    const uint8_t attribute = tables.bytes[n][960 + 8 * (j / 4) + k / 4];
                    // One attribute byte covers 4 x 4 tiles, with two bits for each 2 x 2 block.
                    // In table 0 the first is 960 * 13, cut to 0xC0; the tile at j = 2, k = 2
                    // shifts it by 6 and gets group 3, which adds 12 to its pixels.
                    const int group = (attribute >> (((j / 2) & 1) * 4 + ((k / 2) & 1) * 2)) & 3;
                    for (int r = 0; r < 8; r++)
                        for (int p = 0; p < 8; p++)
                            ASSERT_EQ(At(bitmap, 256 * (n & 1) + 8 * k + p, 240 * (n / 2) + 8 * j + r),
                                      patterns.Pixel(tile, p, r) + 4 * group)
                                << "table " << n << " tile " << j << "," << k << " pixel " << p << "," << r
                                << " control " << int(control);
                }
            }
        }
    }
}

TEST(NameTableView, QuadrantsFollowTheMirroring) {
    Patterns patterns;
    NameTables tables;
    // Tables 0 and 1 share memory (horizontal arrangement): left matches right.
    const int sharedRows[4] = {0, 0, 1, 1};
    std::vector<uint8_t> bitmap = Decode(Pages(patterns, tables, sharedRows), 0);
    EXPECT_TRUE(QuadrantsEqual(bitmap, 0, 1));
    EXPECT_TRUE(QuadrantsEqual(bitmap, 2, 3));
    EXPECT_FALSE(QuadrantsEqual(bitmap, 0, 2));
    // Tables 0 and 2 share memory: top matches bottom.
    const int sharedColumns[4] = {0, 1, 0, 1};
    bitmap = Decode(Pages(patterns, tables, sharedColumns), 0);
    EXPECT_TRUE(QuadrantsEqual(bitmap, 0, 2));
    EXPECT_FALSE(QuadrantsEqual(bitmap, 0, 1));
}

TEST(PatternView, PagesFillTheirTileRowsAndAreDecodedOnlyWhenTheyChange) {
    Patterns patterns;
    const uint8_t* pages[8];
    for (int i = 0; i < 8; i++) pages[i] = patterns.bytes[i];
    uint8_t types[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const uint8_t* cache[8] = {};
    std::vector<uint8_t> bitmap(kPatternViewWidth * kPatternViewHeight, 0xEE);
    EXPECT_EQ(UpdatePatternBitmap(pages, types, cache, bitmap.data()), 8);
    for (int tile = 0; tile < 512; tile++)
        for (int r = 0; r < 8; r++)
            for (int p = 0; p < 8; p++)
                ASSERT_EQ(bitmap[size_t((8 * (tile / 16) + r) * kPatternViewWidth + 8 * (tile % 16) + p)],
                          patterns.Pixel(tile, p, r))
                    << "tile " << tile;
    // Pattern ROM that stays mapped costs nothing.
    EXPECT_EQ(UpdatePatternBitmap(pages, types, cache, bitmap.data()), 0);
    // A new mapping is decoded: page 2 now shows what page 6 holds.
    pages[2] = patterns.bytes[6];
    EXPECT_EQ(UpdatePatternBitmap(pages, types, cache, bitmap.data()), 1);
    // Page 2 starts at tile 128, in tile row 8, so this is pixel 3 of tile 129. It was 2 before
    // the remapping and must now be 0, as in tile 385.
    EXPECT_EQ(bitmap[size_t(8 * 8 * kPatternViewWidth + 8 + 3)], patterns.Pixel(6 * 64 + 1, 3, 0));
    // CHR-RAM is decoded every time: a game may have rewritten it.
    types[5] = MemoryMap::kPageChrRam;
    patterns.bytes[5][0] = 0xFF;
    patterns.bytes[5][8] = 0xFF;
    EXPECT_EQ(UpdatePatternBitmap(pages, types, cache, bitmap.data()), 1);
    // Page 5 starts at tile 320, in tile row 20. Its first pixel was 0; with both planes set it
    // becomes 3.
    EXPECT_EQ(bitmap[size_t(8 * 20 * kPatternViewWidth)], 3);
    // An unmapped page shows blank tiles.
    pages[7] = nullptr;
    // Two pages count here: the newly unmapped one, and CHR-RAM page 5 again although nothing in
    // it has changed.
    EXPECT_EQ(UpdatePatternBitmap(pages, types, cache, bitmap.data()), 2);
    EXPECT_EQ(bitmap[size_t((kPatternViewHeight - 1) * kPatternViewWidth + 5)], 0);
}

TEST(PatternView, TheSelectionPicksFourColoursAndNamesTheTitle) {
    ViewColor palette[kViewPaletteEntries];
    for (int i = 0; i < kViewPaletteEntries; i++) {
        palette[i][0] = uint8_t(i);
        palette[i][1] = uint8_t(i + 1);
        palette[i][2] = uint8_t(i + 2);
        palette[i][3] = 0;
    }
    uint8_t bg[16], sp[16];
    for (int i = 0; i < 16; i++) {
        bg[i] = uint8_t(i);
        sp[i] = uint8_t(0x20 + i);
    }
    struct Case {
        int select;
        int first;
        const char* title;
    } cases[] = {
        {0, 0x00, "PatternView BG0"}, {3, 0x0C, "PatternView BG3"},
        {4, 0x20, "PatternView SP0"}, {7, 0x2C, "PatternView SP3"},
    };
    for (const Case& c : cases) {
        ViewColor table[4];
        PatternColors(c.select, bg, sp, palette, table);
        // Selections 0-3 take four entries from bg and 4-7 from sp: selection 7 starts at sp[12] =
        // 0x2C.
        for (int i = 0; i < 4; i++) EXPECT_EQ(table[i][0], c.first + i) << c.select;
        EXPECT_EQ(PatternViewTitle(c.select), c.title);
    }
    // Eight clicks come back to the first selection.
    int select = 0;
    for (int i = 0; i < 8; i++) select = (select + 1) & 7;
    EXPECT_EQ(PatternViewTitle(select), "PatternView BG0");
}

TEST(PaletteView, TwoBandsOfSixteenCells) {
    std::vector<uint8_t> bitmap(kPaletteViewWidth * kPaletteViewHeight, 0xEE);
    FillPaletteViewBitmap(bitmap.data());
    // Cells are 16 x 16 pixels, so x = 15 is still cell 0 and x = 16 is cell 1; row 16 opens the
    // second band with cell 16.
    EXPECT_EQ(bitmap[0], 0);
    EXPECT_EQ(bitmap[15], 0);
    EXPECT_EQ(bitmap[16], 1);
    EXPECT_EQ(bitmap[size_t(15 * 256 + 255)], 15);
    EXPECT_EQ(bitmap[size_t(16 * 256)], 16);
    EXPECT_EQ(bitmap[size_t(31 * 256 + 255)], 31);

    ViewColor palette[kViewPaletteEntries] = {};
    for (int i = 0; i < 64; i++) palette[i][2] = uint8_t(4 * i);  // red = 4 x index
    uint8_t bg[16], sp[16];
    for (int i = 0; i < 16; i++) {
        bg[i] = uint8_t(i + 1);
        sp[i] = uint8_t(0x40 | (0x30 + i));  // above 63: only the index bits select
    }
    ViewColor table[32];
    PaletteViewColors(bg, sp, palette, table);
    EXPECT_EQ(table[0][2], 4);
    EXPECT_EQ(table[15][2], 64);
    // sp[0] is 0x70; its low six bits give 0x30, whose red is 192.
    EXPECT_EQ(table[16][2], 4 * 0x30);
    ViewColor names[16];
    NameTableColors(bg, palette, names);
    EXPECT_EQ(std::memcmp(names, table, sizeof names), 0);
}

}  // namespace
