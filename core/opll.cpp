#include "core/opll.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDbStep = 0.375;  // dB per attenuation unit
constexpr int kMaxAttenuation = 127;
constexpr uint32_t kPhaseMask = 0x3FFFF;
constexpr int kSineShift = 9;       // 18-bit phase to a 512-entry wave
// Wave values in dB units; kNegative marks the negative half-wave and
// kSilent is far enough down that no attenuation brings it back.
constexpr int kNegative = 256;
constexpr int kSilent = 128;

// Twice the chip's frequency multipliers (x0.5 for setting 0).
constexpr int kMultiplier[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
// Key-scale attenuation in dB at block 7 by F-number >> 5.
constexpr int kKeyScaleDb[16] = {0, 18, 24, 27, 30, 32, 33, 35, 36, 37, 38, 39, 39, 40, 41, 42};
// The rhythm noise patterns: +1 full level, -1 full level negated, 0 silent.
constexpr int8_t kNoisePatternA[64] = {
    -1, 1, 0, -1, 1, 0, 0, -1, 1, 0, 0, -1, 1, 0, 0, -1, 1, 0, 0, -1, 1, 0,
    0,  -1, 1, 0, 0, -1, 1, 0, 0, -1, 1, 0, 0, 0, -1, 1, 0, 0, -1, 1, 0, 0,
    -1, 1, 0, 0, -1, 1, 0, 0, -1, 1, 0, 0, -1, 1, 0, 0, -1, 1, 0, 0,
};
constexpr int8_t kNoisePatternB[8] = {-1, 1, -1, 1, 0, 0, 0, 0};
constexpr uint32_t kNoiseLimitA = 2048;
constexpr uint32_t kNoiseLimitB = 4096;

// The tables that depend on nothing: built once per process, on first use,
// by whichever machine comes first (a function-local static is initialised
// exactly once even when two threads reach it together).
struct Tables {
    int16_t dbToLinear[512];   // 0-255 positive, 256-511 the same negated
    int16_t sine[2][512];      // full wave, half wave; in dB units
    int16_t attackCurve[128];  // attenuation during attack by phase >> 15
    int16_t vibrato[256];      // phase-step factor x 256
    int16_t tremolo[256];      // extra attenuation
    int16_t noiseA[64];        // the noise patterns in dB form
    int16_t noiseB[8];
};

int16_t PatternDb(int8_t v) { return static_cast<int16_t>(v > 0 ? 0 : (v < 0 ? kNegative : kSilent)); }

Tables BuildTables() {
    Tables t{};
    for (int i = 0; i < 256; i++) {
        const int v = i < 128 ? static_cast<int>(1023.0 * std::pow(10.0, -kDbStep * i / 20.0)) : 0;
        t.dbToLinear[i] = static_cast<int16_t>(v);
        t.dbToLinear[i + 256] = static_cast<int16_t>(-v);
    }
    for (int i = 0; i <= 128; i++) {
        const double s = std::sin(2.0 * kPi * i / 512.0);
        int v = kMaxAttenuation;
        if (s > 0) {
            const double db = -20.0 * std::log10(s) / kDbStep;
            v = db < kMaxAttenuation ? static_cast<int>(db) : kMaxAttenuation;
        }
        t.sine[0][i] = static_cast<int16_t>(v);
        t.sine[0][256 - i] = static_cast<int16_t>(v);
    }
    for (int i = 0; i < 256; i++) {
        t.sine[0][256 + i] = static_cast<int16_t>(t.sine[0][i] + kNegative);
        t.sine[1][i] = t.sine[0][i];
        t.sine[1][256 + i] = kSilent;
    }
    t.attackCurve[0] = 128;
    for (int i = 1; i < 128; i++) {
        const int v = static_cast<int>(127.0 - 128.0 * std::log(i) / std::log(128.0));
        t.attackCurve[i] = static_cast<int16_t>(v < 0 ? 0 : v);
    }
    for (int i = 0; i < 256; i++) {
        const double s = std::sin(2.0 * kPi * i / 256.0);
        t.vibrato[i] = static_cast<int16_t>(std::lround(256.0 * std::pow(2.0, 13.75 * s / 1200.0)));
        t.tremolo[i] = static_cast<int16_t>((1.0 + s) * 6.4);
    }
    for (int i = 0; i < 64; i++) t.noiseA[i] = PatternDb(kNoisePatternA[i]);
    for (int i = 0; i < 8; i++) t.noiseB[i] = PatternDb(kNoisePatternB[i]);
    return t;
}

const Tables& GetTables() {
    static const Tables tables = BuildTables();
    return tables;
}

// Key-scale attenuation in 0.375 dB units.
int KeyScale(int fnum, int block, int ksl) {
    if (ksl == 0) return 0;
    const int k = kKeyScaleDb[fnum >> 5] - 6 * (7 - block);
    if (k <= 0) return 0;
    return static_cast<int>((k >> (3 - ksl)) / kDbStep);
}

}  // namespace

