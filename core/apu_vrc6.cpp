/*
 * Register writes are decoded into per-channel fields, and each render call moves one channel on
 * by one output sample and returns its level. The shared step size is cps, CPU cycles per sample
 * in 16.16 fixed point, so a rate must be configured before rendering, which the constructor does.
 * Pulse levels swing either side of zero, while the sawtooth stays at zero or above. Saving and
 * loading cover the channel fields but not the clock or cps, which stay as the last rate setting
 * left them.
 */
#include "core/apu_vrc6.h"

#include <cstring>

#include "core/apu.h"
#include "core/apu_util.h"
#include "core/nes_timing.h"

using namespace apu_util;

namespace {

constexpr int32_t kMaxPeriod = 4096 << 16;

// Joins the 12-bit period and adds one, in 16.16 fixed point. The mask drops the enable bit: low
// 0xFF with high 0x8F gives 4096 << 16, which is kMaxPeriod.
int32_t PeriodOf(uint8_t low, uint8_t high) { return ((((high & 0x0F) << 8) | low) + 1) << 16; }

}  // namespace

APU_VRC6::APU_VRC6() { ResetChip(static_cast<float>(kNtscTiming.cpuClock), 22050); }

void APU_VRC6::ResetChip(float clock, int rate) {
    std::memset(&pulse, 0, sizeof pulse);
    std::memset(&saw, 0, sizeof saw);
    ConfigureRate(clock, rate);
}

void APU_VRC6::ConfigureRate(float clock, int rate) {
    cpuClock = clock;
    // Worked in double because a float's 24-bit mantissa cannot hold the product exactly. At
    // 1789772.5 Hz and 22050 samples per second this is about 81.17 cycles, times 65536.
    cps = static_cast<int32_t>(static_cast<double>(clock) * 65536.0 / ClampSamplingRate(rate));
}

void APU_VRC6::WriteRegister(uint16_t addr, uint8_t data) {
    const int reg = addr & 0x0FFF;
    if (reg > 2) return;
    if (addr >= 0x9000 && addr <= 0xAFFF) {
        Pulse& p = pulse[addr >= 0xA000 ? 1 : 0];
        if (reg == 0) {
            p.reg0 = data;
            p.digitized = data & 0x80;
            p.volume = data & 0x0F;
            p.duty = (data >> 4) & 7;
        } else {
            if (reg == 1) p.periodLow = data;
            if (reg == 2) {
                p.periodHigh = data;
                p.enable = data & 0x80;
            }
            // Both halves are kept so that a write to either one can rebuild the whole period.
            p.period = PeriodOf(p.periodLow, p.periodHigh);
        }
    } else if (addr >= 0xB000 && addr <= 0xBFFF) {
        if (reg == 0) {
            saw.reg0 = data;
            saw.rate = data & 0x3F;
        } else {
            if (reg == 1) saw.periodLow = data;
            if (reg == 2) {
                saw.periodHigh = data;
                saw.enable = data & 0x80;
            }
            saw.period = PeriodOf(saw.periodLow, saw.periodHigh);
        }
    }
}

int APU_VRC6::RenderPulse(Pulse& p) {
    if (!p.enable) {
        // Disabling restarts the duty cycle at step 0, but the phase keeps its value.
        p.output = 0;
        p.step = 0;
        return 0;
    }
    if (p.digitized) return p.output = p.volume * 256;
    // The period is stored as t + 1, so register values below 7 are silent here.
    if (p.period < (8 << 16)) return 0;
    const int32_t level = p.volume * 256;
    StepWaveform(p.phase, p.period, cps, p.output, [&p, level] {
        p.step = (p.step + 1) & 15;
        // Duty 3 keeps steps 0 to 3 high, 4 of 16, a 25% pulse.
        return p.step <= p.duty ? level : -level;
    });
    return p.output;
}

int APU_VRC6::RenderSawtooth() {
    if (!saw.enable) return saw.output = 0;
    // Too short a period holds the last level instead of dropping to zero.
    if (saw.period < (9 << 16)) return saw.output;
    // The accumulator moves every second period of the divider.
    StepWaveform(saw.phase, saw.period, cps / 2, saw.output, [this] {
        // Seven steps make one wave: rate 8 climbs 8, 16 and so on to 56, then starts again at 8.
        // Rates above 36 wrap within the wave, as 7 * 37 = 259 becomes 3.
        if (++saw.step > 6) {
            saw.step = 0;
            saw.accumulator = saw.rate;
        } else {
            saw.accumulator = static_cast<uint8_t>(saw.accumulator + saw.rate);
        }
        return saw.accumulator * 64;
    });
    return saw.output;
}

