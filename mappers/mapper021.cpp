// Board 021 (VRC4, two wirings on one board number): 8 KB PRG banks at $8000
// (or $C000) and $A000, eight 1 KB CHR banks written a nibble at a time, and
// the scanline-length interrupt counter. Address lines A1 and A6 reach one
// register-select pin and A2 and A7 the other, so each register answers at
// several addresses.
#include <cstdint>

#include "core/memory_map.h"
#include "core/nes.h"
#include "mappers/latch_board.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/vrc.h"

namespace {

constexpr uint16_t kMask = 0xF0CF;

constexpr vrc::Wiring kWiring = {
    vrc::At(0x00),                  // $8000
    vrc::At(0x00),                  // $9000 mirroring
    vrc::At(0x02, 0x80),            // swap
    vrc::At(0x00),                  // $A000
    {vrc::At(0x00), vrc::At(0x02, 0x40), vrc::At(0x01, 0x04, 0x80), vrc::At(0x03, 0x06, 0xC0)},
    {vrc::At(0x00), vrc::At(0x02, 0x40), vrc::At(0x04, 0x80), vrc::At(0x03, 0x06, 0xC0)},
};

constexpr vrc::IrqWiring kIrqWiring = {vrc::kDown114, false, true, false};

// State block: 0-7 CHR registers, 8 swap, then the counter.
constexpr int kSwapByte = 8;

}  // namespace

class Mapper021 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        vrc::Vrc4Core core;
        uint8_t swap;
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        r.core.PowerOn();
        latch::MapPrgFirstAndLast();
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        const vrc::Register reg = vrc::Decode(kWiring, a & kMask);
        switch (reg.op) {
        case vrc::kPrg0:
            // The swap register moves this bank to $C000 from the next write on.
            SetPrgBank8K((r.swap & 2) ? 6 : 4, d);
            break;
        case vrc::kSwap:
            r.swap = d;
            break;
        case vrc::kPrg1:
            SetPrgBank8K(5, d);
            break;
        default:
            r.core.Write(kIrqWiring, reg, d, *owner->cpu);
            break;
        }
    }

    void OnCpuCycles(int cycles) override { r.core.irq.Clock(kIrqWiring, cycles, *owner->cpu); }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        r.core.Save(b, vrc::kVrc4Layout);
        b.bytes[kSwapByte] = r.swap;
    }

    void LoadState(const MapperStateBlock& b) override {
        r.core.Load(b, vrc::kVrc4Layout);
        r.swap = b.bytes[kSwapByte];
    }
};

Mapper* CreateMapper021(NES* nes) { return NewBoard<Mapper021>(nes); }
