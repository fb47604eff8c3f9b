#pragma once

// One constant record per television system. CPU cycles are always master
// cycles divided by 12, in both systems.
struct NesTiming {
    double baseClock;        // Hz
    double cpuClock;         // Hz
    int scanlinesPerFrame;
    int masterPerLine;       // master cycles per scanline
    int hDraw;               // master cycles of the drawn part
    int hBlank;              // master cycles of the blank part
    int lineRemainder;       // added to the last CPU run of a line (render methods 2-4)
    int masterPerFrame;
    int frameIrqPeriod;      // CPU cycles
    int framesPerSecond;
    double framePeriodMs;
};

inline constexpr NesTiming kNtscTiming = {21477270.0, 1789772.5, 262, 1364, 1024, 340, 4,
                                          357368, 29830, 60, 16.666666};
inline constexpr NesTiming kPalTiming = {26601714.0, 1662607.125, 312, 1278, 960, 318, 2,
                                         398736, 33252, 50, 20.0};
