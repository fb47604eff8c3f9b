// Board 198: the eight-register switcher without a counter, with large R6
// values folded back and 4 KB of RAM of its own at $6000-$7FFF (mirrored
// once); $4100-$5FFF reach the memory behind CPU page 2.
#include <cstdint>

#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/mmc3_core.h"

class Mapper198 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        mmc3::Registers regs;
        // Not cleared by a reset, not battery-backed, not in the state block.
        uint8_t ram[4096];
    };
    Regs r;

    void Reset() override {
        // $4100-$5FFF store into the spare bank behind CPU page 2.
        MarkRamLive(MemoryMap::dummyBank, sizeof MemoryMap::dummyBank);
        r.regs.PowerOn();
        mmc3::Apply(r.regs, mmc3::kChangeAll, mmc3::kChrRomOnly);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        const uint16_t port = mmc3::PortOf(a);
        const int change = mmc3::WriteRegister(r.regs, port, d);
        // R6 values from 0x50 up keep only bits 0-3 and 6.
        if (port == mmc3::kBankData && (r.regs.bankSelect & 7) == 6 && d >= 0x50) r.regs.prg6 = d & 0x4F;
        mmc3::Apply(r.regs, change, mmc3::kChrRomOnly);
        if (port == mmc3::kMirroring) mmc3::WriteMirroring(*owner->rom, d);
    }

    uint8_t ReadCartSpace(uint16_t a) override {
        if (a >= 0x6000) return r.ram[a & 0x0FFF];
        return MemoryMap::cpuPages[2][a & 0x1FFF];
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (a >= 0x6000)
            r.ram[a & 0x0FFF] = d;
        else
            MemoryMap::cpuPages[2][a & 0x1FFF] = d;
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override { r.regs.Save(b, 0); }
    void LoadState(const MapperStateBlock& b) override { r.regs.Load(b, 0); }
};

Mapper* CreateMapper198(NES* nes) { return NewBoard<Mapper198>(nes); }
