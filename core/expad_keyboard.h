#pragma once
// What the two keyboards share: a matrix of rows and two columns, each cell
// four keys answering on bits 0x02, 0x04, 0x08 and 0x10, read from the
// keyboard part of the input table.

#include <cstdint>

#include "media/input_state.h"

// A key of the matrix: a host scan code and a second one that counts as the
// same key (0 for none), or the Famicom keyboard's kana-lock flag.
struct MatrixKey {
    uint8_t code;
    uint8_t alternate;
};
constexpr MatrixKey kKanaLockKey = {0xFF, 0xFF};

// Column 1, then column 0, as the keyboard's tables list them.
struct MatrixRow {
    MatrixKey column1[4];
    MatrixKey column0[4];
};

// Bits 0x02..0x10 set for each pressed key of one cell.
inline uint8_t PressedMatrixBits(const MatrixKey (&keys)[4], bool kanaLock) {
    const InputState& input = GetInputTable();
    uint8_t bits = 0;
    for (int i = 0; i < 4; i++) {
        const MatrixKey k = keys[i];
        const bool down = k.code == kKanaLockKey.code
                              ? kanaLock
                              : input.IsDown(k.code) || input.IsDown(k.alternate);
        if (down) bits = uint8_t(bits | 0x02 << i);
    }
    return bits;
}
