// Board 023 (VRC2 and VRC4, several wirings on one board number): 8 KB PRG
// banks at $8000 (or $C000) and $A000, eight 1 KB CHR banks written a nibble
// at a time, and the scanline-length interrupt counter. Most cartridges
// decode the full address; three games are wired through A2 and A3 only.
#include <cstdint>

#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/latch_board.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/vrc.h"

namespace {

constexpr uint16_t kFullMask = 0xFFFF;
constexpr uint16_t kA2A3Mask = 0xF00C;

constexpr vrc::Wiring kWiring = {
    vrc::At(0x0, 0x4, 0x8, 0xC),  // $8000
    vrc::At(0x0),                 // $9000 mirroring
    vrc::At(0x8),                 // swap
    vrc::At(0x0, 0x4, 0x8, 0xC),  // $A000
    {vrc::At(0x0), vrc::At(0x1, 0x4), vrc::At(0x2, 0x8), vrc::At(0x3, 0xC)},
    {vrc::At(0x0), vrc::At(0x4), vrc::At(0x8), vrc::At(0xC)},
};

constexpr vrc::IrqWiring kIrqWiring = {vrc::kThirds341, true, false, true};

// State block: 0-7 CHR registers, 8 swap, then the counter. The address
// mask is not saved: Reset sets it again for the same game.
constexpr int kSwapByte = 8;

struct GameRow {
    uint32_t crc;
    uint16_t mask;
    int8_t renderMethod;  // -1: keep
};
constexpr GameRow kGames[] = {
    {0x93794634, kA2A3Mask, 1},
    {0xC7829DAE, kA2A3Mask, 1},
    {0xF82DC02F, kA2A3Mask, 1},
    {0xDD53C4AE, kFullMask, 0},
};

}  // namespace

class Mapper023 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        vrc::Vrc4Core core;
        uint8_t swap;
        uint16_t mask;
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        r.core.PowerOn();
        r.core.irq.control = 1;
        r.mask = kFullMask;
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
        if (const GameRow* game = FindGameRow(kGames, owner->rom->gameCrc)) {
            r.mask = game->mask;
            if (game->renderMethod >= 0) owner->renderMethod = game->renderMethod;
        }
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        const vrc::Register reg = vrc::Decode(kWiring, a & r.mask);
        switch (reg.op) {
        case vrc::kPrg0:
            SetPrgBank8K(r.swap ? 6 : 4, d);
            break;
        case vrc::kSwap:
            r.swap = d & 2;
            break;
        case vrc::kPrg1:
            SetPrgBank8K(5, d);
            break;
        case vrc::kMirroring:
            // 0xFF leaves the mirroring alone.
            if (d != 0xFF) r.core.Write(kIrqWiring, reg, d, *owner->cpu);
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

Mapper* CreateMapper023(NES* nes) { return NewBoard<Mapper023>(nes); }
