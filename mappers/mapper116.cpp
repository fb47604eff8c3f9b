// Board 116: the eight-register switcher with a fixed CHR arrangement and a
// CHR outer register written at $4100-$7FFF addresses with bits 8 and 14
// set. Its counter keeps the IRQ line up on every line while it is at or
// below zero and enabled, and counts below zero while disabled.
#include <algorithm>
#include <cstdint>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/mmc3_core.h"

class Mapper116 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        mmc3::Registers regs;    // the copies, R6 and R7
        uint8_t fixed6, fixed7;  // n - 2 and n - 1 as stored at reset
        uint8_t reserved[2];     // 0 and 1, kept for the state block
        uint8_t c[8];            // CHR values in register order
        uint8_t irqEnable;
        int32_t irqCounter;
        uint8_t irqLatch;
        uint8_t reserved2;
        uint8_t chrOuter;        // bit 2: the upper 256 KB for pattern pages 0-3
    };
    Regs r;

    void Reset() override {
        r.regs.PowerOn();
        r.fixed6 = static_cast<uint8_t>(MemoryMap::prgBanks8K - 2);
        r.fixed7 = static_cast<uint8_t>(MemoryMap::prgBanks8K - 1);
        r.reserved[0] = 0;
        r.reserved[1] = 1;
        r.reserved2 = 0;
        mmc3::ApplyPrg(r.regs);
        r.chrOuter = 0;
        if (mmc3::PowerOnChrValues(r.c)) ApplyChr();
        r.irqEnable = 0;
        r.irqCounter = 0;
        r.irqLatch = 0;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        const uint16_t port = mmc3::PortOf(a);
        const int change = mmc3::WriteRegister(r.regs, port, d);
        if (port == mmc3::kBankData && (r.regs.bankSelect & 7) < 6)
            mmc3::WriteChrValue(r.c, r.regs.bankSelect & 7, d);
        if (change & mmc3::kChangePrg) mmc3::ApplyPrg(r.regs);
        if (change & mmc3::kChangeChr) ApplyChr();
        switch (port) {
        case mmc3::kMirroring:
            mmc3::WriteMirroring(*owner->rom, d);
            break;
        case mmc3::kIrqLatch:
            r.irqCounter = d;
            break;
        case mmc3::kIrqReload:
            r.irqLatch = d;
            break;
        case mmc3::kIrqDisable:
            r.irqCounter = r.irqLatch;
            r.irqEnable = 0;
            owner->cpu->ClearIrq(kIrqMapper);
            break;
        case mmc3::kIrqEnable:
            r.irqEnable = 0xFF;
            break;
        }
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        // Nothing else answers here, the cartridge RAM included.
        if ((a & 0x4100) != 0x4100) return;
        r.chrOuter = d;
        ApplyChr();
    }

    void OnScanline(int line) override {
        if (line >= 240) return;
        if (r.irqCounter <= 0 && r.irqEnable) {
            owner->cpu->RaiseIrq(kIrqMapper);
        } else if (mmc3::IsCountedLine(line)) {
            // Disabled, the counter runs on below zero (wrapping after 2^31
            // lines rather than overflowing).
            r.irqCounter = static_cast<int32_t>(static_cast<uint32_t>(r.irqCounter) - 1);
        }
    }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        r.regs.SaveCopies(b, 0);
        const uint8_t prg[4] = {r.regs.prg6, r.regs.prg7, r.fixed6, r.fixed7};
        std::copy(prg, prg + 4, b.bytes + 8);
        std::copy(r.c, r.c + 8, b.bytes + 12);
        const uint32_t counter = static_cast<uint32_t>(r.irqCounter);
        const uint8_t tail[7] = {r.irqEnable,     static_cast<uint8_t>(counter), r.irqLatch,
                                 r.reserved2,     r.reserved[0],                 r.reserved[1],
                                 r.chrOuter};
        std::copy(tail, tail + 7, b.bytes + 20);
        // Byte 21 holds the counter's low byte; its upper three bytes follow
        // the outer register, so a counter that ran below zero loads back as
        // it was.
        for (int i = 1; i < 4; i++) b.bytes[kCounterHigh + i - 1] = static_cast<uint8_t>(counter >> (8 * i));
    }

    void LoadState(const MapperStateBlock& b) override {
        r.regs.LoadCopies(b, 0);
        r.regs.prg6 = b.bytes[8];
        r.regs.prg7 = b.bytes[9];
        r.fixed6 = b.bytes[10];
        r.fixed7 = b.bytes[11];
        std::copy(b.bytes + 12, b.bytes + 20, r.c);
        r.irqEnable = b.bytes[20];
        uint32_t counter = b.bytes[21];
        for (int i = 1; i < 4; i++) counter |= uint32_t{b.bytes[kCounterHigh + i - 1]} << (8 * i);
        r.irqCounter = static_cast<int32_t>(counter);
        r.irqLatch = b.bytes[22];
        r.chrOuter = b.bytes[26];
    }

private:
    static constexpr int kCounterHigh = 27;

    void ApplyChr() {
        const int32_t outer = (r.chrOuter & 4) ? 256 : 0;
        mmc3::MapChrRom({{r.c[4] + outer, r.c[5] + outer, r.c[6] + outer, r.c[7] + outer, r.c[0],
                          r.c[1], r.c[2], r.c[3]}});
    }
};

Mapper* CreateMapper116(NES* nes) { return NewBoard<Mapper116>(nes); }
