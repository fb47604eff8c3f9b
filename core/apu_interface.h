#pragma once
// The abstract sound chip. The console's own channels and every expansion
// chip implement it; the sound unit (core/apu.h) drives them through these
// thirteen operations, always in this slot order.
//
// Two clocks meet here. The render side (WriteRegister, RenderChannel) sees
// register writes when the renderer replays them at their stamped CPU time;
// the CPU side (AdvanceCpuTime and each chip's own CPU-side copies) sees
// them at the moment of the write, for what the CPU must observe exactly.

#include <cstdint>

class APU_INTERFACE {
public:
    // Slot 0: power-on state of the chip, then ConfigureRate.
    virtual void ResetChip(float cpuClock, int rate) = 0;
    // Slot 1: a new CPU clock (Hz) or output sample rate; no reset.
    virtual void ConfigureRate(float cpuClock, int rate) = 0;
    // Slot 2: a render-side register write; foreign addresses are ignored.
    virtual void WriteRegister(uint16_t addr, uint8_t data) = 0;
    // Slot 3: the channel's signed sample for one output sample period.
    virtual int RenderChannel(int channel) = 0;
    // Slot 4: a render-side read; an open bus gives the address's high byte.
    virtual uint8_t ReadRegister(uint16_t addr) { return static_cast<uint8_t>(addr >> 8); }
    // Slots 5-7 keep these defaults in every chip: the CPU-side copies are
    // reached through each chip's own non-virtual operations instead.
    virtual void CpuSideWrite(uint16_t addr, uint8_t data) {}
    virtual uint8_t CpuSideRead(uint16_t addr) { return 0; }
    virtual void OnFrame() {}
    // Slot 8: CPU time passed; the result is an interrupt summary that the
    // sound unit does not use.
    virtual int AdvanceCpuTime(int cycles) { return 0; }
    // Slot 9: 256 times the channel's frequency in Hz, or for unpitched
    // channels 1 while sounding; 0 when silent.
    virtual int ChannelHz(int channel) = 0;
    // Slots 10-12: the chip's record in the "SND DATA" save-state block.
    virtual int StateBytes() = 0;
    virtual void SaveState(uint8_t* dst) = 0;
    virtual void LoadState(const uint8_t* src) = 0;

protected:
    // Chips live embedded in the sound unit and are never deleted through
    // this interface.
    ~APU_INTERFACE() = default;
};
