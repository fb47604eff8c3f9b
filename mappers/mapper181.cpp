// Board 181: a latch at $4120 only.
#include "mappers/latch_board.h"

// Reset maps the starting banks; afterwards a write to exactly $4120 passes its byte to the latch
// helper, and no register is kept.
class Mapper181 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        SetPrgBank32K(0);
        latch::MapChr8K(0);
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (a == 0x4120) latch::MapPrgBit3ChrLow3(d);
    }
};

Mapper* CreateMapper181(NES* nes) { return NewBoard<Mapper181>(nes); }
