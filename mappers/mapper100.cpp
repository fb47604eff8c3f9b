// Board 100: the eight-register switcher with a bank value per page: bits 6
// and 7 of the bank select, together with its index, pick the pages that
// $8001 writes, and $8000 alone re-applies nothing.
#include <algorithm>
#include <cstdint>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/mmc3_core.h"

namespace {

enum TargetKind : uint8_t { kChrPair, kChrPage, kPrgPage };

// What $8001 writes, by bank select & 0xC7; other selections write nothing.
struct Target {
    uint8_t select;
    uint8_t kind;
    uint8_t page;  // CHR page 0-7 (the first of a pair) or CPU page 4-7
};
constexpr Target kTargets[] = {
    {0x00, kChrPair, 0}, {0x01, kChrPair, 2}, {0x02, kChrPage, 4}, {0x03, kChrPage, 5},
    {0x04, kChrPage, 6}, {0x05, kChrPage, 7}, {0x06, kPrgPage, 4}, {0x07, kPrgPage, 5},
    {0x46, kPrgPage, 6}, {0x47, kPrgPage, 7}, {0x80, kChrPair, 4}, {0x81, kChrPair, 6},
    {0x82, kChrPage, 0}, {0x83, kChrPage, 1}, {0x84, kChrPage, 2}, {0x85, kChrPage, 3},
};

const Target* TargetOf(uint8_t bankSelect) {
    for (const Target& t : kTargets)
        if (t.select == (bankSelect & 0xC7)) return &t;
    return nullptr;
}

}  // namespace

class Mapper100 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t copies[8];  // the last values written to the eight ports
        uint8_t p[4];       // PRG banks of CPU pages 4-7
        uint8_t c[8];       // CHR banks of pattern pages 0-7
        mmc3::LineCounter irq;
    };
    Regs r;

    void Reset() override {
        std::fill(r.copies, r.copies + 8, 0);
        const int32_t n = MemoryMap::prgBanks8K;
        const int32_t p[4] = {0, 1, n - 2, n - 1};
        for (int i = 0; i < 4; i++) r.p[i] = static_cast<uint8_t>(p[i]);
        SetPrgBanks8x4(p[0], p[1], p[2], p[3]);
        if (mmc3::PowerOnChrValues(r.c)) ApplyChr();
        r.irq = {};
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        const uint16_t port = mmc3::PortOf(a);
        r.copies[mmc3::CopyIndex(port)] = d;
        r.irq.WritePort(port, d, *owner->cpu, 0xFF);
        if (port == mmc3::kMirroring) mmc3::WriteMirroring(*owner->rom, d);
        if (port != mmc3::kBankData) return;
        const Target* t = TargetOf(r.copies[0]);
        if (!t) return;
        switch (t->kind) {
        case kPrgPage:
            r.p[t->page - 4] = d;
            SetPrgBanks8x4(r.p[0], r.p[1], r.p[2], r.p[3]);
            break;
        case kChrPair:
            if (!mmc3::HasChrRom()) break;
            r.c[t->page] = d & 0xFE;
            r.c[t->page + 1] = r.c[t->page] + 1;
            ApplyChr();
            break;
        case kChrPage:
            if (!mmc3::HasChrRom()) break;
            r.c[t->page] = d;
            ApplyChr();
            break;
        }
    }

    void OnScanline(int line) override { r.irq.Clock(mmc3::kSchemeB, line, *owner->cpu); }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        std::copy(r.copies, r.copies + 8, b.bytes);
        std::copy(r.p, r.p + 4, b.bytes + 8);
        std::copy(r.c, r.c + 8, b.bytes + 12);
        r.irq.Save(b, 20, false);
    }

    void LoadState(const MapperStateBlock& b) override {
        std::copy(b.bytes, b.bytes + 8, r.copies);
        std::copy(b.bytes + 8, b.bytes + 12, r.p);
        std::copy(b.bytes + 12, b.bytes + 20, r.c);
        r.irq.Load(b, 20, false);
    }

private:
    void ApplyChr() { mmc3::MapChrRom(mmc3::ChrValues(r.c)); }
};

Mapper* CreateMapper100(NES* nes) { return NewBoard<Mapper100>(nes); }
