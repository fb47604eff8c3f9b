// Board 061: 32 KB or 16 KB games chosen by the address lines.
#include "mappers/multicart.h"

class Mapper061 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override { latch::MapPrgFirstAndLast(); }

    void WriteRomSpace(uint16_t a, uint8_t) override {
        const int mode = a & 0x30;
        if (mode == 0x10 || mode == 0x20) {
            // Address bit 5 lands on bank bit 1 (ORed in, so it never
            // carries into the next game), and the bank is always even.
            const int32_t x = (((a & 15) << 1) | ((a >> 4) & 2)) & 0x1E;
            SetPrgBank16K(4, x);
            SetPrgBank16K(6, x);
        } else {
            SetPrgBank32K(a & 15);
        }
        SetMirroring((a & 0x80) ? kMirrorHorizontal : kMirrorVertical);
    }
};

Mapper* CreateMapper061(NES* nes) { return NewBoard<Mapper061>(nes); }
