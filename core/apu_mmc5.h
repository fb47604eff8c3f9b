#pragma once
// The MMC5's sound: two pulse channels like the console's (without sweep)
// and an 8-bit PCM value, registers $5000-$5015. Its length counters are
// also kept on the CPU side, where $5015 reads them back at once.

#include <cstdint>

#include "core/apu_interface.h"

// The chip's fields, in one plain block (see core/snapshot_copier.h).
struct Mmc5State {
    struct Pulse {
        uint8_t reg[4];
        uint8_t enable;
        int32_t length;       // in fifths of a sample
        int32_t phase;
        int32_t period;       // (t + 1) << 16, t 11 bits
        int32_t output;
        uint8_t constant;     // register 0 & 0x10
        uint8_t halt;         // register 0 & 0x20
        uint8_t volume;       // register 0 & 0x0F
        uint8_t envCount;     // 0-15, counting up
        int32_t envPhase;
        int32_t envPeriod;
        int32_t step;         // 0-15
        int32_t duty;         // 2, 4, 8 or 12
    };
    struct CpuPulse {
        uint8_t reg[4];
        uint8_t enable;
        uint8_t halt;
        int32_t length;
    };

    float cpuClock = 1789772.5f;
    int32_t cps = 0;
    // Envelope periods and length loads in the renderer's units, built from
    // the sample rate; each chip keeps its own so that machines running at
    // different rates never share them.
    int32_t envPeriodTable[16] = {};
    int32_t lengthTable[32] = {};

    uint8_t reg5010 = 0;
    uint8_t pcm = 0;
    uint8_t reg5015 = 0;
    Pulse pulse[2] = {};

    uint8_t cpuReg5015 = 0;
    CpuPulse cpuPulse[2] = {};
    int32_t cpuCounter = 0;
};

class APU_MMC5 : public APU_INTERFACE, public Mmc5State {
public:
    static constexpr int kStateBytes = 116;
    static constexpr int kFrameCycles = 18642;  // CPU cycles per length clock

    APU_MMC5();

    void ResetChip(float cpuClock, int rate) override;
    void ConfigureRate(float cpuClock, int rate) override;
    void WriteRegister(uint16_t addr, uint8_t data) override;
    int RenderChannel(int channel) override;
    int AdvanceCpuTime(int cycles) override;
    int ChannelHz(int channel) override;
    int StateBytes() override { return kStateBytes; }
    void SaveState(uint8_t* dst) override;
    void LoadState(const uint8_t* src) override;

    // The CPU side, called by the sound unit at the moment of the access.
    void CpuWrite(uint16_t addr, uint8_t data);
    uint8_t CpuRead(uint16_t addr);

    const Pulse& GetPulse(int n) const { return pulse[n & 1]; }
    const CpuPulse& GetCpuPulse(int n) const { return cpuPulse[n & 1]; }
    uint8_t Pcm() const { return pcm; }

private:
    int RenderPulse(Pulse& p);
};
