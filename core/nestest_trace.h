#pragma once
// Compares the CPU against the reference trace of the nestest ROM run in its
// automation mode (start at $C000). Used by the CPU tests and the headless
// runner ("nestest: K of 8991 lines match").

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CPU;

// One trace line: the state before an instruction runs.
struct NestestLine {
    uint16_t pc = 0;
    uint8_t bytes[3] = {};
    int byteCount = 0;
    uint8_t a = 0, x = 0, y = 0, p = 0, sp = 0;
    int64_t cycle = 0;  // the log's CYC column; unused when captured
};

enum NestestField : unsigned {
    kNestestPc = 1,
    kNestestBytes = 2,
    kNestestA = 4,
    kNestestX = 8,
    kNestestY = 16,
    kNestestP = 32,
    kNestestSp = 64,
};

// Parses the text of nestest.log. False when a non-empty line lacks a field.
bool ParseNestestLog(const std::string& text, std::vector<NestestLine>* lines);

// Instruction length in bytes, operands included.
int OpcodeLength(uint8_t opcode);

// The CPU's registers and the instruction bytes at PC, read straight from the
// page tables (no bus access, no side effects).
NestestLine CaptureNestestLine(const CPU& cpu);

// The fields that differ. P is compared without bit $10: the core loads B as
// pulled, where the reference shows it as never set.
unsigned CompareNestestLine(const NestestLine& want, const NestestLine& got);

// Automation-mode start: PC $C000, S $FD, P $24 (the state after the reset
// sequence); the reference's cycle column then starts at 7.
void StartNestestAutomation(CPU& cpu);

struct NestestReport {
    int lines = 0;          // lines in the reference
    int matching = 0;       // lines equal in PC, bytes, A, X, Y, P and SP
    // 1-based line numbers whose instruction took a different number of
    // cycles than the reference's CYC column says (next line's CYC - this).
    std::vector<int> cycleMismatches;
    int firstMismatch = 0;  // 1-based; 0 when all lines match
    std::string firstMismatchText;
    std::string error;      // text thrown by `step`, if any
};

// Walks the reference: captures and compares the state before each line,
// then calls `step`, which must run exactly one instruction on `cpu` and
// return its cycles. Stops early when `step` throws.
NestestReport RunNestest(const std::vector<NestestLine>& reference, const CPU& cpu,
                         const std::function<int()>& step);
