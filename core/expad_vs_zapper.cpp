// The VS System's light gun: trigger and light as serial bits of $4016
// latched at the strobe, with the coins, service button and DIP switches.

#include "core/expad_devices.h"
#include "core/expad_light_gun.h"
#include "core/nes.h"
#include "core/snapshot_copier.h"

namespace {

constexpr int kLightThreshold = 64;

class VsZapper final : public LightGun {
public:
    using LightGun::LightGun;

    void Reset() override {
        shift1 = shift2 = 0;
        buttons = 0;
        offScreen = 0;
    }
    void OnLatch() override {
        shift1 = 0x10;
        shift2 = 0;
        if (buttons) {
            shift1 = uint8_t(buttons << 7) | 0x10;  // the trigger in bit 7
            offScreen = buttons & 2;
        }
        if (SeesLight(kLightThreshold)) shift1 |= 0x40;
        if (offScreen) shift1 &= uint8_t(~0x40);
        if (buttons & 1) buttons = 0;  // one shot per press
    }
    uint8_t ReadPort1() override {
        const uint8_t value =
            uint8_t((shift1 & 1) | VsCoinBits() | (nes->vsDipSwitches & 3) << 3);
        shift1 >>= 1;
        return value;
    }
    uint8_t ReadPort2() override {
        const uint8_t value = uint8_t((nes->vsDipSwitches & 0xFC) | (shift2 & 1));
        shift2 >>= 1;
        return value;
    }
    void SetSyncField(int field, int32_t value) override {
        LightGun::SetSyncField(field, value);
        if (field == 2) {
            shift1 = uint8_t(value >> 8);
            shift2 = uint8_t(value >> 16);
        }
    }

    void CopySnapshot(SnapshotCopier& copier) override {
        LightGun::CopySnapshot(copier);
        copier.Object(shift1);
        copier.Object(shift2);
        copier.Object(offScreen);
    }

private:
    uint8_t shift1 = 0, shift2 = 0;
    int offScreen = 0;
};

}  // namespace

EXPAD* NewVsZapper(NES* nes) { return new VsZapper(nes); }
