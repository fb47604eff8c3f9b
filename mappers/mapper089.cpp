// Board 089: 16 KB PRG, CHR (with a high bit apart from the rest) and
// single-screen select, latched at $C000-$C0FF.
#include "mappers/latch_board.h"

class Mapper089 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        if ((a & 0xFF00) != 0xC000) return;
        SetPrgBank16K(4, (d >> 4) & 7);
        latch::MapChr8K(((d >> 4) & 8) + (d & 7));
        latch::MapSingleScreen(d & 0x08);
    }
};

Mapper* CreateMapper089(NES* nes) { return NewBoard<Mapper089>(nes); }
