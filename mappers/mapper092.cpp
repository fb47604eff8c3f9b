// Board 092: the registers are decoded from the low byte of the address; the
// data byte is not looked at. A speech chip plays phrases as sampled clips.
#include "mappers/latch_board.h"

namespace {

// Phrase number (low nibble of the address) -> clip slot; the clips are
// shared with board 086.
constexpr uint8_t kPhraseClip[16] = {3, 4, 5, 6, 0, 1, 2, 7, 9, 10, 8, 11, 13, 12, 14, 15};

}  // namespace

class Mapper092 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t) override {
        const uint8_t low = a & 0xFF;
        const uint8_t bank = low & 15;
        switch (low & 0xF0) {
        case 0xD0:
            if (a >= 0x9000) SetPrgBank16K(6, bank);
            break;
        case 0xE0:
            if (a >= 0x9000) latch::MapChr8K(bank);
            break;
        case 0xB0:
            if (a < 0x9000) SetPrgBank16K(6, bank);
            break;
        case 0x70:
            if (a < 0x9000) latch::MapChr8K(bank);
            break;
        case 0xC0:
            if (a < 0x9000) PlaySoundClip(kPhraseClip[bank]);
            break;
        default:
            break;
        }
    }
};

Mapper* CreateMapper092(NES* nes) { return NewBoard<Mapper092>(nes); }
