// Board 151: the VS System's Konami-style board: three PRG registers and two
// 4 KB CHR registers at fixed addresses.
#include "mappers/register_file.h"

class Mapper151 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override { latch::MapPrgFirstAndLast(); }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        switch (a) {
        case 0x8000: SetPrgBank8K(4, d); break;
        case 0xA000: SetPrgBank8K(5, d); break;
        case 0xC000: SetPrgBank8K(6, d); break;
        case 0xE000: latch::MapChr4K(0, d); break;
        case 0xF000: latch::MapChr4K(4, d); break;
        }
    }
};

Mapper* CreateMapper151(NES* nes) { return NewBoard<Mapper151>(nes); }
