/*
 * Keeps two separate copies of a pair of pulse channels, one that makes samples and one that
 * answers status reads. WriteRegister feeds the first, whose lengths and envelopes run down inside
 * RenderPulse in units scaled to the sample rate. CpuWrite feeds the second, whose lengths
 * AdvanceCpuTime counts down in whole clocks. Neither side looks at the other's fields, so a
 * register write has to reach both. ConfigureRate must have built the rate tables before a
 * register write or a state load uses them.
 */
#include "core/apu_mmc5.h"

#include <cstring>

#include "core/apu.h"
#include "core/apu_util.h"
#include "core/nes_timing.h"

using namespace apu_util;

namespace {

constexpr int32_t kMaxPeriod = 2048 << 16;
// The tables hold 5 units per sample of a 1/60 s frame, so taking 20 a sample makes the shortest
// envelope step a quarter of a frame.
constexpr int32_t kEnvelopeStep = 20;  // envelope phase units per sample
constexpr int32_t kLengthStep = 5;     // length units per sample

// A $5015 write, the same on both sides: bits 0 and 1 enable the pulses; a
// clear bit also empties that pulse's length.
template <class PulseSide>
void WriteStatus(PulseSide (&pulses)[2], uint8_t data) {
    for (int n = 0; n < 2; n++) {
        // Setting a bit leaves the length alone, so a pulse emptied earlier stays silent until a
        // register 3 write loads a new one.
        if (data & (1 << n)) {
            pulses[n].enable = 0xFF;
        } else {
            pulses[n].enable = 0;
            pulses[n].length = 0;
        }
    }
}

}  // namespace

APU_MMC5::APU_MMC5() { ResetChip(static_cast<float>(kNtscTiming.cpuClock), 22050); }

void APU_MMC5::ResetChip(float clock, int rate) {
    std::memset(&pulse, 0, sizeof pulse);
    std::memset(&cpuPulse, 0, sizeof cpuPulse);
    reg5010 = 0;
    pcm = 0;
    reg5015 = 0;
    cpuReg5015 = 0;
    cpuCounter = 0;
    ConfigureRate(clock, rate);
    // Register 0 looks up its envelope period, so the tables must be built by now. The upward
    // order matters too: writing 0 to register 3 still loads a length, and the closing $5015 write
    // empties it.
    for (uint16_t addr = 0x5000; addr <= 0x5015; addr++) {
        WriteRegister(addr, 0);
        CpuWrite(addr, 0);
    }
}

void APU_MMC5::ConfigureRate(float clock, int rate) {
    cpuClock = clock;
    rate = ClampSamplingRate(rate);
    cps = static_cast<int32_t>(static_cast<double>(clock) * 65536.0 / rate);
    const int32_t samplesPerFrame = rate / 60;
    // At 22050 Hz a frame is 367 samples, so entry 0 is 1835 units, about 92 samples per envelope
    // step. A length value of 10 becomes 18350 units, which lasts 3670 samples, or ten frames.
    for (int v = 0; v < 16; v++) envPeriodTable[v] = samplesPerFrame * 5 * (v + 1);
    for (int k = 0; k < 32; k++) lengthTable[k] = samplesPerFrame * 5 * kLengthTable[k];
}

void APU_MMC5::WriteRegister(uint16_t addr, uint8_t data) {
    if (addr >= 0x5000 && addr <= 0x5007) {
        Pulse& p = pulse[(addr >> 2) & 1];
        const int reg = addr & 3;
        p.reg[reg] = data;
        switch (reg) {
        case 0:
            p.volume = data & 0x0F;
            p.halt = data & 0x20;
            p.constant = data & 0x10;
            p.envPeriod = envPeriodTable[data & 0x0F];
            p.duty = kDutyTable[data >> 6];
            break;
        case 2:
        case 3: {
            // t is split over two registers, so a write to either rebuilds it from the stored
            // bytes. With 0xFD in register 2 and 0 in register 3, t is 253 and each of the 16
            // steps lasts 254 CPU cycles.
            const int32_t t = ((p.reg[3] & 7) << 8) | p.reg[2];
            p.period = (t + 1) << 16;
            if (reg == 3) {
                p.length = lengthTable[data >> 3];
                p.envCount = 0;
                if (reg5015 & (1 << ((addr >> 2) & 1))) p.enable = 0xFF;
            }
            break;
        }
        default: break;
        }
    } else if (addr == 0x5010) {
        reg5010 = data;
    } else if (addr == 0x5011) {
        pcm = data;
    } else if (addr == 0x5015) {
        reg5015 = data;
        WriteStatus(pulse, data);
    }
}

