#pragma once
// The console's own sound hardware: two rectangles, a triangle, the noise
// channel and the DMC, with the frame sequencer and its two interrupts.
//
// It has two halves that see the same register writes at different times.
// The CPU side (CpuWrite, CpuRead, AdvanceCpuTime) is written at the moment
// of each CPU write and keeps what the CPU can observe: the length counters
// behind $4015, the frame sequencer with the frame interrupt, and the DMC
// byte timer with the DMC interrupt. The render side (WriteRegister,
// RenderChannel) sees the write when the renderer replays it at its stamped
// time and produces the samples. The frame sequencer reaches the render side
// as writes to the pseudo-register $4018 (data = step), which travel through
// the bus and the write queue like any other write.

#include <cstdint>
#include <string>

#include "core/apu_interface.h"

class NES;

// Optional custom waveforms for the rectangles and the triangle, read from a
// text file at every chip reset.
struct ToneData {
    static constexpr int kTones = 16;
    static constexpr int kSteps = 32;
    // Tone values are kept within this range so that the sample arithmetic
    // cannot overflow whatever the file holds.
    static constexpr int32_t kMaxValue = 32767;

    int32_t tone[kTones][kSteps];
    uint8_t valid[kTones];
    // Stored tone number + 1; 0 means none.
    uint8_t rect1[4];  // by duty index (register 0 >> 6)
    uint8_t rect2[4];
    uint8_t triangle;

    ToneData() { Clear(); }
    void Clear();
    // Applies one line of a tone file (without its line end).
    void ParseLine(const char* line);
    // Reads a whole tone file; false (and nothing changed) when it cannot be
    // opened.
    bool LoadFile(const std::string& path);
};

// The frame-sequencer fields that the "REG DATA" save-state block carries.
struct ApuFrameSequencer {
    uint8_t reg4017 = 0xC0;
    uint8_t frameFlag = 0;
    uint8_t step = 0;
    uint8_t fiveStep = 0;  // 1 = five-step mode
    int32_t counter = 0;   // half CPU cycles to the next step
};

// The channels' fields, in one plain block (see core/snapshot_copier.h).
struct ApuInternalState {
    struct Rectangle {
        uint8_t reg[4];
        uint8_t enable;
        uint8_t halt;
        uint8_t volume;
        uint8_t id;         // 0 rectangle 1, 0xFF rectangle 2
        int32_t phase;      // 16.16 CPU cycles to the next sequence step
        int32_t freq;       // the 11-bit period t
        int32_t sweepLimit; // highest t that sounds while not negating
        int32_t step;
        int32_t duty;       // steps below it are high
        int32_t length;
        int32_t level;      // volume x 256
        uint8_t constant;
        uint8_t envPeriod;
        uint8_t envDivider;
        int32_t envLevel;
        uint8_t sweepEnable;
        uint8_t sweepNegate;
        uint8_t sweepShift;
        uint8_t sweepPeriod;
        uint8_t sweepDivider;
        uint8_t cpuReg[4];
        uint8_t cpuEnable;
        uint8_t cpuHalt;
        int32_t cpuLength;
    };

    struct Triangle {
        uint8_t reg[4];
        uint8_t enable;
        uint8_t control;
        uint8_t reloadFlag;
        int32_t phase;
        int32_t period;  // (t + 1) << 16
        int32_t length;
        int32_t linear;
        int32_t step;
        int32_t outputLevel;
        uint8_t cpuReg[4];
        uint8_t cpuEnable;
        uint8_t cpuControl;
        uint8_t cpuReloadFlag;
        int32_t cpuLength;
        int32_t cpuLinear;
    };

    struct Noise {
        uint8_t reg[4];
        uint8_t enable;
        uint8_t halt;
        uint8_t volume;
        uint8_t tapMask;   // 2, or 64 in short mode
        int32_t shiftReg;  // 15 bits
        int32_t phase;
        int32_t period;    // CPU cycles << 16
        int32_t length;
        int32_t level;     // x 256
        int32_t lastOutput;
        uint8_t constant;
        uint8_t envPeriod;
        uint8_t envDivider;
        int32_t envLevel;
        uint8_t cpuReg[4];
        uint8_t cpuEnable;
        uint8_t cpuHalt;
        int32_t cpuLength;
    };