const uint8_t OpllCore::kVrc7Patches[kPatches][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x33, 0x01, 0x09, 0x0E, 0x94, 0x90, 0x40, 0x01},
    {0x13, 0x41, 0x0F, 0x0D, 0xCE, 0xD3, 0x43, 0x13},
    {0x01, 0x12, 0x1B, 0x06, 0xFF, 0xD2, 0x00, 0x32},
    {0x61, 0x61, 0x1B, 0x07, 0xAF, 0x63, 0x20, 0x28},
    {0x22, 0x21, 0x1E, 0x06, 0xF0, 0x76, 0x08, 0x28},
    {0x66, 0x21, 0x15, 0x00, 0x93, 0x94, 0x20, 0xF8},
    {0x21, 0x61, 0x1C, 0x07, 0x82, 0x81, 0x10, 0x17},
    {0x23, 0x21, 0x20, 0x1F, 0xC0, 0x71, 0x07, 0x47},
    {0x25, 0x31, 0x26, 0x05, 0x64, 0x41, 0x18, 0xF8},
    {0x17, 0x21, 0x28, 0x07, 0xFF, 0x83, 0x02, 0xF8},
    {0x97, 0x81, 0x25, 0x07, 0xCF, 0xC8, 0x02, 0x14},
    {0x21, 0x21, 0x54, 0x0F, 0x80, 0x7F, 0x07, 0x07},
    {0x01, 0x01, 0x56, 0x03, 0xD3, 0xB2, 0x43, 0x58},
    {0x31, 0x21, 0x0C, 0x03, 0x82, 0xC0, 0x40, 0x07},
    {0x21, 0x01, 0x0C, 0x03, 0xD4, 0xD3, 0x40, 0x84},
    {0x04, 0x21, 0x28, 0x00, 0xDF, 0xF8, 0xFF, 0xF8},  // bass drum
    {0x23, 0x22, 0x00, 0x00, 0xA8, 0xF8, 0xF8, 0xF8},  // hi-hat / snare
    {0x25, 0x18, 0x00, 0x00, 0xF8, 0xA9, 0xF8, 0x55},  // tom / top cymbal
};

OpllCore::OpllCore() {
    GetTables();
    SetRate(3579545.0, 22050);
    Reset();
}

void OpllCore::SetRate(double clock, int rate) {
    if (rate <= 0) rate = 22050;
    stepScale = clock / 72.0 / rate;
    vibratoStep = static_cast<uint32_t>(std::lround(6.4 * 65536.0 / rate));
    tremoloStep = static_cast<uint32_t>(std::lround(3.7 * 65536.0 / rate));
    for (int r = 0; r < 16; r++) {
        for (int k = 0; k < 16; k++) {
            if (r == 0) {
                attackSteps[r][k] = decaySteps[r][k] = 0;
                continue;
            }
            int shift = r + k / 4 + 1;
            if (shift > 16) shift = 16;
            attackSteps[r][k] = r == 15 ? kEnvelopeEnd
                                        : static_cast<uint32_t>(std::lround(
                                              clock * ((3 * ((k & 3) + 4)) << shift) / 72.0 / rate));
            shift = r + k / 4 - 1;
            if (shift > 14) shift = 14;
            decaySteps[r][k] =
                static_cast<uint32_t>(std::lround(clock * (((k & 3) + 4) << shift) / 72.0 / rate));
        }
    }
    // Phase and envelope steps follow the new rate at once.
    for (int ch = 0; ch < kChannels; ch++) RefreshChannel(ch);
}

