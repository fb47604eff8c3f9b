// Board 004: eight bank registers behind one index register, two PRG and two
// CHR arrangements, switchable mirroring and a scanline counter that raises
// an IRQ after a programmed number of drawn lines. A few cartridges answer
// protection reads in $5000-$5FFF; the others have 4 KB of RAM there.
#include <cstdint>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/mmc3_core.h"

namespace {

enum Protection : uint8_t {
    kNoProtection = 0,
    kSequenceTable = 1,  // $5E00 rewinds, $5E01 steps through kSequence
    kTenthRead = 2,      // $5E01 answers 0x6F on its tenth read
    kFixedPorts = 3,     // four fixed ports, one of them a toggle
};

struct GameRow {
    uint32_t crc;
    int8_t irqType;       // -1: keep
    int8_t renderMethod;  // -1: keep
    uint8_t variant;
    uint8_t protection;
};
constexpr GameRow kGames[] = {
    {0x5C707AC4, 0, 4, mmc3::kVariantNormal, kNoProtection},
    {0x126EA4A0, 0, 4, mmc3::kVariantNormal, kNoProtection},
    {0xE19A2473, 0, 4, mmc3::kVariantNormal, kNoProtection},
    {0x26FF3EA2, 0, 4, mmc3::kVariantNormal, kNoProtection},
    {0xEFFEEA40, 0, 4, mmc3::kVariantLatchCounts, kNoProtection},
    {0xCB106F49, -1, 4, mmc3::kVariantNormal, kNoProtection},
    {0x14A01C70, -1, 4, mmc3::kVariantNormal, kNoProtection},
    {0xC17AE2DC, -1, 4, mmc3::kVariantNormal, kNoProtection},
    {0xA9A0D729, -1, 4, mmc3::kVariantNormal, kNoProtection},
    {0xD852C2F7, -1, 4, mmc3::kVariantNormal, kNoProtection},
    {0xECFD3C69, -1, 4, mmc3::kVariantNormal, kNoProtection},
    {0xAAFE699C, -1, 4, mmc3::kVariantNormal, kNoProtection},
    {0x6CC62C06, -1, 4, mmc3::kVariantNormal, kNoProtection},
    {0x8685F366, -1, 4, mmc3::kVariantNormal, kNoProtection},
    {0x8635FED1, -1, 4, mmc3::kVariantNormal, kNoProtection},
    {0xA67EA466, -1, 4, mmc3::kVariantNormal, kNoProtection},
    {0x7C7AB58E, -1, 2, mmc3::kVariantNormal, kNoProtection},
    {0x1170392A, 0, -1, mmc3::kVariantNormal, kNoProtection},
    {0x1F2F4861, 0, -1, mmc3::kVariantNormal, kNoProtection},
    {0x702D9B33, 0, -1, mmc3::kVariantNormal, kNoProtection},
    {0x7A748058, 0, -1, mmc3::kVariantNormal, kNoProtection},
    {0x877DBA77, 0, -1, mmc3::kVariantNormal, kNoProtection},
    {0x6F96ED15, 0, -1, mmc3::kVariantNormal, kNoProtection},
    {0x7671BC51, 0, -1, mmc3::kVariantNormal, kNoProtection},
    {0xADE11141, 0, -1, mmc3::kVariantNormal, kNoProtection},
    {0x5A6860F1, 0, -1, mmc3::kVariantNoDefer, kNoProtection},
    {0xAE280E20, 0, -1, mmc3::kVariantNoDefer, kNoProtection},
    {0xC5FEA9F2, -1, -1, mmc3::kVariantLineZeroEarly, kNoProtection},
    {0xE763891B, -1, -1, mmc3::kVariantLatchSeven, kNoProtection},
    {0x1D2E5018, -1, -1, mmc3::kVariantDownCount, kNoProtection},
    {0x6B999AAF, -1, -1, mmc3::kVariantDownCount, kNoProtection},
    {0xD88D48D7, -1, -1, mmc3::kVariantDownCount, kNoProtection},
    {0xEB2DBA63, -1, -1, mmc3::kVariantNormal, kSequenceTable},
    {0x98CFE016, -1, -1, mmc3::kVariantNormal, kSequenceTable},
    {0x135ADF7C, -1, -1, mmc3::kVariantNormal, kTenthRead},
    {0xF9D3B0A3, -1, -1, mmc3::kVariantNormal, kFixedPorts},
    {0x9924980A, -1, -1, mmc3::kVariantNormal, kFixedPorts},
    {0x66BB838F, -1, -1, mmc3::kVariantNormal, kFixedPorts},
};

constexpr uint8_t kSequence[32] = {
    0xFF, 0xBF, 0xB7, 0x97, 0x97, 0x17, 0x57, 0x4F, 0x6F, 0x6B, 0xEB, 0xA9, 0xB1, 0x90, 0x94, 0x14,
    0x56, 0x4E, 0x6F, 0x6B, 0xEB, 0xA9, 0xB1, 0x90, 0xD4, 0x5C, 0x3E, 0x26, 0x87, 0x83, 0x13, 0x00,
};

// $5000-$5FFF is RAM in the upper half of the spare bank, the memory CPU
// page 2 shows after the map is cleared.
uint8_t& ExtraRam(uint16_t addr) { return MemoryMap::dummyBank[addr - 0x4000]; }

bool InExtraRam(uint16_t addr) { return addr >= 0x5000 && addr < 0x6000; }

}  // namespace

