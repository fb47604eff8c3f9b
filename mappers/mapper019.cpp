// Board 019 (N106): 8 KB PRG banks, CHR pages that take ROM banks or, for
// values $E0 and up, 1 KB of CHR-RAM, name-table pages that take ROM banks or
// the console's name-table RAM, a 15-bit up-counter of CPU cycles and the
// N106 sound chip with its 128 bytes of RAM. On cartridges without the sound
// chip that RAM is battery-backed work RAM.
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

// The $8000-$FFFF registers, one per 2 KB (address & 0xF800).
enum Op : uint8_t { kChrLow, kChrHigh, kNameTable, kPrg8000, kPrgA000, kPrgC000, kSoundAddress };
constexpr Op kOps[16] = {
    kChrLow,    kChrLow,    kChrLow,    kChrLow,     // $8000-$9800: pattern pages 0-3
    kChrHigh,   kChrHigh,   kChrHigh,   kChrHigh,    // $A000-$B800: pattern pages 4-7
    kNameTable, kNameTable, kNameTable, kNameTable,  // $C000-$D800: name-table pages 8-11
    kPrg8000,   kPrgA000,   kPrgC000,   kSoundAddress,
};

constexpr uint16_t kSoundData = 0x4800;
constexpr uint16_t kSoundAddressReg = 0xF800;

// Cartridges that wire their mirroring or name tables differently.
enum Mode : uint8_t {
    kModeNameTables = 0,  // $C000-$D800 map the name tables
    kModeFixed = 1,       // they do nothing
    kModeVerticalOrLow = 2,    // $E000 bit 6: vertical, else single low
    kModeHorizontalOrVertical = 3,  // $E000 bit 7: horizontal, else vertical
};

struct GameRow {
    uint32_t crc;
    uint8_t mode;
    int8_t renderMethod;  // -1: keep
    bool soundChip;
};
constexpr GameRow kGames[] = {
    {0xB62A7B71, kModeFixed, -1, true},
    {0x02738C68, kModeHorizontalOrVertical, -1, true},
    {0x14942C06, kModeVerticalOrLow, -1, true},
    {0x968DCF09, kModeNameTables, 1, true},
    {0x3DEAC303, kModeNameTables, 0, true},
    {0x6901346E, kModeNameTables, 4, true},
    {0xB1B9E187, kModeNameTables, 1, false},
    {0xAF15338F, kModeNameTables, -1, false},
    {0x96533999, kModeNameTables, -1, false},
    {0x3296FF7A, kModeNameTables, -1, false},
    {0xDD454208, kModeNameTables, -1, false},
    {0x429FD177, kModeNameTables, -1, false},
};

// State block: 0 low CHR-RAM disable, 1 high disable, 2 address register,
// 3 IRQ enabled, 4-5 counter, 8-135 the sound RAM copy.
constexpr int kLowDisableByte = 0, kHighDisableByte = 1, kAddressByte = 2, kEnabledByte = 3,
              kCounterBytes = 4, kRamBytes = 8;

}  // namespace

