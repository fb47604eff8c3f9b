// Board 064: an MMC3-like bank switcher with a command register, three
// switchable 8 KB PRG banks, 2 KB and 1 KB CHR banks, and a counter that
// counts drawn scanlines or, in cycle mode, every fourth CPU cycle.
#include <cstdint>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "mappers/latch_board.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"

namespace {

constexpr uint16_t kMask = 0xF003;

// What $8001 writes, by command: the page it maps normally and the page
// when the arrangement bit is set (CHR inversion for CHR, the PRG mode for
// PRG).
enum Target : uint8_t { kNone, kChr2K, kChr1K, kPrg8K };
struct CommandRow {
    Target target;
    uint8_t page;
    uint8_t swappedPage;
};
constexpr CommandRow kCommands[16] = {
    {kChr2K, 0, 4}, {kChr2K, 2, 6},
    {kChr1K, 4, 0}, {kChr1K, 5, 1}, {kChr1K, 6, 2}, {kChr1K, 7, 3},
    {kPrg8K, 4, 5}, {kPrg8K, 5, 6},
    {kChr1K, 1, 1}, {kChr1K, 3, 3},
    {kNone, 0, 0}, {kNone, 0, 0}, {kNone, 0, 0}, {kNone, 0, 0}, {kNone, 0, 0},
    {kPrg8K, 6, 4},
};

// State block: 0 command, 1 PRG mode, 2 CHR inversion, 3 enabled, 4 cycle
// mode, 5 reload, 6 reload pending, 8-11 counter, 12-15 prescaler.
constexpr int kCommandByte = 0, kPrgModeByte = 1, kChrInversionByte = 2, kEnabledByte = 3,
              kCycleModeByte = 4, kReloadByte = 5, kPendingByte = 6, kCounterBytes = 8,
              kPrescalerBytes = 12;

}  // namespace

class Mapper064 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t command;
        uint8_t prgMode;       // $8000 bit 6
        uint8_t chrInversion;  // $8000 bit 7
        uint8_t enabled;
        uint8_t cycleMode;
        uint8_t reload;
        uint8_t reloadPending;
        int32_t counter;       // stands at -1 once run out
        int32_t prescaler;
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        const int32_t last = MemoryMap::prgBanks8K - 1;
        SetPrgBanks8x4(last, last, last, last);
        if (MemoryMap::chrBanks1K) SetChrRomBank8K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        switch (a & kMask) {
        case 0x8000:
            r.command = d & 0x0F;
            r.prgMode = d & 0x40;
            r.chrInversion = d & 0x80;
            break;
        case 0x8001: {
            const CommandRow& c = kCommands[r.command & 0x0F];
            switch (c.target) {
            case kChr2K:
                latch::MapChr1K(r.chrInversion ? c.swappedPage : c.page, d);
                latch::MapChr1K((r.chrInversion ? c.swappedPage : c.page) + 1, d + 1);
                break;
            case kChr1K:
                latch::MapChr1K(r.chrInversion ? c.swappedPage : c.page, d);
                break;
            case kPrg8K:
                SetPrgBank8K(r.prgMode ? c.swappedPage : c.page, d);
                break;
            case kNone:
                break;
            }
            break;
        }
        case 0xA000:
            SetMirroring((d & 1) ? kMirrorHorizontal : kMirrorVertical);
            break;
        case 0xC000:
            r.reload = d;
            if (r.reloadPending) r.counter = d;
            break;
        case 0xC001:
            r.counter = r.reload;
            r.reloadPending = 0xFF;
            r.cycleMode = d & 1;
            break;
        case 0xE000:
            r.enabled = 0;
            if (r.reloadPending) r.counter = r.reload;
            owner->cpu->ClearIrq(kIrqMapper);
            break;
        case 0xE001:
            r.enabled = 0xFF;
            if (r.reloadPending) r.counter = r.reload;
            break;
        default:
            break;
        }
    }

    void OnScanline(int line) override {
        if (r.cycleMode) return;
        r.reloadPending = 0;
        if (line < 240 && (MemoryMap::ppuRegs[1] & 0x18) && Count()) r.reloadPending = 1;
    }

    void OnCpuCycles(int cycles) override {
        if (!r.cycleMode) return;
        r.prescaler += cycles;
        while (r.prescaler >= 4) {
            r.prescaler -= 4;
            Count();
        }
    }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        b.bytes[kCommandByte] = r.command;
        b.bytes[kPrgModeByte] = r.prgMode;
        b.bytes[kChrInversionByte] = r.chrInversion;
        b.bytes[kEnabledByte] = r.enabled;
        b.bytes[kCycleModeByte] = r.cycleMode;
        b.bytes[kReloadByte] = r.reload;
        b.bytes[kPendingByte] = r.reloadPending;
        b.Put32(kCounterBytes, static_cast<uint32_t>(r.counter));
        b.Put32(kPrescalerBytes, static_cast<uint32_t>(r.prescaler));
    }

    void LoadState(const MapperStateBlock& b) override {
        r.command = b.bytes[kCommandByte];
        r.prgMode = b.bytes[kPrgModeByte];
        r.chrInversion = b.bytes[kChrInversionByte];
        r.enabled = b.bytes[kEnabledByte];
        r.cycleMode = b.bytes[kCycleModeByte];
        r.reload = b.bytes[kReloadByte];
        r.reloadPending = b.bytes[kPendingByte];
        // The counter holds -1..255 and the prescaler 0..3 while they run.
        r.counter = b.GetCount(kCounterBytes, 1 << 16);
        r.prescaler = b.GetCount(kPrescalerBytes, 1 << 16);
    }

private:
    // One count; true when it ran out with the IRQ enabled (and raised it).
    bool Count() {
        if (r.counter < 0) return false;
        r.counter--;
        if (r.counter != -1 || !r.enabled) return false;
        owner->cpu->RaiseIrq(kIrqMapper);
        return true;
    }
};

Mapper* CreateMapper064(NES* nes) { return NewBoard<Mapper064>(nes); }
