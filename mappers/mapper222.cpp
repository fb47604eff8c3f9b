// Board 222: two PRG registers and eight 1 KB CHR registers, decoded by
// address bits 12-15 and 1.
#include "mappers/register_file.h"

class Mapper222 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
        SetMirroring(kMirrorVertical);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        static constexpr uint16_t kChrAddress[8] = {0xB000, 0xB002, 0xC000, 0xC002,
                                                    0xD000, 0xD002, 0xE000, 0xE002};
        const uint16_t reg = a & 0xF003;
        if (reg == 0x8000) {
            SetPrgBank8K(4, d);
        } else if (reg == 0xA000) {
            SetPrgBank8K(5, d);
        } else {
            for (int page = 0; page < 8; page++)
                if (reg == kChrAddress[page]) latch::MapChr1K(page, d);
        }
    }
};

Mapper* CreateMapper222(NES* nes) { return NewBoard<Mapper222>(nes); }
