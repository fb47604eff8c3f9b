// Board 075: three PRG registers and two 4 KB CHR registers whose fifth bit
// sits in the mirroring register.
#include "mappers/register_file.h"

// PRG writes go straight to the bank mapping, while each CHR bank number is assembled in r from
// two ports: the low four bits from $E000 or $F000, the fifth from $9000. Each port replaces only
// its own bits and then remaps, so either may be written first.
class Mapper075 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t chr[2];  // 5 bits each
    };
    Regs r;

    void Reset() override {
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
        // These match the two 4 KB halves of the 8 KB bank just mapped, since a $9000 write remaps
        // both halves from r.
        r.chr[0] = 0;
        r.chr[1] = 1;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        switch (a & 0xF000) {
        case 0x8000: SetPrgBank8K(4, d); break;
        case 0xA000: SetPrgBank8K(5, d); break;
        case 0xC000: SetPrgBank8K(6, d); break;
        case 0x9000:
            SetMirroring((d & 1) ? kMirrorHorizontal : kMirrorVertical);
            // Data bit 1 moves to bit 4: with chr[0] at 0x05, writing 2 gives 0x15. Data bit 2
            // does the same for chr[1].
            r.chr[0] = static_cast<uint8_t>((r.chr[0] & 0x0F) | ((d & 2) << 3));
            r.chr[1] = static_cast<uint8_t>((r.chr[1] & 0x0F) | ((d & 4) << 2));
            MapChr(0);
            MapChr(1);
            break;
        case 0xE000:
            r.chr[0] = static_cast<uint8_t>((r.chr[0] & 0x10) | (d & 15));
            MapChr(0);
            break;
        case 0xF000:
            r.chr[1] = static_cast<uint8_t>((r.chr[1] & 0x10) | (d & 15));
            MapChr(1);
            break;
        }
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.chr[0];
        b.bytes[1] = r.chr[1];
    }
    void LoadState(const MapperStateBlock& b) override {
        r.chr[0] = b.bytes[0] & 0x1F;
        r.chr[1] = b.bytes[1] & 0x1F;
    }

private:
    void MapChr(int i) { latch::MapChr4K(i * 4, r.chr[i]); }
};

Mapper* CreateMapper075(NES* nes) { return NewBoard<Mapper075>(nes); }
