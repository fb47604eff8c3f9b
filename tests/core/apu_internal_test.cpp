// The console's own channels: register and timing behaviour on both sides,
// channel rendering details, the state record and the tone file.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "base/config.h"
#include "core/apu.h"
#include "core/apu_internal.h"
#include "tests/core/apu_test_fixture.h"

using apu_test::Machine;

namespace {

// Drives the console chip through its registers and checks both of its halves. A write through W
// shows at once in the CPU-side fields and in m->apu.Read, while the render-side fields,
// chip().ReadRegister and RenderChannel follow after Flush has drained the write queue. Tests
// therefore check the CPU side, flush, then check the render side. Case tables call Restart so
// that one case leaves no state to the next, and time passes by Advance or, for single sequencer
// steps, by direct $4018 writes.
class ApuInternalTest : public apu_test::MachineTest {
protected:
    APU_INTERNAL& chip() { return m->apu.Internal(); }
    // Applies every queued write to the render side.
    void Flush() {
        // Saving is done for its side effect of draining the queue; the block itself is thrown
        // away on return.
        uint8_t block[APU::kStateSize];
        m->apu.SaveState(block);
    }
    // Takes the console's record straight from the chip and not through the APU's block, so a test
    // that has written registers calls Flush first to have them in the render-side fields.
    std::vector<uint8_t> Record() {
        std::vector<uint8_t> r(APU_INTERNAL::kStateBytes);
        chip().SaveState(r.data());
        return r;
    }
};

// Twice the length table, by register 3 >> 3.
const int kLoadedLength[32] = {10, 254, 20, 2,  40, 4,  80, 6,  160, 8,  60,
                               10, 14,  12, 26, 14, 12, 16, 24, 18, 48, 20,
                               96, 22,  192, 24, 72, 26, 16, 28, 32, 30};

// Channels are numbered 0 and 1 for the rectangles, 2 for the triangle and 3 for noise; any other
// number also lands on noise, so callers stay within 0 to 3.
int CpuLength(const APU_INTERNAL& c, int n) {
    switch (n) {
    case 0: return c.Rect(0).cpuLength;
    case 1: return c.Rect(1).cpuLength;
    case 2: return c.Tri().cpuLength;
    default: return c.Noi().cpuLength;
    }
}

int RenderLength(const APU_INTERNAL& c, int n) {
    switch (n) {
    case 0: return c.Rect(0).length;
    case 1: return c.Rect(1).length;
    case 2: return c.Tri().length;
    default: return c.Noi().length;
    }
}

// First and last register of each channel's group of four, by channel number; a write to the last
// one loads the length counter.
const uint16_t kReg0[4] = {0x4000, 0x4004, 0x4008, 0x400C};
const uint16_t kReg3[4] = {0x4003, 0x4007, 0x400B, 0x400F};

TEST_F(ApuInternalTest, LengthTableLoadsBothSides) {
    for (int ch = 0; ch < 4; ch++) {
        for (int index = 0; index < 32; index++) {
            SCOPED_TRACE("channel " + std::to_string(ch) + " index " + std::to_string(index));
            W(0x4015, 0x0F);
            // The table index sits in bits 3 to 7, so index 31 is written as 0xF8 and must load
            // 30. The smallest entry is 2, which is why the status bit is expected to be set for
            // each index.
            W(kReg3[ch], static_cast<uint8_t>(index << 3));
            EXPECT_EQ(CpuLength(chip(), ch), kLoadedLength[index]);
            EXPECT_EQ(m->apu.Read(0x4015) & (1 << ch), 1 << ch);
            Flush();
            EXPECT_EQ(RenderLength(chip(), ch), kLoadedLength[index]);
            EXPECT_EQ(chip().ReadRegister(0x4015) & (1 << ch), 1 << ch);
        }
    }
}

TEST_F(ApuInternalTest, LengthLoadWhileDisabledLeavesChannelOff) {
    W(0x4015, 0x00);
    W(0x4003, 0x08);
    // 0x08 selects index 1, hence 254. The counter takes the value although the channel is off, so
    // a nonzero length alone doesn't mean the channel sounds; status and output depend on the
    // enable flag too.
    EXPECT_EQ(chip().Rect(0).cpuLength, 254);
    EXPECT_EQ(chip().Rect(0).cpuEnable, 0);
    EXPECT_EQ(m->apu.Read(0x4015) & 0x01, 0);
    Flush();
    EXPECT_EQ(chip().Rect(0).length, 254);
    EXPECT_EQ(chip().Rect(0).enable, 0);
    EXPECT_EQ(chip().RenderChannel(0), 0);
}

TEST_F(ApuInternalTest, DisablingZeroesLengths) {
    W(0x4015, 0x0F);
    for (uint16_t r : kReg3) W(r, 0x08);
    EXPECT_EQ(m->apu.Read(0x4015) & 0x0F, 0x0F);
    // 0x05 keeps bits 0 and 2. The lengths of the channels switched off must become zero on both
    // sides, since the status read reports them.
    W(0x4015, 0x05);  // rectangle 2 and noise off
    EXPECT_EQ(m->apu.Read(0x4015) & 0x0F, 0x05);
    Flush();
    EXPECT_EQ(chip().Rect(1).length, 0);
    EXPECT_EQ(chip().Noi().length, 0);
    EXPECT_EQ(chip().ReadRegister(0x4015), 0x05);
}

// A $4017 write with bit 7 clocks lengths and envelopes at once; the halt
// bits (rectangle and noise bit 5, triangle bit 7) stop the length.
TEST_F(ApuInternalTest, FiveStepWriteClocksLengthsAtOnce) {
    struct Case {
        uint8_t reg0;
        int decrement;
    };
    // One row per channel: the first entry lets the length count, the second sets that channel's
    // halt bit. The triangle needs a row of its own because its halt bit is 0x80.
    const Case cases[4][2] = {
        {{0x00, 1}, {0x20, 0}},
        {{0x00, 1}, {0x20, 0}},
        {{0x00, 1}, {0x80, 0}},
        {{0x00, 1}, {0x20, 0}},
    };
    for (int ch = 0; ch < 4; ch++) {
        for (const Case& c : cases[ch]) {
            SCOPED_TRACE("channel " + std::to_string(ch) + " reg0 " + std::to_string(c.reg0));
            W(0x4015, 0x0F);
            W(kReg0[ch], c.reg0);
            W(kReg3[ch], 0x08);  // 254
            W(0x4017, 0x80);
            EXPECT_EQ(CpuLength(chip(), ch), 254 - c.decrement);
            Flush();
            EXPECT_EQ(RenderLength(chip(), ch), 254 - c.decrement);
        }
    }
}

// Four-step mode after a $4017 write at cycle 0: steps at 7458, 14915, 22373
// and 29830 CPU cycles; lengths count on the even (full) steps; the frame
// interrupt comes with step 0.
TEST_F(ApuInternalTest, FourStepSequenceTiming) {
    W(0x4015, 0x01);
    W(0x4003, 0x08);
    W(0x4017, 0x00);
    struct Point {
        int cycle;
        int nextStep;
        int length;
        bool irq;
    };
    // Pairs of points sit one cycle before and exactly on each step. A step lasts 7457.5 cycles,
    // so the steps fall at 7457.5, 14915, 22372.5 and 29830, rounded up to whole cycles. The
    // length drops to 253 at 14915 and to 252 at 29830. The last point is one cycle short of the
    // second round's end: 251, because the full step at 44745 has run as well.
    const Point points[] = {
        {7457, 1, 254, false},  {7458, 2, 254, false},  {14914, 2, 254, false},
        {14915, 3, 253, false}, {22372, 3, 253, false}, {22373, 0, 253, false},
        {29829, 0, 253, false}, {29830, 1, 252, true},  {59659, 0, 251, true},
    };
    int now = 0;
    for (const Point& p : points) {
        SCOPED_TRACE("cycle " + std::to_string(p.cycle));
        // Advance takes a distance, not a point in time, so the cycles already run are subtracted.
        m->Advance(p.cycle - now);
        now = p.cycle;
        // The step field names the step that will run next, so it reads 1 from the $4017 write
        // until the step at 7458.
        EXPECT_EQ(chip().GetFrameSequencer().step, p.nextStep);
        EXPECT_EQ(chip().Rect(0).cpuLength, p.length);
        EXPECT_EQ((m->cpu.irqRequest & kIrqFrame) != 0, p.irq);
    }
}

TEST_F(ApuInternalTest, FiveStepFourthStepIsTwiceAsLong) {
    W(0x4017, 0x80);
    // The write ran step 0; then 1, 2, 3, and step 0 again after two slots.
    const int stepAt[] = {7458, 14915, 22373, 37288, 44745};
    // Step 3 runs at 3 x 7457.5 = 22372.5 and is followed by two slots, which puts step 0 at 5 x
    // 7457.5 = 37287.5, seen at cycle 37288.
    const int nextStep[] = {2, 3, 0, 1, 2};
    int now = 0;
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        m->Advance(stepAt[i] - 1 - now);
        // One cycle early the previous value must still stand. Adding 3 and masking steps back by
        // one modulo 4, so an expected 0 is preceded by 3.
        EXPECT_EQ(chip().GetFrameSequencer().step, (nextStep[i] + 3) & 3);
        m->Advance(1);
        now = stepAt[i];
        EXPECT_EQ(chip().GetFrameSequencer().step, nextStep[i]);
    }
    EXPECT_EQ(m->cpu.irqRequest & kIrqFrame, 0);
}

