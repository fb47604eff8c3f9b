// Board 119: the eight-register switcher with 8 KB of CHR-RAM beside the
// CHR-ROM: a CHR value with bit 6 set shows CHR-RAM bank (value & 7).
#include <cstdint>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/mmc3_core.h"

class Mapper119 final : public Mapper {
public:
    using Mapper::Mapper;
    using Regs = mmc3::CounterBoard;
    Regs r;

    void Reset() override {
        r.regs.PowerOn();
        mmc3::ApplyPrg(r.regs);
        ApplyChr();
        r.irq = {};
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        const uint16_t port = mmc3::PortOf(a);
        // The CHR registers exist only beside a CHR-ROM; an image without
        // one keeps its 8 KB of CHR-RAM as mapped at power-on.
        if (port == mmc3::kBankData && (r.regs.bankSelect & 7) < 6 && !mmc3::HasChrRom()) {
            r.regs.bankData = d;
            return;
        }
        const int change = mmc3::WriteRegister(r.regs, port, d);
        if (change & mmc3::kChangePrg) mmc3::ApplyPrg(r.regs);
        if (change & mmc3::kChangeChr) ApplyChr();
        if (port == mmc3::kIrqDisable) r.irq.counter = r.irq.latch;
        r.irq.WritePort(port, d, *owner->cpu);
        if (port == mmc3::kMirroring) mmc3::WriteMirroring(*owner->rom, d);
    }

    void OnScanline(int line) override { r.irq.Clock(mmc3::kSchemeB, line, *owner->cpu); }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override { r.Save(b); }
    void LoadState(const MapperStateBlock& b) override { r.Load(b); }

private:
    void ApplyChr() {
        if (!mmc3::HasChrRom()) return;
        const mmc3::ChrBanks c = mmc3::ChrArrangement(r.regs);
        for (int page = 0; page < 8; page++) {
            if (c.bank[page] & 0x40)
                SetChrRamBank1K(page, c.bank[page] & 7);
            else
                SetChrRomBank1K(page, c.bank[page]);
        }
    }
};

Mapper* CreateMapper119(NES* nes) { return NewBoard<Mapper119>(nes); }
