// TEMPORARY: test-only definitions of the machine members that the board
// tests link against, so they run on bare machines (NES(NES::Bare)) without
// the whole machine. Delete this file and link the machine component once
// the board tests may depend on it.
#include "core/nes.h"

NES::~NES() {}

// The PPU's mid-line CPU catch-up and bus reads; the board tests never
// render.
uint8_t NES::ReadBus(uint16_t addr) { return static_cast<uint8_t>(addr >> 8); }
void NES::AdvanceMasterCycles(int) {}
