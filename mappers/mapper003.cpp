// Board 003: fixed PRG, an 8 KB CHR latch.
#include "core/ppu.h"
#include "mappers/latch_board.h"

namespace {

// The game changes scroll in mid-line and needs the live-address renderer.
constexpr uint32_t kLiveAddressGame = 0x2B72FE7E;

}  // namespace

class Mapper003 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        latch::MapPrgFirst32K();
        if (latch::GameCrc(owner) == kLiveAddressGame) {
            owner->renderMethod = 4;
            owner->ppu->liveAddressMode = 1;
        }
    }

    void WriteRomSpace(uint16_t, uint8_t d) override { latch::MapChr8K(d); }
};

Mapper* CreateMapper003(NES* nes) { return NewBoard<Mapper003>(nes); }
