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

    // Power-on values: copies 0, PRG 0 and 1, CHR 0, 2, 4, 5, 6, 7.
    void PowerOn();
    void Save(MapperStateBlock& block, int offset) const;
    void Load(const MapperStateBlock& block, int offset);
};

// What a bank-register write asks the board to re-apply.
enum Change : uint8_t {
    kChangeNone = 0,
    kChangePrg = 1,
    kChangeChr = 2,
};
// $8000 or $8001 (by `port`): stores the value and returns the banks to
// re-apply; any other port changes nothing.
int WriteBankRegister(Registers& regs, uint16_t port, uint8_t data);

// The 8 KB banks of CPU pages 4-7 for an image of `prgBanks8K` banks.
struct PrgBanks {
    int32_t bank[4];
};
PrgBanks PrgArrangement(const Registers& regs, int32_t prgBanks8K);
// The 1 KB banks of pattern pages 0-7.
struct ChrBanks {
    int32_t bank[8];
};
ChrBanks ChrArrangement(const Registers& regs);

// Maps the arrangements: PRG through SetPrgBanks8x4; CHR as one CHR-ROM
// mapping, or, on an image without CHR-ROM, each value modulo 8 into the
// 8 KB of CHR-RAM.
void ApplyPrg(const Registers& regs);
void ApplyChr(const Registers& regs);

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
    // One scanline of the reloading variants (0, 2, 3, 4): true when the
    // counter is zero after this counted line; the next counted line then
    // reloads it. The caller decides whether that raises the IRQ.
    bool CountLine(int line);
    // One scanline of the board 004 counter in its variant, raising the IRQ.
    void OnScanline(int line, CPU& cpu);

    void Save(MapperStateBlock& block, int offset) const;
    void Load(const MapperStateBlock& block, int offset);
};

}  // namespace mmc3
