// Board 034: two wirings on one number. One latches 32 KB of PRG at
// $8000-$FFFF; the other has registers at $7FFD-$7FFF for 32 KB of PRG and
// two 4 KB CHR pages.
#include "mappers/latch_board.h"

class Mapper034 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t, uint8_t d) override { SetPrgBank32K(d); }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        switch (a) {
        case 0x7FFD: SetPrgBank32K(d); break;
        case 0x7FFE: latch::MapChr4K(0, d); break;
        case 0x7FFF: latch::MapChr4K(4, d); break;
        default: break;
        }
    }
};

Mapper* CreateMapper034(NES* nes) { return NewBoard<Mapper034>(nes); }
