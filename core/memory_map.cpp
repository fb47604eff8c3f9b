/*
 * Holds the emulated memory arrays and the page tables that point into them. The bank setters
 * split wide banks into 8 KB CPU pages or 1 KB PPU pages and pass each to a mapping helper, which
 * stores pointer, type and bank number together. Mapping CHR RAM or placing a CPU page also marks
 * the blocks it shows as live, after offering them to a hook. ClearMemoryMap drops the ROM bases,
 * so until they are set again the ROM setters map blank pages.
 */
#include "core/memory_map.h"

#include <cstring>

namespace MemoryMap {

uint8_t* cpuPages[8];
uint8_t cpuPageTypes[8];
int32_t cpuPageBanks[8];
uint8_t cpuPagePlaced[8];

uint8_t* ppuPages[12];
uint8_t ppuPageTypes[12];
int32_t ppuPageBanks[12];
uint8_t chrRamBlockUsed[8];
uint8_t workRamLive[16];
uint8_t diskRamLive[5];
uint8_t dummyBankLive[1];
void (*firstLiveHook)(uint8_t* block, size_t bytes);

uint8_t ppuRegs[4];
uint8_t ppuToggle;
uint8_t ppuReadBuffer;
uint16_t loopyT;
uint16_t loopyV;
uint16_t loopyX;

uint8_t ram[8192];
uint8_t workRam[131072];
uint8_t diskRam[40960];
uint8_t dummyBank[8192];
uint8_t expansionRam[32768];
uint8_t chrRam[32768];
uint8_t nameTableRam[4096];
uint8_t spriteRam[256];
uint8_t bgPalette[16];
uint8_t spritePalette[16];

uint8_t* prgRom;
uint8_t* chrRom;

int32_t prgBanks8K = 1, prgBanks16K = 1, prgBanks32K = 1;
int32_t chrBanks1K = 1, chrBanks2K = 1, chrBanks4K = 1, chrBanks8K = 1;

}  // namespace MemoryMap

namespace {

using namespace MemoryMap;

// What a PRG or CHR-ROM setter maps when the image has no banks of that kind
// (no CHR-ROM, nothing loaded yet): boards compute numbers like count - 1 and
// call the setters anyway, so they get blank memory instead of a wild pointer.
uint8_t blankPrgPage[8192];
uint8_t blankChrPage[1024];

// Remainder by count, wrapped into 0..count-1 for negative numbers too;
// -1 when there is nothing to map.
inline int32_t Reduce(int64_t bank, int32_t count) {
    if (count <= 0) return -1;
    int64_t b = bank % count;
    // The C++ remainder keeps the sign of the bank: -1 with 16 banks gives -1, and adding the
    // count gives 15.
    if (b < 0) b += count;
    return static_cast<int32_t>(b);
}

// A marked block returns at once, so the hook is not called for it again until its mark is
// cleared.
void MarkBlock(uint8_t& mark, uint8_t* block, size_t bytes) {
    if (mark) return;
    if (firstLiveHook) firstLiveHook(block, bytes);
    mark = 0xFF;
}

// Marks the blocks of `base` (blockBytes each, `blocks` of them) that
// [at, at + bytes) overlaps; false when `at` lies outside it.
bool MarkBlocksOf(uint8_t* base, uint8_t* marks, size_t blocks, size_t blockBytes, uint8_t* at,
                  size_t bytes) {
    // Compared as integers, because ordering pointers into different arrays has no specified
    // result.
    const uintptr_t start = reinterpret_cast<uintptr_t>(at);
    const uintptr_t first = reinterpret_cast<uintptr_t>(base);
    const size_t size = blocks * blockBytes;
    if (start < first || start - first >= size) return false;
    const size_t offset = start - first;
    // Comparing with size - offset clips an overlong range without letting offset + bytes wrap.
    const size_t end = bytes > size - offset ? size : offset + bytes;
    // With 8 KB blocks, offset 0x1000 and 8192 bytes give end 0x3000, so blocks 0 and 1 are both
    // marked.
    for (size_t b = offset / blockBytes; b * blockBytes < end; b++)
        MarkBlock(marks[b], base + b * blockBytes, blockBytes);
    return true;
}

inline bool CpuPageOk(int page) { return page >= 0 && page < 8; }
inline bool PpuPageOk(int page) { return page >= 0 && page < 12; }

void MapPrg(int page, int64_t bank) {
    // An invalid page is skipped, not clamped: a 16 KB bank set at page 7 maps only its first
    // half.
    if (!CpuPageOk(page)) return;
    int32_t b = prgRom ? Reduce(bank, prgBanks8K) : -1;
    if (b < 0) {
        cpuPages[page] = blankPrgPage;
        b = 0;
    } else {
        cpuPages[page] = prgRom + static_cast<size_t>(b) * 8192;
    }
    cpuPageTypes[page] = kPagePrgRom;
    cpuPageBanks[page] = b;
    // Clears the mark an earlier SetCpuPage left, since the bank number describes the page again.
    cpuPagePlaced[page] = 0;
}

void MapChrRom(int page, int64_t bank) {
    if (!PpuPageOk(page)) return;
    int32_t b = chrRom ? Reduce(bank, chrBanks1K) : -1;
    if (b < 0) {
        ppuPages[page] = blankChrPage;
        b = 0;
    } else {
        ppuPages[page] = chrRom + static_cast<size_t>(b) * 1024;
    }
    ppuPageTypes[page] = kPageChrRom;
    ppuPageBanks[page] = b;
}

void MapChrRam(int page, int64_t bank) {
    if (!PpuPageOk(page)) return;
    // Masking also wraps negative numbers: -1 becomes 31 and 32 becomes 0.
    int32_t b = static_cast<int32_t>(bank & 31);
    ppuPages[page] = chrRam + b * 1024;
    ppuPageTypes[page] = kPageChrRam;
    ppuPageBanks[page] = b;
    // Four 1 KB banks share a mark: bank 13 belongs to block 3, which starts at byte 12288.
    MarkBlock(chrRamBlockUsed[b >> 2], chrRam + (b >> 2) * 4096, 4096);
}

void MapNameTable(int page, int32_t bank) {
    if (!PpuPageOk(page)) return;
    int32_t b = bank & 3;
    ppuPages[page] = nameTableRam + b * 1024;
    ppuPageTypes[page] = kPageNameTable;
    ppuPageBanks[page] = b;
}

}  // namespace

