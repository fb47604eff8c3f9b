// Board 164: draws the background itself. The picture processor asks the
// board for every background tile; in the 1-bit-per-pixel mode one pattern
// byte, picked by the tile column's parity, serves as both planes.
#include "core/ppu.h"
#include "mappers/register_file.h"

// Writes to $5000 and $5100 set the PRG layout, and bit 7 of $5000 also picks how tiles are drawn.
// For a background tile, OnTileColumn records the column's parity, and FetchTileExtended then
// reads the name table, attribute and pattern bytes itself through the mapped PPU pages. Parity
// must therefore be set before the fetch that uses it.
class Mapper164 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t reg5000;
        uint8_t reg5100;
        uint8_t tileColumnBit;  // 0 or 8
        uint8_t onePlaneMode;   // bit 7 of $5000
    };
    Regs r;

    void Reset() override {
        r.reg5000 = 0;
        r.reg5100 = 0;
        UpdatePrg();
        SetChrRamBank8K(0);
        owner->ppu->extendedFetchMode = 1;
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (a == 0x5000) {
            r.reg5000 = d;
            r.onePlaneMode = d >> 7;
        } else if (a == 0x5100) {
            r.reg5100 = d;
        } else {
            // Other addresses below $6000 are ignored, and neither case remaps any bank.
            if (a >= 0x6000) regfile::StoreCartByte(a, d);
            return;
        }
        UpdatePrg();
        SetChrRamBank8K(0);
    }

    void OnTileColumn(int column) override {
        r.tileColumnBit = static_cast<uint8_t>((column & 1) << 3);
    }

    void FetchTileExtended(uint16_t t, uint8_t& low, uint8_t& high, uint8_t& attr) override {
        const uint8_t* nameTable = MemoryMap::ppuPages[(t >> 10) & 0x0F];
        const uint8_t tile = nameTable[t & 0x3FF];
        const int attrOffset = 0x3C0 + ((MemoryMap::loopyV >> 7) & 7) * 8 + ((t & 0x1F) >> 2);
        // Column bit 1 adds 2 and row bit 1 adds 4, choosing one of four 2-bit fields. For t =
        // $2046 (column 6, row 2) the shift is 6, so bits 6-7 are used.
        const int shift = (t & 2) + ((t >> 4) & 4);
        attr = static_cast<uint8_t>(((nameTable[attrOffset] >> shift) & 3) << 2);
        uint16_t pattern = static_cast<uint16_t>(tile * 16 + ((MemoryMap::ppuRegs[0] & 0x10) ? 0x1000 : 0) +
                                                 owner->ppu->fineY);
        if (r.onePlaneMode) {
            // Bit 3 normally separates the two planes; here parity replaces it. Tile 2 at fineY 3
            // reads $0023 in even columns and $002B in odd ones, and equal planes give only pixel
            // values 0 and 3.
            pattern = static_cast<uint16_t>((pattern & ~8) | r.tileColumnBit);
            low = high = PatternByte(pattern);
        } else {
            low = PatternByte(pattern);
            high = PatternByte(static_cast<uint16_t>(pattern + 8));
        }
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.reg5000;
        b.bytes[1] = r.reg5100;
        b.bytes[2] = r.tileColumnBit;
        b.bytes[3] = r.onePlaneMode;
    }
    void LoadState(const MapperStateBlock& b) override {
        r.reg5000 = b.bytes[0];
        r.reg5100 = b.bytes[1];
        r.tileColumnBit = b.bytes[2] & 8;
        r.onePlaneMode = b.bytes[3] & 1;
    }

private:
    static uint8_t PatternByte(uint16_t address) {
        return MemoryMap::ppuPages[(address >> 10) & 7][address & 0x3FF];
    }

    // Modes 1 and 3 match no branch and leave the mapping as it was.
    void UpdatePrg() {
        const int32_t hi = (r.reg5100 & 1) << 5;
        const int mode = (r.reg5000 >> 4) & 7;
        const int32_t lo = r.reg5000 & 15;
        if (mode % 2 == 0) {
            // Bit 5 of $5000 becomes bank bit 4: 0x23 gives 3 + 16 = 19, plus 32 if $5100 bit 0 is
            // set.
            SetPrgBank16K(4, lo + ((r.reg5000 >> 1) & 0x10) + hi);
            SetPrgBank16K(6, hi + 0x1F);
        } else if (mode == 5) {
            // hi counts 16 KB banks, so it is halved to count 32 KB ones.
            SetPrgBank32K((hi >> 1) + lo);
        } else if (mode == 7) {
            // Bit 3 of lo is copied into bit 4, so 9 becomes 25.
            SetPrgBank16K(4, lo + (lo & 8) * 2 + hi);
            SetPrgBank16K(6, hi + 0x1F);
        }
    }
};

Mapper* CreateMapper164(NES* nes) { return NewBoard<Mapper164>(nes); }
