#pragma once
// What the discrete latch boards share: the usual power-on PRG layouts and
// CHR mapping that respects images without CHR-ROM.
//
// Boards without CHR-ROM run from the 8 KB of CHR-RAM the machine mapped at
// power-on. A latch board's CHR bits select ROM banks only; on such an image
// they are left alone, so the game keeps drawing from its CHR-RAM.

#include <algorithm>
#include <cstdint>

#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"

namespace latch {

inline int32_t PrgBanks8K() { return MemoryMap::prgBanks8K; }

inline bool HasChrRom() { return MemoryMap::chrBanks1K != 0; }

// The first 16 KB at $8000 and the last 16 KB at $C000: also the power-on
// layout of most boards with 8 KB PRG registers.
inline void MapPrgFirstAndLast() {
    const int32_t n = PrgBanks8K();
    SetPrgBanks8x4(0, 1, std::max(n - 2, 0), std::max(n - 1, 0));
}

// 16 KB images appear at both $8000 and $C000; larger ones show their first
// 32 KB.
inline void MapPrgFirst32K() {
    if (MemoryMap::prgBanks16K == 1) {
        SetPrgBank16K(4, 0);
        SetPrgBank16K(6, 0);
    } else {
        SetPrgBank32K(0);
    }
}

inline void MapChr8K(int32_t bank) {
    if (HasChrRom()) SetChrRomBank8K(bank);
}

inline void MapChr4K(int page, int32_t bank) {
    if (HasChrRom()) SetChrRomBank4K(page, bank);
}

inline void MapChr2K(int page, int32_t bank) {
    if (HasChrRom()) SetChrRomBank2K(page, bank);
}

inline void MapChr1K(int page, int32_t bank) {
    if (HasChrRom()) SetChrRomBank1K(page, bank);
}

// Two latch layouts that several boards wire to different addresses.
// 32 KB PRG from the high nibble, 8 KB CHR from the low (066, 140, 240).
inline void MapPrgHighChrLow(uint8_t d) {
    SetPrgBank32K(d >> 4);
    MapChr8K(d & 15);
}
// 32 KB PRG from bit 3, 8 KB CHR from bits 0-2 (079, 181).
inline void MapPrgBit3ChrLow3(uint8_t d) {
    SetPrgBank32K((d >> 3) & 1);
    MapChr8K(d & 7);
}

// Single-screen mirroring on the second name table when `high`, else on the
// first.
inline void MapSingleScreen(bool high) {
    SetMirroring(high ? kMirrorSingleHigh : kMirrorSingleLow);
}

inline uint32_t GameCrc(const NES* nes) { return nes->rom->gameCrc; }

}  // namespace latch