int APU_VRC6::RenderChannel(int channel) {
    switch (channel) {
    case 0:
    case 1: return RenderPulse(pulse[channel]);
    case 2: return RenderSawtooth();
    default: return 0;
    }
}

int APU_VRC6::ChannelHz(int channel) {
    if (channel == 0 || channel == 1) {
        const Pulse& p = pulse[channel];
        const int t1 = p.period >> 16;
        if (!p.enable || p.digitized || p.volume == 0 || t1 < 8) return 0;
        // The result is in 1/256 Hz. With t1 = 254 and a 1789772.5 Hz clock it is 112741, about
        // 440.4 Hz.
        return static_cast<int>(static_cast<double>(cpuClock) * 256.0 / (16.0 * t1));
    }
    if (channel == 2) {
        const int t1 = saw.period >> 16;
        if (!saw.enable || saw.rate == 0 || t1 < 8) return 0;
        return static_cast<int>(static_cast<double>(cpuClock) * 256.0 / (14.0 * t1));
    }
    return 0;
}

// -------------------------------------------------------------- save state

namespace {

// Each channel takes 24 bytes, and the gaps stay zero from SaveState's memset. LoadPulse must use
// the same offsets.
void SavePulse(uint8_t* p, const APU_VRC6::Pulse& ch) {
    p[0] = ch.reg0;
    p[1] = ch.periodLow;
    p[2] = ch.periodHigh;
    p[3] = ch.enable;
    p[4] = ch.digitized;
    p[5] = ch.volume;
    Put32(p + 8, ch.phase);
    Put32(p + 12, ch.period);
    Put32(p + 16, ch.output);
    p[20] = ch.step;
    p[21] = ch.duty;
}

void LoadPulse(const uint8_t* p, APU_VRC6::Pulse& ch) {
    ch.reg0 = p[0];
    ch.periodLow = p[1];
    ch.periodHigh = p[2];
    ch.enable = p[3] & 0x80;
    ch.digitized = p[4] & 0x80;
    ch.volume = p[5] & 0x0F;
    // The period has to be loaded before the phase, since it is the phase's upper bound.
    ch.period = Clamp(Get32(p + 12), 0, kMaxPeriod);
    ch.phase = Clamp(Get32(p + 8), 0, ch.period);
    ch.output = Clamp(Get32(p + 16), -15 * 256, 15 * 256);
    ch.step = p[20] & 15;
    ch.duty = p[21] & 7;
}

}  // namespace

void APU_VRC6::SaveState(uint8_t* dst) {
    std::memset(dst, 0, kStateBytes);
    SavePulse(dst, pulse[0]);
    SavePulse(dst + 24, pulse[1]);
    uint8_t* p = dst + 48;
    p[0] = saw.reg0;
    p[1] = saw.periodLow;
    p[2] = saw.periodHigh;
    p[3] = saw.enable;
    Put32(p + 8, saw.phase);
    Put32(p + 12, saw.period);
    Put32(p + 16, saw.output);
    p[20] = saw.step;
    p[21] = saw.accumulator;
    p[22] = saw.rate;
}

// Every field is brought into the range the chip can reach, so that a damaged
// or hostile file can neither stall the renderer nor overflow it.
void APU_VRC6::LoadState(const uint8_t* src) {
    LoadPulse(src, pulse[0]);
    LoadPulse(src + 24, pulse[1]);
    const uint8_t* p = src + 48;
    saw.reg0 = p[0];
    saw.periodLow = p[1];
    saw.periodHigh = p[2];
    saw.enable = p[3] & 0x80;
    saw.period = Clamp(Get32(p + 12), 0, kMaxPeriod);
    saw.phase = Clamp(Get32(p + 8), 0, saw.period);
    saw.output = Clamp(Get32(p + 16), 0, 255 * 64);
    // A step of 6 makes the next advance restart the wave from the rate.
    saw.step = static_cast<uint8_t>(p[20] > 6 ? 6 : p[20]);
    saw.accumulator = p[21];
    saw.rate = p[22] & 0x3F;
}
