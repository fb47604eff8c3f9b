// The VRC7's FM sound: its ports, pitch and level of a plain carrier tone,
// envelopes and key-off, the user instrument, the rhythm mode, and
// independence of cores running at different rates.

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "core/apu_vrc7.h"
#include "core/opll.h"
#include "tests/core/apu_chip_util.h"

using namespace apu_test;

namespace {

struct Vrc7Fixture : ChipFixture<APU_VRC7> {
    void Reg(int index, uint8_t data) {
        chip.WriteRegister(0x9010, static_cast<uint8_t>(index));
        chip.WriteRegister(0x9030, data);
    }
    // The user instrument as a plain sine: modulator at full attenuation,
    // carrier attacking at once and holding. Bytes 6 and 7 (sustain level and
    // release rates) may be given.
    void PlainInstrument(uint8_t modRelease = 0x00, uint8_t carRelease = 0x00, uint8_t carFlags = 0x21) {
        const uint8_t patch[8] = {0x21, carFlags, 0x3F, 0x00, 0xF0, 0xF0, modRelease, carRelease};
        for (int i = 0; i < 8; i++) Reg(i, patch[i]);
    }
    void Note(int ch, int fnum, int block, int instrumentVolume, bool key = true, bool sustain = false) {
        Reg(0x30 + ch, static_cast<uint8_t>(instrumentVolume));
        Reg(0x10 + ch, static_cast<uint8_t>(fnum));
        Reg(0x20 + ch, static_cast<uint8_t>((sustain ? 0x20 : 0) | (key ? 0x10 : 0) | block << 1 | fnum >> 8));
    }
};

TEST_F(Vrc7Fixture, ChannelHzFromFNumberAndBlock) {
    struct Case {
        int ch, fnum, block;
        int hz256;  // fnum x 256 x 2^(block - 1) / 5.272839983852696
    };
    const Case cases[] = {{0, 0xAC, 4, 66805}, {3, 0x1AC, 4, 166237}, {5, 0x1FF, 7, 1587801},
                          {7, 0x100, 0, 6214}};
    for (const Case& c : cases) {
        Note(c.ch, c.fnum, c.block, 0x10);
        EXPECT_EQ(chip.ChannelHz(c.ch), c.hz256) << c.ch;
    }
    Note(2, 0x1AC, 4, 0x10, false);
    EXPECT_EQ(chip.ChannelHz(2), 0);
    Note(8, 0x1AC, 4, 0x10);
    EXPECT_EQ(chip.ChannelHz(8), 0);
}

TEST_F(Vrc7Fixture, RegisterPorts) {
    chip.WriteRegister(0x9030, 0x5A);  // no index yet: register 0
    EXPECT_EQ(chip.Core().Register(0), 0x5A);
    chip.WriteRegister(0x9010, 0x50);  // taken modulo 64
    chip.WriteRegister(0x9030, 0x77);
    EXPECT_EQ(chip.Core().Register(0x10), 0x77);
    chip.WriteRegister(0x9010, 0x39);  // $39-$3F do not exist
    chip.WriteRegister(0x9030, 0x11);
    EXPECT_EQ(chip.Core().Register(0x39), 0);
    chip.WriteRegister(0x9020, 0x22);  // not a port
    EXPECT_EQ(chip.SelectedRegister(), 0x39);
    chip.ResetChip(kNtscClock, kRate);
    EXPECT_EQ(chip.SelectedRegister(), 0);
    EXPECT_EQ(chip.Core().Register(0x10), 0);
}

TEST_F(Vrc7Fixture, PlainToneHasThePitchAndTheVolumeSteps) {
    PlainInstrument();
    struct Case {
        int volume;
        int peak;  // the negative half-wave: -(1023 x 10^(-3 volume / 20)) >> 2, x 128, >> 2
    };
    for (const Case& c : {Case{0, 8192}, Case{2, 4096}, Case{4, 2048}, Case{15, 64}}) {
        SCOPED_TRACE(c.volume);
        chip.ResetChip(kNtscClock, kRate);
        PlainInstrument();
        Note(0, 0x1AC, 4, c.volume);  // instrument 0: the user instrument
        const std::vector<int> run = RenderRun(chip, 0, 20000);
        EXPECT_EQ(Peak(run), c.peak);
        if (c.volume == 0) {
            const int hz = chip.ChannelHz(0);
            EXPECT_NEAR(MeasurePeriod(run), ExpectedPeriod(hz), ExpectedPeriod(hz) * 0.002);
        }
    }
}

TEST_F(Vrc7Fixture, ChannelsSixToEightPlayMelody) {
    PlainInstrument();
    for (int ch = 6; ch < 9; ch++) {
        chip.ResetChip(kNtscClock, kRate);
        PlainInstrument();
        Note(ch, 0x100, 5, 0);
        EXPECT_EQ(Peak(RenderRun(chip, 0, 2000)), 8192) << ch;
    }
}

TEST_F(Vrc7Fixture, KeyOffReleasesAtTheRightRate) {
    struct Case {
        uint8_t carRelease;
        bool sustain;
        bool silentAfterTenthOfASecond;
    };
    const Case cases[] = {
        {0x0F, false, true},   // sustained instrument: its own release rate 15
        {0x0F, true, false},   // the channel's sustain flag: rate 5
        {0x00, false, false},  // rate 0 never releases
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.carRelease) << c.sustain);
        chip.ResetChip(kNtscClock, kRate);
        PlainInstrument(0x00, c.carRelease);
        Note(0, 0x1AC, 4, 0, true, c.sustain);
        EXPECT_EQ(Peak(RenderRun(chip, 0, 2000)), 8192);
        Note(0, 0x1AC, 4, 0, false, c.sustain);
        RenderRun(chip, 0, kRate / 10);
        const int peak = Peak(RenderRun(chip, 0, 1000));
        if (c.silentAfterTenthOfASecond)
            EXPECT_EQ(peak, 0);
        else
            EXPECT_GT(peak, 0);
    }
}

