// Cost of run-ahead on a generated game that keeps every part of the
// machine busy (tests/core/test_program.h, board 4): one snapshot and
// restore alone, one frame, and one frame run ahead (snapshot, frame,
// restore).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "core/apu.h"
#include "core/nes.h"
#include "core/pad.h"
#include "core/ppu.h"
#include "tests/core/test_images.h"
#include "tests/core/test_program.h"

namespace {

// Times three operations on one lazily built machine that the benchmarks share, so construction
// and the 60 warm-up frames stay outside the measured loops. The sound settings go into the global
// config before the NES is built, and the constructor body runs after the buffer members exist, so
// the picture pointers it hands over are valid. BM_Frame moves the shared machine forward, so the
// benchmark after it starts from a later frame.
struct Machine {
    Machine() {
        config.sound.Enable = 1;
        config.sound.SamplingRate = 44100;
        config.sound.SamplingBits = 16;
        const std::string path = WriteTempFile("qx_run_ahead_bench.nes", MakeTestGame(4));
        nes = std::make_unique<NES>(path.c_str(), true);
        nes->ppu->SetScreenBuffers(screen.data(), attributes.data());
        for (int f = 0; f < 60; f++) nes->RunFrame(1);
    }
    std::unique_ptr<NES> nes;
    std::vector<uint8_t> screen = std::vector<uint8_t>(kScreenBytes);
    std::vector<uint8_t> attributes = std::vector<uint8_t>(kScreenLines);
};

Machine& Shared() {
    static Machine m;
    return m;
}

void BM_SnapshotAndRestore(benchmark::State& state) {
    NES& nes = *Shared().nes;
    std::vector<uint8_t> store;
    for (auto _ : state) {
        nes.SaveRunAheadSnapshot(store);
        nes.LoadRunAheadSnapshot(store);
        benchmark::DoNotOptimize(store.data());
    }
    state.counters["bytes"] = double(store.size());
}
BENCHMARK(BM_SnapshotAndRestore);

void BM_Frame(benchmark::State& state) {
    NES& nes = *Shared().nes;
    // One frame of 16-bit sound at 44100 Hz and 60 frames a second: 44100 / 60 = 735 samples. The
    // size is passed in bytes, 1470.
    int16_t samples[735];
    for (auto _ : state) {
        nes.RunFrame(1);
        nes.apu->RenderSamples(samples, sizeof samples);
    }
}
BENCHMARK(BM_Frame);

void BM_OneFrameRunAhead(benchmark::State& state) {
    NES& nes = *Shared().nes;
    std::vector<uint8_t> store;
    const PadSyncWord words[1] = {0};
    for (auto _ : state) nes.RunAheadFrames(words, 1, store);
}
BENCHMARK(BM_OneFrameRunAhead);

}  // namespace
