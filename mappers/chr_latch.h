#pragma once
// What boards 009 and 010 share: two preset 4 KB CHR banks per pattern table
// and a latch per table that a pattern fetch of tile $FD or $FE flips, so the
// bank changes while the picture is drawn.

#include <cstdint>

#include "core/memory_map.h"
#include "mappers/mapper.h"

namespace chr_latch {

constexpr uint8_t kFd = 0xFD;
constexpr uint8_t kFe = 0xFE;

struct Pair {
    uint8_t lowFd, lowFe, highFd, highFe;  // 4 KB banks by latch state
    uint8_t lowLatch, highLatch;           // 0xFD or 0xFE

    // Power-on: $0000 shows bank 4 and $1000 bank 0, both latches at $FE.
    void PowerOn() {
        lowFd = 0;
        lowFe = 4;
        highFd = highFe = 0;
        lowLatch = highLatch = kFe;
        MapLow();
        MapHigh();
    }

    // $B000-$FFFF (address & 0xF000): the four banks and the mirroring;
    // other registers change nothing here.
    void Write(uint16_t port, uint8_t d) {
        switch (port) {
        case 0xF000:
            SetMirroring((d & 1) ? kMirrorHorizontal : kMirrorVertical);
            return;
        case 0xB000: lowFd = d; break;
        case 0xC000: lowFe = d; break;
        case 0xD000: highFd = d; break;
        case 0xE000: highFe = d; break;
        default: return;
        }
        // A preset bank shows at once only while its latch selects it.
        if (port < 0xD000)
            MapLow();
        else
            MapHigh();
    }

    // Any of the 16 bytes of tile $FD or $FE of a table flips its latch.
    void OnFetch(uint16_t addr) {
        switch (addr & 0x1FF0) {
        case 0x0FD0: Flip(lowLatch, kFd, &Pair::MapLow); break;
        case 0x0FE0: Flip(lowLatch, kFe, &Pair::MapLow); break;
        case 0x1FD0: Flip(highLatch, kFd, &Pair::MapHigh); break;
        case 0x1FE0: Flip(highLatch, kFe, &Pair::MapHigh); break;
        }
    }

    // Bytes 0-3 the four banks, 4 and 5 the latches.
    void Save(MapperStateBlock& b) const {
        const uint8_t bytes[6] = {lowFd, lowFe, highFd, highFe, lowLatch, highLatch};
        for (int i = 0; i < 6; i++) b.bytes[i] = bytes[i];
    }
    void Load(const MapperStateBlock& b) {
        uint8_t* const fields[6] = {&lowFd, &lowFe, &highFd, &highFe, &lowLatch, &highLatch};
        for (int i = 0; i < 6; i++) *fields[i] = b.bytes[i];
    }

private:
    static void Map(int page, uint8_t bank) {
        // An image without CHR-ROM keeps its CHR-RAM.
        if (MemoryMap::chrBanks1K) SetChrRomBank4K(page, bank);
    }
    void MapLow() { Map(0, lowLatch == kFd ? lowFd : lowFe); }
    void MapHigh() { Map(4, highLatch == kFd ? highFd : highFe); }
    void Flip(uint8_t& latch, uint8_t to, void (Pair::*map)()) {
        if (latch == to) return;
        latch = to;
        (this->*map)();
    }
};

}  // namespace chr_latch
