// Board 032: Irem-style registers by address range; a mode bit moves the
// first PRG register to $C000. One game wires two CHR data bits to the name
// tables.
#include "mappers/register_file.h"

namespace {
// Decodes PRG and mode writes by the top address nibble, and CHR writes by the low three address
// bits as well. The mode byte is stored because later $8000 writes read it to choose their slot.
// Reset derives the quirk flag from the game's checksum, so only the mode goes into the state
// block.
constexpr uint32_t kSingleScreenQuirkGame = 0xC0FED437;
constexpr uint32_t kUpperBanksGame = 0xFD3FC292;
}  // namespace

class Mapper032 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t singleScreenQuirk;
        uint8_t mode;  // the last $9000-$9FFF value
    };
    Regs r;

    void Reset() override {
        const uint32_t crc = latch::GameCrc(owner);
        r.singleScreenQuirk = crc == kSingleScreenQuirkGame;
        r.mode = 0;
        latch::MapPrgFirstAndLast();
        latch::MapChr8K(0);
        // Replaces the layout set above, so it has to come after MapPrgFirstAndLast.
        if (crc == kUpperBanksGame) SetPrgBanks8x4(30, 31, 30, 31);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        switch (a & 0xF000) {
        case 0x8000:
            SetPrgBank8K((r.mode & 2) ? 6 : 4, d);
            break;
        case 0x9000:
            r.mode = d;
            SetMirroring((d & 1) ? kMirrorHorizontal : kMirrorVertical);
            break;
        case 0xA000:
            SetPrgBank8K(5, d);
            break;
        }
        const uint16_t reg = a & 0xF007;
        // PRG and mode writes leave here too. Address bits 3-11 are masked off, so $B00E counts as
        // $B006.
        if (reg < 0xB000 || reg > 0xB007) return;
        latch::MapChr1K(reg & 7, d);
        // The CHR bank has already been mapped with the full value, bit 6 included; the name
        // tables change in addition to it.
        if (r.singleScreenQuirk && (d & 0x40)) {
            if (reg == 0xB006) SetNameTables(0, 0, 0, 1);
            if (reg == 0xB007) SetNameTables(0, 0, 0, 0);
        }
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override { b.bytes[0] = r.mode; }
    void LoadState(const MapperStateBlock& b) override { r.mode = b.bytes[0]; }
};

Mapper* CreateMapper032(NES* nes) { return NewBoard<Mapper032>(nes); }
