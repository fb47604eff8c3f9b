// Board 241: a 32 KB PRG latch at $8000 only.
#include "mappers/latch_board.h"

// Reset selects PRG bank 0 and CHR bank 0; afterwards the full data byte picks the PRG bank while
// CHR stays put.
class Mapper241 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        SetPrgBank32K(0);
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        if (a == 0x8000) SetPrgBank32K(d);
    }
};

Mapper* CreateMapper241(NES* nes) { return NewBoard<Mapper241>(nes); }
