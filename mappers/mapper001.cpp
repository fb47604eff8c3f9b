// Board 001: four registers loaded one bit at a time through a serial port,
// selecting 32 KB or 16 KB PRG banks, 8 KB or 4 KB CHR banks and mirroring.
// Images of 512 KB take the upper 256 KB half from CHR register 0 bit 4, and
// a few games with 16 KB of work RAM switch its two halves.
#include <cstdint>

#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/latch_board.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/mmc1_serial.h"

namespace {

enum WramSelect : uint8_t {
    kWramFixed = 0,
    kWramByBfffWrites = 1,  // five writes to $BFFF pick the 8 KB half
    kWramByChrBits = 2,     // CHR register 0 bits 3-4 pick it (512 KB images)
};

enum LargePrg : uint8_t {
    kLargePrgOff = 0,
    kLargePrgOn = 1,
    kLargePrgIgnored = 2,  // 512 KB games that bank like the smaller boards
};

struct GameRow {
    uint32_t crc;
    int8_t renderMethod;  // -1: keep
    uint8_t largePrgIgnored;
    uint16_t saveRamSize;  // 0: keep
    uint8_t wramSelect;
};
constexpr GameRow kGames[] = {
    {0xB8E16BD0, -1, 1, 0, kWramFixed},
    {0xCD2A73F0, 4, 1, 0, kWramFixed},
    {0xC96C6F04, 0, 0, 0, kWramFixed},
    {0xD878EBF5, 0, 0, 0, kWramFixed},
    {0x717E1169, 1, 0, 0, kWramFixed},
    {0xC05D2034, 1, 0, 0, kWramFixed},
    {0x4D2EDF70, 4, 0, 0, kWramFixed},
    {0x466EFDC2, 4, 0, 0, kWramFixed},
    {0xC9556B36, 4, 0, 16384, kWramByChrBits},
    {0xB8747ABF, -1, 0, 16384, kWramByBfffWrites},
    {0x29449BA9, -1, 0, 16384, kWramByBfffWrites},
    {0x2B11E0B0, -1, 0, 16384, kWramByBfffWrites},
    {0x4642DDA6, -1, 0, 16384, kWramByBfffWrites},
    {0xFB69743A, -1, 0, 16384, kWramByBfffWrites},
    {0x2225C20F, -1, 0, 16384, kWramByBfffWrites},
    {0xABBF7217, -1, 0, 16384, kWramByBfffWrites},
};

enum Register { kControl = 0, kChr0 = 1, kChr1 = 2, kPrg = 3 };

bool HasChrRom() { return MemoryMap::chrBanks1K != 0; }

void MapWorkRamHalf(bool second) {
    SetCpuPage(3, MemoryMap::workRam + (second ? 8192 : 0), MemoryMap::kPageRam);
}

}  // namespace

