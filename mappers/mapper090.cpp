// Board 090: four PRG layouts, four CHR layouts of 16-bit CHR registers,
// name tables that can come from CHR-ROM, a multiplier, a scratch byte, a
// jumper that every hard reset flips, and a rendered-line counter whose
// reload value one game scrambles.
#include "mappers/irq_board.h"

namespace {
// CRC of the game whose $C006 writes reach the scramble byte; the same match keeps its name tables
// out of CHR-ROM.
constexpr uint32_t kScrambleGame = 0x2A268152;
constexpr uint32_t kRenderMethod4Game = 0x2224B882;
}  // namespace

// Collects bank, mode and name-table registers and rebuilds the affected mapping from them after
// every write. A $D000 write changes the modes, so it re-applies PRG, CHR and name tables
// together, reusing bank values written earlier under another mode. The line counter runs apart
// from this: register writes only set its reload value and flags, and OnScanline acts on them at
// the next visible rendered line.
class Mapper090 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t variant;
        uint8_t prg[4];
        uint8_t ntHigh[4], ntLow[4];
        uint8_t chrHigh[8], chrLow[8];
        uint8_t enable;
        uint8_t counter;
        uint8_t reload;
        uint8_t spare;
        uint8_t reloadPending;
        uint8_t scramble;
        uint8_t romAt6000;       // 0 or $80
        uint8_t lastSwitchable;  // 0 or 4
        uint8_t prgMode;
        uint8_t chrMode;
        uint8_t ntFromRom;       // 0 or $20
        uint8_t mirroring;
        uint8_t scratch;
        uint8_t multiplicand, multiplier;
        uint8_t jumper;          // not in the state block
    };
    Regs r;

    void Reset() override {
        const int32_t n = latch::PrgBanks8K();
        SetPrgBanks8x4(n - 4, n - 3, n - 2, n - 1);
        latch::MapChr8K(0);
        const uint32_t crc = latch::GameCrc(owner);
        if (crc == kRenderMethod4Game) owner->renderMethod = 4;
        // The jumper has to be carried across the clearing of the registers, because Reset flips
        // its old value: 0 becomes $FF and anything else becomes 0.
        const uint8_t jumper = r.jumper;
        r = Regs{};
        r.variant = crc == kScrambleGame;
        // The registers start out matching the banks mapped above, so with 32 banks they hold
        // 28-31.
        for (int k = 0; k < 4; k++) r.prg[k] = static_cast<uint8_t>(n - 4 + k);
        for (int k = 0; k < 8; k++) r.chrLow[k] = static_cast<uint8_t>(k);
        r.jumper = jumper ? 0 : 0xFF;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        // Only the 4 KB group and address bits 0-2 count, so $8FF9 acts as $8001.
        const uint16_t reg = a & 0xF007;
        switch (reg & 0xF000) {
        case 0x8000:
            if (reg > 0x8003) return;
            r.prg[reg & 3] = d;
            UpdatePrg();
            return;
        case 0x9000:
            r.chrLow[reg & 7] = d;
            UpdateChr();
            return;
        case 0xA000:
            r.chrHigh[reg & 7] = d;
            UpdateChr();
            return;
        case 0xB000:
            if (reg & 4) {
                r.ntHigh[reg & 3] = d;
            } else {
                r.ntLow[reg & 3] = d;
            }
            UpdateNameTables();
            return;
        }
        switch (reg) {
        case 0xC002:
            r.enable = 0;
            r.spare = 0;
            irqboard::Clear(owner);
            break;
        case 0xC003:
            r.enable = 0xFF;
            // Enabling also requests a reload, so counting starts afresh from the reload value at
            // the next rendered line.
            r.reloadPending = 0xFF;
            break;
        case 0xC005: {
            const uint8_t s = r.scramble;
            // With scramble bit 7 set, the data is XORed with the scramble byte after its bit 0 is
            // forced on: scramble $80 and data $10 give $91. Otherwise scramble bits 0-2 and 5 are
            // ORed in, and a scramble of 0 leaves the data unchanged.
            r.reload = (s & 0x80) ? static_cast<uint8_t>((s | 1) ^ d) : static_cast<uint8_t>((s & 0x27) | d);
            r.reloadPending = 0xFF;
            break;
        }
        case 0xC006:
            if (r.variant) r.scramble = d;
            break;
        case 0xD000:
            // One byte sets five fields: $3A gives PRG mode 2, CHR mode 3 and name tables from
            // ROM, with the other two flags clear. The flags keep their bit positions and are
            // tested only for being nonzero.
            r.romAt6000 = d & 0x80;
            r.lastSwitchable = d & 4;
            r.prgMode = d & 3;
            r.ntFromRom = d & 0x20;
            r.chrMode = (d >> 3) & 3;
            UpdatePrg();
            UpdateChr();
            UpdateNameTables();
            break;
        case 0xD001:
            r.mirroring = d & 3;
            UpdateNameTables();
            break;
        }
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        switch (a) {
        case 0x5800: r.multiplicand = d; break;
        case 0x5801: r.multiplier = d; break;
        case 0x5803: r.scratch = d; break;
        }
    }

    uint8_t ReadCartSpace(uint16_t a) override {
        // Both halves come from one 16-bit product: 200 times 100 is $4E20, so $5800 reads $20 and
        // $5801 reads $4E.
        const unsigned product = r.multiplicand * r.multiplier;
        switch (a) {
        case 0x5000: return r.jumper ? 0 : 0xFF;
        case 0x5800: return static_cast<uint8_t>(product);
        case 0x5801: return static_cast<uint8_t>(product >> 8);
        case 0x5803: return r.scratch;
        }
        if (a >= 0x6000) return MemoryMap::cpuPages[3][a & 0x1FFF];
        // Other addresses read back their own high byte, so $5900 gives $59.
        return static_cast<uint8_t>(a >> 8);
    }

    void OnScanline(int line) override {
        if (!irqboard::IsVisibleRenderingLine(line)) return;
        if (r.reloadPending) {
            r.counter = r.reload;
            r.reloadPending = 0;
        }
        // A counter already at 0 is not decremented, which avoids a wrap to 255 and lets the
        // interrupt be raised again on each later line. A reload of 3 steps to 2, 1 and 0, raising
        // on the third line; a reload of 0 raises on the first.
        if (r.counter != 0 && --r.counter != 0) return;
        if (r.enable) irqboard::Raise(owner);
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        for (int k = 0; k < 4; k++) b.bytes[k] = r.prg[k];
        for (int k = 0; k < 8; k++) b.bytes[4 + k] = r.chrHigh[k];
        for (int k = 0; k < 8; k++) b.bytes[12 + k] = r.chrLow[k];
        for (int k = 0; k < 4; k++) b.bytes[20 + k] = r.ntHigh[k];
        for (int k = 0; k < 4; k++) b.bytes[24 + k] = r.ntLow[k];
        // The order must match the pointer list in LoadState, since both walk bytes 28-42 by
        // position.
        const uint8_t tail[] = {r.enable,    r.counter,    r.reload,         r.romAt6000,
                                r.lastSwitchable, r.prgMode, r.chrMode,      r.ntFromRom,
                                r.mirroring, r.multiplicand, r.multiplier,   r.scratch,
                                r.spare,     r.reloadPending, r.scramble};
        for (size_t i = 0; i < sizeof tail; i++) b.bytes[28 + i] = tail[i];
    }
    void LoadState(const MapperStateBlock& b) override {
        for (int k = 0; k < 4; k++) r.prg[k] = b.bytes[k];
        for (int k = 0; k < 8; k++) r.chrHigh[k] = b.bytes[4 + k];
        for (int k = 0; k < 8; k++) r.chrLow[k] = b.bytes[12 + k];
        for (int k = 0; k < 4; k++) r.ntHigh[k] = b.bytes[20 + k];
        for (int k = 0; k < 4; k++) r.ntLow[k] = b.bytes[24 + k];
        uint8_t* tail[] = {&r.enable,    &r.counter,    &r.reload,       &r.romAt6000,
                           &r.lastSwitchable, &r.prgMode, &r.chrMode,    &r.ntFromRom,
                           &r.mirroring, &r.multiplicand, &r.multiplier, &r.scratch,
                           &r.spare,     &r.reloadPending, &r.scramble};
        for (size_t i = 0; i < sizeof tail / sizeof tail[0]; i++) *tail[i] = b.bytes[28 + i];
        // The update methods have no default case, so a mode outside 0-3 would leave the mapping
        // untouched.
        r.prgMode &= 3;
        r.chrMode &= 3;
        r.mirroring &= 3;
    }

