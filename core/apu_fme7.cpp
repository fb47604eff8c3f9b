/*
 * Produces three square waves that share one noise generator and one envelope. Writes arrive as a
 * register number followed by data, and WriteSelected turns them into periods, volume indexes and
 * switches. For each output sample channel 3 has to be rendered first, because AdvanceShared then
 * updates the envelope level and noise sign that RenderSquare reads for channels 0 to 2. Periods
 * are in units of 16 CPU cycles with 16 fraction bits, and cps is the number of such units in one
 * sample. A period of 0 marks a generator not yet written, which stands still.
 */
#include "core/apu_fme7.h"

#include <cstring>

#include "core/apu.h"
#include "core/apu_util.h"
#include "core/nes_timing.h"

using namespace apu_util;

const int32_t APU_FME7::kVolumeTable[kVolumeSteps] = {
    0,    0,    55,   65,   77,   92,   109,  130,  154,  183,  218,
    259,  308,  366,  435,  517,  614,  730,  868,  1031, 1226, 1457,
    1731, 2057, 2445, 2906, 3454, 4105, 4879, 5799, 6892, 8191,
};

namespace {

// The longest periods the registers can express: 255 + 1 + 15 * 256 units for tones and the
// envelope, 31 + 1 for noise.
constexpr int32_t kMaxPeriod = 4096 << 16;
constexpr int32_t kMaxNoisePeriod = 32 << 16;

// One envelope shape: the level at each position and what happens past the
// last one. A restart goes to position 0 without taking its level, so the
// first entry is heard only when a looping shape comes round again.
struct EnvelopeCurve {
    int length;
    bool loop;
    uint8_t level[64];
};

enum ShapeKind { kDown, kUpThenZero, kDownUp, kDownThenTop, kUp, kUpThenTop, kUpDown };

constexpr EnvelopeCurve MakeCurve(ShapeKind kind) {
    EnvelopeCurve s{};
    s.length = (kind == kDownUp || kind == kUpDown) ? 64 : 32;
    s.loop = kind == kDownUp || kind == kUp || kind == kUpDown;
    // A shape that does not loop holds its last entry, so that entry is the resting level:
    // kUpThenZero climbs from 1 to 31 and drops to 0, while kDownThenTop falls from 31 to 1 and
    // jumps back to 31.
    for (int i = 0; i < s.length; i++) {
        int v = 0;
        switch (kind) {
        case kDown: v = 31 - i; break;
        case kUpThenZero: v = i < 31 ? i + 1 : 0; break;
        case kDownUp: v = i < 32 ? 31 - i : i - 32; break;
        case kDownThenTop: v = i < 31 ? 31 - i : 31; break;
        case kUp: v = i; break;
        case kUpThenTop: v = i < 31 ? i + 1 : 31; break;
        case kUpDown: v = i < 32 ? i : 63 - i; break;
        }
        s.level[i] = static_cast<uint8_t>(v);
    }
    return s;
}

// Shape 8 repeats the falling ramp that shapes 0-3 and 9 play once.
constexpr EnvelopeCurve MakeRepeating(ShapeKind kind) {
    EnvelopeCurve s = MakeCurve(kind);
    s.loop = true;
    return s;
}

constexpr EnvelopeCurve kShapes[16] = {
    MakeCurve(kDown),       MakeCurve(kDown),       MakeCurve(kDown),        MakeCurve(kDown),
    MakeCurve(kUpThenZero), MakeCurve(kUpThenZero), MakeCurve(kUpThenZero),  MakeCurve(kUpThenZero),
    MakeRepeating(kDown),   MakeCurve(kDown),       MakeCurve(kDownUp),      MakeCurve(kDownThenTop),
    MakeCurve(kUp),         MakeCurve(kUpThenTop),  MakeCurve(kUpDown),      MakeCurve(kUpThenZero),
};

// Adding 1 keeps a written period from being 0. Low 0xFD with high 0 gives 254 units, a tone of
// about 220 Hz at a clock of 1789772.5.
int32_t TonePeriod(uint8_t low, uint8_t high) { return (low + 1 + (high & 0x0F) * 256) << 16; }

// A period from a file: 0 (never written), or whole units up to `max`, so
// that no phase loop runs more than a few times per sample.
int32_t LoadPeriod(int32_t v, int32_t max) {
    if (v <= 0) return 0;
    return Clamp(v, 1 << 16, max);
}

}  // namespace

APU_FME7::APU_FME7() { ResetChip(static_cast<float>(kNtscTiming.cpuClock), 22050); }

