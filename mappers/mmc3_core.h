#pragma once
// What the boards built around the eight-register bank switcher with the
// scanline counter share: the register set and its decode, the PRG and CHR
// arrangements, the mirroring write, and the counter that board 004 and its
// relatives clock once per scanline.
//
// Everything here is plain data plus functions over it, so a board keeps
// these structs inside its own `Regs` and stays a plain board.

#include <cstdint>

#include "mappers/mapper.h"

class CPU;
class ROM;

namespace mmc3 {

// The eight registers, decoded by address & 0xE001 (each mirrored through
// its 8 KB range, even and odd addresses).
enum Port : uint16_t {
    kBankSelect = 0x8000,
    kBankData = 0x8001,
    kMirroring = 0xA000,
    kRamProtect = 0xA001,
    kIrqLatch = 0xC000,
    kIrqReload = 0xC001,
    kIrqDisable = 0xE000,
    kIrqEnable = 0xE001,
};
inline uint16_t PortOf(uint16_t addr) { return static_cast<uint16_t>(addr & 0xE001); }

// The register copies and bank registers, in the order of bytes 0-15 of the
// board's state block.
struct Registers {
    uint8_t bankSelect;   // bits 0-2 target of $8001, bit 6 PRG, bit 7 CHR arrangement
    uint8_t bankData;
    uint8_t mirroring;    // last $A000
    uint8_t ramProtect;   // last $A001
    uint8_t irqLatchWrite;
    uint8_t irqReloadWrite;
    uint8_t irqDisableWrite;
    uint8_t irqEnableWrite;
    uint8_t prg6;
    uint8_t prg7;
    uint8_t chr[6];       // 0-1: 2 KB banks as their even 1 KB bank; 2-5: 1 KB banks

    static constexpr int kStateBytes = 16;
    static constexpr int kCopyBytes = 8;

    // Power-on values: copies 0, PRG 0 and 1, CHR 0, 2, 4, 5, 6, 7.
    void PowerOn();
    // The same, but on an image without CHR-ROM the CHR registers start at 0
    // (the boards that bank CHR-ROM only).
    void PowerOnChrRomOnly();
    void Save(MapperStateBlock& block, int offset) const;
    void Load(const MapperStateBlock& block, int offset);
    // The eight copies alone (bank select .. $E001).
    void SaveCopies(MapperStateBlock& block, int offset) const;
    void LoadCopies(const MapperStateBlock& block, int offset);
};

// The copy of `port` (0-7 in the order above).
inline int CopyIndex(uint16_t port) { return ((port >> 12) & 6) | (port & 1); }

// What a bank-register write asks the board to re-apply.
enum Change : uint8_t {
    kChangeNone = 0,
    kChangePrg = 1,
    kChangeChr = 2,
    kChangeAll = kChangePrg | kChangeChr,
};
// $8000 or $8001 (by `port`): stores the value and returns the banks to
// re-apply; any other port changes nothing.
int WriteBankRegister(Registers& regs, uint16_t port, uint8_t data);
// Any of the eight ports: stores the copy (and, for $8000 and $8001, the
// bank register) and returns the banks to re-apply. The board then does what
// its hardware does with $A000-$E001.
int WriteRegister(Registers& regs, uint16_t port, uint8_t data);

// What the standard arrangements map on an image without CHR-ROM.
enum ChrRule : uint8_t {
    kChrRomOrRam,  // CHR-RAM banks modulo 8, as board 004
    kChrRomOnly,   // nothing: the CHR-RAM the power-on mapped stays
};
// The standard PRG and CHR arrangements of `change`, CHR as `rule` says
// (kChangeAll at power-on).
void Apply(const Registers& regs, int change, ChrRule rule);
// WriteRegister, then Apply of what it asked; returns what was asked.
int WriteAndApply(Registers& regs, uint16_t port, uint8_t data, ChrRule rule);

// Eight CHR values in register order, as boards keep them that store the
// 2 KB registers as their two 1 KB halves: R0, R0 + 1, R1, R1 + 1, R2-R5.
// `index` 0-5 is the register $8001 writes; 0 and 1 drop bit 0.
void WriteChrValue(uint8_t values[8], int index, uint8_t data);
// Their power-on values: 0-7, or 0, 1, 0, 1, 0, 0, 0, 0 on an image without
// CHR-ROM. True when the image has CHR-ROM (the board then maps them).
bool PowerOnChrValues(uint8_t values[8]);

// The 8 KB banks of CPU pages 4-7 for an image of `prgBanks8K` banks.
struct PrgBanks {
    int32_t bank[4];
};
PrgBanks PrgArrangement(const Registers& regs, int32_t prgBanks8K);
// The same placement for boards that compute the four values themselves:
// (r6, r7, fixed, last), or (fixed, r7, r6, last) with bank select bit 6.
PrgBanks ArrangePrg(uint8_t bankSelect, int32_t r6, int32_t r7, int32_t fixed, int32_t last);
// The 1 KB banks of pattern pages 0-7.
struct ChrBanks {
    int32_t bank[8];
};
ChrBanks ChrArrangement(const Registers& regs);
// The placement of eight values in register order (see WriteChrValue): as
// they are, or with the halves exchanged when bank select bit 7 is set.
ChrBanks ArrangeChr(uint8_t bankSelect, const ChrBanks& values);
ChrBanks ChrValues(const uint8_t values[8]);
// R0, R0 + 1, R1, R1 + 1, R2-R5: the registers in that order.
ChrBanks ChrValues(const Registers& regs);

// Maps the arrangements: PRG through SetPrgBanks8x4; CHR as one CHR-ROM
// mapping, or, on an image without CHR-ROM, each value modulo 8 into the
// 8 KB of CHR-RAM.
void ApplyPrg(const Registers& regs);
void ApplyChr(const Registers& regs);
void MapPrg(const PrgBanks& p);
void MapChr(const ChrBanks& c);
// For boards that switch CHR-ROM only: an image without CHR-ROM keeps the
// CHR-RAM the power-on mapped.
bool HasChrRom();
void MapChrRom(const ChrBanks& c);

// $A000: bit 0 set horizontal, clear vertical; a four-screen image (header
// byte 6 bit 3) keeps its layout.
bool IsFourScreen(const ROM& rom);
void WriteMirroring(const ROM& rom, uint8_t data);

// A line is counted while it is drawn (< 240) with the background or the
// sprites shown; lines in vertical blank and lines with rendering off are not.
bool IsCountedLine(int line);

// The scanline counter and the per-game ways it loads and reloads.
enum IrqVariant : uint8_t {
    kVariantNormal = 0,
    kVariantLatchCounts = 1,   // $C000 loads the counter, $C001 the latch, re-raises each line
    kVariantNoDefer = 2,       // a reload asked for in vertical blank is not deferred
    kVariantLineZeroEarly = 3, // a reload on line 0 loads latch - 1
    kVariantLatchSeven = 4,    // every latch write stores 7
    kVariantDownCount = 5,     // $C000 loads the counter, $C001 the latch, counts down first
};

// The counter's fields in the order of the board's data; `variant` is chosen
// by Reset and not saved.
struct IrqCounter {
    uint8_t variant;
    uint8_t enable;
    uint8_t counter;
    uint8_t latch;
    uint8_t raised;          // 0xFF once fired, 0 after $E000 or $E001
    uint8_t reload;          // 0xFF: load the counter at the next counted line
    uint8_t deferredReload;  // 0xFF: load it at the next counted line and count that line too

