// Board 236: an outer bank from $8000-$BFFF writes and an inner bank with a
// two-bit mode from $C000-$FFFF writes, all from the address lines. Every
// mode forces some bank bits on, and the forced value is stored.
#include "mappers/multicart.h"

class Mapper236 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t bank;  // 6 bits
        uint8_t mode;  // address bits 4-5 of the last $C000-$FFFF write
    };
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        r = Regs{};
    }

    void WriteRomSpace(uint16_t a, uint8_t) override {
        if (a < 0xC000) {
            r.bank = static_cast<uint8_t>(((a & 3) << 4) + (r.bank & 7));
        } else {
            r.mode = a & 0x30;
            r.bank = static_cast<uint8_t>((r.bank & 0x30) + (a & 7));
        }
        SetMirroring((a & 0x20) ? kMirrorHorizontal : kMirrorVertical);
        switch (r.mode) {
        case 0x00:
        case 0x10: {
            r.bank |= r.mode == 0x10 ? 0x37 : 0x08;
            const int32_t b = r.bank, last = r.bank | 7;
            SetPrgBanks8x4(2 * b, 2 * b + 1, 2 * last, 2 * last + 1);
            break;
        }
        case 0x20: {
            r.bank |= 0x08;
            multicart::MapPrg32KAt(2 * (r.bank & 0xFE));
            break;
        }
        default:
            r.bank |= 0x08;
            multicart::MapPrg16KTwice(2 * r.bank);
            break;
        }
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.bank;
        b.bytes[1] = r.mode;
    }
    void LoadState(const MapperStateBlock& b) override {
        r.bank = b.bytes[0];
        r.mode = b.bytes[1] & 0x30;
    }
};

Mapper* CreateMapper236(NES* nes) { return NewBoard<Mapper236>(nes); }
