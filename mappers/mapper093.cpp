// Board 093: a 16 KB PRG latch at $6000.
#include "mappers/latch_board.h"

// Takes the whole byte written to exactly $6000 as the 16 KB bank at $8000; the rest of Reset's
// layout stays in place.
class Mapper093 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (a == 0x6000) SetPrgBank16K(4, d);
    }
};

Mapper* CreateMapper093(NES* nes) { return NewBoard<Mapper093>(nes); }
