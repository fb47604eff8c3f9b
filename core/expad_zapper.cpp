// The Zapper: trigger and light sense on bits 4 and 3 of $4017. The left
// mouse button aims at the picture; the right one shoots off the screen.

#include "core/expad_devices.h"
#include "core/expad_light_gun.h"
#include "core/snapshot_copier.h"

namespace {

constexpr uint8_t kNoLight = 0x08;
constexpr uint8_t kTrigger = 0x10;
constexpr int kLightThreshold = 64;

class Zapper final : public LightGun {
public:
    using LightGun::LightGun;

    void Reset() override {
        buttons = 0;
        offScreen = 0;
    }
    void PollHost() override {
        LightGun::PollHost();
        if (buttons & 1) buttons = 1;  // the left button wins
    }
    uint8_t ReadPort2() override {
        uint8_t value = kNoLight;
        if (buttons) {
            offScreen = buttons & 2;
            value = kNoLight | kTrigger;
        }
        if (SeesLight(kLightThreshold)) value &= uint8_t(~kNoLight);
        // A shot off the screen never sees light, until the next left press.
        if (offScreen) value |= kNoLight;
        if (buttons & 1) offScreen = 0;
        return value;
    }

    void CopySnapshot(SnapshotCopier& copier) override {
        LightGun::CopySnapshot(copier);
        copier.Object(offScreen);
    }

private:
    int offScreen = 0;
};

}  // namespace

EXPAD* NewZapper(NES* nes) { return new Zapper(nes); }
