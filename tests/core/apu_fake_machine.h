#pragma once
// Test-only: a stand-in for the machine, so the sound tests control every
// byte the unit sees. It defines the few NES members the sound unit calls
// (the destructor, ReadBus and WriteBus) as a bus that sends $4000-$4018
// writes to the sound unit and reads DMC sample bytes from a flat 64 KB test
// memory. The sound tests therefore do not link the machine component.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/apu.h"
#include "core/cpu.h"
#include "core/nes.h"

namespace apu_test {

// What NES::ReadBus returns, and the addresses it was asked for.
extern uint8_t busMemory[0x10000];
extern std::vector<uint16_t> busReads;
void ResetBus();

// A machine with just a CPU (for its cycle count and interrupt requests) and
// the sound unit.
struct Machine {
    NES nes{NES::Bare{}};
    CPU cpu{&nes};
    APU apu{&nes};

    Machine() {
        nes.cpu = &cpu;
        nes.apu = &apu;
    }
    ~Machine() {
        nes.cpu = nullptr;
        nes.apu = nullptr;
    }

    // CPU time passing as the CPU reports it: the cycle count moves, then
    // the sound unit is told, one slice at a time.
    void Advance(int cycles, int slice = 1) {
        while (cycles > 0) {
            const int n = cycles < slice ? cycles : slice;
            cpu.cycleCount += static_cast<uint32_t>(n);
            apu.Sync(n);
            cycles -= n;
        }
    }
};

}  // namespace apu_test
