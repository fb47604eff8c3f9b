/*
 * Turns register writes of the VRC boards into bank switches, mirroring changes and
 * interrupt-counter updates. For the VRC2/VRC4 kind, Decode maps a masked address to a Register
 * and Vrc4Core::Write carries it out, returning false for the PRG registers that the board must
 * handle itself; WriteVrc6 does both steps from one table. Both feed the same Irq struct, whose
 * Clock must be given the CPU cycles passed for the counter to advance. Save and Load copy
 * register values and counter fields but map no banks.
 */
#include "mappers/vrc.h"

#include "core/apu.h"
#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "mappers/latch_board.h"

namespace vrc {

// ---------------------------------------------------------------- interrupt

void Irq::WriteLatch(const IrqWiring& w, uint8_t data, CPU& cpu) {
    // The running counter is left alone; a new latch value counts from the next reload.
    latch = data;
    if (w.latchWriteClearsIrq) cpu.ClearIrq(kIrqMapper);
}

void Irq::WriteLatchNibble(const IrqWiring& w, bool high, uint8_t data, CPU& cpu) {
    // Merges into a copy and goes through WriteLatch, so the board's clear-on-latch rule applies
    // to half writes too. With latch 0x3C, a high write of 5 gives 0x5C.
    uint8_t value = latch;
    WriteNibble(value, high, data);
    WriteLatch(w, value, cpu);
}

void Irq::WriteControl(const IrqWiring& w, uint8_t data, CPU& cpu) {
    control = data & 3;
    // Clearing the prescaler restarts the period. For kDown114 a prescaler of 0 makes the next
    // cycle tick at once; the kinds that count up need a full period first.
    if (w.controlAlwaysReloads || (data & 2)) {
        counter = latch;
        prescaler = 0;
    }
    cpu.ClearIrq(kIrqMapper);
}

void Irq::Acknowledge(const IrqWiring& w, CPU& cpu) {
    AcknowledgeControl();
    if (w.acknowledgeClearsPrescaler) prescaler = 0;
    cpu.ClearIrq(kIrqMapper);
}

namespace {

// One counter tick; true when it wrapped.
bool Tick(Irq& irq, CPU& cpu) {
    // The reload takes the place of an increment, so latch L gives 256 - L ticks per interrupt:
    // 0xF0 gives 16, 0xFF gives one.
    if (irq.counter == 0xFF) {
        irq.counter = irq.latch;
        cpu.RaiseIrq(kIrqMapper);
        return true;
    }
    irq.counter++;
    return false;
}

}  // namespace

bool Irq::Clock(const IrqWiring& w, int cycles, CPU& cpu) {
    // While disabled, the prescaler stands still too, so counting resumes in mid-period unless
    // something resets it.
    if (!(control & 2)) return false;
    bool wrapped = false;
    switch (w.prescaler) {
    case kDown114:
        // At most one tick per call for the two 114-cycle kinds; any excess stays in the prescaler
        // for later calls.
        prescaler -= cycles;
        if (prescaler < 0) {
            prescaler += 114;
            wrapped = Tick(*this, cpu);
        }
        break;
    case kUp114:
        prescaler += cycles;
        if (prescaler >= 114) {
            prescaler -= 114;
            wrapped = Tick(*this, cpu);
        }
        break;
    case kThirds341:
        // Scaling keeps the fraction in whole numbers: 114 cycles add 342, which is one tick with
        // 1 carried over.
        prescaler += 3 * cycles;
        while (prescaler >= 341) {
            prescaler -= 341;
            // Or-ed in, because a later tick without a wrap must not erase an earlier one.
            wrapped |= Tick(*this, cpu);
        }
        break;
    case kQuarters455:
        prescaler += 4 * cycles;
        while (prescaler >= 455) {
            prescaler -= 455;
            wrapped |= Tick(*this, cpu);
        }
        break;
    }
    return wrapped;
}

void Irq::Save(MapperStateBlock& block, const IrqLayout& at) const {
    block.bytes[at.control] = control;
    block.bytes[at.counter] = counter;
    block.bytes[at.latch] = latch;
    block.Put32(at.prescaler, static_cast<uint32_t>(prescaler));
}

void Irq::Load(const MapperStateBlock& block, const IrqLayout& at) {
    control = block.bytes[at.control];
    counter = block.bytes[at.counter];
    latch = block.bytes[at.latch];
    // A running prescaler stays within a few periods of 0.
    prescaler = block.GetCount(at.prescaler, 1 << 16);
}

// ------------------------------------------------------------------- wiring

namespace {

// Offsets are at most 0x0FFF, so unused entries (kNone, 0xFFFF) can't match.
bool Selects(const Offsets& o, uint16_t offset) {
    for (uint16_t at : o.at)
        if (at == offset || at == Offsets::kWholeGroup) return true;
    return false;
}

}  // namespace

Register Decode(const Wiring& wiring, uint16_t reg) {
    const uint16_t offset = reg & 0x0FFF;
    switch (reg >> 12) {
    case 0x8:
        if (Selects(wiring.prg0, offset)) return {kPrg0, 0};
        break;
    case 0x9:
        // Mirroring is tested first: if both lists hold an offset, swap is not reached.
        if (Selects(wiring.mirroring, offset)) return {kMirroring, 0};
        if (Selects(wiring.swap, offset)) return {kSwap, 0};
        break;
    case 0xA:
        if (Selects(wiring.prg1, offset)) return {kPrg1, 0};
        break;
    case 0xB:
    case 0xC:
    case 0xD:
    case 0xE: {
        // Each group serves two CHR registers: 0xB starts at 0, 0xC at 2, 0xD at 4, 0xE at 6. An
        // offset in chr[2] of the 0xD group is thus the low nibble of CHR 5.
        const uint8_t pair = static_cast<uint8_t>(2 * ((reg >> 12) - 0xB));
        static const Register kNibbles[4] = {
            {kChrLow, 0}, {kChrHigh, 0}, {kChrLow, 1}, {kChrHigh, 1}};
        for (int i = 0; i < 4; i++)
            if (Selects(wiring.chr[i], offset))
                return {kNibbles[i].op, static_cast<uint8_t>(pair + kNibbles[i].chr)};
        break;
    }
    case 0xF: {
        static const Op kIrqOps[4] = {kLatchLow, kLatchHigh, kIrqControl, kIrqAcknowledge};
        for (int i = 0; i < 4; i++)
            if (Selects(wiring.irq[i], offset)) return {kIrqOps[i], 0};
        break;
    }
    default:
        break;
    }
    return {kIgnored, 0};
}

bool Vrc4Core::Write(const IrqWiring& w, Register r, uint8_t data, CPU& cpu) {
    switch (r.op) {
    case kMirroring:
        SetMirroringValue(data);
        return true;
    case kChrLow:
    case kChrHigh:
        // The bank is remapped after each half, so between the two writes it is made of one new
        // and one old nibble.
        WriteNibble(chr[r.chr], r.op == kChrHigh, data);
        latch::MapChr1K(r.chr, chr[r.chr]);
        return true;
    case kLatchLow:
    case kLatchHigh:
        irq.WriteLatchNibble(w, r.op == kLatchHigh, data, cpu);
        return true;
    case kIrqControl:
        irq.WriteControl(w, data, cpu);
        return true;
    case kIrqAcknowledge:
        irq.Acknowledge(w, cpu);
        return true;
    default:
        return false;
    }
}

void Vrc4Core::PowerOn() {
    *this = Vrc4Core{};
    // Sets the register values only; no bank is mapped here.
    for (uint8_t i = 0; i < 8; i++) chr[i] = i;
}

void Vrc4Core::Save(MapperStateBlock& block, const IrqLayout& at) const {
    for (int i = 0; i < 8; i++) block.bytes[i] = chr[i];
    irq.Save(block, at);
}

void Vrc4Core::Load(const MapperStateBlock& block, const IrqLayout& at) {
    for (int i = 0; i < 8; i++) chr[i] = block.bytes[i];
    irq.Load(block, at);
}

// --------------------------------------------------------------------- VRC6

namespace {

enum Vrc6Op : uint8_t {
    kVrc6Prg16K,
    kVrc6Prg8K,
    kVrc6Sound,
    kVrc6Chr,
    kVrc6Latch,
    kVrc6Control,
    kVrc6Acknowledge,
};

struct Vrc6Row {
    uint16_t reg;
    Vrc6Op op;
    uint8_t page;  // CPU page of the PRG rows, pattern page of the CHR rows
};
// PRG pages count 8 KB steps of CPU space: 4 is $8000, 6 is $C000.
constexpr Vrc6Row kVrc6Rows[] = {
    {0x8000, kVrc6Prg16K, 4},
    {0x9000, kVrc6Sound, 0}, {0x9001, kVrc6Sound, 0}, {0x9002, kVrc6Sound, 0},
    {0xA000, kVrc6Sound, 0}, {0xA001, kVrc6Sound, 0}, {0xA002, kVrc6Sound, 0},
    {0xB000, kVrc6Sound, 0}, {0xB001, kVrc6Sound, 0}, {0xB002, kVrc6Sound, 0},
    {0xC000, kVrc6Prg8K, 6},
    {0xD000, kVrc6Chr, 0}, {0xD001, kVrc6Chr, 1}, {0xD002, kVrc6Chr, 2}, {0xD003, kVrc6Chr, 3},
    {0xE000, kVrc6Chr, 4}, {0xE001, kVrc6Chr, 5}, {0xE002, kVrc6Chr, 6}, {0xE003, kVrc6Chr, 7},
    {0xF000, kVrc6Latch, 0},
    {0xF001, kVrc6Control, 0},
    {0xF002, kVrc6Acknowledge, 0},
};

}  // namespace

void PowerOnVrc6(NES& nes) {
    latch::MapPrgFirstAndLast();
    latch::MapChr8K(0);
    nes.apu->SelectExpansionChips(kChipVrc6);
}

void WriteVrc6(Irq& irq, uint16_t reg, uint16_t address, uint8_t data, NES& nes) {
    for (const Vrc6Row& row : kVrc6Rows) {
        if (row.reg != reg) continue;
        switch (row.op) {
        case kVrc6Prg16K:
            SetPrgBank16K(row.page, data);
            break;
        case kVrc6Prg8K:
            SetPrgBank8K(row.page, data);
            break;
        case kVrc6Sound:
            nes.apu->QueueExpansionWrite(address, data);
            break;
        case kVrc6Chr:
            latch::MapChr1K(row.page, data);
            break;
        case kVrc6Latch:
            irq.WriteLatch(kVrc6Irq, data, *nes.cpu);
            break;
        case kVrc6Control:
            irq.WriteControl(kVrc6Irq, data, *nes.cpu);
            break;
        case kVrc6Acknowledge:
            irq.Acknowledge(kVrc6Irq, *nes.cpu);
            break;
        }
        return;
    }
}

}  // namespace vrc
