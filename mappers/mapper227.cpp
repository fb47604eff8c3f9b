// Board 227: from the address lines; in 16 KB mode the upper half can be
// held on a fixed bank of the game's 128 KB block.
#include "mappers/multicart.h"

class Mapper227 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override { SetPrgBanks8x4(0, 1, 0, 1); }

    void WriteRomSpace(uint16_t a, uint8_t) override {
        const int32_t b = ((a >> 3) & 15) + ((a >> 4) & 16);
        if (a & 1) {
            SetPrgBank32K(b);
        } else {
            multicart::MapPrg16KTwice(b * 4 + ((a & 4) ? 2 : 0));
        }
        if (!(a & 0x80)) {
            const int32_t g = (b & 0x1C) * 4;
            const int32_t fixed = (a & 0x200) ? g + 14 : g;
            SetPrgBank8K(6, fixed);
            SetPrgBank8K(7, fixed + 1);
        }
        SetMirroring((a & 2) ? kMirrorHorizontal : kMirrorVertical);
    }
};

Mapper* CreateMapper227(NES* nes) { return NewBoard<Mapper227>(nes); }
