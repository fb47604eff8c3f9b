// Board 194: the program runs from the last 32 KB; the latch pages 8 KB of
// PRG-ROM into $6000-$7FFF.
#include "mappers/latch_board.h"

class Mapper194 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override { SetPrgBank32K(std::max(MemoryMap::prgBanks32K - 1, 0)); }

    void WriteRomSpace(uint16_t, uint8_t d) override { SetPrgBank8K(3, d); }
};

Mapper* CreateMapper194(NES* nes) { return NewBoard<Mapper194>(nes); }
