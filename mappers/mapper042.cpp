// Board 042: a pirate conversion with a switchable 8 KB bank at $6000 and a
// 215-line counter whose interrupt lasts one line.
#include "mappers/irq_board.h"

// Switches the $6000 bank and the mirroring by register writes, and runs a line counter that $E002
// starts or stops. On each line OnScanline first clears the previous interrupt, then counts, and
// at 215 disables itself and raises a new one.
class Mapper042 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t enable;
        uint8_t counter;
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        SetPrgBank8K(3, 0);
        const int32_t n = latch::PrgBanks8K();
        // The last four banks fill $8000-$FFFF: 12-15 in a 16-bank image.
        SetPrgBanks8x4(n - 4, n - 3, n - 2, n - 1);
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        // Address bits 2-12 are ignored, so $F001 acts as $E001.
        switch (a & 0xE003) {
        case 0xE000: SetPrgBank8K(3, d & 15); break;
        case 0xE001: SetMirroring((d & 8) ? kMirrorHorizontal : kMirrorVertical); break;
        case 0xE002:
            if (d & 2) {
                // Enabling keeps the count; only a write with bit 1 clear zeroes it. Enabled again
                // while still at 215, it raises on the next line.
                r.enable = 1;
            } else {
                r.enable = 0;
                r.counter = 0;
            }
            irqboard::Clear(owner);
            break;
        }
    }

    void OnScanline(int) override {
        irqboard::Clear(owner);
        if (!r.enable) return;
        if (r.counter < 215) r.counter++;
        if (r.counter == 215) {
            r.enable = 0;
            irqboard::Raise(owner);
        }
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.enable;
        b.bytes[1] = r.counter;
    }
    void LoadState(const MapperStateBlock& b) override {
        r.enable = b.bytes[0];
        r.counter = b.bytes[1];
    }
};

Mapper* CreateMapper042(NES* nes) { return NewBoard<Mapper042>(nes); }
