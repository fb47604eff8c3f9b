// Board 018: three 8 KB PRG banks and eight 1 KB CHR banks, every register
// written a nibble at a time, and a 16-bit down-counter of CPU cycles whose
// width (16, 12, 8 or 4 bits) decides when it fires.
#include <cstdint>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/latch_board.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/vrc.h"

namespace {

// A CPU write to $8000-$FFFF is looked up by exact address in a table, and the matching row says
// which register it changes and how. Bank registers are kept in the board's state because each
// write replaces only half of one, after which the whole value is mapped again. The timer runs
// separately: nibble writes build a reload value, a further write copies it into the counter, and
// the per-cycle callback counts down while enabled, then raises the interrupt and disarms itself.
enum Op : uint8_t { kPrg, kChr, kReloadNibble, kLoadCounter, kControl, kMirroring };
struct Row {
    uint16_t addr;
    Op op;
    uint8_t index;  // PRG register, CHR register or reload nibble
    bool high;      // the high nibble of a PRG or CHR register
};
// Addresses are unique, so row order doesn't matter; a write to an unlisted address such as $8004
// changes nothing.
constexpr Row kRows[] = {
    {0x8000, kPrg, 0, false}, {0x8001, kPrg, 0, true},
    {0x8002, kPrg, 1, false}, {0x8003, kPrg, 1, true},
    {0x9000, kPrg, 2, false}, {0x9001, kPrg, 2, true},
    {0xA000, kChr, 0, false}, {0xA001, kChr, 0, true}, {0xA002, kChr, 1, false}, {0xA003, kChr, 1, true},
    {0xB000, kChr, 2, false}, {0xB001, kChr, 2, true}, {0xB002, kChr, 3, false}, {0xB003, kChr, 3, true},
    {0xC000, kChr, 4, false}, {0xC001, kChr, 4, true}, {0xC002, kChr, 5, false}, {0xC003, kChr, 5, true},
    {0xD000, kChr, 6, false}, {0xD001, kChr, 6, true}, {0xD002, kChr, 7, false}, {0xD003, kChr, 7, true},
    {0xE000, kReloadNibble, 0, false}, {0xE001, kReloadNibble, 1, false},
    {0xE002, kReloadNibble, 2, false}, {0xE003, kReloadNibble, 3, false},
    {0xF000, kLoadCounter, 0, false},
    {0xF001, kControl, 0, false},
    {0xF002, kMirroring, 0, false},
};

// $F002 by data & 3.
constexpr int kMirroringModes[4] = {kMirrorHorizontal, kMirrorVertical, kMirrorSingleLow,
                                    kMirrorSingleLow};

// By size mode: the counter bits whose change fires it (0: it fires at 0 or
// below instead).
constexpr uint32_t kFireBits[8] = {0, 0xF000, 0xFF00, 0xFF00, 0xFFF0, 0xFFF0, 0xFFF0, 0xFFF0};

constexpr uint32_t kRenderMethod1[] = {0xEFB1DF9E, 0x3746F951};

// State block: 0-2 PRG registers, 3-10 CHR registers, 11 enabled, 12 size
// mode, 13-16 counter, 17-20 reload.
constexpr int kPrgBytes = 0, kChrBytes = 3, kEnabledByte = 11, kSizeModeByte = 12,
              kCounterBytes = 13, kReloadBytes = 17;

}  // namespace

class Mapper018 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t prg[3];
        uint8_t chr[8];
        uint8_t enabled;
        uint8_t sizeMode;
        uint16_t reload;
        // Signed and wider than the reload value, so a subtraction can pass below zero and still
        // be tested with <= 0.
        int32_t counter;
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        const int32_t last = MemoryMap::prgBanks8K - 1;
        // Seeded because a later write to $9000 or $9001 replaces one nibble and keeps the other
        // from here.
        r.prg[2] = static_cast<uint8_t>(last - 1);
        r.reload = 0xFFFF;
        r.counter = 0xFFFF;
        latch::MapPrgFirstAndLast();
        for (uint32_t crc : kRenderMethod1)
            if (owner->rom->gameCrc == crc) owner->renderMethod = 1;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        for (const Row& row : kRows) {
            if (row.addr != a) continue;
            switch (row.op) {
            case kPrg:
                vrc::WriteNibble(r.prg[row.index], row.high, d);
                // Registers 0-2 land on pages 4-6, so page 7 keeps the bank it got in Reset.
                SetPrgBank8K(4 + row.index, r.prg[row.index]);
                break;
            case kChr:
                vrc::WriteNibble(r.chr[row.index], row.high, d);
                latch::MapChr1K(row.index, r.chr[row.index]);
                break;
            case kReloadNibble: {
                const int shift = 4 * row.index;
                // Only the addressed nibble changes: with reload 0xFFFF, writing 0x0A to $E002
                // shifts by 8 and gives 0xFAFF. A running counter is unaffected until $F000 is
                // written.
                r.reload = static_cast<uint16_t>((r.reload & ~(0xF << shift)) | (d & 0xF) << shift);
                break;
            }
            case kLoadCounter:
                r.counter = r.reload;
                break;
            case kControl:
                r.enabled = d & 1;
                r.sizeMode = (d >> 1) & 7;
                // Any write here drops a pending interrupt, whether it enables the timer or not.
                // The counter stays as it is, so after firing it also needs a $F000 write to run
                // again.
                owner->cpu->ClearIrq(kIrqMapper);
                break;
            case kMirroring:
                SetMirroring(kMirroringModes[d & 3]);
                break;
            }
            return;
        }
    }

    void OnCpuCycles(int cycles) override {
        if (!r.enabled || r.counter == 0) return;
        const int32_t before = r.counter;
        r.counter -= cycles;
        const uint32_t bits = kFireBits[r.sizeMode & 7];
        // XOR exposes a borrow out of the low bits. With mask 0xFF00, 0x1203 minus 5 is 0x11FE,
        // which differs in the high byte and fires; 0x1234 minus 5 is 0x122F and doesn't.
        const bool fires = bits ? ((static_cast<uint32_t>(before) ^ static_cast<uint32_t>(r.counter)) & bits) != 0
                                : r.counter <= 0;
        if (!fires) return;
        // Zero discards any overshoot and, with the enable flag cleared, makes each load fire at
        // most once.
        r.counter = 0;
        r.enabled = 0;
        owner->cpu->RaiseIrq(kIrqMapper);
    }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        for (int i = 0; i < 3; i++) b.bytes[kPrgBytes + i] = r.prg[i];
        for (int i = 0; i < 8; i++) b.bytes[kChrBytes + i] = r.chr[i];
        b.bytes[kEnabledByte] = r.enabled;
        b.bytes[kSizeModeByte] = r.sizeMode;
        b.Put32(kCounterBytes, static_cast<uint32_t>(r.counter));
        b.Put32(kReloadBytes, r.reload);
    }

    void LoadState(const MapperStateBlock& b) override {
        for (int i = 0; i < 3; i++) r.prg[i] = b.bytes[kPrgBytes + i];
        for (int i = 0; i < 8; i++) r.chr[i] = b.bytes[kChrBytes + i];
        r.enabled = b.bytes[kEnabledByte];
        // The mask keeps a loaded value within the eight entries of kFireBits.
        r.sizeMode = b.bytes[kSizeModeByte] & 7;
        // The counter never leaves 0..0xFFFF while it runs.
        r.counter = b.GetCount(kCounterBytes, 1 << 16);
        r.reload = static_cast<uint16_t>(b.Get32(kReloadBytes));
    }
};

Mapper* CreateMapper018(NES* nes) { return NewBoard<Mapper018>(nes); }
