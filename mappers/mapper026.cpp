// Board 026 (VRC6 with address lines A0 and A1 crossed): the board 024 chip,
// with its own mirroring values and two more addresses that reach the sound
// chip.
#include <cstdint>

#include "core/apu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/vrc.h"

namespace {

// Uncrosses the two address lines of each ROM-space write, then decodes the result as board 024
// would. Mirroring writes are looked up in a table here, two extra sound addresses go straight to
// the sound queue, and the rest goes to the shared VRC6 code together with the interrupt counter.
// That counter is the only register state held here, so it is all the state block carries.
constexpr uint16_t kMask = 0xF003;
constexpr uint16_t kMirroringReg = 0xB003;

uint16_t CrossA0A1(uint16_t a) {
    // Bits 0 and 1 trade places and the others stay: $9001 becomes $9002, while $9000 and $9003
    // are unchanged.
    return static_cast<uint16_t>((a & ~3) | (a & 1) << 1 | (a & 2) >> 1);
}

// $B003 by data & 0x7F; other values leave the mirroring alone.
struct MirroringRow {
    uint8_t value;
    int mode;
};
constexpr MirroringRow kMirroring[] = {
    {0x20, kMirrorVertical},
    {0x24, kMirrorHorizontal},
    {0x28, kMirrorSingleLow},
    {0x2C, kMirrorSingleHigh},
    {0x08, kMirrorSingleHigh},
};

struct GameRow {
    uint32_t crc;
    int renderMethod;
};
constexpr GameRow kGames[] = {
    {0x30E64D03, 0},
    {0x836CC1AB, 2},
};

}  // namespace

class Mapper026 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        vrc::Irq irq;
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        vrc::PowerOnVrc6(*owner);
        // A game without a row keeps the render method it already had.
        if (const GameRow* game = FindGameRow(kGames, owner->rom->gameCrc))
            owner->renderMethod = game->renderMethod;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        const uint16_t wired = CrossA0A1(a);
        const uint16_t reg = wired & kMask;
        switch (reg) {
        case kMirroringReg:
            // Bit 7 is dropped before the comparison, so 0xA0 matches the 0x20 row and selects
            // vertical mirroring.
            for (const MirroringRow& row : kMirroring)
                if (row.value == (d & 0x7F)) SetMirroring(row.mode);
            break;
        case 0x9003:
        case 0xA003:
            // The queue gets the uncrossed address before masking, so address bits 2-11 are still
            // in it.
            owner->apu->QueueExpansionWrite(wired, d);
            break;
        default:
            vrc::WriteVrc6(r.irq, reg, wired, d, *owner);
            break;
        }
    }

    void OnCpuCycles(int cycles) override { r.irq.Clock(vrc::kVrc6Irq, cycles, *owner->cpu); }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override { r.irq.Save(b, vrc::kVrc6Layout); }
    void LoadState(const MapperStateBlock& b) override { r.irq.Load(b, vrc::kVrc6Layout); }
};

Mapper* CreateMapper026(NES* nes) { return NewBoard<Mapper026>(nes); }