class Mapper001 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint16_t lastAddress;
        uint8_t largePrgMode;
        uint8_t wramSelectScheme;
        uint8_t wramSelectSum;
        uint8_t wramSelectCount;
        uint8_t control;
        uint8_t chrRegister0;
        uint8_t chrRegister1;
        uint8_t prgRegister;
        uint8_t shiftCount;
        uint8_t shiftValue;
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        r.control = mmc1::kControlResetBits;
        if (MemoryMap::prgBanks16K >= 32) {
            SetPrgBank16K(4, 0);
            SetPrgBank16K(6, 15);
            r.largePrgMode = kLargePrgOn;
        } else {
            latch::MapPrgFirstAndLast();
        }
        const GameRow* game = FindGameRow(kGames, owner->rom->gameCrc);
        if (!game) return;
        if (game->renderMethod >= 0) owner->renderMethod = game->renderMethod;
        if (game->largePrgIgnored) r.largePrgMode = kLargePrgIgnored;
        if (game->saveRamSize) owner->saveRamSize = game->saveRamSize;
        r.wramSelectScheme = game->wramSelect;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        if (r.wramSelectScheme == kWramByBfffWrites && a == 0xBFFF) {
            r.wramSelectCount++;
            r.wramSelectSum = static_cast<uint8_t>(r.wramSelectSum + (d & 1));
            if (r.wramSelectCount == 5) {
                MapWorkRamHalf(r.wramSelectSum != 0);
                r.wramSelectSum = 0;
                r.wramSelectCount = 0;
            }
        }
        // Moving to another register's range restarts the bit sequence.
        if (r.largePrgMode != kLargePrgOn) {
            if ((a ^ r.lastAddress) & 0x6000) r.shiftCount = r.shiftValue = 0;
            r.lastAddress = a;
        }
        // Bit 7 sets the control bits on any register, and applies no bank.
        if (d & 0x80) r.control |= mmc1::kControlResetBits;
        const int reg = (a >> 13) & 3;
        uint8_t* const target[4] = {&r.control, &r.chrRegister0, &r.chrRegister1,
                                    &r.prgRegister};
        if (!mmc1::Write(r.shiftCount, r.shiftValue, d, *target[reg])) return;
        if (r.largePrgMode == kLargePrgOn)
            ApplyAll(reg == kControl);
        else
            ApplyRegister(reg);
    }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.control;
        b.bytes[1] = r.chrRegister0;
        b.bytes[2] = r.chrRegister1;
        b.bytes[3] = r.prgRegister;
        b.bytes[4] = r.shiftCount;
        b.bytes[5] = r.shiftValue;
        b.bytes[6] = r.wramSelectSum;
        b.bytes[7] = r.wramSelectCount;
        // Whether the next write restarts the bit sequence depends on it: a
        // state without it may load a register one bit off.
        b.bytes[8] = uint8_t(r.lastAddress);
        b.bytes[9] = uint8_t(r.lastAddress >> 8);
    }

    void LoadState(const MapperStateBlock& b) override {
        r.control = b.bytes[0];
        r.chrRegister0 = b.bytes[1];
        r.chrRegister1 = b.bytes[2];
        r.prgRegister = b.bytes[3];
        mmc1::LoadShift(b.bytes[4], b.bytes[5], r.shiftCount, r.shiftValue);
        // A count past 4 would hold off the next switch for up to 256 writes.
        r.wramSelectSum = b.bytes[6];
        r.wramSelectCount = b.bytes[7];
        if (r.wramSelectCount > 4) r.wramSelectSum = r.wramSelectCount = 0;
        r.lastAddress = uint16_t(b.bytes[8] | b.bytes[9] << 8);
    }

private:
    bool Chr4K() const { return r.control & 0x10; }

    // CHR-ROM pages always follow both registers. CHR-RAM is banked only in
    // 4 KB mode, and then only on the pages asked for: a write of one
    // register moves its own 4 KB.
    void ApplyChr(bool ramLow, bool ramHigh) {
        if (HasChrRom()) {
            if (Chr4K()) {
                SetChrRomBank4K(0, r.chrRegister0);
                SetChrRomBank4K(4, r.chrRegister1);
            } else {
                SetChrRomBank8K(r.chrRegister0 >> 1);
            }
        } else if (Chr4K()) {
            if (ramLow) SetChrRamBank4K(0, r.chrRegister0);
            if (ramHigh) SetChrRamBank4K(4, r.chrRegister1);
        }
    }

    // Only the register written takes effect: a new PRG or CHR mode in the
    // control register waits for the next write of that register.
    void ApplyRegister(int reg) {
        switch (reg) {
        case kControl:
            mmc1::ApplyMirroring(r.control);
            break;
        case kChr0:
        case kChr1:
            ApplyChr(reg == kChr0, reg == kChr1);
            break;
        case kPrg: {
            const uint8_t p = r.prgRegister;
            if (!(r.control & 0x08)) {
                SetPrgBank32K(p >> 1);
            } else if (r.control & 0x04) {
                SetPrgBank16K(4, p);
                SetPrgBank16K(6, MemoryMap::prgBanks16K - 1);
            } else {
                SetPrgBank16K(6, p);
                SetPrgBank16K(4, 0);
            }
            break;
        }
        }
    }

    // 512 KB images: CHR register 0 bit 4 selects the 256 KB half, so every
    // register write re-applies the whole layout.
    void ApplyAll(bool controlWritten) {
        const bool big = MemoryMap::prgBanks16K >= 32;
        const int o = big ? (r.chrRegister0 & 0x10) : 0;
        if (r.wramSelectScheme == kWramByChrBits) MapWorkRamHalf(r.chrRegister0 & 0x18);
        if (controlWritten) mmc1::ApplyMirroring(r.control);
        ApplyChr(true, true);
        if (!(r.control & 0x08)) {
            SetPrgBank32K((r.prgRegister >> 1) & ((o + 15) >> 1));
            return;
        }
        const int b = (r.prgRegister & 0x0F) + o;
        if (r.control & 0x04) {
            SetPrgBank16K(4, b);
            if (big) SetPrgBank16K(6, o + 15);
        } else {
            SetPrgBank16K(6, b);
            if (big) SetPrgBank16K(4, o);
        }
    }
};

Mapper* CreateMapper001(NES* nes) { return NewBoard<Mapper001>(nes); }
