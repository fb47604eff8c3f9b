// The TurboFile: a battery-backed 32 KB store in four 8 KB banks, written
// and read one bit at a time through $4016 (data on bit 0, clock on bit 2,
// reset on bit 1 low) with the read bit on bit 2 of $4016. The store is the
// expansion RAM, kept in the TurboFile backup file.

#include "core/expad.h"
#include "core/expad_devices.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/snapshot_copier.h"

namespace {

constexpr int kBankBytes = 8192;

class TurboFile final : public EXPAD {
public:
    using EXPAD::EXPAD;

    void Reset() override {
        address = 0;
        mask = 0;
        last = 0;
        readBit = 0;
    }
    void WritePort1(uint8_t data) override {
        // The bank comes from the menu or a loaded state: keep it in range.
        uint8_t* store = MemoryMap::expansionRam + (nes->turboFileBank & 3) * kBankBytes;
        if (!(data & 2)) {
            address = 0;
            mask = 1;
        }
        if (data & 4) store[address] = uint8_t((data & 1) ? store[address] | mask : store[address] & ~mask);
        if ((last & 4) && !(data & 4)) {
            if (mask == 0x80) {
                mask = 1;
                address = (address + 1) % kBankBytes;
            } else {
                mask = uint8_t(mask << 1);
            }
        }
        readBit = (store[address] & mask) ? 0x04 : 0;
        last = data;
    }
    uint8_t ReadPort1() override { return readBit; }

    void CopySnapshot(SnapshotCopier& copier) override {
        copier.Object(address);
        copier.Object(mask);
        copier.Object(last);
        copier.Object(readBit);
    }

private:
    int address = 0;  // 13 bits
    uint8_t mask = 0;
    uint8_t last = 0;
    uint8_t readBit = 0;
};

}  // namespace

EXPAD* NewTurboFile(NES* nes) { return new TurboFile(nes); }
