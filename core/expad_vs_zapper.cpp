// The VS System's light gun: trigger and light as serial bits of $4016
// latched at the strobe, with the coins, service button and DIP switches.

#include "core/expad.h"
#include "core/expad_devices.h"
#include "core/host_mouse.h"
#include "core/nes.h"

namespace {

constexpr int kLightThreshold = 64;

class VsZapper final : public EXPAD {
public:
    using EXPAD::EXPAD;

    void Reset() override {
        shift1 = shift2 = 0;
        buttons = 0;
        offScreen = 0;
    }
    void PollHost() override {
        x = AimX();
        y = AimY();
        const MouseButtons m = ReadMouseButtons();
        buttons = (m.left ? 1 : 0) | (m.right ? 2 : 0);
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
        if (field == 0) x = value;
        if (field == 1) y = value;
        if (field == 2) {
            buttons = value & 3;
            shift1 = uint8_t(value >> 8);
            shift2 = uint8_t(value >> 16);
        }
    }
    int32_t GetSyncField(int field) override {
        if (field == 0) return x;
        if (field == 1) return y;
        if (field == 2) return buttons;
        return 0;
    }

private:
    uint8_t shift1 = 0, shift2 = 0;
    int x = 0, y = 0;
    int buttons = 0;  // bit 0 left, bit 1 right
    int offScreen = 0;
};

}  // namespace

EXPAD* NewVsZapper(NES* nes) { return new VsZapper(nes); }
