// Board 017: a disk-copier board with 8 KB PRG and 1 KB CHR registers and a
// counter that approximates its CPU-cycle timer by 113 per line; once it
// reaches the top it asserts the interrupt on every line until disabled.
#include "mappers/irq_board.h"

class Mapper017 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t enable;
        int32_t counter;
        int32_t latch;
    };
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
        r = Regs{};
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (irqboard::WriteFfeMirroring(a, d)) return;
        if (a >= 0x4504 && a <= 0x4507) {
            SetPrgBank8K(a & 7, d);
            return;
        }
        if (a >= 0x4510 && a <= 0x4517) {
            latch::MapChr1K(a & 7, d);
            return;
        }
        switch (a) {
        case 0x4501:
            r.enable = 0;
            irqboard::Clear(owner);
            return;
        case 0x4502:
            r.latch = (r.latch & 0xFF00) + d;
            return;
        case 0x4503:
            r.latch = (d << 8) + (r.latch & 0xFF);
            r.enable = 1;
            r.counter = r.latch;
            return;
        }
        Mapper::WriteCartSpace(a, d);
    }

    void OnScanline(int) override {
        if (!r.enable) return;
        if (r.counter >= 65422) {
            irqboard::Raise(owner);
        } else {
            r.counter += 113;
        }
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.enable;
        b.Put32(1, static_cast<uint32_t>(r.counter));
        b.Put32(5, static_cast<uint32_t>(r.latch));
    }
    void LoadState(const MapperStateBlock& b) override {
        r.enable = b.bytes[0];
        r.counter = static_cast<int32_t>(b.Get32(1));
        r.latch = static_cast<int32_t>(b.Get32(5));
    }
};

Mapper* CreateMapper017(NES* nes) { return NewBoard<Mapper017>(nes); }