    struct Dmc {
        uint8_t reg[4];
        uint8_t enable;
        uint8_t loop;
        uint8_t curByte;
        uint8_t dac;        // 0-63: upper six bits of the 7-bit output
        int32_t period;     // CPU cycles << 16
        int32_t phase;
        int32_t output;     // x 256
        uint16_t address;
        uint16_t startAddress;
        int32_t bitsLeft;
        int32_t initialBits;
        int32_t rawOutput;
        int32_t slewOutput;
        uint8_t cpuEnable;
        uint8_t cpuLoop;
        uint8_t irqEnable;
        uint8_t irqFlag;
        int32_t byteTimer;
        int32_t bytePeriod;  // DMC period x 8
        int32_t bytesLeft;
        int32_t initialBytes;
    };

    NES* nes = nullptr;
    float cpuClock = 1789772.5f;
    int rate = 22050;
    int32_t cps = 0;  // CPU cycles per output sample, 16.16

    uint8_t reg4015 = 0;     // render side
    uint8_t cpuReg4015 = 0;  // CPU side
    int32_t frameCounter = 0;
    int32_t frameStep = 0;
    int32_t fiveStep = 0;
    uint8_t reg4017 = 0xC0;
    uint8_t frameFlag = 0;

    Rectangle rect[2] = {};
    Triangle tri = {};
    Noise noise = {};
    Dmc dmc = {};

    ToneData tones;
};

class APU_INTERNAL : public APU_INTERFACE, public ApuInternalState {
public:
    static constexpr int kStateBytes = 316;
    static constexpr int kStepHalfCycles = 14915;  // one step of the 240 Hz sequence

    // Starts in the reset state, silent, before the machine's first reset.
    explicit APU_INTERNAL(NES* owner);

    // APU_INTERFACE
    void ResetChip(float cpuClock, int rate) override;
    void ConfigureRate(float cpuClock, int rate) override;
    void WriteRegister(uint16_t addr, uint8_t data) override;
    int RenderChannel(int channel) override;
    uint8_t ReadRegister(uint16_t addr) override;
    int AdvanceCpuTime(int cycles) override;
    int ChannelHz(int channel) override;
    int StateBytes() override { return kStateBytes; }
    void SaveState(uint8_t* dst) override;
    void LoadState(const uint8_t* src) override;

    // One output sample of the five channels, each times its mixer weight:
    // the same as summing RenderChannel(0..4) * weight[0..4], without the
    // per-channel dispatch.
    int64_t MixSample(const int32_t weight[5]);

    // The CPU-side write and read, called by the sound unit's Write and Read.
    void CpuWrite(uint16_t addr, uint8_t data);
    uint8_t CpuRead(uint16_t addr);

    ApuFrameSequencer GetFrameSequencer() const;
    // Values out of range are brought into range.
    void SetFrameSequencer(const ApuFrameSequencer& seq);

    // Reloaded from the game's tone file at every reset.
    ToneData& Tones() { return tones; }
    int32_t CyclesPerSample() const { return cps; }

    // Read-only views for tests and tools.
    const Rectangle& Rect(int n) const { return rect[n & 1]; }
    const Triangle& Tri() const { return tri; }
    const Noise& Noi() const { return noise; }
    const Dmc& DmcChannel() const { return dmc; }

private:
    void ClearChannels();
    void LoadToneFile();

    void FrameStep();
    void CpuClockCounters(int step);
    void RenderClockCounters(int step);
    void RaiseIrq(uint8_t mask);
    void ClearIrq(uint8_t mask);
    bool IsPal() const;

    void WriteRectangle(Rectangle& ch, int reg, uint8_t data);
    void CpuWriteRectangle(Rectangle& ch, int reg, uint8_t data, uint8_t bit);
    void ClockEnvelope(uint8_t& divider, int32_t& envLevel, int32_t& level, uint8_t period,
                       uint8_t halt, uint8_t constant);
    void ClockSweep(Rectangle& ch);
    int RenderRectangle(Rectangle& ch, const uint8_t* toneSel);
    int RenderTriangle();
    int RenderNoise();
    int RenderDmc();
    int RectangleHz(const Rectangle& ch) const;

};
