/*
 * Emulates the five sound channels of the NES twice over. The CPU side (CpuWrite, CpuRead,
 * AdvanceCpuTime) keeps just the counters and flags the running program can observe and raises the
 * interrupts, while the render side (WriteRegister, MixSample) holds the full channel state and
 * turns it into samples. The two sides have separate fields and never read each other's counters.
 * FrameStep joins them by writing the step number to $4018 through the bus. ResetChip or
 * ConfigureRate has to set the sample step before rendering, and the DMC level is shared by the
 * triangle and noise mix, so channel order matters.
 */
#include "core/apu_internal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/config.h"
#include "base/paths.h"
#include "core/apu.h"
#include "core/apu_util.h"
#include "core/cpu.h"
#include "core/nes.h"
#include "core/nes_timing.h"
#include "core/rom.h"

using namespace apu_util;

namespace {

// Highest period that still sounds while the sweep adds, by shift.
const int32_t kSweepLimit[8] = {1023, 1365, 1638, 1820, 1927, 1985, 2016, 2032};
// CPU cycles per noise shift, by register 2 & 15 (both television systems).
const int32_t kNoisePeriod[16] = {4,   8,   16,  32,  64,  96,   128,  160,
                                  202, 254, 380, 508, 762, 1016, 2034, 4068};
// CPU cycles per DMC bit, by $4010 & 15.
const int32_t kDmcPeriodNtsc[16] = {428, 380, 340, 320, 286, 254, 226, 214,
                                    190, 160, 142, 128, 106, 85,  72,  54};
// The period is looked up when $4010 is written, so a later change of palMode takes effect with
// the next such write.
const int32_t kDmcPeriodPal[16] = {397, 353, 315, 297, 265, 235, 209, 198,
                                   176, 148, 131, 118, 98,  78,  66,  50};

// A sweep may push the period past the 11 bits the registers hold; keep it
// where (t + 1) << 16 still fits.
constexpr int32_t kMaxRectFreq = 0x7FFE;
// These three limits bound the counters that LoadState accepts. The DMC ones follow from $4013 =
// 255: 255 * 16 + 1 = 4081 bytes, or 32648 bits.
constexpr int32_t kMaxLength = 254;
constexpr int32_t kMaxDmcBits = 255 * 128 + 8;
constexpr int32_t kMaxDmcBytes = 255 * 16 + 1;

// The 316-byte state record.
constexpr int kRect1Offset = 16;
// The blocks lie back to back: 16 bytes of header, 64 for each rectangle, 48 for the triangle, 52
// for the noise and 72 for the DMC, ending at 316. Moving one changes the saved format.
constexpr int kRect2Offset = 80;
constexpr int kTriangleOffset = 144;
constexpr int kNoiseOffset = 192;
constexpr int kDmcOffset = 244;

// std::floor for values well inside the int range: the library call costs
// more than the whole rest of a rectangle sample.
inline int FloorToInt(double x) {
    // The cast truncates toward zero, so only negative fractions need the correction: -2.5 becomes
    // -2, which is above x, and the result is -3.
    const int t = static_cast<int>(x);
    return x < t ? t - 1 : t;
}

// Decimal number with optional sign after optional blanks; false when none.
bool ParseNumber(const char*& p, long& value) {
    // On failure neither p nor value is changed, so the caller can stop there and keep what it has
    // read so far.
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p) return false;
    p = end;
    value = v;
    return true;
}

// Skips blanks and tabs, then consumes c. On a mismatch p rests on the unexpected character, past
// the blanks.
bool Expect(const char*& p, char c) {
    while (*p == ' ' || *p == '\t') p++;
    if (*p != c) return false;
    p++;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- tone data

void ToneData::Clear() {
    // The selectors in rect1, rect2 and triangle hold a tone number plus one, so zeroing them
    // means the built-in waveform.
    std::memset(tone, 0, sizeof(tone));
    std::memset(valid, 0, sizeof(valid));
    std::memset(rect1, 0, sizeof(rect1));
    std::memset(rect2, 0, sizeof(rect2));
    triangle = 0;
}

// Handles one line of a tone file: "@n=v,v,..." defines a wave, "An=t" and "Bn=t" choose a tone
// for duty setting n of a rectangle, and "C=t" chooses one for the triangle. A choice is checked
// against valid as it is parsed, so a wave must be defined above the lines that use it. Malformed
// lines are ignored.
void ToneData::ParseLine(const char* line) {
    if (line[0] == ';' || line[0] == '\0') return;
    const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
    const char* p = line + 1;
    long n = 0;
    if (kind == '@') {
        if (!ParseNumber(p, n) || n < 0 || n >= kTones || !Expect(p, '=')) return;
        // Starts at zero so that a short list leaves the remaining steps silent instead of keeping
        // values from an earlier definition.
        int32_t values[kSteps] = {};
        int count = 0;
        while (count < kSteps) {
            long v = 0;
            if (!ParseNumber(p, v)) break;
            values[count++] = static_cast<int32_t>(std::max<long>(-kMaxValue, std::min<long>(kMaxValue, v)));
            if (!Expect(p, ',')) break;
        }
        std::memcpy(tone[n], values, sizeof(values));
        // Fewer than 16 values store the wave but mark it unusable. Redefining a tone that way
        // also switches it off for selectors already set, since the renderers test valid again.
        valid[n] = count >= 16 ? 1 : 0;
    } else if (kind == 'A' || kind == 'B') {
        long t = 0;
        if (!ParseNumber(p, n) || n < 0 || n > 3 || !Expect(p, '=') || !ParseNumber(p, t) ||
            t < 0 || t >= kTones)
            return;
        uint8_t* sel = kind == 'A' ? rect1 : rect2;
        // "A2=5" stores 6 in rect1[2] when tone 5 is defined, and 0 (plain square) when it is not.
        sel[n] = valid[t] ? static_cast<uint8_t>(t + 1) : 0;
    } else if (kind == 'C') {
        // Whatever stands between the letter and the equals sign is skipped, so "C=3" and "C0=3"
        // mean the same.
        const char* eq = std::strchr(p, '=');
        long t = 0;
        if (!eq) return;
        p = eq + 1;
        if (!ParseNumber(p, t) || t < 0 || t >= kTones) return;
        triangle = valid[t] ? static_cast<uint8_t>(t + 1) : 0;
    }
}

// True means the file could be opened, even if no line in it was usable. Existing tones are not
// cleared first; ResetChip does that.
bool ToneData::LoadFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    char line[512];
    bool continuation = false;  // the rest of an over-long line is dropped
    while (std::fgets(line, sizeof(line), f)) {
        const size_t len = std::strlen(line);
        // A chunk without a newline means the line did not fit, so the next chunk belongs to it
        // and must not be parsed as a line of its own. A last line without a newline is still
        // parsed, because the flag only affects what follows.
        const bool complete = len > 0 && line[len - 1] == '\n';
        line[std::strcspn(line, "\r\n")] = '\0';
        if (!continuation) ParseLine(line);
        continuation = !complete;
    }
    std::fclose(f);
    return true;
}

