// libFuzzer target over the expansion chips' records in the sound unit's
// "SND DATA" block: the first byte is the chip mask the board would have
// selected; the rest, repeated as often as needed, fills the block from the
// first chip record on (the console's record stays as saved, so that short
// inputs reach every chip). Every record is loaded, then a frame of sound is rendered and
// every channel's frequency asked for, so that a field the loader let through
// out of range shows as a hang, an overflow or an out-of-range read.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/config.h"
#include "core/apu.h"
#include "tests/core/apu_fake_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static std::unique_ptr<apu_test::Machine> machine = [] {
        config.sound.Enable = 1;
        config.sound.SamplingRate = 11025;  // the most CPU cycles per sample
        config.sound.SamplingBits = 16;
        auto m = std::make_unique<apu_test::Machine>();
        m->apu.Reset();
        return m;
    }();
    APU& apu = machine->apu;
    apu.SelectExpansionChips(data[0] & 0x3F);
    std::vector<uint8_t> block(APU::kStateSize, 0);
    apu.SaveState(block.data());
    if (size > 1) {
        const int first = (APU_INTERNAL::kStateBytes + 15) & ~15;
        for (int i = first; i < APU::kStateSize; i++) block[i] = data[1 + (i - first) % (size - 1)];
    }
    apu.LoadState(block.data());

    machine->Advance(29780, 2000);
    std::vector<uint8_t> samples(184 * 2);
    apu.RenderSamples(samples.data(), static_cast<int>(samples.size()));
    for (int base : {0, 0x100, 0x300, 0x400, 0x500, 0x600, 0x700})
        for (int ch = 0; ch < 9; ch++) apu.GetChannelHz(base + ch);
    return 0;
}
