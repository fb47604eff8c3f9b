// Board 051: a bank base and a two-bit mode; the mode also decides which
// 8 KB bank of the game shows at $6000.
#include "mappers/multicart.h"

// The whole PRG layout follows from two values, the bank base and the mode, and Map rebuilds it
// with the mirroring after each accepted write. ROM-space writes set the base and, in one range,
// half of the mode; writes from $6000 up set the mode alone. CHR is mapped once, at reset.
class Mapper051 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        int32_t mode;
        int32_t bankBase;  // bits 2-5
    };
    Regs r;

    void Reset() override {
        r.bankBase = 0;
        r.mode = 1;
        Map();
        SetChrRamBank8K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        r.bankBase = (d & 15) << 2;
        // Data bit 4 becomes mode bit 1; mode bit 0 is kept, as only the $6000-$7FFF port can
        // change it.
        if (a >= 0xC000 && a <= 0xDFFF) r.mode = ((d >> 3) & 2) + (r.mode & 1);
        Map();
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (a < 0x6000) return;
        r.mode = ((d >> 4) & 1) * 2 + ((d >> 1) & 1);
        Map();
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = static_cast<uint8_t>(r.mode);
        b.bytes[1] = static_cast<uint8_t>(r.bankBase);
    }
    void LoadState(const MapperStateBlock& b) override {
        r.mode = b.bytes[0] & 3;
        r.bankBase = b.bytes[1];
    }

private:
    struct ModeRow {
        uint8_t or6000, or8000, orA000, orC000, orE000;
        int mirroring;
    };
    static constexpr ModeRow kModes[4] = {
        {0x2F, 0x00, 0x01, 0x0E, 0x0F, kMirrorVertical},
        {0x23, 0x00, 0x01, 0x02, 0x03, kMirrorVertical},
        {0x2F, 0x02, 0x03, 0x0E, 0x0F, kMirrorVertical},
        {0x23, 0x00, 0x01, 0x02, 0x03, kMirrorHorizontal},
    };

    void Map() {
        const ModeRow& m = kModes[r.mode & 3];
        const int32_t b = r.bankBase;
        // The row values are ORed, not added, so bits already set in the base do not carry. With
        // base 4, mode 0 maps banks 4, 5, 14 and 15, and mode 2 maps 6, 7, 14 and 15.
        SetPrgBank8K(3, b | m.or6000);
        SetPrgBanks8x4(b | m.or8000, b | m.orA000, b | m.orC000, b | m.orE000);
        SetMirroring(m.mirroring);
    }
};

Mapper* CreateMapper051(NES* nes) { return NewBoard<Mapper051>(nes); }
