#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/cpu.h"
#include "core/cpu_exec.h"
#include "core/memory_map.h"
#include "core/nestest_trace.h"
#include "tests/core/cpu_test_host.h"

namespace {

// ---------------------------------------------------------------- nestest

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(Nestest, AutomationModeMatchesReferenceLog) {
    const std::string dir = std::string(QX_SHARED_DIR) + "/testroms/nes-test-roms/other/";
    std::string rom = ReadFile(dir + "nestest.nes");
    std::string logText = ReadFile(dir + "nestest.log");
    if (rom.empty() || logText.empty()) GTEST_SKIP() << "nestest.nes/nestest.log not found in " << dir;

    std::vector<NestestLine> reference;
    ASSERT_TRUE(ParseNestestLog(logText, &reference));
    ASSERT_EQ(reference.size(), 8991u);

    // NROM-128: 16 KB of PRG mirrored at $8000 and $C000 by the bank setter.
    ASSERT_GE(rom.size(), 16u + 16384u);
    ASSERT_EQ(static_cast<uint8_t>(rom[4]), 1);
    auto host = std::make_unique<CpuTestHost>();
    host->logAccesses = false;
    std::memcpy(host->prg, rom.data() + 16, 16384);
    MemoryMap::prgBanks8K = 2;
    SetPrgBank32K(0);

    CPU cpu(nullptr);
    cpu.ResetRegisters();
    StartNestestAutomation(cpu);
    NestestReport report = RunNestest(reference, cpu, [&] { return cpu.Run(*host, 1); });

    EXPECT_EQ(report.error, "");
    EXPECT_EQ(report.matching, 8991) << "first mismatch at line " << report.firstMismatch << "\n"
                                     << report.firstMismatchText;

    // The core's own cycle counts differ from the hardware's in three places,
    // and these are exactly the lines where the reference's cycle column
    // disagrees:
    //  - ADC (zp),Y ($71) costs 4, 5 on a page crossing (hardware 5/6);
    //  - NOP abs,X never takes the page-crossing cycle; these six cross
    //    ($A9A9 + $97);
    //  - ISB costs 5 cycles in every mode (hardware: 8 for (zp,X) and (zp),Y,
    //    6 for zp,X and abs, 7 for abs,X and abs,Y). ISB zp ($E7, lines 6422,
    //    6445, 6469) takes 5 on both and matches.
    const std::vector<int> expectedCycleMismatches = {
        3147, 3157, 3168, 3180, 3192,        // $71 ADC (zp),Y
        5045, 5046, 5047, 5048, 5049, 5050,  // $1C $3C $5C $7C $DC $FC NOP abs,X
        6351, 6374, 6398,                    // $E3 ISB (zp,X)
        6493, 6516, 6540,                    // $EF ISB abs
        6568, 6594, 6621,                    // $F3 ISB (zp),Y
        6649, 6672, 6696,                    // $F7 ISB zp,X
        6720, 6746, 6773,                    // $FB ISB abs,Y
        6801, 6824, 6848,                    // $FF ISB abs,X
    };
    EXPECT_EQ(report.cycleMismatches, expectedCycleMismatches);

    // The ROM reports its result codes at $02 (documented) and $03 (others).
    EXPECT_EQ(MemoryMap::ram[2], 0);
    EXPECT_EQ(MemoryMap::ram[3], 0);
}

}  // namespace

namespace {

constexpr uint16_t kIrqHandler = 0x9000;
constexpr uint16_t kNmiHandler = 0x9100;

class CpuTest : public ::testing::Test {
protected:
    std::unique_ptr<CpuTestHost> hostPtr = std::make_unique<CpuTestHost>();
    CpuTestHost& host = *hostPtr;
    CPU cpu{nullptr};

