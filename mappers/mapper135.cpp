// Board 135: Sachen-style command and data registers for four 2 KB CHR banks
// with an outer bank; every cartridge-space write also lands in the memory
// behind it.
#include "mappers/register_file.h"

// Writes work in pairs: the command port picks a target and the data port then changes it. CHR
// values are kept in the registers and all four slots are recomputed from them, because the outer
// value feeds every slot. PRG and mirroring values go straight to the mapping calls and are not
// kept in Regs.
class Mapper135 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t command;
        uint8_t chr[4];  // 3 bits each
        uint8_t outer;   // 3 bits
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        SetPrgBank32K(0);
        UpdateChr();
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        // Only bits 14, 8 and 0 are decoded, so the ports repeat: $5F00 is a command write and
        // $5F01 a data write.
        const uint16_t reg = a & 0x4101;
        if (reg == 0x4100) {
            r.command = d & 7;
        } else if (reg == 0x4101) {
            switch (r.command) {
            case 0: case 1: case 2: case 3:
                r.chr[r.command] = d & 7;
                UpdateChr();
                break;
            case 4:
                r.outer = d & 7;
                UpdateChr();
                break;
            case 5:
                SetPrgBank32K(d & 7);
                break;
            case 7: {
                static constexpr int kMirroring[4] = {kMirrorSingleLow, kMirrorHorizontal,
                                                      kMirrorVertical, kMirrorSingleLow};
                SetMirroring(kMirroring[(d >> 1) & 3]);
                break;
            }
            }
        }
        regfile::StoreCartByte(a, d);
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.command;
        for (int i = 0; i < 4; i++) b.bytes[1 + i] = r.chr[i];
        b.bytes[5] = r.outer;
    }
    void LoadState(const MapperStateBlock& b) override {
        r.command = b.bytes[0] & 7;
        for (int i = 0; i < 4; i++) r.chr[i] = b.bytes[1 + i] & 7;
        r.outer = b.bytes[5] & 7;
    }

private:
    // The bank is (outer * 8 + register) * 2, plus 1 in the second and fourth slots: outer 2 with
    // chr[1] at 5 gives (16 + 5) * 2 + 1 = 43.
    void UpdateChr() {
        const int32_t o = r.outer << 3;
        latch::MapChr2K(0, (o + r.chr[0]) * 2);
        latch::MapChr2K(2, (o + r.chr[1]) * 2 + 1);
        latch::MapChr2K(4, (o + r.chr[2]) * 2);
        latch::MapChr2K(6, (o + r.chr[3]) * 2 + 1);
    }
};

Mapper* CreateMapper135(NES* nes) { return NewBoard<Mapper135>(nes); }
