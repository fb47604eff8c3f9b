// Board 065: three switchable 8 KB PRG banks, eight 1 KB CHR banks and a
// 16-bit down-counter of CPU cycles. One game's cartridge instead counts
// scanlines and has its mirroring and counter on other registers.
#include <cstdint>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/latch_board.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"

namespace {

constexpr uint32_t kScanlineGame = 0xE30B7F64;

// Exact addresses, with what each does on the ordinary cartridge and on the
// scanline game's.
enum Op : uint8_t {
    kNothing,
    kPrg,
    kMirroringBit6,   // set: vertical, clear: horizontal
    kMirroringBit7,   // set: horizontal, clear: vertical
    kEnable,          // enabled = data & 0x80
    kLoadCounter,
    kReloadHigh,
    kReloadLow,
    kLineCounter,     // enabled = data, counter = data x 2 (8 bits)
    kLineEnable,
};
struct Row {
    uint16_t addr;
    Op ordinary;
    Op scanlineGame;
    uint8_t page;  // CPU page of the PRG rows
};
constexpr Row kRows[] = {
    {0x8000, kPrg, kPrg, 4},
    {0xA000, kPrg, kPrg, 5},
    {0xC000, kPrg, kPrg, 6},
    {0x9000, kMirroringBit6, kNothing, 0},
    {0x9001, kNothing, kMirroringBit7, 0},
    {0x9003, kEnable, kNothing, 0},
    {0x9004, kLoadCounter, kNothing, 0},
    {0x9005, kReloadHigh, kLineCounter, 0},
    {0x9006, kReloadLow, kLineEnable, 0},
};

// State block: 0 enabled, 1-4 counter, 5-8 reload.
constexpr int kEnabledByte = 0, kCounterBytes = 1, kReloadBytes = 5;

}  // namespace

class Mapper065 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t scanlineGame;
        uint8_t enabled;
        int32_t counter;
        uint16_t reload;
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        r.scanlineGame = owner->rom->gameCrc == kScanlineGame;
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        if (a >= 0xB000 && a <= 0xB007) {
            latch::MapChr1K(a & 7, d);
            return;
        }
        for (const Row& row : kRows) {
            if (row.addr != a) continue;
            switch (r.scanlineGame ? row.scanlineGame : row.ordinary) {
            case kPrg:
                SetPrgBank8K(row.page, d);
                break;
            case kMirroringBit6:
                SetMirroring((d & 0x40) ? kMirrorVertical : kMirrorHorizontal);
                break;
            case kMirroringBit7:
                SetMirroring((d & 0x80) ? kMirrorHorizontal : kMirrorVertical);
                break;
            case kEnable:
                r.enabled = d & 0x80;
                owner->cpu->ClearIrq(kIrqMapper);
                break;
            case kLoadCounter:
                r.counter = r.reload;
                break;
            case kReloadHigh:
                r.reload = static_cast<uint16_t>((r.reload & 0x00FF) | d << 8);
                break;
            case kReloadLow:
                r.reload = static_cast<uint16_t>((r.reload & 0xFF00) | d);
                break;
            case kLineCounter:
                r.enabled = d;
                r.counter = (d * 2) & 0xFF;
                owner->cpu->ClearIrq(kIrqMapper);
                break;
            case kLineEnable:
                r.enabled = 1;
                break;
            case kNothing:
                break;
            }
            return;
        }
    }

    // Run out, the counter raises the IRQ on every call until the game
    // disables or reloads it.
    void OnCpuCycles(int cycles) override {
        if (r.scanlineGame || !r.enabled) return;
        if (r.counter > 0) r.counter -= cycles;
        if (r.counter <= 0) owner->cpu->RaiseIrq(kIrqMapper);
    }

    void OnScanline(int) override {
        if (!r.scanlineGame || !r.enabled) return;
        if (r.counter == 0)
            owner->cpu->RaiseIrq(kIrqMapper);
        else
            r.counter--;
    }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        b.bytes[kEnabledByte] = r.enabled;
        b.Put32(kCounterBytes, static_cast<uint32_t>(r.counter));
        b.Put32(kReloadBytes, r.reload);
    }

    void LoadState(const MapperStateBlock& b) override {
        r.enabled = b.bytes[kEnabledByte];
        r.counter = b.GetCount(kCounterBytes, 1 << 16);
        r.reload = static_cast<uint16_t>(b.Get32(kReloadBytes));
    }
};

Mapper* CreateMapper065(NES* nes) { return NewBoard<Mapper065>(nes); }
