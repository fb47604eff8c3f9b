// Board 233: game and 16 KB mode from the data, and one of four name-table
// layouts from its top two bits.
#include "mappers/multicart.h"

class Mapper233 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override { SetPrgBanks8x4(0, 1, 2, 3); }

    void WriteRomSpace(uint16_t, uint8_t d) override {
        if (d & 0x20) {
            multicart::MapPrg16KTwice((d & 0x1F) * 2);
        } else {
            multicart::MapPrg32KAt(((d >> 1) & 15) * 4);
        }
        switch (d & 0xC0) {
        case 0x00: SetNameTables(0, 0, 0, 1); break;
        case 0x40: SetMirroring(kMirrorVertical); break;
        case 0x80: SetMirroring(kMirrorHorizontal); break;
        default: SetMirroring(kMirrorSingleHigh); break;
        }
    }
};

Mapper* CreateMapper233(NES* nes) { return NewBoard<Mapper233>(nes); }
