// Board 066: one latch, 32 KB PRG in bits 4-5 and 8 KB CHR in bits 0-1,
// answering at $6000-$FFFF.
#include "mappers/latch_board.h"

class Mapper066 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t, uint8_t d) override { latch::MapPrgHighChrLow(d); }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (a >= 0x6000) latch::MapPrgHighChrLow(d);
    }
};

Mapper* CreateMapper066(NES* nes) { return NewBoard<Mapper066>(nes); }
