// Board 134: Sachen-style command and data registers decoded by address bits
// 0, 8 and 14; the banks are mapped again after every cartridge-space write.
// Its registers are not cleared by a reset.
#include "mappers/register_file.h"

// Decodes a write into a command or a data register, updates the stored bank numbers, then maps
// both banks from them and passes the byte on to the memory behind. The stored numbers outlive a
// reset, so the banks 0 that Reset maps last only until the next cartridge-space write.
class Mapper134 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t command;  // 3 bits
        uint8_t prg;
        uint8_t chr;
    };
    Regs r;

    void Reset() override {
        SetPrgBank32K(0);
        latch::MapChr8K(0);
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        // Other address bits are ignored: $6123 masks to $4101 and counts as data.
        const uint16_t reg = a & 0x4101;
        if (reg == 0x4100) {
            r.command = d & 7;
        } else if (reg == 0x4101) {
            switch (r.command) {
            case 0: r.prg = 0; r.chr = 3; break;
            // Command 4 fills bits 2-4 and command 6 bits 0-1, each keeping the other's part. From
            // 3, command 4 with data 5 gives 23, then command 6 with data 1 gives 21.
            case 4: r.chr = static_cast<uint8_t>((r.chr & 3) + ((d & 7) << 2)); break;
            case 5: r.prg = d & 7; break;
            case 6: r.chr = static_cast<uint8_t>((r.chr & 0x1C) + (d & 3)); break;
            case 7: SetMirroring((d & 1) ? kMirrorHorizontal : kMirrorVertical); break;
            }
        }
        SetPrgBank32K(r.prg);
        latch::MapChr8K(r.chr);
        regfile::StoreCartByte(a, d);
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.command;
        b.bytes[1] = r.prg;
        b.bytes[2] = r.chr;
    }
    void LoadState(const MapperStateBlock& b) override {
        r.command = b.bytes[0] & 7;
        r.prg = b.bytes[1];
        r.chr = b.bytes[2];
    }
};

Mapper* CreateMapper134(NES* nes) { return NewBoard<Mapper134>(nes); }
