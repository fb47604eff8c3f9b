#pragma once
// What boards 044 and 047 share: multi-game cartridges on the eight-register
// switcher whose block register is also written through $6000, with the
// scheme A counter and one state layout.

#include <cstdint>

#include "mappers/mapper.h"
#include "mappers/mmc3_core.h"

namespace mmc3 {

struct BlockBoard {
    Registers regs;
    uint8_t gameFlag;  // the block comes from bits 1-2 of $6000, not bit 0
    uint8_t block;
    LineCounter irq;

    // The cartridge wired with bits 1-2.
    static constexpr uint32_t kBlockBits12Game = 0x7EEF434C;

    void PowerOn(uint32_t gameCrc) {
        regs.PowerOnChrRomOnly();
        gameFlag = gameCrc == kBlockBits12Game;
        block = 0;
        irq = {};
    }

    // A write to $4100-$7FFF: only $6000 itself selects; the cartridge RAM
    // is not reachable. True when the block was written.
    bool WriteCartSpace(uint16_t a, uint8_t d) {
        if (a != 0x6000) return false;
        block = gameFlag ? (d >> 1) & 3 : (d & 1) * 2;
        return true;
    }

    // Bytes 0-15 the registers, 16-18 the counter, 19 the block.
    void Save(MapperStateBlock& b) const {
        regs.Save(b, 0);
        irq.Save(b, 16, false);
        b.bytes[19] = block;
    }
    void Load(const MapperStateBlock& b) {
        regs.Load(b, 0);
        irq.Load(b, 16, false);
        block = b.bytes[19];
    }
};

}  // namespace mmc3
