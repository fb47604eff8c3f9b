#pragma once
// Cheat records held by the machine.

#include <cstdint>
#include <string>

// One record of the cheat list, applied at the start of every frame.
struct CheatCode {
    uint8_t flags = 0;    // bit 0 enabled, bit 1 locked
    uint8_t type = 0;     // 0 always, 1 once, 2 when greater than data, 3 when less
    uint8_t size = 0;     // bytes minus one (0-3)
    uint16_t address = 0; // CPU address of the lowest byte
    uint32_t data = 0;    // little-endian over the size's bytes
    std::string comment;
};

// One Game Genie code: bits 0-14 of address are the offset from $8000, bit
// 15 is set when the code has a compare value.
struct GenieCode {
    uint16_t address = 0;
    uint8_t value = 0;
    uint8_t compare = 0;
};
