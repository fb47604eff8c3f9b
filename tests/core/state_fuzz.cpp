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
#include <memory>
#include <vector>

#include "base/messages.h"
#include "core/nes.h"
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
    machine = MakeFuzzMachine("qx-state-fuzz", MakeTestGame(4), screen, attrs);
    machine->WriteStateImage(baseline);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> stream;
    if (!FuzzStream(data, size, baseline, 2, stream)) return 0;
    try {
        if (machine->ReadStateImage(stream.data(), stream.size())) machine->RunFrame(1);
    } catch (const char*) {
    }
    // Every input starts from the same machine.
    machine->ReadStateImage(baseline.data(), baseline.size());
    return 0;
}
