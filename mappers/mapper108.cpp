// Board 108: the program runs from a fixed 32 KB; the latch pages 8 KB of
// PRG-ROM into $6000-$7FFF.
#include "mappers/latch_board.h"

class Mapper108 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        SetPrgBanks8x4(12, 13, 14, 15);
        SetPrgBank8K(3, 0);
    }

    void WriteRomSpace(uint16_t, uint8_t d) override { SetPrgBank8K(3, d); }
};

Mapper* CreateMapper108(NES* nes) { return NewBoard<Mapper108>(nes); }
