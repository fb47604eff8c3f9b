// Board 114: MMC3-like banks behind a register layout of its own: mirroring
// at $8000, the bank select at $A000, its data at $C000 (only once per
// select), a 16 KB PRG override written anywhere in $4100-$7FFF, and a
// counter without enable or reload at $E003.
#include <algorithm>
#include <cstdint>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "mappers/latch_board.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/mmc3_core.h"

class Mapper114 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t prgOverride;  // bit 7: 16 KB bank (bits 0-4) at $8000
        uint8_t bankSelect;
        uint8_t reg[8];       // 0 and 2: 2 KB CHR; 1, 3, 6, 7: 1 KB CHR; 4 and 5: PRG
        uint8_t selectPending;
        uint8_t irqCounter;
        uint8_t irqRaised;
    };
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
        r = Regs{};
        owner->renderMethod = 2;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        switch (a & 0xE000) {
        case 0x8000:
            SetMirroring((d & 1) ? kMirrorHorizontal : kMirrorVertical);
            return;
        case 0xA000:
            r.bankSelect = d;
            r.selectPending = 1;
            return;
        case 0xC000: {
            // One data write per select.
            if (!r.selectPending) return;
            r.selectPending = 0;
            const int index = r.bankSelect & 7;
            r.reg[index] = d;
            if (index == 4 || index == 5)
                ApplyPrg();
            else
                ApplyChr();
            return;
        }
        }
        if (a == 0xE002) {
            r.irqRaised = 0;
            owner->cpu->ClearIrq(kIrqMapper);
        } else if (a == 0xE003) {
            r.irqCounter = d;
        }
    }

    void WriteCartSpace(uint16_t, uint8_t d) override {
        // Nothing reaches the cartridge RAM.
        r.prgOverride = d;
        ApplyPrg();
    }

    void OnScanline(int line) override {
        // Fires once when it reaches 0 and stays there.
        if (!mmc3::IsCountedLine(line) || r.irqCounter == 0) return;
        if (--r.irqCounter != 0) return;
        r.irqRaised = 0xFF;
        owner->cpu->RaiseIrq(kIrqMapper);
    }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        std::copy(r.reg, r.reg + 8, b.bytes);
        const uint8_t tail[5] = {r.prgOverride, r.bankSelect, r.selectPending, r.irqCounter,
                                 r.irqRaised};
        std::copy(tail, tail + 5, b.bytes + 8);
    }

    void LoadState(const MapperStateBlock& b) override {
        std::copy(b.bytes, b.bytes + 8, r.reg);
        uint8_t* const tail[5] = {&r.prgOverride, &r.bankSelect, &r.selectPending, &r.irqCounter,
                                  &r.irqRaised};
        for (int i = 0; i < 5; i++) *tail[i] = b.bytes[8 + i];
    }

private:
    // $C000-$FFFF keep what the reset mapped.
    void ApplyPrg() {
        if (r.prgOverride & 0x80) {
            SetPrgBank16K(4, r.prgOverride & 0x1F);
        } else {
            SetPrgBank8K(4, r.reg[4]);
            SetPrgBank8K(5, r.reg[5]);
        }
    }

    void ApplyChr() {
        // Only the cartridges' CHR-ROM is banked.
        if (!mmc3::HasChrRom()) return;
        SetChrRomBank2K(0, r.reg[0] >> 1);
        SetChrRomBank2K(2, r.reg[2] >> 1);
        SetChrRomBank1K(4, r.reg[6]);
        SetChrRomBank1K(5, r.reg[1]);
        SetChrRomBank1K(6, r.reg[7]);
        SetChrRomBank1K(7, r.reg[3]);
    }
};

Mapper* CreateMapper114(NES* nes) { return NewBoard<Mapper114>(nes); }
