// Board 087: fixed PRG; one CHR bit latched at $6000.
#include "mappers/latch_board.h"

// Keeps PRG fixed and switches 8 KB of CHR between banks 0 and 1 using bit 1 of a $6000 write, so
// $02 selects bank 1.
class Mapper087 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        SetPrgBanks8x4(0, 1, 2, 3);
        latch::MapChr8K(0);
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (a == 0x6000) latch::MapChr8K((d >> 1) & 1);
    }
};

Mapper* CreateMapper087(NES* nes) { return NewBoard<Mapper087>(nes); }
