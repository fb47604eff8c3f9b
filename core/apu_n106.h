#pragma once
// The N106 (Namco 163) sound: up to eight wavetable channels reading 4-bit
// samples from 128 bytes of sound RAM, which also holds the channels'
// registers ($40-$7F). The CPU reaches the RAM through an address port
// ($F800, with auto-increment) and a data port ($4800). The fewer channels
// are active, the more often each is updated.

#include <cstdint>

#include "core/apu_interface.h"

// The chip's fields, in one plain block (see core/snapshot_copier.h).
struct N106State {
    static constexpr int kChannels = 8;
    static constexpr int kSamples = 256;

    struct Channel {
        int32_t phase;
        uint32_t frequency;    // 18 bits
        uint32_t position;     // nibble index << 18
        uint32_t waveLength;   // nibbles << 18
        int32_t output;
        uint8_t waveAddress;   // in nibbles
        uint8_t changed;       // the volume was written since the last output
        uint8_t volume;        // 0-15
        uint8_t lengthCode;    // 0-7: the wave is 4 x (8 - code) nibbles
    };

    float cpuClock = 1789772.5f;
    uint32_t cps = 0;
    uint8_t autoIncrement = 0;
    uint8_t address = 0;
    int activeChannels = 8;
    Channel channel[kChannels] = {};
    uint8_t samples[kSamples] = {};  // the sound RAM, low nibble first
};

class APU_N106 : public APU_INTERFACE, public N106State {
public:
    static constexpr int kStateBytes = 451;
    static constexpr uint32_t kUpdateUnits = 1u << 20;  // phase per channel update
    static constexpr int kPositionShift = 18;           // position units per nibble

    APU_N106();

    void ResetChip(float cpuClock, int rate) override;
    void ConfigureRate(float cpuClock, int rate) override;
    void WriteRegister(uint16_t addr, uint8_t data) override;
    int RenderChannel(int channel) override;
    // The replay of a CPU read of $4800 (address 0): moves the address on
    // when auto-increment is set.
    uint8_t ReadRegister(uint16_t addr) override;
    int ChannelHz(int channel) override;
    int StateBytes() override { return kStateBytes; }
    void SaveState(uint8_t* dst) override;
    void LoadState(const uint8_t* src) override;

    const Channel& GetChannel(int n) const { return channel[n & 7]; }
    int ActiveChannels() const { return activeChannels; }
    uint8_t Address() const { return address; }
    uint8_t Sample(int i) const { return samples[i & 0xFF]; }
    uint32_t CyclesPerSample() const { return cps; }

private:
    int RenderOne(Channel& ch);
};
