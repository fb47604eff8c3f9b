// The sound unit's front end: the write queues and their timing, the mixer
// and its filters, the sample formats, the expansion-chip slots and the
// "SND DATA" block.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/config.h"
#include "core/apu.h"
#include "core/rom.h"
#include "tests/core/apu_test_fixture.h"

using apu_test::Machine;

namespace {

// This is the whole part of 357,368 / 12 = 29,780.67, so checks on exact clock positions below use
// the fraction instead of this constant.
constexpr int kFrameCycles = 29780;  // NTSC CPU cycles per frame

// An expansion chip that records what the front end asks of it.
class FakeChip final : public APU_INTERFACE {
public:
    FakeChip(std::string chipName, int stateSize, std::vector<std::string>* callLog)
        : name(std::move(chipName)), stateBytes(stateSize), log(callLog) {}

    void ResetChip(float, int) override { Note("reset"); }
    void ConfigureRate(float, int r) override {
        rate = r;
        Note("rate");
    }
    // The address is logged in decimal, so a write to $9000 reads "write 36864" and one to $4080
    // "write 16512" in the expected logs.
    void WriteRegister(uint16_t addr, uint8_t) override { Note("write " + std::to_string(addr)); }
    int RenderChannel(int channel) override {
        // The mask keeps the index inside the eight counters; a channel 8 would be counted under
        // channel 0.
        renders[channel & 7]++;
        return output;
    }
    uint8_t ReadRegister(uint16_t addr) override {
        // A read is logged apart from a write, which lets a test see whether a queued access was
        // replayed as a read or as a write.
        Note("read " + std::to_string(addr));
        return 0;
    }
    int AdvanceCpuTime(int cycles) override {
        advanced += cycles;
        return 0;
    }
    // The answer is above zero even for channel 0, so a 0 from the front end means that it refused
    // the channel itself.
    int ChannelHz(int channel) override { return 1000 + channel; }
    int StateBytes() override { return stateBytes; }
    // The whole record is filled with one byte value, so a test can tell from the block where each
    // chip's record begins and ends. With a size of 0 nothing is written.
    void SaveState(uint8_t* dst) override { std::memset(dst, marker, static_cast<size_t>(stateBytes)); }
    void LoadState(const uint8_t* src) override { loaded = src[0]; }

    std::string name;
    int stateBytes;
    // Not owned, and may be null when a test only needs the counters; Note then records nothing.
    std::vector<std::string>* log;
    int rate = 0;
    int output = 0;
    int renders[8] = {};
    int advanced = 0;
    uint8_t marker = 0;
    // Starts at -1, a value no state byte can give, so a chip that was never loaded can be told
    // from one that loaded a 0.
    int loaded = -1;

private:
    void Note(const std::string& what) {
        if (log) log->push_back(name + " " + what);
    }
};

// One fake of every expansion chip, all recording into one log.
struct AllChips {
    // Declared ahead of the chips because each of them keeps a pointer to it; members are built in
    // this order and destroyed in reverse, so the log outlives its users.
    std::vector<std::string> log;
    FakeChip vrc6{"VRC6", 72, &log}, vrc7{"VRC7", 0, &log}, fds{"FDS", 1072, &log},
        mmc5{"MMC5", 116, &log}, n106{"N106", 451, &log}, fme7{"FME7", 221, &log};

    // Each chip in its own slot.
    void PlugInto(APU& apu) {
        apu.PlugExpansionChip(APU::kSlotVrc6, &vrc6);
        apu.PlugExpansionChip(APU::kSlotVrc7, &vrc7);
        apu.PlugExpansionChip(APU::kSlotFds, &fds);
        apu.PlugExpansionChip(APU::kSlotMmc5, &mmc5);
        apu.PlugExpansionChip(APU::kSlotN106, &n106);
        apu.PlugExpansionChip(APU::kSlotFme7, &fme7);
    }
};

class ApuTest : public apu_test::MachineTest {
protected:
    // The write is stamped with the CPU's cycle count at that moment. The count stays at this
    // value afterwards, so callers set it again when rendering should see a later CPU time.
    void WriteAt(uint32_t cycle, uint16_t addr, uint8_t data) {
        m->cpu.cycleCount = cycle;
        W(addr, data);
    }

