// Board 160: a Sachen board whose title screens switch CHR banks on fixed
// lines, chosen by the value last written to the first CHR register, and a
// line counter.
#include "mappers/irq_board.h"

// Register writes map PRG and CHR banks at once, and a write to $9000 also picks a title mode. On
// each scanline call the title mode may replace CHR banks from a fixed table, and then the
// counter, if enabled, moves up towards an interrupt. The two share no registers, so title
// switching runs with the counter off.
class Mapper160 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t enable;
        uint8_t counter;
        uint8_t latch;
        uint8_t titleMode;  // 0-6
    };
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        r = Regs{};
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        if (a >= 0x8000 && a <= 0x8002) {
            SetPrgBank8K(4 + (a - 0x8000), d);
        } else if (a >= 0x9000 && a <= 0x9007) {
            if (a == 0x9000) r.titleMode = TitleModeOf(d);
            // Mode 2 survives a $9002 write only if the value is 0xE8; other modes ignore this
            // port.
            if (a == 0x9002 && r.titleMode == 2 && d != 0xE8) r.titleMode = 0;
            latch::MapChr1K(a & 7, d);
        } else if (a == 0xC000) {
            r.counter = r.latch;
            // Taken from the reloaded counter, so the order matters and a latch of 0 leaves
            // counting off.
            r.enable = r.counter;
        } else if (a == 0xC001) {
            r.latch = d;
        } else if (a == 0xC002) {
            r.enable = 0;
            irqboard::Clear(owner);
        } else if (a == 0xC003) {
            r.counter = d;
        }
    }

    void OnScanline(int line) override {
        SwitchTitleBanks(line);
        if (!r.enable) return;
        // Fires on the call that finds 0xFF, then disables itself until $C000 is written again. A
        // latch of 0xF0 takes 15 calls to reach 0xFF and raises on the 16th.
        if (r.counter == 0xFF) {
            r.enable = r.counter = 0;
            irqboard::Raise(owner);
        } else {
            r.counter++;
        }
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.enable;
        b.bytes[1] = r.counter;
        b.bytes[2] = r.latch;
        b.bytes[3] = r.titleMode;
    }
    void LoadState(const MapperStateBlock& b) override {
        r.enable = b.bytes[0];
        r.counter = b.bytes[1];
        r.latch = b.bytes[2];
        r.titleMode = b.bytes[3] <= 6 ? b.bytes[3] : 0;
    }

    // The CHR banks a title mode sets on a line; pages 0-3 only when
    // `fourPages`. Line 0 rows also apply at line 239.
    struct TitleRow {
        int line;
        uint8_t mode;
        bool fourPages;
        uint8_t banks[8];
    };
    static constexpr TitleRow kTitleRows[] = {
        {0, 1, false, {0x58, 0x59, 0x5A, 0x5B, 0x58, 0x59, 0x5A, 0x5B}},
        {0, 2, false, {0x78, 0x79, 0x7A, 0x7B, 0x78, 0x79, 0x7A, 0x7B}},
        {0, 3, false, {0x7C, 0x7D, 0x7E, 0x7F, 0x7C, 0x7D, 0x7E, 0x7F}},
        {0, 5, false, {0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77}},
        {0, 6, false, {0x5C, 0x5D, 0x5E, 0x5F, 0x7C, 0x7D, 0x7E, 0x7F}},
        {64, 4, true, {0x6C, 0x6D, 0x6E, 0x6F}},
        {128, 4, true, {0x68, 0x69, 0x6A, 0x6B}},
        {128, 5, false, {0x74, 0x75, 0x76, 0x77, 0x74, 0x75, 0x76, 0x77}},
        {160, 6, false, {0x60, 0x61, 0x5E, 0x5F, 0x7C, 0x7D, 0x7E, 0x7F}},
    };

private:
    static uint8_t TitleModeOf(uint8_t d) {
        static constexpr uint8_t kModeValues[6] = {0x2B, 0xA8, 0x1F, 0x7C, 0x18, 0x60};
        // The mode is the position in the list plus 1, so 0x1F gives 3; a value not listed gives
        // 0, which turns title switching off.
        for (int i = 0; i < 6; i++)
            if (d == kModeValues[i]) return static_cast<uint8_t>(i + 1);
        return 0;
    }

    void SwitchTitleBanks(int line) {
        if (r.titleMode == 0 || !latch::HasChrRom()) return;
        const int rowLine = line == 239 ? 0 : line;
        for (const TitleRow& row : kTitleRows) {
            // Each line and mode pair occurs once in the table, so the first match is the only
            // one. With no match the current banks stay.
            if (row.line != rowLine || row.mode != r.titleMode) continue;
            if (row.fourPages) {
                // The second title screen marks itself in the first name table.
                const bool marked = row.line == 64 && MemoryMap::ppuPages[8][0x150] == 0x0A;
                for (int i = 0; i < 4; i++)
                    SetChrRomBank1K(i, marked ? 0x68 + i : row.banks[i]);
            } else {
                const uint8_t* b = row.banks;
                SetChrRomBanks1Kx8(b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
            }
            return;
        }
    }
};

Mapper* CreateMapper160(NES* nes) { return NewBoard<Mapper160>(nes); }
