// Board 190: an MMC3-like pirate board with a command/data pair that only
// answers in two of its modes, fixed PRG layouts chosen through $8003 and
// $5000, a readable protection value at $5000, RAM behind $4100-$7FFF and a
// rendered-line counter.
#include "mappers/irq_board.h"
#include "mappers/register_file.h"

class Mapper190 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t chrInversion;
        uint8_t value8003;
        uint8_t value5000;
        uint8_t command;
        uint8_t enable;
        uint8_t counter;
        uint8_t latch;
        uint8_t readValue;
    };
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        r.enable = 0;
        r.counter = 0;
        r.chrInversion = 0;
        r.value8003 = 0;
        r.value5000 = 1;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        switch (a & 0xE003) {
        case 0x8000:
            r.command = d;
            r.chrInversion = d >> 7;
            break;
        case 0x8001:
            if (r.value8003 == 6 || r.value5000 == 0) WriteData(d);
            break;
        case 0x8003:
            r.value8003 = d;
            MapFixedLayout(d);
            break;
        case 0xA000: SetMirroring((d & 1) ? kMirrorHorizontal : kMirrorVertical); break;
        case 0xC000: r.counter = static_cast<uint8_t>(d - 1); break;
        case 0xC001: r.latch = static_cast<uint8_t>(d - 1); break;
        case 0xC002: r.counter = d; break;
        case 0xC003: r.latch = d; break;
        case 0xE000: case 0xE002:
            r.counter = r.latch;
            r.enable = 0;
            irqboard::Clear(owner);
            break;
        case 0xE001: case 0xE003: r.enable = 1; break;
        }
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (a == 0x5000) {
            r.value5000 = d;
            if (d == 0xE0) SetPrgBank32K(0);
            if (d == 0xEE) SetPrgBank32K(3);
        } else if (a == 0x5001) {
            if (r.value5000 == 0) SetPrgBank32K(7);
        } else if (a == 0x5080) {
            if (d == 1) r.readValue = 0x83;
            if (d == 2) r.readValue = 0x42;
            if (d == 3) r.readValue = 0;
        }
        regfile::StoreCartByte(a, d);
    }

    uint8_t ReadCartSpace(uint16_t a) override {
        if (a == 0x5000) return r.readValue;
        return MemoryMap::cpuPages[a >> 13][a & 0x1FFF];
    }

    void OnScanline(int line) override {
        if (!irqboard::IsVisibleRenderingLine(line) || !r.enable) return;
        if (r.counter-- == 0) irqboard::Raise(owner);
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.enable;
        b.bytes[1] = r.counter;
        b.bytes[2] = r.latch;
        b.bytes[3] = r.chrInversion;
        b.bytes[4] = r.value8003;
        b.bytes[5] = r.value5000;
        b.bytes[6] = r.command;
        b.bytes[7] = r.readValue;
    }
    void LoadState(const MapperStateBlock& b) override {
        r.enable = b.bytes[0];
        r.counter = b.bytes[1];
        r.latch = b.bytes[2];
        r.chrInversion = b.bytes[3] & 1;
        r.value8003 = b.bytes[4];
        r.value5000 = b.bytes[5];
        r.command = b.bytes[6];
        r.readValue = b.bytes[7];
    }

private:
    void WriteData(uint8_t d) {
        const bool inv = r.chrInversion != 0;
        const int32_t n2 = 2 * latch::PrgBanks8K();
        const int command = r.command & 7;
        const bool swapped = (r.value5000 & 0x40) != 0;
        switch (command) {
        case 0: case 1: {
            const int page = (inv ? 4 : 0) + command * 2;
            latch::MapChr1K(page, d + 256);
            latch::MapChr1K(page + 1, d + 257);
            break;
        }
        case 2: case 3: case 4: case 5:
            latch::MapChr1K((inv ? 0 : 4) + (command - 2), d);
            break;
        case 6: {
            const uint8_t v = static_cast<uint8_t>(d & (n2 - 1));
            SetPrgBank8K(swapped ? 6 : 4, v);
            SetPrgBank8K(swapped ? 4 : 6, n2 - 2);
            break;
        }
        case 7: {
            const uint8_t v = static_cast<uint8_t>(d & (n2 - 1));
            SetPrgBank8K(5, v);
            SetPrgBank8K(swapped ? 4 : 6, n2 - 2);
            break;
        }
        }
    }

    static void MapFixedLayout(uint8_t d) {
        struct LayoutRow {
            uint8_t value;
            uint8_t banks[4];
        };
        static constexpr LayoutRow kLayouts[] = {
            {0x06, {0x1E, 0x1F, 0x1F, 0x1F}},
            {0x28, {0x1F, 0x1F, 0x17, 0x1F}},
            {0x2A, {0x1F, 0x0F, 0x17, 0x1F}},
        };
        for (const LayoutRow& row : kLayouts)
            if (row.value == d) SetPrgBanks8x4(row.banks[0], row.banks[1], row.banks[2], row.banks[3]);
    }
};

Mapper* CreateMapper190(NES* nes) { return NewBoard<Mapper190>(nes); }
