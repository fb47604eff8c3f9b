// The Family Trainer mat: twelve buttons in three columns, selected by the
// low bits of $4016 writes (active low) and read on bits 1-4 of $4017 (a
// pressed button reads 0). Side B numbers each column the other way round.

#include "base/config.h"
#include "core/expad.h"
#include "core/expad_devices.h"
#include "core/snapshot_copier.h"

namespace {

constexpr uint32_t kSideA[12] = {0x001, 0x002, 0x004, 0x008, 0x010, 0x020,
                                 0x040, 0x080, 0x100, 0x200, 0x400, 0x800};
constexpr uint32_t kSideB[12] = {0x008, 0x004, 0x002, 0x001, 0x080, 0x040,
                                 0x020, 0x010, 0x800, 0x400, 0x200, 0x100};

class FamilyTrainer final : public EXPAD {
public:
    FamilyTrainer(NES* nes, bool sideB) : EXPAD(nes), bits(sideB ? kSideB : kSideA) {}

    void PollHost() override { buttons = ExpansionKeyBits(kKeysFamilyTrainer, bits, 12); }
    void WritePort1(uint8_t data) override {
        const uint32_t up = ~buttons;
        value = 0;
        if (!(data & 4)) value = uint8_t((up & 0x0F) * 2);
        if (!(data & 2)) value = uint8_t((up >> 3) & 0x1E);
        if (!(data & 1)) value = uint8_t((up >> 7) & 0x1E);
    }
    uint8_t ReadPort2() override { return value; }
    void SetSyncField(int field, int32_t value) override {
        if (field == 0) buttons = uint32_t(value) & 0xFFF;
    }
    int32_t GetSyncField(int field) override { return field == 0 ? int32_t(buttons) : 0; }

    void CopySnapshot(SnapshotCopier& copier) override {
        copier.Object(buttons);
        copier.Object(value);
    }

private:
    const uint32_t* bits;
    uint32_t buttons = 0;
    uint8_t value = 0;
};

}  // namespace

EXPAD* NewFamilyTrainer(NES* nes, bool sideB) { return new FamilyTrainer(nes, sideB); }
