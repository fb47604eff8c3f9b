// Board 006: a disk-copier board with a 16 KB PRG register, CHR-RAM banks and
// a counter that approximates its CPU-cycle timer by 133 per line.
#include "mappers/irq_board.h"

// ROM-space writes switch PRG and CHR-RAM together, while $4501-$4503 drive the counter held in r:
// stop, low byte, then high byte with start. OnScanline advances that count and raises the mapper
// IRQ, and stopping or restarting it withdraws the request.
class Mapper006 final : public Mapper {
public:
    using Mapper::Mapper;
    using Regs = irqboard::EnableAndCounter;
    Regs r;

    void Reset() override {
        SetPrgBanks8x4(0, 1, 14, 15);
        if (latch::HasChrRom()) {
            SetChrRomBank8K(0);
        } else {
            SetChrRamBank8K(0);
        }
        r = Regs{};
    }

    void WriteRomSpace(uint16_t, uint8_t d) override {
        // Bits 2-5 pick the PRG bank and bits 0-1 the CHR-RAM bank, so 0x1D maps PRG bank 7 and
        // CHR bank 1.
        SetPrgBank16K(4, (d >> 2) & 15);
        SetChrRamBank8K(d & 3);
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (irqboard::WriteFfeMirroring(a, d)) return;
        switch (a) {
        case 0x4501:
            r.enable = 0;
            irqboard::Clear(owner);
            return;
        case 0x4502:
            r.counter = (r.counter & 0xFF00) + d;
            return;
        case 0x4503:
            r.counter = (d << 8) + (r.counter & 0xFF);
            // Only the high byte arms the counter, so writing $4502 first makes it start from a
            // complete value.
            r.enable = 1;
            irqboard::Clear(owner);
            return;
        }
        Mapper::WriteCartSpace(a, d);
    }

    void OnScanline(int) override {
        if (r.CountUp(133, 65535)) irqboard::Raise(owner);
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override { r.Save(b); }
    // A running count stays below 65535.
    void LoadState(const MapperStateBlock& b) override { r.Load(b, 1 << 16); }
};

Mapper* CreateMapper006(NES* nes) { return NewBoard<Mapper006>(nes); }
