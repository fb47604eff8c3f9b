// Board 165: the eight-register switcher's PRG with 4 KB CHR banks chosen by
// one latch that fetches of tiles $FD and $FE from $1000-$1FFF flip; a CHR
// value of 0 shows the 4 KB of CHR-RAM instead of ROM.
#include <cstdint>

#include "core/memory_map.h"
#include "core/nes.h"
#include "core/ppu.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/mmc3_core.h"

namespace {

constexpr uint8_t kFd = 0xFD;
constexpr uint8_t kFe = 0xFE;

}  // namespace

class Mapper165 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        mmc3::Registers regs;  // the $8000-$A001 copies, R6 and R7 are used
        uint8_t chrLowFd;      // 1 KB bank numbers, multiples of 4
        uint8_t chrLowFe;
        uint8_t chrHighFd;
        uint8_t chrHighFe;
        uint8_t latch;
    };
    Regs r;

    void Reset() override {
        r.regs.PowerOn();
        r.chrLowFd = r.chrLowFe = 0;
        r.chrHighFd = r.chrHighFe = 4;
        r.latch = kFd;
        ApplyPrg();
        ApplyChr();
        owner->ppu->chrLatchMode = 1;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        // $C000-$FFFF: no counter.
        switch (mmc3::PortOf(a)) {
        case mmc3::kBankSelect:
            r.regs.bankSelect = d;
            ApplyPrg();
            ApplyChr();
            break;
        case mmc3::kBankData:
            r.regs.bankData = d;
            WriteBankData(r.regs.bankSelect & 7, d);
            break;
        case mmc3::kMirroring:
            r.regs.mirroring = d;
            SetMirroring((d & 1) ? kMirrorHorizontal : kMirrorVertical);
            break;
        case mmc3::kRamProtect:
            r.regs.ramProtect = d;
            break;
        }
    }

    void OnChrFetch(uint16_t addr) override {
        // Only the upper table's tiles flip it, and every such fetch maps.
        switch (addr & 0x1FF0) {
        case 0x1FD0: r.latch = kFd; ApplyChr(); break;
        case 0x1FE0: r.latch = kFe; ApplyChr(); break;
        }
    }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        const uint8_t head[4] = {r.regs.bankSelect, r.regs.bankData, r.regs.mirroring,
                                 r.regs.ramProtect};
        for (int i = 0; i < 4; i++) b.bytes[i] = head[i];
        const uint8_t tail[7] = {r.regs.prg6, r.regs.prg7, r.chrLowFd,  r.chrLowFe,
                                 r.chrHighFd, r.chrHighFe, r.latch};
        for (int i = 0; i < 7; i++) b.bytes[8 + i] = tail[i];
    }

    void LoadState(const MapperStateBlock& b) override {
        const uint8_t* copies = b.bytes;
        r.regs.bankSelect = copies[0];
        r.regs.bankData = copies[1];
        r.regs.mirroring = copies[2];
        r.regs.ramProtect = copies[3];
        uint8_t* const tail[7] = {&r.regs.prg6, &r.regs.prg7, &r.chrLowFd, &r.chrLowFe,
                                  &r.chrHighFd, &r.chrHighFe, &r.latch};
        for (int i = 0; i < 7; i++) *tail[i] = b.bytes[8 + i];
    }

private:
    void WriteBankData(int index, uint8_t d) {
        // Each CHR register shows at once only while the latch selects it.
        switch (index) {
        case 0: r.chrLowFd = d & 0xFC; if (r.latch == kFd) ApplyChr(); break;
        case 1: r.chrLowFe = d & 0xFC; if (r.latch == kFe) ApplyChr(); break;
        case 2: r.chrHighFd = d & 0xFC; if (r.latch == kFd) ApplyChr(); break;
        case 4: r.chrHighFe = d & 0xFC; if (r.latch == kFe) ApplyChr(); break;
        case 6: r.regs.prg6 = d; ApplyPrg(); break;
        case 7: r.regs.prg7 = d; ApplyPrg(); break;
        }
    }

    // The arrangement bit of the bank select is not wired.
    void ApplyPrg() {
        const int32_t n = MemoryMap::prgBanks8K;
        mmc3::MapPrg(mmc3::ArrangePrg(0, r.regs.prg6, r.regs.prg7, n - 2, n - 1));
    }

    static void MapHalf(int page, uint8_t value) {
        if (value == 0)
            SetChrRamBank4K(page, 0);
        else if (mmc3::HasChrRom())
            SetChrRomBank4K(page, value >> 2);
    }

    void ApplyChr() {
        MapHalf(0, r.latch == kFd ? r.chrLowFd : r.chrLowFe);
        MapHalf(4, r.latch == kFd ? r.chrHighFd : r.chrHighFe);
    }
};

Mapper* CreateMapper165(NES* nes) { return NewBoard<Mapper165>(nes); }
