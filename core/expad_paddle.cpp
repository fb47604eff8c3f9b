// The paddle (Arkanoid): a knob read as an 8-bit value, most significant bit
// first on bit 1 of $4017, and a fire button on bit 1 of $4016. The knob is
// the mouse's horizontal position.

#include "core/expad.h"
#include "core/expad_devices.h"
#include "core/host_mouse.h"
#include "core/snapshot_copier.h"

namespace {

class Paddle final : public EXPAD {
public:
    using EXPAD::EXPAD;

    void Reset() override {
        buttonFlag = 0;
        shift = 0;
        last = 0;
    }
    void PollHost() override {
        x = AimX();
        button = ReadMouseButtons().left ? 255 : 0;
    }
    void WritePort1(uint8_t) override {
        buttonFlag = button ? 0x02 : 0;
        if (x < 0) {
            shift = last;
            return;
        }
        const int clamped = x < 32 ? 32 : (x > 223 ? 223 : x);
        // 173 at the left end down to 2 at the right (divisions toward zero).
        const uint8_t value = uint8_t(((32 - clamped) * 172 / 192 - 83) & 0xFF);
        last = shift = Reverse(value);
    }
    uint8_t ReadPort1() override { return buttonFlag; }
    uint8_t ReadPort2() override {
        const uint8_t bit = uint8_t((shift & 1) << 1);
        shift >>= 1;
        return bit;
    }
    void SetSyncField(int field, int32_t value) override {
        if (field == 0) x = value < 0 ? -1 : (value > 255 ? 255 : value);
        if (field == 2) button = value ? 255 : 0;
    }
    int32_t GetSyncField(int field) override {
        if (field == 0) return x;
        if (field == 2) return button;
        return 0;
    }

    void CopySnapshot(SnapshotCopier& copier) override {
        copier.Object(buttonFlag);
        copier.Object(shift);
        copier.Object(last);
        copier.Object(x);
        copier.Object(button);
    }

private:
    static uint8_t Reverse(uint8_t v) {
        uint8_t r = 0;
        for (int i = 0; i < 8; i++) r = uint8_t(r | ((v >> i) & 1) << (7 - i));
        return r;
    }

    uint8_t buttonFlag = 0;
    uint8_t shift = 0;
    uint8_t last = 0;
    int x = 0;
    int button = 0;
};

}  // namespace

EXPAD* NewPaddle(NES* nes) { return new Paddle(nes); }