void APU_FME7::ResetChip(float clock, int rate) {
    select = 0;
    envLow = envHigh = envLevel = 0;
    envPeriod = envPhase = envPosition = 0;
    envShape = 0;
    noisePeriod = noisePhase = 0;
    // The noise register must not start at 0, because shift and feedback would leave it there and
    // the noise would never change.
    noiseReg = 1;
    noiseFlag = 0xFF;
    std::memset(&channel, 0, sizeof channel);
    std::memcpy(volume, kVolumeTable, sizeof volume);
    ConfigureRate(clock, rate);
}

void APU_FME7::ConfigureRate(float clock, int rate) {
    // Kept for ChannelHz. At this header's default clock and 22050 Hz, cps comes to about 5.07
    // units.
    cpuClock = clock;
    // Periods count in units of 16 CPU cycles.
    cps = static_cast<int32_t>(static_cast<double>(clock) / 16.0 * 65536.0 / ClampSamplingRate(rate));
}

void APU_FME7::WriteRegister(uint16_t addr, uint8_t data) {
    if (addr == 0xC000)
        select = data;
    else if (addr == 0xE000)
        WriteSelected(select, data);
}

void APU_FME7::WriteSelected(int reg, uint8_t data) {
    if (reg <= 5) {
        // Registers 0-5 are low and high halves in pairs, so register 3 is the high half of
        // channel 1. The period is rebuilt after either half, and the phase is left alone so that
        // the tone runs on without a restart.
        Channel& ch = channel[reg >> 1];
        if (reg & 1)
            ch.periodHigh = data;
        else
            ch.periodLow = data;
        ch.period = TonePeriod(ch.periodLow, ch.periodHigh);
    } else if (reg == 6) {
        noisePeriod = ((data & 0x1F) + 1) << 16;
    } else if (reg == 7) {
        // Bits 0-2 switch the tones off and bits 3-5 the noise, so 0x38 leaves three plain tones.
        for (int n = 0; n < 3; n++) {
            channel[n].toneOff = (data >> n) & 1;
            channel[n].noiseOff = (data >> (n + 3)) & 1;
        }
    } else if (reg <= 10) {
        Channel& ch = channel[reg - 8];
        ch.volumeReg = data;
        ch.envelopeMode = data & 0x10;
        // Doubling spreads 16 volumes over 32 table entries. Readers add 1, so volume 15 reaches
        // entry 31 and volume 0 reads entry 1, which is silent.
        ch.volumeIndex = static_cast<uint8_t>((data & 0x0F) * 2);
    } else if (reg <= 12) {
        if (reg == 11)
            envLow = data;
        else
            envHigh = data;
        envPeriod = TonePeriod(envLow, envHigh);
    } else if (reg == 13) {
        // The level stays until the envelope's next step.
        envShape = data & 0x0F;
        // The phase is not reset, so the first step comes when the running count ends.
        envPosition = 0;
    }
}

void APU_FME7::AdvanceShared() {
    // The test also protects the loop below, which could not end if it added a period of 0.
    if (envPeriod > 0) {
        envPhase -= cps;
        if (envPhase < 0) {
            const EnvelopeCurve& shape = kShapes[envShape];
            // Several steps can fall within one sample, about five for a period of one unit at
            // 22050 Hz; only the level after the last one is heard.
            while (envPhase < 0) {
                envPhase += envPeriod;
                if (++envPosition >= shape.length) envPosition = shape.loop ? 0 : shape.length - 1;
            }
            envLevel = shape.level[envPosition];
        }
    }
    if (noisePeriod > 0) {
        noisePhase -= cps;
        while (noisePhase < 0) {
            noisePhase += noisePeriod;
            // True when the two lowest bits differ, so it must be tested before the shift.
            // Starting from 1, the flag flips, the feedback gives 0x28001 and the shift leaves
            // 0x14000.
            if ((noiseReg + 1) & 2) noiseFlag ^= 0xFF;
            // The feedback enters at bits 17 and 15 because the shift then moves it to 16 and 14,
            // keeping the register within 17 bits.
            if (noiseReg & 1) noiseReg ^= 0x28000;
            noiseReg >>= 1;
        }
    }
}

int APU_FME7::RenderSquare(Channel& ch) {
    if (ch.toneOff || ch.period == 0) return 0;
    const int32_t v = volume[ch.envelopeMode ? envLevel : ch.volumeIndex + 1];
    int32_t tone = (ch.step & 1) ? v : -v;
    // The callback begins the next half cycle, with the low bit of step choosing the sign. The
    // wrap of step from 255 to 0 keeps the alternation intact.
    StepWaveform(ch.phase, ch.period, cps, tone, [&ch, v] {
        ch.step++;
        return (ch.step & 1) ? v : -v;
    });
    // Noise adds another full +v or -v, which is why LoadState allows an output of twice 8191.
    if (!ch.noiseOff) tone += noiseFlag ? v : -v;
    return ch.output = tone;
}

