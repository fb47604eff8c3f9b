// Board 245: the eight-register switcher on 1 MB of PRG: the value written
// to register 0 selects the 512 KB half, and the CHR stays as the power-on
// mapped it (CHR-RAM on these cartridges).
#include <algorithm>
#include <cstdint>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/latch_board.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/mmc3_core.h"

class Mapper245 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t copies[8];  // byte 3 holds the PRG outer bank, not a $A001 copy
        uint8_t prg6, prg7;
        mmc3::LineCounter irq;
    };
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
        std::fill(r.copies, r.copies + 8, 0);
        r.prg6 = 0;
        r.prg7 = 1;
        r.irq = {};
        owner->irqType = 1;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        const uint16_t port = static_cast<uint16_t>(a & 0xF7FF);
        if (port == mmc3::kRamProtect || mmc3::PortOf(port) != port) return;
        r.copies[mmc3::CopyIndex(port)] = d;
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

    void OnScanline(int line) override { r.irq.Clock(mmc3::kSchemeC, line, *owner->cpu); }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        std::copy(r.copies, r.copies + 8, b.bytes);
        b.bytes[8] = r.prg6;
        b.bytes[9] = r.prg7;
        r.irq.Save(b, 16, true);
    }

    void LoadState(const MapperStateBlock& b) override {
        std::copy(b.bytes, b.bytes + 8, r.copies);
        r.prg6 = b.bytes[8];
        r.prg7 = b.bytes[9];
        r.irq.Load(b, 16, true);
    }

private:
    static constexpr uint16_t kOuter = mmc3::kRamProtect;
    uint8_t& Outer() { return r.copies[mmc3::CopyIndex(kOuter)]; }

    void WriteBankData(uint8_t d) {
        // The bank select is compared whole: its arrangement bits are not
        // wired.
        switch (r.copies[0]) {
        case 0:
            Outer() = static_cast<uint8_t>((d & 2) * 32);
            SetPrgBank8K(6, (d & 2) ? 126 : 62);
            SetPrgBank8K(7, Outer() | 0x3F);
            break;
        case 6:
            r.prg6 = d;
            break;
        case 7:
            r.prg7 = d;
            break;
        }
        SetPrgBank8K(4, r.prg6 | Outer());
        SetPrgBank8K(5, r.prg7 | Outer());
    }
};

Mapper* CreateMapper245(NES* nes) { return NewBoard<Mapper245>(nes); }
