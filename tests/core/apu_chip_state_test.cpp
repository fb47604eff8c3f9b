// The expansion chips inside the sound unit: their save-state records (exact
// sizes, round trips, and damaged records that must not stall, overflow or
// read out of range), the CPU-side copies reached through the unit, the
// mixing with the mute flags, GetChannelHz, and the "SND DATA" block.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/config.h"
#include "core/apu.h"
#include "tests/core/apu_chip_cases.h"
#include "tests/core/apu_chip_util.h"
#include "tests/core/apu_test_fixture.h"

using namespace apu_test;

namespace {

constexpr int kFrameCycles = 29780;

struct ChipStateTest : MachineTest {};

TEST_F(ChipStateTest, RecordsHaveTheirSizeAndComeBackWhole) {
    for (const ChipCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        APU_INTERFACE& chip = *c.select(m->apu);
        EXPECT_EQ(chip.StateBytes(), c.stateBytes);
        if (c.stateBytes == 0) continue;
        StartChip(chip, c);
        RenderAll(chip, c, 777);
        // The record's last byte is written; the guard byte after it is not.
        std::vector<uint8_t> saved(c.stateBytes + 1, 0xA5);
        chip.SaveState(saved.data());
        EXPECT_EQ(saved.back(), 0xA5);
        const std::vector<int> expected = RenderAll(chip, c, 2000);

        auto fresh = std::make_unique<Machine>();
        APU_INTERFACE& copy = *c.select(fresh->apu);
        copy.ResetChip(kNtscClock, kRate);
        copy.LoadState(saved.data());
        std::vector<uint8_t> again(c.stateBytes + 1, 0xA5);
        copy.SaveState(again.data());
        EXPECT_EQ(again, saved);
        // The disk system's output smoothing is no part of its record: give
        // it a few samples to settle.
        const std::vector<int> continued = RenderAll(copy, c, 2000);
        EXPECT_EQ(std::vector<int>(continued.begin() + 100, continued.end()),
                  std::vector<int>(expected.begin() + 100, expected.end()));
    }
}

// Records from damaged or hostile files: every pattern loads, renders in
// bounded time and stays within a sample's range; the sanitisers watch the
// table reads.
// Digests of runs whose waveforms were looked at and found right: any change
// to what a chip makes of these register sequences shows here.
TEST_F(ChipStateTest, KnownSequencesRenderKnownRuns) {
    const std::map<std::string, uint32_t> expected = {
        {"VRC6", 0x916A7117}, {"MMC5", 0xB9B471DD}, {"N106", 0x0F2A8C2F},
        {"FME7", 0x28DBA304}, {"VRC7", 0xFBEE7D57}, {"FDS", 0x179C1F4B},
    };
    for (const ChipCase& c : Cases()) {
        APU_INTERFACE& chip = *c.select(m->apu);
        StartChip(chip, c);
        EXPECT_EQ(Digest(RenderAll(chip, c, 4000)), expected.at(c.name)) << c.name;
    }
}

TEST_F(ChipStateTest, DamagedRecordsStayInRange) {
    std::mt19937 random(28);
    std::vector<std::function<uint8_t(int)>> patterns = {
        [](int) { return uint8_t{0xFF}; },  // also NaN doubles
        [](int) { return uint8_t{0x7F}; },  // huge positive values
        [](int) { return uint8_t{0x80}; },  // huge negative values
        [](int) { return uint8_t{0x00}; },
        [](int i) { return static_cast<uint8_t>(i * 37); },
    };
    // Sparse small bytes: fields that are there but too small, such as a
    // period shorter than one unit, with the fields around them near 0.
    for (int seed = 0; seed < 200; seed++) {
        patterns.push_back([&random](int) {
            return static_cast<uint8_t>(random() % 4 == 0 ? random() % 32 : 0);
        });
    }
    for (const ChipCase& c : Cases()) {
        if (c.stateBytes == 0) continue;
        for (size_t p = 0; p < patterns.size(); p++) {
            SCOPED_TRACE(std::string(c.name) + " pattern " + std::to_string(p));
            APU_INTERFACE& chip = *c.select(m->apu);
            StartChip(chip, c);
            std::vector<uint8_t> record(c.stateBytes);
            for (int i = 0; i < c.stateBytes; i++) record[i] = patterns[p](i);
            chip.LoadState(record.data());
            for (int v : RenderAll(chip, c, 500)) {
                ASSERT_LE(v, 32767 * 2);
                ASSERT_GE(v, -32768 * 2);
            }
            for (int ch = 0; ch < 9; ch++) EXPECT_GE(chip.ChannelHz(ch), 0);
            // Whatever was loaded, the registers still work.
            for (const auto& w : c.writes) chip.WriteRegister(w.first, w.second);
            RenderAll(chip, c, 100);
        }
    }
}

// ------------------------------------------------------- inside the unit

TEST_F(ChipStateTest, DiskSystemCpuCopyAnswersAtOnce) {
    m->apu.QueueExpansionWrite(0x4080, 0x80 | 20);
    EXPECT_EQ(m->apu.ExpansionRead(0x4090), 0);  // not selected: no answer
    m->apu.SelectExpansionChips(kChipFds);
    m->apu.QueueExpansionWrite(0x4080, 0x80 | 20);
    EXPECT_EQ(m->apu.ExpansionRead(0x4090), 0x40 | 20);  // before any rendering
    EXPECT_EQ(m->apu.Fds().RenderCopy().volGain, 0);
    // Envelopes of the CPU copy run with Sync.
    m->apu.QueueExpansionWrite(0x4083, 0x00);
    m->apu.QueueExpansionWrite(0x408A, 0x01);
    m->apu.QueueExpansionWrite(0x4080, 0x00);  // falling, one step per ~8 cycles
    m->Advance(100, 10);
    EXPECT_EQ(m->apu.ExpansionRead(0x4090), 0x40 | 8);
    m->apu.SelectExpansionChips(0);
    m->Advance(100, 10);
    m->apu.SelectExpansionChips(kChipFds);
    EXPECT_EQ(m->apu.ExpansionRead(0x4090), 0x40 | 8);
}

TEST_F(ChipStateTest, Mmc5StatusThroughTheUnit) {
    m->apu.SelectExpansionChips(kChipMmc5);
    m->apu.QueueExpansionWrite(0x5015, 0x01);
    m->apu.QueueExpansionWrite(0x5003, 0x18);  // one frame
    EXPECT_EQ(m->apu.ExpansionRead(0x5015), 0x01);
    m->Advance(18642, 100);  // one length clock
    EXPECT_EQ(m->apu.ExpansionRead(0x5015), 0x00);
    EXPECT_EQ(m->apu.ExpansionRead(0x5016), 0);
}

std::vector<int16_t> Render(APU& apu, int samples) {
    config.sound.SamplingBits = 16;
    std::vector<uint8_t> bytes(static_cast<size_t>(samples) * 2);
    apu.RenderSamples(bytes.data(), static_cast<int>(bytes.size()));
    std::vector<int16_t> out(static_cast<size_t>(samples));
    for (int i = 0; i < samples; i++) out[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return out;
}

int PeakOf(const std::vector<int16_t>& v) {
    int p = 0;
    for (int16_t s : v) p = std::max(p, std::abs(int{s}));
    return p;
}

TEST_F(ChipStateTest, SelectedChipIsMixedAndMutable) {
    config.sound.SamplingRate = kRate;
    m->apu.Reset();
    // Only the expansion channels are heard.
    for (int flag = kFlagRect1; flag <= kFlagDmc; flag++) m->apu.channelEnable[flag] = 0;
    auto play = [&] {
        m->apu.QueueExpansionWrite(0xA000, 0x7F);
        m->apu.QueueExpansionWrite(0xA001, 0xFD);
        m->apu.QueueExpansionWrite(0xA002, 0x80);
    };
    play();
    m->cpu.cycleCount = kFrameCycles;
    // Not selected: the writes reach no chip.
    EXPECT_EQ(PeakOf(Render(m->apu, 735)), 0);
    EXPECT_EQ(m->apu.GetChannelHz(0x101), 0);
    EXPECT_EQ(m->apu.Vrc6().GetPulse(1).enable, 0);

    m->apu.SelectExpansionChips(kChipVrc6);
    play();
    m->cpu.cycleCount += kFrameCycles;
    Render(m->apu, 735);
    m->cpu.cycleCount += kFrameCycles;
    // 15 x 256 x the weight 240 >> 8, less what the DC filter takes.
    EXPECT_GT(PeakOf(Render(m->apu, 735)), 3000);
    EXPECT_EQ(m->apu.GetChannelHz(0x101), m->apu.Vrc6().ChannelHz(1));
    EXPECT_GT(m->apu.GetChannelHz(0x101), 0);

    // Pulse 2 is expansion channel 1: flag 7.
    m->apu.channelEnable[kFlagExpansion0 + 1] = 0;
    m->cpu.cycleCount += kFrameCycles;
    Render(m->apu, 735);
    m->cpu.cycleCount += kFrameCycles;
    EXPECT_LT(PeakOf(Render(m->apu, 735)), 50);
    EXPECT_EQ(m->apu.GetChannelHz(0x101), 0);
}

TEST_F(ChipStateTest, ChannelHzIdsReachEachChip) {
    m->apu.SelectExpansionChips(0x3F);
    m->apu.Fds().WriteRegister(0x4082, 0x00);
    m->apu.Fds().WriteRegister(0x4083, 0x04);
    m->apu.Fds().WriteRegister(0x4080, 0x80 | 16);
    m->apu.Fds().RenderChannel(0);
    m->apu.Vrc7().WriteRegister(0x9010, 0x10);
    m->apu.Vrc7().WriteRegister(0x9030, 0xAC);
    m->apu.Vrc7().WriteRegister(0x9010, 0x20);
    m->apu.Vrc7().WriteRegister(0x9030, 0x19);
    m->apu.Fme7().WriteRegister(0xC000, 2);
    m->apu.Fme7().WriteRegister(0xE000, 0x40);
    m->apu.Fme7().WriteRegister(0xC000, 9);
    m->apu.Fme7().WriteRegister(0xE000, 0x0F);
    EXPECT_EQ(m->apu.GetChannelHz(0x300), m->apu.Fds().ChannelHz(0));
    EXPECT_GT(m->apu.GetChannelHz(0x300), 0);
    EXPECT_EQ(m->apu.GetChannelHz(0x700), m->apu.Vrc7().ChannelHz(0));
    EXPECT_GT(m->apu.GetChannelHz(0x700), 0);
    EXPECT_EQ(m->apu.GetChannelHz(0x601), m->apu.Fme7().ChannelHz(1));
    EXPECT_GT(m->apu.GetChannelHz(0x601), 0);
    // The FM channels all answer to flag 6.
    m->apu.channelEnable[kFlagExpansion0] = 0;
    EXPECT_EQ(m->apu.GetChannelHz(0x700), 0);
    EXPECT_EQ(m->apu.GetChannelHz(0x300), 0);
    EXPECT_GT(m->apu.GetChannelHz(0x601), 0);
}

TEST_F(ChipStateTest, SoundBlockCarriesTheSelectedChips) {
    const uint8_t mask = kChipVrc6 | kChipVrc7 | kChipFds | kChipMmc5;
    config.sound.SamplingRate = kRate;
    m->apu.SelectExpansionChips(mask);
    const std::vector<ChipCase> cases = Cases();
    for (int i : {0, 1, 5}) StartChip(*cases[i].select(m->apu), cases[i]);
    m->apu.Vrc7().WriteRegister(0x9030, 0x42);  // FM register 0
    std::vector<uint8_t> block(APU::kStateSize, 0);
    m->apu.SaveState(block.data());

    auto other = std::make_unique<Machine>();
    other->apu.SelectExpansionChips(mask);
    other->apu.Reset();
    other->apu.Vrc7().WriteRegister(0x9030, 0x17);
    other->apu.LoadState(block.data());
    std::vector<uint8_t> again(APU::kStateSize, 0);
    other->apu.SaveState(again.data());
    // From the first chip record on (the console's record has its own tests).
    EXPECT_EQ(std::vector<uint8_t>(again.begin() + 320, again.end()),
              std::vector<uint8_t>(block.begin() + 320, block.end()));
    // The FM registers are no part of a state.
    EXPECT_EQ(other->apu.Vrc7().Core().Register(0), 0x17);
    // VRC6 at 320, FDS at 400 (the VRC7's record is empty), MMC5 at 1472.
    std::vector<uint8_t> vrc6(72), fds(1072), mmc5(116);
    m->apu.Vrc6().SaveState(vrc6.data());
    m->apu.Fds().SaveState(fds.data());
    m->apu.Mmc5().SaveState(mmc5.data());
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 320, block.begin() + 392), vrc6);
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 400, block.begin() + 1472), fds);
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 1472, block.begin() + 1588), mmc5);
}

}  // namespace
