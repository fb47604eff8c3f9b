// Board 072: separate PRG (bit 7) and CHR (bit 6) latch strobes, and a
// speech chip whose phrases are played as sampled clips.
#include "mappers/latch_board.h"

namespace {

// The board's phrases are clips 16-34.
constexpr int kFirstClip = 16;
constexpr int kClipCount = 19;

}  // namespace

class Mapper072 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        if (d & 0x80) {
            SetPrgBank16K(4, d & 15);
        } else if (d & 0x40) {
            latch::MapChr8K(d & 15);
        } else if (d == 0x20 && (a & 0xFFE0) == 0xC100) {
            // $C113-$C11F name phrases the cartridge does not have.
            const int phrase = a & 0x1F;
            if (phrase < kClipCount) PlaySoundClip(kFirstClip + phrase);
        }
    }
};

Mapper* CreateMapper072(NES* nes) { return NewBoard<Mapper072>(nes); }
