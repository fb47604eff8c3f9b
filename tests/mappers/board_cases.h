#pragma once
// What the board tests share on top of the machine: writes played in order,
// the images they ask for, the page views and bank tables, lines run with
// their IRQs, the state block and the mirroring names of their case tables.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/config.h"
#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/rom.h"
#include "mappers/mapper.h"
#include "tests/mappers/board_fixture.h"

namespace board_test {

struct Write {
    uint16_t addr;
    uint8_t data;
};
using Writes = std::vector<Write>;

inline void Play(BoardMachine& m, const Writes& writes) {
    for (const Write& w : writes) m.Write(w.addr, w.data);
}

// Board `number` on an image of `prg16k` 16 KB PRG banks and `chr8k` 8 KB
// CHR banks (0: CHR-RAM), header byte 6 low nibble `flags6`.
inline ImageSpec Img(int number, int prg16k, int chr8k, uint8_t flags6 = 0) {
    ImageSpec s;
    s.number = number;
    s.prg16k = prg16k;
    s.chr8k = chr8k;
    s.flags6 = flags6;
    return s;
}
// Board 20 on a disk image of `sides` sides (MakeImage).
inline ImageSpec DiskImg(int sides) {
    ImageSpec s;
    s.number = 20;
    s.diskSides = sides;
    return s;
}
// The same image, taken for the game whose CRC is `crc`.
inline ImageSpec Game(ImageSpec s, uint32_t crc) {
    s.setCrc = true;
    s.crc = crc;
    return s;
}

using ChrView = std::array<int, 8>;  // 1 KB banks of pattern pages 0-7

inline ChrView Chr8(int b) {
    ChrView v;
    for (int i = 0; i < 8; i++) v[i] = b * 8 + i;
    return v;
}
inline ChrView Chr4x2(int lo, int hi) {
    ChrView v;
    for (int i = 0; i < 4; i++) v[i] = lo * 4 + i, v[4 + i] = hi * 4 + i;
    return v;
}
// The same banks, in CHR-RAM.
inline ChrView Ram(ChrView v) {
    for (int& b : v) b += kChrRam;
    return v;
}
// The eight pattern pages, listed.
inline ChrView ChrBanks(std::initializer_list<int> banks) {
    ChrView v{};
    int i = 0;
    for (int b : banks) v[i++] = b;
    return v;
}
// `v` with pattern page `page` showing `bank` instead.
inline ChrView WithPage(ChrView v, int page, int bank) {
    v[page] = bank;
    return v;
}
inline ChrView ReadChr(const BoardMachine& m) {
    ChrView v;
    for (int i = 0; i < 8; i++) v[i] = m.ChrAt(i);
    return v;
}

inline MapperStateBlock Saved(const BoardMachine& m) {
    MapperStateBlock b;
    EXPECT_TRUE(SaveMapperState(*m.board, b));
    return b;
}

// 8 KB PRG banks at $6000, $8000, $A000, $C000 and $E000.
using PrgView = std::array<int, 5>;
inline PrgView Prg(int b8, int bA, int bC, int bE, int b6 = kAny) { return {b6, b8, bA, bC, bE}; }
inline PrgView ReadPrgView(const BoardMachine& m) {
    PrgView v;
    for (int i = 0; i < 5; i++) v[i] = m.PrgAt(static_cast<uint16_t>(0x6000 + i * 0x2000));
    return v;
}
inline std::string Describe(const PrgView& prg) {
    std::string s;
    for (int v : prg) s += std::to_string(v) + " ";
    return s;
}
// Checks the pages a view names (kAny entries are skipped).
inline void ExpectPrg(const BoardMachine& m, const PrgView& want) {
    const PrgView got = ReadPrgView(m);
    for (int i = 0; i < 5; i++) {
        if (want[i] == kAny) continue;
        EXPECT_EQ(got[i], want[i]) << "CPU page " << i + 3 << ": " << Describe(got);
    }
}
inline void ExpectChr(const BoardMachine& m, const ChrView& want) {
    for (int p = 0; p < 8; p++) {
        if (want[p] == kAny) continue;
        EXPECT_EQ(m.ChrAt(p), want[p]) << "PPU page " << p;
    }
}

// A read of the board's own space ($4100-$7FFF) and the byte it must give.
struct Read {
    uint16_t addr;
    int value;
};

// One row of a board's bank table: an image, writes played on it, and the
// PRG pages, pattern pages, mirroring and reads that must show afterwards.
struct BankCase {
    const char* name;
    ImageSpec image;
    Writes writes;
    PrgView prg;
    ChrView chr;
    int mirroring;
    std::vector<Read> reads = {};
};
inline void CheckBankCase(const BankCase& c) {
    SCOPED_TRACE(c.name);
    BoardMachine m(c.image);
    Play(m, c.writes);
    ExpectPrg(m, c.prg);
    ExpectChr(m, c.chr);
    if (c.mirroring != kAny) EXPECT_EQ(m.Mirroring(), c.mirroring);
    for (const Read& r : c.reads) EXPECT_EQ(m.Read(r.addr), r.value) << std::hex << "$" << r.addr;
}
inline void CheckBankCases(const std::vector<BankCase>& cases) {
    for (const BankCase& c : cases) CheckBankCase(c);
}

// --- CPU cycles ---------------------------------------------------------------

// CPU time as the CPU reports it to the board: pieces of at most 7 cycles.
inline void RunCycles(BoardMachine& m, int cycles) {
    for (int left = cycles; left > 0; left -= 7) m.board->OnCpuCycles(left < 7 ? left : 7);
}

// Runs `cycles` CPU cycles one at a time and returns the counts (from 1) at
// which the board IRQ was up. Each time the game's handler plays
// `acknowledge`; with none, the CPU's board line is dropped by hand.
inline std::vector<int> FireCycles(BoardMachine& m, int cycles, const Writes& acknowledge = {}) {
    std::vector<int> fired;
    for (int c = 1; c <= cycles; c++) {
        m.board->OnCpuCycles(1);
        if (!(m.cpu.irqRequest & kIrqMapper)) continue;
        fired.push_back(c);
        if (acknowledge.empty())
            m.cpu.ClearIrq(kIrqMapper);
        else
            Play(m, acknowledge);
    }
    return fired;
}

// Every board of `boards` has at least `minRows` rows in `cases`, among them
// one on a 16 KB PRG image and one on an image without CHR-ROM.
template <size_t B, size_t C>
void ExpectImagesForEveryBoard(const int (&boards)[B], const BankCase (&cases)[C], int minRows) {
    for (int number : boards) {
        int rows = 0, small = 0, noChr = 0;
        for (const BankCase& c : cases) {
            if (c.image.number != number) continue;
            rows++;
            small += c.image.prg16k == 1;
            noChr += c.image.chr8k == 0;
        }
        EXPECT_GE(rows, minRows) << number;
        EXPECT_GE(small, 1) << number;
        EXPECT_GE(noChr, 1) << number;
    }
}

// --- Lines ------------------------------------------------------------------

struct Timed {
    int line;       // applied just before the board sees this line
    uint16_t addr;  // a board register, or $2001 for the PPU mask
    uint8_t data;
};

// The usual interrupt handler's acknowledgement on the eight-register boards.
inline const Writes kMmc3Acknowledge = {{0xE000, 0}, {0xE001, 0}};

// Runs lines `from` .. `from + count - 1` (wrapping after line 261) with
// rendering on, and returns the lines on which the board IRQ is up after the
// board's line call. Each time, the game's handler plays `acknowledge`; with
// none, the CPU line is dropped by hand so that only re-raising shows.
inline std::vector<int> RunLines(BoardMachine& m, const std::vector<Timed>& timed, int from,
                                 int count, const Writes& acknowledge = kMmc3Acknowledge) {
    MemoryMap::ppuRegs[1] = 0x18;
    std::vector<int> fired;
    for (int i = 0; i < count; i++) {
        const int line = (from + i) % 262;
        m.nes.currentLine = line;
        for (const Timed& t : timed) {
            if (t.line != line) continue;
            if (t.addr == 0x2001)
                MemoryMap::ppuRegs[1] = t.data;
            else
                m.Write(t.addr, t.data);
        }
        m.board->OnScanline(line);
        if (!(m.cpu.irqRequest & kIrqMapper)) continue;
        fired.push_back(line);
        if (acknowledge.empty())
            m.cpu.irqRequest = 0;
        else
            Play(m, acknowledge);
    }
    return fired;
}

// Writes all made just before the board sees `line`.
inline std::vector<Timed> At(int line, const Writes& writes) {
    std::vector<Timed> t;
    for (const Write& w : writes) t.push_back({line, w.addr, w.data});
    return t;
}

// One row of a board's IRQ table: writes at given lines, the lines run, the
// handler's acknowledgement (none: the CPU line is dropped by hand), and the
// lines on which the IRQ comes.
struct IrqCase {
    const char* name;
    ImageSpec image;
    std::vector<Timed> timed;
    int from;
    int count;
    Writes acknowledge;
    std::vector<int> fired;
};
inline void CheckIrqCase(const IrqCase& c) {
    SCOPED_TRACE(c.name);
    BoardMachine m(c.image);
    EXPECT_EQ(RunLines(m, c.timed, c.from, c.count, c.acknowledge), c.fired);
}

// A pending board IRQ (after `arm`) survives a write to `keeps` and is
// dropped by a write to `clears`, which leaves the other sources alone.
struct AcknowledgeCase {
    ImageSpec image;
    Writes arm;
    uint16_t clears;
    uint16_t keeps;
};
inline void CheckAcknowledgeCase(const AcknowledgeCase& c) {
    SCOPED_TRACE(c.image.number);
    BoardMachine m(c.image);
    Play(m, c.arm);
    m.cpu.RaiseIrq(kIrqMapper);
    m.Write(c.keeps, 0);
    EXPECT_EQ(m.cpu.irqRequest, kIrqMapper);
    m.cpu.RaiseIrq(kIrqFrame);
    m.Write(c.clears, 0);
    EXPECT_EQ(m.cpu.irqRequest, kIrqFrame);
}

inline std::vector<int> Every(int first, int period, int last = 239) {
    std::vector<int> v;
    for (int line = first; line <= last; line += period) v.push_back(line);
    return v;
}
template <class T>
std::vector<T> Then(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One row of a board's state-block table: writes played on an image, and the
// block's leading bytes afterwards (the rest must be 0).
struct StateCase {
    const char* name;
    ImageSpec image;
    Writes writes;
    std::vector<uint8_t> bytes;
    int cycles = 0;  // CPU time run after the writes (RunCycles)
};
// A block's leading bytes from the values at the offsets named; the bytes
// between them 0.
inline std::vector<uint8_t> Bytes(std::initializer_list<std::pair<int, int>> named) {
    std::vector<uint8_t> bytes;
    for (const auto& [offset, value] : named) {
        if (offset >= int(bytes.size())) bytes.resize(offset + 1);
        bytes[offset] = static_cast<uint8_t>(value);
    }
    return bytes;
}
// The block holds exactly those bytes; loading it into a fresh board maps no
// bank and saving again gives the same block.
inline void CheckStateCase(const StateCase& c) {
    SCOPED_TRACE(c.name);
    BoardMachine m(c.image);
    Play(m, c.writes);
    RunCycles(m, c.cycles);
    const MapperStateBlock saved = Saved(m);
    for (int i = 0; i < MapperStateBlock::kSize; i++) {
        const int want = i < int(c.bytes.size()) ? c.bytes[i] : 0;
        EXPECT_EQ(saved.bytes[i], want) << "byte " << i;
    }
    BoardMachine fresh(c.image);
    int32_t cpuBefore[8], ppuBefore[12];
    std::memcpy(cpuBefore, MemoryMap::cpuPageBanks, sizeof cpuBefore);
    std::memcpy(ppuBefore, MemoryMap::ppuPageBanks, sizeof ppuBefore);
    LoadMapperState(*fresh.board, saved);
    EXPECT_EQ(std::memcmp(cpuBefore, MemoryMap::cpuPageBanks, sizeof cpuBefore), 0);
    EXPECT_EQ(std::memcmp(ppuBefore, MemoryMap::ppuPageBanks, sizeof ppuBefore), 0);
    const MapperStateBlock again = Saved(fresh);
    EXPECT_EQ(std::memcmp(saved.bytes, again.bytes, sizeof saved.bytes), 0);
}

// --- A run saved and loaded mid-game -----------------------------------------

// One thing the machine does to a board.
struct Step {
    enum Kind : uint8_t { kWrite, kRead, kCycles, kLine, kFetch } kind;
    uint16_t addr;  // kLine: the line; kFetch: the pattern address
    uint8_t data;   // kCycles: CPU cycles, given in instruction-sized pieces
};
using Steps = std::vector<Step>;

inline Steps AsSteps(const Writes& writes) {
    Steps steps;
    for (const Write& w : writes) steps.push_back({Step::kWrite, w.addr, w.data});
    return steps;
}

// `count` steps, the same for the same seed: writes and reads of the board's
// registers `ports` with any data, between runs of CPU time and scanlines.
inline Steps Traffic(const std::vector<uint16_t>& ports, int count, uint32_t seed) {
    std::mt19937 rng(seed);
    Steps steps;
    int line = 0;
    for (int i = 0; i < count; i++) {
        const uint32_t pick = rng() % 16;
        if (pick < 2) {
            steps.push_back({Step::kWrite, ports[rng() % ports.size()], static_cast<uint8_t>(rng())});
        } else if (pick < 3) {
            steps.push_back({Step::kRead, ports[rng() % ports.size()], 0});
        } else if (pick < 13) {
            steps.push_back({Step::kCycles, 0, static_cast<uint8_t>(1 + rng() % 255)});
        } else {
            steps.push_back({Step::kLine, static_cast<uint16_t>(line), 0});
            line = (line + 1) % 262;
        }
    }
    return steps;
}

// The same steps with pattern fetches among them (for boards that watch
// them): rows of tiles $FD and $FE of either table, and of other tiles.
inline Steps WithChrFetches(const Steps& steps, uint32_t seed) {
    static const uint16_t kTiles[] = {0x0FD0, 0x0FE0, 0x1FD0, 0x1FE0, 0x0120, 0x1AB0};
    std::mt19937 rng(seed);
    Steps out;
    for (const Step& s : steps) {
        out.push_back(s);
        if (rng() % 3 == 0)
            out.push_back({Step::kFetch, static_cast<uint16_t>(kTiles[rng() % 6] | (rng() & 0xF)), 0});
    }
    return out;
}

// A write of some data to every port, so that every register holds
// something other than its power-on value.
inline Steps EveryPort(const std::vector<uint16_t>& ports, uint32_t seed) {
    std::mt19937 rng(seed);
    Steps steps;
    for (uint16_t port : ports) steps.push_back({Step::kWrite, port, static_cast<uint8_t>(rng())});
    return steps;
}

// Runs the steps and describes what the board shows after each: the IRQ
// line, the pages, the value of a read, the sound accesses and the state
// block.
inline std::vector<std::string> Observe(BoardMachine& m, const Steps& steps) {
    std::vector<std::string> seen;
    for (const Step& s : steps) {
        int value = -1;
        switch (s.kind) {
        case Step::kWrite:
            m.Write(s.addr, s.data);
            break;
        case Step::kRead:
            value = m.Read(s.addr);
            break;
        case Step::kCycles:
            RunCycles(m, s.data);
            break;
        case Step::kLine:
            m.nes.currentLine = s.addr;
            if (s.addr == 240) m.board->OnFrameEnd();
            m.board->OnScanline(s.addr);
            break;
        case Step::kFetch:
            m.board->OnChrFetch(s.addr);
            break;
        }
        std::string text = "irq " + std::to_string(m.cpu.irqRequest) + " read " + std::to_string(value);
        for (uint16_t a : {0x6000, 0x8000, 0xA000, 0xC000, 0xE000})
            text += " " + std::to_string(m.PrgAt(a));
        for (int page = 0; page < 12; page++) text += " " + std::to_string(m.ChrAt(page));
        for (const SoundAccess& a : m.TakeSoundAccesses())
            text += " sound " + std::to_string(a.chip) + (a.read ? "r" : "w") + std::to_string(a.addr) +
                    "=" + std::to_string(a.data);
        MapperStateBlock b;
        SaveMapperState(*m.board, b);
        char hex[3];
        text += " state ";
        for (uint8_t byte : b.bytes) {
            std::snprintf(hex, sizeof hex, "%02x", byte);
            text += hex;
        }
        seen.push_back(text);
    }
    return seen;
}

// What leads up to the save of a continued run: a write to every port, then
// `count` steps of traffic, then `arm` (writes that leave a counter running);
// the same for the same seed.
inline Steps LeadIn(const std::vector<uint16_t>& ports, int count, uint32_t seed, const Writes& arm = {}) {
    return Then(Then(EveryPort(ports, seed), Traffic(ports, count, seed + 1)), AsSteps(arm));
}

// Plays `before`, saves the board's block and what the memory-map block of
// a save state restores (page tables, work RAM), and the CPU's IRQ lines;
// runs `after`; then resets the board, puts everything back as loading the
// state would, and runs `after` again. Both runs must show the same.
inline void ExpectContinuesAfterReload(BoardMachine& m, const Steps& before, const Steps& then) {
    using namespace MemoryMap;
    // The first look is before anything happens after the load.
    Steps after = {{Step::kCycles, 0, 0}};
    after.insert(after.end(), then.begin(), then.end());
    MemoryMap::ppuRegs[1] = 0x18;  // rendering on, for boards that count drawn lines
    Observe(m, before);
    MapperStateBlock block;
    const bool hasState = SaveMapperState(*m.board, block);
    EXPECT_TRUE(hasState);
    struct Map {
        uint8_t* cpuPages[8];
        uint8_t cpuPageTypes[8];
        int32_t cpuPageBanks[8];
        uint8_t* ppuPages[12];
        uint8_t ppuPageTypes[12];
        int32_t ppuPageBanks[12];
    } saved;
    std::memcpy(saved.cpuPages, cpuPages, sizeof saved.cpuPages);
    std::memcpy(saved.cpuPageTypes, cpuPageTypes, sizeof saved.cpuPageTypes);
    std::memcpy(saved.cpuPageBanks, cpuPageBanks, sizeof saved.cpuPageBanks);
    std::memcpy(saved.ppuPages, ppuPages, sizeof saved.ppuPages);
    std::memcpy(saved.ppuPageTypes, ppuPageTypes, sizeof saved.ppuPageTypes);
    std::memcpy(saved.ppuPageBanks, ppuPageBanks, sizeof saved.ppuPageBanks);
    std::vector<uint8_t> savedWorkRam(workRam, workRam + sizeof workRam);
    std::vector<uint8_t> savedDiskRam(diskRam, diskRam + sizeof diskRam);
    // A disk game writes into the loaded image; the run continues on the disk
    // as it was when the state was taken.
    const size_t diskBytes =
        m.rom->diskChanged ? 16 + size_t(m.rom->diskSideCount) * kDiskSideSize : 0;
    std::vector<uint8_t> savedDisk(m.rom->prg, m.rom->prg + diskBytes);
    std::vector<uint8_t> savedDiskChanged(m.rom->diskChanged, m.rom->diskChanged + diskBytes);
    const uint8_t savedIrq = m.cpu.irqRequest;

    const std::vector<std::string> first = Observe(m, after);

    m.board->Reset();
    std::memcpy(cpuPages, saved.cpuPages, sizeof saved.cpuPages);
    std::memcpy(cpuPageTypes, saved.cpuPageTypes, sizeof saved.cpuPageTypes);
    std::memcpy(cpuPageBanks, saved.cpuPageBanks, sizeof saved.cpuPageBanks);
    std::memcpy(ppuPages, saved.ppuPages, sizeof saved.ppuPages);
    std::memcpy(ppuPageTypes, saved.ppuPageTypes, sizeof saved.ppuPageTypes);
    std::memcpy(ppuPageBanks, saved.ppuPageBanks, sizeof saved.ppuPageBanks);
    std::memcpy(workRam, savedWorkRam.data(), savedWorkRam.size());
    std::memcpy(diskRam, savedDiskRam.data(), savedDiskRam.size());
    if (diskBytes) {
        std::memcpy(m.rom->prg, savedDisk.data(), diskBytes);
        std::memcpy(m.rom->diskChanged, savedDiskChanged.data(), diskBytes);
    }
    m.cpu.irqRequest = savedIrq;
    m.TakeSoundAccesses();
    LoadMapperState(*m.board, block);

    const std::vector<std::string> second = Observe(m, after);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); i++)
        ASSERT_EQ(first[i], second[i]) << "step " << i << " after loading";
}

