// Board 033: Taito's board with 2 KB and 1 KB CHR registers; a group of
// games (the variant) wires two more chips whose counter runs on rendered
// lines and whose mirroring sits in the first PRG register.
#include "mappers/irq_board.h"

// Takes writes at exact addresses into PRG slots, six stored CHR registers and a line counter. A
// CHR write stores its byte and then remaps the whole set through UpdateChr. Reset recognises the
// variant by checksum, which changes how the first two PRG registers read their data. OnScanline
// counts only while enabled and switches itself off when it raises the interrupt.
class Mapper033 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t chr[6];  // c0-c5
        uint8_t one;     // set by Reset, kept in the state block
        // Not in the state block, as Reset derives it from the game's checksum.
        uint8_t variant;
        uint8_t enable;
        uint8_t counter;
        uint8_t latch;
    };
    Regs r;

    void Reset() override {
        static constexpr uint32_t kVariantGames[] = {0x5E9BC161, 0xECDBAFA4, 0x59CD0C31,
                                                     0x837C1342, 0x42D893E4, 0x1388AEB9,
                                                     0x07EE6D8F, 0x5193FB54, 0xA71C3452};
        static constexpr uint32_t kRenderMethod4Games[] = {0x202DF297, 0x63BB86B5};
        static constexpr uint8_t kPowerOnChr[6] = {0, 2, 4, 5, 6, 7};
        r = Regs{};
        for (int i = 0; i < 6; i++) r.chr[i] = kPowerOnChr[i];
        r.one = 1;
        latch::MapPrgFirstAndLast();
        // Without CHR ROM the registers still take their power-on values, but nothing is mapped
        // from them here.
        if (latch::HasChrRom()) UpdateChr();
        const uint32_t crc = latch::GameCrc(owner);
        for (uint32_t game : kVariantGames)
            if (crc == game) r.variant = 1;
        // The default has to be set before the loop, or it would overwrite the value for the
        // listed games.
        owner->renderMethod = 3;
        for (uint32_t game : kRenderMethod4Games)
            if (crc == game) owner->renderMethod = 4;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        switch (a) {
        case 0x8000:
            if (r.variant) {
                // One byte carries both settings here, so the bank takes only the low five bits:
                // 0x45 has bit 6 set and maps bank 5.
                irqboard::WriteBit6Mirroring(d);
                SetPrgBank8K(4, d & 0x1F);
            } else {
                SetPrgBank8K(4, d);
            }
            return;
        case 0x8001: SetPrgBank8K(5, r.variant ? (d & 0x1F) : d); return;
        case 0x8002: r.chr[0] = d; UpdateChr(); return;
        case 0x8003: r.chr[1] = d; UpdateChr(); return;
        case 0xA000: case 0xA001: case 0xA002: case 0xA003:
            // The four addresses fill entries 2-5, so $A002 sets chr[4], which UpdateChr maps at
            // page 6.
            r.chr[2 + (a - 0xA000)] = d;
            UpdateChr();
            return;
        // Loads the counter as well as the latch, so a count can start without a write to $C001.
        case 0xC000: r.latch = r.counter = d; return;
        case 0xC001: r.counter = r.latch; return;
        case 0xC002: r.enable = 1; return;
        case 0xC003: r.enable = 0; return;
        case 0xE000: irqboard::WriteBit6Mirroring(d); return;
        }
    }

    void OnScanline(int line) override {
        if (!irqboard::IsVisibleRenderingLine(line) || !r.enable) return;
        // The interrupt comes when the 8-bit counter wraps to 0, so a start value of 0xF0 takes 16
        // rendered lines. The next one needs $C002 again, and counts from 0 unless $C001 or $C000
        // reloads it.
        if (++r.counter == 0) {
            r.enable = 0;
            irqboard::Raise(owner, kIrqMapperTaken);
        }
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        for (int i = 0; i < 6; i++) b.bytes[i] = r.chr[i];
        b.bytes[6] = r.one;
        b.bytes[7] = r.enable;
        b.bytes[8] = r.counter;
        b.bytes[9] = r.latch;
    }
    void LoadState(const MapperStateBlock& b) override {
        for (int i = 0; i < 6; i++) r.chr[i] = b.bytes[i];
        r.one = b.bytes[6];
        r.enable = b.bytes[7];
        r.counter = b.bytes[8];
        r.latch = b.bytes[9];
    }

private:
    void UpdateChr() {
        // The first argument counts 1 KB pages, so the two 2 KB banks cover pages 0-3 and the loop
        // fills 4-7.
        latch::MapChr2K(0, r.chr[0]);
        latch::MapChr2K(2, r.chr[1]);
        for (int i = 0; i < 4; i++) latch::MapChr1K(4 + i, r.chr[2 + i]);
    }
};

Mapper* CreateMapper033(NES* nes) { return NewBoard<Mapper033>(nes); }
