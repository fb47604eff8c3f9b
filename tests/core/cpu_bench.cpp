// Emulated CPU cycles per second of the interpreter on a typical mix: ROM
// and RAM indexed loads and stores, zero-page arithmetic, a pointer load, a
// subroutine and an I/O register poll, with the per-instruction board notice.

#include <benchmark/benchmark.h>

#include "core/cpu_exec.h"
#include "core/memory_map.h"

namespace {

struct BenchHost {
    uint8_t io = 0x80;
    long notices = 0;
    uint8_t ReadBus(uint16_t) { return io; }
    void WriteBus(uint16_t, uint8_t) {}
    void OnRomRead(uint16_t, uint8_t) {}
    void OnCpuCycles(int cycles) { notices += cycles; }
    void ClockTape(int) {}
    void Sync(int) {}
    bool JamContinues() { return true; }
    const char* JamText() { return ""; }
};

uint8_t prg[0x8000];

const uint8_t kLoop[] = {
    0xA2, 0x00,        // $8000 LDX #0
    0xBD, 0x00, 0x81,  // $8002 LDA $8100,X
    0x9D, 0x00, 0x02,  // $8005 STA $0200,X
    0x65, 0x10,        // $8008 ADC $10
    0x85, 0x10,        // $800A STA $10
    0xB1, 0x20,        // $800C LDA ($20),Y
    0x49, 0x5A,        // $800E EOR #$5A
    0xE6, 0x11,        // $8010 INC $11
    0xC8,              // $8012 INY
    0xE8,              // $8013 INX
    0xD0, 0xEC,        // $8014 BNE $8002
    0x20, 0x20, 0x80,  // $8016 JSR $8020
    0xAD, 0x02, 0x20,  // $8019 LDA $2002
    0x4C, 0x00, 0x80,  // $801C JMP $8000
    0xEA,              // $801F
    0x06, 0x12,        // $8020 ASL $12
    0x66, 0x13,        // $8022 ROR $13
    0x60,              // $8024 RTS
};

void BM_CpuTypicalMix(benchmark::State& state) {
    ClearMemoryMap();
    for (size_t i = 0; i < sizeof prg; i++) prg[i] = static_cast<uint8_t>(i * 7);
    for (size_t i = 0; i < sizeof kLoop; i++) prg[i] = kLoop[i];
    prg[0x7FFC] = 0x00;
    prg[0x7FFD] = 0x80;
    MemoryMap::prgRom = prg;
    MemoryMap::prgBanks8K = 4;
    SetPrgBank32K(0);
    MemoryMap::ram[0x20] = 0x00;
    MemoryMap::ram[0x21] = 0x03;

    BenchHost host;
    CPU cpu(nullptr);
    cpu.ResetRegisters();
    int64_t cycles = 0;
    // One NTSC scanline's worth of CPU time per call, as the frame loop asks.
    for (auto _ : state) cycles += cpu.Run(host, 114);
    benchmark::DoNotOptimize(host.notices);
    state.counters["cpu_cycles_per_second"] =
        benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
    state.counters["x_realtime_ntsc"] =
        benchmark::Counter(static_cast<double>(cycles) / 1789772.5, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CpuTypicalMix);

}  // namespace
