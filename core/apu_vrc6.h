#pragma once
// The VRC6 cartridge's sound: two pulse channels with eight duty widths and a
// direct ("digitized") mode, and a sawtooth built by an accumulator.
// Registers $9000-$9002 (pulse 1), $A000-$A002 (pulse 2), $B000-$B002
// (sawtooth), as the board hands them over with their canonical addresses.

#include <cstdint>

#include "core/apu_interface.h"

// The chip's fields, in one plain block (see core/snapshot_copier.h).
struct Vrc6State {
    struct Pulse {
        uint8_t reg0;
        uint8_t periodLow;
        uint8_t periodHigh;  // register 2
        uint8_t enable;      // register 2 & 0x80
        uint8_t digitized;   // register 0 & 0x80
        uint8_t volume;      // register 0 & 0x0F
        int32_t phase;
        int32_t period;      // (t + 1) << 16
        int32_t output;
        uint8_t step;        // 0-15
        uint8_t duty;        // register 0 >> 4 & 7: steps 0..duty are high
    };
    struct Sawtooth {
        uint8_t reg0;
        uint8_t periodLow;
        uint8_t periodHigh;
        uint8_t enable;
        int32_t phase;
        int32_t period;
        int32_t output;
        uint8_t step;         // 0-6
        uint8_t accumulator;  // wraps at 8 bits
        uint8_t rate;         // register 0 & 0x3F
    };

    float cpuClock = 1789772.5f;
    int32_t cps = 0;
    Pulse pulse[2] = {};
    Sawtooth saw = {};
};

class APU_VRC6 : public APU_INTERFACE, public Vrc6State {
public:
    static constexpr int kStateBytes = 72;

    APU_VRC6();

    void ResetChip(float cpuClock, int rate) override;
    void ConfigureRate(float cpuClock, int rate) override;
    void WriteRegister(uint16_t addr, uint8_t data) override;
    int RenderChannel(int channel) override;
    int ChannelHz(int channel) override;
    int StateBytes() override { return kStateBytes; }
    void SaveState(uint8_t* dst) override;
    void LoadState(const uint8_t* src) override;

    const Pulse& GetPulse(int n) const { return pulse[n & 1]; }
    const Sawtooth& GetSawtooth() const { return saw; }
    int32_t CyclesPerSample() const { return cps; }

private:
    int RenderPulse(Pulse& p);
    int RenderSawtooth();
};