    // Leaves the configured width at 16 bits. The unit writes two bytes a sample, low byte first,
    // which are joined here: 0x34, 0x12 gives 0x1234 and 0xFF, 0xFF gives -1.
    std::vector<int16_t> Render16(int samples) {
        config.sound.SamplingBits = 16;
        std::vector<uint8_t> bytes(static_cast<size_t>(samples) * 2);
        m->apu.RenderSamples(bytes.data(), static_cast<int>(bytes.size()));
        std::vector<int16_t> out(static_cast<size_t>(samples));
        for (int i = 0; i < samples; i++)
            out[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        return out;
    }
    // Leaves the configured width at 8 bits, where a sample is one unsigned byte and silence is
    // 0x80.
    std::vector<uint8_t> Render8(int samples) {
        config.sound.SamplingBits = 8;
        std::vector<uint8_t> bytes(static_cast<size_t>(samples));
        m->apu.RenderSamples(bytes.data(), samples);
        return bytes;
    }

    // Every channel sounding, the DMC looping over a patterned sample.
    void StartAllChannels() {
        // Covers $C000 to $FFFF, the range DMC samples are fetched from, with uneven bytes so that
        // the DMC's level keeps moving.
        for (int i = 0; i < 0x4000; i++)
            apu_test::busMemory[0xC000 + i] = static_cast<uint8_t>(i * 73 ^ (i >> 3));
        // The enable bits come first because a length counter is loaded only while its channel is
        // enabled; the writes to $4003, $4007, $400B and $400F below would otherwise leave the
        // channels silent.
        W(0x4015, 0x1F);
        W(0x4000, 0x9F);
        W(0x4002, 0xFD);
        W(0x4003, 0x00);
        W(0x4004, 0x5A);
        W(0x4005, 0x9B);
        W(0x4006, 0x80);
        // 0x21 holds length index 0x21 >> 3 = 4 and the timer's high bits 1; with $80 in $4006 the
        // timer is 0x180 = 384.
        W(0x4007, 0x21);
        W(0x4008, 0xC0);
        W(0x400A, 0x55);
        W(0x400B, 0x02);
        W(0x400C, 0x38);
        W(0x400E, 0x05);
        W(0x400F, 0x40);
        // Bit 6 of 0x4D sets the loop and the low four bits pick rate 13. The next two writes give
        // start address $C000 and a length of 16 x 16 + 1 = 257 bytes.
        W(0x4010, 0x4D);
        W(0x4012, 0x00);
        W(0x4013, 0x10);
        // Written again now that the DMC's rate, address and length are in place.
        W(0x4015, 0x1F);
        W(0x4017, 0x00);
    }

    // Saving flushes the write queue first, so this also serves tests that only need pending
    // writes applied. The block starts zeroed, so bytes the save leaves unwritten compare equal
    // between two blocks.
    std::vector<uint8_t> SoundBlock() {
        std::vector<uint8_t> block(APU::kStateSize);
        m->apu.SaveState(block.data());
        return block;
    }
};

TEST(ApuFormatTest, SampleRateAndBitsClampToSupportedValues) {
    // Each pair is a request and the nearest supported rate. Halfway between 11025 and 22050 is
    // 16537.5, hence 16537 goes down and 16538 up; requests beyond either end take the end value.
    // The last one is the smallest int, spelled as a difference because its digits alone do not
    // fit an int.
    const int rates[][2] = {
        {0, 11025},      {-5, 11025},     {11025, 11025},  {16537, 11025}, {16538, 22050},
        {22050, 22050},  {30000, 32000},  {44100, 44100},  {46000, 44100}, {48000, 48000},
        {96000, 96000},  {192000, 192000}, {1000000, 192000}, {2147483647, 192000},
        {-2147483647 - 1, 11025},
    };
    for (const auto& r : rates) EXPECT_EQ(ClampSamplingRate(r[0]), r[1]) << r[0];
    // The midpoint 12 goes to 8 bits; 13 is the first request that gives 16.
    const int bits[][2] = {{-1, 8}, {0, 8}, {8, 8}, {12, 8}, {13, 16}, {16, 16}, {24, 16}, {32, 16}};
    for (const auto& b : bits) EXPECT_EQ(ClampSamplingBits(b[0]), b[1]) << b[0];
}

TEST_F(ApuTest, WritesOutsideTheSoundRegistersAreIgnored) {
    W(0x4015, 0x0F);
    W(0x4003, 0x08);
    const std::vector<uint8_t> before = SoundBlock();
    // Counted after SoundBlock has flushed the queue, so any write accepted below would show as a
    // difference.
    const int queued = m->apu.QueuedWrites();
    W(0x4020, 0xFF);
    W(0x3FFF, 0xFF);
    EXPECT_EQ(m->apu.QueuedWrites(), queued);
    // These two addresses lie between the sound registers, so nothing is asserted about the queue
    // here; only the saved state and the status must stay as they were.
    W(0x4016, 0xFF);
    W(0x4014, 0xFF);
    EXPECT_EQ(SoundBlock(), before);
    // All four channels are enabled, but only rectangle 1 had a length loaded, by the write to
    // $4003, so only its status bit is set.
    EXPECT_EQ(m->apu.Read(0x4015) & 0x0F, 0x01);
}

TEST_F(ApuTest, DisabledSoundFillsSilenceAndKeepsTheQueue) {
    config.sound.Enable = 0;
    W(0x4011, 0x40);
    m->cpu.cycleCount = kFrameCycles;
    const int queued = m->apu.QueuedWrites();
    for (int bits : {8, 16}) {
        config.sound.SamplingBits = bits;
        // The filler 0x33 is silence in neither format, so a byte the unit failed to write would
        // be caught.
        std::vector<uint8_t> buffer(1000, 0x33);
        m->apu.RenderSamples(buffer.data(), 1000);
        for (uint8_t b : buffer) ASSERT_EQ(b, bits == 8 ? 0x80 : 0x00);
    }
    EXPECT_EQ(m->apu.QueuedWrites(), queued);
    // The render clock stands still while sound is off even though the CPU is a frame ahead, which
    // is why the queued write never falls due.
    EXPECT_EQ(m->apu.GetRenderClock(), 0.0);
}

TEST_F(ApuTest, SilenceIsFlat) {
    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        Restart();
        // The DMC's level after reset is a constant offset; once the output
        // filter has settled, nothing moves.
        Render16(22050);
        if (bits == 16) {
            for (int16_t s : Render16(2000)) ASSERT_EQ(s, 0);
        } else {
            for (uint8_t s : Render8(2000)) ASSERT_EQ(s, 0x80);
        }
        // These samples are signed whichever output width was used, so silence here is 0 even
        // after the 8-bit pass.
        for (int16_t s : m->apu.recentSamples) ASSERT_EQ(s, 0);
    }
}

TEST_F(ApuTest, PulseAt440HzHasTheRightPeriodAt44100) {
    config.sound.SamplingRate = 44100;
    // SetUp has already reset the unit at the earlier rate, so it is reset again to take up the
    // new one before any register is written.
    m->apu.Reset();
    W(0x4015, 0x01);
    W(0x4000, 0xBF);  // half duty, constant volume 15, length halted
    W(0x4002, 253);
    W(0x4003, 0x00);  // t = 253: 1789772.5 / 16 / 254 = 440.4 Hz
    const std::vector<int16_t> s = Render16(44100);
    std::vector<int> rising;
    // The first 1000 samples are skipped because the output filter is still settling there and
    // would shift the zero crossings.
    for (size_t i = 1000; i < s.size(); i++)
        if (s[i - 1] < 0 && s[i] >= 0) rising.push_back(static_cast<int>(i));
    ASSERT_GT(rising.size(), 400u);
    // N rising edges enclose N - 1 periods. Measured over more than 400 of them, the error of one
    // whole sample at either end shrinks to a few thousandths, well inside the 0.02 allowed.
    const double period = static_cast<double>(rising.back() - rising.front()) / (rising.size() - 1);
    EXPECT_NEAR(period, 44100.0 / (1789772.5 / 16 / 254), 0.02);
    for (size_t i = 1; i < rising.size(); i++) {
        // The true period is 44100 / 440.4 = 100.14 samples, so edges that fall on whole samples
        // are 100 apart, and now and then 101.
        const int gap = rising[i] - rising[i - 1];
        EXPECT_TRUE(gap == 100 || gap == 101) << gap;
    }
}

TEST_F(ApuTest, EightAndSixteenBitOutputAgree) {
    config.sound.SamplingRate = 44100;
    Restart();
    StartAllChannels();
    m->cpu.cycleCount = kFrameCycles;
    const std::vector<int16_t> wide = Render16(4000);
    // Both runs need a fresh machine and the same writes; continuing the first one would compare
    // different stretches of the sound.
    Restart();
    StartAllChannels();
    m->cpu.cycleCount = kFrameCycles;
    const std::vector<uint8_t> narrow = Render8(4000);
    int moving = 0;
    for (size_t i = 0; i < wide.size(); i++) {
        // The 8-bit sample is the high byte with its sign bit flipped: 0 becomes 0x80, and -256,
        // or 0xFF00, becomes 0x7F.
        ASSERT_EQ(narrow[i], ((static_cast<uint16_t>(wide[i]) >> 8) ^ 0x80) & 0xFF) << i;
        // Counts the changes between neighbours so that two flat streams, which would agree
        // trivially, cannot pass.
        moving += i > 0 && wide[i] != wide[i - 1];
    }
    EXPECT_GT(moving, 1000);
}

// A fixed register sequence renders a fixed stream. The digest was taken
// from a run whose waveforms were checked by the property tests above
// (rectangle 2 loads length index 4, so it sounds for 40 steps).
TEST_F(ApuTest, KnownSequenceRendersAKnownStream) {
    config.sound.SamplingRate = 44100;
    Restart();
    StartAllChannels();
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (int frame = 0; frame < 30; frame++) {
        if (frame == 10) W(0x4003, 0x00);  // restart rectangle 1's envelope
        if (frame == 20) W(0x4011, 0x7F);
        m->Advance(kFrameCycles, 113);
        // 44100 / 60 = 735 samples make up one frame of output.
        for (int16_t s : Render16(735)) {
            // The two bytes are hashed low first by shifting, not by reading memory, so the digest
            // does not depend on the host's byte order.
            hash = (hash ^ static_cast<uint8_t>(s)) * 1099511628211ull;
            hash = (hash ^ static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8)) * 1099511628211ull;
        }
    }
    EXPECT_EQ(hash, 0x0e86550ad0264930ull);
}

