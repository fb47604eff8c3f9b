#pragma once
// What the boards with counters of their own share: the interrupt line, the
// visible-line test of the counters that count rendered lines, and the
// mirroring registers of the two disk-copier boards and of Taito's two.

#include <cstdint>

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

// The mirroring bit of boards 033 and 048 (bit 6 of $8000 and $E000): set
// horizontal, clear vertical.
inline void WriteBit6Mirroring(uint8_t d) {
    SetMirroring((d & 0x40) ? kMirrorHorizontal : kMirrorVertical);
}

// The enable byte and 32-bit counter of boards 006, 040 and 043, kept in
// state-block byte 0 and bytes 1-4.
struct EnableAndCounter {
    uint8_t enable;
    int32_t counter;

    // One line of the boards that count up: while enabled, `step` is added;
    // once the counter reaches `top` it starts again from 0 and the line
    // raises the interrupt (true).
    bool CountUp(int32_t step, int32_t top) {
        if (!enable) return false;
        counter += step;
        if (counter < top) return false;
        counter = 0;
        return true;
    }

    void Save(MapperStateBlock& b) const {
        b.bytes[0] = enable;
        b.Put32(1, static_cast<uint32_t>(counter));
    }
    // A block from a file can hold any count; `limit` keeps it to what the
    // board's own arithmetic takes without overflowing.
    void Load(const MapperStateBlock& b, int32_t limit) {
        enable = b.bytes[0];
        counter = b.GetCount(1, limit);
    }
};

// A register whose low nibble and high part are written at two addresses.
struct NibblePair {
    uint16_t lowAddress, highAddress;
    int page;
};

}  // namespace irqboard
