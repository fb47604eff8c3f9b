// The CPU bound to the machine: the interpreter of core/cpu_exec.h runs with
// a host of plain inline calls into the NES, its board and its sound unit.

#include "core/cpu.h"

#include "base/config.h"
#include "base/messages.h"
#include "core/apu.h"
#include "core/cpu_exec.h"
#include "core/nes.h"
#include "mappers/mapper.h"

namespace {

// kTape: the loop hands cycles to the tape and barcode clock. The flag is
// only turned on between frames, so a slice that starts without it keeps the
// hand-off out of its loop.
template <bool kTape>
struct MachineHost {
    static constexpr bool kTapeClock = kTape;
    NES* nes;
    Mapper* mapper;
    APU* apu;

    uint8_t ReadBus(uint16_t addr) { return nes->ReadBus(addr); }
    void WriteBus(uint16_t addr, uint8_t data) { nes->WriteBus(addr, data); }
    void OnRomRead(uint16_t addr, uint8_t data) { mapper->OnRomRead(addr, data); }
    void OnCpuCycles(int cycles) { mapper->OnCpuCycles(cycles); }
    void ClockTape(int cycles) { nes->ClockTape(cycles); }
    void Sync(int cycles) { apu->Sync(cycles); }
    // A netplay session must never hang one side on a bad opcode.
    bool JamContinues() { return config.emulation.IllegalOp != 0 && nes->netplayMode == 0; }
    const char* JamText() { return GetMessageText(kMsgIllegalOpcode); }
};

}  // namespace

void CPU::Reset() {
    apu = nes->apu;
    mapper = nes->mapper;
    ResetRegisters();
}

int CPU::Execute(int cycles) {
    if (tapeClockOn) {
        MachineHost<true> host{nes, mapper, apu};
        return Run(host, cycles);
    }
    MachineHost<false> host{nes, mapper, apu};
    return Run(host, cycles);
}

uint8_t CPU::ReadData(uint16_t addr) {
    MachineHost<false> host{nes, mapper, apu};
    return ReadDataVia(host, addr);
}

uint16_t CPU::ReadWord(uint16_t addr) {
    MachineHost<false> host{nes, mapper, apu};
    return ReadWordVia(host, addr);
}
