// Test-only definitions of the machine members the sound unit calls; see
// apu_fake_machine.h.
#include "tests/core/apu_fake_machine.h"

#include <cstring>

namespace apu_test {

uint8_t busMemory[0x10000];
std::vector<uint16_t> busReads;

void ResetBus() {
    std::memset(busMemory, 0, sizeof(busMemory));
    busReads.clear();
}

}  // namespace apu_test

NES::~NES() {}

uint8_t NES::ReadBus(uint16_t addr) {
    apu_test::busReads.push_back(addr);
    return apu_test::busMemory[addr];
}

// The sound rows of the bus table.
void NES::WriteBus(uint16_t addr, uint8_t data) {
    if ((addr >= 0x4000 && addr <= 0x4013) || addr == 0x4015 || addr == 0x4017 || addr == 0x4018) {
        if (apu) apu->Write(addr, data);
        return;
    }
    apu_test::busMemory[addr] = data;
}
