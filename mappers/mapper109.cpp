// Board 109: Sachen-style command ($4100) and data ($4101) registers; four
// 1 KB CHR banks with outer bits, the upper pattern table fixed on the last
// 4 KB of CHR-ROM.
#include "mappers/register_file.h"

// Turns pairs of cartridge-space writes into bank changes: a write to $4100 picks the target, and
// writes to $4101 go there until another command arrives. CHR commands store their bits and then
// rebuild all eight 1 KB pages from the whole register set, while PRG and mirroring go straight to
// the mapping and leave no copy in Regs.
class Mapper109 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t command;
        uint8_t chr[4];
        uint8_t chrHigh;   // 1 bit
        uint8_t chrOuter;  // 3 bits
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        SetPrgBank32K(0);
        UpdateChr();
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (a == 0x4100) {
            r.command = d;
            return;
        }
        if (a != 0x4101) return;
        // The command is kept unmasked, so values above 7 select nothing.
        switch (r.command) {
        case 0: case 1: case 2: case 3: r.chr[r.command] = d; break;
        case 4: r.chrHigh = d & 1; break;
        case 5: SetPrgBank32K(d & 7); return;
        case 6: r.chrOuter = d & 7; break;
        case 7: SetMirroring((d & 1) ? kMirrorHorizontal : kMirrorVertical); return;
        default: return;
        }
        UpdateChr();
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.command;
        for (int i = 0; i < 4; i++) b.bytes[1 + i] = r.chr[i];
        b.bytes[5] = r.chrHigh;
        b.bytes[6] = r.chrOuter;
    }
    void LoadState(const MapperStateBlock& b) override {
        r.command = b.bytes[0];
        for (int i = 0; i < 4; i++) r.chr[i] = b.bytes[1 + i];
        r.chrHigh = b.bytes[5] & 1;
        r.chrOuter = b.bytes[6] & 7;
    }

private:
    void UpdateChr() {
        if (!latch::HasChrRom()) return;
        const int32_t last = MemoryMap::chrBanks1K;
        // Each outer bit is moved to value 8 of its own page, and chrHigh adds 16 to page 3 alone.
        // With chrOuter 5, chrHigh 1 and all four chr values 2, pages 0-3 show banks 2, 10, 2 and
        // 26.
        SetChrRomBanks1Kx8(r.chr[0], ((r.chrOuter & 1) << 3) + r.chr[1],
                           ((r.chrOuter & 2) << 2) + r.chr[2],
                           ((r.chrOuter & 4) << 1) + (r.chrHigh << 4) + r.chr[3], last - 4,
                           last - 3, last - 2, last - 1);
    }
};

Mapper* CreateMapper109(NES* nes) { return NewBoard<Mapper109>(nes); }
