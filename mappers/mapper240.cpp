// Board 240: a latch at $4100-$5FFF, 32 KB PRG in the high nibble and 8 KB
// CHR in the low.
#include "mappers/latch_board.h"

class Mapper240 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (a < 0x6000) latch::MapPrgHighChrLow(d);
    }
};

Mapper* CreateMapper240(NES* nes) { return NewBoard<Mapper240>(nes); }