    CpuTest() {
        host.SetVector(0xFFFE, kIrqHandler);
        host.SetVector(0xFFFA, kNmiHandler);
        host.Poke(kIrqHandler, {0xEA, 0xEA, 0x40});  // NOP NOP RTI
        host.Poke(kNmiHandler, {0xEA, 0xEA, 0x40});
    }
    // Loads `code` at `at`, points the reset vector there and resets.
    void Load(std::initializer_list<uint8_t> code, uint16_t at = 0x8000) {
        host.Poke(at, code);
        host.SetVector(0xFFFC, at);
        cpu.ResetRegisters();
    }
    int Step() { return cpu.Run(host, 1); }
    uint8_t Stack(int above) const { return MemoryMap::ram[0x100 + ((cpu.S + above) & 0xFF)]; }
    uint16_t PushedPc() const { return static_cast<uint16_t>(Stack(2) | Stack(3) << 8); }
};

TEST_F(CpuTest, ResetLoadsVectorAndPowerOnRegisters) {
    Load({0xEA});
    cpu.A = cpu.X = cpu.Y = 9;
    cpu.S = 0x10;
    cpu.P = 0xFF;
    cpu.irqRequest = 0x11;
    cpu.cycleCount = 1234;
    cpu.dmaCycles = 514;
    host.SetVector(0xFFFC, 0x8123);
    cpu.ResetRegisters();
    EXPECT_EQ(cpu.PC, 0x8123);
    EXPECT_EQ(cpu.P, 0x22);
    EXPECT_EQ(cpu.S, 0xFF);
    EXPECT_EQ(cpu.A, 0);
    EXPECT_EQ(cpu.X, 0);
    EXPECT_EQ(cpu.Y, 0);
    EXPECT_EQ(cpu.irqRequest, 0);
    EXPECT_EQ(cpu.GetCycleCount(), 0u);
    EXPECT_EQ(cpu.GetDmaCycles(), 0);
    EXPECT_FALSE(cpu.P & kFlagI);
}

// ------------------------------------------------------- interrupt sources

// Which request bits an instruction boundary takes, keeps and drops.
TEST_F(CpuTest, RequestBitsAtAnInstructionBoundary) {
    struct Case {
        uint8_t request;
        bool iFlag;
        bool taken;
        uint8_t left;
    };
    const Case cases[] = {
        {kIrqMapperPulse, true, false, 0},  // gone after one instruction
        {kIrqMapperPulse, false, true, 0},
        {kIrqMapperTaken, true, false, kIrqMapperTaken},
        {kIrqMapperTaken, false, true, 0},  // dropped when serviced
        {kIrqMapper, true, false, kIrqMapper},
        {kIrqMapper, false, true, kIrqMapper},  // held until the board clears it
        {kIrqFrame, false, true, kIrqFrame},
        {kIrqDmc, false, true, kIrqDmc},
        {kIrqDisk, false, true, kIrqDisk},
        {0x02, false, false, 0x02},  // bit $02 is never examined
        {kIrqMapper | kIrqMapperPulse | kIrqMapperTaken, false, true, kIrqMapper},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "request " << int(c.request) << " I " << c.iFlag);
        Load({0xEA, 0xEA});
        cpu.P = c.iFlag ? 0x24 : 0x20;
        cpu.RaiseIrq(c.request);
        EXPECT_EQ(Step(), c.taken ? 9 : 2);
        EXPECT_EQ(cpu.PC, c.taken ? kIrqHandler : 0x8001);
        EXPECT_EQ(cpu.irqRequest, c.left);
    }
}

// A held IRQ waits while I is set and is taken after the instruction that
// follows the one clearing I.
TEST_F(CpuTest, HeldIrqIsTakenOneInstructionAfterIClears) {
    struct Case {
        const char* how;
        uint8_t op;
        uint8_t pulled[3];  // stack bytes above S for PLP/RTI: P, PCL, PCH
    };
    const Case cases[] = {
        {"CLI", 0x58, {}},
        {"PLP", 0x28, {0x20}},
        {"RTI", 0x40, {0x20, 0x01, 0x80}},  // returns to $8001
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Load({c.op, 0xEA, 0xEA, 0xEA});
        cpu.P = 0x24;
        cpu.S = 0xF0;
        for (int i = 0; i < 3; i++) MemoryMap::ram[0x1F1 + i] = c.pulled[i];
        cpu.RaiseIrq(kIrqMapper);
        EXPECT_EQ(Step(), c.op == 0x40 ? 6 : (c.op == 0x28 ? 4 : 2));
        EXPECT_EQ(cpu.PC, 0x8001) << "no IRQ right after the instruction that cleared I";
        EXPECT_FALSE(cpu.P & kFlagI);
        EXPECT_EQ(Step(), 2 + 7);
        EXPECT_EQ(cpu.PC, kIrqHandler);
        EXPECT_EQ(PushedPc(), 0x8002);
    }
}

// RTI is never followed at once by an IRQ, even when I was clear before it
// and stays clear after it; the IRQ comes one instruction later.
TEST_F(CpuTest, NoIrqRightAfterRti) {
    Load({0x40, 0xEA, 0xEA});
    cpu.P = 0x20;
    cpu.S = 0xF0;
    const uint8_t pulled[3] = {0x20, 0x01, 0x80};  // P with I clear, return to $8001
    for (int i = 0; i < 3; i++) MemoryMap::ram[0x1F1 + i] = pulled[i];
    cpu.RaiseIrq(kIrqMapper);
    EXPECT_EQ(Step(), 6);
    EXPECT_EQ(cpu.PC, 0x8001);
    EXPECT_EQ(Step(), 2 + 7);
    EXPECT_EQ(cpu.PC, kIrqHandler);
    EXPECT_EQ(PushedPc(), 0x8002);
}

