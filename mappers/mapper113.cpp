// Board 113: a combined PRG/CHR register at six addresses of $41xx (one game
// also takes the mirroring from it), and three more registers in ROM space.
#include "mappers/register_file.h"

namespace {
constexpr uint32_t kMirroringGame = 0xA75AEDE5;
}

class Mapper113 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        SetPrgBank32K(0);
        latch::MapChr8K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        switch (a) {
        case 0x8008: case 0x8009: MapPrgChr(d); break;
        case 0x8E66: case 0x8E67: latch::MapChr8K((d & 7) == 0 ? 1 : 0); break;
        case 0xE00A: SetMirroring(kMirrorSingleLow); break;
        }
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        switch (a) {
        case 0x4100: case 0x4111: case 0x4120: case 0x4194: case 0x4195: case 0x4900:
            if (latch::GameCrc(owner) == kMirroringGame)
                SetMirroring((d & 0x80) ? kMirrorVertical : kMirrorHorizontal);
            MapPrgChr(d);
            break;
        }
    }

private:
    static void MapPrgChr(uint8_t d) {
        SetPrgBank32K(d >> 3);
        latch::MapChr8K(((d >> 3) & 8) + (d & 7));
    }
};

Mapper* CreateMapper113(NES* nes) { return NewBoard<Mapper113>(nes); }
