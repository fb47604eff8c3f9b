// Board 078: 16 KB PRG, 8 KB CHR and single-screen select in one latch. On
// the cartridges decoded at $FE00-$FFFF the mirroring bit is not wired.
#include "mappers/latch_board.h"

class Mapper078 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        SetPrgBank16K(4, d & 15);
        latch::MapChr8K(d >> 4);
        if ((a & 0xFE00) != 0xFE00) latch::MapSingleScreen(d & 0x08);
    }
};

Mapper* CreateMapper078(NES* nes) { return NewBoard<Mapper078>(nes); }