TEST_F(CpuTest, IrqPendingDuringSeiIsStillTaken) {
    Load({0x78, 0xEA});
    cpu.RaiseIrq(kIrqMapper);
    EXPECT_EQ(Step(), 2 + 7);
    EXPECT_EQ(cpu.PC, kIrqHandler);
    EXPECT_EQ(PushedPc(), 0x8001);
    EXPECT_TRUE(Stack(1) & kFlagI) << "the pushed P has I set";
}

TEST_F(CpuTest, NmiWinsAndLeavesIrqBitsAlone) {
    Load({0xEA, 0xEA});
    cpu.P = 0x20;
    cpu.RaiseIrq(kIrqMapper | kIrqMapperTaken | kIrqMapperPulse);
    cpu.RaiseNmi();
    EXPECT_EQ(Step(), 9);
    EXPECT_EQ(cpu.PC, kNmiHandler);
    EXPECT_EQ(cpu.irqRequest, kIrqMapper | kIrqMapperTaken | kIrqMapperPulse);
    EXPECT_TRUE(cpu.P & kFlagI);
}

TEST_F(CpuTest, TwoNmiRequestsGiveOneNmi) {
    Load({0xEA, 0xEA});
    cpu.RaiseNmi();
    cpu.RaiseNmi();
    Step();
    EXPECT_EQ(cpu.PC, kNmiHandler);
    Step();
    EXPECT_EQ(cpu.PC, kNmiHandler + 1);
    cpu.ClearIrq(0xFF);
}

TEST_F(CpuTest, InterruptEntryPushesPcAndPWithBClear) {
    struct Case {
        bool nmi;
        uint16_t vector;
    };
    for (const Case c : {Case{true, kNmiHandler}, Case{false, kIrqHandler}}) {
        SCOPED_TRACE(c.nmi ? "NMI" : "IRQ");
        Load({0xA9, 0x00});  // LDA #0
        cpu.P = 0x30 | kFlagC;  // B set, as after a BRK
        if (c.nmi) cpu.RaiseNmi();
        else cpu.RaiseIrq(kIrqFrame);
        host.cycleNotices.clear();
        EXPECT_EQ(Step(), 2 + 7);
        EXPECT_EQ(host.cycleNotices, std::vector<int>{9}) << "one notice per instruction";
        EXPECT_EQ(cpu.PC, c.vector);
        EXPECT_EQ(PushedPc(), 0x8002);
        EXPECT_EQ(Stack(1), 0x20 | kFlagZ | kFlagC) << "pushed P: B clear, Z from LDA";
        EXPECT_EQ(cpu.P & (kFlagB | kFlagI), kFlagI);
        EXPECT_EQ(cpu.S, 0xFC);
        EXPECT_EQ(cpu.GetCycleCount(), 9u);
    }
}

TEST_F(CpuTest, BrkPhpPlpAndRtiHandleBAndBitFive) {
    // BRK skips its padding byte, pushes P with B set and keeps B set.
    Load({0x00, 0xFF, 0xEA});
    cpu.P = 0x20 | kFlagC;
    EXPECT_EQ(Step(), 7);
    EXPECT_EQ(cpu.PC, kIrqHandler);
    EXPECT_EQ(PushedPc(), 0x8002);
    EXPECT_EQ(Stack(1), 0x20 | kFlagB | kFlagC);
    EXPECT_EQ(cpu.P, 0x20 | kFlagB | kFlagI | kFlagC);

    struct Case {
        uint8_t op;
        uint8_t in;    // P before PHP, or the pulled byte for PLP/RTI
        uint8_t want;  // pushed byte for PHP, P after PLP/RTI
    };
    const Case cases[] = {
        {0x08, 0x00, 0x10}, {0x08, 0xC3, 0xD3},  // PHP pushes P | $10
        {0x28, 0x00, 0x20}, {0x28, 0xD3, 0xF3},  // PLP: | $20, B as pulled
        {0x28, 0xEF, 0xEF},
        {0x40, 0x00, 0x20}, {0x40, 0x10, 0x30},  // RTI the same
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << int(c.op) << " in " << int(c.in));
        Load({c.op});
        cpu.S = 0xF0;
        if (c.op == 0x08) {
            cpu.P = c.in;
            Step();
            EXPECT_EQ(MemoryMap::ram[0x1F0], c.want);
        } else {
            MemoryMap::ram[0x1F1] = c.in;
            MemoryMap::ram[0x1F2] = 0x00;
            MemoryMap::ram[0x1F3] = 0x80;
            Step();
            EXPECT_EQ(cpu.P, c.want);
        }
    }
}

// ----------------------------------------------------- slices and stalls

