// Board 225: game, mode, CHR bank and mirroring all from the address lines
// of a ROM-space write.
#include "mappers/multicart.h"

class Mapper225 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        SetPrgBanks8x4(0, 1, 2, 3);
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t) override { multicart::MapAddressLatch225(a, 0); }
};

Mapper* CreateMapper225(NES* nes) { return NewBoard<Mapper225>(nes); }
