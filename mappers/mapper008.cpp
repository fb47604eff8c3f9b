// Board 008: one latch selects 16 KB of PRG at $8000 and 8 KB of CHR.
#include "mappers/latch_board.h"

class Mapper008 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        SetPrgBanks8x4(0, 1, 2, 3);
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t, uint8_t d) override {
        SetPrgBank16K(4, d >> 3);
        latch::MapChr8K(d & 7);
    }
};

Mapper* CreateMapper008(NES* nes) { return NewBoard<Mapper008>(nes); }
