#pragma once
// Small helpers shared by the sound chips: the little-endian fields of their
// save-state records, range clamps, and the length-counter table that the
// console's channels and the MMC5 pulses share.

#include <cstdint>
#include <cstring>

namespace apu_util {

inline void Put32(uint8_t* p, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

inline void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline int32_t Get32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A double as its eight IEEE 754 bytes, least significant first.
inline void PutDouble(uint8_t* p, double v) {
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    for (int i = 0; i < 8; i++) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

inline double GetDouble(const uint8_t* p) {
    uint64_t u = 0;
    for (int i = 7; i >= 0; i--) u = (u << 8) | p[i];
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A double from a file brought into lo..hi; NaN becomes lo.
inline double ClampDouble(double v, double lo, double hi) {
    if (!(v >= lo)) return lo;
    return v > hi ? hi : v;
}

// Length-counter loads by register 3 >> 3 (the console's channels load twice
// the value). Index 4 loads 20, as the console does (19 there was a plainly
// wrong value that cut that note short).
constexpr int32_t kLengthTable[32] = {5,  127, 10, 1,  20, 2,  40, 3,  80, 4,  30,
                                      5,  7,   6,  13, 7,  6,  8,  12, 9,  24, 10,
                                      48, 11,  96, 12, 36, 13, 8,  14, 16, 15};

// Steps of 16 that are high, by register 0 >> 6 (the console's rectangles
// and the MMC5 pulses).
constexpr int32_t kDutyTable[4] = {2, 4, 8, 12};

// Advances a waveform whose 16.16 phase falls by `step` each output sample:
// every time the phase drops below 0 the period is added and `advance()`
// moves the waveform on and returns its new value. With one advance the
// result is that value; with several (a period at most the step) their
// integer average. Returns false, leaving `out` alone, when the phase did
// not cross 0 this sample. The period must be positive.
template <class Advance>
inline bool StepWaveform(int32_t& phase, int32_t period, int32_t step, int32_t& out,
                         Advance advance) {
    phase -= step;
    if (phase >= 0) return false;
    int64_t sum = 0;
    int32_t n = 0;
    do {
        phase += period;
        sum += advance();
        n++;
    } while (phase < 0);
    out = static_cast<int32_t>(sum / n);
    return true;
}

}  // namespace apu_util
