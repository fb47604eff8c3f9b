// The VS System's own inputs: coins, the service button and the DIP
// switches, read with the pads on $4016 and $4017.

#include "core/expad.h"
#include "core/expad_devices.h"
#include "core/nes.h"
#include "core/rom.h"

namespace {

// A game that reads a fixed 1 in bit 7 of $4016.
constexpr uint32_t kBit7Game = 0xC99EC059;

class VsUnisystem final : public EXPAD {
public:
    using EXPAD::EXPAD;

    uint8_t ReadPort1() override {
        uint8_t value = uint8_t((nes->vsDipSwitches << 3) & 0x18) | VsCoinBits();
        if (nes->rom && nes->rom->gameCrc == kBit7Game) value |= 0x80;
        return value;
    }
    uint8_t ReadPort2() override { return nes->vsDipSwitches & 0xFC; }
    // The switches and coins are read where they live; nothing to copy.
    void CopySnapshot(SnapshotCopier&) override {}
};

}  // namespace

EXPAD* NewVsUnisystem(NES* nes) { return new VsUnisystem(nes); }
