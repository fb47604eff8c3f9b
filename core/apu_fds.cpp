/*
 * Plays a looping wave whose pitch is bent by a table-driven modulator and whose volume and
 * modulation depth follow envelopes. WriteRecord decodes a register write into either the render
 * record or the cpu record; the time base passed along decides whether that record's envelope
 * timers count samples or CPU cycles. For each sample RenderChannel clocks the envelopes, then the
 * modulator, then the wave position, and smooths the result. AdvanceCpuTime runs only the
 * envelopes, as no other readable value changes with time. Wave positions are scaled by the
 * sampling rate, so a state is loaded against the rate configured at that moment.
 */
#include "core/apu_fds.h"

#include <cstring>

#include "core/apu.h"
#include "core/apu_util.h"

using namespace apu_util;

namespace {

// These are 2/2, 2/3, 2/4 and 2/5 of 30; RenderChannel divides by 30 again, so setting 0 keeps the
// full level.
constexpr int32_t kMasterVolume[4] = {30, 20, 15, 12};
// Sweep-bias change by modulation table value; kReset sets the bias to 0.
constexpr int32_t kReset = 99;
constexpr int32_t kModStep[8] = {0, 1, 2, 4, kReset, -4, -2, -1};

// Gives the time between two gain steps in ticks of timeBase: speed 0 with masterSpeed 232 is
// about 23 samples at 22050 Hz, or about 1864 cycles at the CPU clock.
double EnvelopePeriod(int speed, int masterSpeed, double timeBase) {
    return (speed + 1) * masterSpeed * timeBase / 222720.0;
}

// A gain can be set directly to as much as 63, but the volume heard stops at 32.
int32_t LatchOf(int gain) { return gain < 32 ? gain : 32; }

void WriteRecord(APU_FDS::Record& r, uint16_t addr, uint8_t data, double timeBase) {
    if (addr < 0x4040 || addr > 0x40BF) return;
    r.reg[addr - 0x4040] = data;
    if (addr <= 0x407F) {
        // Centres the 6-bit sample and inverts it: 0 becomes 32, 32 becomes 0 and 63 becomes -31.
        if (r.waveWrite) r.wave[addr - 0x4040] = 32 - (data & 0x3F);
        return;
    }
    switch (addr) {
    case 0x4080:
    case 0x4084: {
        const bool volume = addr == 0x4080;
        uint8_t& mode = volume ? r.volMode : r.modMode;
        uint8_t& gain = volume ? r.volGain : r.modGain;
        uint8_t& speed = volume ? r.volSpeed : r.modSpeed;
        double& timer = volume ? r.volTimer : r.modEnvTimer;
        mode = data >> 6;
        if (data & 0x80) {
            gain = data & 0x3F;
            // In the middle of a wave cycle a new gain waits until RenderChannel sees the position
            // wrap; at position 0 it counts at once.
            if (volume && r.position == 0) r.latchedVolume = LatchOf(gain);
        }
        speed = data & 0x3F;
        // The write restarts the timer with a whole period. A later change of masterSpeed leaves
        // the running count alone and acts from the next reload.
        timer = EnvelopePeriod(speed, r.masterSpeed, timeBase);
        break;
    }
    case 0x4082: r.frequency = (r.frequency & 0xF00) | data; break;
    case 0x4083:
        r.envEnabled = (data & 0x40) ? 0 : 1;
        r.soundEnabled = (data & 0x80) ? 0 : 1;
        if (data & 0x80) {
            // Halting rewinds the wave, and since no wrap will come to latch the gain, it is
            // latched here.
            r.position = 0;
            r.latchedVolume = LatchOf(r.volGain);
        }
        r.frequency = (r.frequency & 0x0FF) | ((data & 0x0F) << 8);
        break;
    case 0x4085:
        // Seven-bit two's complement: 0x3F gives 63, 0x40 gives -64 and 0x7F gives -1.
        r.bias = (data & 0x3F) - ((data & 0x40) ? 64 : 0);
        r.modPosition = 0;
        break;
    case 0x4086: r.modFrequency = (r.modFrequency & 0xF00) | data; break;
    case 0x4087:
        r.modFrequency = (r.modFrequency & 0x0FF) | ((data & 0x0F) << 8);
        r.modEnabled = (data & 0x80) ? 0 : 1;
        break;
    case 0x4088:
        // The table takes new entries only while the modulator is stopped.
        if (!r.modEnabled) {
            // The table is a queue: entries move down two places and the new value fills the last
            // two, so 32 writes replace all 64 entries.
            std::memmove(r.modTable, r.modTable + 2, 62);
            r.modTable[62] = r.modTable[63] = data & 7;
        }
        break;
    case 0x4089:
        r.waveWrite = data & 0x80;
        r.masterVolume = kMasterVolume[data & 3];
        break;
    case 0x408A: r.masterSpeed = data; break;
    default: break;
    }
}

// One envelope: below mode 2 its gain moves by one toward 0 (mode 0) or up
// to 32 (mode 1) each time its timer runs out.
void ClockEnvelope(uint8_t mode, uint8_t& gain, uint8_t speed, double& timer, uint8_t masterSpeed,
                   double step, double timeBase) {
    if (mode >= 2) return;
    const double period = EnvelopePeriod(speed, masterSpeed, timeBase);
    timer -= step;
    // A long step can cover several periods: with period 100, timer 50 and step 270 the timer
    // falls to -220, and three gain steps bring it back to 80.
    while (timer < 0) {
        timer += period;
        if (mode == 0) {
            if (gain > 0) gain--;
        } else if (gain < 32) {
            gain++;
        }
    }
}

void ClockEnvelopes(APU_FDS::Record& r, double step, double timeBase) {
    // With masterSpeed 0 the period is 0, and the loop in ClockEnvelope would never end once its
    // timer went negative.
    if (!r.envEnabled || r.masterSpeed == 0) return;
    ClockEnvelope(r.volMode, r.volGain, r.volSpeed, r.volTimer, r.masterSpeed, step, timeBase);
    ClockEnvelope(r.modMode, r.modGain, r.modSpeed, r.modEnvTimer, r.masterSpeed, step, timeBase);
}

uint8_t ReadRecord(const APU_FDS::Record& r, uint16_t addr) {
    if (addr >= 0x4040 && addr <= 0x407F)
        return static_cast<uint8_t>(r.wave[addr - 0x4040] | 0x40);
    if (addr == 0x4090) return static_cast<uint8_t>((r.volGain & 0x3F) | 0x40);
    if (addr == 0x4092) return static_cast<uint8_t>((r.modGain & 0x3F) | 0x40);
    return static_cast<uint8_t>(addr >> 8);
}

}  // namespace