TEST_F(ApuTest, WriteStampedAtTheRenderClockAppliesBeforeThatSample) {
    // At 22050 Hz sample k is mixed at render clock k x 81.0358...
    const double step = 357368.0 * 60 / 12 / 22050;
    // 10 x 81.0358 = 810.36, cut to 810. A write stamped 810 is due when sample 10 is mixed; one
    // stamped 811 has to wait for sample 11, at clock 891.39.
    const uint32_t at10 = static_cast<uint32_t>(10 * step);
    auto run = [&](int stamp) {
        Restart();
        // A negative stamp means no write at all, which gives the stream the other two are
        // compared with.
        if (stamp >= 0) WriteAt(static_cast<uint32_t>(stamp), 0x4011, 0x7F);
        m->cpu.cycleCount = kFrameCycles;
        return Render16(40);
    };
    const std::vector<int16_t> none = run(-1);
    const std::vector<int16_t> exact = run(static_cast<int>(at10));
    const std::vector<int16_t> later = run(static_cast<int>(at10) + 1);
    for (int i = 0; i < 10; i++) EXPECT_EQ(exact[i], none[i]) << i;
    EXPECT_NE(exact[10], none[10]);
    for (int i = 0; i < 11; i++) EXPECT_EQ(later[i], none[i]) << i;
    EXPECT_NE(later[11], none[11]);
}

TEST_F(ApuTest, ResetSetsTheRenderClockToZero) {
    m->cpu.cycleCount = kFrameCycles;
    // 367 samples at 22050 Hz take 367 x 81.0358 = 29,740.1 cycles, just under one frame.
    Render8(367);
    EXPECT_GT(m->apu.GetRenderClock(), 29000.0);
    m->apu.Reset();
    EXPECT_EQ(m->apu.GetRenderClock(), 0.0);
    EXPECT_EQ(m->apu.QueuedWrites(), 0);
}

