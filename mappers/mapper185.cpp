// Board 185: fixed PRG and CHR, but the cartridge hides its CHR-ROM (every
// pattern byte reads $FF) until the game writes the key value, a simple copy
// protection.
#include "mappers/latch_board.h"

#include <cstring>

namespace {

constexpr uint32_t kVariant1Game = 0xB36457C7;  // only $21 unlocks
// Name-table bank that stands in for hidden CHR; Reset fills it with $FF.
constexpr int kBlankBank = 2;

}  // namespace

class Mapper185 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t variant;
    };
    Regs r;

    void Reset() override {
        latch::MapPrgFirst32K();
        std::memset(MemoryMap::nameTableRam + kBlankBank * 1024, 0xFF, 1024);
        r.variant = latch::GameCrc(owner) == kVariant1Game ? 1 : 0;
    }

    void WriteRomSpace(uint16_t, uint8_t d) override {
        const bool unlock = r.variant ? d == 0x21 : (d & 3) != 0;
        if (!unlock) {
            for (int page = 0; page < 8; page++) SetNameTablePage(page, kBlankBank);
        } else if (latch::HasChrRom()) {
            SetChrRomBank8K(0);
        } else {
            SetChrRamBank8K(0);
        }
    }
};

Mapper* CreateMapper185(NES* nes) { return NewBoard<Mapper185>(nes); }