void OpllCore::Reset() {
    std::memset(regs, 0, sizeof regs);
    std::memset(slot, 0, sizeof slot);
    for (Slot& sl : slot) {
        sl.envState = kFinished;
        sl.envPhase = kEnvelopeEnd;
    }
    vibratoPhase = tremoloPhase = 0;
    vibratoValue = 256;
    tremoloValue = 0;
    noise = 0xFFFF;
    noisePhaseA = noisePhaseB = 0;
    noisePosA = noisePosB = 0;
    channelMask = 0x1FF;
    masterVolume = 32;
    for (int ch = 0; ch < kChannels; ch++) RefreshChannel(ch);
}

// ------------------------------------------------------------- parameters

void OpllCore::RefreshChannel(int ch) {
    RefreshSlot(ch * 2);
    RefreshSlot(ch * 2 + 1);
}

// Takes the slot's instrument, pitch and levels from the registers.
void OpllCore::RefreshSlot(int s) {
    Slot& sl = slot[s];
    const int ch = s >> 1;
    const bool carrier = (s & 1) != 0;
    const bool rhythm = RhythmMode() && ch >= 6;
    const int instrument = rhythm ? 16 + (ch - 6) : regs[0x30 + ch] >> 4;
    const uint8_t* p = instrument == 0 ? regs : kVrc7Patches[instrument];

    const uint8_t flags = p[carrier ? 1 : 0];
    sl.am = flags >> 7;
    sl.vib = (flags >> 6) & 1;
    sl.egType = (flags >> 5) & 1;
    sl.ksr = (flags >> 4) & 1;
    sl.mult = flags & 15;
    sl.ksl = (carrier ? p[3] : p[2]) >> 6;
    sl.halfWave = (p[3] >> (carrier ? 4 : 3)) & 1;
    sl.feedback = carrier ? 0 : p[3] & 7;
    sl.attack = p[carrier ? 5 : 4] >> 4;
    sl.decay = p[carrier ? 5 : 4] & 15;
    sl.sustainLevel = p[carrier ? 7 : 6] >> 4;
    sl.release = p[carrier ? 7 : 6] & 15;

    // Carriers take the channel's volume (3 dB steps); in rhythm mode the
    // hi-hat and tom, played by modulator slots, take theirs from the high
    // nibbles of $37 and $38.
    const uint8_t volumeReg = regs[0x30 + ch];
    if (carrier)
        sl.totalLevel = (volumeReg & 15) * 8;
    else if (rhythm && ch >= 7)
        sl.totalLevel = (volumeReg >> 4) * 8;
    else
        sl.totalLevel = (p[2] & 0x3F) * 2;
    sl.releases = carrier || (rhythm && ch >= 7);

    const int fnum = regs[0x10 + ch] | (regs[0x20 + ch] & 1) << 8;
    const int block = (regs[0x20 + ch] >> 1) & 7;
    const int keyCode = block << 1 | fnum >> 8;
    sl.rateScale = static_cast<uint8_t>(sl.ksr ? keyCode : keyCode >> 2);
    sl.levelScale = sl.totalLevel + KeyScale(fnum, block, sl.ksl);
    sl.phaseStep = static_cast<uint32_t>(
        std::lround(static_cast<double>((kMultiplier[sl.mult] * fnum << block) >> 2) * stepScale));
    SetEnvelopeStep(sl);
}

// The step of the slot's current envelope state.
void OpllCore::SetEnvelopeStep(Slot& sl) const {
    const int k = sl.rateScale;
    switch (sl.envState) {
    case kAttack: sl.envStep = attackSteps[sl.attack][k]; break;
    case kDecay: sl.envStep = decaySteps[sl.decay][k]; break;
    case kSustain: sl.envStep = decaySteps[sl.release][k]; break;
    case kRelease: {
        // The channel's sustain flag releases slowly; otherwise a sustained
        // instrument releases at its own rate and a percussive one at 7.
        const int ch = static_cast<int>(&sl - slot) >> 1;
        int rate = sl.egType ? sl.release : 7;
        if (regs[0x20 + ch] & 0x20) rate = 5;
        sl.envStep = decaySteps[rate][k];
        break;
    }
    default: sl.envStep = 0; break;
    }
}

// ------------------------------------------------------------------- keys

