// Board 226: two data registers (address bit 0 picks which) that together
// give a 6-bit game number, a 16 KB mode and the mirroring.
#include "mappers/multicart.h"

class Mapper226 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t reg0, reg1;
    };
    Regs r;

    void Reset() override {
        SetPrgBank32K(0);
        r = Regs{};
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        if (a & 1) {
            r.reg1 = d;
        } else {
            r.reg0 = d;
        }
        const uint8_t r0 = r.reg0;
        SetMirroring((r0 & 0x40) ? kMirrorVertical : kMirrorHorizontal);
        const int32_t s = (((r0 >> 1) & 15) + ((r0 >> 3) & 16) + ((r.reg1 & 1) << 5)) * 4;
        if (r0 & 0x20) {
            multicart::MapPrg16KTwice(s + (r0 & 1) * 2);
        } else {
            multicart::MapPrg32KAt(s);
        }
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.reg0;
        b.bytes[1] = r.reg1;
    }
    void LoadState(const MapperStateBlock& b) override {
        r.reg0 = b.bytes[0];
        r.reg1 = b.bytes[1];
    }
};

Mapper* CreateMapper226(NES* nes) { return NewBoard<Mapper226>(nes); }
