/*
 * Turns a nestest log into records of CPU state and checks a running CPU against them. Parsing the
 * log gives the reference list, and the start routine puts the CPU at the log's entry state. The
 * run then captures the CPU before each instruction, compares it field by field and has the
 * caller's step function execute that instruction. Captures read RAM and the mapped pages
 * directly, so the memory map must be set up before the run and comparing does not disturb the
 * machine.
 */
#include "core/nestest_trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cpu.h"
#include "core/memory_map.h"

namespace {

// The number in `base` that follows the first `key` of the line.
bool ReadNumberAfter(const std::string& line, const char* key, int base, long* value) {
    size_t at = line.find(key);
    if (at == std::string::npos) return false;
    const char* start = line.c_str() + at + std::strlen(key);
    char* end = nullptr;
    *value = std::strtol(start, &end, base);
    // strtol leaves end at start when no digits follow the key, which tells a missing number from
    // a real zero.
    return end != start;
}

bool ReadHexAfter(const std::string& line, const char* key, long* value) {
    return ReadNumberAfter(line, key, 16, value);
}

bool ParseLine(const std::string& line, NestestLine* out) {
    if (line.size() < 16) return false;
    char* end = nullptr;
    out->pc = static_cast<uint16_t>(std::strtol(line.substr(0, 4).c_str(), &end, 16));
    // Bytes sit in columns 6-13 as up to three hex pairs.
    out->byteCount = 0;
    // Pairs start at columns 6, 9 and 12; a blank one ends the instruction, so "4C F5 C5" gives
    // three bytes and "EA" one.
    for (int i = 0; i < 3; i++) {
        std::string pair = line.substr(6 + i * 3, 2);
        if (pair[0] == ' ') break;
        out->bytes[i] = static_cast<uint8_t>(std::strtol(pair.c_str(), nullptr, 16));
        out->byteCount++;
    }
    long a, x, y, p, sp, cyc;
    // The leading space in each key matters: without it "P:" would also match inside "SP:".
    if (!ReadHexAfter(line, " A:", &a) || !ReadHexAfter(line, " X:", &x) ||
        !ReadHexAfter(line, " Y:", &y) || !ReadHexAfter(line, " P:", &p) ||
        !ReadHexAfter(line, " SP:", &sp) || !ReadNumberAfter(line, "CYC:", 10, &cyc) ||
        out->byteCount == 0)
        return false;
    out->a = static_cast<uint8_t>(a);
    out->x = static_cast<uint8_t>(x);
    out->y = static_cast<uint8_t>(y);
    out->p = static_cast<uint8_t>(p);
    out->sp = static_cast<uint8_t>(sp);
    out->cycle = cyc;
    return true;
}

uint8_t PeekCode(uint16_t addr) {
    // The 2 KB of RAM repeats up to $1FFF, so $0801 reads ram[1].
    if (addr < 0x2000) return MemoryMap::ram[addr & 0x7FF];
    const uint8_t* page = MemoryMap::cpuPages[addr >> 13];
    return page ? page[addr & 0x1FFF] : 0;
}

std::string Describe(const NestestLine& l) {
    char buf[96];
    char bytes[12] = "";
    for (int i = 0; i < l.byteCount; i++)
        std::snprintf(bytes + i * 3, sizeof bytes - i * 3, "%02X ", l.bytes[i]);
    std::snprintf(buf, sizeof buf, "%04X  %-9s A:%02X X:%02X Y:%02X P:%02X SP:%02X", l.pc, bytes,
                  l.a, l.x, l.y, l.p, l.sp);
    return buf;
}

}  // namespace

bool ParseNestestLog(const std::string& text, std::vector<NestestLine>* lines) {
    lines->clear();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        // A last line without a newline runs to the end of the text.
        if (eol == std::string::npos) eol = text.size();
        std::string line = text.substr(pos, eol - pos);
        pos = eol + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        NestestLine parsed;
        // On failure the list keeps the lines parsed before the bad one.
        if (!ParseLine(line, &parsed)) return false;
        lines->push_back(parsed);
    }
    return true;
}

int OpcodeLength(uint8_t op) {
    // The low five bits nearly fix the addressing mode. $4C gives $0C and so three bytes, while
    // $D0 gives $10 and so two; the $00 and $02 columns also need the upper bits.
    switch (op & 0x1F) {
        case 0x00:
            if (op == 0x20) return 3;
            return (op & 0x80) ? 2 : 1;  // immediates; BRK, RTI, RTS
        case 0x02:
            return (op & 0x80) ? 2 : 1;  // LDX #, NOP #; JAM
        case 0x08: case 0x0A: case 0x12: case 0x18: case 0x1A:
            return 1;
        case 0x19: case 0x1B:
            return 3;  // abs,Y
        default:
            return (op & 0x0F) >= 0x0C ? 3 : 2;
    }
}

NestestLine CaptureNestestLine(const CPU& cpu) {
    NestestLine l;
    l.pc = cpu.PC;
    l.byteCount = OpcodeLength(PeekCode(cpu.PC));
    for (int i = 0; i < l.byteCount; i++)
        l.bytes[i] = PeekCode(static_cast<uint16_t>(cpu.PC + i));
    l.a = cpu.A;
    l.x = cpu.X;
    l.y = cpu.Y;
    l.p = cpu.P;
    l.sp = cpu.S;
    return l;
}

unsigned CompareNestestLine(const NestestLine& want, const NestestLine& got) {
    unsigned diff = 0;
    if (want.pc != got.pc) diff |= kNestestPc;
    // Differing counts settle the result before memcmp, so only bytes filled on both sides are
    // compared.
    if (want.byteCount != got.byteCount ||
        std::memcmp(want.bytes, got.bytes, static_cast<size_t>(want.byteCount)) != 0)
        diff |= kNestestBytes;
    if (want.a != got.a) diff |= kNestestA;
    if (want.x != got.x) diff |= kNestestX;
    if (want.y != got.y) diff |= kNestestY;
    if ((want.p | kFlagB) != (got.p | kFlagB)) diff |= kNestestP;
    if (want.sp != got.sp) diff |= kNestestSp;
    return diff;
}

void StartNestestAutomation(CPU& cpu) {
    // A, X and Y keep their values, so they must already match the reference's first line.
    cpu.PC = 0xC000;
    cpu.S = 0xFD;
    cpu.P = 0x24;
}

NestestReport RunNestest(const std::vector<NestestLine>& reference, const CPU& cpu,
                         const std::function<int()>& step) {
    NestestReport report;
    report.lines = static_cast<int>(reference.size());
    for (size_t i = 0; i < reference.size(); i++) {
        // The capture must precede the step, since each reference line shows the state before its
        // instruction.
        NestestLine got = CaptureNestestLine(cpu);
        if (CompareNestestLine(reference[i], got) == 0) {
            report.matching++;
        } else if (report.firstMismatch == 0) {
            report.firstMismatch = static_cast<int>(i + 1);
            report.firstMismatchText =
                "want " + Describe(reference[i]) + "\n got " + Describe(got);
        }
        int cycles;
        try {
            cycles = step();
        } catch (const char* text) {
            report.error = text ? text : "";
            break;
        } catch (...) {
            report.error = "exception";
            break;
        }
        // CYC values of 7 and then 10 mean the first instruction must take 3 cycles. The last line
        // has no successor, so its cycles go unchecked.
        if (i + 1 < reference.size() && reference[i + 1].cycle - reference[i].cycle != cycles)
            report.cycleMismatches.push_back(static_cast<int>(i + 1));
    }
    return report;
}
