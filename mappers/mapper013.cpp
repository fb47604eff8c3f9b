// Board 013: 16 KB of CHR-RAM, the upper 4 KB pattern table switchable.
#include "mappers/latch_board.h"

class Mapper013 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        SetPrgBanks8x4(0, 1, 2, 3);
        SetChrRamBank4K(0, 0);
        SetChrRamBank4K(4, 0);
    }

    void WriteRomSpace(uint16_t, uint8_t d) override {
        SetPrgBank32K((d >> 4) & 3);
        SetChrRamBank4K(4, d & 3);
    }
};

Mapper* CreateMapper013(NES* nes) { return NewBoard<Mapper013>(nes); }
