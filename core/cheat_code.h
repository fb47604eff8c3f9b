#pragma once
// Cheat records held by the machine, and the reader of Game Genie code files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One record of the cheat list, applied at the start of every frame.
struct CheatCode {
    uint8_t flags = 0;    // bit 0 enabled, bit 1 locked
    uint8_t type = 0;     // 0 always, 1 once, 2 when greater than data, 3 when less
    uint8_t size = 0;     // bytes minus one (0-3)
    uint16_t address = 0; // CPU address of the lowest byte
    uint32_t data = 0;    // little-endian over the size's bytes
    std::string comment;
};

enum CheatFlag : uint8_t {
    kCheatEnabled = 0x01,
    kCheatLocked = 0x02,
};

enum CheatType : uint8_t {
    kCheatAlways = 0,
    kCheatOnce = 1,
    kCheatGreater = 2,
    kCheatLess = 3,
};

// One Game Genie code: bits 0-14 of address are the offset from $8000, bit
// 15 is set when the code has a compare value.
struct GenieCode {
    uint16_t address = 0;
    uint8_t value = 0;
    uint8_t compare = 0;
};
constexpr uint16_t kGenieHasCompare = 0x8000;

// Decodes the letters of one code (6 or 8 of them, upper or lower case).
// False, with out untouched, for another count or a letter that is not one
// of the sixteen code letters.
bool DecodeGenieCode(const char* letters, size_t count, GenieCode* out);

// The codes of a Game Genie file's text, in file order. A line is a code
// when it begins with at least six letters: the first six, or the first
// eight when there are eight or more, are decoded; lines with seven letters,
// with a letter outside the code alphabet among them, or beginning with
// anything else (";" comments, blank lines) are skipped, whatever their
// length.
std::vector<GenieCode> ParseGenieCodes(const char* text, size_t size);