TEST_F(Vrc7Fixture, PercussiveInstrumentDiesAwayHeld) {
    // Envelope type 0 (no hold), decay 15 to sustain level 0, then its
    // release rate 15 while the key is still down.
    PlainInstrument(0x00, 0x0F, 0x01);
    Note(0, 0x1AC, 4, 0);
    EXPECT_GT(Peak(RenderRun(chip, 0, 20)), 0);
    RenderRun(chip, 0, kRate / 10);
    EXPECT_EQ(Peak(RenderRun(chip, 0, 1000)), 0);
    EXPECT_EQ(chip.Core().GetSlot(1).envState, OpllCore::kFinished);
}

TEST_F(Vrc7Fixture, SlowAttackRises) {
    const uint8_t patch[8] = {0x21, 0x21, 0x3F, 0x00, 0xF0, 0x60, 0x00, 0x00};
    for (int i = 0; i < 8; i++) Reg(i, patch[i]);
    Note(0, 0x1AC, 4, 0);
    const int early = Peak(RenderRun(chip, 0, 200));
    RenderRun(chip, 0, kRate / 2);
    EXPECT_LT(early, 2000);
    EXPECT_EQ(Peak(RenderRun(chip, 0, 2000)), 8192);
}

TEST_F(Vrc7Fixture, UserInstrumentFollowsItsRegisters) {
    PlainInstrument();
    Note(0, 0x1AC, 4, 0x00);  // user instrument
    Note(1, 0x1AC, 4, 0x30);  // built-in instrument 3
    APU_VRC7 other;
    other.ResetChip(kNtscClock, kRate);
    auto run = [](APU_VRC7& c) { return Digest(RenderRun(c, 0, 4000)); };
    const uint32_t before = run(chip);
    // A modulator that speaks changes the user instrument's sound.
    Reg(0x02, 0x00);
    const uint32_t after = run(chip);
    EXPECT_NE(before, after);
    // Instrument 3 alone sounds the same whatever the user instrument holds.
    auto instrument3 = [&](bool userChanged) {
        APU_VRC7 c;
        c.ResetChip(kNtscClock, kRate);
        auto reg = [&](int i, uint8_t d) {
            c.WriteRegister(0x9010, static_cast<uint8_t>(i));
            c.WriteRegister(0x9030, d);
        };
        if (userChanged) reg(0x02, 0x00);
        reg(0x31, 0x30);
        reg(0x11, 0xAC);
        reg(0x21, 0x19);
        return run(c);
    };
    EXPECT_EQ(instrument3(false), instrument3(true));
}

