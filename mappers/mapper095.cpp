// Board 095: only the bank-select and bank-data registers of the
// eight-register switcher. Bit 5 of the values written to the CHR registers
// picks the single name table; there is no mirroring register and no IRQ.
#include <algorithm>
#include <cstdint>

#include "core/memory_map.h"
#include "core/nes.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/mmc3_core.h"

class Mapper095 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        mmc3::Registers regs;  // bank select, R6, R7 and R0-R5 are used
    };
    Regs r;

    void Reset() override {
        r.regs.PowerOnChrRomOnly();
        mmc3::Apply(r.regs, mmc3::kChangeAll, mmc3::kChrRomOnly);
        owner->renderMethod = 2;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        const uint16_t port = mmc3::PortOf(a);
        if (port == mmc3::kBankData) {
            // Written while a CHR register is selected (and neither
            // arrangement bit is set), bit 5 is the name-table line.
            if (r.regs.bankSelect <= 5) {
                SetMirroring((d & 0x20) ? kMirrorSingleHigh : kMirrorSingleLow);
                d &= 0x1F;
            }
            if ((r.regs.bankSelect & 7) < 6 && !mmc3::HasChrRom()) return;
        }
        if (port == mmc3::kBankSelect || port == mmc3::kBankData)
            mmc3::WriteAndApply(r.regs, port, d, mmc3::kChrRomOnly);
    }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.regs.bankSelect;
        b.bytes[1] = r.regs.prg6;
        b.bytes[2] = r.regs.prg7;
        std::copy(r.regs.chr, r.regs.chr + 6, b.bytes + 3);
    }

    void LoadState(const MapperStateBlock& b) override {
        r.regs.bankSelect = b.bytes[0];
        r.regs.prg6 = b.bytes[1];
        r.regs.prg7 = b.bytes[2];
        std::copy(b.bytes + 3, b.bytes + 9, r.regs.chr);
    }
};

Mapper* CreateMapper095(NES* nes) { return NewBoard<Mapper095>(nes); }
