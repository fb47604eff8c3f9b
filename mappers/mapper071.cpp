// Board 071: a 16 KB PRG latch at $C000-$FFFF (also $6000-$7FFF) and, on
// some cartridges, single-screen select at $9000.
#include "mappers/latch_board.h"

class Mapper071 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override { latch::MapPrgFirstAndLast(); }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        switch (a & 0xF000) {
        case 0x9000: latch::MapSingleScreen(d & 0x10); break;
        case 0xC000:
        case 0xD000:
        case 0xE000:
        case 0xF000: SetPrgBank16K(4, d); break;
        default: break;
        }
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if ((a & 0xE000) == 0x6000) SetPrgBank16K(4, d);
    }
};

Mapper* CreateMapper071(NES* nes) { return NewBoard<Mapper071>(nes); }