TEST_F(ApuTest, FarBehindTheCpuTheClockJumpsAndLateWritesComeFirst) {
    WriteAt(1000, 0x4011, 0x10);
    WriteAt(100000, 0x4011, 0x20);
    // At 119,120 the CPU is about 89,380 cycles ahead of where the block ends, more than the
    // 59,561 allowed, so the clock jumps after the block. The write stamped 100,000 was not
    // reached while rendering and stays queued.
    m->cpu.cycleCount = 4 * kFrameCycles;
    Render8(367);  // one frame of output covers CPU time up to about 29740
    // The DMC keeps the written 7-bit level halved, so 0x10 shows as 0x08 and, after the next
    // sample, 0x20 as 0x10.
    EXPECT_EQ(m->apu.Internal().DmcChannel().dac, 0x08);
    EXPECT_EQ(m->apu.QueuedWrites(), 1);
    EXPECT_EQ(m->apu.GetRenderClock(), 4.0 * kFrameCycles);
    Render8(1);
    EXPECT_EQ(m->apu.QueuedWrites(), 0);
    EXPECT_EQ(m->apu.Internal().DmcChannel().dac, 0x10);
}

TEST_F(ApuTest, AheadOfTheCpuTheClockJumpsBack) {
    m->cpu.cycleCount = 20000;
    // The block ends at 29,740, and a lead of 9,740 is within the 14,890 cycles allowed.
    Render8(367);  // ends about 9740 ahead: kept
    EXPECT_NEAR(m->apu.GetRenderClock(), 367 * 357368.0 * 60 / 12 / 22050, 1e-6);
    m->cpu.cycleCount = 21000;
    // The kept clock runs on from 29,740 to about 59,480 before it is compared with the CPU's
    // 21,000.
    Render8(367);  // now about 38480 ahead: back to the CPU
    EXPECT_EQ(m->apu.GetRenderClock(), 21000.0);
}

// The render clock goes back to the CPU's time when, after a block, it leads
// by more than half a frame (357,368 / 24 cycles) or lags by more than two
// frames (357,368 / 6); at either bound it is kept.
TEST_F(ApuTest, ClockJumpsOnlyPastItsLeadAndLagBounds) {
    constexpr int kSamples = 367;
    // The CPU is placed where the block will end, so this first run cannot jump and shows the
    // undisturbed clock.
    m->cpu.cycleCount = 29740;
    Render8(kSamples);
    const double rendered = m->apu.GetRenderClock();  // where a kept clock ends
    ASSERT_NEAR(rendered, kSamples * 357368.0 * 60 / 12 / 22050, 1e-6);
    // The division is between integers and gives 14,890. 29,740.15 - 14,890 = 14,850.15 rounds up
    // to 14,851, the earliest CPU time with an allowed lead; at 14,850 the lead is 14,890.15 and
    // the clock jumps.
    const uint32_t aheadBound = static_cast<uint32_t>(std::ceil(rendered - 357368 / 24));
    // Here the integer bound is 59,561. 29,740.15 + 59,561 = 89,301.15 rounds down to 89,301, the
    // latest CPU time with an allowed lag; one cycle later the clock jumps.
    const uint32_t behindBound = static_cast<uint32_t>(std::floor(rendered + 357368 / 6));
    const struct {
        uint32_t cpu;
        bool jumps;
    } cases[] = {
        {aheadBound, false}, {aheadBound - 1, true}, {aheadBound - 200, true}, {aheadBound + 200, false},
        {behindBound, false}, {behindBound + 1, true}, {behindBound + 200, true}, {behindBound - 200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cpu);
        Restart();
        m->cpu.cycleCount = c.cpu;
        Render8(kSamples);
        EXPECT_EQ(m->apu.GetRenderClock(), c.jumps ? static_cast<double>(c.cpu) : rendered);
    }
}

// The CPU's cycle count is 32-bit and wraps; stamps and the render clock
// follow it across the wrap.
TEST_F(ApuTest, RenderClockFollowsTheCycleCountAcrossItsWrap) {
    // This is 4,096 cycles before the wrap. The clock starts from 0, so the first block ends far
    // from the CPU and the clock jumps to exactly this count.
    m->cpu.cycleCount = 0xFFFFF000u;
    Render8(367);
    EXPECT_EQ(m->apu.GetRenderClock(), 4294963200.0);
    // Stamped 0x10 after the wrap, so the number is far smaller than the render clock though the
    // time is later. Compared as plain numbers, the write would seem overdue.
    WriteAt(0x10, 0x4011, 0x7F);
    m->cpu.cycleCount = 0x10 + 20000;
    Render8(1);
    EXPECT_EQ(m->apu.QueuedWrites(), 1);  // not due yet: 0x1010 cycles away
    // 301 samples cover about 24,392 cycles, past the 4,112 to the stamp. The clock then ends near
    // 20,296, within 280 cycles of the CPU, and is kept, less 2^32.
    Render8(300);
    EXPECT_EQ(m->apu.QueuedWrites(), 0);
    EXPECT_EQ(m->apu.Internal().DmcChannel().dac, 63);
    EXPECT_NEAR(m->apu.GetRenderClock(), 4294963200.0 + 301 * 357368.0 * 60 / 12 / 22050 - 4294967296.0,
                1e-3);
}

