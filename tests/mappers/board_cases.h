#pragma once
// What the board tests share on top of the machine: writes played in order,
// the images they ask for, the CHR page views, the state block and the
// mirroring names of their case tables.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory_map.h"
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

// One row of a board's bank table: an image, writes played on it, and the
// PRG pages, pattern pages and mirroring that must show afterwards.
struct BankCase {
    const char* name;
    ImageSpec image;
    Writes writes;
    PrgView prg;
    ChrView chr;
    int mirroring;
};
inline void CheckBankCase(const BankCase& c) {
    SCOPED_TRACE(c.name);
    BoardMachine m(c.image);
    Play(m, c.writes);
    ExpectPrg(m, c.prg);
    ExpectChr(m, c.chr);
    if (c.mirroring != kAny) EXPECT_EQ(m.Mirroring(), c.mirroring);
}

// One row of a board's state-block table: writes played on an image, and the
// block's leading bytes afterwards (the rest must be 0).
struct StateCase {
    const char* name;
    ImageSpec image;
    Writes writes;
    std::vector<uint8_t> bytes;
};
// The block holds exactly those bytes; loading it into a fresh board maps no
// bank and saving again gives the same block.
inline void CheckStateCase(const StateCase& c) {
    SCOPED_TRACE(c.name);
    BoardMachine m(c.image);
    Play(m, c.writes);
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

constexpr int H = kMirrorHorizontal, V = kMirrorVertical, L1 = kMirrorSingleLow,
              H1 = kMirrorSingleHigh, F = kMirrorFourScreen;

}  // namespace board_test
