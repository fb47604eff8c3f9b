// Board 232: an outer 64 KB block and an inner 16 KB bank; the last 16 KB of
// the block stays at $C000.
#include "mappers/multicart.h"

class Mapper232 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t outer, inner;
    };
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        r.outer = 0x0C;
        r.inner = 0;
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (a < 0x6000) return;
        SetOuter(d);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        if (a < 0xA000) {
            SetOuter(d);
        } else {
            r.inner = d & 3;
            Map();
        }
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.outer;
        b.bytes[1] = r.inner;
    }
    void LoadState(const MapperStateBlock& b) override {
        r.outer = b.bytes[0];
        r.inner = b.bytes[1];
    }

private:
    void SetOuter(uint8_t d) {
        r.outer = (d >> 1) & 0x0C;
        Map();
    }
    void Map() {
        const int32_t o = r.outer, i = r.inner;
        SetPrgBanks8x4((o + i) * 2, (o + i) * 2 + 1, (o + 3) * 2, (o + 3) * 2 + 1);
    }
};

Mapper* CreateMapper232(NES* nes) { return NewBoard<Mapper232>(nes); }
