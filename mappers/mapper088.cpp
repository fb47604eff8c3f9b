// Board 088: a Namco-108-style command/data pair whose upper four CHR banks
// come from the second half of CHR-ROM; one game drives single-screen
// mirroring from the command register's bit 6.
#include "mappers/register_file.h"

// Stores a command at $8000 and lets its low three bits route every following $8001 byte to a CHR
// or PRG page. Reset looks the game up by CRC to decide whether command bit 6 also drives
// mirroring, so it has to run before the first command arrives. Addresses are matched exactly, so
// $8002 does nothing. Only the command is saved, because the mirroring flag comes from the CRC.
class Mapper088 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t command;
        uint8_t mirroringControl;
    };
    Regs r;

    void Reset() override {
        struct GameRow {
            uint32_t crc;
            uint8_t mirroringControl;
        };
        static constexpr GameRow kGames[] = {{0xC1B6B2A6, 1}, {0xD9803A35, 0}};
        latch::MapPrgFirstAndLast();
        if (MemoryMap::chrBanks1K >= 8) SetChrRomBank8K(0);
        r.mirroringControl = 0;
        if (const GameRow* game = FindGameRow(kGames, latch::GameCrc(owner))) {
            r.mirroringControl = game->mirroringControl;
            owner->renderMethod = 2;
        }
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        switch (a) {
        case 0x8000:
            r.command = d;
            if (r.mirroringControl)
                SetMirroring((d & 0x40) ? kMirrorSingleHigh : kMirrorSingleLow);
            break;
        case 0x8001:
            switch (r.command & 7) {
            case 0: latch::MapChr2K(0, d >> 1); break;
            case 1: latch::MapChr2K(2, d >> 1); break;
            case 2: case 3: case 4: case 5:
                // Commands 2-5 land on pattern pages 4-7, and the added $40 skips the first 64 KB:
                // command 3 with data 5 maps page 5 to bank $45.
                latch::MapChr1K(4 + (r.command & 7) - 2, d + 0x40);
                break;
            case 6: SetPrgBank8K(4, d); break;
            case 7: SetPrgBank8K(5, d); break;
            }
            break;
        case 0xC000:
            SetMirroring(d ? kMirrorSingleHigh : kMirrorSingleLow);
            break;
        }
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override { b.bytes[0] = r.command; }
    void LoadState(const MapperStateBlock& b) override { r.command = b.bytes[0]; }
};

Mapper* CreateMapper088(NES* nes) { return NewBoard<Mapper088>(nes); }