TEST_F(ApuInternalTest, FrameInterruptConditions) {
    struct Case {
        uint8_t reg4017;
        int frameIrq;
        bool raised;
    };
    const Case cases[] = {
        {0x00, 1, true},   // four-step mode, interrupts on
        {0x40, 1, false},  // inhibited
        {0x80, 1, false},  // five-step mode
        {0xC0, 1, false},
        {0x00, 0, false},  // the machine's frame-interrupt option off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reg4017);
        Restart();
        m->nes.frameIrq = c.frameIrq;
        W(0x4017, c.reg4017);
        // 29830 cycles is one whole four-step round, which brings step 0 and with it the frame
        // interrupt if nothing blocks it.
        m->Advance(29830, 1);
        EXPECT_EQ((m->cpu.irqRequest & kIrqFrame) != 0, c.raised);
        EXPECT_EQ((m->apu.Read(0x4015) & 0x40) != 0, c.raised);
    }
}

TEST_F(ApuInternalTest, FrameFlagReadsAndClearing) {
    W(0x4017, 0x00);
    m->Advance(29830, 7);
    ASSERT_NE(m->cpu.irqRequest & kIrqFrame, 0);
    // This read has to come before the status read: $4017 leaves the flag alone, as the next line
    // shows, while $4015 clears it together with the CPU's interrupt request.
    EXPECT_EQ(m->apu.Read(0x4017), 0x00);  // 0 while the flag is set
    EXPECT_EQ(m->apu.Read(0x4015) & 0x40, 0x40);
    EXPECT_EQ(m->cpu.irqRequest & kIrqFrame, 0);  // the status read clears it
    EXPECT_EQ(m->apu.Read(0x4015) & 0x40, 0);
    EXPECT_EQ(m->apu.Read(0x4017), 0x40);

    // Another full round raises the flag again, so the $4017 write below has something to clear.
    m->Advance(29830, 7);
    ASSERT_NE(m->cpu.irqRequest & kIrqFrame, 0);
    W(0x4017, 0x00);  // any $4017 write clears it
    EXPECT_EQ(m->cpu.irqRequest & kIrqFrame, 0);
    EXPECT_EQ(m->apu.Read(0x4017), 0x40);
}