// ------------------------------------------------------------ chip set-up

APU_INTERNAL::APU_INTERNAL(NES* owner) {
    // Must come before ResetChip, whose helpers reach the rest of the machine through nes and test
    // it for null.
    nes = owner;
    // A defined, silent state even before the first machine reset.
    ResetChip(static_cast<float>(kNtscTiming.cpuClock), 22050);
}

void APU_INTERNAL::ClearChannels() {
    // Works on raw bytes, so the channel structs must stay plain data. It also wipes the rectangle
    // id and the noise register, which is why ResetChip sets those two afterwards.
    std::memset(&rect[0], 0, sizeof(Rectangle));
    std::memset(&rect[1], 0, sizeof(Rectangle));
    std::memset(&tri, 0, sizeof(tri));
    std::memset(&noise, 0, sizeof(noise));
    std::memset(&dmc, 0, sizeof(dmc));
    reg4015 = 0;
    cpuReg4015 = 0;
}

void APU_INTERNAL::ResetChip(float clock, int sampleRate) {
    ClearChannels();
    tones.Clear();
    // Any non-zero id marks the second rectangle: WriteRectangle picks the $4015 bit by it and
    // ClockSweep the way of subtracting.
    rect[1].id = 0xFF;
    // The shift register must not start at 0: the feedback would then be 0 on every shift and the
    // noise would never change.
    noise.shiftReg = 0x4000;
    ConfigureRate(clock, sampleRate);
    // Writing zeros instead of just clearing the fields fills in the derived values, such as
    // envelope periods of 1 and a noise period of 4 cycles, which the render loops need to be
    // above 0. Both sides are written directly, not through the bus.
    for (uint16_t addr = 0x4000; addr <= 0x4010; addr++) {
        WriteRegister(addr, 0);
        CpuWrite(addr, 0);
    }
    // $4011 is left alone: the DAC keeps its cleared level.
    for (uint16_t addr : {uint16_t(0x4012), uint16_t(0x4013), uint16_t(0x4015)}) {
        // $4015 comes last because the zero writes to $4003, $4007, $400B and $400F have loaded
        // length counters, which this clears again.
        WriteRegister(addr, 0);
        CpuWrite(addr, 0);
    }
    // With bits 6 and 7 set, FrameStep raises no frame interrupt until the program writes $4017
    // with both clear.
    reg4017 = 0xC0;
    frameFlag = 0;
    frameCounter = 0;
    frameStep = 0;
    fiveStep = 0;
    LoadToneFile();
}

// Sets cps, the CPU cycles per output sample in 16.16 fixed point. A clock of 1,789,773 Hz at
// 22,050 samples per second gives about 81.17 cycles, so cps is about 5.32 million.
void APU_INTERNAL::ConfigureRate(float clock, int sampleRate) {
    cpuClock = clock;
    rate = ClampSamplingRate(sampleRate);
    const double step = static_cast<double>(clock) * 65536.0 / rate;
    // The lower bound keeps the division by cps defined, and the upper one lets RenderRectangle
    // double cps without overflowing 32 bits.
    cps = static_cast<int32_t>(std::max(1.0, std::min(step, 2147483647.0 / 2)));
}

// A file named after the game wins; the default one is tried only if that cannot be opened. With
// neither, the tones stay as ResetChip cleared them.
void APU_INTERNAL::LoadToneFile() {
    if (!nes || !nes->rom) return;
    const ROM& rom = *nes->rom;
    if (!tones.LoadFile(MakePathInFolderExt(rom.path, rom.baseName, "qtd")))
        tones.LoadFile(MakePathInFolderExt(rom.path, "Default", "qtd"));
}

// Without a machine attached the NTSC tables are used.
bool APU_INTERNAL::IsPal() const { return nes && nes->palMode != 0; }

void APU_INTERNAL::RaiseIrq(uint8_t mask) {
    if (nes && nes->cpu) nes->cpu->RaiseIrq(mask);
}

void APU_INTERNAL::ClearIrq(uint8_t mask) {
    if (nes && nes->cpu) nes->cpu->ClearIrq(mask);
}

// ---------------------------------------------------------------- CPU side

void APU_INTERNAL::CpuWriteRectangle(Rectangle& ch, int reg, uint8_t data, uint8_t bit) {
    // The CPU side needs only the halt flag, the length and the enable flag: enough to count down
    // and to answer $4015.
    ch.cpuReg[reg] = data;
    if (reg == 0) {
        ch.cpuHalt = data & 0x20;
    } else if (reg == 3) {
        // The length is loaded even while the $4015 bit is clear, but the channel starts only if
        // the bit is set now. Setting the bit later does not start it; that takes another write
        // here.
        ch.cpuLength = 2 * kLengthTable[data >> 3];
        if (cpuReg4015 & bit) ch.cpuEnable = 0xFF;
    }
}

// Takes register writes at the time the CPU makes them; WriteRegister takes its own copy for the
// renderer. A change to how a register is decoded usually has to be made in both.
void APU_INTERNAL::CpuWrite(uint16_t addr, uint8_t data) {
    if (addr >= 0x4000 && addr <= 0x4007) {
        // Bit 2 of the address selects the rectangle and the low two bits the register: $4006 is
        // register 2 of rect[1].
        CpuWriteRectangle(rect[(addr >> 2) & 1], addr & 3, data, (addr & 4) ? 0x02 : 0x01);
    } else if (addr >= 0x4008 && addr <= 0x400B) {
        const int reg = addr & 3;
        tri.cpuReg[reg] = data;
        if (reg == 0) {
            tri.cpuControl = data & 0x80;
        } else if (reg == 3) {
            tri.cpuLength = 2 * kLengthTable[data >> 3];
            tri.cpuReloadFlag = 0xFF;
            if (cpuReg4015 & 0x04) tri.cpuEnable = 0xFF;
        }
    } else if (addr >= 0x400C && addr <= 0x400F) {
        const int reg = addr & 3;
        noise.cpuReg[reg] = data;
        if (reg == 0) {
            noise.cpuHalt = data & 0x20;
        } else if (reg == 3) {
            noise.cpuLength = 2 * kLengthTable[data >> 3];
            if (cpuReg4015 & 0x08) noise.cpuEnable = 0xFF;
        }
    } else if (addr == 0x4010) {
        // Time is counted here in whole bytes, so the bit period is multiplied by 8: NTSC index 15
        // gives 54 * 8 = 432 cycles.
        dmc.bytePeriod = (IsPal() ? kDmcPeriodPal : kDmcPeriodNtsc)[data & 15] * 8;
        dmc.cpuLoop = data & 0x40;
        dmc.irqEnable = data & 0x80;
        // Turning the interrupt off also withdraws one that is pending.
        if (!(data & 0x80)) {
            dmc.irqFlag = 0;
            ClearIrq(kIrqDmc);
        }
    } else if (addr == 0x4013) {
        dmc.initialBytes = data * 16 + 1;
    } else if (addr == 0x4015) {
        cpuReg4015 = data;
        for (int n = 0; n < 2; n++) {
            if (!(data & (1 << n))) {
                rect[n].cpuEnable = 0;
                rect[n].cpuLength = 0;
            }
        }
        if (!(data & 0x04)) {
            tri.cpuEnable = 0;
            tri.cpuLength = 0;
            tri.cpuLinear = 0;
            tri.cpuReloadFlag = 0;
        }
        if (!(data & 0x08)) {
            noise.cpuEnable = 0;
            noise.cpuLength = 0;
        }
        // Writing the bit again during a sample does not restart it. A finished one starts over
        // with the timer at 0, so its first byte is counted on the next advance of time.
        if (data & 0x10) {
            dmc.cpuEnable = 0xFF;
            if (dmc.bytesLeft == 0) {
                dmc.bytesLeft = dmc.initialBytes;
                dmc.byteTimer = 0;
            }
        } else {
            dmc.cpuEnable = 0;
            dmc.bytesLeft = 0;
            dmc.irqFlag = 0;
            ClearIrq(kIrqDmc);
        }
    } else if (addr == 0x4017) {
        // A write to $4017 restarts the sequence and drops a pending frame interrupt, whatever the
        // data.
        frameCounter = 0;
        reg4017 = data;
        frameFlag = 0;
        ClearIrq(kIrqFrame);
        fiveStep = (data & 0x80) ? 1 : 0;
        frameStep = 0;
        // Five-step mode clocks the counters at once.
        if (data & 0x80) FrameStep();
        // Both modes go on with step 1 after one full interval. Five-step mode has just done step
        // 0 above; in four-step mode step 0 comes round last, after 1, 2 and 3, and brings the
        // interrupt.
        frameStep = 1;
        frameCounter = kStepHalfCycles;
    } else if (addr == 0x4018) {
        // $4018 is the private address through which FrameStep delivers its step number;
        // WriteRegister treats it the same way for the renderer.
        CpuClockCounters(data);
    }
}