private:
    // Joins the two register halves into one bank number: high 1 and low $23 give $123.
    int32_t Chr(int k) const { return (r.chrHigh[k] << 8) + r.chrLow[k]; }

    void UpdatePrg() {
        const int32_t n = latch::PrgBanks8K();
        const uint8_t* p = r.prg;
        switch (r.prgMode) {
        case 0:
            SetPrgBanks8x4(n - 4, n - 3, n - 2, n - 1);
            break;
        case 1:
            // Here the register counts 16 KB units, so a value of 3 maps banks 6 and 7.
            SetPrgBanks8x4(p[1] * 2, p[1] * 2 + 1, n - 2, n - 1);
            break;
        case 2:
            if (r.lastSwitchable) {
                SetPrgBanks8x4(p[0], p[1], p[2], p[3]);
            } else {
                if (r.romAt6000) SetPrgBank8K(3, p[3]);
                SetPrgBanks8x4(p[0], p[1], p[2], n - 1);
            }
            break;
        case 3:
            // This mode takes the registers in reverse, with register 3 at $8000 and register 0 at
            // $E000.
            SetPrgBanks8x4(p[3], p[2], p[1], p[0]);
            break;
        }
    }

    void UpdateChr() {
        switch (r.chrMode) {
        case 0: latch::MapChr8K(Chr(0)); break;
        case 1:
            // Bank numbers count in units of the mapped size, so the same register value points to
            // a different place in CHR when the mode changes.
            latch::MapChr4K(0, Chr(0));
            latch::MapChr4K(4, Chr(4));
            break;
        case 2:
            for (int k = 0; k < 4; k++) latch::MapChr2K(k * 2, Chr(k * 2));
            break;
        case 3:
            for (int k = 0; k < 8; k++) latch::MapChr1K(k, Chr(k));
            break;
        }
    }

    void UpdateNameTables() {
        if (!r.variant && r.ntFromRom) {
            // A name-table register holding its own page number turns the
            // feature off again.
            for (int k = 0; k < 4; k++)
                if (r.ntHigh[k] == 0 && r.ntLow[k] == k) r.ntFromRom = 0;
            // The loop cleared the stored flag itself, so the feature stays off until $D000 is
            // written with bit 5 set or a state is loaded.
            if (!r.ntFromRom) return;
            for (int k = 0; k < 4; k++) latch::MapChr1K(8 + k, (r.ntHigh[k] << 8) + r.ntLow[k]);
            return;
        }
        static constexpr int kMirroring[4] = {kMirrorVertical, kMirrorHorizontal,
                                              kMirrorSingleLow, kMirrorSingleLow};
        SetMirroring(kMirroring[r.mirroring & 3]);
    }
};

Mapper* CreateMapper090(NES* nes) { return NewBoard<Mapper090>(nes); }
