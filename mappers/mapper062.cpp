// Board 062: three registers selected by the address's high byte, each
// taking an 8 KB bank number from the data.
#include "mappers/multicart.h"

class Mapper062 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        SetPrgBank32K(0);
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        switch (a & 0xFF00) {
        case 0x8100:
            SetPrgBank8K(4, d);
            SetPrgBank8K(5, d + 1);
            break;
        case 0x8500:
            SetPrgBank8K(4, d);
            break;
        case 0x8700:
            SetPrgBank8K(5, d);
            break;
        }
    }
};

Mapper* CreateMapper062(NES* nes) { return NewBoard<Mapper062>(nes); }
