// Board 057: two registers; $8800 picks the game (PRG, CHR and mirroring),
// $8000-$8003 the CHR bank within it when its bit 6 is set.
#include "mappers/multicart.h"

// A write to $8800 sets PRG, CHR and mirroring in one go, and its byte is kept because later
// writes to $8000-$8003 build their CHR bank on it. Those later writes leave PRG and mirroring as
// they were.
class Mapper057 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t last8800;
    };
    Regs r;

    void Reset() override {
        SetPrgBanks8x4(0, 1, 0, 1);
        latch::MapChr8K(0);
        r.last8800 = 0;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        if (a >= 0x8000 && a <= 0x8003) {
            const uint8_t v = r.last8800;
            // Bit 4 of the kept byte counts as 8: with 0x14 kept, writing 0x41 gives 8 + 1 + 4,
            // bank 13.
            if (d & 0x40) latch::MapChr8K(((v >> 1) & 8) + (d & 3) + (v & 7));
        } else if (a == 0x8800) {
            r.last8800 = d;
            if (d & 0x80) {
                // Bit 7 selects a 32 KB layout, where bit 6 chooses between 8 KB banks 8-11 and
                // 12-15.
                const int32_t x = ((d >> 6) & 1) * 4;
                SetPrgBanks8x4(x + 8, x + 9, x + 10, x + 11);
            } else {
                multicart::MapPrg16KTwice(((d >> 5) & 3) * 2);
            }
            latch::MapChr8K(((d >> 1) & 8) + (d & 7));
            SetMirroring((d & 8) ? kMirrorHorizontal : kMirrorVertical);
        }
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override { b.bytes[0] = r.last8800; }
    void LoadState(const MapperStateBlock& b) override { r.last8800 = b.bytes[0]; }
};

Mapper* CreateMapper057(NES* nes) { return NewBoard<Mapper057>(nes); }
