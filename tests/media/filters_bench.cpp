// One 256 x 240 frame through each 2x filter row of the renderer, at 16 bits
// (5:6:5) and 32 bits, on a busy picture: short runs of six colours with
// edges in every direction. The 2xSaI family is measured with the full-redraw
// flag set (every block drawn) and on a still picture (only the comparisons);
// the plain doubled row is the yardstick. The plain row (one pixel per
// pixel, what the program's screen draws without a filter) is measured too,
// at 32 bits also in its pixel-by-pixel form, for processors without gather
// loads.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "core/ppu.h"
#include "media/blit.h"

namespace {

struct Bench {
    std::unique_ptr<ColorTables> tables = std::make_unique<ColorTables>();
    std::vector<uint8_t> screen = std::vector<uint8_t>(kScreenBytes, 0x0F);
    uint8_t attributes[kScreenLines] = {};
    std::vector<uint8_t> scratch = std::vector<uint8_t>(kScratchBytes, 0xFF);
    std::vector<uint8_t> surface;
    int pitch;

    explicit Bench(int bits) : pitch(512 * bits / 8) {
        BuildColorTables(*tables, BuiltInPalette, 75, bits == 16 ? kMasks565 : kMasks888);
        surface.assign(static_cast<size_t>(pitch) * 480, 0);
        std::mt19937 rng(5);
        const uint8_t colours[] = {0x0F, 0x20, 0x16, 0x2A, 0x12, 0x30};
        for (int y = 0; y < kScreenLines; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                screen[static_cast<size_t>(y) * kScreenPitch + kScreenLeft + x] = colours[rng() % 6 < 2 ? rng() % 6 : (x / 4 + y / 3) % 6];
    }
    void Draw(int row, int bits, int fullRedraw) {
        const BlitFrame frame = {tables.get(), attributes, screen.data() + kScreenLeft, scratch.data() + kScratchShadowOffset};
        const BlitSurface target = {surface.data(), pitch, bits == 16 ? 0x07E0u : 0xFF00u};
        DrawFrame(row, bits, frame, target, fullRedraw);
    }
};

void BM_Filter(benchmark::State& state) {
    const int row = static_cast<int>(state.range(0));
    const int bits = static_cast<int>(state.range(1));
    const int fullRedraw = static_cast<int>(state.range(2));
    Bench b(bits);
    b.Draw(row, bits, 1);
    for (auto _ : state) {
        b.Draw(row, bits, fullRedraw);
        benchmark::DoNotOptimize(b.surface.data());
    }
    static const char* const names[] = {"plain", "", "double", "", "2xSaI", "Super2xSaI", "SuperEagle", "Scale2x", "hq2x", "lq2x"};
    state.SetLabel(std::string(names[row]) + (fullRedraw ? "" : " still"));
}

void Args(benchmark::internal::Benchmark* b) {
    for (int bits : {16, 32}) {
        b->Args({0, bits, 1});
        b->Args({2, bits, 1});
        for (int row = 4; row <= 9; ++row) b->Args({row, bits, 1});
        for (int row = 4; row <= 6; ++row) b->Args({row, bits, 0});
    }
}

BENCHMARK(BM_Filter)->Apply(Args)->Unit(benchmark::kMicrosecond);

void BM_PlainPixelByPixel(benchmark::State& state) {
    Bench b(32);
    const BlitFrame frame = {b.tables.get(), b.attributes, b.screen.data() + kScreenLeft,
                             b.scratch.data() + kScratchShadowOffset};
    const BlitSurface target = {b.surface.data(), b.pitch, 0xFF00u};
    for (auto _ : state) {
        RenderNormal32Portable(frame, target, 1);
        benchmark::DoNotOptimize(b.surface.data());
    }
}
BENCHMARK(BM_PlainPixelByPixel)->Unit(benchmark::kMicrosecond);

}  // namespace
