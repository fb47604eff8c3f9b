// Board 074: the eight-register switcher with 2 KB of CHR-RAM beside the
// CHR-ROM: CHR values 8 and 9 (on one cartridge, every value from 0x80 up)
// show CHR-RAM banks instead of ROM banks.
#include <cstdint>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/mmc3_core.h"

namespace {

// The cartridge whose CHR-RAM answers to every value from 0x80 up.
constexpr uint32_t kHighValuesGame = 0x37AE04A8;

}  // namespace

class Mapper074 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        mmc3::Registers regs;
        mmc3::LineCounter irq;
        uint8_t highValuesRule;  // 1: values >= 0x80 select CHR-RAM, else 8 and 9 do
    };
    Regs r;

    void Reset() override {
        r.regs.PowerOn();
        r.irq = {};
        r.highValuesRule = owner->rom->gameCrc == kHighValuesGame;
        if (r.highValuesRule) owner->renderMethod = 4;
        mmc3::ApplyPrg(r.regs);
        ApplyChr();
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        const uint16_t port = mmc3::PortOf(a);
        const int change = mmc3::WriteRegister(r.regs, port, d);
        if (change & mmc3::kChangePrg) mmc3::ApplyPrg(r.regs);
        if (change & mmc3::kChangeChr) ApplyChr();
        r.irq.WritePort(port, d, *owner->cpu);
        // Every counter write re-arms the counter; only $E000 drops the IRQ.
        if (port >= mmc3::kIrqLatch) r.irq.raised = 0;
        if (port == mmc3::kMirroring) mmc3::WriteMirroring(*owner->rom, d);
    }

    void OnScanline(int line) override { r.irq.Clock(mmc3::kSchemeC, line, *owner->cpu); }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        mmc3::SaveRegistersAndCounter(b, r.regs, r.irq, true);
    }

    void LoadState(const MapperStateBlock& b) override {
        mmc3::LoadRegistersAndCounter(b, r.regs, r.irq, true);
    }

private:
    void ApplyChr() {
        const mmc3::ChrBanks c = mmc3::ChrArrangement(r.regs);
        if (!mmc3::HasChrRom()) {
            mmc3::MapChr(c);
            return;
        }
        for (int page = 0; page < 8; page++) {
            const int32_t v = c.bank[page];
            const bool ram = r.highValuesRule ? v >= 0x80 : (v == 8 || v == 9);
            if (ram)
                SetChrRamBank1K(page, v & 7);
            else
                SetChrRomBank1K(page, v);
        }
    }
};

Mapper* CreateMapper074(NES* nes) { return NewBoard<Mapper074>(nes); }
