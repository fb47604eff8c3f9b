// Board 058: game, mode and CHR bank from the address lines; mirroring from
// the data.
#include "mappers/multicart.h"

class Mapper058 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        SetPrgBanks8x4(0, 1, 0, 1);
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        if (a & 0x40) {
            SetPrgBank16K(4, a & 7);
            SetPrgBank16K(6, a & 7);
        } else {
            SetPrgBank32K((a >> 1) & 3);
        }
        latch::MapChr8K((a >> 3) & 7);
        SetMirroring((d & 2) ? kMirrorVertical : kMirrorHorizontal);
    }
};

Mapper* CreateMapper058(NES* nes) { return NewBoard<Mapper058>(nes); }
