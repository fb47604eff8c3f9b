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

class CpuTest : public ::testing::Test {
protected:
    std::unique_ptr<CpuTestHost> hostPtr = std::make_unique<CpuTestHost>();
    CpuTestHost& host = *hostPtr;
    CPU cpu{nullptr};

    // Loads `code` at $8000, points the reset vector there and resets.
    void Load(std::initializer_list<uint8_t> code, uint16_t at = 0x8000) {
        host.Poke(at, code);
        host.SetVector(0xFFFC, at);
        cpu.ResetRegisters();
    }
    int Step() { return cpu.Run(host, 1); }
    int StepN(int n) {
        int total = 0;
        for (int i = 0; i < n; i++) total += Step();
        return total;
    }
};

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
    // Unmapped I/O reads back as $FF, as the ROM expects of the APU ports.
    std::memset(host->bus + 0x2000, 0xFF, 0x6000);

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
