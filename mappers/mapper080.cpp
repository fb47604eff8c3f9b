// Board 080: Taito-style registers at $7EF0-$7EFF. On 256 KB boards the two
// 2 KB CHR registers' top bits also pick the name-table RAM bank of each
// half of the name-table space.
#include "mappers/register_file.h"

class Mapper080 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        const bool large = latch::PrgBanks8K() == 32;
        switch (a) {
        case 0x7EF0:
            latch::MapChr2K(0, (d >> 1) & 0x3F);
            if (large) {
                SetNameTablePage(8, d >> 7);
                SetNameTablePage(9, d >> 7);
            }
            return;
        case 0x7EF1:
            latch::MapChr2K(2, (d >> 1) & 0x3F);
            if (large) {
                SetNameTablePage(10, d >> 7);
                SetNameTablePage(11, d >> 7);
            }
            return;
        case 0x7EF2: case 0x7EF3: case 0x7EF4: case 0x7EF5:
            latch::MapChr1K(4 + (a - 0x7EF2), d);
            return;
        case 0x7EF6:
            SetMirroring((d & 1) ? kMirrorVertical : kMirrorHorizontal);
            return;
        case 0x7EFA: case 0x7EFB: SetPrgBank8K(4, d); return;
        case 0x7EFC: case 0x7EFD: SetPrgBank8K(5, d); return;
        case 0x7EFE: case 0x7EFF: SetPrgBank8K(6, d); return;
        }
        Mapper::WriteCartSpace(a, d);
    }
};

Mapper* CreateMapper080(NES* nes) { return NewBoard<Mapper080>(nes); }
