// Board 067: a 16 KB PRG bank at $8000, four 2 KB CHR banks and a 16-bit
// down-counter of CPU cycles that the game loads high byte first through one
// register.
#include <cstdint>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/latch_board.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"

namespace {

constexpr uint16_t kMask = 0xF800;
constexpr uint32_t kRenderMethod1 = 0x7F2A04BF;

// State block: 0 enabled, 1 fired, 2 toggle, 3-6 counter.
constexpr int kEnabledByte = 0, kFiredByte = 1, kToggleByte = 2, kCounterBytes = 3;

}  // namespace

class Mapper067 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t enabled;
        uint8_t fired;   // 0xFF once the IRQ has fired, until $C800 or $D800
        uint8_t toggle;  // the next $C800 write: 0 the high byte, 1 the low byte
        int32_t counter;
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        latch::MapPrgFirstAndLast();
        latch::MapChr4K(0, 0);
        latch::MapChr4K(4, MemoryMap::chrBanks4K - 1);
        if (owner->rom->gameCrc == kRenderMethod1) owner->renderMethod = 1;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        switch (a & kMask) {
        case 0x8800:
        case 0x9800:
        case 0xA800:
        case 0xB800:
            latch::MapChr2K(((a & kMask) - 0x8800) >> 11, d);
            break;
        case 0xC800:
            r.fired = 0;
            if (r.toggle)
                r.counter = (r.counter & ~0xFF) | d;
            else
                r.counter = (r.counter & ~0xFF00) | d << 8;
            r.toggle ^= 1;
            owner->cpu->ClearIrq(kIrqMapper);
            break;
        case 0xD800:
            r.fired = 0;
            r.toggle = 0;
            r.enabled = d & 0x10;
            owner->cpu->ClearIrq(kIrqMapper);
            break;
        case 0xE800:
            SetMirroringValue(d);
            break;
        case 0xF800:
            SetPrgBank16K(4, d);
            break;
        default:
            break;
        }
    }

    void OnCpuCycles(int cycles) override {
        if (!r.enabled) return;
        r.counter -= cycles;
        if (r.counter > 0) return;
        r.enabled = 0;
        r.fired = 0xFF;
        r.counter = 0xFFFF;
        owner->cpu->RaiseIrq(kIrqMapper);
    }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        b.bytes[kEnabledByte] = r.enabled;
        b.bytes[kFiredByte] = r.fired;
        b.bytes[kToggleByte] = r.toggle;
        b.Put32(kCounterBytes, static_cast<uint32_t>(r.counter));
    }

    void LoadState(const MapperStateBlock& b) override {
        r.enabled = b.bytes[kEnabledByte];
        r.fired = b.bytes[kFiredByte];
        r.toggle = b.bytes[kToggleByte] & 1;
        // The counter stays within 0..0xFFFF while it runs.
        r.counter = b.GetCount(kCounterBytes, 1 << 16);
    }
};

Mapper* CreateMapper067(NES* nes) { return NewBoard<Mapper067>(nes); }
