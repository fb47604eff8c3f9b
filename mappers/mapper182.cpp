// Board 182: MMC3-like banks with the index at $A000, the data at $C000 in
// an order of its own, mirroring at $8001 and a one-shot line counter at
// $E003.
#include <cstdint>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "mappers/latch_board.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/mmc3_core.h"

namespace {

enum TargetKind : uint8_t { kChrPair, kChrPage, kPrgPage };

// What $C000 writes, by the index written at $A000.
struct Target {
    uint8_t kind;
    uint8_t page;  // pattern page (the first of a pair) or CPU page
};
constexpr Target kTargets[8] = {
    {kChrPair, 0}, {kChrPage, 5}, {kChrPair, 2}, {kChrPage, 7},
    {kPrgPage, 4}, {kPrgPage, 5}, {kChrPage, 4}, {kChrPage, 6},
};

}  // namespace

class Mapper182 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t index;
        uint8_t irqEnable;
        uint8_t irqCounter;
    };
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
        r = Regs{};
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        switch (a & 0xF003) {
        case 0x8001:
            SetMirroring((d & 1) ? kMirrorHorizontal : kMirrorVertical);
            break;
        case 0xA000:
            r.index = d & 7;
            break;
        case 0xC000:
            WriteData(d);
            break;
        case 0xE003:
            r.irqEnable = r.irqCounter = d;
            owner->cpu->ClearIrq(kIrqMapper);
            break;
        }
    }

    void OnScanline(int line) override {
        if (!r.irqEnable || !mmc3::IsCountedLine(line)) return;
        if (--r.irqCounter != 0) return;
        r.irqEnable = 0;
        owner->cpu->RaiseIrq(kIrqMapper);
    }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.index;
        b.bytes[1] = r.irqEnable;
        b.bytes[2] = r.irqCounter;
    }

    void LoadState(const MapperStateBlock& b) override {
        r.index = b.bytes[0] & 7;
        r.irqEnable = b.bytes[1];
        r.irqCounter = b.bytes[2];
    }

private:
    void WriteData(uint8_t d) {
        const Target& t = kTargets[r.index & 7];
        if (t.kind == kPrgPage) {
            SetPrgBank8K(t.page, d);
            return;
        }
        // Only the cartridges' CHR-ROM is banked.
        if (!mmc3::HasChrRom()) return;
        if (t.kind == kChrPage) {
            SetChrRomBank1K(t.page, d);
        } else {
            SetChrRomBank1K(t.page, d & 0xFE);
            SetChrRomBank1K(t.page + 1, d | 1);
        }
    }
};

Mapper* CreateMapper182(NES* nes) { return NewBoard<Mapper182>(nes); }
