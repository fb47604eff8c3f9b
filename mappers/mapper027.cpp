// Board 027: a VRC4-like board with 12-bit CHR registers written in two
// halves and a line counter with a reload latch.
#include "mappers/irq_board.h"

// Decodes a write first against the eight CHR register pairs and, if none matches, against the
// PRG, mirroring, mode and interrupt registers. Each CHR half is merged into its stored value and
// mapped at once. OnScanline counts up while control bit 1 is set, and the interrupt registers
// load, start and acknowledge that count.
class Mapper027 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint16_t chr[8];  // 12 bits used
        uint16_t mode;
        uint8_t control;
        uint8_t counter;
        uint8_t latch;
    };
    Regs r;

    // The low-nibble and high-part addresses of each CHR register.
    static constexpr irqboard::NibblePair kChrPorts[8] = {
        {0xB000, 0xB001, 0}, {0xB002, 0xB003, 1}, {0xC000, 0xC001, 2}, {0xC002, 0xC003, 3},
        {0xD000, 0xD001, 4}, {0xD002, 0xD003, 5}, {0xE000, 0xE001, 6}, {0xE002, 0xE003, 7},
    };

    void Reset() override {
        static constexpr uint32_t kRenderMethod2Games[] = {0x47DCBCC4, 0x468F21FC};
        r = Regs{};
        latch::MapPrgFirstAndLast();
        for (uint32_t crc : kRenderMethod2Games)
            if (latch::GameCrc(owner) == crc) owner->renderMethod = 2;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        // Address bits 4, 5 and 8-11 are ignored, so $B130 reaches the same register as $B000.
        const uint16_t reg = a & 0xF0CF;
        for (const irqboard::NibblePair& port : kChrPorts) {
            uint16_t& c = r.chr[port.page];
            if (reg == port.lowAddress) {
                c = static_cast<uint16_t>((c & 0xFF0) | (d & 15));
            } else if (reg == port.highAddress) {
                // The whole byte lands in bits 4-11 above the kept low nibble: 0x005 with d = 0x12
                // becomes 0x125.
                c = static_cast<uint16_t>((d << 4) | (c & 15));
            } else {
                continue;
            }
            latch::MapChr1K(port.page, c);
            return;
        }
        switch (reg) {
        // A mode write moves no bank by itself; its bit 1 only picks the slot for later writes
        // here.
        case 0x8000: SetPrgBank8K((r.mode & 2) ? 6 : 4, d); break;
        case 0xA000: SetPrgBank8K(5, d); break;
        case 0x9000: SetMirroringValue(d); break;
        case 0x9002: case 0x9080: r.mode = d; break;
        case 0xF000:
            r.latch = static_cast<uint8_t>((r.latch & 0xF0) | (d & 15));
            irqboard::Clear(owner);
            break;
        case 0xF001:
            r.latch = static_cast<uint8_t>((r.latch & 0x0F) | ((d & 15) << 4));
            irqboard::Clear(owner);
            break;
        case 0xF002:
            r.control = d & 3;
            // Bit 1 starts a fresh count from the latch. Bit 0 has no effect until $F003 is
            // written.
            if (r.control & 2) r.counter = r.latch;
            irqboard::Clear(owner);
            break;
        case 0xF003:
            // Copies bit 0 over bit 1: 1 or 3 becomes 3 and counting runs on, 0 or 2 becomes 0 and
            // it stops. The counter is not reloaded.
            r.control = static_cast<uint8_t>((r.control & 1) * 3);
            irqboard::Clear(owner);
            break;
        }
    }

    void OnScanline(int) override {
        if (!(r.control & 2)) return;
        // The line after 0xFF reloads and raises, so the period is 256 minus the latch: 0xF0 gives
        // 16 lines.
        if (r.counter == 0xFF) {
            r.counter = r.latch;
            irqboard::Raise(owner);
        } else {
            r.counter++;
        }
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        for (int i = 0; i < 8; i++) b.bytes[i] = static_cast<uint8_t>(r.chr[i]);
        b.bytes[8] = static_cast<uint8_t>(r.mode);
        b.bytes[9] = r.control;
        b.bytes[10] = r.counter;
        b.bytes[11] = r.latch;
    }
    void LoadState(const MapperStateBlock& b) override {
        for (int i = 0; i < 8; i++) r.chr[i] = b.bytes[i];
        r.mode = b.bytes[8];
        // Keeps the same two bits that a $F002 write can set.
        r.control = b.bytes[9] & 3;
        r.counter = b.bytes[10];
        r.latch = b.bytes[11];
    }
};

Mapper* CreateMapper027(NES* nes) { return NewBoard<Mapper027>(nes); }
