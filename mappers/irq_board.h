#pragma once
// What the boards with counters of their own share: the interrupt line, the
// visible-line test of the counters that count rendered lines, and the
// mirroring registers of the two disk-copier boards.

#include "core/cpu.h"
#include "core/nes.h"
#include "mappers/latch_board.h"
#include "mappers/mmc3_core.h"

namespace irqboard {

inline void Raise(NES* nes, uint8_t source = kIrqMapper) { nes->cpu->RaiseIrq(source); }
inline void Clear(NES* nes) { nes->cpu->ClearIrq(kIrqMapper); }

// Drawn (line < 240) with the background or the sprites shown.
inline bool IsVisibleRenderingLine(int line) { return mmc3::IsCountedLine(line); }

// $42FE and $42FF of boards 006 and 017. False for other addresses.
inline bool WriteFfeMirroring(uint16_t a, uint8_t d) {
    if (a == 0x42FE) {
        SetMirroring((d & 0x10) ? kMirrorSingleHigh : kMirrorSingleLow);
        return true;
    }
    if (a == 0x42FF) {
        SetMirroring((d & 0x10) ? kMirrorHorizontal : kMirrorVertical);
        return true;
    }
    return false;
}

// A register whose low nibble and high part are written at two addresses.
struct NibblePair {
    uint16_t lowAddress, highAddress;
    int page;
};

}  // namespace irqboard
