// Board 231: 32 KB or 16 KB games from the address lines.
#include "mappers/multicart.h"

class Mapper231 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        SetPrgBank32K(0);
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t) override {
        if (a & 0x20) {
            SetPrgBank32K((a >> 1) & 0xFF);
        } else {
            multicart::MapPrg16KTwice((a & 0x1E) * 2);
        }
        SetMirroring((a & 0x80) ? kMirrorHorizontal : kMirrorVertical);
    }
};

Mapper* CreateMapper231(NES* nes) { return NewBoard<Mapper231>(nes); }
