#pragma once
// What the Konami VRC boards (and the clones built like them) share: the
// interrupt counter with its prescaler, the CHR registers that VRC2 and VRC4
// take a nibble at a time, and the address wiring by which each board number connects CPU address lines to the
// chip's register selects.
//
// Everything here is plain data plus functions over it, so a board keeps
// these structs inside its own `Regs` and stays a plain board.

#include <cstdint>

#include "mappers/mapper.h"

class CPU;
class NES;

namespace vrc {

// A low-nibble write keeps bits 4-7; a high-nibble write keeps bits 0-3.
inline void WriteNibble(uint8_t& reg, bool high, uint8_t data) {
    reg = high ? static_cast<uint8_t>((reg & 0x0F) | (data & 0x0F) << 4)
               : static_cast<uint8_t>((reg & 0xF0) | (data & 0x0F));
}

// ---------------------------------------------------------------------------
// The interrupt counter. An 8-bit counter counts up at one tick per
// scanline-length period of CPU time; a tick at 0xFF reloads it from the
// latch and raises the board IRQ. How the prescaler measures the period
// differs by board.

enum Prescaler : uint8_t {
    kDown114,      // counts cycles down, a tick each time it passes below 0
    kUp114,        // counts cycles up, a tick each time it reaches 114
    kThirds341,    // 3 per cycle, a tick per 341 (113 2/3 cycles)
    kQuarters455,  // 4 per cycle, a tick per 455 (113 3/4 cycles)
};

// How a board's chip treats its interrupt registers.
struct IrqWiring {
    Prescaler prescaler;
    bool controlAlwaysReloads;       // else only a control write with bit 1 reloads
    bool acknowledgeClearsPrescaler;
    bool latchWriteClearsIrq;
};

// Where a board keeps the counter's fields in its state block.
struct IrqLayout {
    int control, counter, latch, prescaler;  // prescaler: 4 bytes, little-endian
};

struct Irq {
    uint8_t control;  // bit 0 enable after acknowledge, bit 1 enabled
    uint8_t counter;
    uint8_t latch;
    int32_t prescaler;

    void WriteLatch(const IrqWiring& w, uint8_t data, CPU& cpu);
    void WriteLatchNibble(const IrqWiring& w, bool high, uint8_t data, CPU& cpu);
    void WriteControl(const IrqWiring& w, uint8_t data, CPU& cpu);
    void Acknowledge(const IrqWiring& w, CPU& cpu);
    // The control change of an acknowledge alone: counting goes on only when
    // the game asked for it with control bit 0.
    void AcknowledgeControl() { control = (control & 1) ? 3 : 0; }
    // CPU time passed; true when the counter wrapped (and raised the IRQ).
    bool Clock(const IrqWiring& w, int cycles, CPU& cpu);

    void Save(MapperStateBlock& block, const IrqLayout& at) const;
    void Load(const MapperStateBlock& block, const IrqLayout& at);
};

// ---------------------------------------------------------------------------
// VRC2/VRC4 address wiring. The chip has sixteen register groups of four
// registers; which CPU address lines reach its two register-select pins
// differs from board to board (and a few boards wire two lines to a pin).
// A board masks the address, then looks the result up here.

enum Op : uint8_t {
    kIgnored,
    kPrg0,          // $8000 group: the switchable bank at $8000 (or $C000)
    kMirroring,     // $9000 group
    kSwap,          // $9000 group: the PRG swap register
    kPrg1,          // $A000 group: the bank at $A000
    kChrLow,        // $B000-$E000 groups: low nibble of CHR register `chr`
    kChrHigh,       // ... high nibble
    kLatchLow,      // $F000 group
    kLatchHigh,
    kIrqControl,
    kIrqAcknowledge,
};

struct Register {
    Op op;
    uint8_t chr;  // CHR register 0-7 of kChrLow and kChrHigh
};

// The addresses that select one register, as offsets from the start of
// their 4 KB group (after the board's mask).
struct Offsets {
    static constexpr int kMax = 4;
    static constexpr uint16_t kNone = 0xFFFF;
    static constexpr uint16_t kWholeGroup = 0xFFFE;
    uint16_t at[kMax];
};
constexpr Offsets At(uint16_t a, uint16_t b = Offsets::kNone, uint16_t c = Offsets::kNone,
                     uint16_t d = Offsets::kNone) {
    return Offsets{{a, b, c, d}};
}
constexpr Offsets kNowhere = At(Offsets::kNone);
constexpr Offsets kWholeGroup = At(Offsets::kWholeGroup);

struct Wiring {
    Offsets prg0;       // in the $8000 group
    Offsets mirroring;  // in the $9000 group
    Offsets swap;       // in the $9000 group
    Offsets prg1;       // in the $A000 group
    // In each of the $B000-$E000 groups (k = 0..3): low nibble of CHR 2k,
    // high nibble of CHR 2k, low nibble of CHR 2k+1, high nibble of CHR 2k+1.
    Offsets chr[4];
    // In the $F000 group: latch low nibble, latch high nibble, control,
    // acknowledge.
    Offsets irq[4];
};

// The register a masked address selects.
Register Decode(const Wiring& wiring, uint16_t reg);

// The CHR registers and the counter of a VRC2/VRC4 board, with what every
// such board does the same way: nibble writes that map the whole register,
// the mirroring values and the counter's registers.
struct Vrc4Core {
    uint8_t chr[8];
    Irq irq;

    // Power-on: CHR registers 0-7 in order, the counter cleared.
    void PowerOn();

    // Handles everything but kPrg0, kPrg1 and kSwap, which differ between
    // boards; returns false for those (and for kIgnored).
    bool Write(const IrqWiring& w, Register r, uint8_t data, CPU& cpu);

    // CHR registers in bytes 0-7, the counter where `at` says.
    void Save(MapperStateBlock& block, const IrqLayout& at) const;
    void Load(const MapperStateBlock& block, const IrqLayout& at);
};

// Where boards 021, 023 and 252 keep the counter: after the CHR registers
// (bytes 0-7) and one byte of their own (8).
constexpr IrqLayout kVrc4Layout = {9, 10, 11, 12};

// ---------------------------------------------------------------------------
// VRC6: 16 KB and 8 KB PRG banks, eight 1 KB CHR banks, the sound chip's
// registers at $9000-$B002 and the counter at $F000-$F002, selected by
// address & 0xF003 after the board's own wiring of A0 and A1.

constexpr IrqWiring kVrc6Irq = {kUp114, false, false, false};
// Where boards 024 and 026 keep the counter: bytes 0-6.
constexpr IrqLayout kVrc6Layout = {0, 1, 2, 3};

// Power-on: the first 16 KB at $8000 and the last at $C000, CHR bank 0 (on
// an image with CHR-ROM) and the sound chip.
void PowerOnVrc6(NES& nes);

// Every register but $B003 (mirroring, which the two boards decode
// differently); other registers are ignored. `reg` selects the register;
// the sound chip is handed `address`, the CPU address after the board's
// wiring of A0 and A1, so that it decodes its mirrors by itself.
void WriteVrc6(Irq& irq, uint16_t reg, uint16_t address, uint8_t data, NES& nes);

}  // namespace vrc
