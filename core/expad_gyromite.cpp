// The robot (R.O.B.) of Gyromite: it watches the screen flash, reads a
// 13-bit command from the flashes and presses pad 2's buttons for the game.
// A flash is a frame whose background palette is one colour; green in that
// colour is a 1.

#include "core/expad.h"
#include "core/expad_devices.h"
#include "core/memory_map.h"
#include "core/pad.h"
#include "core/snapshot_copier.h"
#include "core/zapper_link.h"

namespace {

// The command for each bit of the robot's button byte.
constexpr uint16_t kCommands[8] = {0x0EE8, 0x0FA8, 0x1AE8, 0x0AAA, 0x1BA8, 0x1BE8, 0x0BA8, 0x0AE8};
constexpr int kCommandBits = 13;
constexpr int kLeadBits = 6;
constexpr int kGreenThreshold = 16;

class Gyromite final : public EXPAD {
public:
    using EXPAD::EXPAD;

    void Reset() override {
        buffer = 0;
        count = 0;
        buttons = 0;
    }
    void PollHost() override {
        uint8_t palette[kCurrentPaletteEntries][4];
        GetZapperLink().CopyCurrentPalette(palette);
        const uint8_t* first = palette[MemoryMap::bgPalette[0] & 0x3F];
        for (int i = 1; i < 16; i++) {
            const uint8_t* c = palette[MemoryMap::bgPalette[i] & 0x3F];
            if (c[0] != first[0] || c[1] != first[1] || c[2] != first[2]) {
                buffer = 0;
                count = 0;
                return;
            }
        }
        if (first[1] > kGreenThreshold) buffer |= 1u << count;
        count++;
        // Six dark frames are no command: wait for its first flash.
        if (count == kLeadBits && buffer == 0) count = 0;
        if (count == kCommandBits) {
            for (int b = 0; b < 8; b++) {
                if (buffer == kCommands[b]) buttons ^= uint8_t(1 << b);
            }
            buffer = 0;
            count = 0;
        }
    }
    void OnLatch() override { Pad().port2 = (Pad().port2 & ~0xFFu) | buttons; }
    void SetSyncField(int field, int32_t value) override {
        if (field != 0) return;
        // A word from a movie or a peer: a count past the command's length
        // would shift the next bit out of the buffer.
        buffer = uint32_t(value) & 0x1FFF;
        buttons = uint8_t(value >> 16);
        count = uint32_t(value) >> 24;
        if (count >= kCommandBits) {
            buffer = 0;
            count = 0;
        }
        buffer &= (1u << count) - 1;
    }
    int32_t GetSyncField(int field) override {
        if (field != 0) return 0;
        return int32_t(buffer | uint32_t(buttons) << 16 | count << 24);
    }
    void CopySnapshot(SnapshotCopier& copier) override {
        copier.Object(buffer);
        copier.Object(count);
        copier.Object(buttons);
    }

private:
    uint32_t buffer = 0;  // the bits seen so far, the first in bit 0
    uint32_t count = 0;   // 0-12
    uint8_t buttons = 0;
};

}  // namespace

EXPAD* NewGyromite(NES* nes) { return new Gyromite(nes); }
