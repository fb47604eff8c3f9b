// libFuzzer target over the netplay state image: the check of a received
// image, then, for an image it passes, the restore into a running machine
// (through its temporary file) and one frame run on what was loaded. The
// machine is the board 4 test game with battery RAM and a board block.
//
// The first input byte picks the form of the rest:
//   even: the bytes are the image itself;
//   odd:  a valid image of the machine, cut to the length in the next three
//         bytes, with the remaining bytes applied as (offset high, offset
//         low, value) patches.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/messages.h"
#include "core/nes.h"
#include "core/ppu.h"
#include "netplay/state_image.h"
#include "tests/core/test_program.h"

namespace {

std::unique_ptr<NES> machine;
std::vector<uint8_t> baseline;
uint8_t screen[kScreenBytes];
uint8_t attrs[kScreenLines];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LoadBuiltInMessageTexts();
    const std::string folder = (std::filesystem::temp_directory_path() /
                                ("qx-state-image-fuzz-" + std::to_string(getpid())))
                                   .string();
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/game.nes";
    std::vector<uint8_t> image = MakeTestGame(4);
    image[6] |= 0x02;  // battery RAM in the state
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) std::abort();
    std::fwrite(image.data(), 1, image.size(), fp);
    std::fclose(fp);
    machine = std::make_unique<NES>(path.c_str(), true);
    std::filesystem::remove_all(folder);
    machine->ppu->SetScreenBuffers(screen, attrs);
    for (int f = 0; f < 20; f++) machine->RunFrame(1);
    if (!CaptureStateImage(*machine, baseline)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<uint8_t> image;
    if (data[0] & 1) {
        if (size < 4) return 0;
        image = baseline;
        const size_t keep = size_t(data[1]) << 16 | size_t(data[2]) << 8 | data[3];
        if (keep < image.size()) image.resize(keep);
        for (size_t i = 4; i + 2 < size; i += 3) {
            if (image.empty()) break;
            image[(size_t(data[i]) << 8 | data[i + 1]) % image.size()] = data[i + 2];
        }
    } else {
        image.assign(data + 1, data + size);
    }
    if (ValidateStateImage(*machine, image) && RestoreTransferredState(*machine, image)) {
        try {
            machine->RunFrame(1);
        } catch (const char*) {
        }
    }
    // Every input starts from the same machine.
    machine->ReadStateImage(baseline.data(), baseline.size());
    return 0;
}
