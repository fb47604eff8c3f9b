// Board 244: two address windows, one selecting the 32 KB PRG bank and one
// the 8 KB CHR bank by the offset into the window.
#include "mappers/multicart.h"

class Mapper244 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override { SetPrgBank32K(0); }

    void WriteRomSpace(uint16_t a, uint8_t) override {
        if (a >= 0x8065 && a <= 0x80A4) {
            SetPrgBank32K((a - 0x8065) & 3);
        } else if (a >= 0x80A5 && a <= 0x80E4) {
            latch::MapChr8K((a - 0x80A5) & 7);
        }
    }
};

Mapper* CreateMapper244(NES* nes) { return NewBoard<Mapper244>(nes); }
