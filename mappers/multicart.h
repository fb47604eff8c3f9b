#pragma once
// What the multicart boards share: the 16 KB-or-32 KB bank choice taken
// from the address lines, in 8 KB units.

#include "mappers/latch_board.h"

namespace multicart {

// A 16 KB game shown at both halves: 8 KB banks e, e+1, e, e+1.
inline void MapPrg16KTwice(int32_t e) { SetPrgBanks8x4(e, e + 1, e, e + 1); }
// A 32 KB game: 8 KB banks e..e+3.
inline void MapPrg32KAt(int32_t e) { SetPrgBanks8x4(e, e + 1, e + 2, e + 3); }

// Boards 225 and 255 decode the same address latch; 255 adds address bit 14
// as the top bit of the game number (`high` 0 or 1).
inline void MapAddressLatch225(uint16_t a, int high) {
    latch::MapChr8K((high << 6) + (a & 0x3F));
    SetMirroring((a & 0x2000) ? kMirrorHorizontal : kMirrorVertical);
    const int32_t s = (((a >> 7) & 0x1F) + high * 32) * 4;
    if (a & 0x1000) {
        MapPrg16KTwice(s + ((a & 0x40) ? 2 : 0));
    } else {
        MapPrg32KAt(s);
    }
}

}  // namespace multicart