int APU_MMC5::RenderPulse(Pulse& p) {
    if (!p.enable || p.length <= 0) return 0;
    if (!p.halt) p.length -= kLengthStep;
    // The loop below ends only for a positive period. The halt bit makes the envelope wrap from 15
    // back to 0; without it the count stays at 15, which is silence.
    if (p.envPeriod > 0) {
        p.envPhase -= kEnvelopeStep;
        while (p.envPhase < 0) {
            p.envPhase += p.envPeriod;
            if (p.halt)
                p.envCount = (p.envCount + 1) & 15;
            else if (p.envCount < 15)
                p.envCount++;
        }
    }
    // A period under 8 cycles is silent, but length and envelope have already moved on, so the
    // note still ages. The test also keeps a zero period from a loaded state away from
    // StepWaveform, which needs a positive one.
    if (p.period < (8 << 16)) return 0;
    const int32_t level = (p.constant ? p.volume : 15 - p.envCount) * 256;
    StepWaveform(p.phase, p.period, cps, p.output, [&p, level] {
        p.step = (p.step + 1) & 15;
        return p.step < p.duty ? level : -level;
    });
    return p.output;
}

int APU_MMC5::RenderChannel(int channel) {
    switch (channel) {
    case 0:
    case 1: return RenderPulse(pulse[channel]);
    case 2: return pcm * 64;
    default: return 0;
    }
}

// ----------------------------------------------------------------- CPU side

void APU_MMC5::CpuWrite(uint16_t addr, uint8_t data) {
    if (addr >= 0x5000 && addr <= 0x5007) {
        const int n = (addr >> 2) & 1;
        CpuPulse& p = cpuPulse[n];
        const int reg = addr & 3;
        p.reg[reg] = data;
        if (reg == 0) {
            p.halt = data & 0x20;
        } else if (reg == 3) {
            // This side counts whole clocks, so the table value goes in unscaled: data 0x08 picks
            // index 1 and loads 127.
            p.length = kLengthTable[data >> 3];
            if (cpuReg5015 & (1 << n)) p.enable = 0xFF;
        }
    } else if (addr == 0x5015) {
        cpuReg5015 = data;
        WriteStatus(cpuPulse, data);
    }
}

uint8_t APU_MMC5::CpuRead(uint16_t addr) {
    if (addr != 0x5015) return 0;
    uint8_t v = 0;
    for (int n = 0; n < 2; n++)
        if (cpuPulse[n].enable && cpuPulse[n].length > 0) v |= static_cast<uint8_t>(1 << n);
    return v;
}

int APU_MMC5::AdvanceCpuTime(int cycles) {
    if (cycles > 0) cpuCounter += cycles;
    // Leftover cycles carry over to the next call: 40000 cycles from zero give two length clocks
    // and leave 2716.
    while (cpuCounter >= kFrameCycles) {
        cpuCounter -= kFrameCycles;
        for (CpuPulse& p : cpuPulse)
            if (p.enable && !p.halt && p.length != 0) p.length--;
    }
    return 0;
}

// The result is in 1/256 Hz: t = 253 at 1789772.5 Hz gives 112741, about 440.4 Hz. The early
// return covers the cases where RenderPulse yields silence, and keeps the divisor at 8 or more.
int APU_MMC5::ChannelHz(int channel) {
    if (channel != 0 && channel != 1) return 0;
    const Pulse& p = pulse[channel];
    const bool audible = p.constant ? p.volume != 0 : p.envCount != 15;
    if (!p.enable || p.length <= 0 || p.period < (8 << 16) || !audible) return 0;
    return static_cast<int>(static_cast<double>(cpuClock) * 256.0 / (16.0 * (p.period >> 16)));
}

