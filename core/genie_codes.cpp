// Decoding Game Genie codes and reading the codes of a code file.

#include "core/cheat_code.h"

namespace {

// The sixteen code letters, in the order of their values 0-15.
constexpr char kGenieLetters[] = "APZLGITYEOXUKSVN";

// The value of a code letter, or -1 for any other character.
int GenieLetterValue(char c) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    for (int v = 0; v < 16; v++) {
        if (kGenieLetters[v] == c) return v;
    }
    return -1;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool DecodeGenieCode(const char* letters, size_t count, GenieCode* out) {
    if (count != 6 && count != 8) return false;
    int c[8] = {};
    for (size_t i = 0; i < count; i++) {
        c[i] = GenieLetterValue(letters[i]);
        if (c[i] < 0) return false;
    }
    GenieCode g;
    const int offset = (c[3] & 7) << 12 | (c[5] & 7) << 8 | (c[4] & 8) << 8 | (c[2] & 7) << 4 |
                       (c[1] & 8) << 4 | (c[4] & 7) | (c[3] & 8);
    const int top = count == 6 ? c[5] : c[7];
    g.value = uint8_t((c[1] & 7) << 4 | (c[0] & 8) << 4 | (c[0] & 7) | (top & 8));
    g.address = uint16_t(offset);
    if (count == 8) {
        g.address |= kGenieHasCompare;
        g.compare = uint8_t((c[7] & 7) << 4 | (c[6] & 8) << 4 | (c[6] & 7) | (c[5] & 8));
    }
    *out = g;
    return true;
}

std::vector<GenieCode> ParseGenieCodes(const char* text, size_t size) {
    std::vector<GenieCode> codes;
    size_t pos = 0;
    while (pos < size) {
        size_t end = pos;
        while (end < size && text[end] != '\n') end++;
        // Each line is taken whole: the remainder of an over-long line is
        // never read as a line of its own.
        const size_t length = end - pos;
        const char* line = text + pos;
        size_t letters = 0;
        while (letters < length && letters < 8 && IsLetter(line[letters])) letters++;
        GenieCode g;
        if (DecodeGenieCode(line, letters, &g)) codes.push_back(g);
        pos = end + 1;
    }
    return codes;
}