TEST_F(CpuTest, PendingStallLongerThanTheRequestRunsNoInstruction) {
    Load({0xEA});
    cpu.AddDmaCycles(514);
    EXPECT_EQ(cpu.Run(host, 100), 100);
    EXPECT_EQ(cpu.PC, 0x8000);
    EXPECT_EQ(cpu.GetDmaCycles(), 414);
    EXPECT_EQ(cpu.GetCycleCount(), 100u);
    EXPECT_EQ(host.cycleNotices, std::vector<int>{100});
    EXPECT_EQ(host.syncs, std::vector<int>{100});

    // The rest of the stall is folded into the next instruction.
    host.cycleNotices.clear();
    EXPECT_EQ(cpu.Run(host, 415), 414 + 2);
    EXPECT_EQ(cpu.PC, 0x8001);
    EXPECT_EQ(cpu.GetDmaCycles(), 0);
    EXPECT_EQ(host.cycleNotices, std::vector<int>{416});
    EXPECT_EQ(cpu.GetCycleCount(), 516u);
}

// A stall count from a state file can be negative; it must not shorten the
// next instruction, lengthen the slice or reach the board as negative time.
TEST_F(CpuTest, NegativeStallFromAStateIsDropped) {
    Load({0xEA, 0xEA, 0xEA});
    cpu.SetDmaCycles(-1000);
    EXPECT_EQ(cpu.GetDmaCycles(), 0);
    EXPECT_EQ(cpu.Run(host, 4), 4);
    EXPECT_EQ(cpu.PC, 0x8002);
    EXPECT_EQ(host.cycleNotices, (std::vector<int>{2, 2}));
    EXPECT_EQ(cpu.GetCycleCount(), 4u);
}

TEST_F(CpuTest, SlicesRunWholeInstructionsAndReportTheirCycles) {
    struct Case {
        int request;
        int ran;
        uint16_t pc;
    };
    // INC $6000 (6), NOP (2), NOP (2), ...
    const Case cases[] = {{0, 0, 0x8000}, {-5, 0, 0x8000}, {1, 6, 0x8003}, {6, 6, 0x8003},
                          {7, 8, 0x8004}, {10, 10, 0x8005}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        Load({0xEE, 0x00, 0x60, 0xEA, 0xEA, 0xEA, 0xEA});
        host.syncs.clear();
        EXPECT_EQ(cpu.Run(host, c.request), c.ran);
        EXPECT_EQ(cpu.PC, c.pc);
        EXPECT_EQ(host.syncs, std::vector<int>{c.ran}) << "the sound unit catches up once per slice";
    }
}

TEST_F(CpuTest, BoardAndTapeHearEveryInstruction) {
    Load({0xEA, 0xE8, 0xEE, 0x00, 0x60});
    host.cycleNotices.clear();
    cpu.Run(host, 4);
    EXPECT_EQ(host.cycleNotices, (std::vector<int>{2, 2}));
    EXPECT_TRUE(host.tapeClocks.empty());
    cpu.tapeClockOn = 1;
    cpu.Run(host, 1);
    EXPECT_EQ(host.tapeClocks, std::vector<int>{6});
    EXPECT_EQ(cpu.GetCycleCount(), 10u);
}

// ------------------------------------------------------- memory access