// Reading $4015 has a side effect: the frame interrupt is acknowledged once its flag has been put
// in the result. The DMC interrupt flag is reported but stays set.
uint8_t APU_INTERNAL::CpuRead(uint16_t addr) {
    if (addr == 0x4015) {
        uint8_t v = 0;
        if (rect[0].cpuEnable && rect[0].cpuLength > 0) v |= 0x01;
        if (rect[1].cpuEnable && rect[1].cpuLength > 0) v |= 0x02;
        if (tri.cpuEnable && tri.cpuLength > 0) v |= 0x04;
        if (noise.cpuEnable && noise.cpuLength > 0) v |= 0x08;
        if (dmc.cpuEnable && dmc.bytesLeft != 0) v |= 0x10;
        if (frameFlag) v |= 0x40;
        if (dmc.irqFlag) v |= 0x80;
        frameFlag = 0;
        ClearIrq(kIrqFrame);
        return v;
    }
    if (addr == 0x4017) return frameFlag ? 0x00 : 0x40;
    // Other addresses give their own high byte, 0x40 for this range, as left on the bus by the
    // address fetch.
    return static_cast<uint8_t>(addr >> 8);
}

// Runs one step of the sequence: perhaps an interrupt, then the clocking of both sides' counters
// through the bus, then the move to the next step. Even steps clock everything, odd ones only the
// envelopes and the linear counter.
void APU_INTERNAL::FrameStep() {
    if (frameStep == 0 && !(reg4017 & 0xC0) && nes && nes->frameIrq) {
        frameFlag = 0xFF;
        RaiseIrq(kIrqFrame);
    }
    // In five-step mode the fourth step lasts twice as long.
    if (frameStep == 3 && (reg4017 & 0x80)) frameCounter += kStepHalfCycles;
    // Through the bus, so that the render side sees the step at its time.
    if (nes) nes->WriteBus(0x4018, static_cast<uint8_t>(frameStep));
    frameStep = (frameStep + 1) & 3;
}

// Moves the CPU side on by the given cycles and returns 1 while either interrupt flag is set. The
// frame counter runs in half cycles, hence the doubling.
int APU_INTERNAL::AdvanceCpuTime(int cycles) {
    if (cycles < 0) cycles = 0;
    frameCounter -= 2 * cycles;
    // Adding the interval instead of setting it carries the overshoot over, so the steps do not
    // drift. One call makes at most one step; after a very long advance the following calls catch
    // up.
    if (frameCounter < 1) {
        frameCounter += kStepHalfCycles;
        FrameStep();
    }
    // The test for a positive period is what guarantees that the loop below ends.
    if (dmc.cpuEnable && dmc.bytePeriod > 0) {
        dmc.byteTimer -= cycles;
        while (dmc.byteTimer < 0) {
            dmc.byteTimer += dmc.bytePeriod;
            if (dmc.bytesLeft != 0 && --dmc.bytesLeft <= 1) {
                if (dmc.cpuLoop) {
                    dmc.bytesLeft = dmc.initialBytes;
                } else {
                    dmc.bytesLeft = 0;
                    if (dmc.irqEnable) {
                        dmc.irqFlag = 0xFF;
                        RaiseIrq(kIrqDmc);
                    }
                }
            }
        }
    }
    return (dmc.irqFlag || frameFlag) ? 1 : 0;
}

void APU_INTERNAL::CpuClockCounters(int step) {
    // Steps 0 and 2 clock the length counters, so these run at half the rate of the linear
    // counter.
    if (!(step & 1)) {
        for (Rectangle& ch : rect)
            if (ch.cpuEnable && ch.cpuLength > 0 && !ch.cpuHalt) ch.cpuLength--;
        if (tri.cpuEnable && tri.cpuLength > 0 && !tri.cpuControl) tri.cpuLength--;
        if (noise.cpuEnable && noise.cpuLength > 0 && !noise.cpuHalt) noise.cpuLength--;
    }
    // The linear counter is clocked on every step.
    if (tri.cpuReloadFlag)
        tri.cpuLinear = tri.cpuReg[0] & 0x7F;
    else if (tri.cpuLinear > 0)
        tri.cpuLinear--;
    // The flag outlives the step while the control bit is set, so the counter is reloaded each
    // time and never runs down. With $4008 = 5 the first step loads 5 and clears the flag, and the
    // next ones count 4, 3, 2, 1, 0.
    if (!tri.cpuControl && tri.cpuLinear != 0) tri.cpuReloadFlag = 0;
}

// Hands out the CPU-side timing alone; channel state is not part of it.
ApuFrameSequencer APU_INTERNAL::GetFrameSequencer() const {
    ApuFrameSequencer s;
    s.reg4017 = reg4017;
    s.frameFlag = frameFlag;
    s.step = static_cast<uint8_t>(frameStep);
    s.fiveStep = static_cast<uint8_t>(fiveStep ? 1 : 0);
    s.counter = frameCounter;
    return s;
}

