// Board 112: a command ($8000) and data ($A000) pair for two PRG and six CHR
// registers, an outer CHR register that adds 256 KB per CHR register, and a
// mirroring register whose bit 1 turns the outer bits off.
//
// Its state block also keeps the two PRG registers (bytes 10 and 11, marked
// by byte 12), which the next command write maps again; blocks without the
// mark leave them as they are.
#include "mappers/register_file.h"

class Mapper112 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t command;
        uint8_t lastData;
        uint8_t mirroringReg;
        uint8_t outerChr;
        uint8_t prg[2];
        uint8_t chr[6];  // r0-r5
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        r.prg[1] = 1;
        static constexpr uint8_t kPowerOnChr[6] = {0, 2, 4, 5, 6, 7};
        for (int i = 0; i < 6; i++) r.chr[i] = kPowerOnChr[i];
        UpdatePrg();
        UpdateChr();
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        switch (a) {
        case 0x8000:
            r.command = d;
            UpdatePrg();
            UpdateChr();
            break;
        case 0xA000: {
            r.lastData = d;
            const int command = r.command & 7;
            if (command < 2) {
                r.prg[command] = static_cast<uint8_t>(d & (latch::PrgBanks8K() - 1));
                UpdatePrg();
                return;
            }
            r.chr[command - 2] = command < 4 ? (d & 0xFE) : d;
            UpdateChr();
            break;
        }
        case 0xC000:
            r.outerChr = d;
            UpdateChr();
            break;
        case 0xE000:
            r.mirroringReg = d;
            if (!(owner->rom->header[6] & 0x08))
                SetMirroring((d & 1) ? kMirrorHorizontal : kMirrorVertical);
            UpdateChr();
            break;
        }
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.command;
        b.bytes[1] = r.lastData;
        b.bytes[2] = r.mirroringReg;
        b.bytes[3] = r.outerChr;
        for (int i = 0; i < 6; i++) b.bytes[4 + i] = r.chr[i];
        b.bytes[10] = r.prg[0];
        b.bytes[11] = r.prg[1];
        b.bytes[12] = kPrgSavedMark;
    }
    void LoadState(const MapperStateBlock& b) override {
        r.command = b.bytes[0];
        r.lastData = b.bytes[1];
        r.mirroringReg = b.bytes[2];
        r.outerChr = b.bytes[3];
        for (int i = 0; i < 6; i++) r.chr[i] = b.bytes[4 + i];
        if (b.bytes[12] == kPrgSavedMark) {
            r.prg[0] = b.bytes[10];
            r.prg[1] = b.bytes[11];
        }
    }

private:
    static constexpr uint8_t kPrgSavedMark = 1;

    void UpdatePrg() {
        const int32_t n = latch::PrgBanks8K();
        SetPrgBanks8x4(r.prg[0], r.prg[1], n - 2, n - 1);
    }
    void UpdateChr() {
        if (!latch::HasChrRom()) return;
        int32_t c[6];
        for (int i = 0; i < 6; i++) {
            // Outer bits 2-7 add 256 KB to CHR registers r0-r5, unless the
            // mirroring register's bit 1 turns them off.
            const bool high = !(r.mirroringReg & 2) && (r.outerChr & (4 << i));
            c[i] = r.chr[i] + (high ? 256 : 0);
        }
        SetChrRomBanks1Kx8(c[0], c[0] + 1, c[1], c[1] + 1, c[2], c[3], c[4], c[5]);
    }
};

Mapper* CreateMapper112(NES* nes) { return NewBoard<Mapper112>(nes); }
