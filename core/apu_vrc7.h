#pragma once
// The VRC7 cartridge's FM sound: the synthesiser core with the VRC7's
// instruments, reached through a register index port ($9010) and a data
// port ($9030). No register reads back, and a save state carries none of it.

#include <cstdint>

#include "core/apu_interface.h"
#include "core/opll.h"

// The chip's fields, in one plain block (see core/snapshot_copier.h). The
// FM core lives here rather than on the heap so that it is part of it.
struct Vrc7State {
    OpllCore core;
    uint8_t index = 0;
};

class APU_VRC7 : public APU_INTERFACE, public Vrc7State {
public:
    static constexpr int kMasterVolume = 128;

    APU_VRC7();

    void ResetChip(float cpuClock, int rate) override;
    void ConfigureRate(float cpuClock, int rate) override;
    void WriteRegister(uint16_t addr, uint8_t data) override;
    int RenderChannel(int channel) override;
    int ChannelHz(int channel) override;
    int StateBytes() override { return 0; }
    void SaveState(uint8_t*) override {}
    void LoadState(const uint8_t*) override {}

    const OpllCore& Core() const { return core; }
    uint8_t SelectedRegister() const { return index; }
};
