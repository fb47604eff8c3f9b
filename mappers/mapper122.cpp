// Board 122 (also board 184): two 4 KB CHR banks from one register at $6000.
#include "mappers/register_file.h"

class Mapper122 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override { SetPrgBanks8x4(0, 1, 2, 3); }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (a != 0x6000) return;
        latch::MapChr4K(0, d & 7);
        latch::MapChr4K(4, (d >> 4) & 7);
    }
};

Mapper* CreateMapper122(NES* nes) { return NewBoard<Mapper122>(nes); }
