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
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/messages.h"
#include "core/nes.h"
#include "netplay/state_image.h"
#include "tests/core/fuzz_machine.h"
#include "tests/core/test_program.h"

namespace {

std::unique_ptr<NES> machine;
std::vector<uint8_t> baseline;
uint8_t screen[kScreenBytes];
uint8_t attrs[kScreenLines];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LoadBuiltInMessageTexts();
    std::vector<uint8_t> image = MakeTestGame(4);
    image[6] |= 0x02;  // battery RAM in the state
    machine = MakeFuzzMachine("qx-state-image-fuzz", image, screen, attrs);
    if (!CaptureStateImage(*machine, baseline)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image;
    if (!FuzzStream(data, size, baseline, 3, image)) return 0;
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
