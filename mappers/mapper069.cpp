// Board 069 (FME7): a command register and a parameter register that select
// eight 1 KB CHR banks, four 8 KB PRG banks (the one at $6000 ROM or RAM),
// mirroring and a 16-bit down-counter; and the FME7 sound chip behind two
// more registers.
#include <cstdint>

#include "core/apu.h"
#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/latch_board.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"

namespace {

constexpr uint16_t kMask = 0xE000;

// What a parameter write does, by command & 0xF.
enum Op : uint8_t { kChr, kPrg6000, kPrg, kMirroring, kEnable, kCounterLow, kCounterHigh };
struct CommandRow {
    Op op;
    uint8_t page;  // pattern page of kChr, CPU page of kPrg
};
constexpr CommandRow kCommands[16] = {
    {kChr, 0}, {kChr, 1}, {kChr, 2}, {kChr, 3}, {kChr, 4}, {kChr, 5}, {kChr, 6}, {kChr, 7},
    {kPrg6000, 3}, {kPrg, 4}, {kPrg, 5}, {kPrg, 6},
    {kMirroring, 0}, {kEnable, 0}, {kCounterLow, 0}, {kCounterHigh, 0},
};

struct GameRow {
    uint32_t crc;
    int8_t renderMethod;  // -1: keep
    uint8_t keepsRamAt6000;
};
constexpr GameRow kGames[] = {
    {0xFEAC6916, 4, 0},
    {0xAD28AEF6, -1, 1},
};

// Lines as the scanline mode counts them.
constexpr int kCyclesPerLine = 114;

// State block: 0 command, 1 enabled, 2-5 counter.
constexpr int kCommandByte = 0, kEnabledByte = 1, kCounterBytes = 2;

}  // namespace

class Mapper069 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t keepsRamAt6000;  // the per-game flag: command 8 never maps ROM at $6000
        uint8_t command;
        uint8_t enabled;
        int32_t counter;
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
        owner->apu->SelectExpansionChips(kChipFme7);
        owner->irqType = 1;
        if (const GameRow* game = FindGameRow(kGames, owner->rom->gameCrc)) {
            if (game->renderMethod >= 0) owner->renderMethod = game->renderMethod;
            r.keepsRamAt6000 = game->keepsRamAt6000;
        }
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        const uint16_t reg = a & kMask;
        switch (reg) {
        case 0x8000:
            r.command = d;
            break;
        case 0xA000:
            WriteParameter(d);
            break;
        case 0xC000:
        case 0xE000:
            // The chip decodes its two ports from the CPU address itself.
            owner->apu->QueueExpansionWrite(a, d);
            break;
        default:
            break;
        }
    }

    void OnCpuCycles(int cycles) override {
        if (owner->irqType == 1) Count(cycles);
    }

    void OnScanline(int) override {
        if (owner->irqType == 0) Count(kCyclesPerLine);
    }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        b.bytes[kCommandByte] = r.command;
        b.bytes[kEnabledByte] = r.enabled;
        b.Put32(kCounterBytes, static_cast<uint32_t>(r.counter));
    }

    void LoadState(const MapperStateBlock& b) override {
        r.command = b.bytes[kCommandByte];
        r.enabled = b.bytes[kEnabledByte];
        // The counter stays within 0..0xFFFF while it runs.
        r.counter = b.GetCount(kCounterBytes, 1 << 16);
    }

private:
    void WriteParameter(uint8_t d) {
        const CommandRow& c = kCommands[r.command & 0x0F];
        switch (c.op) {
        case kChr:
            latch::MapChr1K(c.page, d);
            break;
        case kPrg6000:
            // Bit 6 selects RAM, which leaves the page as it is.
            if (!(d & 0x40) && !r.keepsRamAt6000) SetPrgBank8K(c.page, d);
            break;
        case kPrg:
            SetPrgBank8K(c.page, d);
            break;
        case kMirroring:
            SetMirroringValue(d);
            break;
        case kEnable:
            r.enabled = d;
            owner->cpu->ClearIrq(kIrqMapper);
            break;
        case kCounterLow:
            r.counter = (r.counter & 0xFF00) | d;
            owner->cpu->ClearIrq(kIrqMapper);
            break;
        case kCounterHigh:
            r.counter = (r.counter & 0x00FF) | d << 8;
            owner->cpu->ClearIrq(kIrqMapper);
            break;
        }
    }

    void Count(int cycles) {
        if (!r.enabled) return;
        r.counter -= cycles;
        if (r.counter > 0) return;
        owner->cpu->RaiseIrq(kIrqMapper);
        r.enabled = 0;
        r.counter = 0xFFFF;
    }
};

Mapper* CreateMapper069(NES* nes) { return NewBoard<Mapper069>(nes); }