TEST(ApuFilterTest, LowPassTypes) {
    struct Case {
        int type;
        int32_t x;
        int32_t in[3];
        int32_t y;
        int32_t out[3];
    };
    // The history holds earlier outputs, newest first. Type 1 gives (100 + 20) / 2 = 60, type 2
    // (100 + 20 + 10) / 3 = 43, type 3 (100 + 20 + 10 + 6) / 4 = 34, and type 4 fits (100 + 2 x 20
    // + 10) / 4 = 37. Unknown types return the input and leave the history alone. The last row's
    // sum exceeds 32 bits, so it must be formed in a wider type.
    const Case cases[] = {
        {1, 100, {20, 7, 7}, 60, {60, 7, 7}},
        {1, -101, {0, 0, 0}, -50, {-50, 0, 0}},  // division toward zero
        {2, 100, {20, 10, 7}, 43, {43, 20, 7}},
        {3, 100, {20, 10, 6}, 34, {34, 20, 10}},
        {4, 100, {20, 10, 7}, 37, {37, 20, 7}},
        {0, 100, {20, 10, 6}, 100, {20, 10, 6}},
        {5, 100, {20, 10, 6}, 100, {20, 10, 6}},
        {-1, 100, {20, 10, 6}, 100, {20, 10, 6}},
        {1, 2147483647, {2147483647, 0, 0}, 2147483647, {2147483647, 0, 0}},
    };
    for (const Case& c : cases) {
        int32_t h[3] = {c.in[0], c.in[1], c.in[2]};
        EXPECT_EQ(APU::LowPass(c.type, c.x, h), c.y) << c.type;
        EXPECT_EQ(h[0], c.out[0]);
        EXPECT_EQ(h[1], c.out[1]);
        EXPECT_EQ(h[2], c.out[2]);
    }
}

TEST_F(ApuTest, FilterTypeFiveOrMoreBehavesAsNone) {
    auto run = [&](int type) {
        config.sound.FilterType = type;
        Restart();
        StartAllChannels();
        m->cpu.cycleCount = kFrameCycles;
        return Render16(735);
    };
    const std::vector<int16_t> none = run(0);
    EXPECT_EQ(run(5), none);
    EXPECT_EQ(run(9), none);
    // Shows that the filter setting does reach the mix; without it the equalities above would hold
    // even if the type were ignored.
    EXPECT_NE(run(1), none);
}

TEST_F(ApuTest, MasterVolumeScalesTheMix) {
    auto run = [&](uint16_t master) {
        config.sound.Volume[0] = master;
        Restart();
        StartAllChannels();
        m->cpu.cycleCount = kFrameCycles;
        return Render16(735);
    };
    const std::vector<int16_t> base = run(50);
    const std::vector<int16_t> twice = run(100);
    // Values are cut to whole numbers on the way through the mix, and doubling the quieter run
    // doubles its error too, hence a tolerance of 4 and not equality.
    for (size_t i = 0; i < base.size(); i++) EXPECT_NEAR(twice[i], 2 * base[i], 4) << i;
    for (int16_t s : run(0)) EXPECT_EQ(s, 0);
    config.sound.Volume[0] = 100;
}

// A muted channel keeps running: silent while muted, in phase afterwards.
TEST_F(ApuTest, MutedChannelKeepsItsPhase) {
    // Builds the same machine each time, with rectangle 2 always playing and rectangle 1
    // programmed only on request. The new machine also drops any mute flag set on the one before.
    auto start = [&](bool rect1) {
        Restart();
        W(0x4015, 0x03);
        if (rect1) {
            W(0x4000, 0xBF);
            W(0x4002, 0x71);
            W(0x4003, 0x01);
        }
        W(0x4004, 0x7F);
        W(0x4006, 0x40);
        W(0x4007, 0x02);
        m->cpu.cycleCount = kFrameCycles;
    };
    start(true);
    Render16(500);
    const std::vector<uint8_t> heard = SoundBlock();

    start(true);
    m->apu.channelEnable[kFlagRect1] = 0;
    const std::vector<int16_t> muted = Render16(500);
    EXPECT_EQ(SoundBlock(), heard);  // the same phase and step as when heard
    m->apu.channelEnable[kFlagRect1] = 1;

    start(false);
    EXPECT_EQ(Render16(500), muted);  // as if it never played
}

TEST_F(ApuTest, QueueOverflowHandsTheOldestWritesOverEarly) {
    for (int i = 0; i < 9000; i++) W(0x4011, static_cast<uint8_t>(i & 0x7F));
    // Of 9000 writes 8191 stay queued, one less than the queue's size, so 809 were pushed out. The
    // last of those is number 808: 808 & 0x7F = 40, halved to 20.
    EXPECT_EQ(m->apu.QueuedWrites(), APU::kQueueSize - 1);
    // The 809 oldest went to the render side in order.
    EXPECT_EQ(m->apu.Internal().DmcChannel().dac, (808 & 0x7F) >> 1);
    // Called for its flush only. Write 8999 then sets the level, (8999 & 0x7F) >> 1 = 19, which
    // differs from the 20 seen before.
    SoundBlock();
    EXPECT_EQ(m->apu.Internal().DmcChannel().dac, (8999 & 0x7F) >> 1);
}

