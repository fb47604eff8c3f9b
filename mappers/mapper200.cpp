// Board 200: 16 KB games, each with its own 8 KB of CHR, chosen by the
// address lines.
#include "mappers/multicart.h"

class Mapper200 final : public Mapper {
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
        const int32_t x = a & 7;
        SetPrgBank16K(4, x);
        SetPrgBank16K(6, x);
        latch::MapChr8K(x);
        SetMirroring((a & 1) ? kMirrorVertical : kMirrorHorizontal);
    }
};

Mapper* CreateMapper200(NES* nes) { return NewBoard<Mapper200>(nes); }
