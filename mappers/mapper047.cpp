// Board 047: two games of 128 KB PRG and 128 KB CHR each on the
// eight-register switcher; a write to $6000 picks the game.
#include <cstdint>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/mmc3_blocks.h"
#include "mappers/mmc3_core.h"

class Mapper047 final : public Mapper {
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
        // This board switches even on a four-screen image.
        if (port == mmc3::kMirroring) SetMirroring((d & 1) ? kMirrorHorizontal : kMirrorVertical);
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
        const int32_t o = r.block * 8;
        // On the cartridge wired with bits 1-2, blocks other than 2 end at
        // their banks 6 and 7.
        const bool shortBlock = r.gameFlag && r.block != 2;
        mmc3::MapPrg(mmc3::ArrangePrg(r.regs.bankSelect, r.regs.prg6 + o, r.regs.prg7 + o,
                                      o + (shortBlock ? 6 : 14), o + (shortBlock ? 7 : 15)));
        mmc3::ChrBanks c = mmc3::ChrArrangement(r.regs);
        for (int32_t& v : c.bank) v += (r.block & 2) * 64;
        mmc3::MapChrRom(c);
    }
};

Mapper* CreateMapper047(NES* nes) { return NewBoard<Mapper047>(nes); }