TEST_F(ApuInternalTest, AfterResetFirstAdvanceRunsStepZeroWithoutInterrupt) {
    EXPECT_EQ(chip().GetFrameSequencer().reg4017, 0xC0);
    // The count is compared relative to this value, so the test doesn't depend on how many writes
    // the reset itself left in the queue.
    const int queued = m->apu.QueuedWrites();
    m->Advance(1);
    EXPECT_EQ(m->apu.QueuedWrites(), queued + 1);  // the $4018 step went out
    EXPECT_EQ(chip().GetFrameSequencer().step, 1);
    // 0xC0 sets both the five-step bit and the inhibit bit, so no frame interrupt may come even
    // after a full round.
    m->Advance(29830, 10);
    EXPECT_EQ(m->cpu.irqRequest & kIrqFrame, 0);
}

// Envelope decay in quarter steps (odd $4018 data, so lengths stay).
TEST_F(ApuInternalTest, EnvelopeDecay) {
    struct Case {
        uint8_t reg0;
        int steps;
        int level;
    };
    // The first quarter step after the register 3 write restarts the envelope at 15, and later
    // ones count it down. With divider period 1, step 16 reaches 15 - 15 = 0 and stays there, or
    // wraps to 15 on step 17 when looping. With period 4 the level is 15 - (steps - 1) / 4 in
    // whole numbers: steps 4, 5 and 9 give 15, 14 and 13.
    const Case cases[] = {
        {0x00, 1, 15},  {0x00, 2, 14},  {0x00, 16, 0}, {0x00, 17, 0}, {0x00, 40, 0},
        {0x20, 16, 0},  {0x20, 17, 15}, {0x20, 18, 14},  // looping
        {0x03, 4, 15},  {0x03, 5, 14},  {0x03, 9, 13},  // divider period 4
    };
    for (uint16_t base : {uint16_t(0x4000), uint16_t(0x400C)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(base) + " reg0 " + std::to_string(c.reg0) + " steps " +
                         std::to_string(c.steps));
            Restart();
            W(0x4015, 0x0F);
            W(base, c.reg0);
            W(base + 3, 0x08);
            // Steps are written to $4018 directly, so no CPU time passes and the sequencer adds
            // none of its own.
            for (int i = 0; i < c.steps; i++) W(0x4018, 1);
            Flush();
            const int envLevel = base == 0x4000 ? chip().Rect(0).envLevel : chip().Noi().envLevel;
            const int level = base == 0x4000 ? chip().Rect(0).level : chip().Noi().level;
            EXPECT_EQ(envLevel, c.level);
            // The output level is the envelope level in 8-bit fixed point: 15 becomes 3840.
            EXPECT_EQ(level, c.level * 256);
        }
    }
}

// The sweep on full steps: rectangle 1 negates with one more than
// rectangle 2.
TEST_F(ApuInternalTest, SweepAdjustsPeriod) {
    struct Case {
        int rect;
        uint8_t reg1;
        int fullSteps;
        int freq;
    };
    // In reg1, bit 7 enables the sweep, bits 4 to 6 hold the divider period less one, bit 3
    // negates and bits 0 to 2 are the shift. For 0x91 the first full step gives 0x100 + 0x80 =
    // 0x180, the second is spent on the divider, and the third adds 0x180 >> 1 = 0xC0 to reach
    // 0x240.
    const Case cases[] = {
        {0, 0x89, 1, 0x7F},   // negate, shift 1: 0x100 - 0x80 - 1
        {1, 0x89, 1, 0x80},   // rectangle 2: 0x100 - 0x80
        {0, 0x81, 1, 0x180},  // add
        {0, 0x82, 2, 0x190},  // shift 2: 0x100 -> 0x140 -> 0x190
        {0, 0x80, 3, 0x100},  // shift 0: no change
        {0, 0x01, 3, 0x100},  // sweep off
        {0, 0x91, 1, 0x180},  // divider period 2: adjusts at once (divider was 0)
        {0, 0x91, 2, 0x180},  // then waits
        {0, 0x91, 3, 0x240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rect) + " reg1 " + std::to_string(c.reg1) + " steps " +
                     std::to_string(c.fullSteps));
        Restart();
        const uint16_t base = c.rect ? 0x4004 : 0x4000;
        W(0x4015, 0x03);
        W(base, 0x3F);  // halt, constant volume 15
        W(base + 1, c.reg1);
        W(base + 2, 0x00);
        W(base + 3, 0x01);  // t = 0x100
        // Even data makes a full step, which is needed here because the sweep moves on full steps;
        // the odd data of the envelope test would leave the period alone.
        for (int i = 0; i < c.fullSteps; i++) W(0x4018, 0);
        Flush();
        EXPECT_EQ(chip().Rect(c.rect).freq, c.freq);
    }
}

TEST_F(ApuInternalTest, SweepLimitSilencesUnlessNegating) {
    W(0x4015, 0x01);
    W(0x4000, 0xBF);
    W(0x4001, 0x00);  // shift 0: limit 1023
    W(0x4002, 0x00);
    // The low three bits give 0x400 and the upper five select length 254. With the channel enabled
    // and its volume constant at 15, the sweep limit is the one thing left that can silence it.
    W(0x4003, 0x0C);  // t = 0x400 = 1024
    Flush();
    EXPECT_EQ(chip().ChannelHz(0), 0);
    for (int i = 0; i < 100; i++) EXPECT_EQ(chip().RenderChannel(0), 0);
    W(0x4001, 0x08);  // negate: no limit
    Flush();
    EXPECT_GT(chip().ChannelHz(0), 0);
    int nonZero = 0;
    // Samples are counted instead of checked one by one, because a sounding channel may still pass
    // through zero.
    for (int i = 0; i < 100; i++) nonZero += chip().RenderChannel(0) != 0;
    EXPECT_GT(nonZero, 0);
}

