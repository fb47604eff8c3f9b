// Board 045: multi-game cartridges on the eight-register switcher with four
// outer registers, written in turn through $4100-$7FFF: a CHR base, a PRG
// base, a CHR mask with a high CHR base, and a PRG mask with a lock bit that
// freezes the four until the next reset. Its counter fires once and does not
// reload by itself.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/mmc3_core.h"

namespace {

enum GameType : uint8_t {
    kPlainGame = 0,
    kWideChrBase = 1,   // CHR base from bits 6-7 of register 0 and bits 4-5 of register 2
    kLatchSevens = 2,   // counter values 0x29 and 0x70 are written as 7
};

struct GameRow {
    uint32_t crc;
    uint8_t type;
};
constexpr GameRow kGames[] = {
    {0x58BCACF6, kWideChrBase},
    {0x9103CFD6, kWideChrBase},
    {0xC082E6D3, kWideChrBase},
    {0xE0DD259D, kLatchSevens},
};

// CHR mask by the low nibble of register 2.
constexpr uint8_t kChrMasks[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF};

constexpr uint8_t kLock = 0x40;  // register 3

}  // namespace

class Mapper045 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t outer[4];  // CHR base, PRG base, CHR mask + high base, PRG mask + lock
        uint8_t spare0;
        uint8_t outerIndex;
        uint8_t bankSelect;
        uint8_t spare1;
        uint8_t gameType;
        uint8_t q[4];       // PRG values of CPU pages 4-7
        uint8_t s[8];       // CHR values in register order
        uint8_t e[4];       // effective PRG banks of pages 4-7
        int32_t f[8];       // effective CHR banks, in the order of s
        uint8_t irqEnable;
        uint8_t irqCounter;
        uint8_t irqLatch;
        uint8_t latchWritten;
        uint8_t justDisabled;
    };
    Regs r;

    void Reset() override {
        const uint8_t type = r.gameType = LookUpGameType();
        std::fill(r.outer, r.outer + 4, 0);
        r.outerIndex = r.bankSelect = 0;
        const int32_t n = MemoryMap::prgBanks8K;
        const int32_t q[4] = {0, 1, type == kWideChrBase ? 0x3E : n - 2,
                              type == kWideChrBase ? 0x3F : n - 1};
        SetPrgBanks8x4(q[0], q[1], q[2], q[3]);
        for (int i = 0; i < 4; i++) r.q[i] = r.e[i] = static_cast<uint8_t>(q[i]);
        if (mmc3::HasChrRom()) SetChrRomBank8K(0);
        for (int i = 0; i < 8; i++) r.s[i] = static_cast<uint8_t>(r.f[i] = i);
        r.irqEnable = r.irqCounter = r.irqLatch = r.latchWritten = r.justDisabled = 0;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        switch (mmc3::PortOf(a)) {
        case mmc3::kBankSelect: {
            const uint8_t changed = r.bankSelect ^ d;
            r.bankSelect = d;
            if (changed & 0x40) {
                std::swap(r.q[0], r.q[2]);
                std::swap(r.e[0], r.e[2]);
                SetPrgBank8K(4, r.e[0]);
                SetPrgBank8K(6, r.e[2]);
            }
            // Re-arranged from the registers, so later writes agree with it.
            if (changed & 0x80) ApplyChr();
            break;
        }
        case mmc3::kBankData: {
            const int index = r.bankSelect & 7;
            if (index < 6) {
                mmc3::WriteChrValue(r.s, index, d);
                ApplyChr();
            } else if (index == 6) {
                const int page = (r.bankSelect & 0x40) ? 6 : 4;
                r.q[page - 4] = d & 0x3F;
                MapPrgPage(page);
            } else {
                r.q[1] = d;
                MapPrgPage(5);
            }
            break;
        }
        case mmc3::kMirroring:
            SetMirroring((d & 1) ? kMirrorHorizontal : kMirrorVertical);
            break;
        case mmc3::kIrqLatch: {
            const uint8_t v = r.gameType == kLatchSevens && (d == 0x29 || d == 0x70) ? 7 : d;
            r.irqLatch = v;
            r.latchWritten = 1;
            // Written right after a disable, the value goes to the counter.
            if (r.justDisabled) {
                r.latchWritten = 0;
                r.irqCounter = v;
            }
            break;
        }
        case mmc3::kIrqReload:
            r.irqCounter = r.irqLatch;
            break;
        case mmc3::kIrqDisable:
            r.irqEnable = 0;
            r.justDisabled = 1;
            owner->cpu->ClearIrq(kIrqMapper);
            break;
        case mmc3::kIrqEnable:
            r.irqEnable = 1;
            if (r.latchWritten) r.irqCounter = r.irqLatch;
            break;
        }
    }

    void WriteCartSpace(uint16_t, uint8_t d) override {
        if (r.outer[3] & kLock) return;
        r.outer[r.outerIndex] = d;
        r.outerIndex = (r.outerIndex + 1) & 3;
        for (int page = 4; page < 8; page++) MapPrgPage(page);
        ApplyChr();
    }

    void OnScanline(int line) override {
        r.justDisabled = 0;
        if (!mmc3::IsCountedLine(line) || r.irqCounter == 0) return;
        if (--r.irqCounter == 0 && r.irqEnable) owner->cpu->RaiseIrq(kIrqMapper);
    }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        const uint8_t head[8] = {r.outer[0], r.outer[1], r.outer[2],   r.outer[3],
                                 r.spare0,   r.outerIndex, r.bankSelect, r.spare1};
        std::copy(head, head + 8, b.bytes);
        std::copy(r.e, r.e + 4, b.bytes + kE);
        std::copy(r.q, r.q + 4, b.bytes + kQ);
        std::copy(r.s, r.s + 8, b.bytes + kS);
        const uint8_t irq[kIrqBytes] = {r.irqEnable, r.irqCounter, r.irqLatch, r.latchWritten,
                                        r.justDisabled};
        std::copy(irq, irq + kIrqBytes, b.bytes + kIrq);
        for (int i = 0; i < 8; i++) b.Put32(kF + 4 * i, static_cast<uint32_t>(r.f[i]));
    }

    void LoadState(const MapperStateBlock& b) override {
        std::copy(b.bytes, b.bytes + 4, r.outer);
        r.spare0 = b.bytes[4];
        r.outerIndex = b.bytes[5] & 3;
        r.bankSelect = b.bytes[6];
        r.spare1 = b.bytes[7];
        std::copy(b.bytes + kE, b.bytes + kE + 4, r.e);
        std::copy(b.bytes + kQ, b.bytes + kQ + 4, r.q);
        std::copy(b.bytes + kS, b.bytes + kS + 8, r.s);
        uint8_t* const irq[kIrqBytes] = {&r.irqEnable, &r.irqCounter, &r.irqLatch, &r.latchWritten,
                                         &r.justDisabled};
        for (int i = 0; i < kIrqBytes; i++) *irq[i] = b.bytes[kIrq + i];
        for (int i = 0; i < 8; i++) r.f[i] = static_cast<int32_t>(b.Get32(kF + 4 * i));
    }

