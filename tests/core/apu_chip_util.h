#pragma once
// Helpers for the expansion-chip tests: a fixture holding a freshly reset
// chip, rendering a channel into a vector, measuring a tone's period in
// samples, and a digest of a rendered run.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/apu_interface.h"

namespace apu_test {

constexpr float kNtscClock = 1789772.5f;
constexpr int kRate = 44100;

// A chip reset for the NTSC clock and kRate.
template <class Chip>
struct ChipFixture : ::testing::Test {
    Chip chip;
    void SetUp() override { chip.ResetChip(kNtscClock, kRate); }
    // Both sides see the write, as through the sound unit (for the chips
    // with a CPU side).
    void W(uint16_t addr, uint8_t data) {
        chip.WriteRegister(addr, data);
        chip.CpuWrite(addr, data);
    }
};

// n samples of one channel. With `before` >= 0, RenderChannel(before) is
// called ahead of every sample, as the mixer does for the FME7's channel 3.
inline std::vector<int> RenderRun(APU_INTERFACE& chip, int channel, int n, int before = -1) {
    std::vector<int> out(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
        if (before >= 0) chip.RenderChannel(before);
        out[static_cast<size_t>(i)] = chip.RenderChannel(channel);
    }
    return out;
}

// The average distance in samples between upward crossings of the run's mean
// level (interpolated between samples); 0 when there are fewer than three.
inline double MeasurePeriod(const std::vector<int>& run) {
    if (run.size() < 2) return 0;
    double mean = 0;
    for (int v : run) mean += v;
    mean /= static_cast<double>(run.size());
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < run.size(); i++) {
        const double a = run[i - 1] - mean, b = run[i] - mean;
        if (a < 0 && b >= 0) {
            const double at = static_cast<double>(i - 1) + (-a) / (b - a);
            if (first < 0) first = at;
            last = at;
            crossings++;
        }
    }
    return crossings >= 3 ? (last - first) / (crossings - 1) : 0;
}

// Samples per wave cycle of a tone of `hz256` / 256 Hz at kRate.
inline double ExpectedPeriod(int hz256) { return kRate * 256.0 / hz256; }

// FNV-1a over the values, for digests of reviewed runs.
inline uint32_t Digest(const std::vector<int>& run) {
    uint32_t h = 2166136261u;
    for (int v : run) {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; i++) {
            h ^= (u >> (8 * i)) & 0xFF;
            h *= 16777619u;
        }
    }
    return h;
}

inline int Peak(const std::vector<int>& run) {
    int p = 0;
    for (int v : run) p = v > p ? v : (-v > p ? -v : p);
    return p;
}

}  // namespace apu_test
