// Board 016: eight 1 KB CHR registers, a 16 KB PRG register and a 16-bit
// interrupt counter (CPU cycles or lines), with one or two serial EEPROMs
// in place of battery RAM; their output line shares a read with the barcode
// reader's bit. Two games use a second form with 8 KB of battery RAM and a
// 512 KB PRG layout instead.
#include "core/cpu.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/eeprom.h"
#include "mappers/latch_board.h"

namespace {

// Matches no case in the switches on kind, so a RAM-form game attaches, clocks and saves no chip.
constexpr uint8_t kNoEeprom = 0xFF;
enum EepromKind : uint8_t { kEeprom128 = 0, kEeprom256 = 1, kBothEeproms = 2 };

struct GameRow {
    uint32_t crc;
    // 1 counts CPU cycles in OnCpuCycles, 0 counts in OnScanline.
    int8_t irqType;     // -1: unchanged
    int8_t kind;        // -1: unchanged
    int8_t renderMethod;  // -1: unchanged
};
constexpr GameRow kGames[] = {
    {0x1D6F27F7, 0, kEeprom256, -1},  {0xE49FC53E, 0, kEeprom256, -1},
    {0x1582FEE0, 0, kEeprom256, -1},  {0x09499F4D, 0, kEeprom256, -1},
    {0x2E991109, 0, kEeprom256, -1},  {0x6F7247C8, 1, kEeprom256, -1},
    {0x31CD9903, 0, -1, -1},          {0x73AC76DB, -1, kEeprom256, -1},
    {0x81A15EB8, -1, kEeprom256, -1}, {0x170250DE, -1, kEeprom256, 1},
    {0x0BE0A328, -1, kBothEeproms, -1}, {0x19E81461, -1, kBothEeproms, -1},
    {0x5B457641, -1, kBothEeproms, -1}, {0x894EFDBC, -1, kBothEeproms, -1},
    {0x983D8175, -1, kBothEeproms, -1}, {0xBE06853F, -1, kBothEeproms, -1},
    {0xF51A7F46, 0, kBothEeproms, -1},
};
constexpr uint32_t kRamFormGames[] = {0x3F15D20D, 0xF76AA523};

}  // namespace