TEST_F(Vrc7Fixture, RhythmModePlaysTheDrums) {
    // Pitches for channels 6-8, keys off; all drum volumes full.
    auto tune = [&] {
        for (auto [index, data] : {std::pair<int, uint8_t>{0x16, 0x20}, {0x26, 0x05}, {0x17, 0x50},
                                   {0x27, 0x05}, {0x18, 0xC0}, {0x28, 0x01}})
            Reg(index, data);
    };
    tune();
    // The drum keys do nothing outside rhythm mode.
    Reg(0x0E, 0x1F);
    EXPECT_EQ(Peak(RenderRun(chip, 0, 2000)), 0);
    for (uint8_t drum : {0x10, 0x08, 0x04, 0x02, 0x01}) {
        SCOPED_TRACE(int(drum));
        chip.ResetChip(kNtscClock, kRate);
        tune();
        Reg(0x0E, static_cast<uint8_t>(0x20 | drum));
        EXPECT_GT(Peak(RenderRun(chip, 0, 2000)), 100);
        Reg(0x0E, 0x20);  // key off
        RenderRun(chip, 0, kRate);
        EXPECT_EQ(Peak(RenderRun(chip, 0, 1000)), 0);
    }
}

// Cores at different rates share only what does not depend on the rate, so
// one core sounds the same whether or not another runs beside it, on the
// same thread or another.
TEST(OpllCoreTest, CoresAtDifferentRatesAreIndependent) {
    auto start = [](OpllCore& core, int rate) {
        core.SetRate(3579545.0, rate);
        core.Reset();
        core.SetMasterVolume(128);
        const uint8_t writes[][2] = {{0x30, 0x40}, {0x10, 0xAC}, {0x20, 0x19}, {0x31, 0xA2},
                                     {0x11, 0x20}, {0x21, 0x17}, {0x0E, 0x30}, {0x16, 0x40}};
        for (const auto& w : writes) core.WriteRegister(w[0], w[1]);
    };
    auto render = [](OpllCore& core, int n) {
        std::vector<int> v;
        for (int i = 0; i < n; i++) v.push_back(core.CalcSample());
        return v;
    };
    OpllCore alone;
    start(alone, 44100);
    const std::vector<int> expected = render(alone, 5000);
    EXPECT_GT(Peak(expected), 0);

    OpllCore a, b;
    start(a, 44100);
    start(b, 11025);
    std::vector<int> interleaved;
    for (int i = 0; i < 5000; i++) {
        interleaved.push_back(a.CalcSample());
        b.CalcSample();
        if (i == 2500) b.SetRate(3579545.0, 22050);
    }
    EXPECT_EQ(interleaved, expected);

    std::vector<int> threaded;
    std::thread other([] {
        for (int rate : {11025, 48000, 22050}) {
            OpllCore c;
            c.SetRate(3579545.0, rate);
            c.WriteRegister(0x20, 0x15);
            for (int i = 0; i < 3000; i++) c.CalcSample();
        }
    });
    OpllCore t;
    start(t, 44100);
    threaded = render(t, 5000);
    other.join();
    EXPECT_EQ(threaded, expected);
}

}  // namespace
