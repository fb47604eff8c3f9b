// Board 140: one latch anywhere in $4100-$7FFF, 32 KB PRG in the high
// nibble and 8 KB CHR in the low.
#include "mappers/latch_board.h"

class Mapper140 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        SetPrgBank32K(0);
        latch::MapChr8K(0);
    }

    void WriteCartSpace(uint16_t, uint8_t d) override { latch::MapPrgHighChrLow(d); }
};

Mapper* CreateMapper140(NES* nes) { return NewBoard<Mapper140>(nes); }
