// Board 189: 32 KB PRG banks written through $4100-$41FF or $6100-$61FF,
// MMC3 CHR registers and counter. One cartridge adds a PRG and mirroring
// port at $4800, and a protection chip at $5000-$5FFF whose answers land in
// the memory behind $5800-$5803.
#include <algorithm>
#include <cstdint>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/mmc3_core.h"

namespace {

constexpr uint32_t kProtectedGame = 0x20CA2AD3;

// The protection chip's answer table, by the protection register.
constexpr uint8_t kAnswers[256] = {
    0x59, 0x59, 0x59, 0x59, 0x59, 0x59, 0x59, 0x59, 0x59, 0x49, 0x19, 0x09, 0x59, 0x49, 0x19, 0x09,
    0x59, 0x59, 0x59, 0x59, 0x59, 0x59, 0x59, 0x59, 0x51, 0x41, 0x11, 0x01, 0x51, 0x41, 0x11, 0x01,
    0x59, 0x59, 0x59, 0x59, 0x59, 0x59, 0x59, 0x59, 0x59, 0x49, 0x19, 0x09, 0x59, 0x49, 0x19, 0x09,
    0x59, 0x59, 0x59, 0x59, 0x59, 0x59, 0x59, 0x59, 0x51, 0x41, 0x11, 0x01, 0x51, 0x41, 0x11, 0x01,
    0x00, 0x10, 0x40, 0x50, 0x00, 0x10, 0x40, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x08, 0x18, 0x48, 0x58, 0x08, 0x18, 0x48, 0x58, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x10, 0x40, 0x50, 0x00, 0x10, 0x40, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x08, 0x18, 0x48, 0x58, 0x08, 0x18, 0x48, 0x58, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x59, 0x59, 0x59, 0x59, 0x59, 0x59, 0x59, 0x59, 0x58, 0x48, 0x18, 0x08, 0x58, 0x48, 0x18, 0x08,
    0x59, 0x59, 0x59, 0x59, 0x59, 0x59, 0x59, 0x59, 0x50, 0x40, 0x10, 0x00, 0x50, 0x40, 0x10, 0x00,
    0x59, 0x59, 0x59, 0x59, 0x59, 0x59, 0x59, 0x59, 0x58, 0x48, 0x18, 0x08, 0x58, 0x48, 0x18, 0x08,
    0x59, 0x59, 0x59, 0x59, 0x59, 0x59, 0x59, 0x59, 0x50, 0x40, 0x10, 0x00, 0x50, 0x40, 0x10, 0x00,
    0x01, 0x11, 0x41, 0x51, 0x01, 0x11, 0x41, 0x51, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x09, 0x19, 0x49, 0x59, 0x09, 0x19, 0x49, 0x59, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x01, 0x11, 0x41, 0x51, 0x01, 0x11, 0x41, 0x51, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x09, 0x19, 0x49, 0x59, 0x09, 0x19, 0x49, 0x59, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

// Where the answers show: $5800-$5803 of the spare bank behind CPU page 2.
uint8_t* AnswerBytes() { return MemoryMap::dummyBank + 0x1800; }

}  // namespace

class Mapper189 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t protectedGame;    // the $4800 port and the protection chip
        mmc3::Registers regs;     // bank select, bank data and R0-R5 are used
        mmc3::LineCounter irq;
        uint8_t results[4];
        uint8_t protection;
    };
    Regs r;

    void Reset() override {
        const int32_t n = MemoryMap::prgBanks8K;
        SetPrgBanks8x4(n - 4, n - 3, n - 2, n - 1);
        if (mmc3::HasChrRom()) SetChrRomBank8K(0);
        r.regs.PowerOn();
        r.irq = {};
        std::fill(r.results, r.results + 4, 0);
        r.protection = 0xFF;
        r.protectedGame = owner->rom->gameCrc == kProtectedGame;
        MarkRamLive(AnswerBytes(), 4);
        ApplyChr();
        if (r.protectedGame) {
            SetPrgBank32K(0);
            SetCpuPage(2, MemoryMap::dummyBank, MemoryMap::kPagePrgRom);
        }
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        const uint16_t port = mmc3::PortOf(a);
        switch (port) {
        case mmc3::kBankSelect:
        case mmc3::kBankData:
            // Indices 6 and 7 hold nothing here: PRG comes from $4100/$6100.
            if (port == mmc3::kBankData && (r.regs.bankSelect & 7) >= 6) {
                r.regs.bankData = d;
            } else {
                mmc3::WriteBankRegister(r.regs, port, d);
            }
            ApplyChr();
            break;
        case mmc3::kMirroring:
            SetMirroring((d & 1) ? kMirrorHorizontal : kMirrorVertical);
            break;
        default:
            r.irq.WritePort(port, d, *owner->cpu, 0xFF);
            break;
        }
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        // Nothing reaches the cartridge RAM.
        if (a >= 0x4100 && a < 0x4200) {
            SetPrgBank32K((d >> 4) & 3);
        } else if (a >= 0x6100 && a < 0x6200) {
            SetPrgBank32K(d & 3);
        } else if (r.protectedGame) {
            WriteProtectedPorts(a, d);
        }
    }

    void OnScanline(int line) override { r.irq.Clock(mmc3::kSchemeA, line, *owner->cpu); }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        const uint8_t head[8] = {r.regs.bankSelect, r.regs.bankData, r.regs.chr[0], r.regs.chr[1],
                                 r.regs.chr[2],     r.regs.chr[3],   r.regs.chr[4], r.regs.chr[5]};
        std::copy(head, head + 8, b.bytes);
        r.irq.Save(b, 8, false);
        std::copy(r.results, r.results + 4, b.bytes + 16);
        b.bytes[20] = r.protection;
    }

    void LoadState(const MapperStateBlock& b) override {
        r.regs.bankSelect = b.bytes[0];
        r.regs.bankData = b.bytes[1];
        std::copy(b.bytes + 2, b.bytes + 8, r.regs.chr);
        r.irq.Load(b, 8, false);
        std::copy(b.bytes + 16, b.bytes + 20, r.results);
        r.protection = b.bytes[20];
        // The answers live in memory the state file does not keep; they are
        // put back from the block so the game reads what it read before.
        if (r.protectedGame) std::copy(r.results, r.results + 4, AnswerBytes());
    }

private:
    void ApplyChr() {
        // The protected cartridge wires the CHR arrangement bit off.
        const uint8_t select = r.protectedGame ? 0 : r.regs.bankSelect;
        mmc3::MapChr(mmc3::ArrangeChr(select, mmc3::ChrValues(r.regs)));
    }

    void WriteProtectedPorts(uint16_t a, uint8_t d) {
        if (a >= 0x4800 && a < 0x5000) {
            SetPrgBank32K(((d >> 3) & 2) | (d & 1));
            if (!mmc3::IsFourScreen(*owner->rom))
                SetMirroring((d & 0x20) ? kMirrorHorizontal : kMirrorVertical);
        } else if (a >= 0x5000 && a < 0x5800) {
            r.protection = d;
        } else if (a >= 0x5800 && a < 0x6000) {
            const uint8_t v = d ^ kAnswers[r.protection];
            r.results[a & 3] = v;
            AnswerBytes()[a & 3] = v;
        }
    }
};

Mapper* CreateMapper189(NES* nes) { return NewBoard<Mapper189>(nes); }
