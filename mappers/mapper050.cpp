// Board 050: a pirate conversion with one scrambled 8 KB bank register at
// $C000 and an interrupt on line 21 of every frame while enabled.
#include "mappers/irq_board.h"

// Four of the five mapped PRG pages are fixed at reset, and Decode switches the remaining one,
// page 6. Writes from the I/O and cartridge ranges share Decode, since the decoded addresses begin
// at $4020 and run on to $5FFF.
class Mapper050 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t enable;
    };
    Regs r;

    void Reset() override {
        r.enable = 0;
        SetPrgBank8K(3, 15);
        SetPrgBanks8x4(8, 9, 0, 11);
        latch::MapChr8K(0);
    }

    void WriteIoPort(uint16_t a, uint8_t d) override { Decode(a, d); }
    void WriteCartSpace(uint16_t a, uint8_t d) override { Decode(a, d); }

    void OnScanline(int line) override {
        if (r.enable && line == 21) irqboard::Raise(owner);
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override { b.bytes[0] = r.enable; }
    void LoadState(const MapperStateBlock& b) override { r.enable = b.bytes[0]; }

private:
    void Decode(uint16_t a, uint8_t d) {
        if ((a & 0xE060) != 0x4020) return;
        // Address bit 8 separates the interrupt switch from the bank register. Either value
        // written to the switch drops a pending interrupt.
        if (a & 0x100) {
            r.enable = d & 1;
            irqboard::Clear(owner);
        } else {
            // Data bits 1-2 become bank bits 0-1, bit 0 becomes bit 2 and bit 3 stays, so 5
            // selects bank 6.
            SetPrgBank8K(6, ((d >> 1) & 3) + ((d & 1) << 2) + (d & 8));
        }
    }
};

Mapper* CreateMapper050(NES* nes) { return NewBoard<Mapper050>(nes); }