TEST_F(ApuTest, UnsupportedFormatSettingsAreClampedWhereUsed) {
    auto run = [&](int rate, int bits, int bytes) {
        config.sound.SamplingRate = rate;
        config.sound.SamplingBits = bits;
        Restart();
        StartAllChannels();
        m->cpu.cycleCount = kFrameCycles;
        // Sixteen filler bytes follow the requested length and are returned with it, so comparing
        // two runs also checks that nothing was written past the end.
        std::vector<uint8_t> out(static_cast<size_t>(bytes) + 16, 0xEE);
        m->apu.RenderSamples(out.data(), bytes);
        return out;
    };
    EXPECT_EQ(run(0, 0, 400), run(11025, 8, 400));
    EXPECT_EQ(run(-44100, 3, 400), run(11025, 8, 400));
    EXPECT_EQ(run(44000, 99, 400), run(44100, 16, 400));
    // An odd byte count of 16-bit samples leaves the last byte alone.
    const std::vector<uint8_t> odd = run(22050, 16, 11);
    for (size_t i = 10; i < odd.size(); i++) EXPECT_EQ(odd[i], 0xEE) << i;
}

TEST_F(ApuTest, ChannelHzOfTheConsoleChannels) {
    W(0x4015, 0x01);
    W(0x4000, 0xBF);
    W(0x4002, 253);
    W(0x4003, 0x08);
    // Applies the queued writes, since the frequency is taken from the render side's channel
    // state.
    SoundBlock();
    // The result is in 1/256 Hz, so 440.4 Hz comes back as about 112,740.
    EXPECT_EQ(m->apu.GetChannelHz(0) / 256, 440);
    m->apu.channelEnable[kFlagRect1] = 0;
    EXPECT_EQ(m->apu.GetChannelHz(0), 0);
    m->apu.channelEnable[kFlagRect1] = 1;
    m->apu.channelEnable[kFlagMaster] = 0;
    EXPECT_EQ(m->apu.GetChannelHz(0), 0);
    m->apu.channelEnable[kFlagMaster] = 1;
    EXPECT_EQ(m->apu.GetChannelHz(5), 0);
    EXPECT_EQ(m->apu.GetChannelHz(-1), 0);
}

