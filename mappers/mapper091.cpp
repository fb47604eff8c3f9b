// Board 091: 2 KB CHR and 8 KB PRG registers in $6000-$7FFF and a
// rendered-line counter that asserts from its eighth line on.
#include "mappers/irq_board.h"

// Takes bank numbers at $6000-$7001 and runs a line counter controlled through $7002 and $7003.
// Reset puts the last two PRG banks in both halves; later writes replace only the $8000 and $A000
// pages. Registers repeat every four bytes within their 4 KB group.
class Mapper091 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t enable;
        uint8_t counter;
    };
    Regs r;

    void Reset() override {
        const int32_t n = latch::PrgBanks8K();
        SetPrgBanks8x4(n - 2, n - 1, n - 2, n - 1);
        if (latch::HasChrRom()) SetChrRomBanks1Kx8(0, 0, 0, 0, 0, 0, 0, 0);
        r = Regs{};
        owner->renderMethod = 0;
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        switch (a & 0xF003) {
        case 0x6000: case 0x6001: case 0x6002: case 0x6003:
            latch::MapChr2K((a & 3) * 2, d);
            break;
        case 0x7000: SetPrgBank8K(4, d); break;
        case 0x7001: SetPrgBank8K(5, d); break;
        case 0x7002:
            // Stopping also zeroes the count, so the next $7003 write starts a full eight lines;
            // $7003 by itself keeps the count.
            r.enable = r.counter = 0;
            irqboard::Clear(owner);
            break;
        case 0x7003: r.enable = 1; break;
        }
    }

    void OnScanline(int line) override {
        if (!irqboard::IsVisibleRenderingLine(line) || !r.enable) return;
        r.counter++;
        // The test is not for equality, so each line after the eighth raises the interrupt again
        // until $7002 is written.
        if (r.counter >= 8) irqboard::Raise(owner);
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

Mapper* CreateMapper091(NES* nes) { return NewBoard<Mapper091>(nes); }
