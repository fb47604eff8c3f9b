#include "core/apu_vrc7.h"

#include <cmath>

#include "core/apu.h"

APU_VRC7::APU_VRC7() {
    core.Reset();
    core.SetMasterVolume(kMasterVolume);
    ConfigureRate(1789772.5f, 22050);
}

void APU_VRC7::ResetChip(float clock, int rate) {
    core.Reset();
    core.SetMasterVolume(kMasterVolume);
    index = 0;
    ConfigureRate(clock, rate);
}

// The FM chip runs from twice the CPU clock and makes one sample per output
// sample, its steps scaled to the output rate.
void APU_VRC7::ConfigureRate(float clock, int rate) {
    core.SetRate(2.0 * static_cast<double>(clock), ClampSamplingRate(rate));
}

void APU_VRC7::WriteRegister(uint16_t addr, uint8_t data) {
    if (addr == 0x9010)
        index = data;
    else if (addr == 0x9030)
        core.WriteRegister(index, data);
}

int APU_VRC7::RenderChannel(int) { return core.CalcSample(); }

int APU_VRC7::ChannelHz(int channel) {
    if (channel < 0 || channel > 7) return 0;
    const uint8_t control = core.Register(0x20 + channel);
    if (!(control & 0x10)) return 0;
    const int fnum = (control & 1) * 256 + core.Register(0x10 + channel);
    const int block = (control >> 1) & 7;
    return static_cast<int>(fnum * 256.0 * std::ldexp(1.0, block - 1) / 5.272839983852696);
}
