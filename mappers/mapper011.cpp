// Board 011: one latch, 32 KB PRG in the low bits and 8 KB CHR in the high.
#include "mappers/latch_board.h"

class Mapper011 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        SetPrgBank32K(0);
        latch::MapChr8K(0);
        SetMirroring(kMirrorVertical);
    }

    void WriteRomSpace(uint16_t, uint8_t d) override {
        SetPrgBank32K(d);
        latch::MapChr8K(d >> 4);
    }
};

Mapper* CreateMapper011(NES* nes) { return NewBoard<Mapper011>(nes); }
