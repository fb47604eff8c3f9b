// Board 228: three 512 KB PRG chips; the chip number in address bits 11-12
// offsets the game (chip 2 is missing on the board and maps like chip 0).
#include "mappers/multicart.h"

class Mapper228 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        SetPrgBank32K(0);
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        static constexpr int32_t kChipOffset[4] = {0, 16, 0, 32};
        const int32_t p = ((a >> 7) & 15) + kChipOffset[(a >> 11) & 3];
        if (a & 0x20) {
            const int32_t x = p * 2 + ((a & 0x40) ? 1 : 0);
            SetPrgBank16K(4, x);
            SetPrgBank16K(6, x);
        } else {
            SetPrgBank32K(p);
        }
        latch::MapChr8K(((a & 15) << 2) + (d & 3));
        SetMirroring((a & 0x2000) ? kMirrorHorizontal : kMirrorVertical);
    }
};

Mapper* CreateMapper228(NES* nes) { return NewBoard<Mapper228>(nes); }
