// Board 242: a 32 KB game from the address lines, latched when address
// bit 0 is set.
#include "mappers/multicart.h"

class Mapper242 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override { SetPrgBank32K(0); }

    void WriteRomSpace(uint16_t a, uint8_t) override {
        if (a & 1) SetPrgBank32K((a >> 3) & 0x1F);
    }
};

Mapper* CreateMapper242(NES* nes) { return NewBoard<Mapper242>(nes); }
