// Board 085 (VRC7): three 8 KB PRG banks, eight 1 KB CHR banks (ROM or RAM),
// the scanline-length interrupt counter and the VRC7 FM sound chip. Address
// lines A3, A4 and A5 select the registers inside each 4 KB group; the two
// wirings in use put the second register on A3 or on A4.
#include <cstdint>

#include "core/apu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "mappers/latch_board.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/vrc.h"

namespace {

constexpr uint16_t kMask = 0xF038;

enum Op : uint8_t { kPrg, kSound, kChr, kMirroring, kLatch, kControl, kAcknowledge };
struct Row {
    uint16_t reg;
    Op op;
    uint8_t page;  // CPU page of the PRG rows, pattern page of the CHR rows
};
constexpr Row kRows[] = {
    {0x8000, kPrg, 4}, {0x8008, kPrg, 5}, {0x8010, kPrg, 5}, {0x9000, kPrg, 6},
    {0x9010, kSound, 0}, {0x9030, kSound, 0},
    {0xA000, kChr, 0}, {0xA008, kChr, 1}, {0xA010, kChr, 1},
    {0xB000, kChr, 2}, {0xB008, kChr, 3}, {0xB010, kChr, 3},
    {0xC000, kChr, 4}, {0xC008, kChr, 5}, {0xC010, kChr, 5},
    {0xD000, kChr, 6}, {0xD008, kChr, 7}, {0xD010, kChr, 7},
    {0xE000, kMirroring, 0},
    {0xE008, kLatch, 0}, {0xE010, kLatch, 0},
    {0xF000, kControl, 0},
    {0xF008, kAcknowledge, 0}, {0xF010, kAcknowledge, 0},
};

constexpr vrc::IrqWiring kIrqWiring = {vrc::kQuarters455, true, false, false};

// State block: 0 control, 1 counter, 2 latch, 4-7 prescaler.
constexpr vrc::IrqLayout kIrqLayout = {0, 1, 2, 4};

}  // namespace

class Mapper085 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        vrc::Irq irq;
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        latch::MapPrgFirstAndLast();
        if (MemoryMap::chrBanks1K)
            SetChrRomBank8K(0);
        else
            SetChrRamBank8K(0);
        owner->apu->SelectExpansionChips(kChipVrc7);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        const uint16_t reg = a & kMask;
        for (const Row& row : kRows) {
            if (row.reg != reg) continue;
            switch (row.op) {
            case kPrg:
                SetPrgBank8K(row.page, d);
                break;
            case kSound:
                owner->apu->QueueExpansionWrite(reg, d);
                break;
            case kChr:
                if (MemoryMap::chrBanks1K)
                    SetChrRomBank1K(row.page, d);
                else
                    SetChrRamBank1K(row.page, d);
                break;
            case kMirroring:
                SetMirroringValue(d & 3);
                break;
            case kLatch:
                r.irq.WriteLatch(kIrqWiring, d, *owner->cpu);
                break;
            case kControl:
                r.irq.WriteControl(kIrqWiring, d, *owner->cpu);
                break;
            case kAcknowledge:
                r.irq.Acknowledge(kIrqWiring, *owner->cpu);
                break;
            }
            return;
        }
    }

    void OnCpuCycles(int cycles) override { r.irq.Clock(kIrqWiring, cycles, *owner->cpu); }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override { r.irq.Save(b, kIrqLayout); }
    void LoadState(const MapperStateBlock& b) override { r.irq.Load(b, kIrqLayout); }
};

Mapper* CreateMapper085(NES* nes) { return NewBoard<Mapper085>(nes); }
