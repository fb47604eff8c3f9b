#pragma once
// The FME7's (Sunsoft 5B) sound: three square channels with a shared noise
// generator and a shared envelope, reached through a register select port
// ($C000) and a data port ($E000). Levels follow a 1.5 dB volume table.

#include <cstdint>

#include "core/apu_interface.h"

// The chip's fields, in one plain block (see core/snapshot_copier.h).
struct Fme7State {
    static constexpr int kVolumeSteps = 32;

    struct Channel {
        uint8_t periodLow;
        uint8_t periodHigh;
        uint8_t volumeReg;
        uint8_t toneOff;
        uint8_t envelopeMode;  // volume register & 0x10
        uint8_t noiseOff;
        uint8_t step;
        uint8_t volumeIndex;   // (volume register & 0x0F) x 2
        int32_t period;        // (low + 1 + (high & 0x0F) x 256) << 16
        int32_t phase;
        int32_t output;
    };

    float cpuClock = 1789772.5f;
    int32_t cps = 0;
    uint8_t select = 0;

    uint8_t envLow = 0;
    uint8_t envHigh = 0;
    uint8_t envLevel = 0;     // 0-31
    int32_t envPeriod = 0;    // 0 until written
    int32_t envPhase = 0;
    int32_t envPosition = 0;
    int32_t envShape = 0;

    int32_t noisePeriod = 0;  // 0 until written
    int32_t noisePhase = 0;
    uint32_t noiseReg = 1;    // 17 bits
    uint8_t noiseFlag = 0xFF;

    Channel channel[3] = {};
    int32_t volume[kVolumeSteps] = {};
};

class APU_FME7 : public APU_INTERFACE, public Fme7State {
public:
    static constexpr int kStateBytes = 221;

    APU_FME7();

    void ResetChip(float cpuClock, int rate) override;
    void ConfigureRate(float cpuClock, int rate) override;
    void WriteRegister(uint16_t addr, uint8_t data) override;
    // Channels 0-2 are the squares; channel 3 advances the noise and the
    // envelope for the sample and returns 0 (the mixer calls it first).
    int RenderChannel(int channel) override;
    int ChannelHz(int channel) override;
    int StateBytes() override { return kStateBytes; }
    void SaveState(uint8_t* dst) override;
    void LoadState(const uint8_t* src) override;

    // The volume table: 0 for entries 0 and 1, 8191 for entry 31, each entry
    // down to 2 the one above divided by 1.188502227 (1.5 dB).
    static const int32_t kVolumeTable[kVolumeSteps];

    const Channel& GetChannel(int n) const { return channel[n % 3]; }
    int EnvelopeLevel() const { return envLevel; }
    int EnvelopeShape() const { return envShape; }
    int EnvelopePosition() const { return envPosition; }
    uint32_t NoiseRegister() const { return noiseReg; }

private:
    void WriteSelected(int reg, uint8_t data);
    void AdvanceShared();
    int RenderSquare(Channel& ch);
};