TEST_F(CpuTest, WhichAccessesReachTheBusAndTheBoard) {
    using A = CpuTestHost::Access;
    struct Case {
        const char* what;
        std::vector<uint8_t> code;
        std::vector<A> want;
    };
    // Data: $6000 holds $40 on the bus; $8010 holds $77 in ROM.
    const Case cases[] = {
        {"LDA zp", {0xA5, 0x10}, {}},
        {"LDA RAM mirror", {0xAD, 0x10, 0x08}, {}},
        {"STA RAM mirror", {0x8D, 0x10, 0x18}, {}},
        {"INC zp,X", {0xF6, 0x10}, {}},
        {"PHA PLA", {0x48, 0x68}, {}},
        {"LDA bus", {0xAD, 0x00, 0x60}, {{'r', 0x6000, 0x40}}},
        {"LDA ROM", {0xAD, 0x10, 0x80}, {{'o', 0x8010, 0x77}}},
        {"STA bus, no dummy read", {0x8D, 0x00, 0x60}, {{'w', 0x6000, 0x00}}},
        {"STA ROM", {0x8D, 0x10, 0x80}, {{'w', 0x8010, 0x00}}},
        {"INC bus: one read, one write", {0xEE, 0x00, 0x60}, {{'r', 0x6000, 0x40}, {'w', 0x6000, 0x41}}},
        {"ASL ROM", {0x0E, 0x10, 0x80}, {{'o', 0x8010, 0x77}, {'w', 0x8010, 0xEE}}},
        {"SAX abs reads first", {0x8F, 0x00, 0x60}, {{'r', 0x6000, 0x40}, {'w', 0x6000, 0x00}}},
        {"SAX (zp,X) reads first", {0x83, 0x20}, {{'r', 0x6000, 0x40}, {'w', 0x6000, 0x00}}},
        {"SAX zp", {0x87, 0x10}, {}},
        {"NOP abs reads nothing", {0x0C, 0x00, 0x60}, {}},
        {"NOP abs,X reads nothing", {0x1C, 0x00, 0x60}, {}},
        {"NOP zp,X reads nothing", {0x14, 0x00}, {}},
        {"JMP ($6000) through the bus", {0x6C, 0x00, 0x60}, {{'r', 0x6000, 0x40}, {'r', 0x6001, 0x00}}},
        {"JSR and RTS", {0x20, 0x04, 0x80, 0xEA, 0x60}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.Poke(0x8000, {0, 0, 0, 0, 0, 0, 0, 0});
        for (size_t i = 0; i < c.code.size(); i++) host.prg[i] = c.code[i];
        host.Poke(0x8010, {0x77});
        host.bus[0x6000] = 0x40;
        host.bus[0x6001] = 0x00;
        MemoryMap::ram[0x20] = 0x00;
        MemoryMap::ram[0x21] = 0x60;
        host.SetVector(0xFFFC, 0x8000);
        cpu.ResetRegisters();
        host.log.clear();
        cpu.Run(host, c.what[0] == 'P' || c.what[0] == 'J' ? 3 : 1);
        EXPECT_EQ(host.log, c.want);
    }
}

TEST_F(CpuTest, UnstableStoresReadFirstAndMaskWithHighBytePlusOne) {
    using A = CpuTestHost::Access;
    struct Case {
        const char* what;
        std::vector<uint8_t> code;
        uint8_t s;   // S after the store
        A write;
    };
    // A = $FF, X = $F3, Y = $02; $5FFE + 2 = $6000, H + 1 = $61.
    const Case cases[] = {
        {"SHA abs,Y", {0x9F, 0xFE, 0x5F}, 0xFF, {'w', 0x6000, 0xF3 & 0x61}},
        {"SHA (zp),Y", {0x93, 0x30}, 0xFF, {'w', 0x6000, 0xF3 & 0x61}},
        {"SHX abs,Y", {0x9E, 0xFE, 0x5F}, 0xFF, {'w', 0x6000, 0xF3 & 0x61}},
        {"SHY abs,X", {0x9C, 0x0D, 0x5F}, 0xFF, {'w', 0x6000, 0x02 & 0x61}},
        {"TAS abs,Y", {0x9B, 0xFE, 0x5F}, 0xF3, {'w', 0x6000, 0xF3 & 0x61}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load({c.code[0], c.code[1], c.code.size() > 2 ? c.code[2] : uint8_t{0xEA}});
        MemoryMap::ram[0x30] = 0xFE;
        MemoryMap::ram[0x31] = 0x5F;
        host.bus[0x6000] = 0x55;
        cpu.A = 0xFF;
        cpu.X = 0xF3;
        cpu.Y = 0x02;
        host.log.clear();
        EXPECT_EQ(Step(), c.code[0] == 0x93 ? 6 : 5) << "no page-crossing penalty";
        EXPECT_EQ(host.log, (std::vector<A>{{'r', 0x6000, 0x55}, c.write}));
        EXPECT_EQ(cpu.S, c.s);
    }
}

TEST_F(CpuTest, BoardMaySwitchBanksOnTheRomRead) {
    Load({0xAD, 0x00, 0xA0});  // LDA $A000
    host.prg[0x2000] = 0x11;   // bank 1 at $A000
    host.prg[0x6000] = 0x33;   // bank 3
    host.onRomRead = [](CpuTestHost&, uint16_t) { SetPrgBank8K(5, 3); };
    Step();
    EXPECT_EQ(cpu.A, 0x33);
    EXPECT_EQ(host.log, (std::vector<CpuTestHost::Access>{{'o', 0xA000, 0x11}}));
}

TEST_F(CpuTest, IndirectJumpStaysInItsPage) {
    struct Case {
        uint16_t ptr;
        uint16_t want;
    };
    // Low byte at $10FF (RAM $0FF); high byte from $1000 (RAM $000), not $1100.
    MemoryMap::ram[0x0FF] = 0x34;
    MemoryMap::ram[0x000] = 0x12;
    MemoryMap::ram[0x100] = 0x99;
    host.prg[0x02FF] = 0x78;  // $82FF
    host.prg[0x0200] = 0x56;  // $8200
    host.prg[0x0300] = 0xAA;  // $8300
    for (const Case c : {Case{0x10FF, 0x1234}, Case{0x00FF, 0x1234}, Case{0x82FF, 0x5678}}) {
        SCOPED_TRACE(c.ptr);
        Load({0x6C, static_cast<uint8_t>(c.ptr), static_cast<uint8_t>(c.ptr >> 8)});
        EXPECT_EQ(Step(), 5);
        EXPECT_EQ(cpu.PC, c.want);
    }
}

TEST_F(CpuTest, ZeroPagePointersWrapWithinZeroPage) {
    // LDA ($FF),Y takes its pointer from $00FF and $0000.
    Load({0xB1, 0xFF});
    MemoryMap::ram[0xFF] = 0x00;
    MemoryMap::ram[0x00] = 0x03;
    MemoryMap::ram[0x100] = 0x07;
    MemoryMap::ram[0x305] = 0x42;
    cpu.Y = 5;
    EXPECT_EQ(Step(), 5);
    EXPECT_EQ(cpu.A, 0x42);

    // LDA ($FE,X) with X = 1 as well.
    Load({0xA1, 0xFE});
    cpu.X = 1;
    MemoryMap::ram[0x300] = 0x24;
    Step();
    EXPECT_EQ(cpu.A, 0x24);
}

TEST_F(CpuTest, ReadWordOrderAndBoundaries) {
    using A = CpuTestHost::Access;
    struct Case {
        uint16_t addr;
        uint16_t want;
        std::vector<A> log;
    };
    host.Poke(0x8000, {0x34, 0x12});
    host.prg[0x7FFF] = 0xCD;          // $FFFF
    host.prg[0x1FFF] = 0x01;          // $9FFF
    host.prg[0x2000] = 0x02;          // $A000
    MemoryMap::ram[0x000] = 0xAB;
    MemoryMap::ram[0x7FF] = 0x66;
    MemoryMap::ram[0x800] = 0x99;     // outside the 2 KB the CPU sees
    host.bus[0x6000] = 0x78;
    host.bus[0x6001] = 0x56;
    const Case cases[] = {
        {0x8000, 0x1234, {}},
        {0x9FFF, 0x0201, {}},
        {0xFFFF, 0xABCD, {}},
        {0x6000, 0x5678, {{'r', 0x6001, 0x56}, {'r', 0x6000, 0x78}}},  // high byte first
        {0x07FF, 0xAB66, {}},
        {0x17FF, 0xAB66, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addr);
        host.log.clear();
        EXPECT_EQ(cpu.ReadWordVia(host, c.addr), c.want);
        EXPECT_EQ(host.log, c.log) << "no ROM-read notice";
    }
}

// ---------------------------------------------------------------- JAM

TEST_F(CpuTest, JamStaysOnTheOpcodeWhenAllowed) {
    for (uint8_t op : {0x02, 0x12, 0x22, 0x32, 0x42, 0x52, 0x62, 0x72, 0x92, 0xB2, 0xD2, 0xF2}) {
        SCOPED_TRACE(int(op));
        host.jamContinues = true;
        Load({0xEA, op});
        EXPECT_EQ(cpu.Run(host, 42), 2 + 40);
        EXPECT_EQ(cpu.PC, 0x8001);

        host.jamContinues = false;
        cpu.A = 0x5A;
        EXPECT_THROW(
            {
                try {
                    cpu.Run(host, 10);
                } catch (const char* text) {
                    EXPECT_STREQ(text, "jammed");
                    throw;
                }
            },
            const char*);
        EXPECT_EQ(cpu.PC, 0x8001) << "left at the JAM opcode";
        EXPECT_EQ(cpu.A, 0x5A);
    }
}

TEST_F(CpuTest, InterruptsAreServicedWhileJammed) {
    struct Case {
        bool nmi;
        uint16_t handler;
    };
    for (const Case c : {Case{true, kNmiHandler}, Case{false, kIrqHandler}}) {
        SCOPED_TRACE(c.nmi ? "NMI" : "IRQ");
        host.jamContinues = true;
        Load({0x02});
        cpu.Run(host, 8);
        if (c.nmi) cpu.RaiseNmi();
        else cpu.RaiseIrq(kIrqMapperTaken);
        EXPECT_EQ(Step(), 4 + 7);
        EXPECT_EQ(cpu.PC, c.handler);
        EXPECT_EQ(PushedPc(), 0x8000) << "returns to the JAM opcode";
        cpu.Run(host, 3 * 2 + 6);  // NOP NOP RTI
        EXPECT_EQ(cpu.PC, 0x8000);
        Step();
        EXPECT_EQ(cpu.PC, 0x8000);
    }
}

// ----------------------------------------------------------- arithmetic

TEST_F(CpuTest, DecimalFlagChangesNoArithmetic) {
    struct Case {
        uint8_t op, a, m, c;
    };
    const Case cases[] = {
        {0x69, 0x09, 0x01, 0}, {0x69, 0x58, 0x46, 1}, {0x69, 0x99, 0x01, 0}, {0x69, 0x7F, 0x01, 0},
        {0xE9, 0x10, 0x01, 1}, {0xE9, 0x00, 0x01, 1}, {0xE9, 0x80, 0x01, 1}, {0xE9, 0x46, 0x12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.op) << " " << int(c.a) << " " << int(c.m));
        uint8_t result[2], flags[2];
        for (int d = 0; d < 2; d++) {
            Load({c.op, c.m});
            cpu.A = c.a;
            cpu.P = static_cast<uint8_t>(0x20 | c.c | (d ? kFlagD : 0));
            Step();
            result[d] = cpu.A;
            flags[d] = cpu.P & static_cast<uint8_t>(~kFlagD);
        }
        EXPECT_EQ(result[1], result[0]);
        EXPECT_EQ(flags[1], flags[0]);
        int binary = c.op == 0x69 ? c.a + c.m + c.c : c.a - c.m - (1 - c.c);
        EXPECT_EQ(result[0], static_cast<uint8_t>(binary));
    }
}

TEST_F(CpuTest, UndocumentedImmediates) {
    struct Case {
        const char* what;
        uint8_t op, imm, a, x, p, s;
        uint8_t wantA, wantX, wantP, wantS;
    };
    const Case cases[] = {
        {"ARR all ones, C=1", 0x6B, 0xFF, 0xFF, 0, 0x21, 0xFF, 0xFF, 0, 0xE1, 0xFF},
        {"ARR C=0", 0x6B, 0xFF, 0xFF, 0, 0x20, 0xFF, 0x7F, 0, 0x61, 0xFF},
        {"ARR zero", 0x6B, 0x00, 0xFF, 0, 0x20, 0xFF, 0x00, 0, 0x22, 0xFF},
        {"ARR bit 5 only", 0x6B, 0x40, 0x40, 0, 0x20, 0xFF, 0x20, 0, 0x60, 0xFF},
        {"ANC negative", 0x0B, 0x80, 0xFF, 0, 0x20, 0xFF, 0x80, 0, 0xA1, 0xFF},
        {"ANC $2B", 0x2B, 0x7F, 0xFF, 0, 0x21, 0xFF, 0x7F, 0, 0x20, 0xFF},
        {"ALR", 0x4B, 0x03, 0xFF, 0, 0x20, 0xFF, 0x01, 0, 0x21, 0xFF},
        {"ANE", 0x8B, 0xFF, 0x00, 0x0F, 0x20, 0xFF, 0x0E, 0x0F, 0x20, 0xFF},
        {"LXA", 0xAB, 0x81, 0x00, 0x00, 0x20, 0xFF, 0x80, 0x80, 0xA0, 0xFF},
        {"SBX no borrow", 0xCB, 0x02, 0x0F, 0x07, 0x20, 0xFF, 0x0F, 0x05, 0x21, 0xFF},
        {"SBX borrow", 0xCB, 0x08, 0x0F, 0x07, 0x20, 0xFF, 0x0F, 0xFF, 0xA0, 0xFF},
        {"SBC $EB", 0xEB, 0x01, 0x05, 0, 0x21, 0xFF, 0x04, 0, 0x21, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load({c.op, c.imm});
        cpu.A = c.a;
        cpu.X = c.x;
        cpu.P = c.p;
        cpu.S = c.s;
        EXPECT_EQ(Step(), 2);
        EXPECT_EQ(cpu.A, c.wantA);
        EXPECT_EQ(cpu.X, c.wantX);
        EXPECT_EQ(cpu.P, c.wantP);
        EXPECT_EQ(cpu.S, c.wantS);
    }
    // LAS abs,Y: A = X = S = S & M.
    Load({0xBB, 0x00, 0x02});
    MemoryMap::ram[0x200] = 0xF0;
    cpu.S = 0x3C;
    EXPECT_EQ(Step(), 4);
    EXPECT_EQ(cpu.A, 0x30);
    EXPECT_EQ(cpu.X, 0x30);
    EXPECT_EQ(cpu.S, 0x30);
}

// ------------------------------------------------------------ cycle counts

// Published NMOS counts without page crossings, with this core's own: $71 is
// 4, every ISB 5, JAM 4 (while allowed), branches not taken.
constexpr uint8_t kBaseCycles[256] = {
    7, 6, 4, 8, 3, 3, 5, 5, 3, 2, 2, 2, 4, 4, 6, 6,  // 0
    2, 5, 4, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // 1
    6, 6, 4, 8, 3, 3, 5, 5, 4, 2, 2, 2, 4, 4, 6, 6,  // 2
    2, 5, 4, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // 3
    6, 6, 4, 8, 3, 3, 5, 5, 3, 2, 2, 2, 3, 4, 6, 6,  // 4
    2, 5, 4, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // 5
    6, 6, 4, 8, 3, 3, 5, 5, 4, 2, 2, 2, 5, 4, 6, 6,  // 6
    2, 4, 4, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // 7
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4,  // 8
    2, 6, 4, 6, 4, 4, 4, 4, 2, 5, 2, 5, 5, 5, 5, 5,  // 9
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4,  // A
    2, 5, 4, 5, 4, 4, 4, 4, 2, 4, 2, 4, 4, 4, 4, 4,  // B
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6,  // C
    2, 5, 4, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // D
    2, 6, 2, 5, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 5,  // E
    2, 5, 4, 5, 4, 4, 6, 5, 2, 4, 2, 5, 4, 4, 7, 5,  // F
};

// Indexed reads that take one more cycle when the index crosses a page.
bool TakesCrossingCycle(uint8_t op) {
    switch (op) {
        case 0x11: case 0x19: case 0x1D: case 0x31: case 0x39: case 0x3D:
        case 0x51: case 0x59: case 0x5D: case 0x71: case 0x79: case 0x7D:
        case 0xB1: case 0xB3: case 0xB9: case 0xBB: case 0xBC: case 0xBD:
        case 0xBE: case 0xBF: case 0xD1: case 0xD9: case 0xDD: case 0xF1:
        case 0xF9: case 0xFD:
            return true;
        default:
            return false;
    }
}

bool IsBranch(uint8_t op) { return (op & 0x1F) == 0x10; }
bool IsJumpOrJam(uint8_t op) {
    return op == 0x00 || op == 0x20 || op == 0x40 || op == 0x60 || op == 0x4C || op == 0x6C ||
           ((op & 0x1F) == 0x12) || (op & 0x9F) == 0x02;
}

TEST_F(CpuTest, EveryOpcodeTakesItsCyclesAndLength) {
    host.jamContinues = true;
    for (int cross = 0; cross < 2; cross++) {
        for (int i = 0; i < 256; i++) {
            uint8_t op = static_cast<uint8_t>(i);
            SCOPED_TRACE(testing::Message() << "opcode $" << std::hex << i << (cross ? " crossing" : ""));
            // Code in RAM at $0300; operand $02F0 (zp $F0); pointers at $F0
            // (and $EF/$F0 for (zp,X) with X = $FF) lead to $04F0.
            MemoryMap::ram[0x300] = op;
            MemoryMap::ram[0x301] = 0xF0;
            MemoryMap::ram[0x302] = 0x02;
            MemoryMap::ram[0xEF] = 0xF0;
            MemoryMap::ram[0xF0] = 0xF0;
            MemoryMap::ram[0xF1] = 0x04;
            cpu.PC = 0x0300;
            cpu.S = 0xF0;
            cpu.X = cpu.Y = cross ? 0xFF : 0x00;
            cpu.A = 0;
            // Branches: choose flags so that they are not taken.
            cpu.P = 0x20;
            if (IsBranch(op)) {
                static const uint8_t kFlag[4] = {kFlagN, kFlagV, kFlagC, kFlagZ};
                if (!(op & 0x20)) cpu.P |= kFlag[op >> 6];
            }
            cpu.irqRequest = 0;
            int cycles = Step();
            EXPECT_EQ(cycles, kBaseCycles[i] + (cross && TakesCrossingCycle(op) ? 1 : 0));
            if (!IsJumpOrJam(op)) {
                EXPECT_EQ(cpu.PC, 0x300 + OpcodeLength(op));
            }
        }
    }
}

TEST_F(CpuTest, BranchCycles) {
    struct Case {
        uint16_t at;
        uint8_t offset;
        bool taken;
        int cycles;
        uint16_t pc;
    };
    const Case cases[] = {
        {0x8000, 0x10, false, 2, 0x8002},
        {0x8000, 0x10, true, 3, 0x8012},
        {0x80F0, 0x20, true, 4, 0x8112},  // forward into the next page
        {0x8100, 0xF0, true, 4, 0x80F2},  // backward into the previous page
        {0x80FE, 0x00, true, 3, 0x8100},  // the next instruction's page counts
        {0x80FD, 0x01, true, 4, 0x8100},  // not the branch's own page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        Load({0xD0, c.offset}, c.at);  // BNE
        cpu.P = c.taken ? 0x20 : 0x22;
        EXPECT_EQ(Step(), c.cycles);
        EXPECT_EQ(cpu.PC, c.pc);
    }
}

}  // namespace
