#pragma once
// The process-wide emulated memory: the arrays behind the console and the
// cartridge, and the CPU and PPU page tables that point into them or into the
// ROM image. One instance per process, shared by every machine; building a
// machine clears it.
//
// Access rule for the hot paths: the CPU reads address a as
// MemoryMap::cpuPages[a >> 13][a & 0x1FFF], the PPU reads pattern and
// name-table address a as MemoryMap::ppuPages[a >> 10][a & 0x3FF]. A bank
// switch is one pointer store.

#include <cstddef>
#include <cstdint>

namespace MemoryMap {

// CPU page types.
constexpr uint8_t kPagePrgRom = 0x00;
constexpr uint8_t kPageRam = 0xFF;
// PPU page types.
constexpr uint8_t kPageChrRom = 0x00;
constexpr uint8_t kPageChrRam = 0x01;
constexpr uint8_t kPageNameTable = 0x80;

// Page n covers CPU addresses n*$2000..n*$2000+$1FFF.
extern uint8_t* cpuPages[8];
extern uint8_t cpuPageTypes[8];
extern int32_t cpuPageBanks[8];
// 1 where a board put the page with SetCpuPage (the disk BIOS, RAM, a ROM
// part) rather than with a PRG setter: a save state's PRG bank number says
// nothing about such a page.
extern uint8_t cpuPagePlaced[8];

// Pages 0-7: pattern memory $0000-$1FFF; pages 8-11: name tables $2000-$2FFF.
extern uint8_t* ppuPages[12];
extern uint8_t ppuPageTypes[12];
extern int32_t ppuPageBanks[12];
// Entry b is 0xFF once a bank of 4 KB block b of chrRam has been mapped.
extern uint8_t chrRamBlockUsed[8];
// The same for the 8 KB blocks of workRam, diskRam and dummyBank: set when a
// CPU page shows the block or a board says it writes there (MarkRamLive).
// Frames change no other block of these arrays, so run-ahead copies only the
// marked ones.
extern uint8_t workRamLive[16];
extern uint8_t diskRamLive[5];
extern uint8_t dummyBankLive[1];
// Called with a block of chrRam, workRam, diskRam or dummyBank, still as it
// was, just before the block is first marked; null when nobody asks. Frames
// run ahead set it, so that a block they map for the first time comes back.
extern void (*firstLiveHook)(uint8_t* block, size_t bytes);

// $2000 control, $2001 mask, $2002 status, $2003 sprite address.
extern uint8_t ppuRegs[4];
extern uint8_t ppuToggle;
extern uint8_t ppuReadBuffer;
extern uint16_t loopyT;
extern uint16_t loopyV;
extern uint16_t loopyX;

constexpr size_t kCpuRamBytes = 2048;
extern uint8_t ram[8192];          // the CPU sees the first 2 KB, mirrored
extern uint8_t workRam[131072];
extern uint8_t diskRam[40960];
extern uint8_t dummyBank[8192];
extern uint8_t expansionRam[32768];
extern uint8_t chrRam[32768];      // 32 banks of 1 KB
extern uint8_t nameTableRam[4096]; // 4 banks of 1 KB
extern uint8_t spriteRam[256];
extern uint8_t bgPalette[16];
extern uint8_t spritePalette[16];

extern uint8_t* prgRom;  // PRG bank n (8 KB) starts n*8192 bytes in
extern uint8_t* chrRom;  // CHR bank n (1 KB) starts n*1024 bytes in

extern int32_t prgBanks8K, prgBanks16K, prgBanks32K;
extern int32_t chrBanks1K, chrBanks2K, chrBanks4K, chrBanks8K;

}  // namespace MemoryMap

// Puts the whole map into its initial state: arrays zeroed, ROM bases null,
// counts 1, CPU page 0 = RAM, pages 1-2 = dummyBank, page 3 = workRam,
// pages 4-7 null until the board maps PRG.
void ClearMemoryMap();

// The byte at a CPU address as memory holds it, read without touching the
// bus: RAM (mirrored) below $2000, the mapped page from $6000; -1 for the
// register range $2000-$5FFF (a read there can change the machine) and for
// a page that maps nothing.
int PeekCpuMemory(uint16_t address);

// PRG setters reduce each 8 KB page's bank by MemoryMap::prgBanks8K
// (remainder; negative numbers wrap to the top). With no PRG loaded they map
// a blank page instead.
void SetPrgBank8K(int page, int32_t bank);
void SetPrgBank16K(int page, int32_t bank);
void SetPrgBank32K(int32_t bank);
void SetPrgBanks8x4(int32_t b4, int32_t b5, int32_t b6, int32_t b7);
// `memory` must address 8192 bytes; the bank number becomes 0. Marks the
// memory live (MarkRamLive).
void SetCpuPage(int page, uint8_t* memory, uint8_t type);
// Marks the blocks of workRam, diskRam or dummyBank under the `bytes` bytes
// at `at` as live; other memory is left alone. Boards that write one of
// these arrays without a CPU page showing it call this on reset.
void MarkRamLive(uint8_t* at, size_t bytes);

// CHR-ROM setters reduce each 1 KB page's bank by MemoryMap::chrBanks1K.
// With no CHR-ROM they map a blank read-only page.
void SetChrRomBank1K(int page, int32_t bank);  // page 0-11
void SetChrRomBank2K(int page, int32_t bank);
void SetChrRomBank4K(int page, int32_t bank);
void SetChrRomBank8K(int32_t bank);
void SetChrRomBanks1Kx8(int32_t b0, int32_t b1, int32_t b2, int32_t b3, int32_t b4,
                        int32_t b5, int32_t b6, int32_t b7);

// CHR-RAM setters mask the bank to 32 banks of 1 KB.
void SetChrRamBank1K(int page, int32_t bank);
void SetChrRamBank2K(int page, int32_t bank);
void SetChrRamBank4K(int page, int32_t bank);
void SetChrRamBank8K(int32_t bank);

// Name tables: banks masked to 4 banks of 1 KB.
void SetNameTablePage(int page, int32_t bank);  // page 8-11
void SetNameTables(int32_t b8, int32_t b9, int32_t b10, int32_t b11);

enum Mirroring : int {
    kMirrorHorizontal = 0,
    kMirrorVertical = 1,
    kMirrorFourScreen = 2,
    kMirrorSingleLow = 3,
    kMirrorSingleHigh = 4,
};
// Any other mode changes nothing.
void SetMirroring(int mode);
