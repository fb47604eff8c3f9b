// The Crazy Climber sticks: two four-way sticks that stand in for the
// direction buttons of pads 1 and 2, from the "Crazy Climber" keys.

#include "base/config.h"
#include "core/expad.h"
#include "core/expad_devices.h"
#include "core/pad.h"
#include "core/snapshot_copier.h"

namespace {

constexpr uint32_t kKeyBits[8] = {0x40, 0x80, 0x20, 0x10, 0x04, 0x08, 0x02, 0x01};

constexpr uint32_t kOpposites[4] = {0x03, 0x0C, 0x30, 0xC0};

// Opposite directions of one stick cancel.
uint8_t CancelOpposites(uint32_t bits) {
    for (uint32_t pair : kOpposites) {
        if ((bits & pair) == pair) bits &= ~pair;
    }
    return uint8_t(bits);
}

class CrazyClimber final : public EXPAD {
public:
    using EXPAD::EXPAD;

    void PollHost() override { sticks = CancelOpposites(ExpansionKeyBits(kKeysCrazyClimber, kKeyBits, 8)); }
    void OnLatch() override {
        PAD& pad = Pad();
        pad.port1 = (pad.port1 & ~0xF0u) | (sticks & 0xF0u);
        pad.port2 = (pad.port2 & ~0xF0u) | (sticks & 0x0Fu) << 4;
    }
    void SetSyncField(int field, int32_t value) override {
        if (field == 0) sticks = uint8_t(value);
    }
    int32_t GetSyncField(int field) override { return field == 0 ? sticks : 0; }

    void CopySnapshot(SnapshotCopier& copier) override {
        copier.Object(sticks);
    }

private:
    uint8_t sticks = 0;
};

}  // namespace

EXPAD* NewCrazyClimber(NES* nes) { return new CrazyClimber(nes); }
