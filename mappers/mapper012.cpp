// Board 012: the eight-register switcher with two CHR outer banks, one for
// each pattern table, chosen through $4101-$5FFF. The cartridge answers every
// read of $4100-$7FFF with 1, its work RAM included, and raises its counter's
// IRQ only while the latch is non-zero.
#include <cstdint>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/mmc3_core.h"

class Mapper012 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint32_t chrOuterLow;   // added to the banks of pattern pages 0-3
        uint32_t chrOuterHigh;  // ... and of pages 4-7
        mmc3::Registers regs;
        mmc3::IrqCounter irq;
    };
    Regs r;

    void Reset() override {
        r.regs.PowerOn();
        r.chrOuterLow = r.chrOuterHigh = 0;
        mmc3::ApplyPrg(r.regs);
        ApplyChr();
        r.irq.PowerOn();
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        const uint16_t port = mmc3::PortOf(a);
        const int change = mmc3::WriteRegister(r.regs, port, d);
        if (change & mmc3::kChangePrg) mmc3::ApplyPrg(r.regs);
        if (change & mmc3::kChangeChr) ApplyChr();
        if (port == mmc3::kMirroring) mmc3::WriteMirroring(*owner->rom, d);
        r.irq.WritePort(port, d, owner->currentLine, *owner->cpu);
    }

    uint8_t ReadCartSpace(uint16_t) override { return 1; }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (a >= 0x4101 && a < 0x6000) {
            r.chrOuterLow = (d & 0x01) * 256u;
            r.chrOuterHigh = (d & 0x10) * 16u;
            ApplyChr();
            return;
        }
        Mapper::WriteCartSpace(a, d);
    }

    void OnScanline(int line) override {
        // A latch of 0 reloads and counts on, but never interrupts.
        if (r.irq.CountLine(line) && r.irq.enable && r.irq.latch) {
            r.irq.raised = 0xFF;
            owner->cpu->RaiseIrq(kIrqMapper);
        }
    }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        r.regs.Save(b, 0);
        r.irq.Save(b, kIrqOffset);
        b.Put32(kOuterOffset, r.chrOuterLow);
        b.Put32(kOuterOffset + 4, r.chrOuterHigh);
    }

    void LoadState(const MapperStateBlock& b) override {
        r.regs.Load(b, 0);
        r.irq.Load(b, kIrqOffset);
        // Each is 0 or 256 while the game runs; a block from a file can hold
        // any value, and one near the top would overflow the CHR banks' sum.
        r.chrOuterLow = b.Get32(kOuterOffset) & 0x100;
        r.chrOuterHigh = b.Get32(kOuterOffset + 4) & 0x100;
    }

private:
    static constexpr int kIrqOffset = mmc3::Registers::kStateBytes;
    static constexpr int kOuterOffset = kIrqOffset + mmc3::IrqCounter::kStateBytes;

    void ApplyChr() {
        mmc3::ChrBanks c = mmc3::ChrArrangement(r.regs);
        if (!mmc3::HasChrRom()) {
            mmc3::MapChr(c);
            return;
        }
        for (int i = 0; i < 8; i++) c.bank[i] += static_cast<int32_t>(i < 4 ? r.chrOuterLow : r.chrOuterHigh);
        mmc3::MapChrRom(c);
    }
};

Mapper* CreateMapper012(NES* nes) { return NewBoard<Mapper012>(nes); }
