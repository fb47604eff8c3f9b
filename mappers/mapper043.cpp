// Board 043: a pirate conversion whose $C000 bank comes from a translation
// table, with a counter running from power-on (341 per line against 12288)
// and the image's $11000-$11FFF readable at $5000-$5FFF.
#include "mappers/irq_board.h"

class Mapper043 final : public Mapper {
public:
    using Mapper::Mapper;
    using Regs = irqboard::EnableAndCounter;
    Regs r;

    void Reset() override {
        r.enable = 1;
        r.counter = 0;
        SetPrgBank8K(3, 2);
        SetPrgBanks8x4(1, 0, 4, 9);
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        if (a != 0x8122) return;
        if (d & 3) {
            r.enable = 1;
        } else {
            r.counter = 0;
            r.enable = 0;
        }
        irqboard::Clear(owner);
    }

    void WriteIoPort(uint16_t a, uint8_t d) override {
        if (a == 0x4022) MapUpperBank(d);
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if ((a & 0xF0FF) == 0x4022) MapUpperBank(d);
    }

    uint8_t ReadCartSpace(uint16_t a) override {
        if (a >= 0x5000 && a < 0x6000) {
            // The image's bytes $11000-$11FFF; an image too small to hold
            // them answers with open bus.
            const uint32_t offset = a + 0xC000u;
            if (offset < static_cast<uint32_t>(latch::PrgBanks8K()) * 8192u)
                return MemoryMap::prgRom[offset];
            return static_cast<uint8_t>(a >> 8);
        }
        if (a >= 0x6000) return MemoryMap::cpuPages[3][a & 0x1FFF];
        return static_cast<uint8_t>(a >> 8);
    }

    void OnScanline(int) override {
        irqboard::Clear(owner);
        if (r.CountUp(341, 12288)) irqboard::Raise(owner);
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override { r.Save(b); }
    // A running count stays below 12288.
    void LoadState(const MapperStateBlock& b) override { r.Load(b, 1 << 16); }

private:
    static void MapUpperBank(uint8_t d) {
        static constexpr uint8_t kUpperBank[8] = {4, 3, 4, 4, 4, 7, 5, 6};
        SetPrgBank8K(6, kUpperBank[d & 7]);
    }
};

Mapper* CreateMapper043(NES* nes) { return NewBoard<Mapper043>(nes); }