void APU_INTERNAL::SetFrameSequencer(const ApuFrameSequencer& s) {
    reg4017 = s.reg4017;
    frameFlag = s.frameFlag ? 0xFF : 0;
    frameStep = s.step & 3;
    fiveStep = s.fiveStep ? 1 : 0;
    // Two intervals is the most the counter holds in normal running, right after the double-length
    // fourth step is added.
    frameCounter = Clamp(s.counter, -2 * kStepHalfCycles, 2 * kStepHalfCycles);
}

// ------------------------------------------------------------- render side

void APU_INTERNAL::WriteRectangle(Rectangle& ch, int reg, uint8_t data) {
    ch.reg[reg] = data;
    switch (reg) {
    case 0:
        ch.halt = data & 0x20;
        ch.volume = data & 0x0F;
        ch.constant = data & 0x10;
        // Stored as 1 to 16 so that ClockEnvelope can reload its divider with it directly.
        ch.envPeriod = static_cast<uint8_t>((data & 0x0F) + 1);
        ch.duty = kDutyTable[data >> 6];
        break;
    case 1:
        ch.sweepEnable = data & 0x80;
        ch.sweepNegate = data & 0x08;
        ch.sweepShift = data & 0x07;
        ch.sweepPeriod = static_cast<uint8_t>(((data >> 4) & 7) + 1);
        // Adding the shifted period must not exceed 2047: for shift 1, 1365 + 682 is exactly 2047,
        // while 1366 + 683 is too high.
        ch.sweepLimit = kSweepLimit[data & 7];
        break;
    case 2:
        ch.freq = (ch.freq & ~0xFF) | data;
        break;
    default: {
        const uint8_t bit = ch.id ? 0x02 : 0x01;
        // Replaces the upper bits outright, which also discards anything a sweep has carried
        // beyond 11 bits.
        ch.freq = (data & 7) << 8 | (ch.freq & 0xFF);
        ch.length = 2 * kLengthTable[data >> 3];
        ch.envLevel = 15;
        // One more than the period, so the first level after a restart lasts one step longer than
        // the later ones. The duty step restarts too, but the phase within it runs on.
        ch.envDivider = static_cast<uint8_t>(ch.envPeriod + 1);
        ch.step = 0;
        if (reg4015 & bit) ch.enable = 0xFF;
        break;
    }
    }
}

// Render-side counterpart of CpuWrite: decodes registers into the fixed-point periods and levels
// the Render methods use. Periods are in 16.16 CPU cycles, the same unit as cps.
void APU_INTERNAL::WriteRegister(uint16_t addr, uint8_t data) {
    if (addr >= 0x4000 && addr <= 0x4007) {
        WriteRectangle(rect[(addr >> 2) & 1], addr & 3, data);
    } else if (addr >= 0x4008 && addr <= 0x400B) {
        const int reg = addr & 3;
        tri.reg[reg] = data;
        if (reg == 0) tri.control = data & 0x80;
        if (reg >= 2) {
            // Recomputed from both registers on a write to either. At most t is 2047, and 2048 <<
            // 16 still fits 32 bits.
            const int32_t t = tri.reg[2] | (tri.reg[3] & 7) << 8;
            tri.period = (t + 1) << 16;
        }
        if (reg == 3) {
            tri.length = 2 * kLengthTable[data >> 3];
            tri.reloadFlag = 0xFF;
            if (reg4015 & 0x04) tri.enable = 0xFF;
        }
    } else if (addr >= 0x400C && addr <= 0x400F) {
        const int reg = addr & 3;
        noise.reg[reg] = data;
        if (reg == 0) {
            noise.halt = data & 0x20;
            noise.volume = data & 0x0F;
            noise.constant = data & 0x10;
            noise.envPeriod = static_cast<uint8_t>((data & 0x0F) + 1);
        } else if (reg == 2) {
            noise.period = kNoisePeriod[data & 15] << 16;
            // The mask picks the bit combined with bit 0 in the feedback: bit 6 for the short,
            // metallic sequence, bit 1 for the long one.
            noise.tapMask = (data & 0x80) ? 64 : 2;
        } else if (reg == 3) {
            noise.length = 2 * kLengthTable[data >> 3];
            noise.envLevel = 15;
            noise.envDivider = static_cast<uint8_t>(noise.envPeriod + 1);
            if (reg4015 & 0x08) noise.enable = 0xFF;
        }
    } else if (addr >= 0x4010 && addr <= 0x4013) {
        dmc.reg[addr & 3] = data;
        if (addr == 0x4010) {
            dmc.period = (IsPal() ? kDmcPeriodPal : kDmcPeriodNtsc)[data & 15] << 16;
            dmc.loop = data & 0x40;
        } else if (addr == 0x4011) {
            // The DAC keeps the upper six of the seven bits, and bit 0 is read back from reg[1].
            // Writing 65 gives dac 32 and a low bit of 1, which RenderDmc turns into 1 + 0 = 1,
            // that is 65 - 64.
            dmc.dac = (data >> 1) & 0x3F;
        } else if (addr == 0x4012) {
            dmc.startAddress = static_cast<uint16_t>(0xC000 + data * 64);
        } else {
            // The same length as initialBytes on the CPU side, in bits: (data * 16 + 1) * 8. It is
            // therefore a multiple of 8, which the byte fetch in RenderDmc relies on.
            dmc.initialBits = data * 128 + 8;
        }
    } else if (addr == 0x4015) {
        reg4015 = data;
        for (int n = 0; n < 2; n++) {
            if (!(data & (1 << n))) {
                rect[n].enable = 0;
                rect[n].length = 0;
            }
        }
        if (!(data & 0x04)) {
            tri.enable = 0;
            tri.length = 0;
            tri.linear = 0;
            tri.reloadFlag = 0;
        }
        if (!(data & 0x08)) {
            noise.enable = 0;
            noise.length = 0;
        }
        // Only a finished sample is restarted. Phase 0 makes the next RenderDmc call fetch the
        // first byte at once.
        if (data & 0x10) {
            dmc.enable = 0xFF;
            if (dmc.bitsLeft == 0) {
                dmc.address = dmc.startAddress;
                dmc.bitsLeft = dmc.initialBits;
                dmc.phase = 0;
            }
        } else {
            dmc.enable = 0;
            dmc.bitsLeft = 0;
        }
    } else if (addr == 0x4018) {
        RenderClockCounters(data);
    }
    // $4017 has no render-side effect.
}

// Reports just the render side's length counters and changes nothing, unlike CpuRead.
uint8_t APU_INTERNAL::ReadRegister(uint16_t addr) {
    if (addr == 0x4015) {
        return static_cast<uint8_t>((rect[0].length > 0 ? 0x01 : 0) | (rect[1].length > 0 ? 0x02 : 0) |
                                    (tri.length > 0 ? 0x04 : 0) | (noise.length > 0 ? 0x08 : 0));
    }
    return static_cast<uint8_t>(addr >> 8);
}

