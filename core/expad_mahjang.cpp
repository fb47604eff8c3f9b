// The mahjong controller: 21 keys in three bytes; a $4016 write picks the
// byte, which is then read serially on bit 1 of $4017.

#include "base/config.h"
#include "core/expad.h"
#include "core/expad_devices.h"
#include "core/snapshot_copier.h"

namespace {

// Key k of the "Mahjang" set: byte (bits 8-15 byte 1, 0-7 byte 0, 16-23
// byte 2) and bit, as a 24-bit mask.
constexpr uint32_t kKeyBits[21] = {
    0x8000, 0x4000, 0x2000, 0x1000, 0x0800, 0x0400, 0x0200, 0x0100,        // keys 0-7: byte 1
    0x80, 0x40, 0x20, 0x10, 0x08, 0x04,                                    // keys 8-13: byte 0
    0x400000, 0x800000, 0x200000, 0x100000, 0x080000, 0x040000, 0x020000,  // keys 14-20: byte 2
};

class Mahjang final : public EXPAD {
public:
    using EXPAD::EXPAD;

    void PollHost() override { keys = ExpansionKeyBits(kKeysMahjang, kKeyBits, 21); }
    void WritePort1(uint8_t data) override {
        switch (data & 6) {
        case 2: shift = uint8_t(keys); break;
        case 4: shift = uint8_t(keys >> 8); break;
        case 6: shift = uint8_t(keys >> 16); break;
        default: shift = 0; break;
        }
    }
    uint8_t ReadPort2() override {
        const uint8_t bit = uint8_t((shift & 1) << 1);
        shift >>= 1;
        return bit;
    }
    void SetSyncField(int field, int32_t value) override {
        if (field == 0) keys = uint32_t(value) & 0xFFFFFF;
    }
    int32_t GetSyncField(int field) override { return field == 0 ? int32_t(keys) : 0; }

    void CopySnapshot(SnapshotCopier& copier) override {
        copier.Object(keys);
        copier.Object(shift);
    }

private:
    uint32_t keys = 0;
    uint8_t shift = 0;
};

}  // namespace

EXPAD* NewMahjang(NES* nes) { return new Mahjang(nes); }
