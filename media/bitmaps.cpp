/*
 * Unpacks the built-in pictures and reads pixels out of the result. A PackedBitmap record goes
 * through UnpackBitmap, which sizes a buffer from the record and fills it with UnpackLzss;
 * ParseDib then checks the header in such a buffer and fills a DibView, whose IndexAt and ColorAt
 * do the lookups. The view holds pointers into the buffer, so the buffer must outlive it. The
 * lookups do not check x and y, so callers must stay within width and height.
 */
#include "media/bitmaps.h"

#include <cstring>

namespace {
#include "media/bitmaps_data.inc"

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
}  // namespace

const PackedBitmap BuiltInFont = {kFontUnpackedSize, sizeof(kFontPacked), kFontPacked};
const PackedBitmap BuiltInCursor = {kCursorUnpackedSize, sizeof(kCursorPacked), kCursorPacked};
const PackedBitmap BuiltInTvFrame = {kTvFrameUnpackedSize, sizeof(kTvFramePacked), kTvFramePacked};

size_t UnpackLzss(const uint8_t* packed, size_t packedSize, uint8_t* output, size_t outputSize) {
    constexpr unsigned kRing = 4096;
    uint8_t ring[kRing] = {};
    unsigned write = kRing - 18;
    size_t in = 0;
    size_t out = 0;
    unsigned flags = 0;  // bit 8 marks how many flag bits are left
    while (out < outputSize) {
        flags >>= 1;
        if (!(flags & 0x100)) {
            if (in >= packedSize) break;
            // The ones above the flag byte act as a counter: bit 8 stays set through seven shifts
            // and is clear after the eighth, which makes the loop fetch a new flag byte after
            // eight items.
            flags = packed[in++] | 0xFF00u;
        }
        if (flags & 1) {
            if (in >= packedSize) break;
            const uint8_t c = packed[in++];
            output[out++] = c;
            ring[write] = c;
            write = (write + 1) % kRing;
        } else {
            if (in + 1 >= packedSize) break;
            const unsigned b0 = packed[in++];
            const unsigned b1 = packed[in++];
            // With b0 = 0xEE and b1 = 0xF0 the position is 0x0EE | 0xF00 = 4,078 and the length is
            // 0 + 3 = 3.
            unsigned position = b0 | (b1 & 0xF0) << 4;
            const unsigned length = (b1 & 0x0F) + 3;
            for (unsigned k = 0; k < length && out < outputSize; ++k) {
                // Reading and writing the ring in step lets a reference overlap its own output: a
                // position one behind the write position repeats the last byte for the whole
                // length.
                const uint8_t c = ring[position];
                position = (position + 1) % kRing;
                output[out++] = c;
                ring[write] = c;
                write = (write + 1) % kRing;
            }
        }
    }
    return out;
}

std::vector<uint8_t> UnpackBitmap(const PackedBitmap& bitmap) {
    // The buffer starts zeroed, so packed data that ends early leaves zeros at the end, not a
    // shorter result.
    std::vector<uint8_t> data(bitmap.unpackedSize);
    UnpackLzss(bitmap.packed, bitmap.packedSize, data.data(), data.size());
    return data;
}

bool ParseDib(const uint8_t* data, size_t size, DibView* view) {
    if (size < 40 || Le32(data) < 40 || Le32(data) > size) return false;
    const uint32_t headerSize = Le32(data);
    const int32_t width = static_cast<int32_t>(Le32(data + 4));
    const int32_t height = static_cast<int32_t>(Le32(data + 8));
    const int bitCount = Le16(data + 14);
    if (width <= 0 || width > 65536 || height == 0 || height < -65536 || height > 65536)
        return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
        bitCount != 32)
        return false;
    const uint32_t used = Le32(data + 32);
    int colors = 0;
    if (bitCount < 16) colors = (used && used < (1u << bitCount)) ? static_cast<int>(used) : 1 << bitCount;
    // Rows are padded to 32 bits: 48 pixels at 4 bits are 192 bits, (192 + 31) / 32 = 6 words, so
    // 24 bytes.
    const size_t stride = ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
    const size_t rows = static_cast<size_t>(height < 0 ? -height : height);
    const size_t need = headerSize + static_cast<size_t>(colors) * 4 + stride * rows;
    if (need > size) return false;
    view->width = width;
    view->height = static_cast<int>(rows);
    view->bottomUp = height > 0;
    view->bitCount = bitCount;
    view->stride = static_cast<int>(stride);
    view->colorTable = data + headerSize;
    view->colorCount = colors;
    view->pixels = data + headerSize + colors * 4;
    return true;
}

int DibView::IndexAt(int x, int y) const {
    // In a bottom-up bitmap of 480 rows, y = 0 reads stored row 479.
    const int row = bottomUp ? height - 1 - y : y;
    const uint8_t* line = pixels + static_cast<size_t>(row) * stride;
    switch (bitCount) {
        case 1: return (line[x >> 3] >> (7 - (x & 7))) & 1;
        case 4: return (x & 1) ? line[x >> 1] & 0x0F : line[x >> 1] >> 4;
        case 8: return line[x];
        default: return 0;
    }
}

uint32_t DibView::ColorAt(int x, int y) const {
    if (bitCount < 16) {
        const int i = IndexAt(x, y);
        if (i >= colorCount) return 0;
        const uint8_t* q = colorTable + i * 4;
        return static_cast<uint32_t>(q[2]) << 16 | static_cast<uint32_t>(q[1]) << 8 | q[0];
    }
    const int row = bottomUp ? height - 1 - y : y;
    const uint8_t* p = pixels + static_cast<size_t>(row) * stride + x * (bitCount / 8);
    if (bitCount == 16) {
        const uint16_t v = Le16(p);
        // Sixteen-bit pixels are read as 5:5:5 and moved to the top of each byte without filling
        // the low bits, so 0x7FFF becomes 0xF8F8F8.
        return static_cast<uint32_t>((v >> 10 & 31) << 19 | (v >> 5 & 31) << 11 | (v & 31) << 3);
    }
    return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}
