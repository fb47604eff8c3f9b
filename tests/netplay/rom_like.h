// Pseudo-random bytes the size of a ROM image, the same for the same seed
// in every process that sends or checks them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "netplay/game_message.h"

namespace qxtest {

inline NetBytes RomLike(size_t size, uint32_t seed) {
    NetBytes bytes(size);
    uint32_t x = seed;
    for (uint8_t& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = uint8_t(x >> 24);
    }
    return bytes;
}

}  // namespace qxtest