int APU_FME7::RenderChannel(int c) {
    if (c >= 0 && c < 3) return RenderSquare(channel[c]);
    if (c == 3) AdvanceShared();
    return 0;
}

int APU_FME7::ChannelHz(int c) {
    if (c < 0 || c >= 3) return 0;
    const Channel& ch = channel[c];
    if (ch.toneOff || ch.period == 0) return 0;
    // Picks the level just as RenderSquare does, so volume 0 and envelope levels 0 and 1 count as
    // silent.
    if (volume[ch.envelopeMode ? envLevel : ch.volumeIndex + 1] == 0) return 0;
    // A square cycle is two periods of 16 CPU cycles per unit.
    return static_cast<int>(static_cast<double>(cpuClock) * 256.0 / (32.0 * (ch.period >> 16)));
}

// -------------------------------------------------------------- save state

void APU_FME7::SaveState(uint8_t* dst) {
    std::memset(dst, 0, kStateBytes);
    dst[0] = select;
    dst[1] = envLow;
    dst[2] = envHigh;
    dst[4] = envLevel;
    Put32(dst + 5, envPeriod);
    Put32(dst + 9, envPhase);
    Put32(dst + 13, envPosition);
    Put32(dst + 17, envShape);
    Put32(dst + 25, noisePeriod);
    Put32(dst + 29, noisePhase);
    Put32(dst + 33, static_cast<int32_t>(noiseReg));
    dst[37] = noiseFlag;
    for (int n = 0; n < 3; n++) {
        uint8_t* p = dst + 41 + 20 * n;
        const Channel& ch = channel[n];
        p[0] = ch.periodLow;
        p[1] = ch.periodHigh;
        p[2] = ch.volumeReg;
        p[3] = ch.toneOff;
        p[4] = ch.envelopeMode;
        p[5] = ch.noiseOff;
        p[6] = ch.step;
        p[7] = ch.volumeIndex;
        Put32(p + 8, ch.period);
        Put32(p + 12, ch.phase);
        Put32(p + 16, ch.output);
    }
    // Only 30 of the 32 entries are stored: 101 + 30 * 4 fills the 221-byte record exactly.
    for (int i = 0; i < 30; i++) Put32(dst + 101 + 4 * i, volume[i]);
}

// Every index is kept inside its table and every period where the renderer
// cannot loop without end. The volume table is the chip's own constant, so
// the copy in the file is not taken.
void APU_FME7::LoadState(const uint8_t* src) {
    select = src[0];
    envLow = src[1];
    envHigh = src[2];
    envLevel = static_cast<uint8_t>(Clamp(src[4], 0, 31));
    envPeriod = LoadPeriod(Get32(src + 5), kMaxPeriod);
    // The period has to be loaded before its phase, which may be at most one period. In the same
    // way the shape comes before the position, since its length, 32 or 64, sets the limit.
    envPhase = Clamp(Get32(src + 9), 0, envPeriod);
    const int32_t shape = Get32(src + 17);
    envShape = (shape < 0 || shape > 15) ? 0 : shape;
    envPosition = Clamp(Get32(src + 13), 0, kShapes[envShape].length - 1);
    noisePeriod = LoadPeriod(Get32(src + 25), kMaxNoisePeriod);
    noisePhase = Clamp(Get32(src + 29), 0, noisePeriod);
    noiseReg = static_cast<uint32_t>(Get32(src + 33)) & 0x1FFFF;
    noiseFlag = src[37] ? 0xFF : 0;
    for (int n = 0; n < 3; n++) {
        const uint8_t* p = src + 41 + 20 * n;
        Channel& ch = channel[n];
        ch.periodLow = p[0];
        ch.periodHigh = p[1];
        ch.volumeReg = p[2];
        ch.toneOff = p[3] & 1;
        ch.envelopeMode = p[4] & 0x10;
        ch.noiseOff = p[5] & 1;
        ch.step = p[6];
        // The limit is 30 rather than 31 because the index is read with 1 added.
        ch.volumeIndex = static_cast<uint8_t>(Clamp(p[7], 0, 30));
        ch.period = LoadPeriod(Get32(p + 8), kMaxPeriod);
        ch.phase = Clamp(Get32(p + 12), 0, ch.period);
        ch.output = Clamp(Get32(p + 16), -2 * 8191, 2 * 8191);
    }
    std::memcpy(volume, kVolumeTable, sizeof volume);
}
