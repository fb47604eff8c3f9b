// Board 188: one 16 KB PRG register; its value 0 and its bit 4 choose which
// ROM chip the bank comes from.
#include "mappers/register_file.h"

class Mapper188 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        if (latch::PrgBanks8K() > 16) {
            SetPrgBanks8x4(0, 1, 14, 15);
        } else {
            latch::MapPrgFirstAndLast();
        }
    }

    void WriteRomSpace(uint16_t, uint8_t d) override {
        if (d == 0) {
            SetPrgBank16K(4, latch::PrgBanks8K() == 16 ? 7 : 8);
        } else if (d & 0x10) {
            SetPrgBank16K(4, d & 7);
        } else {
            SetPrgBank16K(4, d + 8);
        }
    }
};

Mapper* CreateMapper188(NES* nes) { return NewBoard<Mapper188>(nes); }
