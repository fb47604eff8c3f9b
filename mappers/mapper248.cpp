// Board 248: the eight-register switcher where any write to $4100-$7FFF
// also maps a 16 KB bank at $8000, and the counter always runs from 0xBE.
#include <cstdint>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/mmc3_core.h"

namespace {

// Passes ROM-space writes to the shared MMC3 register code, then handles mirroring and two counter
// ports itself. Those two ports stop or start the counter, which OnScanline clocks, and load this
// constant instead of the written byte. Cartridge-space writes map PRG directly, without recording
// the bank in r.regs.
constexpr uint8_t kCounterStart = 0xBE;

}  // namespace

class Mapper248 final : public Mapper {
public:
    using Mapper::Mapper;
    using Regs = mmc3::CounterBoard;
    Regs r;

    void Reset() override {
        r.regs.PowerOn();
        mmc3::Apply(r.regs, mmc3::kChangeAll, mmc3::kChrRomOnly);
        r.irq = {};
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        const uint16_t port = mmc3::PortOf(a);
        // Returning here keeps these three ports away from both the registers and the counter; the
        // latch and reload ports below do the disabling and enabling.
        if (port == mmc3::kRamProtect || port == mmc3::kIrqDisable || port == mmc3::kIrqEnable) return;
        mmc3::WriteAndApply(r.regs, port, d, mmc3::kChrRomOnly);
        switch (port) {
        case mmc3::kMirroring:
            mmc3::WriteMirroring(*owner->rom, d);
            break;
        case mmc3::kIrqLatch:
            r.irq.enable = 0;
            r.irq.counter = r.irq.latch = kCounterStart;
            owner->cpu->ClearIrq(kIrqMapper);
            break;
        case mmc3::kIrqReload:
            r.irq.enable = 1;
            r.irq.counter = r.irq.latch = kCounterStart;
            break;
        }
    }

    void WriteCartSpace(uint16_t, uint8_t d) override {
        // Nothing reaches the cartridge RAM.
        const int32_t n = MemoryMap::prgBanks8K;
        // With d = 3 and n = 32, banks 6 and 7 go to $8000-$BFFF and the last two, 30 and 31, to
        // $C000-$FFFF.
        SetPrgBanks8x4(2 * d, 2 * d + 1, n - 2, n - 1);
    }

    void OnScanline(int line) override { r.irq.Clock(mmc3::kSchemeB, line, *owner->cpu); }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override { r.Save(b); }
    void LoadState(const MapperStateBlock& b) override { r.Load(b); }
};

Mapper* CreateMapper248(NES* nes) { return NewBoard<Mapper248>(nes); }
