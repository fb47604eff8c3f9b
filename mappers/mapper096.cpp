// Board 096: 32 KB of CHR-RAM whose lower 4 KB follows the name-table
// quarter the picture processor is fetching from.
#include "mappers/register_file.h"

class Mapper096 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t outer;  // CHR-RAM 16 KB half
        uint8_t inner;  // name-table quarter (PPU address bits 8-9)
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        SetPrgBanks8x4(0, 1, 2, 3);
        MapChr();
        SetMirroring(kMirrorSingleLow);
    }

    void WriteRomSpace(uint16_t, uint8_t d) override {
        SetPrgBank32K(d & 3);
        r.outer = (d >> 2) & 1;
        MapChr();
    }

    void OnPpuAddress(uint16_t address) override {
        if ((address & 0xF000) != 0x2000) return;
        r.inner = (address >> 8) & 3;
        MapChr();
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.outer;
        b.bytes[1] = r.inner;
    }
    void LoadState(const MapperStateBlock& b) override {
        r.outer = b.bytes[0] & 1;
        r.inner = b.bytes[1] & 3;
    }

private:
    void MapChr() {
        SetChrRamBank4K(0, r.outer * 4 + r.inner);
        SetChrRamBank4K(4, r.outer * 4 + 3);
    }
};

Mapper* CreateMapper096(NES* nes) { return NewBoard<Mapper096>(nes); }
