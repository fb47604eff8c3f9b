#pragma once
// The Disk System's sound: one channel playing a 64-step wave of 6-bit
// samples, with a frequency modulator stepping through a 64-entry table, a
// volume envelope and a modulation-depth envelope ($4040-$408A).
//
// The chip keeps two copies of its state: the render copy, which receives
// the queued writes at render time and makes the sound (its timers count
// output samples), and the CPU copy, which takes each write at once and
// answers the CPU's reads (its timers count CPU cycles). One write routine
// serves both.

#include <cstdint>

#include "core/apu_interface.h"

// The chip's fields, in one plain block (see core/snapshot_copier.h).
struct FdsState {
    struct Record {
        uint8_t reg[128];        // last value written to each of $4040-$40BF
        uint8_t volMode;         // $4080 >> 6: 0 down, 1 up, 2-3 no envelope
        uint8_t volGain;         // 0-63
        uint8_t volSpeed;
        double volTimer;
        uint8_t modMode;
        uint8_t modGain;
        uint8_t modSpeed;
        double modEnvTimer;
        uint8_t envEnabled;      // $4083 bit 6 clear
        uint8_t masterSpeed;     // $408A
        uint8_t waveWrite;       // $4089 & 0x80
        int32_t masterVolume;    // 30, 20, 15 or 12
        int32_t wave[64];        // 32 - (written value & 0x3F)
        uint8_t soundEnabled;    // $4083 bit 7 clear
        int32_t frequency;       // 12 bits
        int32_t position;        // wave position, sample rate x 64 per cycle
        uint8_t modTable[64];    // 0-7
        uint8_t modEnabled;      // $4087 bit 7 clear
        int32_t modFrequency;    // 12 bits
        int32_t modPosition;     // 0-63
        double modTimer;
        int32_t bias;            // -64..63
        int32_t latchedVolume;   // 0-32, taken at the start of each wave cycle
        int32_t frequencyOut;    // 256 x Hz while a volume is latched
        int32_t output;
    };

    int32_t rate = 22050;
    int32_t previous = 0;  // the smoothing filter's last output
    Record render = {};
    Record cpu = {};
};

class APU_FDS : public APU_INTERFACE, public FdsState {
public:
    static constexpr int kStateBytes = 1072;
    static constexpr int kRecordBytes = 536;
    static constexpr double kCpuClock = 1789772.5;

    APU_FDS();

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

    // The CPU side, called by the sound unit at the moment of the access.
    void CpuWrite(uint16_t addr, uint8_t data);
    uint8_t CpuRead(uint16_t addr);

    const Record& RenderCopy() const { return render; }
    const Record& CpuCopy() const { return cpu; }
};
