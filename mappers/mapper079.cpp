// Board 079: a latch in the expansion space, decoded by address bit 8.
#include "mappers/latch_board.h"

class Mapper079 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        SetPrgBank32K(0);
        latch::MapChr8K(0);
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (a & 0x0100) latch::MapPrgBit3ChrLow3(d);
    }
};

Mapper* CreateMapper079(NES* nes) { return NewBoard<Mapper079>(nes); }
