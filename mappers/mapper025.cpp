// Board 025 (VRC2 and VRC4 wired through A0-A3 in the other order): 8 KB PRG
// banks at $8000 and $A000 with a swap of $8000 and $C000, eight 1 KB CHR
// banks written a nibble at a time, and the scanline-length interrupt
// counter.
#include <cstdint>
#include <utility>

#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/latch_board.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/vrc.h"

namespace {

constexpr uint16_t kMask = 0xF00F;

constexpr vrc::Wiring kWiring = {
    vrc::kWholeGroup,        // $8000-$8FFF
    vrc::At(0x0),            // $9000 mirroring
    vrc::At(0x1, 0x4),       // swap
    vrc::kWholeGroup,        // $A000-$AFFF
    {vrc::At(0x0), vrc::At(0x2, 0x8), vrc::At(0x1, 0x4), vrc::At(0x3, 0xC)},
    {vrc::At(0x0), vrc::At(0x2, 0x8), vrc::At(0x1, 0x4), vrc::At(0x3, 0xC)},
};

constexpr vrc::IrqWiring kIrqWiring = {vrc::kThirds341, true, false, true};

// State block: 0-7 CHR registers, 8 the $8000 register, 9 the $C000
// register, 10 swap, then the counter (byte 12 stays 0).
constexpr int kPrg8000Byte = 8, kPrgC000Byte = 9, kSwapByte = 10;
constexpr vrc::IrqLayout kIrqLayout = {11, 14, 13, 15};

struct GameRow {
    uint32_t crc;
    int renderMethod;
};
constexpr GameRow kGames[] = {
    {0x0BBD85FF, 1},
    {0xA2E68DA8, 4},
    {0xEA74C587, 4},
};

}  // namespace

class Mapper025 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        vrc::Vrc4Core core;
        uint8_t prg8000;  // the bank at $8000
        uint8_t prgC000;  // the bank at $C000
        uint8_t swap;
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        const int32_t last = MemoryMap::prgBanks8K - 1;
        r.prgC000 = static_cast<uint8_t>(last - 1);
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
        if (const GameRow* game = FindGameRow(kGames, owner->rom->gameCrc))
            owner->renderMethod = game->renderMethod;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        const vrc::Register reg = vrc::Decode(kWiring, a & kMask);
        switch (reg.op) {
        case vrc::kPrg0:
            if (r.swap & 2) {
                r.prgC000 = d;
                SetPrgBank8K(6, d);
            } else {
                r.prg8000 = d;
                SetPrgBank8K(4, d);
            }
            break;
        case vrc::kSwap:
            // Turning the swap on or off exchanges the two banks at once.
            if ((d & 2) != (r.swap & 2)) {
                std::swap(r.prg8000, r.prgC000);
                SetPrgBank8K(4, r.prg8000);
                SetPrgBank8K(6, r.prgC000);
            }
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
        r.core.Save(b, kIrqLayout);
        b.bytes[kPrg8000Byte] = r.prg8000;
        b.bytes[kPrgC000Byte] = r.prgC000;
        b.bytes[kSwapByte] = r.swap;
    }

    void LoadState(const MapperStateBlock& b) override {
        r.core.Load(b, kIrqLayout);
        r.prg8000 = b.bytes[kPrg8000Byte];
        r.prgC000 = b.bytes[kPrgC000Byte];
        r.swap = b.bytes[kSwapByte];
    }
};

Mapper* CreateMapper025(NES* nes) { return NewBoard<Mapper025>(nes); }
