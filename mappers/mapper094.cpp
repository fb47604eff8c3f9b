// Board 094: a 16 KB PRG latch at $FF00-$FF0F, bank in bits 2-4.
#include "mappers/latch_board.h"

class Mapper094 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override { latch::MapPrgFirstAndLast(); }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        if ((a & 0xFFF0) == 0xFF00) SetPrgBank16K(4, (d >> 2) & 7);
    }
};

Mapper* CreateMapper094(NES* nes) { return NewBoard<Mapper094>(nes); }
