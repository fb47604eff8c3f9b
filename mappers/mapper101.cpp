// Board 101: fixed PRG, an 8 KB CHR latch answering at $6000-$FFFF.
#include "mappers/latch_board.h"

// Sends writes at $6000-$7FFF and $8000-$FFFF to the same CHR latch, keeping data bits 0-1, so $07
// selects bank 3; writes below $6000 are ignored.
class Mapper101 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        SetPrgBanks8x4(0, 1, 2, 3);
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t, uint8_t d) override { latch::MapChr8K(d & 3); }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (a >= 0x6000) latch::MapChr8K(d & 3);
    }
};

Mapper* CreateMapper101(NES* nes) { return NewBoard<Mapper101>(nes); }
