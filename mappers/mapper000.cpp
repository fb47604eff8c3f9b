// Board 000: no register; 16 or 32 KB of PRG and 8 KB of CHR, all fixed.
#include "mappers/latch_board.h"

namespace {

struct RenderRow {
    uint32_t crc;
    int renderMethod;
};
constexpr RenderRow kGames[] = {
    {0x4E7DB5AF, 2},
    {0x57970078, 2},
    {0xAF2BBCBC, 2},
    {0x3ACD4BF1, 2},
};

}  // namespace

class Mapper000 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        if (MemoryMap::prgBanks16K == 2) {
            SetPrgBank32K(0);
        } else {
            SetPrgBank16K(4, 0);
            SetPrgBank16K(6, 0);
        }
        if (const RenderRow* game = FindGameRow(kGames, latch::GameCrc(owner)))
            owner->renderMethod = game->renderMethod;
    }
};

Mapper* CreateMapper000(NES* nes) { return NewBoard<Mapper000>(nes); }
