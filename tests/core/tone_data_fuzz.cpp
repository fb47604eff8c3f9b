// libFuzzer target over the tone files (".qtd"): the input is read as a file,
// the selections name one of the 16 tones (a tone defined when it was
// selected may be cut short later), every value stays within the range the
// mixer expects, and the rectangles and the triangle then play the tones for
// a while.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "base/config.h"
#include "core/apu.h"
#include "core/apu_internal.h"
#include "tests/core/apu_fake_machine.h"
#include "tests/core/test_images.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<apu_test::Machine> machine = [] {
        config.sound.Enable = 1;
        config.sound.SamplingRate = 22050;
        config.sound.SamplingBits = 16;
        config.sound.ChangeTone = 1;
        auto m = std::make_unique<apu_test::Machine>();
        m->apu.Reset();
        return m;
    }();
    static const std::string path = TestTempDir() + "qx_tone_data_fuzz.qtd";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) __builtin_trap();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    ToneData& tones = machine->apu.Internal().Tones();
    tones.Clear();
    if (!tones.LoadFile(path)) __builtin_trap();
    auto named = [&](uint8_t selection) {
        return selection <= ToneData::kTones;
    };
    for (int d = 0; d < 4; d++)
        if (!named(tones.rect1[d]) || !named(tones.rect2[d])) __builtin_trap();
    if (!named(tones.triangle)) __builtin_trap();
    for (int t = 0; t < ToneData::kTones; t++)
        for (int s = 0; s < ToneData::kSteps; s++)
            if (tones.tone[t][s] > ToneData::kMaxValue || tones.tone[t][s] < -ToneData::kMaxValue)
                __builtin_trap();

    APU& apu = machine->apu;
    apu.Write(0x4015, 0x07);
    const uint8_t duty = size > 0 ? data[0] & 0xC0 : 0;
    apu.Write(0x4000, uint8_t(duty | 0x3F));
    apu.Write(0x4002, 0x40);
    apu.Write(0x4003, 0x01);
    apu.Write(0x4004, uint8_t((duty ^ 0x40) | 0x3F));
    apu.Write(0x4006, 0x80);
    apu.Write(0x4007, 0x01);
    apu.Write(0x4008, 0xFF);
    apu.Write(0x400A, 0x40);
    apu.Write(0x400B, 0x01);
    machine->Advance(29780, 2000);
    uint8_t samples[368 * 2];
    apu.RenderSamples(samples, sizeof samples);
    return 0;
}
