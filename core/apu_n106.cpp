/*
 * Plays wavetable channels out of a nibble-wide sound RAM that also receives their register
 * writes. WriteRegister stores each data byte in that RAM and, from address $40 up, also decodes
 * it into the fields of one channel. RenderOne then turns elapsed time into channel updates, moves
 * the wave position by the frequency at each one and looks the sample up in the same RAM. Data
 * writes and replayed reads share one address, so they must arrive in the order the CPU made them.
 */
#include "core/apu_n106.h"

#include <cstring>

#include "core/apu.h"
#include "core/apu_util.h"
#include "core/nes_timing.h"

using namespace apu_util;

namespace {

constexpr uint32_t kMaxWaveLength = 32u << APU_N106::kPositionShift;
constexpr uint32_t kMinWaveLength = 4u << APU_N106::kPositionShift;

// The masked bits are already the length code times 4: 0x10 gives 16 nibbles and 0x1C the minimum
// of 4. The result is never 0, which the modulo in RenderOne relies on.
uint32_t WaveLengthOf(uint8_t data) { return static_cast<uint32_t>(32 - (data & 0x1C)) << APU_N106::kPositionShift; }

}  // namespace

APU_N106::APU_N106() { ResetChip(static_cast<float>(kNtscTiming.cpuClock), 22050); }

void APU_N106::ResetChip(float clock, int rate) {
    std::memset(&channel, 0, sizeof channel);
    // The cleared value of 0 would make RenderOne divide by zero before the first length write.
    for (Channel& ch : channel) ch.waveLength = 16u << kPositionShift;
    autoIncrement = 0x80;
    address = 0;
    activeChannels = 8;
    // The sound RAM keeps its contents.
    ConfigureRate(clock, rate);
}

void APU_N106::ConfigureRate(float clock, int rate) {
    cpuClock = clock;
    // One channel update is due every 45/12 = 3.75 CPU cycles, shared among the active channels.
    // At 22050 Hz a sample is worth about 21.6 updates, or about 2.7 for each of eight channels.
    cps = static_cast<uint32_t>(static_cast<double>(clock) * 12.0 * kUpdateUnits /
                                (static_cast<double>(ClampSamplingRate(rate)) * 45.0));
}

void APU_N106::WriteRegister(uint16_t addr, uint8_t data) {
    if (addr == 0xF800) {
        autoIncrement = data & 0x80;
        address = data & 0x7F;
        return;
    }
    if (addr != 0x4800) return;
    samples[address * 2] = data & 0x0F;
    samples[address * 2 + 1] = data >> 4;
    if (address >= 0x40) {
        Channel& ch = channel[(address - 0x40) >> 3];
        switch (address & 7) {
        case 0: ch.frequency = (ch.frequency & 0x3FF00) | data; break;
        case 2: ch.frequency = (ch.frequency & 0x300FF) | (uint32_t{data} << 8); break;
        case 4: {
            ch.frequency = (ch.frequency & 0x0FFFF) | (uint32_t{data & 3u} << 16);
            ch.lengthCode = (data >> 2) & 7;
            const uint32_t length = WaveLengthOf(data);
            // Only a real change of length restarts the wave. Rewriting the top frequency bits
            // with the same length keeps the position, so the tone runs on unbroken.
            if (length != ch.waveLength) {
                ch.waveLength = length;
                ch.position = 0;
            }
            break;
        }
        case 6: ch.waveAddress = data; break;
        case 7:
            ch.volume = data & 0x0F;
            ch.changed = 1;
            // Only the last channel's volume register carries the channel count: 0x3F written at
            // $7F sets volume 15 and four active channels.
            if (address == 0x7F) activeChannels = ((data >> 4) & 7) + 1;
            break;
        default: break;
        }
    }
    if (autoIncrement) address = (address + 1) & 0x7F;
}

uint8_t APU_N106::ReadRegister(uint16_t addr) {
    // Any other address returns its own high byte and leaves the RAM address where it was.
    if (addr != 0) return static_cast<uint8_t>(addr >> 8);
    const uint8_t value = static_cast<uint8_t>(samples[address * 2] | samples[address * 2 + 1] << 4);
    if (autoIncrement) address = (address + 1) & 0x7F;
    return value;
}

