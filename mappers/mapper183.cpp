// Board 183: a VRC4-like pirate board with CHR registers written a nibble
// at a time and a 16-bit counter taking 113 per line.
#include "mappers/irq_board.h"

// ROM-space writes are first matched against the CHR port table and, failing that, against single
// PRG, mirroring and counter addresses. CHR registers must be remembered because each write
// changes only half of one. OnScanline runs the counter down while control bit 1 is set.
class Mapper183 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t chr[8];
        uint8_t control;
        int32_t counter;
    };
    Regs r;

    static constexpr irqboard::NibblePair kChrPorts[8] = {
        {0xB000, 0xB004, 0}, {0xB008, 0xB00C, 1}, {0xC000, 0xC004, 2}, {0xC008, 0xC00C, 3},
        {0xD000, 0xD004, 4}, {0xD008, 0xD00C, 5}, {0xE000, 0xE004, 6}, {0xE008, 0xE00C, 7},
    };

    void Reset() override {
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
        r = Regs{};
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        for (const irqboard::NibblePair& port : kChrPorts) {
            uint8_t& c = r.chr[port.page];
            if (a == port.lowAddress) {
                c = static_cast<uint8_t>((c & 0xF0) | (d & 15));
            } else if (a == port.highAddress) {
                // The cast drops the upper half of d. With c at 0x25, writing 0x0A here gives
                // 0xA5.
                c = static_cast<uint8_t>((d << 4) | (c & 15));
            } else {
                continue;
            }
            // Maps after either half, so between two writes the page shows a bank made of one new
            // and one old nibble.
            latch::MapChr1K(port.page, c);
            return;
        }
        switch (a) {
        case 0x8800: SetPrgBank8K(4, d); break;
        // Pages do not follow address order: $A800 sets page 5 and $A000 page 6.
        case 0xA800: SetPrgBank8K(5, d); break;
        case 0xA000: SetPrgBank8K(6, d); break;
        case 0x9800:
            if (d < 4) SetMirroringValue(d);
            break;
        case 0x9008:
            if (d != 1) break;
            // Keeps the registers in step with the banks mapped below, so a later nibble write
            // joins the right other half.
            for (int k = 0; k < 8; k++) r.chr[k] = static_cast<uint8_t>(k);
            latch::MapPrgFirstAndLast();
            latch::MapChr8K(0);
            break;
        // Each half is replaced alone, which keeps the counter within 0-65535.
        case 0xF000: r.counter = (r.counter & ~0xFF) | d; break;
        case 0xF004: r.counter = (r.counter & ~0xFF00) | (d << 8); break;
        case 0xF008:
            r.control = d;
            irqboard::Clear(owner);
            break;
        }
    }

    void OnScanline(int) override {
        if (!(r.control & 2)) return;
        // From 300 the calls leave 187, then 74, and the third raises the interrupt. Stopping at
        // 113 or less keeps the counter from going negative.
        if (r.counter <= 113) {
            r.counter = 0;
            irqboard::Raise(owner);
        } else {
            r.counter -= 113;
        }
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        for (int i = 0; i < 8; i++) b.bytes[i] = r.chr[i];
        b.bytes[8] = r.control;
        b.Put32(9, static_cast<uint32_t>(r.counter));
    }
    void LoadState(const MapperStateBlock& b) override {
        for (int i = 0; i < 8; i++) r.chr[i] = b.bytes[i];
        r.control = b.bytes[8];
        r.counter = static_cast<int32_t>(b.Get32(9));
    }
};

Mapper* CreateMapper183(NES* nes) { return NewBoard<Mapper183>(nes); }
