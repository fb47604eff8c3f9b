#include "mappers/mmc3_core.h"

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/rom.h"

namespace mmc3 {

void Registers::PowerOn() {
    *this = Registers{};
    prg7 = 1;
    const uint8_t chrStart[6] = {0, 2, 4, 5, 6, 7};
    for (int i = 0; i < 6; i++) chr[i] = chrStart[i];
}

void Registers::Save(MapperStateBlock& block, int offset) const {
    const uint8_t fields[kStateBytes] = {bankSelect,     bankData,        mirroring,     ramProtect,
                                         irqLatchWrite,  irqReloadWrite,  irqDisableWrite,
                                         irqEnableWrite, prg6,            prg7,
                                         chr[0],         chr[1],          chr[2],        chr[3],
                                         chr[4],         chr[5]};
    for (int i = 0; i < kStateBytes; i++) block.bytes[offset + i] = fields[i];
}

void Registers::Load(const MapperStateBlock& block, int offset) {
    uint8_t* const fields[kStateBytes] = {&bankSelect,     &bankData,       &mirroring,
                                          &ramProtect,     &irqLatchWrite,  &irqReloadWrite,
                                          &irqDisableWrite, &irqEnableWrite, &prg6,
                                          &prg7,           &chr[0],         &chr[1],
                                          &chr[2],         &chr[3],         &chr[4],
                                          &chr[5]};
    for (int i = 0; i < kStateBytes; i++) *fields[i] = block.bytes[offset + i];
}

int WriteBankRegister(Registers& regs, uint16_t port, uint8_t data) {
    if (port == kBankSelect) {
        regs.bankSelect = data;
        return kChangePrg | kChangeChr;
    }
    if (port != kBankData) return kChangeNone;
    regs.bankData = data;
    const int target = regs.bankSelect & 7;
    switch (target) {
    case 0:
    case 1:
        // The 2 KB banks ignore the low bit.
        regs.chr[target] = data & 0xFE;
        return kChangeChr;
    case 6:
        regs.prg6 = data;
        return kChangePrg;
    case 7:
        regs.prg7 = data;
        return kChangePrg;
    default:
        regs.chr[target] = data;
        return kChangeChr;
    }
}

PrgBanks PrgArrangement(const Registers& regs, int32_t prgBanks8K) {
    const int32_t n = prgBanks8K;
    if (regs.bankSelect & 0x40) return {{n - 2, regs.prg7, regs.prg6, n - 1}};
    return {{regs.prg6, regs.prg7, n - 2, n - 1}};
}

ChrBanks ChrArrangement(const Registers& regs) {
    const int32_t r0 = regs.chr[0], r1 = regs.chr[1];
    const int32_t r2 = regs.chr[2], r3 = regs.chr[3], r4 = regs.chr[4], r5 = regs.chr[5];
    if (regs.bankSelect & 0x80) return {{r2, r3, r4, r5, r0, r0 + 1, r1, r1 + 1}};
    return {{r0, r0 + 1, r1, r1 + 1, r2, r3, r4, r5}};
}

void ApplyPrg(const Registers& regs) {
    const PrgBanks p = PrgArrangement(regs, MemoryMap::prgBanks8K);
    SetPrgBanks8x4(p.bank[0], p.bank[1], p.bank[2], p.bank[3]);
}

void ApplyChr(const Registers& regs) {
    const ChrBanks c = ChrArrangement(regs);
    if (MemoryMap::chrBanks1K) {
        SetChrRomBanks1Kx8(c.bank[0], c.bank[1], c.bank[2], c.bank[3], c.bank[4], c.bank[5],
                           c.bank[6], c.bank[7]);
        return;
    }
    // Cartridges without CHR-ROM carry 8 KB of CHR-RAM.
    for (int i = 0; i < 8; i++) SetChrRamBank1K(i, c.bank[i] & 7);
}

bool IsFourScreen(const ROM& rom) { return rom.header[6] & 0x08; }

void WriteMirroring(const ROM& rom, uint8_t data) {
    if (IsFourScreen(rom)) return;
    SetMirroring((data & 1) ? kMirrorHorizontal : kMirrorVertical);
}

bool IsCountedLine(int line) { return line < 240 && (MemoryMap::ppuRegs[1] & 0x18); }

void IrqCounter::PowerOn() {
    *this = IrqCounter{};
    latch = 0xFF;
}

void IrqCounter::WriteLatch(uint8_t data) {
    if (variant == kVariantLatchCounts || variant == kVariantDownCount) {
        counter = data;
        return;
    }
    latch = variant == kVariantLatchSeven ? 7 : data;
}

void IrqCounter::WriteReload(uint8_t data, int currentLine) {
    if (variant == kVariantLatchCounts || variant == kVariantDownCount) {
        latch = data;
        return;
    }
    counter |= 0x80;
    // Asked for in vertical blank, the reload happens on line 0, which then
    // counts as well.
    if (currentLine >= 240 && variant != kVariantNoDefer) {
        deferredReload = 0xFF;
        reload = 0;
    } else {
        reload = 0xFF;
    }
}

void IrqCounter::Disable(CPU& cpu) {
    enable = 0;
    raised = 0;
    cpu.ClearIrq(kIrqMapper);
}

void IrqCounter::Enable() {
    enable = 1;
    raised = 0;
}

bool IrqCounter::CountLine(int line) {
    if (!IsCountedLine(line)) return false;
    if (deferredReload) {
        counter = latch;
        deferredReload = 0;
    }
    if (reload) {
        counter = latch;
        reload = 0;
        if (variant == kVariantLineZeroEarly && line == 0) counter = static_cast<uint8_t>(latch - 1);
        if (counter != 0) return false;
    } else if (counter != 0) {
        counter--;
        if (counter != 0) return false;
    }
    reload = 0xFF;
    return true;
}

void IrqCounter::OnScanline(int line, CPU& cpu) {
    switch (variant) {
    case kVariantLatchCounts:
        if (IsCountedLine(line) && enable) {
            if (counter == 0) {
                raised = 0xFF;
                counter = latch ? static_cast<uint8_t>(latch - 1) : 0;
            } else {
                counter--;
            }
        }
        // Held high until $E000 or $E001.
        if (raised) cpu.RaiseIrq(kIrqMapper);
        break;
    case kVariantDownCount:
        if (IsCountedLine(line) && enable) {
            counter--;
            if (counter == 0) {
                raised = 0xFF;
                counter = latch;
            }
        }
        if (raised) cpu.RaiseIrq(kIrqMapper);
        break;
    default:
        if (CountLine(line) && enable) {
            raised = 0xFF;
            cpu.RaiseIrq(kIrqMapper);
        }
        break;
    }
}

void IrqCounter::Save(MapperStateBlock& block, int offset) const {
    const uint8_t fields[kStateBytes] = {enable, counter, latch, raised, reload, deferredReload};
    for (int i = 0; i < kStateBytes; i++) block.bytes[offset + i] = fields[i];
}

void IrqCounter::Load(const MapperStateBlock& block, int offset) {
    uint8_t* const fields[kStateBytes] = {&enable, &counter, &latch,
                                          &raised, &reload,  &deferredReload};
    for (int i = 0; i < kStateBytes; i++) *fields[i] = block.bytes[offset + i];
}

}  // namespace mmc3