int APU_N106::RenderOne(Channel& ch) {
    // Each active channel lengthens the wait between updates by one unit, so a channel's pitch
    // falls as more are switched on.
    const int32_t update = static_cast<int32_t>(kUpdateUnits * activeChannels);
    ch.phase -= static_cast<int32_t>(cps);
    bool crossed = false;
    while (ch.phase < 0) {
        ch.phase += update;
        ch.position += ch.frequency;
        crossed = true;
    }
    // The last output is held until an update falls due. A volume write takes effect at once
    // through the changed flag, while new wave data or a new wave address waits for the next
    // update.
    if (!crossed && !ch.changed) return ch.output;
    ch.changed = 0;
    ch.position %= ch.waveLength;
    // The mask wraps a wave that runs past the last nibble back to the start of the RAM.
    const int sample = samples[((ch.position >> kPositionShift) + ch.waveAddress) & 0xFF];
    ch.output = sample * ch.volume * 64;
    return ch.output;
}

int APU_N106::RenderChannel(int c) {
    // The active channels are the highest numbered: with three active, 5, 6 and 7 sound. The
    // others are not advanced and keep their position.
    if (c < 0 || c >= kChannels || c < kChannels - activeChannels) return 0;
    return RenderOne(channel[c]);
}

int APU_N106::ChannelHz(int c) {
    if (c < 0 || c >= kChannels || c < kChannels - activeChannels) return 0;
    const Channel& ch = channel[c];
    if (ch.frequency == 0 || ch.volume == 0) return 0;
    // In 1/256 Hz. Frequency 0x10000 with eight channels and length code 0 gives 119318 at
    // 1789772.5 Hz, about 466 Hz.
    return static_cast<int>(static_cast<double>(cpuClock) * 256.0 * ch.frequency /
                            (15.0 * 262144.0 * activeChannels * (8 - ch.lengthCode)));
}

// -------------------------------------------------------------- save state

void APU_N106::SaveState(uint8_t* dst) {
    std::memset(dst, 0, kStateBytes);
    dst[0] = autoIncrement;
    dst[1] = address;
    dst[2] = static_cast<uint8_t>(activeChannels);
    for (int c = 0; c < kChannels; c++) {
        uint8_t* p = dst + 3 + 24 * c;
        const Channel& ch = channel[c];
        Put32(p + 0, ch.phase);
        Put32(p + 4, static_cast<int32_t>(ch.frequency));
        Put32(p + 8, static_cast<int32_t>(ch.position));
        Put32(p + 12, static_cast<int32_t>(ch.waveLength));
        Put32(p + 16, ch.output);
        p[20] = ch.waveAddress;
        p[21] = ch.changed;
        p[22] = ch.volume;
        p[23] = ch.lengthCode;
    }
    // Eight 24-byte records after the 3 header bytes end at 195. The RAM follows with one nibble
    // per byte, filling the 451 bytes.
    std::memcpy(dst + 195, samples, kSamples);
}

// The channel count, wave length and position are kept where the renderer
// cannot divide by zero, loop without end or read past the sound RAM.
void APU_N106::LoadState(const uint8_t* src) {
    autoIncrement = src[0] & 0x80;
    address = src[1] & 0x7F;
    activeChannels = Clamp(src[2], 1, kChannels);
    for (int c = 0; c < kChannels; c++) {
        const uint8_t* p = src + 3 + 24 * c;
        Channel& ch = channel[c];
        ch.phase = Clamp(Get32(p + 0), 0, static_cast<int32_t>(kUpdateUnits * kChannels));
        ch.frequency = static_cast<uint32_t>(Get32(p + 4)) & 0x3FFFF;
        const uint32_t length = static_cast<uint32_t>(Get32(p + 12));
        ch.waveLength = length < kMinWaveLength ? kMinWaveLength
                                                : (length > kMaxWaveLength ? kMaxWaveLength : length);
        // The wave length is bounded first, because it is the divisor here.
        ch.position = static_cast<uint32_t>(Get32(p + 8)) % ch.waveLength;
        ch.output = Clamp(Get32(p + 16), 0, 15 * 15 * 64);
        ch.waveAddress = p[20];
        ch.changed = p[21] ? 1 : 0;
        ch.volume = p[22] & 0x0F;
        ch.lengthCode = p[23] & 7;
    }
    for (int i = 0; i < kSamples; i++) samples[i] = src[195 + i] & 0x0F;
}
