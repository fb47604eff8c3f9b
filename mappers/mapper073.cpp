// Board 073 (VRC3): one 16 KB PRG bank at $8000 and a 16-bit counter of CPU
// cycles, loaded a nibble at a time, that raises the IRQ when it reaches
// 0xFFFF.
#include <cstdint>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "mappers/latch_board.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"

namespace {

// $8000, $9000, $A000, $B000: bits 0-3, 4-7, 8-11, 12-15 of the counter.
constexpr uint16_t kCounterNibbles[4] = {0x8000, 0x9000, 0xA000, 0xB000};
constexpr uint16_t kEnableReg = 0xC000;
constexpr uint16_t kAcknowledgeReg = 0xD000;
constexpr uint16_t kPrgReg = 0xF000;

// State block: 0 enabled, 1-4 counter.
constexpr int kEnabledByte = 0, kCounterBytes = 1;

}  // namespace

class Mapper073 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t enabled;
        uint32_t counter;
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        latch::MapPrgFirstAndLast();
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        for (int i = 0; i < 4; i++) {
            if (a != kCounterNibbles[i]) continue;
            const int shift = 4 * i;
            r.counter = (r.counter & 0xFFFF & ~(0xFu << shift)) | uint32_t{d & 0xFu} << shift;
            return;
        }
        switch (a) {
        case kEnableReg:
            r.enabled = d & 2;
            owner->cpu->ClearIrq(kIrqMapper);
            break;
        case kAcknowledgeReg:
            owner->cpu->ClearIrq(kIrqMapper);
            break;
        case kPrgReg:
            SetPrgBank16K(4, d);
            break;
        default:
            break;
        }
    }

    void OnCpuCycles(int cycles) override {
        if (!r.enabled) return;
        r.counter += static_cast<uint32_t>(cycles);
        // The counter stops once it has fired, until the game enables it again.
        if (r.counter >= 0xFFFF) {
            r.enabled = 0;
            r.counter &= 0xFFFF;
            owner->cpu->RaiseIrq(kIrqMapper);
        }
    }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        b.bytes[kEnabledByte] = r.enabled;
        b.Put32(kCounterBytes, r.counter);
    }

    void LoadState(const MapperStateBlock& b) override {
        r.enabled = b.bytes[kEnabledByte];
        r.counter = b.Get32(kCounterBytes);
    }
};

Mapper* CreateMapper073(NES* nes) { return NewBoard<Mapper073>(nes); }
