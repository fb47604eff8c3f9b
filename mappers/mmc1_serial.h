#pragma once
// What the boards with the one-bit serial register port share: shifting in
// the five bits of a register value, storing it in the register addressed,
// and the mirroring bits of the control register.

#include <cstdint>

#include "core/memory_map.h"

namespace mmc1 {

// Control register bits 2 and 3: 16 KB PRG mode with the fixed bank at $C000,
// the state a write with bit 7 set restores.
constexpr uint8_t kControlResetBits = 0x0C;

// Takes bit 0 of `data` as the next bit of the value, first bit in bit 0.
// Returns true on the fifth bit, with the completed value in `value`.
inline bool ShiftIn(uint8_t& count, uint8_t& value, uint8_t data) {
    if (data & 1) value = static_cast<uint8_t>(value | (1u << count));
    count = static_cast<uint8_t>(count + 1);
    return count >= 5;
}

// One write of `data` to the port. Bit 7 drops the bits received so far (what
// it does to the control register is up to the board); any other write
// shifts bit 0 in, and the fifth bit stores the value in `target`, the
// register the address selects, and starts the next value afresh. Returns
// true when a value was stored.
inline bool Write(uint8_t& count, uint8_t& value, uint8_t data, uint8_t& target) {
    if (data & 0x80) {
        count = value = 0;
        return false;
    }
    if (!ShiftIn(count, value, data)) return false;
    target = value;
    count = value = 0;
    return true;
}

// The shift register as read back from a save state. The port never holds
// five bits or more, and a count outside 0..4 would shift past the value's
// width, so such a block restarts the sequence; bits above the count are
// dropped so that a completed value stays five bits wide.
inline void LoadShift(uint8_t savedCount, uint8_t savedValue, uint8_t& count, uint8_t& value) {
    if (savedCount > 4) {
        count = value = 0;
        return;
    }
    count = savedCount;
    value = static_cast<uint8_t>(savedValue & ((1u << savedCount) - 1));
}

// Control bit 1 picks between the two-screen layouts (bit 0: 0 vertical,
// 1 horizontal) and the single screens (bit 0: 0 low, 1 high).
inline void ApplyMirroring(uint8_t control) {
    if (control & 0x02)
        SetMirroring((control & 0x01) ? kMirrorHorizontal : kMirrorVertical);
    else
        SetMirroring((control & 0x01) ? kMirrorSingleHigh : kMirrorSingleLow);
}

}  // namespace mmc1
