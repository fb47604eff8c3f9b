// Board 083: a multicart-style board with 16 KB and 8 KB PRG registers, CHR
// registers with outer bits (2 KB ones for one game), a read register in
// $5100-type addresses and a 16-bit counter taking 113 per line.
#include "mappers/irq_board.h"

namespace {
constexpr uint32_t k2KChrGame = 0x1461D1F8;
}

// $8000 and its mirrors set the outer bits that later CHR and $8318 writes add to their bank
// numbers. The counter is armed by its high byte and then runs down in OnScanline.
class Mapper083 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t reg0;
        // Held here until a $8201 write copies it to enable.
        uint8_t enableCopy;  // bit 7 of the last $8100 value
        uint8_t readReg;
        int32_t chrHigh;
        uint8_t enable;
        int32_t counter;
        uint8_t variant;
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        if (latch::PrgBanks8K() >= 32) {
            SetPrgBanks8x4(0, 1, 30, 31);
            // Any nonzero value counts as on, so on these boards a $8201 write arms the counter
            // even before the first $8100 write.
            r.enableCopy = 0x30;
        } else {
            latch::MapPrgFirstAndLast();
        }
        latch::MapChr8K(0);
        r.variant = latch::GameCrc(owner) == k2KChrGame;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        switch (a) {
        case 0x8000: case 0xB000: case 0xB0FF: case 0xB1FF:
            r.reg0 = d;
            // Writing 0x25 makes chrHigh 0x200, maps 16 KB bank 0x25 at $8000 and fixes 0x2F, the
            // last bank of that 256 KB block, at $C000. CHR banks already shown stay until their
            // registers are written again.
            r.chrHigh = (d & 0x30) << 4;
            SetPrgBank16K(4, d);
            SetPrgBank16K(6, (d & 0x30) + 15);
            return;
        case 0x8100:
            r.enableCopy = d & 0x80;
            SetMirroringValue(d);
            return;
        case 0x8200: r.counter = (r.counter & ~0xFF) | d; return;
        case 0x8201:
            // The low byte has to be loaded first, because this write also starts the count.
            r.counter = (r.counter & ~0xFF00) | (d << 8);
            r.enable = r.enableCopy;
            return;
        case 0x8300: SetPrgBank8K(4, d); return;
        case 0x8301: SetPrgBank8K(5, d); return;
        case 0x8302: SetPrgBank8K(6, d); return;
        case 0x8318: SetPrgBank16K(4, (r.reg0 & 0x30) + d); return;
        }
        if (a >= 0x8310 && a <= 0x8317) WriteChr(a - 0x8310, d + r.chrHigh);
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (a >= 0x5101 && a <= 0x5103) {
            r.readReg = d;
            return;
        }
        Mapper::WriteCartSpace(a, d);
    }

    uint8_t ReadCartSpace(uint16_t a) override {
        if ((a & 0x5100) == 0x5100) return r.readReg;
        if (a >= 0x6000) return MemoryMap::cpuPages[3][a & 0x1FFF];
        // Unmapped addresses return their own high byte, as an open bus would: $5000 reads 0x50.
        return static_cast<uint8_t>(a >> 8);
    }

    void OnScanline(int) override {
        if (!r.enable) return;
        // A count of 300 goes to 187, then 74, and the third line raises the IRQ. The counter is
        // not reloaded, and enable stays 0 until $8201 is written.
        if (r.counter <= 113) {
            r.enable = 0;
            irqboard::Raise(owner, kIrqMapperTaken);
        } else {
            r.counter -= 113;
        }
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.reg0;
        b.bytes[1] = r.enableCopy;
        b.bytes[2] = r.readReg;
        b.Put32(3, static_cast<uint32_t>(r.chrHigh));
        b.bytes[7] = r.enable;
        b.Put32(8, static_cast<uint32_t>(r.counter));
    }
    void LoadState(const MapperStateBlock& b) override {
        r.reg0 = b.bytes[0];
        r.enableCopy = b.bytes[1];
        r.readReg = b.bytes[2];
        // The mask keeps the only two bits $8000 can set. The variant is not saved, as Reset
        // derives it from the ROM.
        r.chrHigh = static_cast<int32_t>(b.Get32(3) & 0x300);
        r.enable = b.bytes[7];
        r.counter = static_cast<int32_t>(b.Get32(8));
    }

private:
    // Register k of $8310-$8317; the variant's registers 0, 1, 6 and 7 are
    // 2 KB banks filling the pattern tables' quarters.
    void WriteChr(int k, int32_t v) {
        // On the variant, registers 2-5 still map 1 KB banks, so the zeros at those places in
        // kQuarter are never read.
        if (r.variant && (k <= 1 || k >= 6)) {
            static constexpr int kQuarter[8] = {0, 2, 0, 0, 0, 0, 4, 6};
            latch::MapChr2K(kQuarter[k], v);
        } else {
            latch::MapChr1K(k, v);
        }
    }
};

Mapper* CreateMapper083(NES* nes) { return NewBoard<Mapper083>(nes); }
