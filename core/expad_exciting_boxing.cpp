// The Exciting Boxing punching bag: eight sensors in two groups of four,
// selected by bit 1 of $4016 writes and read on bits 1-4 of $4017 (a hit
// sensor reads 0).

#include "base/config.h"
#include "core/expad.h"
#include "core/expad_devices.h"
#include "core/snapshot_copier.h"

namespace {

constexpr uint32_t kKeyBits[8] = {0x08, 0x04, 0x02, 0x01, 0x80, 0x10, 0x20, 0x40};

class ExcitingBoxing final : public EXPAD {
public:
    using EXPAD::EXPAD;

    void PollHost() override {
        buttons = uint8_t(ExpansionKeyBits(kKeysExcitingBoxing, kKeyBits, 8));
    }
    void WritePort1(uint8_t data) override {
        const uint32_t up = uint8_t(~buttons);
        value = uint8_t((data & 2) ? (up & 0x0F) * 2 : (up >> 3) & 0x1E);
    }
    uint8_t ReadPort2() override { return value; }
    void SetSyncField(int field, int32_t value) override {
        if (field == 0) buttons = uint8_t(value);
    }
    int32_t GetSyncField(int field) override { return field == 0 ? buttons : 0; }

    void CopySnapshot(SnapshotCopier& copier) override {
        copier.Object(buttons);
        copier.Object(value);
    }

private:
    uint8_t buttons = 0;
    uint8_t value = 0;
};

}  // namespace

EXPAD* NewExcitingBoxing(NES* nes) { return new ExcitingBoxing(nes); }
