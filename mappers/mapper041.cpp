// Board 041: the outer register sits in the address lines of $6000-$67FF
// writes; a ROM-space write then picks the inner CHR bank, but only while
// the outer write enabled it.
#include "mappers/multicart.h"

class Mapper041 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t innerChrEnable;
        uint8_t chrReg;  // bits 2-3 outer, bits 0-1 inner
    };
    Regs r;

    void Reset() override {
        SetPrgBanks8x4(0, 1, 2, 3);
        latch::MapChr8K(0);
        r = Regs{};
    }

    void WriteCartSpace(uint16_t a, uint8_t) override {
        if (a < 0x6000 || a > 0x67FF) return;
        SetPrgBank32K(a & 7);
        r.innerChrEnable = a & 4;
        r.chrReg = static_cast<uint8_t>(((a >> 1) & 0x0C) + (r.chrReg & 3));
        latch::MapChr8K(r.chrReg);
        SetMirroring((a & 0x20) ? kMirrorHorizontal : kMirrorVertical);
    }

    void WriteRomSpace(uint16_t a, uint8_t) override {
        if (!r.innerChrEnable) return;
        r.chrReg = static_cast<uint8_t>((r.chrReg & 0x0C) + (a & 3));
        latch::MapChr8K(r.chrReg);
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.innerChrEnable;
        b.bytes[1] = r.chrReg;
    }
    void LoadState(const MapperStateBlock& b) override {
        r.innerChrEnable = b.bytes[0];
        r.chrReg = b.bytes[1];
    }
};

Mapper* CreateMapper041(NES* nes) { return NewBoard<Mapper041>(nes); }