// -------------------------------------------------------------- save state

namespace {

// Fills a 44-byte record. Bytes 5 to 7 are not written here and keep the zeros that SaveState put
// there first.
void SavePulse(uint8_t* p, const APU_MMC5::Pulse& ch) {
    std::memcpy(p, ch.reg, 4);
    p[4] = ch.enable;
    Put32(p + 8, ch.length);
    Put32(p + 12, ch.phase);
    Put32(p + 16, ch.period);
    Put32(p + 20, ch.output);
    p[24] = ch.constant;
    p[25] = ch.halt;
    p[26] = ch.volume;
    p[27] = ch.envCount;
    Put32(p + 28, ch.envPhase);
    Put32(p + 32, ch.envPeriod);
    Put32(p + 36, ch.step);
    Put32(p + 40, ch.duty);
}

void SaveCpuPulse(uint8_t* p, const APU_MMC5::CpuPulse& ch) {
    std::memcpy(p, ch.reg, 4);
    p[4] = ch.enable;
    p[5] = ch.halt;
    Put32(p + 8, ch.length);
}

void LoadCpuPulse(const uint8_t* p, APU_MMC5::CpuPulse& ch) {
    std::memcpy(ch.reg, p, 4);
    ch.enable = p[4] ? 0xFF : 0;
    ch.halt = p[5] & 0x20;
    ch.length = Clamp(Get32(p + 8), 0, 127);
}

}  // namespace

void APU_MMC5::SaveState(uint8_t* dst) {
    std::memset(dst, 0, kStateBytes);
    dst[0] = reg5010;
    dst[1] = pcm;
    dst[2] = reg5015;
    SavePulse(dst + 3, pulse[0]);
    SavePulse(dst + 47, pulse[1]);
    dst[91] = cpuReg5015;
    SaveCpuPulse(dst + 92, cpuPulse[0]);
    SaveCpuPulse(dst + 104, cpuPulse[1]);
}

// Every field is brought into the range the chip can reach at the current
// sample rate, so that a damaged or hostile file can neither stall the
// renderer nor overflow it.
void APU_MMC5::LoadState(const uint8_t* src) {
    reg5010 = src[0];
    pcm = src[1];
    reg5015 = src[2];
    for (int n = 0; n < 2; n++) {
        const uint8_t* p = src + 3 + 44 * n;
        Pulse& ch = pulse[n];
        std::memcpy(ch.reg, p, 4);
        ch.enable = p[4] ? 0xFF : 0;
        // Entry 1 comes from 127, the largest value in the length table, so it bounds every load.
        ch.length = Clamp(Get32(p + 8), 0, lengthTable[1]);
        ch.period = Clamp(Get32(p + 16), 0, kMaxPeriod);
        // The period is restored before the phase because it is the phase's upper bound; envPeriod
        // and envPhase follow the same order.
        ch.phase = Clamp(Get32(p + 12), 0, ch.period);
        ch.output = Clamp(Get32(p + 20), -15 * 256, 15 * 256);
        ch.constant = p[24] & 0x10;
        ch.halt = p[25] & 0x20;
        ch.volume = p[26] & 0x0F;
        ch.envCount = p[27] & 0x0F;
        ch.envPeriod = Clamp(Get32(p + 32), envPeriodTable[0], envPeriodTable[15]);
        ch.envPhase = Clamp(Get32(p + 28), 0, ch.envPeriod);
        ch.step = Get32(p + 36) & 15;
        ch.duty = Clamp(Get32(p + 40), 0, 16);
    }
    cpuReg5015 = src[91];
    LoadCpuPulse(src + 92, cpuPulse[0]);
    LoadCpuPulse(src + 104, cpuPulse[1]);
}
