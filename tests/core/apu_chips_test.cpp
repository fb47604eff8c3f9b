// The VRC6, MMC5, N106 and FME7 sound chips on their own: register to
// frequency and level, waveform shapes, and the rules each chip has for
// lengths, envelopes and channel counts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/apu_fme7.h"
#include "core/apu_mmc5.h"
#include "core/apu_n106.h"
#include "core/apu_vrc6.h"
#include "tests/core/apu_chip_util.h"

using namespace apu_test;

namespace {

// ---------------------------------------------------------------------- VRC6

struct Vrc6Fixture : ChipFixture<APU_VRC6> {
    void Pulse(int n, uint8_t reg0, int t, bool enable = true) {
        const uint16_t base = n ? 0xA000 : 0x9000;
        chip.WriteRegister(base, reg0);
        chip.WriteRegister(base + 1, static_cast<uint8_t>(t));
        chip.WriteRegister(base + 2, static_cast<uint8_t>((enable ? 0x80 : 0) | (t >> 8)));
    }
    void Saw(uint8_t rate, int t) {
        chip.WriteRegister(0xB000, rate);
        chip.WriteRegister(0xB001, static_cast<uint8_t>(t));
        chip.WriteRegister(0xB002, static_cast<uint8_t>(0x80 | (t >> 8)));
    }
};

TEST_F(Vrc6Fixture, PeriodRegisterGivesTheTone) {
    struct Case {
        int channel, t;
        int hz256;  // 256 x clock / (16 (t + 1)) for the pulses, 14 for the saw
    };
    const Case cases[] = {
        {0, 0x0FF, 111860}, {0, 0x1FC, 56260}, {1, 0x3F8, 28157},
        {1, 0xFFF, 6991},   {2, 0x0FF, 127840}, {2, 0x3F8, 32180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel * 0x10000 + c.t);
        chip.ResetChip(kNtscClock, kRate);
        if (c.channel < 2)
            Pulse(c.channel, 0x7F, c.t);
        else
            Saw(0x0A, c.t);
        EXPECT_EQ(chip.ChannelHz(c.channel), c.hz256);
        RenderRun(chip, c.channel, 2000);  // past the sawtooth's shorter first lap
        const double period = MeasurePeriod(RenderRun(chip, c.channel, 20000));
        EXPECT_NEAR(period, ExpectedPeriod(c.hz256), ExpectedPeriod(c.hz256) * 0.002);
    }
}

TEST_F(Vrc6Fixture, DutyIsTheShareOfHighSteps) {
    for (int duty = 0; duty < 8; duty++) {
        SCOPED_TRACE(duty);
        chip.ResetChip(kNtscClock, kRate);
        Pulse(0, static_cast<uint8_t>(duty << 4 | 15), 0xFFF);
        const std::vector<int> run = RenderRun(chip, 0, 1615 * 8);
        int high = 0;
        for (int v : run) high += v > 0;
        EXPECT_NEAR(high / static_cast<double>(run.size()), (duty + 1) / 16.0, 0.01);
        EXPECT_EQ(Peak(run), 15 * 256);
    }
}

TEST_F(Vrc6Fixture, SilentAndConstantCases) {
    // Digitized mode holds the volume whatever the period, even one too short
    // to sound as a tone.
    Pulse(0, 0x80 | 9, 3);
    for (int v : RenderRun(chip, 0, 50)) EXPECT_EQ(v, 9 * 256);
    EXPECT_EQ(chip.ChannelHz(0), 0);
    // t + 1 below 8 is silent.
    Pulse(1, 0x7F, 6);
    EXPECT_EQ(Peak(RenderRun(chip, 1, 200)), 0);
    EXPECT_EQ(chip.ChannelHz(1), 0);
    Pulse(1, 0x7F, 7);
    EXPECT_GT(Peak(RenderRun(chip, 1, 200)), 0);
    // Disabling clears the step, so the next note starts on its first step.
    chip.WriteRegister(0xA002, 0x00);
    EXPECT_EQ(chip.RenderChannel(1), 0);
    EXPECT_EQ(chip.GetPulse(1).step, 0);
    // A sawtooth with rate 0 has no pitch to show.
    Saw(0, 0x100);
    EXPECT_EQ(chip.ChannelHz(2), 0);
    // The sawtooth moves from t + 1 = 9 on; below it holds its output.
    Saw(8, 7);
    std::vector<int> run = RenderRun(chip, 2, 200);
    EXPECT_EQ(std::count(run.begin(), run.end(), run.front()), 200);
    Saw(8, 8);
    run = RenderRun(chip, 2, 200);
    EXPECT_LT(std::count(run.begin(), run.end(), run.front()), 200);
}

TEST_F(Vrc6Fixture, SawtoothClimbsInSevenStepsOfTheRate) {
    Saw(8, 0x7FF);  // 2048 cycles per half step: about 50 samples each
    std::vector<int> levels;
    for (int v : RenderRun(chip, 2, 50 * 14 * 3))
        if (levels.empty() || levels.back() != v) levels.push_back(v);
    // After the first lap from reset: 8, 16, ... 56, back to 8.
    const std::vector<int> lap = {8 * 64, 16 * 64, 24 * 64, 32 * 64, 40 * 64, 48 * 64, 56 * 64};
    ASSERT_GE(levels.size(), 14u);
    EXPECT_EQ(std::vector<int>(levels.begin() + 6, levels.begin() + 13), lap);
}

TEST_F(Vrc6Fixture, RateRegisterLeavesThePeriod) {
    Saw(8, 0x3F8);
    const int32_t period = chip.GetSawtooth().period;
    const int hz = chip.ChannelHz(2);
    chip.WriteRegister(0xB000, 0x21);
    EXPECT_EQ(chip.GetSawtooth().period, period);
    EXPECT_EQ(chip.GetSawtooth().rate, 0x21);
    EXPECT_EQ(chip.ChannelHz(2), hz);
}

// ---------------------------------------------------------------------- MMC5

constexpr int kSamplesPerFrame = kRate / 60;  // 735

using Mmc5Fixture = ChipFixture<APU_MMC5>;

TEST_F(Mmc5Fixture, PulsePitchFollowsTheElevenBitPeriod) {
    W(0x5015, 0x03);
    for (int t : {0x0FF, 0x3F8, 0x7FF}) {
        SCOPED_TRACE(t);
        W(0x5004, 0xBF);  // duty 2 (half), constant volume 15, halted
        W(0x5006, static_cast<uint8_t>(t));
        W(0x5007, static_cast<uint8_t>(t >> 8));
        const int hz = chip.ChannelHz(1);
        EXPECT_EQ(hz, static_cast<int>(1789772.5 * 256 / (16.0 * (t + 1))));
        EXPECT_NEAR(MeasurePeriod(RenderRun(chip, 1, 20000)), ExpectedPeriod(hz),
                    ExpectedPeriod(hz) * 0.002);
    }
}

TEST_F(Mmc5Fixture, LengthCountsDownInFramesUnlessHalted) {
    W(0x5015, 0x01);
    W(0x5000, 0x9F);  // constant 15, not halted
    W(0x5002, 0x80);
    W(0x5003, 0x00);  // length index 0: 5 frames
    EXPECT_GT(Peak(RenderRun(chip, 0, 4 * kSamplesPerFrame + kSamplesPerFrame / 2)), 0);
    RenderRun(chip, 0, kSamplesPerFrame);
    EXPECT_EQ(Peak(RenderRun(chip, 0, 100)), 0);
    EXPECT_EQ(chip.ChannelHz(0), 0);

    W(0x5000, 0xBF);  // halted: the length is kept
    W(0x5003, 0x00);
    RenderRun(chip, 0, 60 * kSamplesPerFrame);
    EXPECT_GT(Peak(RenderRun(chip, 0, 200)), 0);
}

TEST_F(Mmc5Fixture, LengthLoadWithTheEnableBitClearDoesNotEnable) {
    W(0x5015, 0x00);
    W(0x5000, 0xBF);
    W(0x5002, 0x80);
    W(0x5003, 0x08);
    EXPECT_EQ(Peak(RenderRun(chip, 0, 200)), 0);
    EXPECT_EQ(chip.CpuRead(0x5015), 0);
    W(0x5015, 0x01);
    W(0x5003, 0x08);
    EXPECT_GT(Peak(RenderRun(chip, 0, 200)), 0);
    EXPECT_EQ(chip.CpuRead(0x5015), 0x01);
}

TEST_F(Mmc5Fixture, CpuSideLengthsRunOnCpuCycles) {
    constexpr int kClock = 18642;  // CPU cycles per length clock
    W(0x5015, 0x03);
    W(0x5000, 0x00);
    W(0x5003, 0x00);  // 5 frames on pulse 1
    W(0x5004, 0x20);  // pulse 2 halted
    W(0x5007, 0x18);  // 1 frame
    chip.AdvanceCpuTime(kClock * 4);
    EXPECT_EQ(chip.CpuRead(0x5015), 0x03);
    EXPECT_EQ(chip.GetCpuPulse(0).length, 1);
    chip.AdvanceCpuTime(kClock - 1);
    EXPECT_EQ(chip.CpuRead(0x5015), 0x03);
    chip.AdvanceCpuTime(1);
    EXPECT_EQ(chip.CpuRead(0x5015), 0x02);
    EXPECT_EQ(chip.CpuRead(0x5010), 0);
    W(0x5015, 0x00);
    EXPECT_EQ(chip.CpuRead(0x5015), 0);
}

TEST_F(Mmc5Fixture, EnvelopeFallsAtTwoHundredFortyHertz) {
    W(0x5015, 0x01);
    W(0x5000, 0x80);  // envelope, period 1 step per 1/240 s, not looping
    W(0x5002, 0x40);
    W(0x5003, 0x08);  // length 127 frames
    // The first step comes with the first sample, the 15th (level 0) 14
    // steps of 1/240 s later.
    EXPECT_EQ(Peak(RenderRun(chip, 0, 50)), 14 * 256);
    RenderRun(chip, 0, 14 * kRate / 240 - 150);
    EXPECT_GT(Peak(RenderRun(chip, 0, 50)), 0);
    RenderRun(chip, 0, 200);
    EXPECT_EQ(Peak(RenderRun(chip, 0, 50)), 0);
    EXPECT_EQ(chip.ChannelHz(0), 0);
    // With halt the envelope loops back to the top.
    W(0x5000, 0xA0);
    RenderRun(chip, 0, kRate / 240 + 10);
    EXPECT_EQ(Peak(RenderRun(chip, 0, 50)), 15 * 256);
    RenderRun(chip, 0, kRate / 240);
    EXPECT_EQ(Peak(RenderRun(chip, 0, 50)), 14 * 256);
}

// A length load starts the envelope again from the top.
TEST_F(Mmc5Fixture, LengthLoadRestartsTheEnvelope) {
    W(0x5015, 0x01);
    W(0x5000, 0x80);  // envelope, one step per 1/240 s, not looping
    W(0x5002, 0x40);
    W(0x5003, 0x08);
    RenderRun(chip, 0, 8 * kRate / 240);
    EXPECT_LE(Peak(RenderRun(chip, 0, 50)), 7 * 256);
    W(0x5003, 0x08);
    EXPECT_GE(Peak(RenderRun(chip, 0, 50)), 14 * 256);
}

// The record keeps the render side's and the CPU side's registers apart.
TEST_F(Mmc5Fixture, RecordPlacesBothSides) {
    chip.WriteRegister(0x5010, 0x44);
    chip.WriteRegister(0x5011, 0x55);
    chip.WriteRegister(0x5015, 0x02);
    chip.CpuWrite(0x5015, 0x01);
    chip.CpuWrite(0x5000, 0x20);
    chip.CpuWrite(0x5003, 0x08);  // length 127, enabled
    uint8_t rec[APU_MMC5::kStateBytes];
    chip.SaveState(rec);
    struct Field {
        int offset, value;
    };
    const Field fields[] = {
        {0, 0x44},          {1, 0x55},     {2, 0x02},     {3 + 4, 0x00}, {47 + 4, 0xFF},
        {91, 0x01},         {92, 0x20},    {92 + 3, 0x08}, {92 + 4, 0xFF}, {92 + 5, 0x20},
        {92 + 8, 127},      {104 + 4, 0},  {104 + 8, 0},
    };
    for (const Field& f : fields) EXPECT_EQ(rec[f.offset], f.value) << "offset " << f.offset;
    APU_MMC5 other;
    other.LoadState(rec);
    EXPECT_EQ(other.CpuRead(0x5015), 0x01);
}

TEST_F(Mmc5Fixture, PcmChannelIsTheLastValueTimes64) {
    W(0x5011, 0x80);
    EXPECT_EQ(chip.RenderChannel(2), 0x80 * 64);
    W(0x5011, 0xFF);
    EXPECT_EQ(chip.RenderChannel(2), 0xFF * 64);
    EXPECT_EQ(chip.ChannelHz(2), 0);
}

// Machines at different sample rates keep their own rate tables.
TEST_F(Mmc5Fixture, TwoRatesDoNotShareTables) {
    auto setup = [](APU_MMC5& c, int rate) {
        c.ResetChip(kNtscClock, rate);
        for (auto [a, d] : {std::pair<int, int>{0x5015, 1}, {0x5000, 0x84}, {0x5002, 0x20}, {0x5003, 0x08}}) {
            c.WriteRegister(static_cast<uint16_t>(a), static_cast<uint8_t>(d));
        }
    };
    APU_MMC5 alone;
    setup(alone, 44100);
    const std::vector<int> expected = RenderRun(alone, 0, 3000);

    APU_MMC5 a, b;
    setup(a, 44100);
    setup(b, 11025);
    std::vector<int> got;
    for (int i = 0; i < 3000; i++) {
        got.push_back(a.RenderChannel(0));
        b.RenderChannel(0);
    }
    EXPECT_EQ(got, expected);
}

// ---------------------------------------------------------------------- N106

struct N106Fixture : ChipFixture<APU_N106> {
    void Poke(uint8_t addr, uint8_t data) {
        chip.WriteRegister(0xF800, addr);
        chip.WriteRegister(0x4800, data);
    }
    // A 16-nibble square at RAM nibble 0 played by `channel` at `freq`.
    void SquareOn(int channel, uint32_t freq, int channels) {
        for (int i = 0; i < 4; i++) Poke(static_cast<uint8_t>(i), 0xFF);
        for (int i = 4; i < 8; i++) Poke(static_cast<uint8_t>(i), 0x00);
        const uint8_t base = static_cast<uint8_t>(0x40 + channel * 8);
        Poke(base + 0, static_cast<uint8_t>(freq));
        Poke(base + 2, static_cast<uint8_t>(freq >> 8));
        Poke(base + 4, static_cast<uint8_t>(0x10 | (freq >> 16)));  // 16 nibbles
        Poke(base + 6, 0);
        const uint8_t volume = channel == 7 ? static_cast<uint8_t>((channels - 1) << 4 | 15) : 15;
        Poke(base + 7, volume);
        if (channel != 7) Poke(0x7F, static_cast<uint8_t>((channels - 1) << 4));
    }
};

TEST_F(N106Fixture, RamTakesLowNibbleFirstAndTheAddressMovesOn) {
    chip.WriteRegister(0xF800, 0x90);  // auto-increment, address $10
    chip.WriteRegister(0x4800, 0x21);
    chip.WriteRegister(0x4800, 0x43);
    EXPECT_EQ(chip.Sample(0x20), 1);
    EXPECT_EQ(chip.Sample(0x21), 2);
    EXPECT_EQ(chip.Sample(0x22), 3);
    EXPECT_EQ(chip.Sample(0x23), 4);
    EXPECT_EQ(chip.Address(), 0x12);
    // The replayed read moves the address too, and wraps at 128.
    chip.WriteRegister(0xF800, 0xFF);
    EXPECT_EQ(chip.ReadRegister(0), 0);
    EXPECT_EQ(chip.Address(), 0x00);
    chip.WriteRegister(0xF800, 0x10);  // no auto-increment
    chip.WriteRegister(0x4800, 0x55);
    chip.ReadRegister(0);
    EXPECT_EQ(chip.Address(), 0x10);
}

TEST_F(N106Fixture, FrequencyDependsOnTheActiveChannelCount) {
    struct Case {
        int channels;
        uint32_t freq;
        int hz256;  // clock x 256 x freq / (15 x 262144 x N x (8 - 4))
    };
    const Case cases[] = {{1, 0x00800, 59659}, {8, 0x04000, 59659}, {1, 0x00100, 7457}, {4, 0x10000, 477272}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        chip.ResetChip(kNtscClock, kRate);
        SquareOn(7, c.freq, c.channels);
        EXPECT_EQ(chip.ActiveChannels(), c.channels);
        EXPECT_EQ(chip.ChannelHz(7), c.hz256);
        EXPECT_NEAR(MeasurePeriod(RenderRun(chip, 7, 20000)), ExpectedPeriod(c.hz256),
                    ExpectedPeriod(c.hz256) * 0.01);
    }
}

TEST_F(N106Fixture, ChannelsBelowTheActiveOnesAreSilent) {
    SquareOn(6, 0x4000, 1);  // only channel 7 active
    EXPECT_EQ(Peak(RenderRun(chip, 6, 500)), 0);
    EXPECT_EQ(chip.ChannelHz(6), 0);
    Poke(0x7F, 0x10);  // two channels
    EXPECT_EQ(Peak(RenderRun(chip, 6, 500)), 15 * 15 * 64);
    EXPECT_GT(chip.ChannelHz(6), 0);
}

// A volume write shows in the next sample even when no update falls in it
// (at high rates several samples pass between updates).
TEST_F(N106Fixture, VolumeWriteShowsBeforeTheNextUpdate) {
    chip.ResetChip(kNtscClock, 192000);
    SquareOn(7, 0, 8);  // frequency 0: the position stays on a high nibble
    RenderRun(chip, 7, 4);
    // Wait for a phase that the next sample's step does not take below 0.
    for (int i = 0; i < 10 && chip.GetChannel(7).phase < 4000000; i++) chip.RenderChannel(7);
    ASSERT_GE(chip.GetChannel(7).phase, 4000000);
    EXPECT_EQ(chip.RenderChannel(7), 15 * 15 * 64);
    ASSERT_GE(chip.GetChannel(7).phase, 0);
    Poke(0x7F, 0x70 | 5);
    EXPECT_EQ(chip.RenderChannel(7), 15 * 5 * 64);
}

TEST_F(N106Fixture, SameWaveLengthKeepsThePosition) {
    SquareOn(7, 0x1000, 8);
    RenderRun(chip, 7, 37);
    const uint32_t position = chip.GetChannel(7).position;
    ASSERT_NE(position, 0u);
    Poke(0x7C, 0x10);  // length code 4 again: 16 nibbles
    EXPECT_EQ(chip.GetChannel(7).position, position);
    Poke(0x7C, 0x0C);  // 20 nibbles: restart
    EXPECT_EQ(chip.GetChannel(7).position, 0u);
}

// ---------------------------------------------------------------------- FME7

struct Fme7Fixture : ChipFixture<APU_FME7> {
    void Reg(int r, uint8_t v) {
        chip.WriteRegister(0xC000, static_cast<uint8_t>(r));
        chip.WriteRegister(0xE000, v);
    }
};

TEST(Fme7Table, VolumeStepsAreOnePointFiveDecibels) {
    double v = 8191;
    for (int i = 31; i >= 2; i--) {
        EXPECT_EQ(APU_FME7::kVolumeTable[i], std::lround(v)) << i;
        v /= 1.188502227;
    }
    EXPECT_EQ(APU_FME7::kVolumeTable[1], 0);
    EXPECT_EQ(APU_FME7::kVolumeTable[0], 0);
}

TEST_F(Fme7Fixture, SquarePitchAndLevel) {
    Reg(7, 0x3E);  // tone on channel 0 only
    for (int p : {0x0FF, 0x3F8, 0xFFF}) {
        SCOPED_TRACE(p);
        Reg(0, static_cast<uint8_t>(p));
        Reg(1, static_cast<uint8_t>(p >> 8));
        Reg(8, 0x0F);
        const int hz = chip.ChannelHz(0);
        EXPECT_EQ(hz, static_cast<int>(1789772.5 * 256 / (32.0 * (p + 1))));
        const std::vector<int> run = RenderRun(chip, 0, 40000, 3);
        EXPECT_NEAR(MeasurePeriod(run), ExpectedPeriod(hz), ExpectedPeriod(hz) * 0.002);
        EXPECT_EQ(Peak(run), 8191);
    }
    Reg(8, 0x07);  // fixed volume v uses entry 2v + 1
    EXPECT_EQ(Peak(RenderRun(chip, 0, 3000, 3)), APU_FME7::kVolumeTable[15]);
}

TEST_F(Fme7Fixture, ToneOffIsSilentWhateverTheNoise) {
    Reg(0, 0x40);
    Reg(6, 0x01);
    Reg(8, 0x0F);
    Reg(7, 0x31);  // tone 0 off, noise 0 on
    EXPECT_EQ(Peak(RenderRun(chip, 0, 2000, 3)), 0);
    EXPECT_EQ(chip.ChannelHz(0), 0);
    Reg(7, 0x30);  // tone and noise on: the noise moves the level
    const std::vector<int> run = RenderRun(chip, 0, 2000, 3);
    EXPECT_EQ(Peak(run), 2 * 8191);
}

// The 17-bit register, fed back through bits 16 and 14, comes round to its
// start after 114681 shifts.
TEST_F(Fme7Fixture, NoiseRegisterCycle) {
    constexpr int kCycle = 114681;
    Reg(6, 0x02);  // 3 units: at most one shift per sample
    uint32_t last = chip.NoiseRegister();
    int shifts = 0;
    for (int i = 0; i < 200000 && shifts < kCycle; i++) {
        chip.RenderChannel(3);
        if (chip.NoiseRegister() != last) {
            last = chip.NoiseRegister();
            shifts++;
            ASSERT_TRUE(last != 1 || shifts == kCycle) << shifts;
        }
    }
    EXPECT_EQ(shifts, kCycle);
    EXPECT_EQ(last, 1u);
}

// The noise period takes the register's low five bits, in units of 16 CPU
// cycles.
TEST_F(Fme7Fixture, NoisePeriodHasFiveBits) {
    struct Case {
        uint8_t reg;
        int units;
    };
    constexpr int kSamples = 8000;
    const double unitsPerSample = 1789772.5 / 16 / kRate;
    for (const Case& c : {Case{0x00, 1}, Case{0x0F, 16}, Case{0x1F, 32}, Case{0x3F, 32}}) {
        SCOPED_TRACE(int(c.reg));
        chip.ResetChip(kNtscClock, kRate);
        Reg(6, c.reg);
        uint32_t last = chip.NoiseRegister();
        int shifts = 0;
        for (int i = 0; i < kSamples; i++) {
            chip.RenderChannel(3);
            if (chip.NoiseRegister() != last) shifts++;
            last = chip.NoiseRegister();
        }
        if (c.units == 1) {
            EXPECT_EQ(shifts, kSamples);  // several shifts in every sample
        } else {
            EXPECT_NEAR(shifts, kSamples * unitsPerSample / c.units, 2);
        }
    }
}

// The level after each envelope step, for the first steps after a restart.
std::vector<int> EnvelopeSteps(APU_FME7& chip, int count) {
    std::vector<int> levels;
    int position = chip.EnvelopePosition();
    for (int i = 0; i < 100000 && static_cast<int>(levels.size()) < count; i++) {
        chip.RenderChannel(3);
        if (chip.EnvelopePosition() != position) {
            position = chip.EnvelopePosition();
            levels.push_back(chip.EnvelopeLevel());
        }
    }
    return levels;
}

TEST_F(Fme7Fixture, EnvelopeShapes) {
    auto ramp = [](int from, int to) {
        std::vector<int> v;
        for (int x = from; from <= to ? x <= to : x >= to; x += from <= to ? 1 : -1) v.push_back(x);
        return v;
    };
    auto cat = [](std::vector<std::vector<int>> parts) {
        std::vector<int> v;
        for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
        return v;
    };
    struct Case {
        int shape;
        std::vector<int> steps;  // levels after each step
        bool holds;              // then the position stops
    };
    const Case cases[] = {
        {0, ramp(30, 0), true},
        {9, ramp(30, 0), true},
        {4, cat({ramp(2, 31), {0}}), true},
        {15, cat({ramp(2, 31), {0}}), true},
        {8, cat({ramp(30, 0), ramp(31, 0), ramp(31, 26)}), false},
        {10, cat({ramp(30, 0), ramp(0, 31), ramp(31, 26)}), false},
        {11, cat({ramp(30, 1), {31}}), true},
        {12, cat({ramp(1, 31), ramp(0, 31), ramp(0, 4)}), false},
        {13, cat({ramp(2, 31), {31}}), true},
        {14, cat({ramp(1, 31), ramp(31, 0), ramp(0, 4)}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        chip.ResetChip(kNtscClock, kRate);
        Reg(11, 0x02);  // 3 units per step: at most one step per sample
        Reg(12, 0x00);
        Reg(13, static_cast<uint8_t>(c.shape));
        // A holding shape makes no step past its list.
        const int ask = static_cast<int>(c.steps.size()) + (c.holds ? 1 : 0);
        EXPECT_EQ(EnvelopeSteps(chip, ask), c.steps);
    }
}

TEST_F(Fme7Fixture, SameShapeRestartsWithoutTouchingTheLevel) {
    Reg(11, 0x02);
    Reg(13, 8);
    EnvelopeSteps(chip, 10);
    EXPECT_EQ(chip.EnvelopeLevel(), 21);
    Reg(13, 8);
    EXPECT_EQ(chip.EnvelopePosition(), 0);
    EXPECT_EQ(chip.EnvelopeLevel(), 21);
    EXPECT_EQ(EnvelopeSteps(chip, 1), std::vector<int>{30});
}

TEST_F(Fme7Fixture, EnvelopeModeTakesTheEnvelopeLevel) {
    Reg(0, 0x80);
    Reg(7, 0x3E);
    Reg(8, 0x10);
    Reg(11, 0x00);
    Reg(12, 0x10);  // slow
    Reg(13, 0x0D);  // rises to 31 and holds
    RenderRun(chip, 0, 44100, 3);
    EXPECT_EQ(chip.EnvelopeLevel(), 31);
    EXPECT_EQ(Peak(RenderRun(chip, 0, 1000, 3)), 8191);
}

}  // namespace
