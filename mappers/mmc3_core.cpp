/*
 * Turns writes to the bank switcher's ports into mapped PRG and CHR banks, and counts scanlines to
 * raise the board IRQ. A write is first stored in a register set, which reports what changed;
 * Apply then works out the bank lists from the whole set and maps them. Two counters are kept
 * apart from this path: one with per-game variants and a simpler one with three schemes, both
 * stepping only on lines that IsCountedLine accepts. Loading a state only fills the fields, so the
 * banks have to be applied again afterwards.
 */
#include "mappers/mmc3_core.h"

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/rom.h"

namespace mmc3 {

void Registers::PowerOn() {
    *this = Registers{};
    prg7 = 1;
    // The first two entries stand for 2 KB banks, so ChrValues expands the six to banks 0-7 in
    // order.
    const uint8_t chrStart[6] = {0, 2, 4, 5, 6, 7};
    for (int i = 0; i < 6; i++) chr[i] = chrStart[i];
}

void Registers::PowerOnChrRomOnly() {
    PowerOn();
    if (!HasChrRom())
        for (uint8_t& c : chr) c = 0;
}

// This order is the saved layout and matches CopyIndex; LoadCopies has to list the same fields in
// the same order.
void Registers::SaveCopies(MapperStateBlock& block, int offset) const {
    const uint8_t copies[kCopyBytes] = {bankSelect,    bankData,       mirroring,       ramProtect,
                                        irqLatchWrite, irqReloadWrite, irqDisableWrite, irqEnableWrite};
    for (int i = 0; i < kCopyBytes; i++) block.bytes[offset + i] = copies[i];
}

void Registers::LoadCopies(const MapperStateBlock& block, int offset) {
    uint8_t* const copies[kCopyBytes] = {&bankSelect,    &bankData,       &mirroring,
                                         &ramProtect,    &irqLatchWrite,  &irqReloadWrite,
                                         &irqDisableWrite, &irqEnableWrite};
    for (int i = 0; i < kCopyBytes; i++) *copies[i] = block.bytes[offset + i];
}

void Registers::Save(MapperStateBlock& block, int offset) const {
    SaveCopies(block, offset);
    // These follow the eight copies, at bytes 8-15 from the offset. Load repeats the order.
    const uint8_t banks[kStateBytes - kCopyBytes] = {prg6,   prg7,   chr[0], chr[1],
                                                     chr[2], chr[3], chr[4], chr[5]};
    for (int i = 0; i < kStateBytes - kCopyBytes; i++) block.bytes[offset + kCopyBytes + i] = banks[i];
}

void Registers::Load(const MapperStateBlock& block, int offset) {
    LoadCopies(block, offset);
    uint8_t* const banks[kStateBytes - kCopyBytes] = {&prg6,   &prg7,   &chr[0], &chr[1],
                                                      &chr[2], &chr[3], &chr[4], &chr[5]};
    for (int i = 0; i < kStateBytes - kCopyBytes; i++) *banks[i] = block.bytes[offset + kCopyBytes + i];
}

int WriteBankRegister(Registers& regs, uint16_t port, uint8_t data) {
    if (port == kBankSelect) {
        regs.bankSelect = data;
        // Bits 6 and 7 choose the PRG and CHR arrangements, so the select write alone can move
        // banks without any bank number changing.
        return kChangePrg | kChangeChr;
    }
    if (port != kBankData) return kChangeNone;
    regs.bankData = data;
    // The target comes from the last select write, so $8000 must be written before $8001.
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

int WriteRegister(Registers& regs, uint16_t port, uint8_t data) {
    switch (port) {
    case kBankSelect:
    case kBankData:
        return WriteBankRegister(regs, port, data);
    case kMirroring:
        regs.mirroring = data;
        break;
    case kRamProtect:
        regs.ramProtect = data;
        break;
    case kIrqLatch:
        regs.irqLatchWrite = data;
        break;
    case kIrqReload:
        regs.irqReloadWrite = data;
        break;
    case kIrqDisable:
        regs.irqDisableWrite = data;
        break;
    case kIrqEnable:
        regs.irqEnableWrite = data;
        break;
    }
    // The mirroring, RAM and IRQ ports are only recorded here; no bank needs mapping again.
    return kChangeNone;
}

void Apply(const Registers& regs, int change, ChrRule rule) {
    if (change & kChangePrg) ApplyPrg(regs);
    if ((change & kChangeChr) && (rule == kChrRomOrRam || HasChrRom())) ApplyChr(regs);
}

int WriteAndApply(Registers& regs, uint16_t port, uint8_t data, ChrRule rule) {
    const int change = WriteRegister(regs, port, data);
    Apply(regs, change, rule);
    return change;
}

bool PowerOnChrValues(uint8_t values[8]) {
    static const uint8_t kWithoutChrRom[8] = {0, 1, 0, 1, 0, 0, 0, 0};
    const bool rom = HasChrRom();
    for (int i = 0; i < 8; i++) values[i] = rom ? static_cast<uint8_t>(i) : kWithoutChrRom[i];
    return rom;
}

void WriteChrValue(uint8_t values[8], int index, uint8_t data) {
    if (index < 2) {
        // Writing 5 to register 1 stores 4 and 5 in slots 2 and 3, whatever the low bit was.
        values[index * 2] = data & 0xFE;
        values[index * 2 + 1] = data | 1;
    } else if (index < 6) {
        // Registers 2-5 go to slots 4-7, after the four halves of the 2 KB banks. Any higher index
        // is ignored.
        values[index + 2] = data;
    }
}

PrgBanks ArrangePrg(uint8_t bankSelect, int32_t r6, int32_t r7, int32_t fixed, int32_t last) {
    // Only the first and third slots trade places; r7 and the last bank stay put.
    if (bankSelect & 0x40) return {{fixed, r7, r6, last}};
    return {{r6, r7, fixed, last}};
}

PrgBanks PrgArrangement(const Registers& regs, int32_t prgBanks8K) {
    // With 32 banks, prg6 = 4 and prg7 = 5, this gives 4, 5, 30, 31, or 30, 5, 4, 31 with bit 6
    // set.
    return ArrangePrg(regs.bankSelect, regs.prg6, regs.prg7, prgBanks8K - 2, prgBanks8K - 1);
}

ChrBanks ArrangeChr(uint8_t bankSelect, const ChrBanks& v) {
    if (!(bankSelect & 0x80)) return v;
    const int32_t* b = v.bank;
    // Exchanges the two 4 KB halves, so the 1 KB registers serve the first four pages and the 2 KB
    // pairs the last four.
    return {{b[4], b[5], b[6], b[7], b[0], b[1], b[2], b[3]}};
}

ChrBanks ChrValues(const uint8_t values[8]) {
    ChrBanks c;
    for (int i = 0; i < 8; i++) c.bank[i] = values[i];
    return c;
}

ChrBanks ChrValues(const Registers& regs) {
    const int32_t r0 = regs.chr[0], r1 = regs.chr[1];
    return {{r0, r0 + 1, r1, r1 + 1, regs.chr[2], regs.chr[3], regs.chr[4], regs.chr[5]}};
}

ChrBanks ChrArrangement(const Registers& regs) { return ArrangeChr(regs.bankSelect, ChrValues(regs)); }

void MapPrg(const PrgBanks& p) { SetPrgBanks8x4(p.bank[0], p.bank[1], p.bank[2], p.bank[3]); }

bool HasChrRom() { return MemoryMap::chrBanks1K != 0; }

void MapChrRom(const ChrBanks& c) {
    if (!HasChrRom()) return;
    SetChrRomBanks1Kx8(c.bank[0], c.bank[1], c.bank[2], c.bank[3], c.bank[4], c.bank[5],
                       c.bank[6], c.bank[7]);
}

void MapChr(const ChrBanks& c) {
    if (HasChrRom()) {
        MapChrRom(c);
        return;
    }
    // Cartridges without CHR-ROM carry 8 KB of CHR-RAM.
    for (int i = 0; i < 8; i++) SetChrRamBank1K(i, c.bank[i] & 7);
}

void ApplyPrg(const Registers& regs) { MapPrg(PrgArrangement(regs, MemoryMap::prgBanks8K)); }

void ApplyChr(const Registers& regs) { MapChr(ChrArrangement(regs)); }

bool IsFourScreen(const ROM& rom) { return rom.header[6] & 0x08; }

void WriteMirroring(const ROM& rom, uint8_t data) {
    // The layout of a four-screen image must not change, so the write is dropped.
    if (IsFourScreen(rom)) return;
    SetMirroring((data & 1) ? kMirrorHorizontal : kMirrorVertical);
}

bool IsCountedLine(int line) { return line < 240 && (MemoryMap::ppuRegs[1] & 0x18); }

// This also sets the variant back to 0, so a board must choose its variant after calling it.
void IrqCounter::PowerOn() {
    *this = IrqCounter{};
    latch = 0xFF;
}

void IrqCounter::WriteLatch(uint8_t data) {
    // In these two variants the ports trade roles: this one loads the running counter, and
    // WriteReload stores the latch.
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
        // A reload may still be pending from the counter reaching zero. Left set, it would make
        // the next counted line load without counting.
        reload = 0;
    } else {
        reload = 0xFF;
    }
}

void IrqCounter::Disable(CPU& cpu) {
    enable = 0;
    // Variants 1 and 5 raise the IRQ again on each scanline while this flag is set, so clearing
    // the CPU's line alone would not last.
    raised = 0;
    cpu.ClearIrq(kIrqMapper);
}

void IrqCounter::Enable() {
    enable = 1;
    raised = 0;
}

void IrqCounter::WritePort(uint16_t port, uint8_t data, int currentLine, CPU& cpu) {
    switch (port) {
    case kIrqLatch:
        WriteLatch(data);
        break;
    case kIrqReload:
        WriteReload(data, currentLine);
        break;
    case kIrqDisable:
        Disable(cpu);
        break;
    case kIrqEnable:
        Enable();
        break;
    }
}

// An ordinary reload uses up its line: latch 3 gives 3, 2, 1, 0 and a hit every fourth line. Latch
// 0 hits on each counted line.
bool IrqCounter::CountLine(int line) {
    if (!IsCountedLine(line)) return false;
    if (deferredReload) {
        counter = latch;
        deferredReload = 0;
    }
    if (reload) {
        counter = latch;
        reload = 0;
        // A latch of 0 wraps to 255 here, putting the hit far off.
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
                // The line that fires counts as the first of the next period, so latch 3 fires
                // every 3 lines. A latch of 0 stays 0 instead of wrapping to 255.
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
            // Decrements before testing, so a counter of 1 fires on this line, while 0 wraps to
            // 255 and runs on.
            counter--;
            if (counter == 0) {
                raised = 0xFF;
                counter = latch;
            }
        }
        if (raised) cpu.RaiseIrq(kIrqMapper);
        break;
    default:
        // CountLine must stand first in the condition: the counter keeps stepping while the IRQ is
        // disabled.
        if (CountLine(line) && enable) {
            raised = 0xFF;
            cpu.RaiseIrq(kIrqMapper);
        }
        break;
    }
}

