/*
 * Builds a palette picture into a complete BMP or PNG byte string in memory, and only then hands
 * it to WriteFileAtomic. The BMP path is fixed to the snapshot size, while the PNG path takes its
 * dimensions from the caller and packs the rows with zlib. Both take the same blue, green, red, 0
 * palette and a pitch that may exceed the width. The remaining helpers turn the local clock into a
 * file name and tell from a path's ending which format is meant.
 */
#include "core/screenshot.h"

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <vector>

namespace {

// Overwrites bytes already in the string, so out must reach past at + 1. 1078 (0x0436) is stored
// as 36 04.
void PutLe16(std::string& out, size_t at, uint32_t v) {
    out[at] = char(v & 0xFF);
    out[at + 1] = char((v >> 8) & 0xFF);
}
void PutLe32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) out[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}
// PNG stores its integers high byte first, unlike BMP, hence the downward loop.
void AppendBe32(std::string& out, uint32_t v) {
    for (int i = 3; i >= 0; i--) out += char((v >> (8 * i)) & 0xFF);
}

constexpr size_t kBmpHeaderBytes = 14 + 40;
constexpr size_t kBmpPixelOffset = kBmpHeaderBytes + kSnapshotPaletteBytes;  // 1078

}  // namespace

#ifdef _WIN32
namespace {
// The two platform calls take their arguments in opposite order and report success differently;
// both fill the caller's struct.
bool LocalTime(time_t t, std::tm* out) { return localtime_s(out, &t) == 0; }
}  // namespace
#else
namespace {
bool LocalTime(time_t t, std::tm* out) { return localtime_r(&t, out) != nullptr; }
}  // namespace
#endif

std::string EncodeBmp(const uint8_t* palette, const uint8_t* pixels, int pitch) {
    // Zero fill supplies each header field not set below, among them compression 0 (plain rows).
    std::string file(kBmpFileSize, '\0');
    file[0] = 'B';
    file[1] = 'M';
    PutLe32(file, 2, uint32_t(kBmpFileSize));
    PutLe32(file, 10, uint32_t(kBmpPixelOffset));
    PutLe32(file, 14, 40);
    PutLe32(file, 18, kSnapshotWidth);
    PutLe32(file, 22, kSnapshotHeight);  // positive: bottom-up rows
    PutLe16(file, 26, 1);
    PutLe16(file, 28, 8);
    PutLe32(file, 46, kSnapshotPaletteEntries);
    // The palette entries already have the BMP layout, so they are copied unchanged.
    file.replace(kBmpHeaderBytes, kSnapshotPaletteBytes, reinterpret_cast<const char*>(palette),
                 kSnapshotPaletteBytes);
    size_t at = kBmpPixelOffset;
    // Row 239 goes first, at 1078, and row 0 last, at 62262, ending exactly at 62518. Rows need no
    // padding because 256 is a multiple of 4.
    for (int y = kSnapshotHeight - 1; y >= 0; y--) {
        file.replace(at, kSnapshotWidth, reinterpret_cast<const char*>(pixels + size_t(y) * size_t(pitch)),
                     kSnapshotWidth);
        at += kSnapshotWidth;
    }
    return file;
}

bool WritePngChunk(std::string& file, const char* type, const uint8_t* data, uint32_t length) {
    AppendBe32(file, length);
    // Kept as an offset, since the appends may move the string's storage.
    const size_t typeAt = file.size();
    file.append(type, 4);
    if (length) file.append(reinterpret_cast<const char*>(data), length);
    uLong crc = crc32(0L, Z_NULL, 0);
    // The CRC covers the type and data but not the length field, hence 4 + length.
    crc = crc32(crc, reinterpret_cast<const Bytef*>(file.data() + typeAt), uInt(4 + length));
    AppendBe32(file, uint32_t(crc));
    return true;
}