APU_FDS::APU_FDS() { ResetChip(1789772.5f, 22050); }

void APU_FDS::ResetChip(float clock, int sampleRate) {
    std::memset(&render, 0, sizeof render);
    std::memset(&cpu, 0, sizeof cpu);
    previous = 0;
    ConfigureRate(clock, sampleRate);
}

// The clock argument is not used; pitch is worked out from kCpuClock.
void APU_FDS::ConfigureRate(float, int sampleRate) { rate = ClampSamplingRate(sampleRate); }

void APU_FDS::WriteRegister(uint16_t addr, uint8_t data) { WriteRecord(render, addr, data, rate); }

void APU_FDS::CpuWrite(uint16_t addr, uint8_t data) { WriteRecord(cpu, addr, data, kCpuClock); }

uint8_t APU_FDS::ReadRegister(uint16_t addr) { return ReadRecord(render, addr); }

uint8_t APU_FDS::CpuRead(uint16_t addr) { return ReadRecord(cpu, addr); }

int APU_FDS::AdvanceCpuTime(int cycles) {
    if (cycles > 0) ClockEnvelopes(cpu, cycles, kCpuClock);
    return 0;
}

int APU_FDS::RenderChannel(int) {
    Record& r = render;
    ClockEnvelopes(r, 1.0, rate);

    int32_t adjustment = 0;
    if (r.modEnabled) {
        if (r.modFrequency != 0) {
            // Each table step costs rate units of the timer. With modFrequency 1000 at 22050 Hz,
            // about 27310 is taken off per sample, or 1.24 steps.
            r.modTimer -= r.modFrequency * kCpuClock / 65536.0;
            while (r.modTimer < 0) {
                r.modTimer += rate;
                const int32_t step = kModStep[r.modTable[r.modPosition] & 7];
                r.bias = step == kReset ? 0 : r.bias + step;
                r.modPosition = (r.modPosition + 1) & 63;
            }
        }
        // Wraps the bias to seven signed bits, 65 becoming -63. One wrap is enough at 22050 Hz,
        // where a sample holds at most six steps of 4.
        if (r.bias < -64)
            r.bias += 128;
        else if (r.bias > 63)
            r.bias -= 128;
        const int32_t temp = r.modGain * r.bias;
        int32_t adj = temp / 16;
        // The division truncates toward zero, then a remainder adds 2 or subtracts 1 by the sign
        // of the bias: gain 10 and bias 5 give 50 / 16 = 3, then 5.
        if (temp & 15) adj += r.bias >= 0 ? 2 : -1;
        // The two folds keep adj within -64 to 193: 250 becomes -8 and -252 becomes 4. With -64 as
        // the lowest, the adjustment can at most cancel the frequency, so the wave never runs
        // backwards.
        if (adj >= 194) adj -= 258;
        if (adj < -64) adj += 256;
        adjustment = adj * r.frequency / 64;
    }

    if (r.soundEnabled && r.frequency != 0 && !r.waveWrite) {
        const int32_t cycle = rate * 64;
        // One wave entry is rate units wide, so the step equals the entries passed per second:
        // frequency 1000 without modulation gives 27309, or 27309 / 64 = 426.7 Hz.
        const int32_t step = static_cast<int32_t>((r.frequency + adjustment) * kCpuClock / 65536.0);
        const int32_t old = r.position;
        r.position = static_cast<int32_t>((int64_t{r.position} + cycle + step) % cycle);
        // At 22050 Hz a step is well below one cycle, so a smaller position means the wave has
        // just come round.
        if (r.position < old) r.latchedVolume = LatchOf(r.volGain);
        r.output = r.wave[(r.position / rate) & 63] * r.masterVolume * r.latchedVolume * 8 / 30;
        r.frequencyOut = r.latchedVolume != 0 ? step * 4 : 0;
    } else {
        r.output = 0;
        r.frequencyOut = 0;
    }

    // The filter also runs during silence, so a stop fades out: from 300 it goes to 200, 133, 88.
    previous = (r.output + 2 * previous) / 3;
    return previous;
}

