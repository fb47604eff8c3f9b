// The identity of the running game or of a ROM file, as netplay announces it.
#include <cstring>

#include "core/nes.h"
#include "core/rom.h"
#include "netplay/rom_identity.h"
#include "netplay/title_database.h"

namespace {

constexpr int kDiskMapper = 20;

// Cuts an image to its identity image and hashes it.
void TakeIdentity(const std::string& path, std::vector<uint8_t>& image, size_t dataOffset,
                  size_t dataSize, NetplayRomIdentity* out) {
    image.resize(dataOffset + dataSize);
    ComputeSha256(image.data(), image.size(), out->romSha256);
    out->gameTitle = GetRomDisplayName(path, image.data() + dataOffset, dataSize);
    out->romImage.swap(image);
}

}  // namespace

bool CaptureRomIdentity(const NES* nes, NetplayRomIdentity* out) {
    if (!nes || !nes->rom) return false;
    const ROM& rom = *nes->rom;
    if (rom.ipsApplied || rom.isNsf || rom.mapperNumber == kDiskMapper) return false;
    // Read again from the file: header corrections made in memory on load
    // are no part of the identity.
    std::vector<uint8_t> image;
    size_t offset = 0, size = 0;
    if (!LoadInesImage(rom.path, image, &offset, &size)) return false;
    TakeIdentity(rom.path, image, offset, size, out);
    out->optionBytes[0] = uint8_t(nes->renderMethod);
    out->optionBytes[1] = uint8_t(nes->irqType);
    out->optionBytes[2] = nes->frameIrq ? 1 : 0;
    out->optionBytes[3] = nes->palMode ? 1 : 0;
    out->optionBytes[4] = 0;
    return true;
}

bool CaptureRomIdentityFromFile(const std::string& path, NetplayRomIdentity* out) {
    std::vector<uint8_t> image;
    size_t offset = 0, size = 0;
    if (!LoadInesImage(path, image, &offset, &size)) return false;
    TakeIdentity(path, image, offset, size, out);
    return true;
}