void OpllCore::KeyOn(Slot& sl) {
    sl.envState = kAttack;
    sl.envPhase = 0;
    sl.phase = 0;
    SetEnvelopeStep(sl);
}

void OpllCore::KeyOff(Slot& sl) {
    if (!sl.releases || sl.envState == kFinished || sl.envState == kRelease) return;
    // An attacking slot releases from the level it has reached.
    if (sl.envState == kAttack) {
        const int level = GetTables().attackCurve[sl.envPhase >> 15];
        sl.envPhase = static_cast<uint32_t>(level < kMaxAttenuation ? level : kMaxAttenuation) << 15;
    }
    sl.envState = kRelease;
    SetEnvelopeStep(sl);
}

void OpllCore::SetKeyFlag(int s, uint8_t flag, bool on) {
    Slot& sl = slot[s];
    const uint8_t before = sl.keyFlags;
    sl.keyFlags = on ? (before | flag) : (before & ~flag);
    if (!before && sl.keyFlags)
        KeyOn(sl);
    else if (before && !sl.keyFlags)
        KeyOff(sl);
}

// -------------------------------------------------------------- registers

void OpllCore::WriteRegister(int index, uint8_t data) {
    index &= 63;
    if (index >= 0x39) return;
    const uint8_t old = regs[index];
    regs[index] = data;
    if (index < 0x08) {
        for (int ch = 0; ch < kChannels; ch++)
            if ((regs[0x30 + ch] >> 4) == 0) RefreshChannel(ch);
    } else if (index == 0x0E) {
        const bool wasRhythm = (old & 0x20) != 0;
        if (wasRhythm != RhythmMode())
            for (int ch = 6; ch < kChannels; ch++) RefreshChannel(ch);
        const bool on = RhythmMode();
        SetKeyFlag(12, 2, on && (data & 0x10));  // bass drum: both slots
        SetKeyFlag(13, 2, on && (data & 0x10));
        SetKeyFlag(14, 2, on && (data & 0x01));  // hi-hat
        SetKeyFlag(15, 2, on && (data & 0x08));  // snare
        SetKeyFlag(16, 2, on && (data & 0x04));  // tom
        SetKeyFlag(17, 2, on && (data & 0x02));  // top cymbal
    } else if (index >= 0x10 && index <= 0x18) {
        RefreshChannel(index - 0x10);
    } else if (index >= 0x20 && index <= 0x28) {
        const int ch = index - 0x20;
        RefreshChannel(ch);
        const bool key = (data & 0x10) != 0;
        SetKeyFlag(ch * 2, 1, key);
        SetKeyFlag(ch * 2 + 1, 1, key);
    } else if (index >= 0x30 && index <= 0x38) {
        RefreshChannel(index - 0x30);
    }
}

// ---------------------------------------------------------------- samples

void OpllCore::UpdateSlot(Slot& sl) {
    uint32_t step = sl.phaseStep;
    if (sl.vib) step = static_cast<uint32_t>((uint64_t{step} * static_cast<uint32_t>(vibratoValue)) >> 8);
    sl.phase = (sl.phase + step) & kPhaseMask;

    switch (sl.envState) {
    case kAttack:
        sl.envPhase += sl.envStep;
        if (sl.envPhase >= kEnvelopeEnd) {
            sl.envPhase = 0;
            sl.envState = kDecay;
            SetEnvelopeStep(sl);
        }
        break;
    case kDecay: {
        const uint32_t level = sl.sustainLevel == 15 ? kEnvelopeEnd : sl.sustainLevel * 0x40000u;
        sl.envPhase += sl.envStep;
        if (sl.envPhase >= level) {
            sl.envPhase = level;
            sl.envState = sl.egType ? kSustainHold : kSustain;
            SetEnvelopeStep(sl);
        }
        break;
    }
    case kSustainHold:
        if (!sl.egType) {
            sl.envState = kSustain;
            SetEnvelopeStep(sl);
        }
        break;
    case kSustain:
    case kRelease:
        sl.envPhase += sl.envStep;
        if (sl.envPhase >= kEnvelopeEnd) {
            sl.envPhase = kEnvelopeEnd;
            sl.envState = kFinished;
            sl.envStep = 0;
        }
        break;
    default: break;
    }
}

