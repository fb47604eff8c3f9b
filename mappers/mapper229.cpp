// Board 229: game 0 is a 32 KB game; every other address-selected game is
// 16 KB with its own CHR bank.
#include "mappers/multicart.h"

class Mapper229 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        SetPrgBank32K(0);
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t) override {
        if (a & 0x1E) {
            multicart::MapPrg16KTwice((a & 0x1F) * 2);
            latch::MapChr8K(a & 0xFFF);
        } else {
            SetPrgBank32K(0);
            latch::MapChr8K(0);
        }
        SetMirroring((a & 0x20) ? kMirrorHorizontal : kMirrorVertical);
    }
};

Mapper* CreateMapper229(NES* nes) { return NewBoard<Mapper229>(nes); }
