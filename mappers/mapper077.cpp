// Board 077: 32 KB PRG latch; the first 2 KB of patterns come from switchable
// CHR-ROM, the other 6 KB from CHR-RAM.
#include "mappers/latch_board.h"

class Mapper077 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        SetPrgBank32K(0);
        latch::MapChr2K(0, 0);
        SetChrRamBank2K(2, 1);
        SetChrRamBank2K(4, 2);
        SetChrRamBank2K(6, 3);
    }

    void WriteRomSpace(uint16_t, uint8_t d) override {
        SetPrgBank32K(d & 7);
        latch::MapChr2K(0, d >> 4);
    }
};

Mapper* CreateMapper077(NES* nes) { return NewBoard<Mapper077>(nes); }