// The highest period that sounds, by shift: the largest t with
// t + (t >> shift) within 11 bits. One above it is silent unless negating,
// whether the sweep is enabled or not.
TEST_F(ApuInternalTest, SweepLimitForEachShift) {
    const int limits[8] = {1023, 1365, 1638, 1820, 1927, 1985, 2016, 2032};
    for (int shift = 0; shift < 8; shift++) {
        // These two checks prove the table against the rule before it is used. For shift 1, 1365 +
        // 682 = 2047 still fits in 11 bits, while 1366 + 683 = 2049 does not.
        ASSERT_LE(limits[shift] + (limits[shift] >> shift), 0x7FF);
        ASSERT_GT(limits[shift] + 1 + ((limits[shift] + 1) >> shift), 0x7FF);
        for (const int period : {limits[shift], limits[shift] + 1})
            for (const uint8_t negate : {0x00, 0x08}) {
                SCOPED_TRACE(testing::Message() << "shift " << shift << " period " << period << " negate "
                                                << int(negate));
                Restart();
                W(0x4015, 0x01);
                W(0x4000, 0xBF);
                W(0x4001, static_cast<uint8_t>(negate | shift));  // sweep off: the period stays
                W(0x4002, static_cast<uint8_t>(period & 0xFF));
                W(0x4003, static_cast<uint8_t>(period >> 8));
                Flush();
                ASSERT_EQ(chip().Rect(0).freq, period);
                const bool sounds = negate || period == limits[shift];
                EXPECT_EQ(chip().ChannelHz(0) > 0, sounds);
                int nonZero = 0;
                // The periods above 2000 sound at about 55 Hz, so one wave stretches over many
                // samples and a short run could miss its nonzero part.
                for (int i = 0; i < 400; i++) nonZero += chip().RenderChannel(0) != 0;
                EXPECT_EQ(nonZero > 0, sounds);
            }
    }
}

TEST_F(ApuInternalTest, RectangleBelowEightIsSilentAndKeepsPhase) {
    W(0x4015, 0x01);
    W(0x4000, 0xBF);
    W(0x4002, 0x40);
    W(0x4003, 0x08);
    Flush();
    // Moves the phase on from where the channel started, so that the comparison below checks a
    // phase kept in mid-wave.
    for (int i = 0; i < 10; i++) chip().RenderChannel(0);
    W(0x4002, 0x05);
    W(0x4003, 0x08);
    Flush();
    // Read after the flush, so that anything the register writes do to the phase isn't mistaken
    // for movement during silence.
    const int32_t phase = chip().Rect(0).phase;
    for (int i = 0; i < 50; i++) EXPECT_EQ(chip().RenderChannel(0), 0);
    EXPECT_EQ(chip().Rect(0).phase, phase);
    EXPECT_EQ(chip().ChannelHz(0), 0);
}

TEST_F(ApuInternalTest, TriangleBelowSevenHoldsItsLevel) {
    W(0x4015, 0x04);
    W(0x4008, 0xFF);
    W(0x400A, 0x80);
    W(0x400B, 0x08);
    // The triangle needs its linear counter as well as its length. 0xFF in $4008 gives the reload
    // value 127, and the sequencer step run by this write loads it.
    W(0x4017, 0x80);  // clocks the linear counter from its reload value
    Flush();
    for (int i = 0; i < 7; i++) chip().RenderChannel(2);
    W(0x400A, 0x03);
    W(0x400B, 0x08);
    Flush();
    const int held = chip().RenderChannel(2);
    // The held level has to be nonzero, or holding could not be told from falling silent, which is
    // what a rectangle does below its own limit.
    EXPECT_NE(held, 0);
    for (int i = 0; i < 50; i++) EXPECT_EQ(chip().RenderChannel(2), held);
    EXPECT_EQ(chip().ChannelHz(2), 0);
}

TEST_F(ApuInternalTest, ChannelHz) {
    W(0x4015, 0x1F);
    W(0x4000, 0xBF);
    W(0x4002, 253);  // about 440 Hz
    W(0x4003, 0x08);
    W(0x4008, 0xFF);
    W(0x400A, 0x7E);
    W(0x400B, 0x08);
    W(0x4017, 0x80);
    W(0x400C, 0x1F);
    W(0x400F, 0x08);
    W(0x4013, 0x10);
    W(0x4015, 0x1F);
    Flush();
    // Frequencies are in 1/256 Hz. A rectangle takes 16 x (253 + 1) cycles per wave, so 1789772.5
    // x 256 / (16 x 254) reduces to the formula here, about 440 Hz. The triangle takes 32 x (126 +
    // 1) cycles, which gives the factor 8 / 127.
    EXPECT_EQ(chip().ChannelHz(0), static_cast<int>(1789772.5 * 16 / 254));
    EXPECT_EQ(chip().ChannelHz(0) / 256, 440);
    EXPECT_EQ(chip().ChannelHz(1), 0);  // never started
    EXPECT_EQ(chip().ChannelHz(2), static_cast<int>(1789772.5 * 8 / 127));
    // Noise and DMC have no pitch to report, so 1 stands for sounding and 0 for silent.
    EXPECT_EQ(chip().ChannelHz(3), 1);
    EXPECT_EQ(chip().ChannelHz(4), 1);
    EXPECT_EQ(chip().ChannelHz(5), 0);
    W(0x400C, 0x10);  // constant volume 0
    Flush();
    EXPECT_EQ(chip().ChannelHz(3), 0);
}

