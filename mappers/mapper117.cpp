// Board 117: 8 KB PRG and 1 KB CHR registers and an interrupt on one chosen
// rendered line. Its enable and target line survive a reset.
#include "mappers/irq_board.h"

// ROM-space writes either switch a bank at once or set up the interrupt, which OnScanline checks
// against each line it is given. Bank numbers are not kept in Regs; only the interrupt settings
// are.
class Mapper117 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t enable;
        uint8_t targetLine;
    };
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        if (a >= 0x8000 && a <= 0x8002) {
            // $8000-$8002 reach CPU pages 4-6, so $8001 switches page 5; page 7 keeps the bank
            // mapped at reset.
            SetPrgBank8K(4 + (a - 0x8000), d);
        } else if (a >= 0xA000 && a <= 0xA007) {
            latch::MapChr1K(a & 7, d);
        } else if (a >= 0xC001 && a <= 0xC003) {
            r.targetLine = d;
        } else if (a == 0xE000) {
            r.enable = d & 1;
        }
    }

    void OnScanline(int line) override {
        if (!irqboard::IsVisibleRenderingLine(line) || !r.enable || r.targetLine != line) return;
        // Clearing the target makes each written line number good for one interrupt. Zero is not
        // an off value: it is compared like any other line, and only enable stops the check.
        r.targetLine = 0;
        irqboard::Raise(owner, kIrqMapperTaken);
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.targetLine;
        b.bytes[1] = r.enable;
    }
    void LoadState(const MapperStateBlock& b) override {
        r.targetLine = b.bytes[0];
        r.enable = b.bytes[1];
    }
};

Mapper* CreateMapper117(NES* nes) { return NewBoard<Mapper117>(nes); }
