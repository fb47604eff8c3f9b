// Cost of drawing one full frame of a busy screen: every tile different from
// its neighbour, fine scroll, both pattern tables in use, and all 64 sprites
// spread so that every drawn line carries eight or more of them.

#include <benchmark/benchmark.h>

#include <memory>

#include "core/memory_map.h"
#include "tests/core/ppu_test_machine.h"

using namespace MemoryMap;

namespace {

std::unique_ptr<ppu_test::Machine> BusyMachine() {
    auto m = std::make_unique<ppu_test::Machine>();
    m->board.recording = false;
    // Pattern tables: pseudo-random rows, so tiles are rarely identical.
    uint32_t seed = 12345;
    for (int i = 0; i < 0x2000; i++) {
        seed = seed * 1103515245u + 12345u;
        chrRam[i] = static_cast<uint8_t>(seed >> 16);
    }
    for (int n = 0; n < 4; n++) {
        uint8_t* table = ppuPages[8 + n];
        for (int i = 0; i < 0x3C0; i++) table[i] = static_cast<uint8_t>(i * 7 + n);
        for (int i = 0x3C0; i < 0x400; i++) table[i] = static_cast<uint8_t>(i * 37);
    }
    for (int i = 0; i < 16; i++) {
        bgPalette[i] = static_cast<uint8_t>(i * 3 + 1);
        spritePalette[i] = static_cast<uint8_t>(i * 3 + 2);
    }
    // 64 sprites in 8 columns of 8 rows: 8 per line over most of the picture.
    for (int s = 0; s < 64; s++) {
        spriteRam[s * 4] = static_cast<uint8_t>((s / 8) * 28 + (s % 8));
        spriteRam[s * 4 + 1] = static_cast<uint8_t>(s * 5);
        spriteRam[s * 4 + 2] = static_cast<uint8_t>((s & 3) | ((s & 4) ? 0x40 : 0) | ((s & 8) ? 0x20 : 0));
        spriteRam[s * 4 + 3] = static_cast<uint8_t>((s % 8) * 30 + s / 8);
    }
    m->ppu.WriteRegister(0x2000, 0x38);  // 8x16 sprites, background at $1000
    m->ppu.WriteRegister(0x2001, 0x1E);
    m->ppu.WriteRegister(0x2005, 0x23);  // fine X 3
    m->ppu.WriteRegister(0x2005, 0x10);
    return m;
}

// The frame loop's PPU calls for one drawn frame.
void DrawFrame(PPU& ppu, int spriteMax) {
    ppu.SetRenderLine(0);
    ppu.FrameStart();
    ppu.NextLine();
    ppu.LineStart();
    for (int line = 1; line < 240; line++) {
        ppu.SetRenderLine(line);
        ppu.DrawLine(line, spriteMax, 1);
        ppu.NextLine();
        ppu.LineStart();
    }
    ppu.VBlankStart();
    ppu.VBlankEnd();
}

void BM_DrawBusyFrame(benchmark::State& state) {
    auto m = BusyMachine();
    const int spriteMax = static_cast<int>(state.range(0));
    for (auto _ : state) {
        DrawFrame(m->ppu, spriteMax);
        benchmark::DoNotOptimize(m->screen[kScreenPitch * 120 + 100]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(spriteMax ? "all sprites" : "eight per line");
}
BENCHMARK(BM_DrawBusyFrame)->Arg(1)->Arg(0);

// The same frame with the board told of every pattern fetch (CHR-latch boards).
void BM_DrawBusyFrameChrLatch(benchmark::State& state) {
    auto m = BusyMachine();
    m->ppu.chrLatchMode = 1;
    for (auto _ : state) {
        DrawFrame(m->ppu, 1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawBusyFrameChrLatch);

// Lines that are not shown: only the overflow count.
void BM_SkipFrame(benchmark::State& state) {
    auto m = BusyMachine();
    for (auto _ : state) {
        for (int line = 1; line < 240; line++) m->ppu.SkipLine(line);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SkipFrame);

}  // namespace
