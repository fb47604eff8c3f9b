// Board 076: a Namco-108-style command/data pair with 2 KB CHR banks.
#include "mappers/register_file.h"

// A write to $8000 stores a command, and each write to $8001 sends its data to the bank that
// command names. The command stays until replaced, so repeated data writes reach the same bank,
// and it is saved so that a state taken between the two writes resumes correctly.
class Mapper076 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t command;
    };
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        if (MemoryMap::chrBanks1K >= 8) SetChrRomBank8K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        if (a == 0x8000) {
            r.command = d;
        } else if (a == 0x8001) {
            // Only the low three bits count; commands 0 and 1 match no case and change nothing.
            switch (r.command & 7) {
            case 2: latch::MapChr2K(0, d); break;
            case 3: latch::MapChr2K(2, d); break;
            case 4: latch::MapChr2K(4, d); break;
            case 5: latch::MapChr2K(6, d); break;
            case 6: SetPrgBank8K(4, d); break;
            case 7: SetPrgBank8K(5, d); break;
            }
        }
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override { b.bytes[0] = r.command; }
    void LoadState(const MapperStateBlock& b) override { r.command = b.bytes[0]; }
};

Mapper* CreateMapper076(NES* nes) { return NewBoard<Mapper076>(nes); }
