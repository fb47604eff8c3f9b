// Board 243: Sachen-style command and data registers; a data write maps the
// PRG bank, the CHR bank and the mirroring together.
#include "mappers/register_file.h"

// Splits each change into two port writes: the first stores a command, the second applies its data
// bits to one field of r and then maps PRG, CHR and mirroring from all the fields. The command
// stays in force, so several data writes can follow one selection.
class Mapper243 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t command;
        uint8_t prg;        // 1 bit
        uint8_t chr;        // 3 bits
        uint8_t mirroring;  // 1 bit: vertical
    };
    Regs r;

    void Reset() override {
        SetPrgBank32K(0);
        if (MemoryMap::chrBanks8K > 4) {
            SetChrRomBank8K(4);
        } else if (MemoryMap::chrBanks8K >= 1) {
            SetChrRomBank8K(0);
        }
        SetMirroring(kMirrorHorizontal);
        r.command = 0;
        r.prg = 0;
        // Differs from the bank mapped above: the first data write, whatever its command, maps CHR
        // from this field.
        r.chr = 3;
        r.mirroring = 0;
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        // Only bits 14, 8 and 0 are decoded, so $4321 acts as $4101, while $4200 matches neither
        // port.
        const uint16_t reg = a & 0x4101;
        if (reg == 0x4100) {
            r.command = d;
            return;
        }
        if (reg != 0x4101) return;
        switch (r.command & 7) {
        case 0: r.prg = 0; r.chr = 3; break;
        case 4: r.chr = static_cast<uint8_t>((r.chr & 6) + (d & 1)); break;
        case 5: r.prg = d & 1; break;
        // Replaces bits 1-2 and keeps bit 0: chr 3 with d = 2 becomes 1 + 4 = 5.
        case 6: r.chr = static_cast<uint8_t>((r.chr & 1) + ((d & 3) << 1)); break;
        case 7: r.mirroring = d & 1; break;
        }
        SetPrgBank32K(r.prg);
        latch::MapChr8K(r.chr);
        SetMirroring(r.mirroring ? kMirrorVertical : kMirrorHorizontal);
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.command;
        b.bytes[1] = r.prg;
        b.bytes[2] = r.chr;
        b.bytes[3] = r.mirroring;
    }
    void LoadState(const MapperStateBlock& b) override {
        r.command = b.bytes[0];
        r.prg = b.bytes[1] & 1;
        r.chr = b.bytes[2] & 7;
        r.mirroring = b.bytes[3] & 1;
    }
};

Mapper* CreateMapper243(NES* nes) { return NewBoard<Mapper243>(nes); }
