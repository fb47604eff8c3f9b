// One frame of sound (NTSC, 44100 Hz, 16-bit: 735 samples) with all five of
// the console's channels sounding, including the frame sequencer's CPU side
// for the frame's CPU time; and one frame of each expansion chip on its own,
// every channel sounding.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "base/config.h"
#include "core/apu.h"
#include "tests/core/apu_chip_cases.h"
#include "tests/core/apu_fake_machine.h"

namespace {

void BM_RenderOneFrameAllChannels(benchmark::State& state) {
    config.sound.SamplingRate = 44100;
    config.sound.SamplingBits = 16;
    apu_test::ResetBus();
    for (int i = 0; i < 0x4000; i++)
        apu_test::busMemory[0xC000 + i] = static_cast<uint8_t>(i * 73 ^ (i >> 3));
    auto m = std::make_unique<apu_test::Machine>();
    APU& apu = m->apu;
    apu.Reset();
    // Lengths halted and the sample looping, so that nothing falls silent.
    const uint8_t writes[][2] = {
        {0x15, 0x1F}, {0x00, 0xBF}, {0x02, 0xFD}, {0x03, 0x08}, {0x04, 0x7A}, {0x06, 0x80},
        {0x07, 0x09}, {0x08, 0xFF}, {0x0A, 0x55}, {0x0B, 0x0A}, {0x0C, 0x3C}, {0x0E, 0x05},
        {0x0F, 0x08}, {0x10, 0x4D}, {0x12, 0x00}, {0x13, 0x10}, {0x15, 0x1F}, {0x17, 0x00},
    };
    for (const auto& w : writes) apu.Write(static_cast<uint16_t>(0x4000 + w[0]), w[1]);

    std::vector<uint8_t> buffer(735 * 2);
    for (auto _ : state) {
        m->Advance(29780, 114);
        apu.RenderSamples(buffer.data(), static_cast<int>(buffer.size()));
        benchmark::DoNotOptimize(buffer.data());
    }
    for (int ch = 0; ch < 5; ch++)
        if (apu.GetChannelHz(ch) == 0) state.SkipWithError("a channel fell silent");
    state.SetItemsProcessed(state.iterations() * 735);
}
BENCHMARK(BM_RenderOneFrameAllChannels);

// Argument: the chip's index in apu_test::Cases().
void BM_ExpansionChipOneFrame(benchmark::State& state) {
    const std::vector<apu_test::ChipCase> cases = apu_test::Cases();
    const apu_test::ChipCase& c = cases.at(static_cast<size_t>(state.range(0)));
    auto m = std::make_unique<apu_test::Machine>();
    APU_INTERFACE& chip = *c.select(m->apu);
    apu_test::StartChip(chip, c);
    state.SetLabel(c.name);
    for (auto _ : state) {
        int64_t sum = 0;
        for (int i = 0; i < 735; i++)
            for (int ch = c.channels - 1; ch >= 0; ch--) sum += chip.RenderChannel(ch);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 735);
}
BENCHMARK(BM_ExpansionChipOneFrame)->DenseRange(0, 5);

}  // namespace