// CPU cycles per DMC byte = table value x 8; a 17-byte sample ($4013 = 1)
// raises its interrupt on the cycle after 15 byte periods.
TEST_F(ApuInternalTest, DmcRatesAndInterrupt) {
    const int ntsc[16] = {428, 380, 340, 320, 286, 254, 226, 214, 190, 160, 142, 128, 106, 85, 72, 54};
    const int pal[16] = {397, 353, 315, 297, 265, 235, 209, 198, 176, 148, 131, 118, 98, 78, 66, 50};
    for (int pal_mode = 0; pal_mode < 2; pal_mode++) {
        for (int index = 0; index < 16; index++) {
            SCOPED_TRACE(std::to_string(pal_mode) + " rate " + std::to_string(index));
            Restart();
            m->nes.palMode = pal_mode;
            W(0x4010, static_cast<uint8_t>(0x80 | index));
            W(0x4013, 1);
            W(0x4015, 0x10);
            // NTSC rate 15 gives 54 x 8 = 432 cycles per byte, so the sample is still playing at
            // cycle 6480 and its interrupt comes at 6481.
            const int period = (pal_mode ? pal : ntsc)[index] * 8;
            EXPECT_EQ(chip().DmcChannel().bytePeriod, period);
            m->Advance(15 * period, 97);
            // The mask picks bit 4, sample still playing, and bit 7, interrupt pending. One cycle
            // later they swap, and the request outlasts the status read, unlike the frame
            // interrupt.
            EXPECT_EQ(m->apu.Read(0x4015) & 0x90, 0x10);
            EXPECT_EQ(m->cpu.irqRequest & kIrqDmc, 0);
            m->Advance(1);
            EXPECT_EQ(m->apu.Read(0x4015) & 0x90, 0x80);
            EXPECT_NE(m->cpu.irqRequest & kIrqDmc, 0);
            Flush();
            // The CPU side counts whole cycles per byte; the render side holds cycles per bit in
            // 16.16 fixed point, so both must follow the same table entry.
            EXPECT_EQ(chip().DmcChannel().period, ((pal_mode ? pal : ntsc)[index]) << 16);
        }
    }
}

TEST_F(ApuInternalTest, DmcInterruptClearing) {
    struct Case {
        uint16_t addr;
        uint8_t data;
        bool cleared;
    };
    const Case cases[] = {
        {0x4010, 0x0F, true},   // interrupts disabled
        {0x4010, 0x8F, false},
        {0x4015, 0x00, true},   // DMC disabled
        {0x4015, 0x10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.addr) + " " + std::to_string(c.data));
        Restart();
        W(0x4010, 0x8F);
        W(0x4013, 0);
        W(0x4015, 0x10);
        // $4013 = 0 means a single byte, which ends on the first cycle, so the interrupt is
        // pending before the write under test.
        m->Advance(1);
        ASSERT_NE(m->cpu.irqRequest & kIrqDmc, 0);
        W(c.addr, c.data);
        EXPECT_EQ((m->cpu.irqRequest & kIrqDmc) == 0, c.cleared);
        EXPECT_EQ((m->apu.Read(0x4015) & 0x80) == 0, c.cleared);
    }
}

TEST_F(ApuInternalTest, DmcLoopReloadsWithoutInterrupt) {
    W(0x4010, 0xCF);  // loop, interrupts enabled, fastest rate
    W(0x4013, 1);
    W(0x4015, 0x10);
    // One pass of 17 bytes takes 17 x 432 = 7344 cycles, so this covers more than a dozen reloads,
    // each of which would raise the interrupt if looping failed to suppress it.
    m->Advance(100000, 113);
    EXPECT_EQ(m->cpu.irqRequest & kIrqDmc, 0);
    EXPECT_EQ(m->apu.Read(0x4015) & 0x10, 0x10);
}

TEST_F(ApuInternalTest, DmcSampleWrapsFromFFFFTo8000) {
    apu_test::busMemory[0xFFFF] = 0xAA;
    apu_test::busMemory[0x8000] = 0x55;
    W(0x4010, 0x0F);
    W(0x4012, 0xFF);  // $FFC0
    W(0x4013, 4);     // 65 bytes: $FFC0-$FFFF, then $8000
    W(0x4015, 0x10);
    Flush();
    // The sample is over when no bits are left; the count of 2000 keeps the loop finite should
    // that never happen.
    for (int i = 0; i < 2000 && chip().DmcChannel().bitsLeft; i++) chip().RenderChannel(4);
    const std::vector<uint16_t>& reads = apu_test::busReads;
    // The start is $C000 + 0xFF x 64 = $FFC0 and the length 4 x 16 + 1 = 65. An exact count also
    // catches a byte fetched twice or one fetched past the end.
    ASSERT_EQ(reads.size(), 65u);
    EXPECT_EQ(reads.front(), 0xFFC0);
    EXPECT_EQ(reads[63], 0xFFFF);
    EXPECT_EQ(reads[64], 0x8000);
    EXPECT_EQ(chip().DmcChannel().enable, 0);
    EXPECT_EQ(chip().ChannelHz(4), 0);
}

// Bits move the DAC least significant first; the slew limit moves the
// output by at most 8 levels per sample.
TEST_F(ApuInternalTest, DmcBitsAndSlew) {
    apu_test::busMemory[0xC000] = 0xFF;
    W(0x4011, 0x40);  // DAC 32: raw output 0
    W(0x4010, 0x0F);
    W(0x4012, 0x00);
    W(0x4013, 0);
    W(0x4015, 0x10);
    Flush();
    int previous = 0;
    for (int i = 0; i < 40; i++) {
        const int out = chip().RenderChannel(4);
        EXPECT_LE(std::abs(out - previous), 8 * 256);
        previous = out;
    }
    // Seven of the eight bits played (the last one ends the sample).
    EXPECT_EQ(chip().DmcChannel().dac, 32 + 7);
    // Each set bit raises the DAC by one and the output by two levels around the centre of 32, so
    // DAC 39 gives 14 x 256 = 3584. By the fortieth sample the slew limit has let the output catch
    // up.
    EXPECT_EQ(previous, (7 * 2) * 256);
}

