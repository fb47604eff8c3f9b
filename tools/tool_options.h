// Option values the command-line tools share (qxrun, qxnet): whole numbers,
// button letters and scripted presses.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "core/pad.h"

namespace tool_options {

// A whole number 0..100,000,000.
inline bool ParseInt(const char* text, int* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end || v < 0 || v > 100000000) return false;
    *out = int(v);
    return true;
}

// Button letters: A, B, s (Select), S (Start), U, D, L, R.
inline bool ParseButtons(const char* text, uint8_t* bits) {
    *bits = 0;
    for (const char* p = text; *p; p++) {
        switch (*p) {
        case 'A': *bits |= kPadBitA; break;
        case 'B': *bits |= kPadBitB; break;
        case 's': *bits |= kPadBitSelect; break;
        case 'S': *bits |= kPadBitStart; break;
        case 'U': *bits |= kPadBitUp; break;
        case 'D': *bits |= kPadBitDown; break;
        case 'L': *bits |= kPadBitLeft; break;
        case 'R': *bits |= kPadBitRight; break;
        default: return false;
        }
    }
    return true;
}

// "--press FRAME:BUTTONS": the buttons are added to that frame's presses.
inline bool ParsePress(const char* text, std::map<int, uint8_t>* presses) {
    const char* colon = std::strchr(text, ':');
    if (!colon) return false;
    int frame = 0;
    uint8_t bits = 0;
    if (!ParseInt(std::string(text, colon).c_str(), &frame) || !ParseButtons(colon + 1, &bits))
        return false;
    (*presses)[frame] |= bits;
    return true;
}

}  // namespace tool_options
