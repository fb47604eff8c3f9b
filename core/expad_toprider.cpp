// The Top Rider bike: steering, brake and throttle that build up while
// controller 1's buttons are held, sent as two serial bytes on bits 3 and 4
// of $4017.

#include "base/config.h"
#include "core/expad.h"
#include "core/expad_devices.h"
#include "core/snapshot_copier.h"

namespace {

constexpr int kSteerMax = 24;
constexpr int kPedalMax = 24;

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

class Toprider final : public EXPAD {
public:
    using EXPAD::EXPAD;

    void Reset() override {
        steering = brake = throttle = 0;
        flags = first = second = 0;
    }
    // Each poll moves a control by one step, so holding A for 24 polls takes the throttle from 0
    // to full, and 24 polls without it bring it back.
    void PollHost() override {
        auto down = [](int button) { return config.IsPadButtonDown(0, button); };
        bool left = down(kPadLeft), right = down(kPadRight);
        if (left && right) left = right = false;
        if (left) steering = steering > -kSteerMax ? steering - 1 : steering;
        else if (right) steering = steering < kSteerMax ? steering + 1 : steering;
        else steering += steering > 0 ? -1 : (steering < 0 ? 1 : 0);
        throttle = Clamp(throttle + (down(kPadA) ? 1 : -1), 0, kPedalMax);
        brake = Clamp(brake + (down(kPadB) ? 1 : -1), 0, kPedalMax);

        // Up toggles bit 7 once per press; bit 6 remembers it was held.
        const bool up = down(kPadUp);
        // This has to run before flags is rebuilt below, because bit 6 still tells whether Up was
        // down at the previous poll.
        if (up && !(flags & 0x40)) flags ^= 0x80;
        flags = uint8_t((flags & 0x80) | (up ? 0x40 : 0) | (down(kPadDown) ? 0x01 : 0) |
                        (down(kPadSelect) ? 0x20 : 0) | (down(kPadStart) ? 0x10 : 0));
    }
    // A write with bit 0 set rebuilds both bytes from the current controls and so restarts the
    // transfer at its first bit.
    void WritePort1(uint8_t data) override {
        if (!(data & 1)) return;
        first = second = 0;
        // Steering from -4 to 4 sends nothing. To the left, -5 to -10 gives 0x10, -11 to -16 gives
        // 0x04 and anything further 0x14; the right side mirrors this with 0x08, 0x02 and 0x0A.
        if (steering <= 0) {
            if (steering < -16) first = 0x14;
            else if (steering < -10) first = 0x04;
            else if (steering < -4) first = 0x10;
        } else {
            if (steering > 16) first = 0x0A;
            else if (steering > 10) first = 0x02;
            else if (steering >= 5) first = 0x08;
        }
        // A brake above 8 hides the throttle. Up to 8, a throttle of 8 or more wins: brake 6 with
        // throttle 12 sets 0x20 in first and 0x04 in second, while brake 6 with throttle 5 sets
        // only 0x20 in second.
        if (brake <= 8) {
            if (throttle < 8) {
                if (brake >= 5) second = 0x20;
            } else {
                first |= 0x20;
                second = throttle > 16 ? 0x02 : (throttle <= 10 ? 0x08 : 0x04);
            }
        } else {
            second = brake > 16 ? 0x01 : (brake <= 10 ? 0x20 : 0x10);
        }
        if (flags & 0x01) first |= 0x80;
        if (flags & 0x80) first |= 0x40;
        if (flags & 0x10) second |= 0x40;
        if (flags & 0x20) second |= 0x80;
    }
    uint8_t ReadPort2() override {
        // Both bytes go out together, lowest bit first; after eight reads they are used up and
        // further reads return 0.
        const uint8_t bits = uint8_t((second & 1) << 3 | (first & 1) << 4);
        first >>= 1;
        second >>= 1;
        return bits;
    }
    void SetSyncField(int field, int32_t value) override {
        if (field != 0) return;
        // The int8_t cast restores the sign, as -24 travels as 0xE8. The clamps keep a received
        // word within the ranges that PollHost maintains.
        steering = Clamp(int8_t(value & 0xFF), -kSteerMax, kSteerMax);
        brake = Clamp((value >> 8) & 0xFF, 0, kPedalMax);
        throttle = Clamp((value >> 16) & 0xFF, 0, kPedalMax);
        flags = uint8_t(uint32_t(value) >> 24);
    }
    int32_t GetSyncField(int field) override {
        if (field != 0) return 0;
        return int32_t((uint32_t(steering) & 0xFF) | uint32_t(brake) << 8 | uint32_t(throttle) << 16 |
                       uint32_t(flags) << 24);
    }

    void CopySnapshot(SnapshotCopier& copier) override {
        copier.Object(steering);
        copier.Object(brake);
        copier.Object(throttle);
        copier.Object(flags);
        copier.Object(first);
        copier.Object(second);
    }

private:
    int steering = 0;  // -24 (left) .. 24 (right)
    int brake = 0;     // 0..24
    int throttle = 0;  // 0..24
    uint8_t flags = 0;
    uint8_t first = 0, second = 0;
};

}  // namespace

EXPAD* NewToprider(NES* nes) { return new Toprider(nes); }
