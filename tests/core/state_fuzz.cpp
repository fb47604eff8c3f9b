// libFuzzer target over the save-state reader. A running machine (the board
// 4 test game, which keeps a board block) reads each input; a state it
// accepts then runs a frame, so that whatever the reader let through is used.
//
// The first input byte picks the form of the rest:
//   even: the bytes are the state stream itself;
//   odd:  a valid state of the machine, cut to the length in the next two
//         bytes, with the remaining bytes applied as (offset high, offset
//         low, value) patches, which reaches deep into the blocks quickly.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/config.h"
#include "base/messages.h"
#include "core/nes.h"
#include "core/ppu.h"
#include "tests/core/test_program.h"

namespace {

std::unique_ptr<NES> machine;
std::vector<uint8_t> baseline;
uint8_t screen[kScreenBytes];
uint8_t attrs[kScreenLines];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LoadBuiltInMessageTexts();
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("qx-state-fuzz-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/game.nes";
    const std::vector<uint8_t> image = MakeTestGame(4);
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) std::abort();
    std::fwrite(image.data(), 1, image.size(), fp);
    std::fclose(fp);
    machine = std::make_unique<NES>(path.c_str(), true);
    std::filesystem::remove_all(folder);
    machine->ppu->SetScreenBuffers(screen, attrs);
    for (int f = 0; f < 20; f++) machine->RunFrame(1);
    machine->WriteStateImage(baseline);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<uint8_t> stream;
    if (data[0] & 1) {
        if (size < 3) return 0;
        stream = baseline;
        const size_t keep = size_t(data[1]) << 8 | data[2];
        if (keep < stream.size()) stream.resize(keep);
        for (size_t i = 3; i + 2 < size; i += 3) {
            if (stream.empty()) break;
            stream[(size_t(data[i]) << 8 | data[i + 1]) % stream.size()] = data[i + 2];
        }
    } else {
        stream.assign(data + 1, data + size);
    }
    try {
        if (machine->ReadStateImage(stream.data(), stream.size())) machine->RunFrame(1);
    } catch (const char*) {
    }
    // Every input starts from the same machine.
    machine->ReadStateImage(baseline.data(), baseline.size());
    return 0;
}