// Counts the divider down and lowers the envelope by one when it runs out. At 0 the envelope stays
// there, or starts again from 15 if halt is set, since the length-halt bit doubles as the loop
// flag. In constant mode it still runs, but level is left alone.
void APU_INTERNAL::ClockEnvelope(uint8_t& divider, int32_t& envLevel, int32_t& level,
                                 uint8_t period, uint8_t halt, uint8_t constant) {
    // The divider can be 0 on entry, and an unguarded decrement would wrap it to 255.
    if (divider > 0) divider--;
    if (divider == 0) {
        divider = period;
        if (envLevel > 0)
            envLevel--;
        else if (halt)
            envLevel = 15;
    }
    if (!constant) level = envLevel * 256;
}

void APU_INTERNAL::ClockSweep(Rectangle& ch) {
    if (!ch.sweepEnable || ch.sweepShift == 0) return;
    if (ch.sweepDivider > 0) ch.sweepDivider--;
    if (ch.sweepDivider != 0) return;
    ch.sweepDivider = ch.sweepPeriod;
    // With a period of 400 and shift 2 the delta is 100: adding gives 500, subtracting gives 299
    // on rectangle 1 and 300 on rectangle 2.
    const int32_t delta = ch.freq >> ch.sweepShift;
    if (ch.sweepNegate)
        ch.freq -= delta + (ch.id == 0 ? 1 : 0);  // rectangle 1 subtracts one more
    else
        ch.freq += delta;
    ch.freq = Clamp(ch.freq, 0, kMaxRectFreq);
}

void APU_INTERNAL::RenderClockCounters(int step) {
    const bool full = !(step & 1);
    for (Rectangle& ch : rect) {
        // A stopped rectangle is skipped entirely, so its sweep and envelope stand still until it
        // is started again.
        if (!ch.enable || ch.length <= 0) continue;
        if (full) {
            if (!ch.halt) ch.length--;
            ClockSweep(ch);
        }
        ClockEnvelope(ch.envDivider, ch.envLevel, ch.level, ch.envPeriod, ch.halt, ch.constant);
    }
    if (full && tri.length > 0 && !tri.control) tri.length--;
    if (tri.reloadFlag)
        tri.linear = tri.reg[0] & 0x7F;
    else if (tri.linear > 0)
        tri.linear--;
    if (!tri.control && tri.linear != 0) tri.reloadFlag = 0;
    if (noise.length > 0) {
        if (full && !noise.halt) noise.length--;
        ClockEnvelope(noise.envDivider, noise.envLevel, noise.level, noise.envPeriod, noise.halt,
                      noise.constant);
    }
}

// Returns one sample and moves the channel on by one sample period. The phase is the time left in
// the current waveform step; whenever it drops below 0, a period is added and the next step
// begins. It is 0 or more on return.
int APU_INTERNAL::RenderRectangle(Rectangle& ch, const uint8_t* toneSel) {
    // A muted channel keeps its phase.
    if (!ch.enable || ch.length < 1 || ch.freq < 8 || (!ch.sweepNegate && ch.freq > ch.sweepLimit))
        return 0;
    const int32_t v = (ch.constant ? ch.volume : ch.envLevel) * 256;
    // Bounded by kMaxRectFreq: at most 0x7FFF << 16, just below the 32-bit limit.
    const int32_t period = (ch.freq + 1) << 16;

    const int toneNo = config.sound.ChangeTone ? toneSel[ch.reg[0] >> 6] : 0;
    if (toneNo && tones.valid[toneNo - 1]) {
        // 32 steps at twice the rate give the same pitch as 16 plain steps.
        const int32_t* wave = tones.tone[toneNo - 1];
        ch.phase -= 2 * cps;
        if (ch.phase >= 0) return wave[ch.step & 31] * v / 128;
        // The phase was at least 0 before the subtraction, so when the sample is shorter than a
        // step a single added period is enough. Otherwise several steps pass and their values are
        // averaged below.
        if (2 * cps < period) {
            ch.phase += period;
            ch.step = (ch.step + 1) & 31;
            return wave[ch.step] * v / 128;
        }
        int64_t sum = 0;
        int n = 0;
        while (ch.phase < 0) {
            ch.phase += period;
            ch.step = (ch.step + 1) & 31;
            sum += wave[ch.step] * v / 128;
            n++;
        }
        return static_cast<int>(sum / n);
    }

    // The area of the square wave over the sample period: a box filter that
    // keeps high notes from aliasing.
    int32_t area = std::min(ch.phase, cps);
    // What is left of the current step counts positive in the high part of the duty cycle and
    // negative in the low part. A step above 15, left by the tone path, counts as low until the
    // next advance folds it back.
    if (ch.step >= ch.duty) area = -area;
    ch.phase -= cps;
    while (ch.phase < 0) {
        ch.phase += period;
        ch.step = (ch.step + 1) & 15;
        // Only the last step may be cut short by the end of the sample. With cps 10, period 4 and
        // phase 3, the pieces are 3, 4 and 4 - 1 = 3, which add up to 10, and phase 1 remains.
        const int32_t piece = ch.phase > 0 ? period - ch.phase : period;
        area += ch.step < ch.duty ? piece : -piece;
    }
    // The product can far exceed 32 bits, hence the double. Adding 0.5 before the floor rounds to
    // nearest for negative values too.
    return FloorToInt(static_cast<double>(v) * area / cps + 0.5);
}

// The DMC level, 0 to 127, lowers the gain from 256 to as little as 129, about half. The gain is
// applied only on return, so outputLevel stays unscaled and even a held triangle follows the DMC.
int APU_INTERNAL::RenderTriangle() {
    // The DMC's output level pulls the triangle down.
    const int32_t g =
        config.sound.DisableVolumeEffect ? 256 : 256 - (2 * dmc.dac + (dmc.reg[1] & 1));
    if (!tri.enable || tri.length < 1 || tri.linear < 1 || tri.period < (8 << 16))
        return tri.outputLevel * g / 256;  // held, so stopping does not click

    const int toneNo = config.sound.ChangeTone ? tones.triangle : 0;
    const int32_t* wave = (toneNo && tones.valid[toneNo - 1]) ? tones.tone[toneNo - 1] : nullptr;
    auto levelOf = [wave](int32_t step) {
        if (wave) return wave[step] * 15;
        // Steps 0 to 15 climb from 0 to 15 and steps 16 to 31 fall back to 0, so the output runs
        // from 0 to 7680 and is not centred on zero.
        return (step < 16 ? (step & 15) : 15 - (step & 15)) * 512;
    };

    tri.phase -= cps;
    if (tri.phase < 0) {
        // When a step is no longer than a sample, several may pass at once and are averaged, which
        // keeps high notes from aliasing. Otherwise at most one passes.
        if (tri.period <= cps) {
            int64_t sum = 0;
            int n = 0;
            while (tri.phase < 0) {
                tri.phase += tri.period;
                tri.step = (tri.step + 1) & 31;
                sum += levelOf(tri.step);
                n++;
            }
            tri.outputLevel = static_cast<int32_t>(sum / n);
        } else {
            tri.phase += tri.period;
            tri.step = (tri.step + 1) & 31;
            tri.outputLevel = levelOf(tri.step);
        }
    }
    return tri.outputLevel * g / 256;
}

