// Board 068: four 2 KB CHR registers, and name tables that can show CHR-ROM
// banks instead of the console's own RAM.
#include "mappers/register_file.h"

// The CHR and PRG writes map their banks at once and keep nothing. The two name-table bank
// numbers, the mirroring mode and the ROM/RAM choice stay in r, and each write to one of them runs
// MapNameTables, which works the whole layout out again. The registers may therefore be written in
// any order.
class Mapper068 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t chrNameTables;  // name tables from CHR-ROM
        uint8_t mirroring;      // 0-3
        uint8_t ntReg[2];
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        latch::MapPrgFirstAndLast();
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        switch (a & 0xF000) {
        case 0x8000: latch::MapChr2K(0, d); break;
        case 0x9000: latch::MapChr2K(2, d); break;
        case 0xA000: latch::MapChr2K(4, d); break;
        case 0xB000: latch::MapChr2K(6, d); break;
        // While chrNameTables is 0 the bank number is only stored; it shows once $E000 sets bit 4.
        case 0xC000: r.ntReg[0] = d; MapNameTables(); break;
        case 0xD000: r.ntReg[1] = d; MapNameTables(); break;
        case 0xE000:
            r.mirroring = d & 3;
            r.chrNameTables = (d >> 4) & 1;
            MapNameTables();
            break;
        case 0xF000: SetPrgBank16K(4, d); break;
        }
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.chrNameTables;
        b.bytes[1] = r.mirroring;
        b.bytes[2] = r.ntReg[0];
        b.bytes[3] = r.ntReg[1];
    }
    void LoadState(const MapperStateBlock& b) override {
        r.chrNameTables = b.bytes[0];
        r.mirroring = b.bytes[1] & 3;
        r.ntReg[0] = b.bytes[2];
        r.ntReg[1] = b.bytes[3];
    }

private:
    void MapNameTables() {
        static constexpr uint8_t kRegisterOfPage[4][4] = {
            {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}};
        if (!r.chrNameTables) {
            SetMirroringValue(r.mirroring);
            return;
        }
        // Pages 8-11 are the four name tables. With mirroring 1 and ntReg {3, 5}, row {0, 0, 1, 1}
        // puts bank 0x83 in pages 8 and 9 and 0x85 in 10 and 11.
        for (int i = 0; i < 4; i++)
            latch::MapChr1K(8 + i, r.ntReg[kRegisterOfPage[r.mirroring & 3][i]] + 0x80);
    }
};

Mapper* CreateMapper068(NES* nes) { return NewBoard<Mapper068>(nes); }
