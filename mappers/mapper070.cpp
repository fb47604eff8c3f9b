// Board 070: 16 KB PRG and 8 KB CHR latch; bit 7 picks the name table,
// single-screen on most cartridges, H/V on a few.
#include "mappers/latch_board.h"

namespace {

struct GameRow {
    uint32_t crc;
    uint8_t mirroringControl;
    int renderMethod;  // -1: leave as set
};
constexpr GameRow kGames[] = {
    {0xA59CA2EF, 1, 0},
    {0x10BB8F9A, 1, -1},
    {0x0CD00488, 1, -1},
};

}  // namespace

class Mapper070 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t mirroringControl;  // 1: bit 7 chooses H/V
    };
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
        r.mirroringControl = 0;
        if (const GameRow* game = FindGameRow(kGames, latch::GameCrc(owner))) {
            r.mirroringControl = game->mirroringControl;
            if (game->renderMethod >= 0) owner->renderMethod = game->renderMethod;
        }
    }

    void WriteRomSpace(uint16_t, uint8_t d) override {
        SetPrgBank16K(4, (d >> 4) & 7);
        latch::MapChr8K(d & 15);
        if (r.mirroringControl)
            SetMirroring(d & 0x80 ? kMirrorHorizontal : kMirrorVertical);
        else
            latch::MapSingleScreen(d & 0x80);
    }
};

Mapper* CreateMapper070(NES* nes) { return NewBoard<Mapper070>(nes); }
