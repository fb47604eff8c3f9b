// Board 099: the VS System arcade board. The $4016 write also switches the
// CHR bank; $4020 latches the coin counter; one game drives the interrupt
// line from $4016 bit 1.
#include "core/cpu.h"
#include "mappers/register_file.h"

namespace {
constexpr uint32_t kIrqFrom4016Game = 0xC99EC059;
}

// Handles the board's registers in the I/O port range, where one $4016 write can both switch CHR
// and move the interrupt line. CHR follows bit 2, so $04 selects bank 1.
class Mapper099 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t coinLatch;
    };
    Regs r;

    void Reset() override {
        const int32_t n = latch::PrgBanks8K();
        if (n > 2) {
            SetPrgBanks8x4(0, 1, 2, 3);
        } else if (n == 2) {
            // Smaller PRG is repeated to fill all four pages, so the vectors at the top of
            // $E000-$FFFF stay mapped.
            SetPrgBanks8x4(0, 1, 0, 1);
        } else {
            SetPrgBanks8x4(0, 0, 0, 0);
        }
        latch::MapChr8K(0);
        r.coinLatch = 0;
    }

    void WriteIoPort(uint16_t a, uint8_t d) override {
        if (a == 0x4016) {
            latch::MapChr8K((d >> 2) & 1);
            if (latch::GameCrc(owner) == kIrqFrom4016Game) {
                // The line follows the bit as a level: it stays raised until a $4016 write with
                // bit 1 clear.
                if (d & 2) {
                    owner->cpu->RaiseIrq(kIrqMapper);
                } else {
                    owner->cpu->ClearIrq(kIrqMapper);
                }
            }
        } else if (a == 0x4020) {
            r.coinLatch = d;
        }
    }

    uint8_t ReadIoPort(uint16_t a) override {
        if (a == 0x4020) return r.coinLatch;
        return static_cast<uint8_t>(a >> 8);
    }
};

Mapper* CreateMapper099(NES* nes) { return NewBoard<Mapper099>(nes); }
