// Test-only definitions of the machine members that the board tests link
// against, so each board runs on a bare machine (NES(NES::Bare)) whose parts
// the fixture owns, without the whole console behind it.
#include <vector>

#include "core/nes.h"
#include "tests/mappers/board_fixture.h"

NES::~NES() {}

// The PPU's mid-line CPU catch-up and bus reads, and the sound unit's bus
// writes; the board tests never render and never run the sound.
uint8_t NES::ReadBus(uint16_t addr) { return static_cast<uint8_t>(addr >> 8); }
void NES::WriteBus(uint16_t, uint8_t) {}
void NES::AdvanceMasterCycles(int) {}

// The tune player's calls into the machine; board tests of the player
// record them on the bare machine instead.
void NES::SetPalMode(int pal) { palMode = pal; }
void NES::NsfPlaySong(int song, int pal) {
    nsfSong = song;
    nsfPal = pal;
    nsfPlaying = 1;
}
void NES::NsfStop() { nsfPlaying = 0; }

namespace {
std::vector<int> machineCommands;
}

// The disk board tells the machine of disk access; the tests read what it said.
int NES::ExecuteCommandArg(int command, int) {
    machineCommands.push_back(command);
    return 1;
}

std::vector<int> board_test::TakeMachineCommands() {
    std::vector<int> taken;
    taken.swap(machineCommands);
    return taken;
}
