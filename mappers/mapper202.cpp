// Board 202: every write from $4020 up is decoded from its address, so the
// same register answers in the I/O, cartridge and ROM ranges.
#include "mappers/multicart.h"

class Mapper202 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        SetPrgBank16K(4, 6);
        SetPrgBank16K(6, 7);
        latch::MapChr8K(0);
    }

    void WriteIoPort(uint16_t a, uint8_t) override {
        if (a >= 0x4020) Decode(a);
    }
    void WriteCartSpace(uint16_t a, uint8_t) override { Decode(a); }
    void WriteRomSpace(uint16_t a, uint8_t) override { Decode(a); }

private:
    static void Decode(uint16_t a) {
        const int32_t x = (a >> 1) & 7;
        SetPrgBank16K(4, x);
        SetPrgBank16K(6, (a & 0x0C) == 0x0C ? x + 1 : x);
        latch::MapChr8K(x);
        SetMirroring((a & 1) ? kMirrorHorizontal : kMirrorVertical);
    }
};

Mapper* CreateMapper202(NES* nes) { return NewBoard<Mapper202>(nes); }
