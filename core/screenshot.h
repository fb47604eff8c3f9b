#pragma once
// Screenshots: a 256 x 240 picture of palette indices written as an 8-bit
// palette BMP or PNG, and the dated file names they are saved under. The
// machine saves its last frame with NES::SaveScreenshot; the headless runner
// writes the same files through the same encoders.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/file_util.h"

constexpr int kSnapshotWidth = 256;
constexpr int kSnapshotHeight = 240;
// 256 entries of blue, green, red, 0.
constexpr int kSnapshotPaletteEntries = 256;
constexpr size_t kSnapshotPaletteBytes = kSnapshotPaletteEntries * 4;
constexpr size_t kBmpFileSize = 62518;

// The whole BMP file of a 256 x 240 picture: pixel x of row y is
// pixels[y * pitch + x]; rows are stored bottom-up.
std::string EncodeBmp(const uint8_t* palette, const uint8_t* pixels, int pitch);

// Appends one PNG chunk (length, type, data, CRC) to file.
bool WritePngChunk(std::string& file, const char* type, const uint8_t* data, uint32_t length);
// The whole PNG file of a width x height palette picture; false when the
// image data could not be compressed.
bool EncodePng(std::string& file, int width, int height, const uint8_t* palette,
               const uint8_t* pixels, int pitch);
// Writes the PNG whole or not at all: a file that cannot be completed leaves
// no partial file and any earlier file of that name untouched.
WriteResult WritePngFile(const char* path, int width, int height, const uint8_t* palette,
                         const uint8_t* pixels, int pitch);
// The same for a BMP (256 x 240).
WriteResult WriteBmpFile(const char* path, const uint8_t* palette, const uint8_t* pixels,
                         int pitch);

// The local time a screenshot is named after.
struct SnapshotTime {
    int year, month, day, hour, minute, second, tenth;
};
SnapshotTime LocalSnapshotTime();

// "<base> YYYYMMDDhhmmss<tenth>.bmp" (or ".png").
std::string SnapshotFileName(const char* baseName, const SnapshotTime& time, bool png);

// True when the path names a PNG file (".png" in any case); anything else
// is written as a BMP.
bool IsPngPath(const std::string& path);
