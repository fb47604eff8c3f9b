// Board 235: up to three 1 MB PRG chips. A game on a chip the cartridge does
// not carry reads as open bus ($FF), from a page of $FF bytes.
#include <cstring>

#include "mappers/multicart.h"

class Mapper235 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;

    void Reset() override {
        std::memset(MemoryMap::diskRam, 0xFF, 8192);
        SetPrgBank32K(0);
    }

    void WriteRomSpace(uint16_t a, uint8_t) override {
        int32_t bank = ((a >> 3) & 0x60) + (a & 0x1F);
        const int chip = (a >> 8) & 3;
        bool blank = false;
        switch (latch::PrgBanks8K()) {
        case 128:  // 1 MB
            blank = chip != 0;
            break;
        case 256:  // 2 MB
            if (chip == 1 || chip == 3) blank = true;
            if (chip == 2) bank = (bank & 0x1F) + 0x20;
            break;
        case 384:  // 3 MB
            if (chip == 1) blank = true;
            if (chip == 2) bank = (bank & 0x1F) + 0x20;
            if (chip == 3) bank = (bank & 0x1F) + 0x40;
            break;
        }
        if (a & 0x800) {
            multicart::MapPrg16KTwice(bank * 4 + ((a & 0x1000) ? 2 : 0));
        } else {
            SetPrgBank32K(bank);
        }
        if (blank) {
            for (int page = 4; page < 8; page++)
                SetCpuPage(page, MemoryMap::diskRam, MemoryMap::kPagePrgRom);
        }
        if (a & 0x400) {
            SetMirroring(kMirrorSingleLow);
        } else {
            SetMirroring((a & 0x2000) ? kMirrorHorizontal : kMirrorVertical);
        }
    }
};

Mapper* CreateMapper235(NES* nes) { return NewBoard<Mapper235>(nes); }