// Reset uses the game's CRC to fix the board form, the EEPROM kind and the IRQ timing, and later
// calls branch on those choices. In the EEPROM form, writes to cartridge space and ROM space reach
// the same sixteen registers, and the chips answer through ReadCartSpace. In the RAM form only ROM
// space holds registers, decoded by full address. Both forms share the counter, the latch and
// WriteIrqEnable.
class Mapper016 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t ramForm;
        uint8_t kind;
        // The two forms never run together, so this byte and the next can serve either one;
        // ramForm tells which meaning holds.
        uint8_t lowOuterOrChrData;    // RAM form: $8000 half; both EEPROMs: last CHR data
        uint8_t highOuterOrControl;   // RAM form: $C000 half; both EEPROMs: last register D
        uint8_t innerBank;
        uint8_t irqEnabled;
        // Signed, because a batch of CPU cycles can carry it below zero before Fire wraps it.
        int32_t counter;
        uint32_t latch;
        EEPROM_128 eeprom128;
        EEPROM_256 eeprom256;
    };
    Regs r;

    void Reset() override {
        // Zeroing also makes kind kEeprom128, the default for a game in neither table.
        r = Regs{};
        // Must come before the table lookup, since a row with -1 leaves this value in place.
        owner->irqType = 1;
        latch::MapPrgFirstAndLast();
        const uint32_t crc = latch::GameCrc(owner);
        for (uint32_t game : kRamFormGames) {
            if (crc != game) continue;
            r.ramForm = 1;
            r.kind = kNoEeprom;
            MemoryMap::workRam[0x0BBC] = 0xFF;
        }
        if (const GameRow* row = FindGameRow(kGames, crc)) {
            if (row->irqType >= 0) owner->irqType = row->irqType;
            if (row->kind >= 0) r.kind = static_cast<uint8_t>(row->kind);
            if (row->renderMethod >= 0) owner->renderMethod = row->renderMethod;
        }
        switch (r.kind) {
        case kEeprom128:
            owner->saveRamSize = 128;
            // The chip works directly on work RAM, so its contents lie where saveRamSize counts
            // them.
            r.eeprom128.Attach(MemoryMap::workRam);
            break;
        case kEeprom256:
            owner->saveRamSize = 256;
            r.eeprom256.Attach(MemoryMap::workRam);
            break;
        case kBothEeproms:
            owner->saveRamSize = 384;
            r.eeprom256.Attach(MemoryMap::workRam);
            // The 256-byte chip takes the first 256 bytes and this one the next 128, which makes
            // up the 384 above. Moving either would misplace the data in existing saves.
            r.eeprom128.Attach(MemoryMap::workRam + 256);
            break;
        }
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        if (r.ramForm) {
            WriteRamFormRegister(a, d);
        } else {
            WriteRegister(a & 0xF, d);
        }
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (r.ramForm) {
            Mapper::WriteCartSpace(a, d);
        } else {
            // Only the low four address bits count here, so $600D and $800D reach the same
            // register.
            WriteRegister(a & 0xF, d);
        }
    }

    uint8_t ReadCartSpace(uint16_t a) override {
        if (r.ramForm) return Mapper::ReadCartSpace(a);
        // Only addresses whose low byte is zero, such as $6000 or $7F00, carry the serial output.
        if ((a & 0xFF) != 0) return 0;
        bool high;
        switch (r.kind) {
        case kEeprom128: high = r.eeprom128.output != 0; break;
        case kEeprom256: high = r.eeprom256.output != 0; break;
        // With both chips on one line, either can pull it low, so bit 4 reads 1 only when both
        // outputs are high.
        default: high = r.eeprom128.output != 0 && r.eeprom256.output != 0; break;
        }
        return static_cast<uint8_t>((high ? 0x10 : 0) | owner->barcodeBit);
    }

    void OnCpuCycles(int cycles) override {
        if (owner->irqType != 1 || !r.irqEnabled) return;
        // Cycles arrive in batches, so the count may pass zero: 2 less 5 gives -3, which still
        // fires.
        r.counter -= cycles;
        if (r.counter <= 0) Fire();
    }

    void OnScanline(int) override {
        if (owner->irqType != 0 || !r.irqEnabled) return;
        // A line is taken as 113 CPU cycles. A count of 114 drops to 1 and waits for the next
        // line, while 113 or less runs out within this one and fires.
        if (r.counter > 113) {
            r.counter -= 113;
        } else {
            Fire();
        }
    }

    bool HasState() const override { return true; }
    // The board form and kind are not stored; Reset derives them from the game, so a state must be
    // loaded into the same game after Reset.
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.lowOuterOrChrData;
        b.bytes[1] = r.highOuterOrControl;
        b.bytes[2] = r.innerBank;
        b.bytes[3] = r.irqEnabled;
        b.Put32(4, static_cast<uint32_t>(r.counter));
        b.Put32(8, r.latch);
        switch (r.kind) {
        case kEeprom128: Save128(b, 16); break;
        case kEeprom256: Save256(b, 16); break;
        // The 256-byte chip fills bytes 16-33 and the other 48-64, so the two don't overlap.
        // LoadState must use the same offsets.
        case kBothEeproms: Save256(b, 16); Save128(b, 48); break;
        }
    }
    void LoadState(const MapperStateBlock& b) override {
        r.lowOuterOrChrData = b.bytes[0];
        r.highOuterOrControl = b.bytes[1];
        r.innerBank = b.bytes[2];
        r.irqEnabled = b.bytes[3];
        // Both are 16-bit while the game runs; larger values from a file
        // would overflow the counter's next step.
        r.counter = b.GetCount(4, 1 << 16);
        r.latch = b.Get32(8) & 0xFFFF;
        switch (r.kind) {
        case kEeprom128: Load128(b, 16); break;
        case kEeprom256: Load256(b, 16); break;
        case kBothEeproms: Load256(b, 16); Load128(b, 48); break;
        }
    }

