#pragma once
// Register sequences that set every channel of each expansion chip going,
// shared by the chip tests and the chip benchmarks.

#include <cstdint>
#include <utility>
#include <vector>

#include "core/apu.h"
#include "tests/core/apu_chip_util.h"

namespace apu_test {

// One chip with a register sequence that sets every channel going.
struct ChipCase {
    const char* name;
    APU_INTERFACE* (*select)(APU& apu);
    int stateBytes;
    int channels;  // rendered channels; the FME7 also has its shared channel 3
    std::vector<std::pair<uint16_t, uint8_t>> writes;
};

inline std::vector<ChipCase> Cases() {
    std::vector<ChipCase> cases = {
        {"VRC6", [](APU& a) -> APU_INTERFACE* { return &a.Vrc6(); }, 72, 3,
         {{0x9000, 0x5A}, {0x9001, 0x40}, {0x9002, 0x81}, {0xA000, 0x8C}, {0xA001, 0x10},
          {0xA002, 0x82}, {0xB000, 0x0B}, {0xB001, 0x77}, {0xB002, 0x81}}},
        {"MMC5", [](APU& a) -> APU_INTERFACE* { return &a.Mmc5(); }, 116, 3,
         {{0x5015, 0x03}, {0x5000, 0x84}, {0x5002, 0x40}, {0x5003, 0x09}, {0x5004, 0xBF},
          {0x5006, 0x90}, {0x5007, 0x00}, {0x5011, 0x40}}},
        {"N106", [](APU& a) -> APU_INTERFACE* { return &a.N106(); }, 451, 8, {}},
        {"FME7", [](APU& a) -> APU_INTERFACE* { return &a.Fme7(); }, 221, 4, {}},
        {"VRC7", [](APU& a) -> APU_INTERFACE* { return &a.Vrc7(); }, 0, 1,
         {{0x9010, 0x30}, {0x9030, 0x32}, {0x9010, 0x10}, {0x9030, 0xAC}, {0x9010, 0x20},
          {0x9030, 0x19}, {0x9010, 0x31}, {0x9030, 0x70}, {0x9010, 0x11}, {0x9030, 0x20},
          {0x9010, 0x21}, {0x9030, 0x1B}, {0x9010, 0x0E}, {0x9030, 0x31}, {0x9010, 0x16},
          {0x9030, 0x40}, {0x9010, 0x26}, {0x9030, 0x03}}},
        {"FDS", [](APU& a) -> APU_INTERFACE* { return &a.Fds(); }, 1072, 1,
         {{0x4089, 0x80}, {0x4089, 0x01}, {0x408A, 0xFF}, {0x4080, 0xA0}, {0x4080, 0x3F},
          {0x4084, 0x83}, {0x4085, 0x05}, {0x4086, 0x40}, {0x4087, 0x00}, {0x4082, 0x80},
          {0x4083, 0x02}}},
    };
    // The N106: wave bytes, then channels 6 and 7 with two active.
    auto& n106 = cases[2].writes;
    n106.push_back({0xF800, 0x80});
    for (int i = 0; i < 8; i++) n106.push_back({0x4800, static_cast<uint8_t>(i * 0x23 + 0x1F)});
    n106.push_back({0xF800, 0xF0});
    for (uint8_t v : {0x80, 0, 0x10, 0, 0x14, 0, 0x00, 0x0C}) n106.push_back({0x4800, v});
    for (uint8_t v : {0x40, 0, 0x31, 0, 0x18, 0, 0x04, 0x1F}) n106.push_back({0x4800, v});
    // The FDS: a wave written while the gate is open (before the $4089 that
    // closes it), and a modulation table.
    auto& fds = cases[5].writes;
    for (int i = 0; i < 64; i++)
        fds.insert(fds.begin() + 1 + i, {static_cast<uint16_t>(0x4040 + i), static_cast<uint8_t>((i * 5) & 0x3F)});
    for (uint8_t v : {1, 1, 2, 7, 6, 6, 3, 0}) fds.insert(fds.begin() + 66, {0x4088, v});
    // The FME7: all three tones, noise on B, envelope on C.
    auto& fme7 = cases[3].writes;
    const uint8_t fmeRegs[][2] = {{0, 0x90}, {1, 0x01}, {2, 0x30}, {3, 0x00}, {4, 0x70},
                                  {5, 0x02}, {6, 0x07}, {7, 0x28}, {8, 0x0C}, {9, 0x09},
                                  {10, 0x10}, {11, 0x40}, {12, 0x00}, {13, 0x0E}};
    for (const auto& r : fmeRegs) {
        fme7.push_back({0xC000, r[0]});
        fme7.push_back({0xE000, r[1]});
    }
    return cases;
}

inline void StartChip(APU_INTERFACE& chip, const ChipCase& c) {
    chip.ResetChip(kNtscClock, kRate);
    for (const auto& w : c.writes) chip.WriteRegister(w.first, w.second);
}

inline std::vector<int> RenderAll(APU_INTERFACE& chip, const ChipCase& c, int samples) {
    std::vector<int> out;
    for (int i = 0; i < samples; i++)
        for (int ch = c.channels - 1; ch >= 0; ch--) out.push_back(chip.RenderChannel(ch));
    return out;
}

}  // namespace apu_test