class Mapper019 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t mode;
        uint8_t soundFlag;     // 0xFF: the sound chip is there
        uint8_t lowDisable;    // $E800 bit 6: pattern pages 0-3 take no CHR-RAM
        uint8_t highDisable;   // $E800 bit 7: pattern pages 4-7 take no CHR-RAM
        uint8_t address;       // sound RAM address, bit 7 auto-increment
        uint8_t ram[128];      // what the sound chip's RAM holds
        uint8_t irqEnabled;    // bit 7
        uint16_t counter;      // 15 bits used
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        r.soundFlag = 0xFF;
        latch::MapPrgFirstAndLast();
        if (MemoryMap::chrBanks8K >= 1) SetChrRomBank8K(MemoryMap::chrBanks8K - 1);
        if (const GameRow* game = FindGameRow(kGames, owner->rom->gameCrc)) {
            r.mode = game->mode;
            if (game->renderMethod >= 0) owner->renderMethod = game->renderMethod;
            if (!game->soundChip) r.soundFlag = 0;
        }
        if (r.soundFlag) owner->apu->SelectExpansionChips(kChipN106);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        const int slot = (a - 0x8000) >> 11;
        switch (kOps[slot]) {
        case kChrLow:
        case kChrHigh: {
            const bool noRam = kOps[slot] == kChrLow ? r.lowDisable : r.highDisable;
            if (d < 0xE0 || noRam)
                latch::MapChr1K(slot, d);
            else
                SetChrRamBank1K(slot, d & 0x1F);
            break;
        }
        case kNameTable:
            if (r.mode != kModeNameTables) break;
            if (d < 0xE0)
                latch::MapChr1K(slot, d);
            else
                SetNameTablePage(slot, d & 1);
            break;
        case kPrg8000:
            SetPrgBank8K(4, d & 0x3F);
            if (r.mode == kModeVerticalOrLow)
                SetMirroring((d & 0x40) ? kMirrorVertical : kMirrorSingleLow);
            else if (r.mode == kModeHorizontalOrVertical)
                SetMirroring((d & 0x80) ? kMirrorHorizontal : kMirrorVertical);
            break;
        case kPrgA000:
            r.lowDisable = d & 0x40;
            r.highDisable = d & 0x80;
            SetPrgBank8K(5, d & 0x3F);
            break;
        case kPrgC000:
            SetPrgBank8K(6, d & 0x3F);
            break;
        case kSoundAddress:
            if (r.soundFlag) owner->apu->QueueExpansionWrite(kSoundAddressReg, d);
            r.address = d;
            break;
        }
    }

    uint8_t ReadCartSpace(uint16_t a) override {
        if (a == kSoundData) {
            uint8_t value;
            if (r.soundFlag) {
                owner->apu->ExpansionRead(kSoundData);
                value = r.ram[r.address & 0x7F];
            } else {
                value = MemoryMap::workRam[r.address & 0x7F];
            }
            StepAddress();
            return value;
        }
        if (a >= 0x5000 && a < 0x5800) return static_cast<uint8_t>(r.counter);
        if (a >= 0x5800 && a < 0x6000) return (r.counter >> 8) & 0x7F;
        return Mapper::ReadCartSpace(a);
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (a == kSoundData) {
            if (r.soundFlag) {
                owner->apu->QueueExpansionWrite(kSoundData, d);
                r.ram[r.address & 0x7F] = d;
            } else {
                MemoryMap::workRam[r.address & 0x7F] = d;
            }
            StepAddress();
        } else if (a >= 0x5000 && a < 0x5800) {
            r.counter = static_cast<uint16_t>((r.counter & 0xFF00) | d);
            owner->cpu->ClearIrq(kIrqMapper);
        } else if (a >= 0x5800 && a < 0x6000) {
            r.irqEnabled = d & 0x80;
            r.counter = static_cast<uint16_t>((r.counter & 0x00FF) | (d & 0x7F) << 8);
            owner->cpu->ClearIrq(kIrqMapper);
        } else {
            Mapper::WriteCartSpace(a, d);
        }
    }

    void OnCpuCycles(int cycles) override {
        if (!r.irqEnabled) return;
        r.counter = static_cast<uint16_t>(r.counter + cycles);
        if (r.counter < 0x7FFF) return;
        r.counter = 0x7FFF;
        r.irqEnabled = 0;
        owner->cpu->RaiseIrq(kIrqMapper);
    }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        b.bytes[kLowDisableByte] = r.lowDisable;
        b.bytes[kHighDisableByte] = r.highDisable;
        b.bytes[kAddressByte] = r.address;
        b.bytes[kEnabledByte] = r.irqEnabled;
        b.Put16(kCounterBytes, r.counter);
        for (int i = 0; i < 128; i++) b.bytes[kRamBytes + i] = r.ram[i];
    }

    void LoadState(const MapperStateBlock& b) override {
        r.lowDisable = b.bytes[kLowDisableByte];
        r.highDisable = b.bytes[kHighDisableByte];
        r.address = b.bytes[kAddressByte];
        r.irqEnabled = b.bytes[kEnabledByte];
        r.counter = b.Get16(kCounterBytes);
        for (int i = 0; i < 128; i++) r.ram[i] = b.bytes[kRamBytes + i];
    }

private:
    // With bit 7 set the address moves on after each access (within 0-127).
    void StepAddress() {
        if (r.address & 0x80) r.address = static_cast<uint8_t>((r.address + 1) | 0x80);
    }
};

Mapper* CreateMapper019(NES* nes) { return NewBoard<Mapper019>(nes); }