private:
    // Leaves irqEnabled set, so counting continues after the interrupt; the request is withdrawn
    // by a write to the IRQ enable register.
    void Fire() {
        owner->cpu->RaiseIrq(kIrqMapper);
        // A counter that went to -3 goes on from $FFFD.
        r.counter &= 0xFFFF;
    }

    void WriteRegister(int reg, uint8_t d) {
        switch (reg) {
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
            latch::MapChr1K(reg, d);
            if (r.kind == kBothEeproms) {
                r.lowOuterOrChrData = d;
                // With two chips, bit 3 of the CHR data is the smaller chip's clock. Its data line
                // still holds bit 6 of the last register D write, which is why that byte is kept.
                r.eeprom128.Line((d >> 3) & 1, (r.highOuterOrControl >> 6) & 1);
            }
            break;
        case 8: SetPrgBank16K(4, d); break;
        case 9: SetMirroringValue(d); break;
        case 0xA: WriteIrqEnable(d); break;
        case 0xB:
            r.latch = (r.latch & 0xFF00) | d;
            // In this form a latch write also changes the running count at once; the RAM form
            // alters only the latch and waits for the enable write to copy it.
            r.counter = (r.counter & 0xFF00) | d;
            break;
        case 0xC:
            r.latch = (static_cast<uint32_t>(d) << 8) | (r.latch & 0xFF);
            r.counter = (d << 8) | (r.counter & 0xFF);
            break;
        case 0xD: {
            // Bit 5 is the clock and bit 6 the data, so 0x40 sets data high with the clock low and
            // 0x60 then raises the clock.
            const int clock = (d >> 5) & 1, data = (d >> 6) & 1;
            switch (r.kind) {
            case kEeprom128: r.eeprom128.Line(clock, data); break;
            case kEeprom256: r.eeprom256.Line(clock, data); break;
            case kBothEeproms:
                r.highOuterOrControl = d;
                r.eeprom256.Line(clock, data);
                // Both chips share the data line, but this one keeps the clock level from the last
                // CHR write, so register D alone never clocks it.
                r.eeprom128.Line((r.lowOuterOrChrData >> 3) & 1, data);
                break;
            }
            break;
        }
        }
    }

    // Either value of bit 0 reloads the counter from the latch and acknowledges a pending IRQ, so
    // turning the counter off also rewinds it.
    void WriteIrqEnable(uint8_t d) {
        r.irqEnabled = d & 1;
        r.counter = static_cast<int32_t>(r.latch);
        owner->cpu->ClearIrq(kIrqMapper);
    }

    void MapLowHalf() {
        // The outer bit selects a 256 KB half of sixteen 16 KB banks, and doubling gives 8 KB
        // numbers: outer 1 with inner 3 maps banks 38 and 39.
        const int32_t b = (r.lowOuterOrChrData * 16 + r.innerBank) * 2;
        SetPrgBank8K(4, b);
        SetPrgBank8K(5, b + 1);
    }
    void MapHighHalf() {
        // Fixes $C000 to the last 16 KB of the chosen 256 KB half: banks 30 and 31 for outer 0, 62
        // and 63 for outer 1.
        const int32_t b = r.highOuterOrControl * 32 + 30;
        SetPrgBank8K(6, b);
        SetPrgBank8K(7, b + 1);
    }

    void WriteRamFormRegister(uint16_t a, uint8_t d) {
        if (a >= 0x8000 && a <= 0x8003) {
            r.lowOuterOrChrData = d & 1;
            MapLowHalf();
        } else if (a >= 0x8004 && a <= 0x8007) {
            r.highOuterOrControl = d & 1;
            MapHighHalf();
        } else if (a == 0x8008) {
            r.innerBank = d;
            MapLowHalf();
            MapHighHalf();
        } else if (a == 0x8009) {
            SetMirroringValue(d);
        } else if (a == 0x800A) {
            WriteIrqEnable(d);
        } else if (a == 0x800B) {
            // The running counter is untouched until $800A copies the latch into it.
            r.latch = (r.latch & 0xFF00) | d;
        } else if (a == 0x800C) {
            r.latch = (static_cast<uint32_t>(d) << 8) | (r.latch & 0xFF);
        }
    }

    // The EEPROMs' places in the state block.
    void Save128(MapperStateBlock& b, int at) const {
        const EEPROM_128& e = r.eeprom128;
        b.Put32(at, static_cast<uint32_t>(e.state));
        b.Put32(at + 4, static_cast<uint32_t>(e.nextState));
        b.Put32(at + 8, static_cast<uint32_t>(e.bitCount));
        // This order is the saved format. The 256-byte chip has a readFlag after its data byte, so
        // its later fields sit one byte further on than here.
        const uint8_t tail[] = {e.address, e.data, e.output, e.previousClock, e.previousData};
        for (int i = 0; i < 5; i++) b.bytes[at + 12 + i] = tail[i];
    }
    void Save256(MapperStateBlock& b, int at) const {
        const EEPROM_256& e = r.eeprom256;
        b.Put32(at, static_cast<uint32_t>(e.state));
        b.Put32(at + 4, static_cast<uint32_t>(e.nextState));
        b.Put32(at + 8, static_cast<uint32_t>(e.bitCount));
        const uint8_t tail[] = {e.address, e.data, e.readFlag, e.output, e.previousClock,
                                e.previousData};
        for (int i = 0; i < 6; i++) b.bytes[at + 12 + i] = tail[i];
    }
    // A bit count from a file is kept within what the chips count to, so it
    // never becomes a shift past a byte.
    static int32_t BitCount(uint32_t v) { return static_cast<int32_t>(v > 8 ? 8 : v); }
    void Load128(const MapperStateBlock& b, int at) {
        EEPROM_128& e = r.eeprom128;
        e.state = static_cast<int32_t>(b.Get32(at));
        e.nextState = static_cast<int32_t>(b.Get32(at + 4));
        e.bitCount = BitCount(b.Get32(at + 8));
        // Seven bits keep a loaded address inside the chip's 128 bytes, so it can't reach work RAM
        // beyond them.
        e.address = b.bytes[at + 12] & 0x7F;
        e.data = b.bytes[at + 13];
        e.output = b.bytes[at + 14];
        e.previousClock = b.bytes[at + 15];
        e.previousData = b.bytes[at + 16];
    }
    void Load256(const MapperStateBlock& b, int at) {
        EEPROM_256& e = r.eeprom256;
        e.state = static_cast<int32_t>(b.Get32(at));
        e.nextState = static_cast<int32_t>(b.Get32(at + 4));
        e.bitCount = BitCount(b.Get32(at + 8));
        // No mask is needed, as one byte exactly spans this chip's 256 addresses.
        e.address = b.bytes[at + 12];
        e.data = b.bytes[at + 13];
        e.readFlag = b.bytes[at + 14];
        e.output = b.bytes[at + 15];
        e.previousClock = b.bytes[at + 16];
        e.previousData = b.bytes[at + 17];
    }
};

Mapper* CreateMapper016(NES* nes) { return NewBoard<Mapper016>(nes); }
