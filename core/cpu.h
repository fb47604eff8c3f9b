#pragma once
// The console's processor: an NMOS 6502 without decimal arithmetic,
// undocumented opcodes included.
//
// Seam between the core and the machine: the interpreter is the member
// template CPU::Run<Host> (core/cpu_exec.h). A Host is any type with
//     uint8_t ReadBus(uint16_t addr);            // $2000-$7FFF data reads
//     void    WriteBus(uint16_t addr, uint8_t);  // every write above $1FFF
//     void    OnRomRead(uint16_t addr, uint8_t); // after a data read >= $8000
//     void    OnCpuCycles(int cycles);           // once per instruction
//     void    ClockTape(int cycles);             // only while tapeClockOn
//     void    Sync(int cycles);                  // end of every Run
//     bool    JamContinues();  // true: stay on the JAM opcode; false: Run
//                              // throws the text from JamText()
//     const char* JamText();
// CPU::Execute, ReadData and ReadWord (core/cpu.cpp) instantiate it with a
// host of plain inline calls into NES, Mapper and APU, so the machine pays no
// indirection; tests instantiate it with a small RAM/ROM host instead.
// Opcode and operand fetches, zero page and stack never reach the host: they
// go straight through MemoryMap.

#include <cstdint>

#include "core/memory_map.h"

class NES;
class APU;
class Mapper;

// The bits of CPU::irqRequest.
enum IrqSource : uint8_t {
    kIrqNmi = 0x01,          // kept until taken
    kIrqFrame = 0x04,        // APU frame counter; cleared by its source
    kIrqDmc = 0x08,          // APU DMC; cleared by its source
    kIrqMapper = 0x10,       // board; cleared by the board
    kIrqDisk = 0x20,         // disk transfer; cleared by the board
    kIrqMapperTaken = 0x40,  // board; dropped when serviced
    kIrqMapperPulse = 0x80,  // board; dropped at the next boundary without NMI
};

// P bits.
enum CpuFlag : uint8_t {
    kFlagC = 0x01,
    kFlagZ = 0x02,
    kFlagI = 0x04,
    kFlagD = 0x08,
    kFlagB = 0x10,
    kFlagR = 0x20,
    kFlagV = 0x40,
    kFlagN = 0x80,
};

// Everything of the processor that running changes, in one plain block: a
// run-ahead snapshot copies it out and back (the rest of CPU is fixed once
// the machine is built).
struct CpuState {
    uint16_t PC = 0;
    uint8_t A = 0, P = 0x22, X = 0, Y = 0, S = 0xFF;

    uint8_t irqRequest = 0;  // IrqSource bits
    uint32_t cycleCount = 0; // since the last reset, stalls included; wraps
    int32_t dmaCycles = 0;   // stall cycles still to be consumed

    uint32_t tapeClockOn = 0;  // hand cycles to the tape/barcode clock
};

class CPU : public CpuState {
public:
    explicit CPU(NES* owner) : nes(owner), stack(MemoryMap::ram + 0x100) {
        for (int v = 0; v < 256; v++)
            nzTable[v] = static_cast<uint8_t>(v == 0 ? kFlagZ : (v & 0x80 ? kFlagN : 0));
    }
    virtual ~CPU() {}

    CPU(const CPU&) = delete;
    CPU& operator=(const CPU&) = delete;

    // Takes the APU and the board from the owner (the board must exist),
    // then ResetRegisters.
    void Reset();
    // Registers to their power-on values, PC from the word at $FFFC read
    // from the page table, request/cycle/stall counters cleared.
    void ResetRegisters() {
        A = 0;
        P = kFlagR | kFlagZ;
        X = 0;
        Y = 0;
        S = 0xFF;
        const uint8_t* top = MemoryMap::cpuPages[7];
        PC = top ? static_cast<uint16_t>(top[0x1FFC] | top[0x1FFD] << 8) : 0;
        irqRequest = 0;
        cycleCount = 0;
        dmaCycles = 0;
    }

    // Runs whole instructions until at least `cycles` have been used; returns
    // the cycles actually run (may overshoot). <= 0 runs nothing.
    // Throws the text of message 16 on a JAM opcode unless "IllegalOp" is on
    // outside netplay.
    int Execute(int cycles);

    void RaiseNmi() { irqRequest |= kIrqNmi; }
    void RaiseIrq(uint8_t mask) { irqRequest |= mask; }
    void ClearIrq(uint8_t mask) { irqRequest &= static_cast<uint8_t>(~mask); }

    uint32_t GetCycleCount() const { return cycleCount; }
    void AddDmaCycles(int32_t n) { dmaCycles += n; }
    int32_t GetDmaCycles() const { return dmaCycles; }
    // From a state file: a negative count would run the next instruction in
    // negative time, so it is taken as no stall.
    void SetDmaCycles(int32_t n) { dmaCycles = n > 0 ? n : 0; }

    // A data read as an instruction makes it (bus below $8000, board notice
    // above), and a little-endian word without the notice.
    uint8_t ReadData(uint16_t addr);
    uint16_t ReadWord(uint16_t addr);

    // The interpreter over any Host (see the top of this file); defined in
    // core/cpu_exec.h.
    template <class Host> int Run(Host& host, int cycles);
    template <class Host> uint8_t ReadDataVia(Host& host, uint16_t addr);
    template <class Host> uint16_t ReadWordVia(Host& host, uint16_t addr);

    NES* nes;
    APU* apu = nullptr;
    Mapper* mapper = nullptr;

    uint8_t* stack;          // MemoryMap::ram + $100, indexed by S
    uint8_t nzTable[256];    // N and Z flags of each byte value
};
