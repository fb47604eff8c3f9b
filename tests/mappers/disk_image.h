#pragma once
// Disk images written by the tests themselves (the board tests, and the
// fuzz targets' seeds).

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "core/rom.h"

namespace board_test {

// Disk images. A file as the disk stores it: a header block (number, id,
// eight-character name, load address, size, kind) and a data block.
struct DiskFile {
    uint8_t id = 0;
    uint16_t address = 0x6000;
    uint8_t kind = 0;  // 0 program, 1 character, 2 name table
    std::vector<uint8_t> data;
};
// The 65500 bytes of a side: the disk-info block (maker and game id in bytes
// 15-19, side and disk number in 21 and 22), the file-amount block, then each
// file's header and data blocks, without gaps; the rest is zero.
inline std::vector<uint8_t> MakeDiskSide(uint8_t maker, uint32_t game, int sideNumber,
                                         const std::vector<DiskFile>& files) {
    std::vector<uint8_t> side;
    const char kMark[] = "*NINTENDO-HVC*";
    std::vector<uint8_t> info(56, 0);
    info[0] = 0x01;
    std::memcpy(&info[1], kMark, 14);
    info[15] = maker;
    for (int i = 0; i < 4; i++) info[16 + i] = static_cast<uint8_t>(game >> (24 - 8 * i));
    info[21] = static_cast<uint8_t>(sideNumber & 1);
    info[22] = static_cast<uint8_t>(sideNumber / 2);
    side.insert(side.end(), info.begin(), info.end());
    side.push_back(0x02);
    side.push_back(static_cast<uint8_t>(files.size()));
    for (size_t n = 0; n < files.size(); n++) {
        const DiskFile& f = files[n];
        const size_t size = f.data.size();
        const uint8_t header[16] = {0x03, static_cast<uint8_t>(n), f.id, 'F', 'I', 'L', 'E',
                                    static_cast<uint8_t>('0' + n % 10), ' ', ' ', ' ',
                                    static_cast<uint8_t>(f.address), static_cast<uint8_t>(f.address >> 8),
                                    static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), f.kind};
        side.insert(side.end(), header, header + 16);
        side.push_back(0x04);
        side.insert(side.end(), f.data.begin(), f.data.end());
    }
    if (side.size() > kDiskSideSize) throw std::runtime_error("files do not fit on a side");
    side.resize(kDiskSideSize, 0);
    return side;
}

// "FDS" $1A, the side count, then the sides.
inline std::vector<uint8_t> MakeDiskImage(const std::vector<std::vector<uint8_t>>& sides) {
    std::vector<uint8_t> image = {'F', 'D', 'S', 0x1A, static_cast<uint8_t>(sides.size())};
    image.resize(16, 0);
    for (const auto& side : sides) image.insert(image.end(), side.begin(), side.end());
    return image;
}

}  // namespace board_test
