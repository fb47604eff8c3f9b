// Board 191: an index register at $4100 and a data register at $4101 choose
// a 32 KB PRG bank, four 2 KB CHR banks with an outer bank, and the
// mirroring; $8000-$FFFF is not decoded.
#include <algorithm>
#include <cstdint>

#include "core/memory_map.h"
#include "core/nes.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/mmc3_core.h"

class Mapper191 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t index;
        uint8_t lastData;
        uint8_t prg;
        uint8_t chr[4];    // 2 KB banks of $0000, $0800, $1000, $1800
        uint8_t chrOuter;  // 16 KB steps
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        SetPrgBank32K(0);
        ApplyChr();
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        // Nothing else answers here, the cartridge RAM included.
        if (a == 0x4100) {
            r.index = d;
            return;
        }
        if (a != 0x4101) return;
        r.lastData = d;
        const uint8_t e = d & 7;
        switch (r.index) {
        case 0:
        case 1:
        case 2:
        case 3:
            r.chr[r.index] = e;
            ApplyChr();
            break;
        case 4:
            r.chrOuter = e;
            ApplyChr();
            break;
        case 5:
            r.prg = e;
            SetPrgBank32K(e);
            break;
        case 7:
            SetMirroring((d & 2) ? kMirrorHorizontal : kMirrorVertical);
            break;
        }
    }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.prg;
        std::copy(r.chr, r.chr + 4, b.bytes + 1);
        b.bytes[5] = r.chrOuter;
        // Kept after the registers, so a state saved between the index and
        // the data write loads back the same target.
        b.bytes[6] = r.index;
        b.bytes[7] = r.lastData;
    }

    void LoadState(const MapperStateBlock& b) override {
        r.prg = b.bytes[0];
        std::copy(b.bytes + 1, b.bytes + 5, r.chr);
        r.chrOuter = b.bytes[5];
        r.index = b.bytes[6];
        r.lastData = b.bytes[7];
    }

private:
    void ApplyChr() {
        // Only the cartridges' CHR-ROM is banked.
        mmc3::ChrBanks c;
        for (int page = 0; page < 8; page++)
            c.bank[page] = ((r.chr[page >> 1] + r.chrOuter * 8) * 4) | (page & 3);
        mmc3::MapChrRom(c);
    }
};

Mapper* CreateMapper191(NES* nes) { return NewBoard<Mapper191>(nes); }