// Unlike the triangle, a stopped noise channel returns 0 at once, and its phase and shift register
// stand still.
int APU_INTERNAL::RenderNoise() {
    if (!noise.enable || noise.length < 1) return 0;
    const int32_t level = noise.constant ? noise.volume * 256 : noise.level;
    const int32_t g = 256 - (2 * dmc.dac + (dmc.reg[1] & 1));

    noise.phase -= cps;
    // No shift falls in this sample, so the last output is repeated. A change of volume is
    // therefore heard from the next shift on.
    if (noise.phase >= 0) return noise.lastOutput * g / 256;
    if (noise.period > cps) {
        noise.phase += noise.period;
        const int32_t old = noise.shiftReg & 1;
        const int32_t feedback = old ^ ((noise.shiftReg & noise.tapMask) ? 1 : 0);
        // A 15-bit register moving right: the bit shifted out sets the sign of the output and the
        // feedback enters at bit 14.
        noise.shiftReg = feedback << 14 | noise.shiftReg >> 1;
        noise.lastOutput = old ? -level : level;
    } else {
        // Several shifts in one sample (high pitches): the average of their
        // outputs. The count of shifts comes first, so the loop below only
        // runs the register and counts the 1 bits shifted out.
        const int64_t n = (int64_t{-noise.phase} + noise.period - 1) / noise.period;
        // The count is rounded up so that the phase ends at 0 or above: from -10 with period 4 it
        // is (10 + 3) / 4 = 3 shifts, leaving 2.
        noise.phase = static_cast<int32_t>(noise.phase + n * noise.period);
        int32_t reg = noise.shiftReg;
        const int32_t tap = noise.tapMask;
        // Counting the ones is enough for the average: three shifts with a single 1 bit give level
        // * (3 - 2) / 3, a third of the level.
        int64_t ones = 0;
        for (int64_t i = 0; i < n; i++) {
            const int32_t old = reg & 1;
            ones += old;
            reg = (old ^ ((reg & tap) ? 1 : 0)) << 14 | reg >> 1;
        }
        noise.shiftReg = reg;
        // Each 0 bit gives +level and each 1 bit -level.
        noise.lastOutput = static_cast<int32_t>(level * (n - 2 * ones) / n);
    }
    return noise.lastOutput * g / 256;
}

// Plays the sample bit by bit, each bit nudging the DAC up or down. The level is output even with
// no sample running, so $4011 alone can produce sound.
int APU_INTERNAL::RenderDmc() {
    if (dmc.bitsLeft != 0) {
        dmc.phase -= cps;
        while (dmc.phase < 0) {
            dmc.phase += dmc.period;
            // A multiple of 8 bits left means the previous byte is used up. The address wraps from
            // $FFFF to $8000, so playback stays in cartridge space.
            if ((dmc.bitsLeft & 7) == 0) {
                // Fetched at render time, through the banks mapped now.
                dmc.curByte = nes->ReadBus(dmc.address);
                dmc.address = dmc.address == 0xFFFF ? 0x8000 : static_cast<uint16_t>(dmc.address + 1);
            }
            if (--dmc.bitsLeft == 0) {
                if (!dmc.loop) {
                    dmc.enable = 0;
                    break;
                }
                // The loop reloads before the last bit of the old byte has been applied. This
                // works because initialBits is a multiple of 8 after a $4013 write, so the index
                // below still selects bit 7 of curByte.
                dmc.address = dmc.startAddress;
                dmc.bitsLeft = dmc.initialBits;
            }
            // The count has already been lowered, so the first bit of a byte sees 7 in the low
            // bits and takes bit 0: bytes are played lowest bit first.
            if ((dmc.curByte >> (7 - (dmc.bitsLeft & 7))) & 1) {
                if (dmc.dac < 63) dmc.dac++;
            } else if (dmc.dac > 1) {
                dmc.dac--;
            }
        }
    }
    // Centres the 7-bit level on zero, giving -64 to 63. With a limit of 8 per sample, a jump
    // across the whole range takes 16 samples.
    dmc.rawOutput = (dmc.reg[1] & 1) + (dmc.dac - 32) * 2;
    // Slew-limited, so that $4011 writes do not click.
    if (dmc.rawOutput > dmc.slewOutput + 8)
        dmc.slewOutput += 8;
    else if (dmc.rawOutput < dmc.slewOutput - 8)
        dmc.slewOutput -= 8;
    else
        dmc.slewOutput = dmc.rawOutput;
    dmc.output = dmc.slewOutput * 256;
    return dmc.output;
}

// Each call advances every channel by one sample, also those with weight 0, so a muted channel
// stays in time. The products are summed in 64 bits.
int64_t APU_INTERNAL::MixSample(const int32_t weight[5]) {
    // In channel order: the triangle and the noise read the DMC's level
    // before the DMC renders this sample.
    int64_t sum = int64_t{RenderRectangle(rect[0], tones.rect1)} * weight[0];
    sum += int64_t{RenderRectangle(rect[1], tones.rect2)} * weight[1];
    sum += int64_t{RenderTriangle()} * weight[2];
    sum += int64_t{RenderNoise()} * weight[3];
    sum += int64_t{RenderDmc()} * weight[4];
    return sum;
}

// Advances only the chosen channel. Calling it for a sample that MixSample also renders would move
// that channel twice.
int APU_INTERNAL::RenderChannel(int channel) {
    switch (channel) {
    case 0: return RenderRectangle(rect[0], tones.rect1);
    case 1: return RenderRectangle(rect[1], tones.rect2);
    case 2: return RenderTriangle();
    case 3: return RenderNoise();
    case 4: return RenderDmc();
    default: return 0;
    }
}

// Despite the name the result is 256 times the pitch, which keeps a fraction in an integer. The
// true value is clock / (16 * (freq + 1)): for freq 253 at 1,789,773 Hz that is about 440.4 Hz,
// returned as 112741. A silent channel gives 0.
int APU_INTERNAL::RectangleHz(const Rectangle& ch) const {
    if (!ch.enable || ch.length <= 0 || ch.freq < 8 || (!ch.sweepNegate && ch.freq > ch.sweepLimit) ||
        ch.volume == 0)
        return 0;
    return static_cast<int>(static_cast<double>(cpuClock) * 16.0 / (ch.freq + 1));
}

