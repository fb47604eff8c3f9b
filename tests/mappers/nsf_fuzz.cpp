// libFuzzer target over the tune player: any header and tune data, run for
// a few frames with the player keys the input gives.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/apu.h"
#include "core/nes.h"
#include "core/pad.h"
#include "core/ppu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 130) return 0;
    static const std::string path = "/tmp/qx-nsf-fuzz-" + std::to_string(getpid()) + ".nsf";
    std::vector<uint8_t> image(data + 2, data + size);
    std::memcpy(image.data(), "NESM\x1A", 5);
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) return 0;
    std::fwrite(image.data(), 1, image.size(), fp);
    std::fclose(fp);
    static uint8_t screen[kScreenBytes];
    static uint8_t attributes[kScreenLines];
    static uint8_t sound[1470];
    try {
        NES nes(path.c_str(), true);
        nes.ppu->SetScreenBuffers(screen, attributes);
        for (int frame = 0; frame < 4; frame++) {
            nes.pad->nsfKeys = static_cast<uint8_t>(data[frame & 1] >> (frame & 2));
            nes.RunFrame(1);
            nes.apu->RenderSamples(sound, sizeof sound);
        }
    } catch (const char*) {
    }
    std::remove(path.c_str());
    return 0;
}
