// Board 097: the fixed bank sits at $8000 and the switchable 16 KB at $C000.
#include "mappers/latch_board.h"

class Mapper097 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        const int32_t n = latch::PrgBanks8K();
        SetPrgBanks8x4(n - 2, n - 1, 0, 1);
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        if (a >= 0xC000) return;
        SetPrgBank16K(6, d & 15);
        SetMirroring(d & 0x80 ? kMirrorVertical : kMirrorHorizontal);
    }
};

Mapper* CreateMapper097(NES* nes) { return NewBoard<Mapper097>(nes); }