TEST_F(ApuInternalTest, FullDacHalvesTriangleAndNoise) {
    // Each run restarts the machine and writes the same registers, so waveform and noise sequence
    // repeat exactly and the sums differ by gain alone. That is what permits the exact comparisons
    // at the end.
    auto run = [&](uint8_t dac4011, int disableEffect) {
        Restart();
        config.sound.DisableVolumeEffect = disableEffect;
        W(0x4015, 0x0C);
        W(0x4008, 0xFF);
        W(0x400A, 0x40);
        W(0x400B, 0x08);
        W(0x400C, 0x1F);
        W(0x400E, 0x03);
        W(0x400F, 0x08);
        W(0x4017, 0x80);
        W(0x4011, dac4011);
        Flush();
        long long tri = 0, noi = 0;
        for (int i = 0; i < 2000; i++) {
            // Absolute values are summed because the positive and negative halves of the wave
            // would otherwise cancel.
            tri += std::abs(chip().RenderChannel(2));
            noi += std::abs(chip().RenderChannel(3));
        }
        return std::make_pair(tri, noi);
    };
    const auto full = run(0x00, 0);
    const auto pulled = run(0x7F, 0);  // DAC 63: gain 256 - 127 = 129
    EXPECT_NEAR(static_cast<double>(pulled.first) / full.first, 129.0 / 256, 0.01);
    EXPECT_NEAR(static_cast<double>(pulled.second) / full.second, 129.0 / 256, 0.01);
    const auto unaffected = run(0x7F, 1);  // the setting spares the triangle only
    EXPECT_EQ(unaffected.first, full.first);
    EXPECT_EQ(unaffected.second, pulled.second);
}

TEST_F(ApuInternalTest, NoiseShortModeRepeatsQuickly) {
    W(0x4015, 0x08);
    W(0x400C, 0x1F);
    W(0x400E, 0x80);  // short mode, period 4: shifts many times per sample
    W(0x400F, 0x08);
    Flush();
    // Bit 7 of $400E moves the feedback tap of the shift register from bit 1 (mask 2) to bit 6
    // (mask 64), which makes the sequence much shorter.
    EXPECT_EQ(chip().Noi().tapMask, 64);
    W(0x400E, 0x0F);
    Flush();
    EXPECT_EQ(chip().Noi().tapMask, 2);
    EXPECT_EQ(chip().Noi().period, 4068 << 16);
}

TEST_F(ApuInternalTest, ResetState) {
    const std::vector<uint8_t> r = Record();
    EXPECT_EQ(r[14], 0xC0);                  // $4017 value
    EXPECT_EQ(r[80 + 7], 0xFF);               // rectangle 2's id
    EXPECT_EQ(r[16 + 7], 0x00);               // rectangle 1's id
    // Fields wider than a byte are stored low byte first, so 0x00 followed by 0x40 is 0x4000.
    EXPECT_EQ(r[192 + 8], 0x00);              // noise shift register 0x4000
    EXPECT_EQ(r[192 + 9], 0x40);
    EXPECT_EQ(r[16 + 16], 0xFF);              // sweep limit 1023 after the $4001 write
    EXPECT_EQ(r[16 + 17], 0x03);
    EXPECT_EQ(r[244 + 7], 0);                 // DAC cleared
    EXPECT_EQ(chip().DmcChannel().bytePeriod, 428 * 8);
    for (int ch = 0; ch < 5; ch++) EXPECT_EQ(chip().ChannelHz(ch), 0);
}

TEST_F(ApuInternalTest, StateRecordLayout) {
    // 16 bytes of shared state, 64 for each rectangle, 48 for the triangle, 52 for noise and 72
    // for the DMC. Offsets are written out as numbers so that a moved field fails here instead of
    // silently misreading saved records.
    ASSERT_EQ(chip().StateBytes(), 316);
    W(0x4015, 0x1F);
    W(0x4000, 0x9A);
    W(0x4001, 0xA3);
    W(0x4002, 0x34);
    W(0x4003, 0x12);
    W(0x4008, 0x85);
    W(0x400F, 0x18);
    W(0x4010, 0x4E);
    W(0x4011, 0x21);
    W(0x4012, 0x03);
    W(0x4013, 0x02);
    W(0x4017, 0x40);
    Flush();
    const std::vector<uint8_t> r = Record();
    EXPECT_EQ(r[0], 0x1F);  // render-side $4015
    EXPECT_EQ(r[1], 0x1F);  // CPU-side $4015
    EXPECT_EQ(r[14], 0x40);
    EXPECT_EQ(r[6], 1);     // next step after the $4017 write
    // Rectangle 1 at 16.
    const uint8_t* p = &r[16];
    EXPECT_EQ(p[0], 0x9A);
    EXPECT_EQ(p[1], 0xA3);
    EXPECT_EQ(p[2], 0x34);
    EXPECT_EQ(p[3], 0x12);
    EXPECT_EQ(p[4], 0xFF);               // enable
    EXPECT_EQ(p[6], 0x0A);               // volume
    // $4003 = 0x12 splits in two: the low three bits give 0x200 of the period, the upper five give
    // length index 2.
    EXPECT_EQ(p[12] | p[13] << 8, 0x234);  // t
    EXPECT_EQ(p[16] | p[17] << 8, 1820);  // sweep limit for shift 3
    EXPECT_EQ(p[24], 8);                  // duty 2
    EXPECT_EQ(p[28], 2 * 10);             // length index 2
    EXPECT_EQ(p[36], 0x10);               // constant
    EXPECT_EQ(p[37], 0x0B);               // envelope period
    EXPECT_EQ(p[44], 0x80);
    EXPECT_EQ(p[46], 3);
    EXPECT_EQ(p[47], 3);                  // sweep period
    // From here on the bytes repeat rectangle 1 as the CPU side sees it. Both halves are stored
    // because the queue lets them differ between flushes.
    EXPECT_EQ(p[52], 0x9A);               // CPU-side copies
    EXPECT_EQ(p[55], 0x12);
    EXPECT_EQ(p[57], 0xFF);
    EXPECT_EQ(p[60], 20);
    // Triangle at 144.
    p = &r[144];
    EXPECT_EQ(p[0], 0x85);
    EXPECT_EQ(p[5], 0x80);
    EXPECT_EQ(p[32], 0x85);
    EXPECT_EQ(p[37], 0x80);
    // Noise at 192.
    p = &r[192];
    EXPECT_EQ(p[3], 0x18);
    EXPECT_EQ(p[20], 2);  // length index 3: 2 x 1
    EXPECT_EQ(p[43], 0x18);
    EXPECT_EQ(p[48], 2);
    // DMC at 244.
    p = &r[244];
    EXPECT_EQ(p[0], 0x4E);
    EXPECT_EQ(p[1], 0x21);
    EXPECT_EQ(p[5], 0x40);    // loop
    EXPECT_EQ(p[7], 0x10);    // DAC = $21 >> 1
    EXPECT_EQ((p[8] | p[9] << 8 | p[10] << 16 | p[11] << 24), 72 << 16);
    EXPECT_EQ(p[22] | p[23] << 8, 0xC0C0);  // start address
    // The render side counts bits and the CPU side bytes: $4013 = 2 means 33 bytes, so 264 here
    // and 33 at offset 68.
    EXPECT_EQ(p[28] | p[29] << 8, 2 * 128 + 8);
    EXPECT_EQ(p[52], 0xFF);   // CPU-side enable
    EXPECT_EQ(p[53], 0x40);
    EXPECT_EQ(p[60] | p[61] << 8, 72 * 8);
    EXPECT_EQ(p[68], 2 * 16 + 1);
}

