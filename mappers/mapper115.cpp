// Board 115: the eight-register switcher with a 32 KB PRG override written
// at $6000 and a CHR outer bit at $6001 (both writes also land in the work
// RAM behind them). Its counter is also enabled by a counter write.
#include <algorithm>
#include <cstdint>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/mmc3_core.h"

class Mapper115 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        mmc3::Registers regs;  // the copies, bank select, R6 and R7
        uint8_t prg4, prg5;    // effective banks of CPU pages 4 and 5
        uint8_t fixed6, fixed7;  // n - 2 and n - 1 as stored at reset
        uint8_t c[8];          // CHR values in register order
        mmc3::LineCounter irq;
        uint8_t prgOverride;   // bit 7: 32 KB bank (bits 0-3) x 2 at $8000
        uint8_t chrOuter;      // bit 0: the upper 256 KB of CHR
    };
    Regs r;

    void Reset() override {
        r.regs.PowerOn();
        r.fixed6 = static_cast<uint8_t>(MemoryMap::prgBanks8K - 2);
        r.fixed7 = static_cast<uint8_t>(MemoryMap::prgBanks8K - 1);
        r.prgOverride = r.chrOuter = 0;
        ApplyPrg();
        if (mmc3::PowerOnChrValues(r.c)) ApplyChr();
        r.irq = {};
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        const uint16_t port = mmc3::PortOf(a);
        const int change = mmc3::WriteRegister(r.regs, port, d);
        if (port == mmc3::kBankData && (r.regs.bankSelect & 7) < 6)
            mmc3::WriteChrValue(r.c, r.regs.bankSelect & 7, d);
        if (change & mmc3::kChangePrg) ApplyPrg();
        if (change & mmc3::kChangeChr) ApplyChr();
        r.irq.WritePort(port, d, *owner->cpu, 0xFF);
        if (port == mmc3::kIrqLatch) r.irq.enable = 0xFF;
        if (port == mmc3::kMirroring) mmc3::WriteMirroring(*owner->rom, d);
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (a == 0x6000) {
            r.prgOverride = d;
            ApplyPrg();
        } else if (a == 0x6001) {
            r.chrOuter = d & 1;
            ApplyChr();
        }
        Mapper::WriteCartSpace(a, d);
    }

    void OnScanline(int line) override { r.irq.Clock(mmc3::kSchemeB, line, *owner->cpu); }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        r.regs.SaveCopies(b, 0);
        const uint8_t prg[4] = {r.prg4, r.prg5, r.fixed6, r.fixed7};
        std::copy(prg, prg + 4, b.bytes + 8);
        std::copy(r.c, r.c + 8, b.bytes + 12);
        r.irq.Save(b, 20, false);
        b.bytes[23] = r.prgOverride;
        b.bytes[24] = r.regs.prg6;
        b.bytes[25] = r.regs.prg7;
        b.bytes[26] = r.chrOuter;
    }

    void LoadState(const MapperStateBlock& b) override {
        r.regs.LoadCopies(b, 0);
        r.prg4 = b.bytes[8];
        r.prg5 = b.bytes[9];
        r.fixed6 = b.bytes[10];
        r.fixed7 = b.bytes[11];
        std::copy(b.bytes + 12, b.bytes + 20, r.c);
        r.irq.Load(b, 20, false);
        r.prgOverride = b.bytes[23];
        r.regs.prg6 = b.bytes[24];
        r.regs.prg7 = b.bytes[25];
        r.chrOuter = b.bytes[26];
    }

private:
    void ApplyPrg() {
        mmc3::PrgBanks p = mmc3::PrgArrangement(r.regs, MemoryMap::prgBanks8K);
        if (r.prgOverride & 0x80) {
            const int32_t first = (r.prgOverride & 0x0F) * 2;
            for (int i = 0; i < 4; i++) p.bank[i] = first + i;
        }
        r.prg4 = static_cast<uint8_t>(p.bank[0]);
        r.prg5 = static_cast<uint8_t>(p.bank[1]);
        mmc3::MapPrg(p);
    }

    void ApplyChr() {
        mmc3::ChrBanks c = mmc3::ArrangeChr(r.regs.bankSelect, mmc3::ChrValues(r.c));
        for (int32_t& v : c.bank) v |= r.chrOuter * 256;
        mmc3::MapChrRom(c);
    }
};

Mapper* CreateMapper115(NES* nes) { return NewBoard<Mapper115>(nes); }
