// Board 046: an outer register in $4100-$7FFF (which 32 KB and 64 KB block)
// and an inner one in ROM space (which bank inside the block).
#include "mappers/multicart.h"

// Each bank number is put together from an outer part, latched by cartridge-space writes, and an
// inner part, latched by ROM-space writes. Either write replaces both halves of its own pair,
// leaves the other pair alone and ends in Map. Mirroring is set at reset and no register write
// changes it.
class Mapper046 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        int32_t outerPrg, outerChr, innerPrg, innerChr;
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        Map();
        SetMirroring(kMirrorVertical);
    }

    void WriteCartSpace(uint16_t, uint8_t d) override {
        r.outerChr = d >> 4;
        r.outerPrg = d & 15;
        Map();
    }

    void WriteRomSpace(uint16_t, uint8_t d) override {
        r.innerPrg = d & 1;
        r.innerChr = (d >> 4) & 7;
        Map();
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = static_cast<uint8_t>(r.outerPrg);
        b.bytes[1] = static_cast<uint8_t>(r.outerChr);
        b.bytes[2] = static_cast<uint8_t>(r.innerPrg);
        b.bytes[3] = static_cast<uint8_t>(r.innerChr);
    }
    void LoadState(const MapperStateBlock& b) override {
        r.outerPrg = b.bytes[0];
        r.outerChr = b.bytes[1];
        r.innerPrg = b.bytes[2];
        r.innerChr = b.bytes[3];
    }

private:
    void Map() {
        // The outer PRG value steps by two 32 KB banks and the outer CHR value by eight 8 KB
        // banks: outer 3 with inner 1 gives PRG bank 7, outer 2 with inner 5 gives CHR bank 21.
        SetPrgBank32K(r.outerPrg * 2 + r.innerPrg);
        latch::MapChr8K(r.outerChr * 8 + r.innerChr);
    }
};

Mapper* CreateMapper046(NES* nes) { return NewBoard<Mapper046>(nes); }