TEST_F(ApuInternalTest, StateRecordRoundTrips) {
    config.sound.SamplingRate = 44100;
    m->apu.Reset();
    // 37 is odd, so the 256 bytes are all different and a DMC resumed at the wrong address would
    // play other bits.
    for (int i = 0; i < 256; i++) apu_test::busMemory[0xC000 + i] = static_cast<uint8_t>(i * 37);
    W(0x4015, 0x1F);
    W(0x4000, 0x4F);
    W(0x4001, 0x9A);
    W(0x4002, 0x80);
    W(0x4003, 0x31);
    W(0x4004, 0xC7);
    W(0x4006, 0x20);
    W(0x4007, 0x02);
    W(0x4008, 0x30);
    W(0x400A, 0x60);
    W(0x400B, 0x01);
    W(0x400C, 0x05);
    W(0x400E, 0x86);
    W(0x400F, 0x10);
    W(0x4010, 0x4C);
    W(0x4012, 0x00);
    W(0x4013, 0x03);
    W(0x4015, 0x1F);
    W(0x4017, 0x00);
    m->Advance(5000, 113);
    Flush();
    // Leaves phases, dividers and shift register in mid-course, where a field missing from the
    // record makes the two machines drift apart.
    for (int i = 0; i < 300; i++)
        for (int ch = 0; ch < 5; ch++) chip().RenderChannel(ch);

    std::vector<uint8_t> saved = Record();
    Machine other;
    other.nes.palMode = m->nes.palMode;
    other.apu.Internal().LoadState(saved.data());
    std::vector<uint8_t> again(APU_INTERNAL::kStateBytes);
    // Saved again before anything is rendered, since rendering would change the state. A
    // byte-for-byte match shows that loading altered no valid field.
    other.apu.Internal().SaveState(again.data());
    EXPECT_EQ(again, saved);
    // Both continue identically (same rate on both sides).
    other.apu.Internal().ConfigureRate(1789772.5f, 44100);
    for (int i = 0; i < 2000; i++)
        for (int ch = 0; ch < 5; ch++)
            ASSERT_EQ(other.apu.Internal().RenderChannel(ch), chip().RenderChannel(ch)) << i << " " << ch;
    // And the CPU sides count alike.
    for (int i = 0; i < 20000; i++) {
        ASSERT_EQ(other.apu.Internal().AdvanceCpuTime(5), chip().AdvanceCpuTime(5));
    }
    EXPECT_EQ(other.apu.Internal().CpuRead(0x4015), chip().CpuRead(0x4015));
}

// Whatever a file holds, a loaded record can neither stall nor overflow the
// renderer or the CPU side.
TEST_F(ApuInternalTest, LoadedFieldsAreClamped) {
    // Repeated over a 32-bit field, these patterns give zero, minus one, a large negative and a
    // large positive number.
    for (uint8_t fill : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x80), uint8_t(0x7F)}) {
        SCOPED_TRACE(fill);
        std::vector<uint8_t> r(APU_INTERNAL::kStateBytes, fill);
        chip().LoadState(r.data());
        // The floors are in 16.16 cycles, and 50 is the shortest DMC entry in the PAL table. A
        // period of zero would never use up a sample's time, so rendering could not finish.
        EXPECT_GE(chip().Tri().period, 1 << 16);
        EXPECT_GE(chip().Noi().period, 4 << 16);
        EXPECT_GE(chip().DmcChannel().period, 50 << 16);
        EXPECT_GE(chip().DmcChannel().bytePeriod, 50 * 8);
        // Sample fetches read cartridge space or work RAM, never a register.
        const uint16_t address = chip().DmcChannel().address;
        EXPECT_TRUE(address >= 0x8000 || address < 0x0800) << address;
        EXPECT_LE(chip().Rect(0).envLevel, 15);
        EXPECT_LE(chip().DmcChannel().dac, 63);
        for (int i = 0; i < 3000; i++)
            for (int ch = 0; ch < 5; ch++) chip().RenderChannel(ch);
        for (int i = 0; i < 1000; i++) chip().AdvanceCpuTime(113);
        const ApuFrameSequencer seq = chip().GetFrameSequencer();
        EXPECT_LE(seq.step, 3);
        // Two slots is the longest legitimate wait, the one after step 3 in five-step mode.
        EXPECT_LE(seq.counter, 2 * APU_INTERNAL::kStepHalfCycles);
    }
}

