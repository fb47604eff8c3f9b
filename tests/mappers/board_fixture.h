#pragma once
// A bare machine with a generated cartridge, for board tests.
//
// The image's banks are tagged with their own numbers: every byte of 8 KB
// PRG bank b is b, every byte of 1 KB CHR bank c is c (both modulo 256; the
// page readers below report the whole bank number). The image goes through
// the real ROM loader, then the memory map is prepared as a hard reset
// prepares it before the board's Reset (bank counts, CHR 8K bank 0 or
// CHR-RAM, header mirroring, work RAM filled with $FF unless battery-backed),
// the PPU is reset, and the board is created and reset.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/apu.h"
#include "core/apu_interface.h"
#include "core/clip_player.h"
#include "core/cpu.h"
#include "core/nes.h"
#include "core/ppu.h"
#include "core/rom.h"
#include "mappers/mapper.h"
#include "tests/mappers/disk_image.h"

namespace board_test {

// Page contents as the readers below report them.
constexpr int kAny = -1000;        // not checked
constexpr int kOther = -1;         // blank page or anything unexpected
constexpr int kWorkRam = 500;      // kWorkRam + k: 8 KB part k of work RAM
constexpr int kChrRam = 1000;      // kChrRam + b: CHR-RAM 1 KB bank b
constexpr int kNameTable = 2000;   // kNameTable + b: name-table RAM bank b
constexpr int kDiskRam = 3000;     // kDiskRam + k: 8 KB part k of the disk RAM
constexpr int kDiskBios = 4000;    // the disk BIOS

struct ImageSpec {
    int number = 0;
    int prg16k = 2;
    int chr8k = 1;
    uint8_t flags6 = 0;            // header byte 6, low nibble (battery 0x02)
    bool setCrc = false;           // replace the loaded game CRC with `crc`
    uint32_t crc = 0;
    int diskSides = 0;             // board 20: a disk image of this many sides
};

// Writes an iNES image with tagged banks, or for board 20 a disk image whose
// side s holds one file of four bytes, each the side number s.
std::vector<uint8_t> MakeImage(const ImageSpec& spec);
// Loads that image through the ROM loader (a temporary file), then applies
// the CRC override. Throws std::runtime_error when it does not load.
std::unique_ptr<ROM> LoadTaggedRom(const ImageSpec& spec);

// The BIOS the disk images load with: every byte is kBiosTag.
constexpr uint8_t kBiosTag = 0xB1;
// Loads a disk image through the ROM loader, with that BIOS in the program
// folder while it loads. Throws std::runtime_error when it does not load.
std::unique_ptr<ROM> LoadDiskRom(const std::vector<uint8_t>& image);
// A sound chip that only records the register writes and reads the sound
// unit hands it.
class RecordingChip final : public APU_INTERFACE {
public:
    struct Access {
        uint8_t chip;   // ApuChipBit of the slot
        bool read;
        uint16_t addr;
        uint8_t data;
        bool operator==(const Access& o) const {
            return chip == o.chip && read == o.read && addr == o.addr && data == o.data;
        }
    };

    RecordingChip(uint8_t chipBit, std::vector<Access>* log) : bit(chipBit), accesses(log) {}
    void ResetChip(float, int) override {}
    void ConfigureRate(float, int) override {}
    void WriteRegister(uint16_t addr, uint8_t data) override {
        accesses->push_back({bit, false, addr, data});
    }
    int RenderChannel(int) override { return 0; }
    uint8_t ReadRegister(uint16_t addr) override {
        accesses->push_back({bit, true, addr, 0});
        return 0;
    }
    int ChannelHz(int) override { return 0; }
    int StateBytes() override { return 0; }
    void SaveState(uint8_t*) override {}
    void LoadState(const uint8_t*) override {}

private:
    uint8_t bit;
    std::vector<Access>* accesses;
};
using SoundAccess = RecordingChip::Access;

class BoardMachine {
public:
    // Throws std::runtime_error when the image does not load or no board
    // serves the number. Images are loaded once per program and shared.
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
    // The sound-register writes (and the replayed $4800 reads) that reached
    // the selected expansion chips since the last call, in order.
    std::vector<SoundAccess> TakeSoundAccesses();

    NES nes{NES::Bare{}};
    PPU ppu{&nes};
    // Never run; boards raise and clear their IRQ lines on it.
    CPU cpu{&nes};
    // Expansion chips are recording stand-ins; the unit never renders.
    APU apu{&nes};
    ROM* rom = nullptr;
    std::unique_ptr<Mapper> board;

private:
    void Start();

    std::vector<SoundAccess> soundAccesses;
    RecordingChip chips[APU::kExpansionSlots] = {
        {kChipVrc6, &soundAccesses}, {kChipVrc7, &soundAccesses}, {kChipFds, &soundAccesses},
        {kChipMmc5, &soundAccesses}, {kChipN106, &soundAccesses}, {kChipFme7, &soundAccesses}};
};

// The machine commands boards sent through NES::ExecuteCommand, in order,
// since the last call.
std::vector<int> TakeMachineCommands();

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
