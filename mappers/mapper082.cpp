// Board 082: Taito-style registers at $7EF0-$7EFC with a flag that swaps the
// 2 KB and 1 KB CHR registers between the two pattern tables.
#include "mappers/register_file.h"

// Writes to the register addresses map banks directly, and the only thing remembered is the swap
// flag from $7EF6. The CHR cases read it as they are written, so it decides where later CHR writes
// land and moves no bank by itself. Other addresses go to the base class.
class Mapper082 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t swap;  // 0 or 2
    };
    Regs r;

    void Reset() override {
        r.swap = 0;
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
        SetMirroring(kMirrorVertical);
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        switch (a) {
        // The value counts 1 KB units, so the shift drops its low bit: 0x0B selects 2 KB bank 5.
        case 0x7EF0: latch::MapChr2K(r.swap ? 4 : 0, d >> 1); return;
        case 0x7EF1: latch::MapChr2K(r.swap ? 6 : 2, d >> 1); return;
        case 0x7EF2: case 0x7EF3: case 0x7EF4: case 0x7EF5:
            // $7EF3 fills page 5 normally and page 1 when swapped.
            latch::MapChr1K((r.swap ? 0 : 4) + (a - 0x7EF2), d);
            return;
        case 0x7EF6:
            r.swap = d & 2;
            SetMirroring((d & 1) ? kMirrorVertical : kMirrorHorizontal);
            return;
        case 0x7EFA: SetPrgBank8K(4, d >> 2); return;
        case 0x7EFB: SetPrgBank8K(5, d >> 2); return;
        case 0x7EFC: SetPrgBank8K(6, d >> 2); return;
        }
        Mapper::WriteCartSpace(a, d);
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override { b.bytes[0] = r.swap; }
    void LoadState(const MapperStateBlock& b) override { r.swap = b.bytes[0] & 2; }
};

Mapper* CreateMapper082(NES* nes) { return NewBoard<Mapper082>(nes); }
