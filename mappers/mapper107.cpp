// Board 107: one latch, 32 KB PRG in bits 1-2 and 8 KB CHR in bits 0-2.
#include "mappers/latch_board.h"

class Mapper107 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t, uint8_t d) override {
        SetPrgBank32K((d >> 1) & 3);
        latch::MapChr8K(d & 7);
    }
};

Mapper* CreateMapper107(NES* nes) { return NewBoard<Mapper107>(nes); }
