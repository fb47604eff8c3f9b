#pragma once
// The 64 console colours and the look-up tables every renderer, the light-gun
// sensing, the screenshots, the debug views and the AVI export draw with:
// eight colour-emphasis rows, a dimmed form for scanline rows and monochrome
// forms, each in the layout its user wants.

#include <cstdint>

constexpr int kPaletteColors = 64;
constexpr int kPaletteBytes = kPaletteColors * 3;  // red, green, blue per entry
constexpr int kEmphasisRows = 8;

// The colours used whenever no palette file is given.
extern const uint8_t BuiltInPalette[kPaletteBytes];
// Red, green and blue factors of each emphasis index (LineAttributes bits 0-2).
extern const float EmphasisFactors[kEmphasisRows][3];

// The screen's pixel layout as the primary surface reports it.
struct PixelMasks {
    uint32_t red;
    uint32_t green;
    uint32_t blue;
};
constexpr PixelMasks kMasks888 = {0xFF0000, 0x00FF00, 0x0000FF};
constexpr PixelMasks kMasks565 = {0xF800, 0x07E0, 0x001F};
constexpr PixelMasks kMasks555 = {0x7C00, 0x03E0, 0x001F};

// Where one component goes: value v (0-255) lands as (v >> (8 - bits)) << shift.
struct ComponentPlace {
    int shift;
    int bits;
};
ComponentPlace PlaceOfMask(uint32_t mask);
uint32_t PackColor(const PixelMasks& masks, int r, int g, int b);
// 5:5:5 with red on top when the screen has red above blue, else mirrored.
uint32_t Pack555(const PixelMasks& masks, int r, int g, int b);

// Entry layout of the quad tables: blue, green, red, 0.
struct ColorTables {
    uint8_t colorQuad[kEmphasisRows][128][4];  // 0-63 colour, 64-127 dimmed
    uint8_t monoQuad[kEmphasisRows][128][4];   // 0-63 monochrome, 64-127 dimmed
    uint32_t colorPixel[kEmphasisRows][256];   // screen format; 64-255 stay 0
    uint32_t dimPixel[kEmphasisRows][256];
    uint32_t monoPixel[kEmphasisRows][256];
    uint32_t monoDimPixel[kEmphasisRows][256];
    uint32_t color555[kEmphasisRows][256];
    uint32_t mono555[kEmphasisRows][256];
};

// Rebuilds every table. scanlineColor is the brightness of dimmed rows in
// percent; values outside 0-100 are limited to that range.
void BuildColorTables(ColorTables& tables, const uint8_t palette[kPaletteBytes],
                      int scanlineColor, const PixelMasks& masks);

// Reads a palette file into palette. An empty or null path, a file that
// cannot be opened or one shorter than 192 bytes gives the built-in palette
// (result false); bytes after the first 192 are ignored.
bool ReadPaletteFile(const char* path, uint8_t palette[kPaletteBytes]);

// The current palette as the screenshots and the debug views take it: 128
// entries of blue, green, red, 0: emphasis row 0 of the colours, then of the
// monochrome forms.
void CurrentPaletteOf(const ColorTables& tables, uint8_t quads[128][4]);

// Brightness of colour p without emphasis (the light-gun sensing):
// trunc(0.299 R + 0.587 G + 0.114 B), limited to 255.
int ColorBrightness(const ColorTables& tables, int p);
