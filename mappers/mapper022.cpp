// Board 022: Konami-style registers at fixed addresses; the CHR registers
// drop their lowest bit.
#include "mappers/register_file.h"

// Acts on writes at exact addresses only, sending each value straight to a PRG slot, the mirroring
// or a CHR page without storing it.
class Mapper022 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override { latch::MapPrgFirstAndLast(); }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        static constexpr uint16_t kChrAddress[8] = {0xB000, 0xB001, 0xC000, 0xC001,
                                                    0xD000, 0xD001, 0xE000, 0xE001};
        static constexpr int kMirroring[4] = {kMirrorVertical, kMirrorHorizontal,
                                              kMirrorSingleHigh, kMirrorSingleLow};
        switch (a) {
        case 0x8000: SetPrgBank8K(4, d); return;
        case 0xA000: SetPrgBank8K(5, d); return;
        case 0x9000: SetMirroring(kMirroring[d & 3]); return;
        }
        for (int page = 0; page < 8; page++) {
            // The position of the matching address is the 1 KB page, so $C001 is page 3 and
            // writing 9 there maps bank 4. An address not in the table changes nothing.
            if (a == kChrAddress[page]) latch::MapChr1K(page, d >> 1);
        }
    }
};

Mapper* CreateMapper022(NES* nes) { return NewBoard<Mapper022>(nes); }
