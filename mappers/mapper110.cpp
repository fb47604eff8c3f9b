// Board 110: Sachen-style command and data registers; the 8 KB CHR bank is
// built up from bits written through several commands.
#include "mappers/register_file.h"

// Collects an 8 KB CHR bank number in chrReg over several command and data pairs and maps it after
// each CHR write, so partly built numbers are mapped too. PRG writes bypass the registers.
class Mapper110 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t chrReg;
        uint8_t command;  // 3 bits
    };
    Regs r;

    void Reset() override {
        SetPrgBank32K(0);
        latch::MapChr8K(0);
        r = Regs{};
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (a == 0x4100) {
            r.command = d & 7;
            return;
        }
        if (a != 0x4101) return;
        switch (r.command) {
        case 0: r.chrReg = d & 1; break;
        case 2: r.chrReg = d; break;
        // Commands 4 and 6 can only set bits; clearing one takes command 0 or 2, which replace the
        // whole value. Data 1 sent through commands 0, 4 and 6 in turn gives 1, then 3, then 7.
        case 4: r.chrReg = static_cast<uint8_t>(r.chrReg | (d << 1)); break;
        case 5: SetPrgBank32K(d); return;
        case 6: r.chrReg = static_cast<uint8_t>(r.chrReg | (d << 2)); break;
        default: return;
        }
        latch::MapChr8K(r.chrReg);
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.chrReg;
        b.bytes[1] = r.command;
    }
    void LoadState(const MapperStateBlock& b) override {
        r.chrReg = b.bytes[0];
        r.command = b.bytes[1] & 7;
    }
};

Mapper* CreateMapper110(NES* nes) { return NewBoard<Mapper110>(nes); }