int OpllCore::Attenuation(const Slot& sl) const {
    int env;
    if (sl.envState == kFinished)
        env = kMaxAttenuation;
    else if (sl.envState == kAttack)
        env = GetTables().attackCurve[sl.envPhase >> 15];
    else
        env = static_cast<int>(sl.envPhase >> 15);
    int att = env + sl.levelScale + (sl.am ? tremoloValue : 0);
    return att > kMaxAttenuation ? kMaxAttenuation : att;
}

// The slot's output for a wave entry (dB units, kNegative flagged).
int OpllCore::SlotOutput(int wave, int att) {
    if (att >= kMaxAttenuation) return 0;
    return GetTables().dbToLinear[wave + att];
}

int OpllCore::MelodyChannel(int ch) {
    const Tables& t = GetTables();
    Slot& mod = slot[ch * 2];
    Slot& car = slot[ch * 2 + 1];
    // Full modulator output moves the carrier's phase by two wave cycles;
    // feedback 7 does the same to the modulator itself, each step below
    // half as much.
    const int feedback = mod.feedback ? (mod.out[0] + mod.out[1]) >> (8 - mod.feedback) : 0;
    const int modIndex = static_cast<int>((mod.phase >> kSineShift) + feedback) & 511;
    const int m = SlotOutput(t.sine[mod.halfWave][modIndex], Attenuation(mod));
    mod.out[1] = mod.out[0];
    mod.out[0] = m;
    const int carIndex = static_cast<int>((car.phase >> kSineShift) + m) & 511;
    const int c = SlotOutput(t.sine[car.halfWave][carIndex], Attenuation(car));
    car.out[1] = car.out[0];
    car.out[0] = c;
    return c;
}

int OpllCore::CalcSample() {
    const Tables& t = GetTables();
    vibratoPhase = (vibratoPhase + vibratoStep) & 0xFFFF;
    tremoloPhase = (tremoloPhase + tremoloStep) & 0xFFFF;
    vibratoValue = t.vibrato[vibratoPhase >> 8];
    tremoloValue = t.tremolo[tremoloPhase >> 8];

    noise = ((noise >> 15) ^ ((noise >> 12) & 1)) | ((noise & 0x7FFF) << 1);
    const bool noiseBit = (noise & 1) != 0;
    // The metallic patterns of the hi-hat and the top cymbal run at the
    // pitch of their slots.
    noisePhaseA += slot[14].phaseStep;
    noisePosA = static_cast<uint8_t>((noisePosA + noisePhaseA / kNoiseLimitA) & 63);
    noisePhaseA %= kNoiseLimitA;
    noisePhaseB += slot[17].phaseStep;
    noisePosB = static_cast<uint8_t>((noisePosB + noisePhaseB / kNoiseLimitB) & 7);
    noisePhaseB %= kNoiseLimitB;

    for (Slot& sl : slot) UpdateSlot(sl);

    const bool rhythm = RhythmMode();
    const int melodyChannels = rhythm ? 6 : kChannels;
    int32_t melody = 0;
    for (int ch = 0; ch < melodyChannels; ch++)
        if (channelMask & (1u << ch)) melody += MelodyChannel(ch);

    int32_t drums = 0;
    if (rhythm) {
        drums += MelodyChannel(6);  // bass drum
        // A noise bit of 1 turns the wave over: the snare is a tone ringing
        // with noise, the hi-hat a metallic pattern with noise.
        auto flip = [noiseBit](int wave) { return (noiseBit && wave != kSilent) ? wave ^ kNegative : wave; };
        const Slot& hh = slot[14];
        drums += SlotOutput(flip(t.noiseA[noisePosA]), Attenuation(hh));
        const Slot& sd = slot[15];
        drums += SlotOutput(flip(t.sine[sd.halfWave][(sd.phase >> kSineShift) & 511]), Attenuation(sd));
        const Slot& tom = slot[16];
        drums += SlotOutput(t.sine[tom.halfWave][(tom.phase >> kSineShift) & 511], Attenuation(tom));
        const Slot& cym = slot[17];
        drums += SlotOutput(t.noiseB[noisePosB], Attenuation(cym));
    }

    int32_t out = ((drums >> 1) + (melody >> 2)) * masterVolume;
    if (out > 131071) out = 131071;
    if (out < -131072) out = -131072;
    return out >> 2;
}
