// Board 118: the eight-register switcher without the mirroring registers:
// bit 7 of the value written to the CHR register that covers pattern address
// $0000 picks the single name table.
#include <cstdint>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/mmc3_core.h"

class Mapper118 final : public Mapper {
public:
    using Mapper::Mapper;
    using Regs = mmc3::CounterBoard;
    Regs r;

    void Reset() override {
        r.regs.PowerOnChrRomOnly();
        mmc3::Apply(r.regs, mmc3::kChangeAll, mmc3::kChrRomOnly);
        r.irq = {};
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        const uint16_t port = mmc3::PortOf(a);
        if (port == mmc3::kMirroring || port == mmc3::kRamProtect) return;
        if (port == mmc3::kBankData) {
            // R0 in the first arrangement, R2 in the second.
            const int index = r.regs.bankSelect & 7;
            if (index == ((r.regs.bankSelect & 0x80) ? 2 : 0))
                SetMirroring((d & 0x80) ? kMirrorSingleLow : kMirrorSingleHigh);
            if (index < 6 && !mmc3::HasChrRom()) {
                r.regs.bankData = d;
                return;
            }
        }
        mmc3::WriteAndApply(r.regs, port, d, mmc3::kChrRomOnly);
        r.irq.WritePort(port, d, *owner->cpu);
    }

    void OnScanline(int line) override { r.irq.Clock(mmc3::kSchemeB, line, *owner->cpu); }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override { r.Save(b); }
    void LoadState(const MapperStateBlock& b) override { r.Load(b); }
};

Mapper* CreateMapper118(NES* nes) { return NewBoard<Mapper118>(nes); }
