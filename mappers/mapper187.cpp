// Board 187: MMC3-like banks with fixed CHR places (the 2 KB registers in
// the upper 256 KB at $1000), an alternate bank-select port at $8003 that
// protection code uses, a PRG mode register at $5000, a protection read
// answering from the last byte written, and a counter that fires once.
#include <algorithm>
#include <cstdint>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/mmc3_core.h"

namespace {

// $4100-$7FFF reads, by the last byte written & 3.
constexpr uint8_t kAnswers[4] = {0x83, 0x83, 0x42, 0x00};

// PRG mode bits.
constexpr uint8_t kModeOverride = 0x80;  // set: PRG from the mode register
constexpr uint8_t kMode32K = 0x20;       // with bit 7: 32 KB banks

}  // namespace

class Mapper187 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t p[4];   // PRG banks of CPU pages 4-7
        int32_t c[8];   // CHR banks of pattern pages 0-7
        uint8_t reg[8]; // the values last written per bank-select index
        uint8_t prgMode;
        uint8_t bankSelect;
        uint8_t alternate;  // 0xFF after a select through $8003
        uint8_t irqEnable;
        uint8_t irqCounter;
        uint8_t irqLatch;
        uint8_t irqRaised;
        uint8_t lastWrite;
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        const int32_t n = MemoryMap::prgBanks8K;
        const int32_t p[4] = {n - 4, n - 3, n - 2, n - 1};
        for (int i = 0; i < 4; i++) r.p[i] = static_cast<uint8_t>(p[i]);
        SetPrgBanks8x4(p[0], p[1], p[2], p[3]);
        owner->renderMethod = 0;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        r.lastWrite = d;
        switch (a) {
        case 0x8000:
            r.bankSelect = d;
            r.alternate = 0;
            break;
        case 0x8001:
            if (r.alternate)
                WriteAlternateData(d);
            else
                WriteData(d);
            break;
        case 0x8003:
            r.alternate = 0xFF;
            r.bankSelect = d;
            if (!(d & 0xF0)) {
                r.p[2] = static_cast<uint8_t>(MemoryMap::prgBanks8K - 2);
                ApplyPrg();
            }
            break;
        case 0xA000:
            SetMirroring((d & 1) ? kMirrorHorizontal : kMirrorVertical);
            break;
        case 0xC000:
        case 0xC001:
        case 0xE000:
        case 0xE001:
        case 0xE002:
        case 0xE003:
            if (a == 0xC000) r.irqCounter = d;
            if (a == 0xC001) r.irqLatch = d;
            if (a >= 0xE000) r.irqEnable = a & 1;
            r.irqRaised = 0;
            owner->cpu->ClearIrq(kIrqMapper);
            break;
        }
    }

    uint8_t ReadCartSpace(uint16_t) override { return kAnswers[r.lastWrite & 3]; }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        // Nothing reaches the cartridge RAM.
        r.lastWrite = d;
        if (a != 0x5000) return;
        r.prgMode = d;
        if (!(d & kModeOverride)) {
            r.p[0] = r.reg[6];
            r.p[1] = r.reg[7];
            r.p[2] = static_cast<uint8_t>(MemoryMap::prgBanks8K - 2);
            r.p[3] = static_cast<uint8_t>(MemoryMap::prgBanks8K - 1);
        } else if (d & kMode32K) {
            const int first = ((d >> 1) & 0x0F) * 4;
            for (int i = 0; i < 4; i++) r.p[i] = static_cast<uint8_t>(first + i);
        } else {
            r.p[2] = static_cast<uint8_t>((d & 0x1F) * 2);
            r.p[3] = static_cast<uint8_t>(r.p[2] + 1);
        }
        ApplyPrg();
    }

    void OnScanline(int line) override {
        if (!r.irqEnable || !mmc3::IsCountedLine(line)) return;
        if (r.irqCounter != 0) {
            r.irqCounter--;
            return;
        }
        r.irqEnable = 0;
        r.irqCounter = 0xFF;
        r.irqRaised = 0xFF;
        owner->cpu->RaiseIrq(kIrqMapper);
    }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        std::copy(r.p, r.p + 4, b.bytes);
        std::copy(r.reg, r.reg + 8, b.bytes + 4);
        for (int i = 0; i < 8; i++) b.Put32(12 + 4 * i, static_cast<uint32_t>(r.c[i]));
        const uint8_t tail[8] = {r.prgMode,    r.bankSelect, r.alternate, r.irqEnable,
                                 r.irqCounter, r.irqLatch,   r.irqRaised, r.lastWrite};
        std::copy(tail, tail + 8, b.bytes + 44);
    }

    void LoadState(const MapperStateBlock& b) override {
        std::copy(b.bytes, b.bytes + 4, r.p);
        std::copy(b.bytes + 4, b.bytes + 12, r.reg);
        for (int i = 0; i < 8; i++) r.c[i] = static_cast<int32_t>(b.Get32(12 + 4 * i));
        uint8_t* const tail[8] = {&r.prgMode,    &r.bankSelect, &r.alternate, &r.irqEnable,
                                  &r.irqCounter, &r.irqLatch,   &r.irqRaised, &r.lastWrite};
        for (int i = 0; i < 8; i++) *tail[i] = b.bytes[44 + i];
    }

private:
    void ApplyPrg() { SetPrgBanks8x4(r.p[0], r.p[1], r.p[2], r.p[3]); }

    void ApplyChr() {
        // Only the cartridges' CHR-ROM is banked.
        if (mmc3::HasChrRom())
            SetChrRomBanks1Kx8(r.c[0], r.c[1], r.c[2], r.c[3], r.c[4], r.c[5], r.c[6], r.c[7]);
    }

    void WriteData(uint8_t d) {
        const int index = r.bankSelect & 7;
        switch (index) {
        case 0:
        case 1: {
            const int page = 4 + index * 2;
            r.reg[index] = d & 0xFE;
            r.c[page] = (d & 0xFE) + 256;
            r.c[page + 1] = (d & 0xFE) + 257;
            ApplyChr();
            break;
        }
        case 6:
        case 7:
            r.reg[index] = d;
            // The mode register's 32 KB banks hold PRG against these.
            if ((r.prgMode & (kModeOverride | kMode32K)) == (kModeOverride | kMode32K)) break;
            r.p[index - 6] = d;
            ApplyPrg();
            break;
        default:
            r.reg[index] = d;
            r.c[index - 2] = d;
            ApplyChr();
            break;
        }
    }

    // After a select through $8003 the data port answers protection code.
    void WriteAlternateData(uint8_t d) {
        if (r.bankSelect == 0x28) r.p[2] = 0x17;
        if (r.bankSelect == 0x2A) r.p[1] = 0x0F;
        ApplyPrg();
        r.reg[r.bankSelect & 7] = d;
    }
};

Mapper* CreateMapper187(NES* nes) { return NewBoard<Mapper187>(nes); }
