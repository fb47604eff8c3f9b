// Board 002: a 16 KB PRG latch at $8000 over a fixed last 16 KB.
#include "mappers/latch_board.h"

namespace {

enum BankWriteMode : uint8_t {
    kPlain = 0,
    kAlsoLowSpace = 1,  // the latch also answers $5000-$7FFF
    kHighNibble = 2,    // the bank number sits in bits 4-7
};

struct ModeRow {
    uint32_t crc;
    BankWriteMode mode;
};
constexpr ModeRow kGames[] = {
    {0x8C3D54E8, kAlsoLowSpace},
    {0x655EFEED, kAlsoLowSpace},
    {0x538218B2, kAlsoLowSpace},
    {0xB20C1030, kHighNibble},
};

}  // namespace

class Mapper002 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t bankWriteMode;
    };
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        const ModeRow* game = FindGameRow(kGames, latch::GameCrc(owner));
        r.bankWriteMode = game ? game->mode : kPlain;
    }

    void WriteRomSpace(uint16_t, uint8_t d) override {
        SetPrgBank16K(4, r.bankWriteMode == kHighNibble ? d >> 4 : d);
    }

    // Without battery RAM the board decodes $4100-$7FFF itself and the
    // cartridge has no RAM to store into.
    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (owner->rom->header[6] & 0x02) {
            Mapper::WriteCartSpace(a, d);
        } else if (a >= 0x5000 && r.bankWriteMode == kAlsoLowSpace) {
            SetPrgBank16K(4, d);
        }
    }
};

Mapper* CreateMapper002(NES* nes) { return NewBoard<Mapper002>(nes); }
