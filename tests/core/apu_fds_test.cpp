// The disk-system sound chip: wave and pitch, the volume latch, the
// modulator's table and frequency adjustment, the envelopes of both copies,
// and the CPU-side reads.

#include <gtest/gtest.h>

#include <vector>

#include "core/apu_fds.h"
#include "tests/core/apu_chip_util.h"

using namespace apu_test;

namespace {

struct FdsFixture : ChipFixture<APU_FDS> {
    // A ramp wave at full gain, master volume 30, modulator stopped.
    void Play(int frequency) {
        W(0x4089, 0x80);
        for (int i = 0; i < 64; i++) W(static_cast<uint16_t>(0x4040 + i), static_cast<uint8_t>(i));
        W(0x4089, 0x00);
        W(0x4080, 0x80 | 32);
        W(0x4087, 0x80);
        W(0x4082, static_cast<uint8_t>(frequency));
        W(0x4083, static_cast<uint8_t>(frequency >> 8));
    }
};

TEST_F(FdsFixture, FrequencyRegisterGivesThePitch) {
    struct Case {
        int frequency;
        int hz256;  // 4 x truncate(f x 1789772.5 / 65536)
    };
    for (const Case& c : {Case{0x100, 27964}, Case{0x400, 111860}, Case{0xFFF, 447332}}) {
        SCOPED_TRACE(c.frequency);
        chip.ResetChip(kNtscClock, kRate);
        Play(c.frequency);
        const std::vector<int> run = RenderRun(chip, 0, 20000);
        EXPECT_EQ(chip.ChannelHz(0), c.hz256);
        EXPECT_NEAR(MeasurePeriod(run), ExpectedPeriod(c.hz256), ExpectedPeriod(c.hz256) * 0.002);
    }
}

TEST_F(FdsFixture, WaveWritesOnlyWhileTheGateIsOpen) {
    Play(0x200);
    RenderRun(chip, 0, 100);
    // Gate closed: the register copy changes, the wave does not.
    W(0x4040, 0x3F);
    EXPECT_EQ(chip.RenderCopy().reg[0], 0x3F);
    EXPECT_EQ(chip.RenderCopy().wave[0], 32);
    EXPECT_EQ(chip.CpuRead(0x4040), (32 | 0x40));
    // Gate open: the channel falls silent and writes land.
    W(0x4089, 0x80);
    W(0x4040, 0x3F);
    EXPECT_EQ(chip.RenderCopy().wave[0], 32 - 0x3F);
    EXPECT_EQ(chip.CpuRead(0x4040), static_cast<uint8_t>((32 - 0x3F) | 0x40));
    EXPECT_EQ(chip.ReadRegister(0x4040), chip.CpuRead(0x4040));
    const std::vector<int> run = RenderRun(chip, 0, 100);
    EXPECT_EQ(run.back(), 0);
    EXPECT_EQ(chip.ChannelHz(0), 0);
    EXPECT_EQ(chip.CpuRead(0x4041), (31 | 0x40));
    EXPECT_EQ(chip.CpuRead(0x40FF), 0x40);  // no register: the address's high byte
}

TEST_F(FdsFixture, VolumeIsLatchedAtTheStartOfEachCycle) {
    Play(0x100);  // about 404 samples per cycle
    RenderRun(chip, 0, 50);
    EXPECT_EQ(chip.RenderCopy().latchedVolume, 32);
    W(0x4080, 0x80 | 10);
    EXPECT_EQ(chip.RenderCopy().volGain, 10);
    EXPECT_EQ(chip.RenderCopy().latchedVolume, 32);
    RenderRun(chip, 0, 404);
    EXPECT_EQ(chip.RenderCopy().latchedVolume, 10);
    // A gain above 32 is latched as 32, and reads back whole.
    W(0x4080, 0x80 | 0x3F);
    RenderRun(chip, 0, 404);
    EXPECT_EQ(chip.RenderCopy().latchedVolume, 32);
    EXPECT_EQ(chip.CpuRead(0x4090), 0x7F);
}

TEST_F(FdsFixture, ModulationTableTakesEntriesOnlyWhileStopped) {
    W(0x4087, 0x00);  // modulator running
    W(0x4088, 0x05);
    EXPECT_EQ(chip.RenderCopy().modTable[63], 0);
    W(0x4087, 0x80);
    for (uint8_t v : {1, 2, 3}) W(0x4088, v);
    const uint8_t* table = chip.RenderCopy().modTable;
    EXPECT_EQ(std::vector<int>(table + 58, table + 64), (std::vector<int>{1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(table[57], 0);
}

TEST_F(FdsFixture, SweepBiasAdjustsTheFrequency) {
    struct Case {
        uint8_t gain;
        uint8_t bias;  // $4085: 7-bit signed
        int hz256;     // 4 x truncate((1024 + adjustment) x 1789772.5 / 65536)
    };
    const Case cases[] = {
        {32, 0x10, 167788},  // 32 x 16 / 16 = 32: +1024 x 32 / 64
        {32, 0x70, 55928},   // bias -16
        {1, 0x01, 115356},   // remainder: +2 for a positive bias
        {1, 0x7F, 110112},   // remainder: -1 for a negative one
        {63, 0x3F, 97876},   // 250 wraps to -8
        {63, 0x40, 118852},  // -252 wraps to 4
        {0, 0x3F, 111860},   // no depth, no change
        {49, 0x3F, 0},       // 192 + 2 = 194 wraps to -64: the wave stops
        {17, 0x44, 0},       // bias -60: -63 - 1 = -64 stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.gain) << " " << int(c.bias));
        chip.ResetChip(kNtscClock, kRate);
        Play(0x400);
        W(0x4084, static_cast<uint8_t>(0x80 | c.gain));
        W(0x4085, c.bias);
        W(0x4086, 0);
        W(0x4087, 0x00);  // running, frequency 0: the bias stays
        chip.RenderChannel(0);
        EXPECT_EQ(chip.ChannelHz(0), c.hz256);
    }
}

TEST_F(FdsFixture, MasterVolumeSettings) {
    const int32_t expected[4] = {30, 20, 15, 12};
    for (int v = 0; v < 4; v++) {
        W(0x4089, static_cast<uint8_t>(v));
        EXPECT_EQ(chip.RenderCopy().masterVolume, expected[v]);
        EXPECT_EQ(chip.CpuCopy().masterVolume, expected[v]);
    }
}

// A wave played at volume 0 shows no pitch.
TEST_F(FdsFixture, NoPitchWithoutAVolume) {
    Play(0x400);
    for (int gain : {0, 20}) {
        SCOPED_TRACE(gain);
        W(0x4080, static_cast<uint8_t>(0x80 | gain));
        W(0x4083, 0x84);  // restart: the volume is latched now
        W(0x4083, 0x04);
        chip.RenderChannel(0);
        EXPECT_EQ(chip.ChannelHz(0), gain ? 111860 : 0);
    }
}

TEST_F(FdsFixture, ModulatorStepsMoveTheBias) {
    Play(0x400);
    W(0x4084, 0x80 | 8);
    // Entries 4 and 5 reset the bias, all others add 1.
    for (int i = 0; i < 32; i++) W(0x4088, i == 2 ? 4 : 1);
    W(0x4085, 0x00);
    W(0x4086, 0x40);
    W(0x4087, 0x00);  // $40 x 1789772.5 / 65536 per sample: a step every 25.2 samples
    RenderRun(chip, 0, 100);
    EXPECT_EQ(chip.RenderCopy().modPosition, 4);
    EXPECT_EQ(chip.RenderCopy().bias, 4);
    // Gain 8 x bias 4 = 32: 2 / 64 of the frequency added.
    EXPECT_EQ(chip.ChannelHz(0), 4 * static_cast<int>((1024 + 32) * 1789772.5 / 65536));
    RenderRun(chip, 0, 100);
    EXPECT_EQ(chip.RenderCopy().modPosition, 8);
    EXPECT_EQ(chip.RenderCopy().bias, 2);
}

TEST_F(FdsFixture, EnvelopesNeedTheMasterSpeed) {
    W(0x4080, 0x80 | 20);
    W(0x4083, 0x00);  // envelopes on
    W(0x408A, 0x00);
    W(0x4080, 0x00);  // decrease, speed 0
    RenderRun(chip, 0, 2000);
    EXPECT_EQ(chip.RenderCopy().volGain, 20);
    W(0x408A, 0x01);
    W(0x4080, 0x00);
    RenderRun(chip, 0, 2000);
    EXPECT_EQ(chip.RenderCopy().volGain, 0);
    // Turned off by $4083 bit 6.
    W(0x4080, 0x80 | 20);
    W(0x4083, 0x40);
    W(0x4080, 0x40);  // increase
    RenderRun(chip, 0, 2000);
    EXPECT_EQ(chip.RenderCopy().volGain, 20);
    W(0x4083, 0x00);
    RenderRun(chip, 0, 2000);
    EXPECT_EQ(chip.RenderCopy().volGain, 32);
}

TEST_F(FdsFixture, CpuCopyEnvelopeCountsCpuCycles) {
    // One step per 10 x 232 x 1789772.5 / 222720 = 18643.5 CPU cycles.
    W(0x4083, 0x00);
    W(0x408A, 0xE8);
    W(0x4084, 0x80 | 20);
    W(0x4084, 0x09);  // modulation depth falls
    auto advance = [&](int cycles) {
        for (; cycles > 0; cycles -= 100) chip.AdvanceCpuTime(cycles < 100 ? cycles : 100);
    };
    advance(2 * 18643 - 10);
    EXPECT_EQ(chip.CpuRead(0x4092), 0x40 | 19);
    advance(20);
    EXPECT_EQ(chip.CpuRead(0x4092), 0x40 | 18);
    // The render copy has not moved: its timers count samples.
    EXPECT_EQ(chip.RenderCopy().modGain, 20);
}

}  // namespace