TEST_F(ApuInternalTest, FrameSequencerFieldsForTheRegisterBlock) {
    W(0x4017, 0x00);
    m->Advance(1000);
    const ApuFrameSequencer seq = chip().GetFrameSequencer();
    EXPECT_EQ(seq.reg4017, 0x00);
    EXPECT_EQ(seq.step, 1);
    EXPECT_EQ(seq.fiveStep, 0);
    // The counter runs down in half cycles, because a step of 7457.5 cycles has no whole number:
    // 1000 cycles take off 2000.
    EXPECT_EQ(seq.counter, 14915 - 2000);

    ApuFrameSequencer bad;
    bad.step = 7;
    bad.fiveStep = 9;
    // Taken as it stands, this would mean thousands of overdue steps; the value read back may be
    // at most two slots behind.
    bad.counter = -100000000;
    bad.frameFlag = 3;
    chip().SetFrameSequencer(bad);
    const ApuFrameSequencer back = chip().GetFrameSequencer();
    EXPECT_EQ(back.step, 3);
    EXPECT_EQ(back.fiveStep, 1);
    EXPECT_EQ(back.frameFlag, 0xFF);
    EXPECT_GE(back.counter, -2 * APU_INTERNAL::kStepHalfCycles);
}

// ------------------------------------------------------------- tone files

std::string WriteTempFile(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    FILE* f = std::fopen(path.c_str(), "w");
    EXPECT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return path;
}

TEST(ToneDataTest, ParsesTonesAndSelections) {
    // With the two values in front, this fills exactly the 32 places of tone 2, so the 7 that
    // follows is one too many and must be dropped.
    std::string zeros30;
    for (int i = 0; i < 30; i++) zeros30 += ",0";
    const std::string text =
        "; a comment\n"
        "\n"
        "@0=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\n"
        "@1 = -1, -2, -3\n"  // too few values: not valid
        "@2=99999999,-99999999" + zeros30 + ",7\n"
        "@16=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\n"  // no such tone
        "A0=0\n"
        "a3=2\n"
        "B1=1\n"  // tone 1 is not valid
        "B2=0\n"
        "A4=0\n"  // no such duty
        "Ctriangle=2\n"
        "X=1\n" +
        std::string(600, '@') + "\n";
    ToneData t;
    ASSERT_TRUE(t.LoadFile(WriteTempFile("apu_tones.qtd", text)));
    EXPECT_EQ(t.valid[0], 1);
    EXPECT_EQ(t.tone[0][0], 1);
    EXPECT_EQ(t.tone[0][15], 16);
    EXPECT_EQ(t.tone[0][16], 0);
    EXPECT_EQ(t.valid[1], 0);
    // Sixteen values are enough for a valid tone. Tone 1 keeps the three it was given but stays
    // invalid, which is why B1=1 selects nothing.
    EXPECT_EQ(t.tone[1][2], -3);
    EXPECT_EQ(t.valid[2], 1);
    EXPECT_EQ(t.tone[2][0], ToneData::kMaxValue);   // kept in range
    EXPECT_EQ(t.tone[2][1], -ToneData::kMaxValue);
    EXPECT_EQ(t.tone[2][31], 0);                    // only 32 values are read
    // Selections are stored as tone number plus one, leaving 0 for none: A0=0 gives 1 and a3=2
    // gives 3. Letter case doesn't matter, and the rest of the word after C is ignored.
    EXPECT_EQ(t.rect1[0], 1);
    EXPECT_EQ(t.rect1[3], 3);
    EXPECT_EQ(t.rect2[1], 0);
    EXPECT_EQ(t.rect2[2], 1);
    EXPECT_EQ(t.triangle, 3);
    for (int i = 3; i < 16; i++) EXPECT_EQ(t.valid[i], 0);
}

TEST(ToneDataTest, MissingFileChangesNothing) {
    ToneData t;
    // A mark that would be lost if the loader cleared its table before finding that the file can't
    // be opened.
    t.valid[4] = 1;
    EXPECT_FALSE(t.LoadFile(::testing::TempDir() + "no_such_tone_file.qtd"));
    EXPECT_EQ(t.valid[4], 1);
}

TEST_F(ApuInternalTest, ToneReplacesTheRectangleShapeWhenEnabled) {
    ToneData& tones = chip().Tones();
    tones.ParseLine("@0=128,128,128,128,128,128,128,128,128,128,128,128,128,128,128,128,"
                    "128,128,128,128,128,128,128,128,128,128,128,128,128,128,128,128");
    tones.ParseLine("A2=0");
    W(0x4015, 0x01);
    W(0x4000, 0xBF);  // duty index 2, constant volume 15
    W(0x4002, 0x80);
    W(0x4003, 0x08);
    Flush();
    config.sound.ChangeTone = 1;
    // At volume 15 a flat tone of 128 must give a constant 3840. The setting is switched between
    // samples with no register write, so it has to take effect while rendering.
    for (int i = 0; i < 100; i++) ASSERT_EQ(chip().RenderChannel(0), 15 * 256);
    config.sound.ChangeTone = 0;
    bool negative = false;
    // The flat tone never goes below zero, so a negative sample can only come from the normal
    // rectangle shape.
    for (int i = 0; i < 100; i++) negative |= chip().RenderChannel(0) < 0;
    EXPECT_TRUE(negative);
}

}  // namespace