TEST_F(ApuTest, ChannelHzOfExpansionChips) {
    AllChips chips;
    chips.PlugInto(m->apu);

    // FDS writes queued while its bit is off do not make it sound.
    m->apu.QueueExpansionWrite(0x4080, 0x80);
    EXPECT_EQ(m->apu.GetChannelHz(0x300), 0);

    m->apu.SelectExpansionChips(0x3F);
    // The id's high byte picks the chip and its low byte the channel. 0x507 is channel 7, so the
    // fake answers 1007 and the mute flag is 6 + 7 = 13. Ids 0x700 and 0x708 share flag 6.
    // Expected zeros are channels or chips that the front end must refuse itself, as the fake
    // answers any number.
    struct Case {
        int id;
        int expected;
        int flag;  // muting this flag silences it
    };
    const Case cases[] = {
        {0x100, 1000, 6}, {0x102, 1002, 8}, {0x103, 0, -1},  {0x300, 1000, 6}, {0x301, 0, -1},
        {0x400, 1000, 6}, {0x401, 1001, 7}, {0x402, 0, -1},  {0x500, 1000, 6}, {0x507, 1007, 13},
        {0x600, 1000, 6}, {0x602, 1002, 8}, {0x603, 0, -1},  {0x700, 1000, 6}, {0x708, 1008, 6},
        {0x709, 0, -1},   {0x200, 0, -1},   {0x800, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(m->apu.GetChannelHz(c.id), c.expected);
        if (c.flag >= 0) {
            m->apu.channelEnable[c.flag] = 0;
            EXPECT_EQ(m->apu.GetChannelHz(c.id), 0);
            m->apu.channelEnable[c.flag] = 1;
        }
    }
    m->apu.SelectExpansionChips(kChipVrc6);
    EXPECT_EQ(m->apu.GetChannelHz(0x300), 0);
    EXPECT_EQ(m->apu.GetChannelHz(0x101), 1001);
    // A selected chip that is not built in gives 0.
    m->apu.PlugExpansionChip(APU::kSlotVrc6, nullptr);
    EXPECT_EQ(m->apu.GetChannelHz(0x101), 0);
}

TEST_F(ApuTest, ExpansionWritesReachTheSelectedChipsInOrder) {
    AllChips chips;
    chips.PlugInto(m->apu);

    m->apu.SelectExpansionChips(0x3F);
    m->apu.QueueExpansionWrite(0x9000, 1);
    // Gives 0 from the fake and also queues the access, so that the render side can repeat its
    // effect in order with the writes.
    EXPECT_EQ(m->apu.ExpansionRead(0x4800), 0);
    m->cpu.cycleCount = kFrameCycles;
    // Drops what was logged before rendering, so only the replayed queue is compared.
    chips.log.clear();
    Render8(1);
    const std::vector<std::string> expected = {
        "VRC6 write 36864", "VRC7 write 36864", "FDS write 36864", "MMC5 write 36864",
        "N106 write 36864", "FME7 write 36864",
        // The replayed $4800 read moves the N106's address; the others see a
        // write to address 0, which is none of theirs.
        "VRC6 write 0",     "VRC7 write 0",     "FDS write 0",     "MMC5 write 0",
        "N106 read 0",      "FME7 write 0",
    };
    EXPECT_EQ(chips.log, expected);

    m->apu.SelectExpansionChips(kChipFds | kChipFme7);
    // The render clock has moved one sample, about 81 cycles, past 0, so a write stamped 0 is
    // already due.
    m->cpu.cycleCount = 0;  // due at once
    m->apu.QueueExpansionWrite(0x4080, 2);
    m->apu.ExpansionRead(0x4800);  // no N106: nothing queued
    chips.log.clear();
    Render8(1);
    EXPECT_EQ(chips.log, (std::vector<std::string>{"FDS write 16512", "FME7 write 16512"}));
}

TEST_F(ApuTest, MixerRendersEverySelectedChannel) {
    FakeChip vrc6("VRC6", 72, nullptr), n106("N106", 451, nullptr), fme7("FME7", 221, nullptr);
    m->apu.PlugExpansionChip(APU::kSlotVrc6, &vrc6);
    m->apu.PlugExpansionChip(APU::kSlotN106, &n106);
    m->apu.PlugExpansionChip(APU::kSlotFme7, &fme7);
    m->apu.SelectExpansionChips(kChipVrc6 | kChipFme7);
    m->apu.channelEnable[kFlagExpansion0 + 1] = 0;  // muted, still rendered
    Render8(100);
    for (int ch = 0; ch < 3; ch++) EXPECT_EQ(vrc6.renders[ch], 100) << ch;
    EXPECT_EQ(vrc6.renders[3], 0);
    // The FME7's channel 3 runs first each sample (its shared generators).
    for (int ch = 0; ch < 4; ch++) EXPECT_EQ(fme7.renders[ch], 100) << ch;
    // The N106 is plugged in but not selected, so it must not be rendered at all.
    for (int ch = 0; ch < 8; ch++) EXPECT_EQ(n106.renders[ch], 0);

    // A constant expansion output moves the mix; a muted channel does not.
    auto firstSample = [&](int output, int flag) {
        Restart();
        FakeChip chip("VRC6", 72, nullptr);
        chip.output = output;
        m->apu.PlugExpansionChip(APU::kSlotVrc6, &chip);
        m->apu.SelectExpansionChips(kChipVrc6);
        if (flag >= 0) m->apu.channelEnable[flag] = 0;
        // Only the first sample is used because the output filter pulls a constant level back to
        // zero over time.
        const int16_t s = Render16(1)[0];
        // The chip ends with this call while the machine lives on, so it is unplugged before the
        // pointer goes stale.
        m->apu.PlugExpansionChip(APU::kSlotVrc6, nullptr);
        return s;
    };
    // The first sample is not zero even without expansion sound, because the DMC's level after
    // reset has not been filtered out yet; it is subtracted below.
    const int16_t quiet = firstSample(0, -1);
    // 3 channels x 1000 x weight 240 >> 8, as the first sample sees it.
    EXPECT_EQ(firstSample(1000, -1) - quiet, 3 * 1000 * 240 / 256);
    // With one of three channels muted the step is 2 x 1000 x 240 / 256 = 1875, against 2812 for
    // all three.
    EXPECT_EQ(firstSample(1000, kFlagExpansion0) - quiet, 2 * 1000 * 240 / 256);
}

TEST_F(ApuTest, ResetAndRateChangesReachEveryChipInConstructionOrder) {
    AllChips chips;
    chips.PlugInto(m->apu);
    config.sound.SamplingRate = 0;  // clamped before the chips see it
    m->apu.Reset();  // with no chip selected: every chip is reset regardless
    const std::vector<std::string> expected = {
        "VRC6 reset", "VRC7 reset", "MMC5 reset", "FDS reset", "N106 reset", "FME7 reset",
        "VRC6 rate",  "VRC7 rate",  "MMC5 rate",  "FDS rate",  "N106 rate",  "FME7 rate",
    };
    EXPECT_EQ(chips.log, expected);
    EXPECT_EQ(chips.fds.rate, 11025);
    chips.log.clear();
    config.sound.SamplingRate = 48000;
    m->apu.SetupRate();
    // The second half of the list above: a rate change alone repeats the six rate calls in the
    // same order and resets nothing.
    EXPECT_EQ(chips.log, std::vector<std::string>(expected.begin() + 6, expected.end()));
    EXPECT_EQ(chips.n106.rate, 48000);
}

TEST_F(ApuTest, SyncAdvancesOnlyTheDiskAndMmc5Chips) {
    FakeChip vrc6("VRC6", 72, nullptr), fds("FDS", 1072, nullptr), mmc5("MMC5", 116, nullptr);
    m->apu.PlugExpansionChip(APU::kSlotVrc6, &vrc6);
    m->apu.PlugExpansionChip(APU::kSlotFds, &fds);
    m->apu.PlugExpansionChip(APU::kSlotMmc5, &mmc5);
    // The three calls use 10, 20 and 40 cycles so that each chip's total shows exactly which calls
    // reached it. No chip is selected yet, so these 10 must appear in none.
    m->apu.Sync(10);
    m->apu.SelectExpansionChips(kChipVrc6 | kChipFds);
    m->apu.Sync(20);
    m->apu.SelectExpansionChips(kChipVrc6 | kChipMmc5);
    m->apu.Sync(40);
    EXPECT_EQ(vrc6.advanced, 0);
    EXPECT_EQ(fds.advanced, 20);
    EXPECT_EQ(mmc5.advanced, 40);
}

TEST_F(ApuTest, SoundBlockPlacesRecordsAtMultiplesOfSixteen) {
    FakeChip vrc6("VRC6", 72, nullptr), vrc7("VRC7", 0, nullptr), fds("FDS", 1072, nullptr),
        n106("N106", 451, nullptr), fme7("FME7", 221, nullptr);
    vrc6.marker = 0x66;
    fds.marker = 0xFD;
    n106.marker = 0x16;
    fme7.marker = 0xF7;
    m->apu.PlugExpansionChip(APU::kSlotVrc6, &vrc6);
    m->apu.PlugExpansionChip(APU::kSlotVrc7, &vrc7);
    m->apu.PlugExpansionChip(APU::kSlotFds, &fds);
    m->apu.PlugExpansionChip(APU::kSlotN106, &n106);
    m->apu.PlugExpansionChip(APU::kSlotFme7, &fme7);
    m->apu.SelectExpansionChips(kChipVrc6 | kChipVrc7 | kChipFds | kChipN106 | kChipFme7);
    W(0x4015, 0x0F);
    W(0x4011, 0x22);

    // The filler marks every byte that is not written, and the 64 extra bytes show a write past
    // the block's end.
    std::vector<uint8_t> block(APU::kStateSize + 64, 0xEE);
    m->apu.SaveState(block.data());
    EXPECT_EQ(m->apu.QueuedWrites(), 0);  // flushed first
    std::vector<uint8_t> internal(APU_INTERNAL::kStateBytes);
    m->apu.Internal().SaveState(internal.data());
    EXPECT_TRUE(std::equal(internal.begin(), internal.end(), block.begin()));
    // The internal record ends at 316, and the next multiple of 16 is 320. In the same way 320 +
    // 72 = 392 moves up to 400, while 400 + 1072 = 1472 is already a multiple.
    for (int i = 316; i < 320; i++) EXPECT_EQ(block[i], 0xEE) << i;  // gap not written
    for (int i = 320; i < 392; i++) ASSERT_EQ(block[i], 0x66) << i;  // VRC6
    EXPECT_EQ(block[392], 0xEE);
    // VRC7 takes no room; FDS follows at 400, N106 at 400 + 1072.
    for (int i = 400; i < 1472; i++) ASSERT_EQ(block[i], 0xFD) << i;
    // 1472 + 451 = 1923 moves up to 1936, and a 221-byte record from there would end at 2157.
    for (int i = 1472; i < 1923; i++) ASSERT_EQ(block[i], 0x16) << i;
    // The FME7's record would end past the block: it is left out.
    for (size_t i = 1923; i < block.size(); i++) ASSERT_EQ(block[i], 0xEE) << i;

    Restart();
    m->apu.PlugExpansionChip(APU::kSlotVrc6, &vrc6);
    m->apu.PlugExpansionChip(APU::kSlotFds, &fds);
    m->apu.PlugExpansionChip(APU::kSlotN106, &n106);
    // The same selection as when saving, apart from the FME7 that was left out, because the
    // selected chips' sizes decide where each record is looked for.
    m->apu.SelectExpansionChips(kChipVrc6 | kChipVrc7 | kChipFds | kChipN106);
    W(0x4015, 0x00);
    m->apu.LoadState(block.data());
    EXPECT_EQ(m->apu.QueuedWrites(), 0);
    EXPECT_EQ(vrc6.loaded, 0x66);
    EXPECT_EQ(fds.loaded, 0xFD);
    EXPECT_EQ(n106.loaded, 0x16);
    // The level came from the block: 0x22 was written before saving and is kept halved as 0x11.
    EXPECT_EQ(m->apu.Internal().DmcChannel().dac, 0x11);
    EXPECT_EQ(m->apu.Read(0x4015) & 0x0F, 0);
    EXPECT_EQ(m->apu.Internal().ReadRegister(0x4015), 0);
}

// The tone file is found beside the game, else "Default.qtd" there.
TEST_F(ApuTest, ToneFileComesFromTheGamesFolder) {
    const std::string folder = ::testing::TempDir();
    // Returns nothing because ASSERT_NE needs a void function; on failure it leaves this lambda
    // only, and the test goes on.
    auto writeFile = [](const std::string& path, const std::string& text) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    };
    // The length 8 is given because the text holds zero bytes, at which a plain C string would
    // end. Byte 4 asks for one 16 KB program bank, which the resize below supplies after the
    // 16-byte header.
    std::string image("NES\x1A\x01\x00\x00\x00", 8);
    image.resize(16 + 16384, '\0');
    writeFile(folder + "apu_tone_game.nes", image);
    // A file left by an earlier run would spoil the first check, which needs a folder without a
    // default tone file.
    std::remove((folder + "Default.qtd").c_str());
    std::string tone = "@3=";
    for (int i = 0; i < 16; i++) tone += std::to_string(i) + ",";
    tone += "0\nC=3\n";

    ROM rom((folder + "apu_tone_game.nes").c_str());
    m->nes.rom = &rom;
    m->apu.Reset();
    EXPECT_EQ(m->apu.Internal().Tones().valid[3], 0);  // no tone file at all

    writeFile(folder + "Default.qtd", tone);
    m->apu.Reset();
    EXPECT_EQ(m->apu.Internal().Tones().valid[3], 1);
    // The number is stored one higher than written in the file: C=3 gives 4 here, and A1=5 gives 6
    // below.
    EXPECT_EQ(m->apu.Internal().Tones().triangle, 4);

    // substr(3) drops "@3=", so the same values are filed under tone 5. Default.qtd still exists,
    // and the empty tone 3 below shows that the two files are not merged.
    writeFile(folder + "apu_tone_game.qtd", "@5=" + tone.substr(3) + "A1=5\n");
    m->apu.Reset();
    EXPECT_EQ(m->apu.Internal().Tones().valid[3], 0);  // the game's own file wins
    EXPECT_EQ(m->apu.Internal().Tones().valid[5], 1);
    EXPECT_EQ(m->apu.Internal().Tones().rect1[1], 6);
    // The ROM is local to this test and is destroyed before the fixture's machine, so the machine
    // must let go of it here.
    m->nes.rom = nullptr;
    std::remove((folder + "Default.qtd").c_str());
    std::remove((folder + "apu_tone_game.qtd").c_str());
    std::remove((folder + "apu_tone_game.nes").c_str());
}

}  // namespace
