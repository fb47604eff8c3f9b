// Board 252: a VRC4-like board with two switchable 8 KB PRG banks, eight
// 1 KB CHR banks written a nibble at a time, and the scanline-length
// counter, which acknowledges itself when it fires.
#include <cstdint>

#include "core/memory_map.h"
#include "core/nes.h"
#include "mappers/latch_board.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/vrc.h"

namespace {

constexpr uint16_t kMask = 0xF00C;

constexpr vrc::Wiring kWiring = {
    vrc::kWholeGroup,  // $8000-$8FFF
    vrc::kNowhere,     // no mirroring register
    vrc::kNowhere,     // no swap
    vrc::kWholeGroup,  // $A000-$AFFF
    {vrc::At(0x0), vrc::At(0x4), vrc::At(0x8), vrc::At(0xC)},
    {vrc::At(0x0), vrc::At(0x4), vrc::At(0x8), vrc::At(0xC)},
};

constexpr vrc::IrqWiring kIrqWiring = {vrc::kUp114, false, false, false};

// State block: 0-7 CHR registers, 8 the spare byte, then the counter (the
// fired flag is not saved).
constexpr int kSpareByte = 8;

}  // namespace

class Mapper252 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        vrc::Vrc4Core core;
        uint8_t spare;
        uint8_t fired;  // 0xFF once the counter has fired, until a counter write
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        r.core.PowerOn();
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
        owner->renderMethod = 2;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        const vrc::Register reg = vrc::Decode(kWiring, a & kMask);
        switch (reg.op) {
        case vrc::kPrg0:
            SetPrgBank8K(4, d);
            break;
        case vrc::kPrg1:
            SetPrgBank8K(5, d);
            break;
        case vrc::kLatchLow:
        case vrc::kLatchHigh:
        case vrc::kIrqControl:
        case vrc::kIrqAcknowledge:
            r.fired = 0;
            r.core.Write(kIrqWiring, reg, d, *owner->cpu);
            break;
        default:
            r.core.Write(kIrqWiring, reg, d, *owner->cpu);
            break;
        }
    }

    void OnCpuCycles(int cycles) override {
        if (!r.core.irq.Clock(kIrqWiring, cycles, *owner->cpu)) return;
        r.fired = 0xFF;
        r.core.irq.AcknowledgeControl();
    }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        r.core.Save(b, vrc::kVrc4Layout);
        b.bytes[kSpareByte] = r.spare;
    }

    void LoadState(const MapperStateBlock& b) override {
        r.core.Load(b, vrc::kVrc4Layout);
        r.spare = b.bytes[kSpareByte];
    }
};

Mapper* CreateMapper252(NES* nes) { return NewBoard<Mapper252>(nes); }
