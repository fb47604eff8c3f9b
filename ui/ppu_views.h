#pragma once
// The pictures of the name-table, pattern and palette views, decoded from
// the picture processor's memory into 8-bit pixels (colour-table indices),
// and the colour tables they are shown with. The windows
// (ui/ppu_views_win.cpp) hand in the memory map's pages and palettes and
// draw the result.

#include <cstdint>
#include <string>

// A colour-table entry: blue, green, red, 0.
using ViewColor = uint8_t[4];
// The renderer's current palette as the views take it: 64 colours, then
// their 64 monochrome forms.
constexpr int kViewPaletteEntries = 128;

// Name tables: 512 x 480, the four tables in quadrants (table n at
// x = 256 (n & 1), y = 240 (n / 2)); pixels 0-15 (colour + 4 x attribute group).
constexpr int kNameTableViewWidth = 512;
constexpr int kNameTableViewHeight = 480;
// `pages` are the PPU's twelve 1 KB pages (0-7 patterns, 8-11 name tables);
// bit 4 of `control` picks the pattern table at $1000.
void DecodeNameTables(const uint8_t* const pages[12], uint8_t control, uint8_t* bitmap);
// Entry i = palette[bgPalette[i]], i = 0-15.
void NameTableColors(const uint8_t bgPalette[16], const ViewColor* palette, ViewColor* table);

// Patterns: 128 x 256, 512 tiles of 16 columns; page i fills tile rows
// 4i-4i+3; pixels 0-3.
constexpr int kPatternViewWidth = 128;
constexpr int kPatternViewHeight = 256;
constexpr int kPatternPages = 8;
// Decodes the pages whose pointer differs from the cache or whose type is
// CHR-RAM (MemoryMap::kPageChrRam, which a game may rewrite at any time),
// and notes the pointers decoded.
// Returns how many pages were decoded.
int UpdatePatternBitmap(const uint8_t* const pages[kPatternPages], const uint8_t types[kPatternPages],
                        const uint8_t* cache[kPatternPages], uint8_t* bitmap);
// Entries 0-3 from the four palette bytes of selection 0-7 (0-3 background
// palettes, 4-7 sprite palettes).
void PatternColors(int select, const uint8_t bgPalette[16], const uint8_t spritePalette[16],
                   const ViewColor* palette, ViewColor* table);
// "PatternView BG0" .. "PatternView SP3".
std::string PatternViewTitle(int select);

// Palettes: 256 x 32, two bands of sixteen 16 x 16 cells, colour-table
// entries 0-15 (background) over 16-31 (sprites).
constexpr int kPaletteViewWidth = 256;
constexpr int kPaletteViewHeight = 32;
void FillPaletteViewBitmap(uint8_t* bitmap);
void PaletteViewColors(const uint8_t bgPalette[16], const uint8_t spritePalette[16],
                       const ViewColor* palette, ViewColor* table);