class Mapper004 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        mmc3::Registers regs;
        mmc3::IrqCounter irq;
        uint8_t protectionMode;
        uint8_t protectionCounter;
    };
    Regs r;

    void Reset() override {
        MarkRamLive(&ExtraRam(0x5000), 0x1000);
        r.regs.PowerOn();
        mmc3::Apply(r.regs, mmc3::kChangeAll, mmc3::kChrRomOrRam);
        r.irq.PowerOn();
        owner->irqType = 1;
        r.protectionMode = kNoProtection;
        r.protectionCounter = 0;
        const GameRow* game = FindGameRow(kGames, owner->rom->gameCrc);
        if (!game) return;
        if (game->irqType >= 0) owner->irqType = game->irqType;
        if (game->renderMethod >= 0) owner->renderMethod = game->renderMethod;
        r.irq.variant = game->variant;
        r.protectionMode = game->protection;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        const uint16_t port = mmc3::PortOf(a);
        mmc3::WriteAndApply(r.regs, port, d, mmc3::kChrRomOrRam);
        if (port == mmc3::kMirroring) mmc3::WriteMirroring(*owner->rom, d);
        r.irq.WritePort(port, d, owner->currentLine, *owner->cpu);
    }

    uint8_t ReadCartSpace(uint16_t a) override {
        switch (r.protectionMode) {
        case kNoProtection:
            if (InExtraRam(a)) return ExtraRam(a);
            break;
        case kSequenceTable:
            if (a == 0x5E00) {
                r.protectionCounter = 0;
                return 0;
            }
            if (a == 0x5E01) return kSequence[r.protectionCounter++ & 0x1F];
            break;
        case kTenthRead:
            if (a == 0x5E00) {
                r.protectionCounter = 0;
                return 0;
            }
            if (a == 0x5E01) return r.protectionCounter++ == 9 ? 0x6F : 0xB4;
            break;
        case kFixedPorts:
            switch (a) {
            case 0x54FF:
                return 0x05;
            case 0x5567:
                r.protectionCounter = r.protectionCounter ? 0 : 1;
                return r.protectionCounter ? 0x37 : 0x3E;
            case 0x5678:
                return r.protectionCounter ? 0 : 1;
            case 0x578F:
                return r.protectionCounter ? 0xD1 : 0x89;
            }
            break;
        }
        return Mapper::ReadCartSpace(a);
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (InExtraRam(a))
            ExtraRam(a) = d;
        else
            Mapper::WriteCartSpace(a, d);
    }

    void OnScanline(int line) override { r.irq.OnScanline(line, *owner->cpu); }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        r.regs.Save(b, 0);
        r.irq.Save(b, mmc3::Registers::kStateBytes);
    }

    void LoadState(const MapperStateBlock& b) override {
        r.regs.Load(b, 0);
        r.irq.Load(b, mmc3::Registers::kStateBytes);
    }
};

Mapper* CreateMapper004(NES* nes) { return NewBoard<Mapper004>(nes); }
