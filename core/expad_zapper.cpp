// The Zapper: trigger and light sense on bits 4 and 3 of $4017. The left
// mouse button aims at the picture; the right one shoots off the screen.

#include "core/expad.h"
#include "core/expad_devices.h"
#include "core/host_mouse.h"

namespace {

constexpr uint8_t kNoLight = 0x08;
constexpr uint8_t kTrigger = 0x10;
constexpr int kLightThreshold = 64;

class Zapper final : public EXPAD {
public:
    using EXPAD::EXPAD;

    void Reset() override {
        buttons = 0;
        offScreen = 0;
    }
    void PollHost() override {
        x = AimX();
        y = AimY();
        const MouseButtons m = ReadMouseButtons();
        buttons = m.left ? 1 : (m.right ? 2 : 0);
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
    void SetSyncField(int field, int32_t value) override {
        if (field == 0) x = value;
        if (field == 1) y = value;
        if (field == 2) buttons = value & 3;
    }
    int32_t GetSyncField(int field) override {
        if (field == 0) return x;
        if (field == 1) return y;
        if (field == 2) return buttons & 3;
        return 0;
    }

private:
    int x = 0, y = 0;
    int buttons = 0;
    int offScreen = 0;
};

}  // namespace

EXPAD* NewZapper(NES* nes) { return new Zapper(nes); }
