// Board 007: a 32 KB PRG latch with single-screen mirroring select.
#include <cstring>

#include "mappers/latch_board.h"

namespace {

enum Quirk : uint8_t {
    kFixedVertical,     // the cartridge is wired for vertical mirroring
    kRenderMethod4,
    kRenderMethod1ClearRam,  // expects zeroed work RAM
};

struct QuirkRow {
    uint32_t crc;
    Quirk quirk;
};
constexpr QuirkRow kGames[] = {
    {0x3C9FE649, kFixedVertical},
    {0x09874777, kRenderMethod4},
    {0x279710DC, kRenderMethod1ClearRam},
    {0xCEB65B06, kRenderMethod1ClearRam},
};

}  // namespace

// Reset maps the first bank and looks the game up by CRC, applying at most one quirk; after that
// each ROM-space write sets both bank and mirroring. The two meet in fixedMirroring, which Reset
// decides and WriteRomSpace obeys.
class Mapper007 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t fixedMirroring;
    };
    Regs r;

    void Reset() override {
        SetPrgBank32K(0);
        SetMirroring(kMirrorSingleLow);
        r.fixedMirroring = 0;
        const QuirkRow* game = FindGameRow(kGames, latch::GameCrc(owner));
        // A game without a row keeps the defaults set above.
        if (!game) return;
        switch (game->quirk) {
        case kFixedVertical:
            SetMirroring(kMirrorVertical);
            // Without this flag the next bank switch would replace vertical mirroring with a
            // single screen.
            r.fixedMirroring = 1;
            break;
        case kRenderMethod4:
            owner->renderMethod = 4;
            break;
        case kRenderMethod1ClearRam:
            owner->renderMethod = 1;
            std::memset(MemoryMap::workRam, 0, sizeof MemoryMap::workRam);
            break;
        }
    }

    void WriteRomSpace(uint16_t, uint8_t d) override {
        // A write of 0x13 selects bank 3 and passes 0x10, the screen bit, to the mirroring.
        SetPrgBank32K(d & 7);
        if (!r.fixedMirroring) latch::MapSingleScreen(d & 0x10);
    }
};

Mapper* CreateMapper007(NES* nes) { return NewBoard<Mapper007>(nes); }