    static constexpr int kStateBytes = 6;  // enable .. deferredReload

    // Power-on: all 0, latch 0xFF, variant 0.
    void PowerOn();
    // $C000.
    void WriteLatch(uint8_t data);
    // $C001; `currentLine` is the machine's line at the time of the write.
    void WriteReload(uint8_t data, int currentLine);
    // $E000: disables and drops a pending board IRQ.
    void Disable(CPU& cpu);
    // $E001: enables; a pending IRQ stays.
    void Enable();
    // Any of the four counter ports ($C000-$E001); other ports change nothing.
    void WritePort(uint16_t port, uint8_t data, int currentLine, CPU& cpu);
    // One scanline of the reloading variants (0, 2, 3, 4): true when the
    // counter is zero after this counted line; the next counted line then
    // reloads it. The caller decides whether that raises the IRQ.
    bool CountLine(int line);
    // One scanline of the board 004 counter in its variant, raising the IRQ.
    void OnScanline(int line, CPU& cpu);

    void Save(MapperStateBlock& block, int offset) const;
    void Load(const MapperStateBlock& block, int offset);
};

// The simpler scanline counters of the relatives. Each has an enable flag,
// an 8-bit counter and latch, and (scheme C) a raised flag; the boards
// differ in which register loads what.
enum Scheme : uint8_t {
    kSchemeA,  // decrement; fire and reload when the result is 0
    kSchemeB,  // decrement; fire and reload when the value before was 0
    kSchemeC,  // as B, once until a register write clears the raised flag;
               // line 0 takes one extra step off a non-zero counter
};

struct LineCounter {
    uint8_t enable;
    uint8_t counter;
    uint8_t latch;
    uint8_t raised;

    // One scanline: on a counted line while enabled, steps the counter and
    // raises the board IRQ when it fires.
    void Clock(Scheme scheme, int line, CPU& cpu);
    // The common register layout: $C000 loads the counter, $C001 the latch,
    // $E000 disables and drops the board IRQ, $E001 enables (storing
    // `enableValue`). Other ports change nothing.
    void WritePort(uint16_t port, uint8_t data, CPU& cpu, uint8_t enableValue = 1);
    // The same for boards where each of the four writes also clears the
    // raised flag and drops a pending board IRQ.
    void WritePortAcknowledging(uint16_t port, uint8_t data, CPU& cpu);
    // enable, counter, latch, and with `withRaised` the raised flag.
    void Save(MapperStateBlock& block, int offset, bool withRaised) const;
    void Load(const MapperStateBlock& block, int offset, bool withRaised);
};

// The layout most relatives share: bytes 0-15 the registers as board 004
// keeps them, then enable, counter, latch and, with `withRaised`, the raised
// flag.
void SaveRegistersAndCounter(MapperStateBlock& block, const Registers& regs,
                             const LineCounter& irq, bool withRaised);
void LoadRegistersAndCounter(const MapperStateBlock& block, Registers& regs, LineCounter& irq,
                             bool withRaised);

// The whole fields of boards 118, 119 and 248: the registers and a counter
// without its raised flag, in that layout.
struct CounterBoard {
    Registers regs;
    LineCounter irq;

    void Save(MapperStateBlock& block) const { SaveRegistersAndCounter(block, regs, irq, false); }
    void Load(const MapperStateBlock& block) { LoadRegistersAndCounter(block, regs, irq, false); }
};

}  // namespace mmc3
