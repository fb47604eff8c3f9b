// Board 234: its two registers answer reads as well as writes of two windows
// at the top of ROM, taking the byte on the bus, so a game switches banks by
// reading a byte of its own ROM. The outer register locks once it is set.
#include "mappers/multicart.h"

class Mapper234 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t reg0;  // outer, written once
        uint8_t reg1;  // inner
    };
    Regs r;

    void Reset() override {
        SetPrgBanks8x4(0, 1, 2, 3);
        r = Regs{};
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override { Access(a, d); }
    void OnRomRead(uint16_t a, uint8_t d) override { Access(a, d); }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.reg0;
        b.bytes[1] = r.reg1;
    }
    void LoadState(const MapperStateBlock& b) override {
        r.reg0 = b.bytes[0];
        r.reg1 = b.bytes[1];
    }

private:
    void Access(uint16_t a, uint8_t d) {
        if (a >= 0xFF80 && a <= 0xFF9F) {
            if (r.reg0 != 0) return;
            r.reg0 = d;
            Map();
        } else if (a >= 0xFFE8 && a <= 0xFFF7) {
            r.reg1 = d;
            Map();
        }
    }
    void Map() {
        const uint8_t r0 = r.reg0, r1 = r.reg1;
        SetMirroring((r0 & 0x80) ? kMirrorHorizontal : kMirrorVertical);
        if (r0 & 0x40) {
            SetPrgBank32K((r0 & 0x0E) + (r1 & 1));
            latch::MapChr8K(((r0 & 0x0E) << 2) + ((r1 >> 4) & 7));
        } else {
            SetPrgBank32K(r0 & 15);
            latch::MapChr8K(((r0 & 15) << 2) + ((r1 >> 4) & 3));
        }
    }
};

Mapper* CreateMapper234(NES* nes) { return NewBoard<Mapper234>(nes); }
