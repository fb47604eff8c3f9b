// Board 201: 32 KB games chosen by the address lines, enabled by address
// bit 3 (game 0 otherwise).
#include "mappers/multicart.h"

class Mapper201 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        SetPrgBank16K(4, 0);
        SetPrgBank16K(6, 0);
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t) override {
        const int32_t x = (a & 8) ? (a & 3) : 0;
        SetPrgBank32K(x);
        latch::MapChr8K(x);
    }
};

Mapper* CreateMapper201(NES* nes) { return NewBoard<Mapper201>(nes); }
