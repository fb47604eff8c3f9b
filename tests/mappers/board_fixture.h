#pragma once
// A bare machine with a generated cartridge, for board tests.
//
// The image's banks are tagged with their own numbers: every byte of 8 KB
// PRG bank b is b, every byte of 1 KB CHR bank c is c. The image goes through
// the real ROM loader, then the memory map is prepared as a hard reset
// prepares it before the board's Reset (bank counts, CHR 8K bank 0 or
// CHR-RAM, header mirroring, work RAM filled with $FF unless battery-backed),
// the PPU is reset, and the board is created and reset.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/clip_player.h"
#include "core/cpu.h"
#include "core/nes.h"
#include "core/ppu.h"
#include "core/rom.h"
#include "mappers/mapper.h"

namespace board_test {

// Page contents as the readers below report them.
constexpr int kAny = -1000;        // not checked
constexpr int kOther = -1;         // blank page or anything unexpected
constexpr int kWorkRam = 500;      // kWorkRam + k: 8 KB part k of work RAM
constexpr int kChrRam = 1000;      // kChrRam + b: CHR-RAM 1 KB bank b
constexpr int kNameTable = 2000;   // kNameTable + b: name-table RAM bank b

struct ImageSpec {
    int number = 0;
    int prg16k = 2;
    int chr8k = 1;
    uint8_t flags6 = 0;            // header byte 6, low nibble (battery 0x02)
    bool setCrc = false;           // replace the loaded game CRC with `crc`
    uint32_t crc = 0;
};

// Writes an iNES image with tagged banks.
std::vector<uint8_t> MakeImage(const ImageSpec& spec);
// Loads that image through the ROM loader (a temporary file), then applies
// the CRC override. Throws std::runtime_error when it does not load.
std::unique_ptr<ROM> LoadTaggedRom(const ImageSpec& spec);

class BoardMachine {
public:
    // Throws std::runtime_error when the image does not load or no board
    // serves the number.
    explicit BoardMachine(const ImageSpec& spec);
    // Runs board `number` on a ROM loaded before (and kept by the caller),
    // rewriting the ROM's board number.
    BoardMachine(ROM& loaded, int number);
    ~BoardMachine();

    // CPU bus as the machine dispatches it to the board.
    void Write(uint16_t addr, uint8_t data);
    uint8_t Read(uint16_t addr);

    // What CPU page 3..7 (by address) and PPU page 0..11 show.
    int PrgAt(uint16_t cpuAddr) const;
    int ChrAt(int ppuPage) const;
    uint8_t PatternByte(uint16_t ppuAddr) const;
    // SetMirroring mode the name-table pages show, or kOther.
    int Mirroring() const;

    NES nes{NES::Bare{}};
    PPU ppu{&nes};
    // Never run; boards raise and clear their IRQ lines on it.
    CPU cpu{&nes};
    std::unique_ptr<ROM> ownRom;
    ROM* rom = nullptr;
    std::unique_ptr<Mapper> board;

private:
    void Start();
};

// Records clip calls, installed for the lifetime of the object.
class RecordingClips : public ClipPlayer {
public:
    RecordingClips() { SetClipPlayer(this); }
    ~RecordingClips() override { SetClipPlayer(nullptr); }
    int PlayClip(int slot) override { calls.push_back(slot); return 1; }
    int LoopClip(int slot) override { calls.push_back(1000 + slot); return 1; }
    int StopClip(int slot) override { calls.push_back(2000 + slot); return 1; }
    void StopAllClips() override { calls.push_back(kStopAll); }

    static constexpr int kStopAll = -1;
    std::vector<int> calls;
};

}  // namespace board_test
