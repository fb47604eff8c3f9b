#include "tests/core/ppu_test_machine.h"

#include <cstring>

#include "core/memory_map.h"

namespace ppu_test {

uint8_t busMemory[0x10000];
std::vector<int> advances;
std::function<void()> onAdvance;

Machine::Machine() {
    ClearMemoryMap();
    SetChrRamBank8K(0);
    SetMirroring(kMirrorVertical);
    std::memset(busMemory, 0, sizeof busMemory);
    advances.clear();
    onAdvance = nullptr;
    nes.cpu = &cpu;
    nes.mapper = &board;
    nes.ppu = &ppu;
    std::memset(screen, 0xEE, sizeof screen);
    std::memset(attributes, 0xEE, sizeof attributes);
    ppu.SetScreenBuffers(screen, attributes);
    ppu.Reset();
}

Machine::~Machine() {
    // The parts are members here, not owned by the machine object.
    nes.cpu = nullptr;
    nes.mapper = nullptr;
    nes.ppu = nullptr;
    onAdvance = nullptr;
}

}  // namespace ppu_test

// Test-only definitions of the NES members the PPU links against.
NES::~NES() {}

uint8_t NES::ReadBus(uint16_t addr) { return ppu_test::busMemory[addr]; }

void NES::AdvanceMasterCycles(int master) {
    ppu_test::advances.push_back(master);
    if (ppu_test::onAdvance) ppu_test::onAdvance();
}