void ClearMemoryMap() {
    std::memset(ram, 0, sizeof ram);
    std::memset(workRam, 0, sizeof workRam);
    std::memset(diskRam, 0, sizeof diskRam);
    std::memset(expansionRam, 0, sizeof expansionRam);
    std::memset(dummyBank, 0, sizeof dummyBank);
    std::memset(chrRam, 0, sizeof chrRam);
    std::memset(nameTableRam, 0, sizeof nameTableRam);
    std::memset(spriteRam, 0, sizeof spriteRam);
    std::memset(ppuRegs, 0, sizeof ppuRegs);
    std::memset(bgPalette, 0, sizeof bgPalette);
    std::memset(spritePalette, 0, sizeof spritePalette);

    prgRom = nullptr;
    chrRom = nullptr;
    prgBanks8K = prgBanks16K = prgBanks32K = 1;
    chrBanks1K = chrBanks2K = chrBanks4K = chrBanks8K = 1;

    for (int i = 0; i < 8; i++) {
        cpuPages[i] = nullptr;
        cpuPageTypes[i] = 0;
        cpuPageBanks[i] = 0;
        cpuPagePlaced[i] = 0;
    }
    cpuPages[0] = ram;
    cpuPageTypes[0] = kPageRam;
    cpuPages[1] = dummyBank;
    cpuPages[2] = dummyBank;
    cpuPages[3] = workRam;
    cpuPageTypes[3] = kPageRam;

    std::memset(chrRamBlockUsed, 0, sizeof chrRamBlockUsed);
    std::memset(workRamLive, 0, sizeof workRamLive);
    std::memset(diskRamLive, 0, sizeof diskRamLive);
    std::memset(dummyBankLive, 0, sizeof dummyBankLive);
    // Page 3 was set above without SetCpuPage, so its block is marked by hand, after the marks are
    // zeroed and without calling the hook.
    workRamLive[0] = 0xFF;  // page 3
}

int PeekCpuMemory(uint16_t address) {
    if (address < 0x2000) return MemoryMap::ram[address & 0x7FF];
    if (address < 0x6000) return -1;
    const uint8_t* page = MemoryMap::cpuPages[address >> 13];
    // Address $C123 selects page 6, offset $0123.
    return page != nullptr ? page[address & 0x1FFF] : -1;
}

void SetPrgBank8K(int page, int32_t bank) { MapPrg(page, bank); }

void SetPrgBank16K(int page, int32_t bank) {
    // Widened to 64 bits before multiplying, so a huge bank number cannot overflow before it is
    // reduced. Bank 3 becomes 8 KB banks 6 and 7.
    MapPrg(page, 2 * int64_t{bank});
    MapPrg(page + 1, 2 * int64_t{bank} + 1);
}

void SetPrgBank32K(int32_t bank) {
    // With 16 banks of 8 KB, bank -1 asks for -4 to -1, which puts banks 12 to 15 on pages 4 to 7.
    for (int i = 0; i < 4; i++) MapPrg(4 + i, 4 * int64_t{bank} + i);
}

