// Board 230: a two-game cartridge switched by the reset button: a small game
// in the first 128 KB and a multicart in the rest. The toggle survives
// resets and is not part of a save state.
#include "mappers/multicart.h"

class Mapper230 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t smallGame;  // the game toggle
    };
    Regs r;

    void Reset() override {
        if (r.smallGame) {
            r.smallGame = 0;
            const int32_t n = latch::PrgBanks8K();
            SetPrgBanks8x4(16, 17, n - 2, n - 1);
        } else {
            r.smallGame = 1;
            SetPrgBanks8x4(0, 1, 14, 15);
        }
    }

    void WriteRomSpace(uint16_t, uint8_t d) override {
        if (r.smallGame) {
            const int32_t x = (d & 7) * 2;
            SetPrgBank8K(4, x);
            SetPrgBank8K(5, x + 1);
            return;
        }
        if (d & 0x20) {
            multicart::MapPrg16KTwice(2 * (d & 0x1F) + 16);
        } else {
            multicart::MapPrg32KAt(2 * (d & 0x1E) + 16);
        }
        SetMirroring((d & 0x40) ? kMirrorVertical : kMirrorHorizontal);
    }
};

Mapper* CreateMapper230(NES* nes) { return NewBoard<Mapper230>(nes); }