void LineCounter::Clock(Scheme scheme, int line, CPU& cpu) {
    // Unlike IrqCounter's reloading variants, this counter stands still while disabled.
    if (!enable || !IsCountedLine(line)) return;
    switch (scheme) {
    case kSchemeA:
        // A counter of 5 fires on the fifth line; 0 wraps to 255 and fires on the 256th.
        if (--counter != 0) return;
        break;
    case kSchemeB:
        // The old value is tested, so 5 fires on the sixth line and 0 at once. The wrapped value
        // is replaced by the latch below.
        if (counter-- != 0) return;
        break;
    case kSchemeC:
        // Returns before stepping, so the counter is frozen until the flag is cleared.
        if (raised) return;
        if (line == 0 && counter != 0) counter--;
        if (counter-- != 0) return;
        raised = 0xFF;
        break;
    }
    counter = latch;
    cpu.RaiseIrq(kIrqMapper);
}

void LineCounter::WritePort(uint16_t port, uint8_t data, CPU& cpu, uint8_t enableValue) {
    switch (port) {
    case kIrqLatch:
        counter = data;
        break;
    case kIrqReload:
        latch = data;
        break;
    case kIrqDisable:
        // The counter and latch keep their values, so enabling again resumes from where the count
        // stopped.
        enable = 0;
        cpu.ClearIrq(kIrqMapper);
        break;
    case kIrqEnable:
        enable = enableValue;
        break;
    }
}

