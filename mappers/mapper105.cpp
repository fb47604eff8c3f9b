// Board 105: the serial register port driving a 256 KB PRG layout (a 128 KB
// lower area of 32 KB banks and an upper area banked like board 001) and a
// cycle timer that interrupts once it has run for about five minutes.
#include <cstdint>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/mmc1_serial.h"

namespace {

// The timer adds one NTSC frame of CPU cycles per frame.
constexpr uint32_t kCyclesPerFrame = 29781;
// The interrupt pulses while timer bits 25-28 are all set.
constexpr uint32_t kTimerAlarmBits = 0x1E000000;

}  // namespace

class Mapper105 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t startStage;
        uint8_t shiftCount;
        uint8_t shiftValue;
        uint8_t control;
        uint8_t register1;
        uint8_t register2;
        uint8_t register3;
        uint8_t timerRunning;
        uint32_t timer;
    };
    Regs r;

    void Reset() override {
        SetPrgBank32K(0);
        r = Regs{};
        r.control = mmc1::kControlResetBits;
        r.register3 = 0x10;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        const int reg = (a >> 13) & 3;
        // Bit 7 sets the control bits only when written to the control register.
        if ((d & 0x80) && reg == 0) r.control |= mmc1::kControlResetBits;
        uint8_t* const target[4] = {&r.control, &r.register1, &r.register2, &r.register3};
        if (mmc1::Write(r.shiftCount, r.shiftValue, d, *target[reg])) *target[reg] &= 0x1F;
        mmc1::ApplyMirroring(r.control);
        // The first two writes after power-on leave the start-up bank alone.
        if (r.startStage < 2) {
            r.startStage++;
            return;
        }
        ApplyPrg();
        if (r.register1 & 0x10) {
            r.timer = 0;
            r.timerRunning = 0;
        } else {
            r.timerRunning = 1;
        }
    }

    void OnScanline(int line) override {
        if (line != 0) return;
        if (r.timerRunning) r.timer += kCyclesPerFrame;
        if ((r.timer & kTimerAlarmBits) == kTimerAlarmBits) owner->cpu->RaiseIrq(kIrqMapperPulse);
    }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.control;
        b.bytes[1] = r.register1;
        b.bytes[2] = r.register2;
        b.bytes[3] = r.register3;
        b.bytes[8] = r.startStage;
        b.bytes[9] = r.shiftCount;
        b.bytes[10] = r.shiftValue;
        b.bytes[11] = r.timerRunning;
        b.Put32(12, r.timer);
    }

    void LoadState(const MapperStateBlock& b) override {
        r.control = b.bytes[0];
        r.register1 = b.bytes[1];
        r.register2 = b.bytes[2];
        r.register3 = b.bytes[3];
        r.startStage = b.bytes[8];
        mmc1::LoadShift(b.bytes[9], b.bytes[10], r.shiftCount, r.shiftValue);
        r.timerRunning = b.bytes[11];
        r.timer = b.Get32(12);
    }

private:
    void ApplyPrg() {
        int32_t banks[4];
        if (!(r.register1 & 0x08)) {
            const int32_t base = (r.register1 & 6) * 2;
            for (int i = 0; i < 4; i++) banks[i] = base + i;
        } else if (!(r.control & 0x08)) {
            const int32_t base = (r.register3 & 6) * 2 + 16;
            for (int i = 0; i < 4; i++) banks[i] = base + i;
        } else {
            const int32_t q = 2 * (r.register3 & 7) + 16;
            const bool fixedHigh = r.control & 0x04;
            banks[0] = fixedHigh ? q : 16;
            banks[1] = fixedHigh ? q + 1 : 17;
            banks[2] = fixedHigh ? 30 : q;
            banks[3] = fixedHigh ? 31 : q + 1;
        }
        for (int i = 0; i < 4; i++) SetPrgBank8K(4 + i, banks[i]);
    }
};

Mapper* CreateMapper105(NES* nes) { return NewBoard<Mapper105>(nes); }
