// Board 180: $8000 stays on the first 16 KB; the latch switches $C000.
#include "mappers/latch_board.h"

class Mapper180 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        SetPrgBank32K(0);
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t, uint8_t d) override { SetPrgBank16K(6, d & 7); }
};

Mapper* CreateMapper180(NES* nes) { return NewBoard<Mapper180>(nes); }
