// Board 246: eight registers at $6000-$6007 (four 8 KB PRG, four 2 KB CHR);
// the rest of $6000-$7FFF is RAM.
#include "mappers/register_file.h"

class Mapper246 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override { latch::MapPrgFirstAndLast(); }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (a >= 0x6000 && a <= 0x6003) {
            SetPrgBank8K(4 + (a - 0x6000), d);
        } else if (a >= 0x6004 && a <= 0x6007) {
            latch::MapChr2K((a - 0x6004) * 2, d);
        } else if (a >= 0x6008) {
            regfile::StoreCartByte(a, d);
        }
    }
};

Mapper* CreateMapper246(NES* nes) { return NewBoard<Mapper246>(nes); }
