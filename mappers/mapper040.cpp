// Board 040: a pirate conversion with a fixed layout, one switchable 8 KB
// bank at $C000 and a 37-line countdown that keeps asserting once it ends.
#include <cstdint>

#include "mappers/irq_board.h"

class Mapper040 final : public Mapper {
public:
    using Mapper::Mapper;
    using Regs = irqboard::EnableAndCounter;
    Regs r;

    void Reset() override {
        r = Regs{};
        SetPrgBank8K(3, 6);
        SetPrgBanks8x4(4, 5, 0, 7);
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        switch (a & 0xE000) {
        case 0x8000:
            r.enable = 0;
            irqboard::Clear(owner);
            break;
        case 0xA000:
            r.enable = 1;
            r.counter = 37;
            irqboard::Clear(owner);
            break;
        case 0xE000:
            SetPrgBank8K(6, d & 7);
            break;
        }
    }

    void OnScanline(int) override {
        if (!r.enable) return;
        // Past its end the count runs on below zero, where only the
        // comparison reads it; it stops at the bottom of its range instead
        // of overflowing.
        if (r.counter > INT32_MIN) r.counter--;
        if (r.counter <= 0) irqboard::Raise(owner);
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override { r.Save(b); }
    // Below zero the count runs on for as long as the game leaves it, so
    // only the very ends of the range are cut.
    void LoadState(const MapperStateBlock& b) override { r.Load(b, INT32_MAX); }
};

Mapper* CreateMapper040(NES* nes) { return NewBoard<Mapper040>(nes); }
