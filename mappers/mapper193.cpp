// Board 193: four registers at $6000-$6003 for three CHR banks and the
// 32 KB PRG bank.
#include "mappers/register_file.h"

class Mapper193 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        SetPrgBank32K(MemoryMap::prgBanks32K - 1);
        latch::MapChr8K(0);
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        switch (a) {
        case 0x6000: {
            const int32_t s = (d >> 1) & 0x7E;
            latch::MapChr2K(0, s);
            latch::MapChr2K(2, s + 1);
            break;
        }
        case 0x6001: latch::MapChr2K(4, d >> 1); break;
        case 0x6002: latch::MapChr2K(6, d >> 1); break;
        case 0x6003: SetPrgBank32K(d); break;
        }
    }
};

Mapper* CreateMapper193(NES* nes) { return NewBoard<Mapper193>(nes); }
