// Board 048: Taito's board with a rendered-line counter whose interrupt
// lasts one instruction, and a mirroring register that, once written, takes
// the mirroring away from the first PRG register.
#include "mappers/irq_board.h"

// Bank writes are mapped at once and not kept in the registers, which hold just the mirroring lock
// and the interrupt counter. The counter is loaded through $C000 or $C001, and OnScanline then
// moves it upward on visible rendered lines while it is enabled. Addresses are matched in full, so
// a write to an unlisted one does nothing.
class Mapper048 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t mirroringLock;
        uint8_t enable;
        uint8_t counter;
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        switch (a) {
        case 0x8000:
            // Bit 6 of this write sets the mirroring until $E000 has been written; the same byte
            // is the bank number either way.
            if (!r.mirroringLock) irqboard::WriteBit6Mirroring(d);
            SetPrgBank8K(4, d);
            return;
        case 0x8001: SetPrgBank8K(5, d); return;
        case 0x8002: latch::MapChr2K(0, d); return;
        case 0x8003: latch::MapChr2K(2, d); return;
        case 0xA000: case 0xA001: case 0xA002: case 0xA003:
            latch::MapChr1K(4 + (a - 0xA000), d);
            return;
        // Both ports load the counter; the address alone decides whether it runs.
        case 0xC000: r.enable = 0; r.counter = d; return;
        case 0xC001: r.enable = 1; r.counter = d; return;
        case 0xE000:
            irqboard::WriteBit6Mirroring(d);
            r.mirroringLock = 1;
            return;
        }
    }

    void OnScanline(int line) override {
        if (!irqboard::IsVisibleRenderingLine(line) || !r.enable) return;
        if (r.counter == 0xFF) irqboard::Raise(owner, kIrqMapperPulse);
        r.counter++;
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.mirroringLock;
        b.bytes[1] = r.enable;
        b.bytes[2] = r.counter;
    }
    void LoadState(const MapperStateBlock& b) override {
        r.mirroringLock = b.bytes[0];
        r.enable = b.bytes[1];
        r.counter = b.bytes[2];
    }
};

Mapper* CreateMapper048(NES* nes) { return NewBoard<Mapper048>(nes); }
