// Board 255: board 225's address latch with address bit 14 as the top bit of
// the game number, plus four 4-bit registers at $5800-$7FFF that are stored
// but never read back.
#include "mappers/multicart.h"

class Mapper255 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t regs[4];
    };
    Regs r;

    void Reset() override {
        SetPrgBank32K(0);
        latch::MapChr8K(0);
        SetMirroring(kMirrorVertical);
        r = Regs{};
    }

    void WriteRomSpace(uint16_t a, uint8_t) override {
        multicart::MapAddressLatch225(a, (a >> 14) & 1);
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (a >= 0x5800) r.regs[a & 3] = d & 15;
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        for (int i = 0; i < 4; i++) b.bytes[i] = r.regs[i];
    }
    void LoadState(const MapperStateBlock& b) override {
        for (int i = 0; i < 4; i++) r.regs[i] = b.bytes[i] & 15;
    }
};

Mapper* CreateMapper255(NES* nes) { return NewBoard<Mapper255>(nes); }
