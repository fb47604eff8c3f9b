// Board 251: a multi-game cartridge on MMC3-like bank registers without
// mirroring or counter; four outer registers, written in turn at $6000 while
// $A001 bit 7 allows it, give a PRG base and mask and a CHR base and mask.
#include <algorithm>
#include <cstdint>

#include "core/memory_map.h"
#include "core/nes.h"
#include "mappers/latch_board.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/mmc3_core.h"

class Mapper251 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t reg[8];     // by bank-select index: 0-5 CHR, 6 and 7 PRG
        uint8_t bankSelect;
        uint8_t outerWrites;  // 1: $6000 writes the outer registers
        uint8_t outerIndex;   // 0-3
        uint8_t outer[4];     // 0 unused, 1 base, 2 CHR mask, 3 PRG mask (inverted)
    };
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        SetMirroring(kMirrorVertical);
        r = Regs{};
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        switch (mmc3::PortOf(a)) {
        case mmc3::kBankSelect:
            r.bankSelect = d;
            Apply();
            break;
        case mmc3::kBankData:
            r.reg[r.bankSelect & 7] = d;
            Apply();
            break;
        case mmc3::kRamProtect:
            r.outerWrites = d >> 7;
            if (r.outerWrites) r.outerIndex = 0;
            break;
        }
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        // Nothing reaches the cartridge RAM.
        if (mmc3::PortOf(a) != 0x6000 || !r.outerWrites) return;
        r.outer[r.outerIndex] = d;
        // The banks change once all four are written.
        r.outerIndex = (r.outerIndex + 1) & 3;
        if (r.outerIndex == 0) Apply();
    }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        std::copy(r.reg, r.reg + 8, b.bytes);
        b.bytes[8] = r.bankSelect;
        b.bytes[9] = r.outerWrites;
        b.bytes[10] = r.outerIndex;
        std::copy(r.outer, r.outer + 4, b.bytes + 11);
    }

    void LoadState(const MapperStateBlock& b) override {
        std::copy(b.bytes, b.bytes + 8, r.reg);
        r.bankSelect = b.bytes[8];
        r.outerWrites = b.bytes[9];
        r.outerIndex = b.bytes[10] & 3;
        std::copy(b.bytes + 11, b.bytes + 15, r.outer);
    }

private:
    void Apply() {
        const int32_t base = r.outer[1];
        const int32_t prgMask = ~r.outer[3] & 0x3F;
        const int32_t last = prgMask | base;
        // The fixed page below the last is n - 1 masked, not n - 2.
        const int32_t second = (MemoryMap::prgBanks8K - 1) & last;
        mmc3::MapPrg(mmc3::ArrangePrg(r.bankSelect, (r.reg[6] & prgMask) | base,
                                      (r.reg[7] & prgMask) | base, second, last));

        const int32_t chrBase = r.outer[1] * 16;
        const int32_t chrMask = r.outer[2] * 16 + 15;
        int32_t v[6];
        for (int i = 0; i < 6; i++) v[i] = (r.reg[i] | chrBase) & chrMask;
        mmc3::MapChrRom(mmc3::ArrangeChr(
            r.bankSelect, {{v[0], v[0] + 1, v[1], v[1] + 1, v[2], v[3], v[4], v[5]}}));
    }
};

Mapper* CreateMapper251(NES* nes) { return NewBoard<Mapper251>(nes); }
