// Board 060: for one four-in-one cartridge each hard reset starts the next
// game (the count survives resets and is not part of a save state); every
// other image gets a plain address-latch multicart.
#include "mappers/multicart.h"

namespace {
constexpr uint32_t kResetSwitchedGame = 0xF9C484A0;
}

class Mapper060 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t normal;
        uint8_t resetCounter;  // the game the next reset starts
    };
    Regs r;

    void Reset() override {
        r.normal = 0;
        if (latch::GameCrc(owner) == kResetSwitchedGame) {
            const int32_t c = r.resetCounter;
            SetPrgBank16K(4, c);
            SetPrgBank16K(6, c);
            latch::MapChr8K(c);
            r.resetCounter = static_cast<uint8_t>((c + 1) & 3);
            return;
        }
        r.normal = 1;
        SetPrgBank32K(0);
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        if (!r.normal) return;
        if (a & 0x80) {
            SetPrgBank16K(4, (a >> 4) & 7);
            SetPrgBank16K(6, (a >> 4) & 7);
        } else {
            SetPrgBank32K((a >> 5) & 3);
        }
        latch::MapChr8K(a & 7);
        SetMirroring((d & 8) ? kMirrorVertical : kMirrorHorizontal);
    }
};

Mapper* CreateMapper060(NES* nes) { return NewBoard<Mapper060>(nes); }
