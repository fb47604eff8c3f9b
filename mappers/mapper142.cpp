// Board 142: a disk-copier conversion with four 8 KB PRG registers behind a
// command register and a 16-bit counter written one nibble at a time,
// approximated by 113 per line.
#include "mappers/irq_board.h"

class Mapper142 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t command;
        uint8_t enable;
        int32_t counter;
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        SetPrgBank8K(3, 0);
        // The game maps $8000-$DFFF with its first $F000 writes; until then
        // they show the image's first banks rather than nothing.
        SetPrgBank8K(4, 0);
        SetPrgBank8K(5, 1);
        SetPrgBank8K(6, 2);
        SetPrgBank8K(7, 15);
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        switch (a & 0xF000) {
        case 0x8000: case 0x9000: case 0xA000: case 0xB000: {
            const int shift = ((a >> 12) - 8) * 4;
            r.counter = (r.counter & 0xFFFF & ~(0xF << shift)) | ((d & 15) << shift);
            break;
        }
        case 0xC000:
            r.enable = d & 15;
            irqboard::Clear(owner);
            break;
        case 0xE000:
            r.command = d & 15;
            break;
        case 0xF000:
            switch (r.command) {
            case 1: SetPrgBank8K(4, d & 15); break;
            case 2: SetPrgBank8K(5, d & 15); break;
            case 3: SetPrgBank8K(6, d & 15); break;
            case 4: SetPrgBank8K(3, d & 15); break;
            }
            break;
        }
    }

    void OnScanline(int) override {
        if (!r.enable) return;
        if (r.counter > 65422) {
            r.counter = 0;
            irqboard::Raise(owner);
        } else {
            r.counter += 113;
        }
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.command;
        b.bytes[1] = r.enable;
        b.Put32(2, static_cast<uint32_t>(r.counter));
    }
    void LoadState(const MapperStateBlock& b) override {
        r.command = b.bytes[0];
        r.enable = b.bytes[1];
        r.counter = static_cast<int32_t>(b.Get32(2));
    }
};

Mapper* CreateMapper142(NES* nes) { return NewBoard<Mapper142>(nes); }
