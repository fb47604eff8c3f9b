// Board 254: the eight-register switcher whose work RAM reads back with bit
// 0 inverted until the game has written the bank select once.
#include <cstdint>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/mmc3_core.h"

class Mapper254 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        mmc3::Registers regs;
        mmc3::LineCounter irq;
        uint8_t open;  // set by the first $8000 write
    };
    Regs r;

    void Reset() override {
        r.regs.PowerOn();
        mmc3::Apply(r.regs, mmc3::kChangeAll, mmc3::kChrRomOrRam);
        r.irq = {};
        r.open = 0;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        const uint16_t port = mmc3::PortOf(a);
        mmc3::WriteAndApply(r.regs, port, d, mmc3::kChrRomOrRam);
        if (port == mmc3::kBankSelect) r.open = 1;
        if (port == mmc3::kMirroring) mmc3::WriteMirroring(*owner->rom, d);
        r.irq.WritePortAcknowledging(port, d, *owner->cpu);
    }

    uint8_t ReadCartSpace(uint16_t a) override {
        const uint8_t v = Mapper::ReadCartSpace(a);
        return a >= 0x6000 && !r.open ? v ^ 1 : v;
    }

    void OnScanline(int line) override { r.irq.Clock(mmc3::kSchemeC, line, *owner->cpu); }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        mmc3::SaveRegistersAndCounter(b, r.regs, r.irq, true);
        // Kept after the counter: a state loaded with the flag clear would
        // read the work RAM inverted until the next $8000 write.
        b.bytes[kOpen] = r.open;
    }

    void LoadState(const MapperStateBlock& b) override {
        mmc3::LoadRegistersAndCounter(b, r.regs, r.irq, true);
        r.open = b.bytes[kOpen];
    }

private:
    static constexpr int kOpen = 20;
};

Mapper* CreateMapper254(NES* nes) { return NewBoard<Mapper254>(nes); }