void LineCounter::WritePortAcknowledging(uint16_t port, uint8_t data, CPU& cpu) {
    // Bank and mirroring writes must leave a pending IRQ alone.
    if (port < kIrqLatch) return;
    WritePort(port, data, cpu);
    raised = 0;
    cpu.ClearIrq(kIrqMapper);
}

void LineCounter::Save(MapperStateBlock& block, int offset, bool withRaised) const {
    block.bytes[offset] = enable;
    block.bytes[offset + 1] = counter;
    block.bytes[offset + 2] = latch;
    if (withRaised) block.bytes[offset + 3] = raised;
}

void LineCounter::Load(const MapperStateBlock& block, int offset, bool withRaised) {
    enable = block.bytes[offset];
    counter = block.bytes[offset + 1];
    latch = block.bytes[offset + 2];
    // Without the flag in the block, raised keeps the value it had before loading.
    if (withRaised) raised = block.bytes[offset + 3];
}

void IrqCounter::Save(MapperStateBlock& block, int offset) const {
    // The order fixes the saved layout, so Load must list the same fields in step with it.
    const uint8_t fields[kStateBytes] = {enable, counter, latch, raised, reload, deferredReload};
    for (int i = 0; i < kStateBytes; i++) block.bytes[offset + i] = fields[i];
}

void IrqCounter::Load(const MapperStateBlock& block, int offset) {
    uint8_t* const fields[kStateBytes] = {&enable, &counter, &latch,
                                          &raised, &reload,  &deferredReload};
    for (int i = 0; i < kStateBytes; i++) *fields[i] = block.bytes[offset + i];
}

void SaveRegistersAndCounter(MapperStateBlock& block, const Registers& regs,
                             const LineCounter& irq, bool withRaised) {
    regs.Save(block, 0);
    // The counter starts at byte 16, directly after the register bytes.
    irq.Save(block, Registers::kStateBytes, withRaised);
}

void LoadRegistersAndCounter(const MapperStateBlock& block, Registers& regs, LineCounter& irq,
                             bool withRaised) {
    regs.Load(block, 0);
    irq.Load(block, Registers::kStateBytes, withRaised);
}

}  // namespace mmc3
