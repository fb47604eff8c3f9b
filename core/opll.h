#pragma once
// A two-operator FM synthesiser of the YM2413 (OPLL) kind, as the VRC7 uses
// it: nine channels of a modulator and a carrier slot, fifteen built-in
// instruments plus one the program defines in registers $00-$07, and a rhythm
// mode in which channels 6-8 play bass drum, snare, tom, top cymbal and
// hi-hat. One call makes one output sample at the rate set with SetRate.
//
// Attenuations are counted in 0.375 dB units throughout: an envelope, total
// level and key scaling add up to one index into a dB-to-linear table.
//
// The object holds no pointers and allocates nothing, so a byte copy of it
// (as a run-ahead snapshot takes of the sound unit) is a complete copy.

#include <cstdint>

class OpllCore {
public:
    static constexpr int kChannels = 9;
    static constexpr int kSlots = 18;
    static constexpr int kRegisters = 64;
    static constexpr int kPatches = 19;  // user instrument, 1-15, three rhythm patches

    // The VRC7's instruments, eight bytes each in the layout of registers
    // $00-$07; entry 0 (the user instrument) is taken from the registers.
    static const uint8_t kVrc7Patches[kPatches][8];

    OpllCore();

    // Clock in Hz (the chip divides it by 72 per native sample) and output
    // sample rate; rebuilds the rate-dependent steps without a reset.
    void SetRate(double clock, int rate);
    // Power-on state: registers 0, all slots finished, noise 0xFFFF.
    void Reset();
    // The index is taken modulo 64; $39-$3F are ignored.
    void WriteRegister(int index, uint8_t data);
    uint8_t Register(int index) const { return regs[index & 63]; }
    // One output sample, 16-bit signed.
    int CalcSample();

    void SetMasterVolume(int volume) { masterVolume = volume; }
    // Bit n set: melody channel n sounds (all set after construction).
    void SetChannelMask(uint32_t mask) { channelMask = mask; }

    enum EnvelopeState : uint8_t { kAttack, kDecay, kSustainHold, kSustain, kRelease, kFinished };

    struct Slot {
        // The slot's instrument parameters.
        uint8_t am, vib, egType, ksr, mult, ksl, halfWave, feedback;
        uint8_t attack, decay, sustainLevel, release;
        int32_t totalLevel;   // 0.375 dB units
        // Running state.
        uint32_t phase;       // 18 bits per wave cycle
        uint32_t phaseStep;
        uint32_t envPhase;    // counts to kEnvelopeEnd
        uint32_t envStep;
        uint8_t envState;
        uint8_t keyFlags;     // bit 0 melody key, bit 1 rhythm key
        uint8_t releases;     // key-off moves it to release
        uint8_t rateScale;    // 0-15
        int32_t levelScale;   // total level plus key scaling, 0.375 dB units
        int32_t out[2];       // last two outputs, for feedback
    };
    const Slot& GetSlot(int n) const { return slot[n]; }

    static constexpr uint32_t kEnvelopeEnd = 0x400000;

private:
    bool RhythmMode() const { return (regs[0x0E] & 0x20) != 0; }
    void RefreshChannel(int ch);
    void RefreshSlot(int s);
    void SetEnvelopeStep(Slot& sl) const;
    void KeyOn(Slot& sl);
    void KeyOff(Slot& sl);
    void SetKeyFlag(int s, uint8_t flag, bool on);
    void UpdateSlot(Slot& sl);
    int Attenuation(const Slot& sl) const;
    static int SlotOutput(int wave, int att);
    int MelodyChannel(int ch);

    uint8_t regs[kRegisters] = {};
    Slot slot[kSlots] = {};
    uint32_t vibratoPhase = 0;
    uint32_t tremoloPhase = 0;
    int32_t vibratoValue = 256;
    int32_t tremoloValue = 0;
    uint32_t noise = 0xFFFF;
    uint32_t noisePhaseA = 0, noisePhaseB = 0;
    uint8_t noisePosA = 0, noisePosB = 0;
    uint32_t channelMask = 0x1FF;
    int32_t masterVolume = 32;

    // Rate-dependent steps, rebuilt by SetRate.
    double stepScale = 0;  // clock / 72 / rate
    uint32_t vibratoStep = 0, tremoloStep = 0;
    uint32_t attackSteps[16][16] = {};
    uint32_t decaySteps[16][16] = {};
};
