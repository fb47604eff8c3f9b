#pragma once
// The pictures built into the program (font, light-gun cursor, TV frame),
// stored as device-independent bitmaps packed with a small LZSS coder, and
// the unpacking and reading of them.

#include <cstddef>
#include <cstdint>
#include <vector>

struct PackedBitmap {
    uint32_t unpackedSize;
    uint32_t packedSize;
    const uint8_t* packed;
};

// 48 x 48, 4 bits: 64 glyph cells of 6 x 6 in 8 rows of 8.
extern const PackedBitmap BuiltInFont;
// 16 x 16, 4 bits: the light-gun cross-hair.
extern const PackedBitmap BuiltInCursor;
// 512 x 480, 4 bits: a picture-tube bezel around a black opening.
extern const PackedBitmap BuiltInTvFrame;

// LZSS with a 4,096-byte ring (all zero, first write at 4,078), flag bits
// taken from bit 0 upwards: 1 a literal, 0 a reference of two bytes
// (position = b0 | (b1 & 0xF0) << 4, length = (b1 & 0x0F) + 3). Stops when
// the input ends, also inside a flag byte or a reference, and never writes
// more than outputSize bytes. Returns the bytes written.
size_t UnpackLzss(const uint8_t* packed, size_t packedSize, uint8_t* output, size_t outputSize);

// The whole unpacked bitmap (header, colour table, rows); its size is the
// record's unpacked size.
std::vector<uint8_t> UnpackBitmap(const PackedBitmap& bitmap);

// Reading an unpacked device-independent bitmap without file header.
struct DibView {
    int width = 0;
    int height = 0;        // rows, always positive
    bool bottomUp = true;  // stored bottom row first
    int bitCount = 0;
    int stride = 0;        // bytes per stored row, a multiple of 4
    const uint8_t* colorTable = nullptr;  // blue, green, red, 0 entries
    int colorCount = 0;
    const uint8_t* pixels = nullptr;

    // Colour index of pixel (x, y), y counted from the top (bit counts 1, 4, 8).
    int IndexAt(int x, int y) const;
    // 0x00RRGGBB of pixel (x, y) through the colour table.
    uint32_t ColorAt(int x, int y) const;
};
// False when the data is too short for the header, table and rows it states.
bool ParseDib(const uint8_t* data, size_t size, DibView* view);
