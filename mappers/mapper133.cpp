// Board 133: one register at $4120; every cartridge-space write also lands
// in the memory behind it.
#include "mappers/register_file.h"

class Mapper133 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        SetPrgBank32K(0);
        latch::MapChr8K(0);
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (a == 0x4120) {
            SetPrgBank32K((d >> 2) & 1);
            latch::MapChr8K(d & 3);
        }
        regfile::StoreCartByte(a, d);
    }
};

Mapper* CreateMapper133(NES* nes) { return NewBoard<Mapper133>(nes); }