int APU_INTERNAL::ChannelHz(int channel) {
    switch (channel) {
    case 0:
    case 1: return RectangleHz(rect[channel]);
    case 2: {
        // Undoes the (t + 1) << 16 of WriteRegister. The test for t below 7 matches the shortest
        // period RenderTriangle plays. A triangle cycle has 32 steps, so the factor is 8 instead
        // of 16.
        const int32_t t = (tri.period >> 16) - 1;
        if (!tri.enable || tri.length <= 0 || tri.linear <= 0 || t < 7) return 0;
        return static_cast<int>(static_cast<double>(cpuClock) * 8.0 / (t + 1));
    }
    // Noise and DMC have no pitch here: 1 means sounding and 0 silent.
    case 3: {
        const int32_t vol = noise.constant ? noise.volume : noise.envLevel;
        return (noise.enable && noise.length > 0 && vol != 0) ? 1 : 0;
    }
    case 4: return (dmc.enable && dmc.bitsLeft != 0) ? 1 : 0;
    default: return 0;
    }
}

// -------------------------------------------------------------- save state

namespace {

// Fills one 64-byte block whose offsets must match LoadRectangle. Bytes it skips, such as 39 and
// 49 to 51, are zero because SaveState clears the record first.
void SaveRectangle(uint8_t* p, const APU_INTERNAL::Rectangle& ch) {
    std::memcpy(p + 0, ch.reg, 4);
    p[4] = ch.enable;
    p[5] = ch.halt;
    p[6] = ch.volume;
    p[7] = ch.id;
    Put32(p + 8, ch.phase);
    Put32(p + 12, ch.freq);
    Put32(p + 16, ch.sweepLimit);
    Put32(p + 20, ch.step);
    Put32(p + 24, ch.duty);
    Put32(p + 28, ch.length);
    Put32(p + 32, ch.level);
    p[36] = ch.constant;
    p[37] = ch.envPeriod;
    p[38] = ch.envDivider;
    Put32(p + 40, ch.envLevel);
    p[44] = ch.sweepEnable;
    p[45] = ch.sweepNegate;
    p[46] = ch.sweepShift;
    p[47] = ch.sweepPeriod;
    p[48] = ch.sweepDivider;
    std::memcpy(p + 52, ch.cpuReg, 4);
    p[57] = ch.cpuEnable;
    p[58] = ch.cpuHalt;
    Put32(p + 60, ch.cpuLength);
}

// Every field is brought into the range the channel can reach, so that a
// damaged or hostile file can neither stall the renderer nor overflow it.
void LoadRectangle(const uint8_t* p, APU_INTERNAL::Rectangle& ch) {
    std::memcpy(ch.reg, p + 0, 4);
    ch.enable = p[4] ? 0xFF : 0;
    ch.halt = p[5] & 0x20;
    ch.volume = p[6] & 0x0F;
    ch.id = p[7];
    // The same ceiling as in ClockSweep, so that (freq + 1) << 16 cannot overflow in
    // RenderRectangle.
    ch.freq = Clamp(Get32(p + 12), 0, kMaxRectFreq);
    ch.phase = Clamp(Get32(p + 8), 0, (kMaxRectFreq + 1) << 16);
    ch.sweepLimit = Clamp(Get32(p + 16), 0, 2047);
    // Up to 31 and not 15, because the tone path walks 32 steps and uses this as an index.
    ch.step = Get32(p + 20) & 31;
    ch.duty = Clamp(Get32(p + 24), 0, 16);
    ch.length = Clamp(Get32(p + 28), 0, kMaxLength);
    ch.level = Clamp(Get32(p + 32), 0, 15 * 256);
    ch.constant = p[36] & 0x10;
    ch.envPeriod = static_cast<uint8_t>(Clamp(p[37], 1, 16));
    // 17 is the divider right after a restart with the longest envelope period, 16 + 1.
    ch.envDivider = static_cast<uint8_t>(Clamp(p[38], 0, 17));
    ch.envLevel = Clamp(Get32(p + 40), 0, 15);
    ch.sweepEnable = p[44] & 0x80;
    ch.sweepNegate = p[45] & 0x08;
    ch.sweepShift = p[46] & 0x07;
    ch.sweepPeriod = static_cast<uint8_t>(Clamp(p[47], 1, 8));
    ch.sweepDivider = static_cast<uint8_t>(Clamp(p[48], 0, 8));
    std::memcpy(ch.cpuReg, p + 52, 4);
    ch.cpuEnable = p[57] ? 0xFF : 0;
    ch.cpuHalt = p[58] & 0x20;
    ch.cpuLength = Clamp(Get32(p + 60), 0, kMaxLength);
}

}  // namespace

// Writes exactly kStateBytes to dst. The sample rate and the tones are not stored; they belong to
// the configuration and survive a load.
void APU_INTERNAL::SaveState(uint8_t* dst) {
    std::memset(dst, 0, kStateBytes);
    dst[0] = reg4015;
    dst[1] = cpuReg4015;
    Put32(dst + 2, frameCounter);
    Put32(dst + 6, frameStep);
    Put32(dst + 10, fiveStep);
    dst[14] = reg4017;
    dst[15] = frameFlag;

    SaveRectangle(dst + kRect1Offset, rect[0]);
    SaveRectangle(dst + kRect2Offset, rect[1]);

    uint8_t* p = dst + kTriangleOffset;
    std::memcpy(p + 0, tri.reg, 4);
    p[4] = tri.enable;
    p[5] = tri.control;
    p[6] = tri.reloadFlag;
    Put32(p + 8, tri.phase);
    Put32(p + 12, tri.period);
    Put32(p + 16, tri.length);
    Put32(p + 20, tri.linear);
    Put32(p + 24, tri.step);
    Put32(p + 28, tri.outputLevel);
    std::memcpy(p + 32, tri.cpuReg, 4);
    p[36] = tri.cpuEnable;
    p[37] = tri.cpuControl;
    p[38] = tri.cpuReloadFlag;
    Put32(p + 40, tri.cpuLength);
    Put32(p + 44, tri.cpuLinear);

    p = dst + kNoiseOffset;
    std::memcpy(p + 0, noise.reg, 4);
    p[4] = noise.enable;
    p[5] = noise.halt;
    p[6] = noise.volume;
    p[7] = noise.tapMask;
    Put32(p + 8, noise.shiftReg);
    Put32(p + 12, noise.phase);
    Put32(p + 16, noise.period);
    Put32(p + 20, noise.length);
    Put32(p + 24, noise.level);
    Put32(p + 28, noise.lastOutput);
    p[32] = noise.constant;
    p[33] = noise.envPeriod;
    p[34] = noise.envDivider;
    Put32(p + 36, noise.envLevel);
    std::memcpy(p + 40, noise.cpuReg, 4);
    p[45] = noise.cpuEnable;
    p[46] = noise.cpuHalt;
    Put32(p + 48, noise.cpuLength);

    p = dst + kDmcOffset;
    std::memcpy(p + 0, dmc.reg, 4);
    p[4] = dmc.enable;
    p[5] = dmc.loop;
    p[6] = dmc.curByte;
    p[7] = dmc.dac;
    Put32(p + 8, dmc.period);
    Put32(p + 12, dmc.phase);
    Put32(p + 16, dmc.output);
    Put16(p + 20, dmc.address);
    Put16(p + 22, dmc.startAddress);
    Put32(p + 24, dmc.bitsLeft);
    Put32(p + 28, dmc.initialBits);
    Put32(p + 32, dmc.rawOutput);
    Put32(p + 36, dmc.slewOutput);
    p[52] = dmc.cpuEnable;
    p[53] = dmc.cpuLoop;
    p[54] = dmc.irqEnable;
    p[55] = dmc.irqFlag;
    Put32(p + 56, dmc.byteTimer);
    Put32(p + 60, dmc.bytePeriod);
    Put32(p + 64, dmc.bytesLeft);
    Put32(p + 68, dmc.initialBytes);
}

