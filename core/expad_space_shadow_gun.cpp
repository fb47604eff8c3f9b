// The Space Shadow gun (a bazooka-shaped light gun): trigger and light on
// $4017 like the Zapper, and a second button sent serially on bit 1 of
// $4016 with the top bits of pad 1's stream.

#include "core/expad.h"
#include "core/expad_devices.h"
#include "core/host_mouse.h"
#include "core/pad.h"

namespace {

constexpr int kLightThreshold = 254;

class SpaceShadowGun final : public EXPAD {
public:
    using EXPAD::EXPAD;

    void PollHost() override {
        x = AimX();
        y = AimY();
        const MouseButtons m = ReadMouseButtons();
        buttons = (m.left ? 1 : 0) | (m.right ? 2 : 0);
    }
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
    void SetSyncField(int field, int32_t value) override {
        if (field == 0) x = value;
        if (field == 1) y = value;
        if (field == 2) buttons = value & 3;
    }
    int32_t GetSyncField(int field) override {
        if (field == 0) return x;
        if (field == 1) return y;
        if (field == 2) return buttons;
        return 0;
    }

private:
    int x = 0, y = 0;
    int buttons = 0;  // bit 0 left, bit 1 right
    uint8_t shift = 0;
};

}  // namespace

EXPAD* NewSpaceShadowGun(NES* nes) { return new SpaceShadowGun(nes); }
