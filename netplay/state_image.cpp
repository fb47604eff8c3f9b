/*
 * Moves the machine's state and battery RAM between the running game and byte vectors; states pass
 * through a temporary file, battery RAM is copied directly. One checker walks the header and the
 * tagged blocks against a fixed table, with some sizes recomputed for the loaded game. Capture
 * runs it after reading the file back, and restore runs it before NES::ReadStateBlocks sees the
 * bytes, so both directions accept the same layout. Failures come back as false or an empty
 * vector.
 */
#include "netplay/state_image.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/byte_order.h"
#include "base/file_util.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "core/state_file.h"

namespace {

constexpr int kDiskMapper = 20;
constexpr size_t kMinImageBytes = kStateHeaderBytes;
constexpr uint32_t kRamBytes = 2336;
// A memory-map block has 68 bytes of page fields and 4096 bytes that are there whatever those
// fields say; optional pages come on top.
constexpr uint32_t kMmuMinBytes = 68 + 4096;

// One known block. The tag is compared over its 8 characters, without the terminator, and the
// version must match exactly.
struct BlockRule {
    char tag[9];
    uint16_t version;
    uint32_t size;  // 0: computed from the block (RAM, MMU)
    bool required;
};

constexpr BlockRule kBlockRules[] = {
    {"REG DATA", 0x0210, 96, true},   {"RAM DATA", 0x0100, 0, true},
    {"MMU DATA", 0x0200, 0, true},    {"MMC DATA", 0x0100, 256, false},
    {"CTR DATA", 0x0100, 32, true},   {"SND DATA", 0x0100, 2048, true},
    {"EXCTRDAT", 0x0100, 4, false},
};
constexpr int kRuleCount = sizeof kBlockRules / sizeof kBlockRules[0];

bool HasBattery(const ROM& rom) { return (rom.header[6] & 0x02) != 0; }

// The battery bytes a state of this game carries in "RAM DATA".
uint32_t BatteryBytes(const NES& nes) {
    if (!HasBattery(*nes.rom) || nes.saveRamSize <= 0) return 0;
    return uint32_t(nes.saveRamSize);
}

// The size a memory-map block must have, from its own page fields; 0 when
// a picture page type is one this game cannot have.
uint32_t ExpectedMmuSize(const ROM& rom, const uint8_t* block) {
    // Adds 8192 for each nonzero byte at 3 to 7 and 4096 for each at 60 to 67. With two of the
    // first and one of the second set, 4164 + 16384 + 4096 = 24644. The caller must have checked
    // that the 68 field bytes are there.
    uint32_t size = kMmuMinBytes;
    for (int i = 3; i <= 7; i++) size += block[i] ? 8192 : 0;
    for (int i = 60; i <= 67; i++) size += block[i] ? 4096 : 0;
    for (int i = 24; i <= 35; i++) {
        const uint8_t type = block[i];
        // A CHR ROM page needs a cartridge with CHR ROM, so header byte 5 must be nonzero; CHR RAM
        // and name table pages pass for any game.
        if (type == MemoryMap::kPageChrRom && rom.header[5] != 0) continue;
        if (type != MemoryMap::kPageChrRam && type != MemoryMap::kPageNameTable) return 0;
    }
    return size;
}

// One temporary file in the system's temporary folder: the stream and the
// name, both given up when the holder goes, whatever path left the caller.
class TempFile {
public:
    TempFile() {
        std::string folder;
        if (!GetSystemTempFolder(&folder) || !CreateTempFileIn(folder, "qxt", &name_)) {
            name_.clear();
            return;
        }
        // The name stays set if the open fails, so the destructor still removes the file that was
        // created.
        file_ = OpenFile(name_, "w+b");
    }
    ~TempFile() {
        // Closed before removal, since Windows does not normally delete a file that is still open.
        if (file_) std::fclose(file_);
        if (!name_.empty()) std::remove(PlatformPath(name_).c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    FILE* file() const { return file_; }

private:
    FILE* file_ = nullptr;
    std::string name_;
};

}  // namespace

bool ValidateStateImage(const NES& nes, const std::vector<uint8_t>& image) {
    const size_t n = image.size();
    if (n < kMinImageBytes || n > kMaxStateImageBytes) return false;
    if (!nes.rom || nes.rom->mapperNumber == kDiskMapper) return false;
    const uint8_t* p = image.data();
    if (std::memcmp(p, kStateMagic, 12) != 0) return false;
    const uint16_t version = GetLe16(p + 14);
    if (version != 0x0200 && version != 0x0210) return false;
    if (GetLe32(p + 16) != nes.rom->gameCrc) return false;

    bool seen[kRuleCount] = {};
    size_t offset = kStateHeaderBytes;
    while (offset < n) {
        if (n - offset < size_t(kStateBlockHeaderBytes)) return false;
        const uint8_t* head = p + offset;
        const uint16_t blockVersion = GetLe16(head + 10);
        const uint32_t size = GetLe32(head + 12);
        const size_t left = n - offset - kStateBlockHeaderBytes;
        // Compared with what is left instead of being added to offset, so a huge size field cannot
        // wrap the sum.
        if (size > left) return false;
        int rule = 0;
        while (rule < kRuleCount && std::memcmp(head, kBlockRules[rule].tag, 8) != 0) rule++;
        // Unknown tags and repeated blocks are refused; the order of the blocks is free.
        if (rule == kRuleCount || seen[rule]) return false;
        seen[rule] = true;
        if (blockVersion != kBlockRules[rule].version) return false;
        uint32_t expected = kBlockRules[rule].size;
        const uint8_t* data = head + kStateBlockHeaderBytes;
        if (std::memcmp(head, "RAM DATA", 8) == 0) {
            // With 8192 bytes of battery RAM the block must be 2336 + 8192 = 10528 bytes.
            expected = kRamBytes + BatteryBytes(nes);
        } else if (std::memcmp(head, "MMU DATA", 8) == 0) {
            if (size < kMmuMinBytes) return false;
            expected = ExpectedMmuSize(*nes.rom, data);
            if (expected == 0) return false;
        }
        if (size != expected) return false;
        offset += kStateBlockHeaderBytes + size_t(size);
    }
    for (int rule = 0; rule < kRuleCount; rule++) {
        if (kBlockRules[rule].required && !seen[rule]) return false;
    }
    return true;
}

bool CaptureStateImage(NES& nes, std::vector<uint8_t>& image) {
    image.clear();
    bool ok = false;
    try {
        TempFile temp;
        FILE* fp = temp.file();
        if (fp) {
            nes.WriteStateBlocks(fp);
            const long size = std::ftell(fp);
            // ftell gives -1 on failure, which the lower bound catches. The seek is also what C
            // requires between writing and reading one stream.
            if (size >= 1 && size_t(size) <= kMaxStateImageBytes && std::fseek(fp, 0, SEEK_SET) == 0) {
                image.resize(size_t(size));
                ok = std::fread(image.data(), 1, image.size(), fp) == image.size() &&
                     ValidateStateImage(nes, image);
            }
        }
    } catch (...) {
        ok = false;
    }
    if (!ok) image.clear();
    return ok;
}

bool RestoreTransferredState(NES& nes, const std::vector<uint8_t>& image) {
    // Checked before the temporary file is even made: a refused image leaves
    // the machine untouched.
    if (!ValidateStateImage(nes, image)) return false;
    try {
        TempFile temp;
        FILE* fp = temp.file();
        if (!fp) return false;
        if (std::fwrite(image.data(), 1, image.size(), fp) != image.size() || std::fflush(fp) != 0 ||
            std::fseek(fp, 0, SEEK_SET) != 0)
            return false;
        return nes.ReadStateBlocks(fp) != 0;
    } catch (...) {
        return false;
    }
}

void CaptureBatteryImage(const NES& nes, std::vector<uint8_t>& image) {
    image.clear();
    if (!nes.rom || !HasBattery(*nes.rom)) return;
    if (nes.saveRamSize < 1 || size_t(nes.saveRamSize) > kMaxBatteryImageBytes) return;
    image.assign(MemoryMap::workRam, MemoryMap::workRam + nes.saveRamSize);
}

bool LoadBatteryImage(NES& nes, const std::vector<uint8_t>& image) {
    if (!nes.rom || !HasBattery(*nes.rom)) return image.empty();
    // The sign is tested first, since a negative saveRamSize would turn into a huge size_t.
    if (nes.saveRamSize < 0 || image.size() != size_t(nes.saveRamSize) ||
        image.size() > kMaxBatteryImageBytes)
        return false;
    if (!image.empty()) std::memcpy(MemoryMap::workRam, image.data(), image.size());
    return true;
}