namespace {
// $4015 becomes $C015, for example, so a sample fetch cannot acknowledge an interrupt by reading
// the register. Addresses below $0800 pass unchanged.
uint16_t SideEffectFreeFetch(uint16_t address) {
    return address < 0x0800 ? address : static_cast<uint16_t>(address | 0x8000);
}
}  // namespace

// Reads the layout SaveState writes. There is no failure result: flags are reduced to the values
// the register writes produce and numbers are clamped, so any record of the full length loads.
void APU_INTERNAL::LoadState(const uint8_t* src) {
    reg4015 = src[0];
    cpuReg4015 = src[1];
    ApuFrameSequencer seq;
    seq.counter = Get32(src + 2);
    seq.step = static_cast<uint8_t>(Get32(src + 6) & 3);
    seq.fiveStep = Get32(src + 10) ? 1 : 0;
    seq.reg4017 = src[14];
    seq.frameFlag = src[15];
    SetFrameSequencer(seq);

    LoadRectangle(src + kRect1Offset, rect[0]);
    LoadRectangle(src + kRect2Offset, rect[1]);

    const uint8_t* p = src + kTriangleOffset;
    std::memcpy(tri.reg, p + 0, 4);
    tri.enable = p[4] ? 0xFF : 0;
    tri.control = p[5] & 0x80;
    tri.reloadFlag = p[6] ? 0xFF : 0;
    // A period of 0 would keep the stepping loop in RenderTriangle from ever ending; the upper
    // bound is t = 2047.
    tri.period = Clamp(Get32(p + 12), 1 << 16, 2048 << 16);
    tri.phase = Clamp(Get32(p + 8), 0, 2048 << 16);
    tri.length = Clamp(Get32(p + 16), 0, kMaxLength);
    tri.linear = Clamp(Get32(p + 20), 0, 127);
    tri.step = Get32(p + 24) & 31;
    tri.outputLevel = Clamp(Get32(p + 28), -ToneData::kMaxValue * 15, ToneData::kMaxValue * 15);
    std::memcpy(tri.cpuReg, p + 32, 4);
    tri.cpuEnable = p[36] ? 0xFF : 0;
    tri.cpuControl = p[37] & 0x80;
    tri.cpuReloadFlag = p[38] ? 0xFF : 0;
    tri.cpuLength = Clamp(Get32(p + 40), 0, kMaxLength);
    tri.cpuLinear = Clamp(Get32(p + 44), 0, 127);

    p = src + kNoiseOffset;
    std::memcpy(noise.reg, p + 0, 4);
    noise.enable = p[4] ? 0xFF : 0;
    noise.halt = p[5] & 0x20;
    noise.volume = p[6] & 0x0F;
    noise.tapMask = p[7] == 64 ? 64 : 2;
    noise.shiftReg = Get32(p + 8) & 0x7FFF;
    // The shortest and longest entries of the period table. The lower one also keeps RenderNoise
    // from dividing by 0.
    noise.period = Clamp(Get32(p + 16), kNoisePeriod[0] << 16, kNoisePeriod[15] << 16);
    noise.phase = Clamp(Get32(p + 12), 0, kNoisePeriod[15] << 16);
    noise.length = Clamp(Get32(p + 20), 0, kMaxLength);
    noise.level = Clamp(Get32(p + 24), 0, 15 * 256);
    noise.lastOutput = Clamp(Get32(p + 28), -15 * 256, 15 * 256);
    noise.constant = p[32] & 0x10;
    noise.envPeriod = static_cast<uint8_t>(Clamp(p[33], 1, 16));
    noise.envDivider = static_cast<uint8_t>(Clamp(p[34], 0, 17));
    noise.envLevel = Clamp(Get32(p + 36), 0, 15);
    std::memcpy(noise.cpuReg, p + 40, 4);
    noise.cpuEnable = p[45] ? 0xFF : 0;
    noise.cpuHalt = p[46] & 0x20;
    noise.cpuLength = Clamp(Get32(p + 48), 0, kMaxLength);

    p = src + kDmcOffset;
    std::memcpy(dmc.reg, p + 0, 4);
    dmc.enable = p[4] ? 0xFF : 0;
    dmc.loop = p[5] & 0x40;
    dmc.curByte = p[6];
    dmc.dac = static_cast<uint8_t>(Clamp(p[7], 0, 63));
    // The bounds span both tables, from 50 cycles (PAL) to 428 (NTSC), so a state from either
    // system keeps its period.
    dmc.period = Clamp(Get32(p + 8), kDmcPeriodPal[15] << 16, kDmcPeriodNtsc[0] << 16);
    // A sample that ended mid-sample leaves the phase below 0.
    dmc.phase = Clamp(Get32(p + 12), -(kDmcPeriodNtsc[0] << 16), kDmcPeriodNtsc[0] << 16);
    // Sample fetches stay where reading has no side effect: cartridge space,
    // or the work RAM that a machine fresh from power-on still points at (so
    // a loaded state saves again byte for byte).
    dmc.address = SideEffectFreeFetch(Get16(p + 20));
    dmc.startAddress = SideEffectFreeFetch(Get16(p + 22));
    dmc.bitsLeft = Clamp(Get32(p + 24), 0, kMaxDmcBits);
    dmc.initialBits = Clamp(Get32(p + 28), 8, kMaxDmcBits);
    dmc.rawOutput = Clamp(Get32(p + 32), -64, 63);
    dmc.slewOutput = Clamp(Get32(p + 36), -64, 63);
    // Derived again from the clamped slew value instead of trusting the stored copy, so the two
    // always agree.
    dmc.output = dmc.slewOutput * 256;
    dmc.cpuEnable = p[52] ? 0xFF : 0;
    dmc.cpuLoop = p[53] & 0x40;
    dmc.irqEnable = p[54] & 0x80;
    dmc.irqFlag = p[55] ? 0xFF : 0;
    // Must be above 0 for the DMC timer in AdvanceCpuTime to run at all; the range is 400 to 3424
    // cycles per byte.
    dmc.bytePeriod = Clamp(Get32(p + 60), kDmcPeriodPal[15] * 8, kDmcPeriodNtsc[0] * 8);
    dmc.byteTimer = Clamp(Get32(p + 56), 0, kDmcPeriodNtsc[0] * 8);
    dmc.bytesLeft = Clamp(Get32(p + 64), 0, kMaxDmcBytes);
    dmc.initialBytes = Clamp(Get32(p + 68), 1, kMaxDmcBytes);
}
