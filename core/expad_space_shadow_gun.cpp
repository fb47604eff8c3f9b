// The Space Shadow gun (a bazooka-shaped light gun): trigger and light on
// $4017 like the Zapper, and a second button sent serially on bit 1 of
// $4016 with the top bits of pad 1's stream.

#include "core/expad_devices.h"
#include "core/expad_light_gun.h"
#include "core/pad.h"
#include "core/snapshot_copier.h"

namespace {

constexpr int kLightThreshold = 254;

class SpaceShadowGun final : public LightGun {
public:
    using LightGun::LightGun;

    void OnLatch() override { shift = uint8_t((Pad().port1 & 0xFC) | (buttons & 2)); }
    uint8_t ReadPort1() override {
        const uint8_t bit = uint8_t((shift & 1) << 1);
        shift >>= 1;
        return bit;
    }
    uint8_t ReadPort2() override {
        uint8_t value = (buttons & 1) ? 0x10 : 0;
        if (!SeesLight(kLightThreshold)) value |= 0x08;
        return value;
    }

    void CopySnapshot(SnapshotCopier& copier) override {
        LightGun::CopySnapshot(copier);
        copier.Object(shift);
    }

private:
    uint8_t shift = 0;
};

}  // namespace

EXPAD* NewSpaceShadowGun(NES* nes) { return new SpaceShadowGun(nes); }
