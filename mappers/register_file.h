#pragma once
// What the register-file boards share: the store of every cartridge-space
// write into the memory mapped at its CPU page (several Sachen-style boards
// keep RAM behind their registers), and the per-game rows of their Reset.

#include "mappers/latch_board.h"

namespace regfile {

// Writes d at its offset in whatever CPU page the address falls in, unless
// that page holds PRG-ROM (the loaded image is never rewritten).
inline void StoreCartByte(uint16_t a, uint8_t d) {
    const int page = a >> 13;
    if (MemoryMap::cpuPageTypes[page] != MemoryMap::kPagePrgRom)
        MemoryMap::cpuPages[page][a & 0x1FFF] = d;
}

}  // namespace regfile