int APU_FDS::ChannelHz(int) { return render.frequencyOut; }

// -------------------------------------------------------------- save state

namespace {

// LoadRecord reads these same offsets, so both must change together. Gaps between fields stay zero
// from the memset in SaveState.
void SaveRecord(uint8_t* p, const APU_FDS::Record& r) {
    std::memcpy(p, r.reg, 128);
    p[128] = r.volMode;
    p[129] = r.volGain;
    p[130] = r.volSpeed;
    PutDouble(p + 136, r.volTimer);
    p[144] = r.modMode;
    p[145] = r.modGain;
    p[146] = r.modSpeed;
    PutDouble(p + 152, r.modEnvTimer);
    p[160] = r.envEnabled;
    p[161] = r.masterSpeed;
    p[162] = r.waveWrite;
    Put32(p + 164, r.masterVolume);
    for (int i = 0; i < 64; i++) Put32(p + 168 + 4 * i, r.wave[i]);
    p[424] = r.soundEnabled;
    Put32(p + 428, r.frequency);
    Put32(p + 432, r.position);
    std::memcpy(p + 436, r.modTable, 64);
    p[500] = r.modEnabled;
    Put32(p + 504, r.modFrequency);
    Put32(p + 508, r.modPosition);
    PutDouble(p + 512, r.modTimer);
    Put32(p + 520, r.bias);
    Put32(p + 524, r.latchedVolume);
    Put32(p + 528, r.frequencyOut);
    Put32(p + 532, r.output);
}

// Every field is brought into its range: the envelope and modulation timers
// (doubles from the file, possibly NaN or huge) to at most one period, so
// that no timer loop can run without end; the modulation position into the
// table; the wave position into one cycle at this time base.
void LoadRecord(const uint8_t* p, APU_FDS::Record& r, double timeBase, int32_t cycle) {
    std::memcpy(r.reg, p, 128);
    r.volMode = p[128] & 3;
    r.volGain = p[129] & 0x3F;
    r.volSpeed = p[130] & 0x3F;
    // The longest period the registers can set, 64 * 255 / 222720 or about 73 ms, so a timer saved
    // at this time base fits.
    const double maxEnvelope = EnvelopePeriod(0x3F, 0xFF, timeBase);
    r.volTimer = ClampDouble(GetDouble(p + 136), 0.0, maxEnvelope);
    r.modMode = p[144] & 3;
    r.modGain = p[145] & 0x3F;
    r.modSpeed = p[146] & 0x3F;
    r.modEnvTimer = ClampDouble(GetDouble(p + 152), 0.0, maxEnvelope);
    r.envEnabled = p[160] ? 1 : 0;
    r.masterSpeed = p[161];
    r.waveWrite = p[162] & 0x80;
    // 0 until $4089 is first written, else one of the four settings.
    const int32_t volume = Get32(p + 164);
    r.masterVolume = 0;
    for (int32_t v : kMasterVolume)
        if (volume == v) r.masterVolume = v;
    for (int i = 0; i < 64; i++) r.wave[i] = Clamp(Get32(p + 168 + 4 * i), -31, 32);
    r.soundEnabled = p[424] ? 1 : 0;
    r.frequency = Get32(p + 428) & 0xFFF;
    r.position = Clamp(Get32(p + 432), 0, cycle - 1);
    for (int i = 0; i < 64; i++) r.modTable[i] = p[436 + i] & 7;
    r.modEnabled = p[500] ? 1 : 0;
    r.modFrequency = Get32(p + 504) & 0xFFF;
    r.modPosition = Get32(p + 508) & 63;
    r.modTimer = ClampDouble(GetDouble(p + 512), 0.0, timeBase);
    r.bias = Clamp(Get32(p + 520), -64, 63);
    r.latchedVolume = Clamp(Get32(p + 524), 0, 32);
    // The limit, 1834560, lies just above the largest value RenderChannel makes: frequency 4095
    // with adj 193 gives about 1.80 million.
    r.frequencyOut = Clamp(Get32(p + 528), 0, 0xFFF * 4 * 4 * 28);
    r.output = Clamp(Get32(p + 532), -32 * 30 * 32 * 8 / 30, 32 * 30 * 32 * 8 / 30);
}

}  // namespace

void APU_FDS::SaveState(uint8_t* dst) {
    std::memset(dst, 0, kStateBytes);
    SaveRecord(dst, render);
    SaveRecord(dst + kRecordBytes, cpu);
}

void APU_FDS::LoadState(const uint8_t* src) {
    // The rate and the filter's last output are not in the record and keep their present values.
    LoadRecord(src, render, rate, rate * 64);
    LoadRecord(src + kRecordBytes, cpu, kCpuClock, rate * 64);
}
