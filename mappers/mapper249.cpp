// Board 249: the eight-register switcher with each register mirrored at
// +$800, banks mapped at once in a fixed arrangement, and, after $5000 = 2,
// bank values whose bits arrive in a scrambled order.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/latch_board.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/mmc3_core.h"

namespace {

// Where each bit of the value comes from: entry i is the data bit that
// becomes bit i.
constexpr uint8_t kChrBitSource[8] = {0, 1, 3, 7, 6, 2, 4, 5};
constexpr uint8_t kPrgBitSource[5] = {0, 4, 3, 1, 2};

template <size_t N>
uint8_t Gather(const uint8_t (&source)[N], uint8_t d) {
    uint8_t v = 0;
    for (size_t i = 0; i < N; i++) v |= static_cast<uint8_t>(((d >> source[i]) & 1) << i);
    return v;
}

}  // namespace

class Mapper249 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t copies[8];  // the bank data copy is not kept
        mmc3::LineCounter irq;
        uint8_t scrambled;  // 1 after $5000 = 2, 0 after $5000 = 0
    };
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
        std::fill(r.copies, r.copies + 8, 0);
        r.irq = {};
        r.scrambled = 0;
        owner->irqType = 1;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        // Decoded by address & 0xFF01: the eight ports and their +$800
        // mirrors, nothing at $x100-$x700 or $9000, $B000, ...
        if (a & 0x1700) return;
        const uint16_t port = mmc3::PortOf(a);
        if (port != mmc3::kBankData) r.copies[mmc3::CopyIndex(port)] = d;
        switch (port) {
        case mmc3::kBankData:
            WriteBankData(d);
            break;
        case mmc3::kMirroring:
            mmc3::WriteMirroring(*owner->rom, d);
            break;
        }
        r.irq.WritePortAcknowledging(port, d, *owner->cpu);
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (a == 0x5000) {
            if (d == 0) r.scrambled = 0;
            if (d == 2) r.scrambled = 1;
        } else if (a >= 0x6000) {
            Mapper::WriteCartSpace(a, d);
        }
    }

    void OnScanline(int line) override { r.irq.Clock(mmc3::kSchemeC, line, *owner->cpu); }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        std::copy(r.copies, r.copies + 8, b.bytes);
        r.irq.Save(b, 16, true);
        b.bytes[20] = r.scrambled;
    }

    void LoadState(const MapperStateBlock& b) override {
        std::copy(b.bytes, b.bytes + 8, r.copies);
        r.irq.Load(b, 16, true);
        r.scrambled = b.bytes[20];
    }

private:
    void WriteBankData(uint8_t d) {
        const int index = r.copies[0] & 7;
        if (index >= 6) {
            uint8_t p = d;
            if (r.scrambled) p = d < 0x20 ? Gather(kPrgBitSource, d) : Gather(kChrBitSource, d - 0x20);
            SetPrgBank8K(index == 6 ? 4 : 5, p);
            return;
        }
        // An image without CHR-ROM keeps its CHR-RAM.
        if (!mmc3::HasChrRom()) return;
        const uint8_t v = r.scrambled ? Gather(kChrBitSource, d) : d;
        if (index < 2) {
            SetChrRomBank1K(index * 2, v & 0xFE);
            SetChrRomBank1K(index * 2 + 1, v | 1);
        } else {
            SetChrRomBank1K(index + 2, v);
        }
    }
};

Mapper* CreateMapper249(NES* nes) { return NewBoard<Mapper249>(nes); }
