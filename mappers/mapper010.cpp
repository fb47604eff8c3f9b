// Board 010: 16 KB PRG at $8000 with the last 16 KB fixed, and CHR switched
// by latches that pattern fetches of tiles $FD and $FE flip.
#include <cstdint>

#include "core/memory_map.h"
#include "core/nes.h"
#include "core/ppu.h"
#include "mappers/chr_latch.h"
#include "mappers/latch_board.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"

class Mapper010 final : public Mapper {
public:
    using Mapper::Mapper;
    using Regs = chr_latch::Pair;
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        r.PowerOn();
        owner->ppu->chrLatchMode = 1;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        const uint16_t port = a & 0xF000;
        if (port == 0xA000)
            SetPrgBank16K(4, d);
        else
            r.Write(port, d);
    }

    void OnChrFetch(uint16_t addr) override { r.OnFetch(addr); }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override { r.Save(b); }
    void LoadState(const MapperStateBlock& b) override { r.Load(b); }
};

Mapper* CreateMapper010(NES* nes) { return NewBoard<Mapper010>(nes); }