private:
    // State block offsets. The two IRQ flags follow the latch, so a state
    // saved between a latch write and the enable loads back the same.
    static constexpr int kE = 8, kQ = 20, kS = 24, kIrq = 32, kIrqBytes = 5, kF = 64;

    uint8_t LookUpGameType() const {
        const GameRow* game = FindGameRow(kGames, owner->rom->gameCrc);
        return game ? game->type : static_cast<uint8_t>(kPlainGame);
    }

    void MapPrgPage(int page) {
        const int i = page - 4;
        r.e[i] = static_cast<uint8_t>((r.q[i] & 0x3F & ~r.outer[3]) | r.outer[1]);
        SetPrgBank8K(page, r.e[i]);
    }

    void ApplyChr() {
        // Only the cartridges' CHR-ROM is banked; an image without it keeps
        // its CHR-RAM.
        if (!mmc3::HasChrRom()) return;
        const bool wide = r.gameType == kWideChrBase;
        const int32_t mask = kChrMasks[r.outer[2] & 0x0F];
        const int32_t low = wide ? r.outer[0] & 0xC0 : r.outer[0];
        const int32_t high = (r.outer[2] & (wide ? 0x30 : 0x10)) * 16;
        mmc3::ChrBanks values;
        for (int i = 0; i < 8; i++) values.bank[i] = r.f[i] = ((r.s[i] & mask) | low) + high;
        mmc3::MapChrRom(mmc3::ArrangeChr(r.bankSelect, values));
    }
};

Mapper* CreateMapper045(NES* nes) { return NewBoard<Mapper045>(nes); }