// After any traffic on an image without CHR-ROM: every page of $8000-$FFFF
// shows PRG-ROM and every pattern page CHR-RAM.
inline void ExpectRomAndChrRamMapped(const BoardMachine& m) {
    for (int page = 4; page < 8; page++)
        EXPECT_GE(m.PrgAt(static_cast<uint16_t>(page << 13)), 0) << "CPU page " << page;
    for (int p = 0; p < 8; p++) {
        const int at = m.ChrAt(p);
        EXPECT_TRUE(at >= kChrRam && at < kChrRam + 32) << "PPU page " << p << ": " << at;
    }
}

// Random writes of `first`-$FFFF on every board of `boards`, each on images of
// 16, 32 and 48 KB of PRG without CHR-ROM; `between`(m, rng, i) runs after
// write i, and `check`(m, number) looks at the pages after the last.
template <size_t N, class Between, class Check>
void AfterRandomWritesOnSmallImages(const int (&boards)[N], uint32_t seed, uint16_t first, int writes,
                                    Between between, Check check) {
    std::mt19937 rng(seed);
    for (int number : boards) {
        for (int prg16k : {1, 2, 3}) {
            SCOPED_TRACE(std::to_string(number) + " prg16k " + std::to_string(prg16k));
            BoardMachine m(Img(number, prg16k, 0));
            for (int i = 0; i < writes; i++) {
                const uint16_t addr = static_cast<uint16_t>(first + rng() % (0x10000u - first));
                m.Write(addr, static_cast<uint8_t>(rng()));
                between(m, rng, i);
            }
            check(m, number);
        }
    }
}

// --- Sampled clips ------------------------------------------------------------

// Boards that play clips, with clips on and every call recorded.
class ClipBoardsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = config.sound.ExtraSoundEnable;
        config.sound.ExtraSoundEnable = 1;
    }
    void TearDown() override { config.sound.ExtraSoundEnable = saved; }
    int saved = 0;
    RecordingClips clips;
    const std::vector<int> kNothing{};
    static std::vector<int> Plays(int slot) { return {RecordingClips::kStopAll, slot}; }
};

constexpr int H = kMirrorHorizontal, V = kMirrorVertical, L1 = kMirrorSingleLow,
              H1 = kMirrorSingleHigh, F = kMirrorFourScreen;

}  // namespace board_test
