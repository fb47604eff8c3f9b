// Board 167: four registers combined by exclusive-or into a 16 KB or 32 KB
// PRG layout; one game has the halves of the 32 KB mode the other way round.
#include "mappers/register_file.h"

namespace {
constexpr uint32_t kVariantGame = 0x82F1FB96;
}

// Each ROM-space write stores one register, chosen by address bits 13-14, and rebuilds the whole
// PRG layout, since the bank numbers mix several registers.
class Mapper167 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t reg[4];
        uint8_t variant;
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        // Must follow the clearing of r and come before FixedUpperBank, which reads it.
        r.variant = latch::GameCrc(owner) == kVariantGame;
        SetPrgBank16K(4, 0);
        SetPrgBank16K(6, FixedUpperBank());
        SetChrRamBank8K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        r.reg[(a >> 13) & 3] = d;
        Update();
        SetChrRamBank8K(0);
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        for (int i = 0; i < 4; i++) b.bytes[i] = r.reg[i];
        b.bytes[4] = r.variant;
    }
    void LoadState(const MapperStateBlock& b) override {
        for (int i = 0; i < 4; i++) r.reg[i] = b.bytes[i];
        r.variant = b.bytes[4] & 1;
    }

private:
    int32_t FixedUpperBank() const { return r.variant ? 7 : 0x20; }

    void Update() {
        // Bit 4 of the first pair becomes 0 or 32. With registers 0x10, 0, 5 and 1, base is 32 and
        // b is 4, so bank 36 is selected.
        const int32_t base = ((r.reg[0] ^ r.reg[1]) & 0x10) * 2;
        const int32_t b = (r.reg[2] ^ r.reg[3]) & 0x1F;
        // Tested first, so bit 3 wins when bit 2 is set too. The low bank bit is dropped to get an
        // even and odd pair.
        if (r.reg[1] & 8) {
            const int32_t x = base + (b & 0x1E);
            SetPrgBank16K(r.variant ? 6 : 4, x + 1);
            SetPrgBank16K(r.variant ? 4 : 6, x);
        } else if (r.reg[1] & 4) {
            SetPrgBank16K(4, 0x1F);
            SetPrgBank16K(6, base + b);
        } else {
            SetPrgBank16K(4, base + b);
            SetPrgBank16K(6, FixedUpperBank());
        }
    }
};

Mapper* CreateMapper167(NES* nes) { return NewBoard<Mapper167>(nes); }
