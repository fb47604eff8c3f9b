/*
 * Checks how bank numbers turn into entries of the CPU and PPU page tables, which are globals that
 * outlive a test. A CPU page covers 8 KB and a PPU page 1 KB; both have a pointer, a type and a
 * bank number. The tests start from ClearMemoryMap, called directly or through
 * TaggedImage::Install, then call setters and compare the tables with banks worked out by hand.
 * Further tests follow the marks that record which RAM blocks came into use, the hook called at a
 * first mark, and the memory peek, which reads through the same CPU pages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory_map.h"

namespace {

using namespace MemoryMap;

// A ROM image whose every 1 KB block starts with its own block number, so a
// page shows which bank it maps.
struct TaggedImage {
    // The page tables point straight into these vectors, so an image must stay alive and keep its
    // size while its pages are being checked.
    std::vector<uint8_t> prg, chr;
    TaggedImage(int prg8K, int chr1K) : prg(static_cast<size_t>(prg8K) * 8192), chr(static_cast<size_t>(chr1K) * 1024) {
        // PRG is tagged once per 8 KB bank, not per 1 KB: bank 3 has its tag at offset 24576 and
        // zeros after it. A tag is one byte, so banks stay distinct only up to 256.
        for (int b = 0; b < prg8K; b++) prg[static_cast<size_t>(b) * 8192] = static_cast<uint8_t>(b);
        for (int b = 0; b < chr1K; b++) chr[static_cast<size_t>(b) * 1024] = static_cast<uint8_t>(b);
    }
    // The clear has to come first, because it resets the ROM pointers to null and the bank counts
    // to 1. Only the 8 KB PRG count and the 1 KB CHR count are set afterwards; the counts for
    // larger banks keep the 1 from the clear.
    void Install() {
        ClearMemoryMap();
        // An empty vector's data() need not be null, so an absent ROM is made null explicitly. Its
        // count below then becomes 0, the case that SettersWithNoBanksMapABlankPage relies on.
        prgRom = prg.empty() ? nullptr : prg.data();
        chrRom = chr.empty() ? nullptr : chr.data();
        prgBanks8K = static_cast<int32_t>(prg.size() / 8192);
        chrBanks1K = static_cast<int32_t>(chr.size() / 1024);
    }
};

// Checks that each PRG page 4-7 maps the wanted bank (-1: not checked).
void ExpectPrg(const TaggedImage& img, const int (&want)[4]) {
    // Wanted banks are in 8 KB units whatever setter was used, so a 16 KB or 32 KB bank shows up
    // as two or four consecutive numbers before they are reduced.
    for (int i = 0; i < 4; i++) {
        if (want[i] < 0) continue;
        SCOPED_TRACE("page " + std::to_string(4 + i));
        EXPECT_EQ(cpuPageBanks[4 + i], want[i]);
        EXPECT_EQ(cpuPages[4 + i], img.prg.data() + want[i] * 8192);
        EXPECT_EQ(cpuPageTypes[4 + i], kPagePrgRom);
    }
}

// The first clear gives a known start, the writes then disturb arrays, counts and a page, and the
// second clear is the one under test.
TEST(MemoryMap, ClearPutsTheMapInItsInitialState) {
    ClearMemoryMap();
    ram[5] = 1;
    // Offset 100000 lies in the thirteenth 8 KB block, so a clear that reached only the first
    // blocks would be caught.
    workRam[100000] = 2;
    chrRam[300] = 3;
    ppuRegs[1] = 4;
    bgPalette[3] = 5;
    chrRamBlockUsed[2] = 0xFF;
    prgBanks8K = 7;
    chrBanks4K = 0;
    // Gives page 5 an entry, so that the null check below shows a mapping being undone and not
    // just one that was never made.
    SetPrgBank8K(5, 0);
    ClearMemoryMap();

    EXPECT_EQ(ram[5], 0);
    EXPECT_EQ(workRam[100000], 0);
    EXPECT_EQ(chrRam[300], 0);
    EXPECT_EQ(ppuRegs[1], 0);
    EXPECT_EQ(bgPalette[3], 0);
    EXPECT_EQ(chrRamBlockUsed[2], 0);
    EXPECT_EQ(prgRom, nullptr);
    EXPECT_EQ(chrRom, nullptr);
    for (int32_t count : {prgBanks8K, prgBanks16K, prgBanks32K, chrBanks1K, chrBanks2K, chrBanks4K, chrBanks8K})
        EXPECT_EQ(count, 1);

    // Pages 1 and 2 span $2000-$5FFF, where the registers are. They point at the spare bank
    // instead of null, although PeekCpuMemory answers -1 for the register addresses there.
    const struct { uint8_t* mem; uint8_t type; } want[4] = {
        {ram, kPageRam}, {dummyBank, kPagePrgRom}, {dummyBank, kPagePrgRom}, {workRam, kPageRam}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(cpuPages[i], want[i].mem) << i;
        EXPECT_EQ(cpuPageTypes[i], want[i].type) << i;
        EXPECT_EQ(cpuPageBanks[i], 0) << i;
    }
    // PRG stays unmapped until the board's reset maps it.
    for (int i = 4; i < 8; i++) {
        EXPECT_EQ(cpuPages[i], nullptr) << i;
        EXPECT_EQ(cpuPageTypes[i], 0) << i;
        EXPECT_EQ(cpuPageBanks[i], 0) << i;
    }
}

// The bank number is scaled to 8 KB units first and each page is then reduced on its own. With 3
// banks, 16 KB bank 2 means 8 KB banks 4 and 5, which give 1 and 2; reducing the 16 KB number
// first would give another result.
TEST(MemoryMap, PrgSettersReduceEachPageByTheBankCount) {
    struct Case {
        const char* what;
        int prg8K;
        void (*call)();
        int want[4];  // banks at pages 4-7, -1 = not touched
    };
    // The last two rows need 64-bit products. 4 * INT32_MAX is 8589934588, so modulo 5 the pages
    // get 3, 4, 0, 1, where a product wrapped to 32 bits would be -4 and start at 1. 2 * INT32_MIN
    // modulo 3 gives 2 and then 0, once the negative remainder is lifted into range.
    const Case cases[] = {
        {"8K page 7 bank 7 of 3", 3, [] { SetPrgBank8K(7, 7); }, {-1, -1, -1, 1}},
        {"32K bank 0 of 16 KB", 2, [] { SetPrgBank32K(0); }, {0, 1, 0, 1}},
        {"16K page 4 bank 2 of 3", 3, [] { SetPrgBank16K(4, 2); }, {1, 2, -1, -1}},
        {"16K page 6 bank 1 of 8", 8, [] { SetPrgBank16K(6, 1); }, {-1, -1, 2, 3}},
        {"32K bank 3 of 8", 8, [] { SetPrgBank32K(3); }, {4, 5, 6, 7}},
        {"8x4 raw numbers of 4", 4, [] { SetPrgBanks8x4(0, 5, 10, 15); }, {0, 1, 2, 3}},
        // Boards compute count - 2 and the like from a count that may be small.
        {"8K bank -1 of 3", 3, [] { SetPrgBank8K(6, -1); }, {-1, -1, 2, -1}},
        {"16K bank -1 of 3", 3, [] { SetPrgBank16K(4, -1); }, {1, 2, -1, -1}},
        {"8x4 negatives of 2", 2, [] { SetPrgBanks8x4(-4, -3, -2, -1); }, {0, 1, 0, 1}},
        {"32K huge bank of 5", 5, [] { SetPrgBank32K(INT32_MAX); }, {(int)((4LL * INT32_MAX) % 5), (int)((4LL * INT32_MAX + 1) % 5), (int)((4LL * INT32_MAX + 2) % 5), (int)((4LL * INT32_MAX + 3) % 5)}},
        {"16K most negative bank of 3", 3, [] { SetPrgBank16K(4, INT32_MIN); }, {(int)(((2LL * INT32_MIN) % 3 + 3) % 3), (int)(((2LL * INT32_MIN + 1) % 3 + 3) % 3), -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TaggedImage img(c.prg8K, 8);
        img.Install();
        c.call();
        ExpectPrg(img, c.want);
    }
}

// With 24 banks a bit mask cannot stand in for the modulo. 8 KB bank 5 covers 40-47 and wraps to
// 16-23; 2 KB bank -1 covers -2 and -1 and wraps to 22 and 23; 1 KB bank -25 becomes 23.
TEST(MemoryMap, ChrRomSettersReduceEachPageByTheBankCount) {
    struct Case {
        const char* what;
        void (*call)();
        int firstPage;
        std::vector<int> want;
    };
    // 24 banks of 1 KB: 24 KB of CHR, not a power of two.
    const Case cases[] = {
        {"8K bank 1", [] { SetChrRomBank8K(1); }, 0, {8, 9, 10, 11, 12, 13, 14, 15}},
        {"8K bank 5 wraps", [] { SetChrRomBank8K(5); }, 0, {16, 17, 18, 19, 20, 21, 22, 23}},
        {"4K page 4 bank 7", [] { SetChrRomBank4K(4, 7); }, 4, {4, 5, 6, 7}},
        {"2K page 2 bank -1", [] { SetChrRomBank2K(2, -1); }, 2, {22, 23}},
        {"1K in a name-table slot", [] { SetChrRomBank1K(10, 25); }, 10, {1}},
        {"1Kx8 raw numbers", [] { SetChrRomBanks1Kx8(0, 24, 49, -1, 3, 100, 7, -25); }, 0, {0, 0, 1, 23, 3, 4, 7, 23}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TaggedImage img(2, 24);
        img.Install();
        c.call();
        // Only the pages a setter should fill are compared, counted from firstPage. Page 10 is a
        // name-table slot, which shows that CHR-ROM can be mapped there as well.
        for (size_t i = 0; i < c.want.size(); i++) {
            int page = c.firstPage + static_cast<int>(i);
            EXPECT_EQ(ppuPageBanks[page], c.want[i]) << "page " << page;
            EXPECT_EQ(ppuPages[page], img.chr.data() + c.want[i] * 1024) << "page " << page;
            EXPECT_EQ(ppuPageTypes[page], kPageChrRom) << "page " << page;
        }
    }
}

// CHR-RAM is 32 banks of 1 KB, so here a mask is enough: 33 becomes 1, and 4 KB bank -1 covers -4
// to -1, which become 28-31. Usage is kept per 4 KB block, so those four banks mark block 7 alone.
TEST(MemoryMap, ChrRamSettersMaskToThirtyTwoBanksAndMarkBlocks) {
    struct Case {
        const char* what;
        void (*call)();
        int firstPage;
        std::vector<int> want;
        std::vector<int> blocksUsed;
    };
    const Case cases[] = {
        {"1K page 0 bank 33", [] { SetChrRamBank1K(0, 33); }, 0, {1}, {0}},
        {"2K page 6 bank 15", [] { SetChrRamBank2K(6, 15); }, 6, {30, 31}, {7}},
        {"4K page 4 bank -1", [] { SetChrRamBank4K(4, -1); }, 4, {28, 29, 30, 31}, {7}},
        {"8K bank 3", [] { SetChrRamBank8K(3); }, 0, {24, 25, 26, 27, 28, 29, 30, 31}, {6, 7}},
        {"8K bank 4 wraps to 0", [] { SetChrRamBank8K(4); }, 0, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearMemoryMap();
        c.call();
        for (size_t i = 0; i < c.want.size(); i++) {
            int page = c.firstPage + static_cast<int>(i);
            EXPECT_EQ(ppuPageBanks[page], c.want[i]) << "page " << page;
            EXPECT_EQ(ppuPages[page], chrRam + c.want[i] * 1024) << "page " << page;
            EXPECT_EQ(ppuPageTypes[page], kPageChrRam) << "page " << page;
        }
        // Goes through all eight blocks, so a mark on a block that was not mapped fails just like
        // a missing one. A set mark is 0xFF, not 1.
        for (int b = 0; b < 8; b++) {
            bool used = std::find(c.blocksUsed.begin(), c.blocksUsed.end(), b) != c.blocksUsed.end();
            EXPECT_EQ(chrRamBlockUsed[b], used ? 0xFF : 0) << "block " << b;
        }
    }
}

// The PPU's $2007 write stores only into pattern pages of the CHR-RAM type;
// what the setters leave behind decides where such a write lands.
TEST(MemoryMap, PatternPageTypesDecideWhetherAWriteLands) {
    TaggedImage img(2, 8);
    img.Install();
    SetChrRomBank1K(0, 3);
    SetChrRamBank1K(1, 5);
    EXPECT_EQ(ppuPageTypes[0], kPageChrRom);
    EXPECT_EQ(ppuPageTypes[1], kPageChrRam);
    // No write is made; the test pins the address one would reach. PPU address $0410 is page 1,
    // offset $10, and with bank 5 there it falls on chrRam offset 0x1410.
    EXPECT_EQ(ppuPages[1] + 0x10, chrRam + 5 * 1024 + 0x10);
}

TEST(MemoryMap, MirroringModesAndUnknownModes) {
    struct Case {
        int mode;
        int want[4];  // banks of pages 8-11
    };
    const Case cases[] = {
        {kMirrorHorizontal, {0, 0, 1, 1}}, {kMirrorVertical, {0, 1, 0, 1}},
        {kMirrorFourScreen, {0, 1, 2, 3}}, {kMirrorSingleLow, {0, 0, 0, 0}},
        {kMirrorSingleHigh, {1, 1, 1, 1}},
        // Unknown modes leave the pages as they were (set below to 3,2,1,0).
        {5, {3, 2, 1, 0}}, {-1, {3, 2, 1, 0}}, {255, {3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ClearMemoryMap();
        // The order 3,2,1,0 matches none of the known modes, so a mode that is ignored can be told
        // from one that was applied.
        SetNameTables(3, 2, 1, 0);
        SetMirroring(c.mode);
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(ppuPageBanks[8 + i], c.want[i]);
            EXPECT_EQ(ppuPages[8 + i], nameTableRam + c.want[i] * 1024);
            EXPECT_EQ(ppuPageTypes[8 + i], kPageNameTable);
        }
    }
}

TEST(MemoryMap, NameTableBanksAreMaskedToFour) {
    ClearMemoryMap();
    SetNameTablePage(9, 6);
    SetNameTables(4, -1, 9, 3);
    // The low two bits count: 4 becomes 0, -1 becomes 3, 9 becomes 1, and 3 stays.
    const int want[4] = {0, 3, 1, 3};
    for (int i = 0; i < 4; i++) EXPECT_EQ(ppuPageBanks[8 + i], want[i]) << i;
}

TEST(MemoryMap, SetCpuPageStoresPointerTypeAndBankZero) {
    ClearMemoryMap();
    TaggedImage img(4, 8);
    img.Install();
    // Leaves bank number 3 at page 6, so the zero expected below proves that SetCpuPage resets it
    // and does not merely leave it alone.
    SetPrgBank8K(6, 3);
    SetCpuPage(6, workRam + 8192, 0x42);
    EXPECT_EQ(cpuPages[6], workRam + 8192);
    EXPECT_EQ(cpuPageTypes[6], 0x42);
    EXPECT_EQ(cpuPageBanks[6], 0);
}

// The live marks of the RAM arrays: which 8 KB blocks a mark of (at, bytes)
// sets; other memory sets none. Page 3's block 0 of workRam is live from the
// start.
TEST(MemoryMap, MarkRamLiveMarksTheBlocksUnderTheBytes) {
    // One byte per 8 KB block: 128 KB of work RAM, 40 KB of disk RAM and the single spare bank.
    struct Marks {
        uint8_t work[16], disk[5], dummy[1];
    };
    auto marksNow = [] {
        Marks m;
        std::memcpy(m.work, workRamLive, 16);
        std::memcpy(m.disk, diskRamLive, 5);
        std::memcpy(m.dummy, dummyBankLive, 1);
        return m;
    };
    // Marks follow the blocks that the range touches, clipped to its array. Start 8000 within
    // block 2 plus 400 bytes passes 8192, so blocks 2 and 3 are marked; 100000 bytes from block 15
    // mark only that one. A length of 0 or a null pointer marks nothing.
    const struct Case {
        const char* name;
        uint8_t* at;
        size_t bytes;
        std::vector<int> work, disk, dummy;  // blocks marked besides workRam 0
    } cases[] = {
        {"one block", workRam + 3 * 8192, 8192, {3}, {}, {}},
        {"inside a block", workRam + 5 * 8192 + 100, 4, {5}, {}, {}},
        {"across two blocks", workRam + 2 * 8192 + 8000, 400, {2, 3}, {}, {}},
        {"past the end", workRam + 15 * 8192 + 10, 100000, {15}, {}, {}},
        {"last byte", workRam + sizeof workRam - 1, 1, {15}, {}, {}},
        {"disk RAM", diskRam + 4 * 8192, 8192, {}, {4}, {}},
        {"disk RAM from the start", diskRam, 0x8000, {}, {0, 1, 2, 3}, {}},
        {"spare bank", dummyBank + 0x1800, 4, {}, {}, {0}},
        {"nothing", workRam + 8192, 0, {}, {}, {}},
        {"CPU RAM", ram, 2048, {}, {}, {}},
        {"expansion RAM", expansionRam, 8192, {}, {}, {}},
        {"CHR-RAM", chrRam, 8192, {}, {}, {}},
        {"null", nullptr, 8192, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearMemoryMap();
        MarkRamLive(c.at, c.bytes);
        Marks want = {};
        // The clear itself maps workRam at page 3, so this mark is present even in the cases that
        // expect none of their own.
        want.work[0] = 0xFF;
        for (int b : c.work) want.work[b] = 0xFF;
        for (int b : c.disk) want.disk[b] = 0xFF;
        for (int b : c.dummy) want.dummy[b] = 0xFF;
        const Marks got = marksNow();
        // Whole arrays are compared, so a mark that spills into a neighbouring block or another
        // RAM array fails too.
        EXPECT_EQ(0, std::memcmp(got.work, want.work, sizeof want.work));
        EXPECT_EQ(0, std::memcmp(got.disk, want.disk, sizeof want.disk));
        EXPECT_EQ(got.dummy[0], want.dummy[0]);
    }
}

// A page shown with SetCpuPage is live whatever its type; the hook sees each
// block once, before its mark, as it then was.
TEST(MemoryMap, FirstMarkOfABlockCallsTheHookOnce) {
    // Static, so that the hook's lambda can reach it without a capture. It keeps its contents if
    // the test is repeated in one process, hence the clear.
    static std::vector<std::pair<uint8_t*, std::vector<uint8_t>>> seen;
    seen.clear();
    ClearMemoryMap();
    // Direct stores do not mark a block. These bytes are in place before the first mark, so the
    // hook must see them.
    workRam[2 * 8192] = 0x12;
    chrRam[3 * 4096 + 1] = 0x34;
    firstLiveHook = [](uint8_t* block, size_t bytes) {
        // Copies the bytes at the time of the call; a stored pointer would show only what the
        // block holds later.
        seen.emplace_back(block, std::vector<uint8_t>(block, block + bytes));
    };
    SetCpuPage(4, workRam + 2 * 8192, kPagePrgRom);
    SetCpuPage(5, workRam + 2 * 8192, kPageRam);  // marked already
    SetCpuPage(3, workRam, kPageRam);             // live from the start
    // 1 KB bank 13 lies in 4 KB block 13 / 4 = 3. The hook gets that whole block, from bank 12 on,
    // not just the bank mapped.
    SetChrRamBank1K(0, 13);                       // 4 KB block 3
    SetChrRamBank4K(4, 3);                        // the same block
    SetCpuPage(6, dummyBank, kPageRam);
    firstLiveHook = nullptr;
    SetCpuPage(7, diskRam, kPageRam);  // no hook: marked only

    // An assertion, since the lines below index three entries: work RAM block 2, CHR-RAM block 3
    // and the spare bank, in the order they were first shown.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, workRam + 2 * 8192);
    EXPECT_EQ(seen[0].second.size(), 8192u);
    EXPECT_EQ(seen[0].second[0], 0x12);
    EXPECT_EQ(seen[1].first, chrRam + 3 * 4096);
    EXPECT_EQ(seen[1].second.size(), 4096u);
    EXPECT_EQ(seen[1].second[1], 0x34);
    EXPECT_EQ(seen[2].first, dummyBank);
    EXPECT_EQ(workRamLive[2], 0xFF);
    EXPECT_EQ(chrRamBlockUsed[3], 0xFF);
    EXPECT_EQ(dummyBankLive[0], 0xFF);
    EXPECT_EQ(diskRamLive[0], 0xFF);
    EXPECT_EQ(diskRamLive[1], 0);
}

// Images without CHR-ROM, with no PRG yet, or with a zero count: the setters
// map a readable blank page instead of dividing by zero or pointing into
// nothing.
TEST(MemoryMap, SettersWithNoBanksMapABlankPage) {
    struct Case {
        const char* what;
        int prg8K, chr1K;
        bool nullRoms;
    };
    const Case cases[] = {
        {"no CHR-ROM", 2, 0, false},
        {"zero PRG count", 0, 0, false},
        {"counts 1 but nothing loaded (after the clear)", 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TaggedImage img(c.prg8K, c.chr1K);
        img.Install();
        // The image of this case is not empty, so Install sets real pointers. They are taken away
        // here while the counts stay 1, so a check for a zero count alone would not catch it.
        if (c.nullRoms) {
            prgRom = nullptr;
            chrRom = nullptr;
            prgBanks8K = chrBanks1K = 1;
        }
        if (c.prg8K == 0) {
            SetPrgBank32K(5);
            SetPrgBank16K(4, -3);
            SetPrgBanks8x4(-1, 0, 1, 2);
            SetPrgBank8K(7, -1);
            for (int i = 4; i < 8; i++) {
                // Stops the test before the loop below would read through a null pointer.
                ASSERT_NE(cpuPages[i], nullptr);
                EXPECT_EQ(cpuPageTypes[i], kPagePrgRom);
                EXPECT_EQ(cpuPageBanks[i], 0);
                unsigned sum = 0;
                for (int j = 0; j < 8192; j++) sum += cpuPages[i][j];  // whole page readable
                EXPECT_EQ(sum, 0u);
            }
        }
        if (c.chr1K == 0 || c.nullRoms) {
            SetChrRomBank8K(0);
            SetChrRomBank4K(4, -3);
            SetChrRomBank2K(2, 7);
            SetChrRomBank1K(11, -1);
            SetChrRomBanks1Kx8(-1, 0, 1, 2, 3, 4, 5, 6);
            // The pages that the calls above fill. Pages 8-10 are left out because no setter here
            // touches them.
            for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 11}) {
                ASSERT_NE(ppuPages[i], nullptr);
                EXPECT_EQ(ppuPageTypes[i], kPageChrRom);
                unsigned sum = 0;
                for (int j = 0; j < 1024; j++) sum += ppuPages[i][j];
                EXPECT_EQ(sum, 0u);
            }
        }
    }
}

// A multi-page setter whose last page lies past the table fills only the
// pages that exist.
TEST(MemoryMap, PageIndicesOutsideTheTablesAreIgnored) {
    TaggedImage img(8, 32);
    img.Install();
    uint8_t* ppuBefore[12];
    // Taken after Install, whose clear resets the table; the last loop compares pages 0-9 with
    // this copy.
    std::memcpy(ppuBefore, ppuPages, sizeof ppuPages);

    // 16 KB bank 1 is 8 KB banks 2 and 3. Page 7 takes bank 2, and bank 3 would go to page 8,
    // which does not exist.
    SetPrgBank16K(7, 1);
    EXPECT_EQ(cpuPageBanks[7], 2);
    SetPrgBank8K(8, 1);
    SetPrgBank8K(-1, 1);
    SetCpuPage(9, workRam, kPageRam);
    // Four pages from 10 on: 10 and 11 get banks 0 and 1, and the other two fall past the
    // twelve-page table.
    SetChrRomBank4K(10, 0);
    EXPECT_EQ(ppuPageBanks[10], 0);
    EXPECT_EQ(ppuPageBanks[11], 1);
    SetChrRamBank2K(11, 0);
    EXPECT_EQ(ppuPageTypes[11], kPageChrRam);
    SetChrRomBank1K(12, 0);
    SetChrRamBank1K(-2, 0);
    SetNameTablePage(12, 0);
    for (int i = 0; i < 10; i++) EXPECT_EQ(ppuPages[i], ppuBefore[i]) << i;
}

// The memory peek of the tools reads what memory holds and never a register.
TEST(MemoryMap, PeekReadsMemoryWithoutTheRegisters) {
    TaggedImage img(4, 8);
    img.Install();
    SetPrgBank32K(0);
    // The CPU sees 2 KB of RAM repeated up to $1FFF, so $0840 and $1840 both reduce to 0x040. The
    // array itself is larger: $0800 must read ram[0], which is 0, and not the 0xEE stored at
    // 0x800.
    ram[0x040] = 0x16;
    ram[0x7FF] = 0x7F;
    ram[0x800] = 0xEE;  // past the 2 KB the CPU sees
    workRam[0x0123] = 0x5A;
    struct Case {
        uint16_t address;
        int value;
    } cases[] = {
        {0x0040, 0x16}, {0x0840, 0x16}, {0x1840, 0x16},  // RAM and its mirrors
        {0x07FF, 0x7F}, {0x0800, 0x00}, {0x1FFF, 0x7F},
        {0x2002, -1},   {0x3FFF, -1},   {0x4015, -1},   {0x4016, -1}, {0x5FFF, -1},
        {0x6123, 0x5A},                                  // work RAM
        {0x8000, 0},    {0xA000, 1},    {0xC000, 2},    {0xE000, 3},  // PRG banks by their tags
    };
    // -1 means there is no memory to read, which a byte value cannot express. On the console,
    // reading $2002 or $4016 changes the state of the PPU or a controller, so a peek must not
    // reach them.
    for (const Case& c : cases) EXPECT_EQ(PeekCpuMemory(c.address), c.value) << std::hex << c.address;
    // A page that maps nothing.
    cpuPages[5] = nullptr;
    // $A000 / 0x2000 is page 5, the page just emptied; a null page gives the same -1 as a
    // register.
    EXPECT_EQ(PeekCpuMemory(0xA000), -1);
}

}  // namespace
