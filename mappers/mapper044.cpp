// Board 044: a multi-game cartridge of seven blocks on the eight-register
// switcher. The block, from $A001 or a write to $6000, masks the PRG and CHR
// banks and adds its offset; block 6 spans twice the size of the others.
#include <cstdint>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/mmc3_blocks.h"
#include "mappers/mmc3_core.h"

// Both bank maps are rebuilt from the registers and the current block in Apply, which masks at
// mapping time and leaves the registers as written. ROM-space writes pass through the shared
// switcher registers and the counter, and Apply follows when WriteRegister returns true. A change
// of block from either port ends in Apply too, so PRG and CHR move together.
class Mapper044 final : public Mapper {
public:
    using Mapper::Mapper;
    using Regs = mmc3::BlockBoard;
    Regs r;

    void Reset() override {
        r.PowerOn(owner->rom->gameCrc);
        Apply();
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        const uint16_t port = mmc3::PortOf(a);
        if (mmc3::WriteRegister(r.regs, port, d)) Apply();
        r.irq.WritePort(port, d, *owner->cpu);
        if (port == mmc3::kMirroring) mmc3::WriteMirroring(*owner->rom, d);
        if (port == mmc3::kRamProtect) {
            // Value 7 also selects block 6, whose 32 PRG banks, 96-127, already cover the 112
            // where another 16-bank block would start.
            r.block = (d & 7) == 7 ? 6 : d & 7;
            Apply();
        }
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (r.WriteCartSpace(a, d)) Apply();
    }

    void OnScanline(int line) override { r.irq.Clock(mmc3::kSchemeA, line, *owner->cpu); }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override { r.Save(b); }
    void LoadState(const MapperStateBlock& b) override { r.Load(b); }

private:
    void Apply() {
        const int32_t b = r.block;
        const bool wide = b == 6;
        const int32_t mask = wide ? 0x1F : 0x0F;
        const int32_t base = b * 16;
        // The fixed pair must be the block's own last two banks: 46 and 47 for block 2, 126 and
        // 127 for block 6.
        mmc3::MapPrg(mmc3::ArrangePrg(r.regs.bankSelect, (r.regs.prg6 & mask) | base,
                                      (r.regs.prg7 & mask) | base, (wide ? 30 : 14) | base,
                                      (wide ? 31 : 15) | base));
        mmc3::ChrBanks c = mmc3::ChrArrangement(r.regs);
        // Block 6 starts at CHR bank 768, whose low eight bits are clear, so the wider mask cannot
        // overlap the base.
        for (int32_t& v : c.bank) v = (v & (wide ? 0xFF : 0x7F)) | (b * 128);
        mmc3::MapChrRom(c);
    }
};

Mapper* CreateMapper044(NES* nes) { return NewBoard<Mapper044>(nes); }