bool EncodePng(std::string& file, int width, int height, const uint8_t* palette,
               const uint8_t* pixels, int pitch) {
    file.clear();
    if (width <= 0 || height <= 0) return false;
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    file.append(reinterpret_cast<const char*>(kSignature), sizeof kSignature);

    // Each row is preceded by its filter byte, so 256 x 240 gives 257 * 240 = 61680 raw bytes.
    const size_t rowBytes = size_t(width) + 1;
    std::vector<uint8_t> raw(rowBytes * size_t(height), 0);
    for (int y = 0; y < height; y++)
        std::copy(pixels + size_t(y) * size_t(pitch), pixels + size_t(y) * size_t(pitch) + width,
                  raw.begin() + std::ptrdiff_t(size_t(y) * rowBytes + 1));  // filter byte 0 first
    // Passed to compress as the room available and overwritten with the bytes used; IDAT must take
    // this value, not packed.size().
    uLongf packedSize = uLongf(double(raw.size()) * 1.1 + 12);
    std::vector<uint8_t> packed(packedSize);
    if (compress(packed.data(), &packedSize, raw.data(), uLong(raw.size())) != Z_OK) return false;

    uint8_t header[13] = {};
    for (int i = 0; i < 4; i++) {
        header[i] = uint8_t(uint32_t(width) >> (24 - 8 * i));
        header[4 + i] = uint8_t(uint32_t(height) >> (24 - 8 * i));
    }
    header[8] = 8;  // bit depth
    header[9] = 3;  // palette colour
    uint8_t rgb[kSnapshotPaletteEntries * 3];
    // Swaps blue and red and drops the fourth byte, as PLTE holds three-byte red, green, blue
    // entries.
    for (int i = 0; i < kSnapshotPaletteEntries; i++) {
        rgb[i * 3] = palette[i * 4 + 2];
        rgb[i * 3 + 1] = palette[i * 4 + 1];
        rgb[i * 3 + 2] = palette[i * 4];
    }
    // Chunk order matters: the palette must precede the image data, and IEND closes the file.
    return WritePngChunk(file, "IHDR", header, sizeof header) &&
           WritePngChunk(file, "PLTE", rgb, sizeof rgb) &&
           WritePngChunk(file, "IDAT", packed.data(), uint32_t(packedSize)) &&
           WritePngChunk(file, "IEND", nullptr, 0);
}

WriteResult WritePngFile(const char* path, int width, int height, const uint8_t* palette,
                         const uint8_t* pixels, int pitch) {
    std::string file;
    if (!EncodePng(file, width, height, palette, pixels, pitch)) return WriteResult::kWriteFailed;
    return WriteFileAtomic(path, file.data(), file.size());
}

WriteResult WriteBmpFile(const char* path, const uint8_t* palette, const uint8_t* pixels,
                         int pitch) {
    const std::string file = EncodeBmp(palette, pixels, pitch);
    return WriteFileAtomic(path, file.data(), file.size());
}

SnapshotTime LocalSnapshotTime() {
    using namespace std::chrono;
    const system_clock::time_point now = system_clock::now();
    const time_t seconds = system_clock::to_time_t(now);
    // Taken from the same instant as the seconds, so the tenth belongs to that second: a remainder
    // of 567 ms gives 5.
    const long long ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local = {};
    LocalTime(seconds, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
            local.tm_min,         local.tm_sec,     int(ms / 100)};
}

std::string SnapshotFileName(const char* baseName, const SnapshotTime& t, bool png) {
    char stamp[64];
    // Zero-padded fields keep the stamp at a fixed width, so names with the same base sort by
    // time.
    std::snprintf(stamp, sizeof stamp, " %04d%02d%02d%02d%02d%02d%01d.%s", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.tenth, png ? "png" : "bmp");
    return std::string(baseName ? baseName : "") + stamp;
}

bool IsPngPath(const std::string& path) {
    // Without this check the subtraction below would wrap around for a shorter path.
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return ext == ".png";
}
