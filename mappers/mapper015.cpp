// Board 015: a 100-in-1 multicart whose four registers at $8000-$8003 pick
// 8 KB banks in pairs, with a swap bit that exchanges the two halves of
// each pair.
#include "mappers/multicart.h"

class Mapper015 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override { SetPrgBanks8x4(0, 1, 2, 3); }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        if (a > 0x8003) return;
        const int32_t b = (d & 0x3F) * 2;
        const int32_t s = d >> 7;
        const int mirroring = (d & 0x40) ? kMirrorHorizontal : kMirrorVertical;
        switch (a) {
        case 0x8000:
            SetPrgBanks8x4(b + s, b + 1 - s, b + 2 + s, b + 3 - s);
            SetMirroring(mirroring);
            break;
        case 0x8001:
            SetPrgBank8K(6, b + s);
            SetPrgBank8K(7, b + 1 - s);
            break;
        case 0x8002:
            SetPrgBanks8x4(b + s, b + s, b + s, b + s);
            break;
        case 0x8003:
            SetPrgBank8K(6, b + s);
            SetPrgBank8K(7, b + 1 - s);
            SetMirroring(mirroring);
            break;
        }
    }
};

Mapper* CreateMapper015(NES* nes) { return NewBoard<Mapper015>(nes); }