void SetPrgBanks8x4(int32_t b4, int32_t b5, int32_t b6, int32_t b7) {
    MapPrg(4, b4);
    MapPrg(5, b5);
    MapPrg(6, b6);
    MapPrg(7, b7);
}

void SetCpuPage(int page, uint8_t* memory, uint8_t type) {
    if (!CpuPageOk(page)) return;
    cpuPages[page] = memory;
    cpuPageTypes[page] = type;
    cpuPageBanks[page] = 0;
    cpuPagePlaced[page] = 1;
    MarkRamLive(memory, 8192);
}

// Marks are single bytes, so sizeof gives the number of blocks; resizing an array means resizing
// its marks too.
static_assert(sizeof workRamLive * 8192 == sizeof workRam, "a mark per 8 KB of workRam");
static_assert(sizeof diskRamLive * 8192 == sizeof diskRam, "a mark per 8 KB of diskRam");
static_assert(sizeof dummyBankLive * 8192 == sizeof dummyBank, "a mark per 8 KB of dummyBank");
static_assert(sizeof chrRamBlockUsed * 4096 == sizeof chrRam, "a mark per 4 KB of chrRam");

void MarkRamLive(uint8_t* at, size_t bytes) {
    if (!at || !bytes) return;
    // The arrays are separate, so the first one containing the start address ends the search.
    if (MarkBlocksOf(workRam, workRamLive, sizeof workRamLive, 8192, at, bytes)) return;
    if (MarkBlocksOf(diskRam, diskRamLive, sizeof diskRamLive, 8192, at, bytes)) return;
    MarkBlocksOf(dummyBank, dummyBankLive, sizeof dummyBankLive, 8192, at, bytes);
}

void SetChrRomBank1K(int page, int32_t bank) { MapChrRom(page, bank); }

void SetChrRomBank2K(int page, int32_t bank) {
    // Each 1 KB half is reduced separately: bank 5 asks for 10 and 11, which become 2 and 3 when
    // the ROM has 8 banks.
    for (int i = 0; i < 2; i++) MapChrRom(page + i, 2 * int64_t{bank} + i);
}

void SetChrRomBank4K(int page, int32_t bank) {
    for (int i = 0; i < 4; i++) MapChrRom(page + i, 4 * int64_t{bank} + i);
}

void SetChrRomBank8K(int32_t bank) {
    // Covers pattern pages 0 to 7 only; the name-table pages keep their mapping.
    for (int i = 0; i < 8; i++) MapChrRom(i, 8 * int64_t{bank} + i);
}

void SetChrRomBanks1Kx8(int32_t b0, int32_t b1, int32_t b2, int32_t b3, int32_t b4,
                        int32_t b5, int32_t b6, int32_t b7) {
    const int32_t banks[8] = {b0, b1, b2, b3, b4, b5, b6, b7};
    for (int i = 0; i < 8; i++) MapChrRom(i, banks[i]);
}

void SetChrRamBank1K(int page, int32_t bank) { MapChrRam(page, bank); }

void SetChrRamBank2K(int page, int32_t bank) {
    // Bank 16 gives 32 and 33, which the mask turns into banks 0 and 1.
    for (int i = 0; i < 2; i++) MapChrRam(page + i, 2 * int64_t{bank} + i);
}

void SetChrRamBank4K(int page, int32_t bank) {
    for (int i = 0; i < 4; i++) MapChrRam(page + i, 4 * int64_t{bank} + i);
}

void SetChrRamBank8K(int32_t bank) {
    for (int i = 0; i < 8; i++) MapChrRam(i, 8 * int64_t{bank} + i);
}

void SetNameTablePage(int page, int32_t bank) { MapNameTable(page, bank); }

void SetNameTables(int32_t b8, int32_t b9, int32_t b10, int32_t b11) {
    MapNameTable(8, b8);
    MapNameTable(9, b9);
    MapNameTable(10, b10);
    MapNameTable(11, b11);
}

void SetMirroring(int mode) {
    // Each row lists the nameTableRam banks for pages 8 to 11. Mode 1 shows bank 0 at $2000 and
    // $2800, and bank 1 at $2400 and $2C00.
    static const uint8_t kLayouts[5][4] = {
        {0, 0, 1, 1},  // horizontal
        {0, 1, 0, 1},  // vertical
        {0, 1, 2, 3},  // four-screen
        {0, 0, 0, 0},  // single-screen low
        {1, 1, 1, 1},  // single-screen high
    };
    if (mode < 0 || mode > 4) return;
    const uint8_t* l = kLayouts[mode];
    SetNameTables(l[0], l[1], l[2], l[3]);
}
