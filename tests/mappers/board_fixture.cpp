/*
 * Builds cartridge and disk images in memory, passes them through the real ROM loader by way of a
 * short-lived temporary file, and runs a single board on the result. Building a BoardMachine
 * points its bare NES at its own parts, prepares the memory map, then creates and resets the
 * board; tests then drive it with Write and Read and turn page pointers back into bank numbers.
 * The memory map is global, so starting another machine remaps the pages an earlier one was
 * showing. Tagged ROMs are also shared between machines.
 */
#include "tests/mappers/board_fixture.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>

#include "base/app_paths.h"
#include "core/memory_map.h"
#include "mappers/mapper_factory.h"

namespace board_test {

std::vector<uint8_t> MakeImage(const ImageSpec& spec) {
    if (spec.number == 20) {
        std::vector<std::vector<uint8_t>> sides;
        for (int s = 0; s < spec.diskSides; s++) {
            DiskFile file;
            file.data.assign(4, static_cast<uint8_t>(s));
            sides.push_back(MakeDiskSide(0x5A, 0x54414721, s, {file}));
        }
        return MakeDiskImage(sides);
    }
    const size_t prgSize = size_t(spec.prg16k) * 16384;
    const size_t chrSize = size_t(spec.chr8k) * 8192;
    std::vector<uint8_t> image(16 + prgSize + chrSize);
    // The board number is split over two bytes: 69 (0x45) puts 0x50 in byte 6 and 0x40 in byte 7.
    // The mask 0x0B drops flag 0x04, which would announce a trainer that this image does not
    // contain. Bytes 8 to 15 stay zero.
    const uint8_t header[16] = {'N', 'E', 'S', 0x1A,
                                static_cast<uint8_t>(spec.prg16k),
                                static_cast<uint8_t>(spec.chr8k),
                                static_cast<uint8_t>(((spec.number & 0x0F) << 4) | (spec.flags6 & 0x0B)),
                                static_cast<uint8_t>(spec.number & 0xF0)};
    std::memcpy(image.data(), header, 16);
    for (size_t i = 0; i < prgSize; i++) image[16 + i] = static_cast<uint8_t>(i / 8192);
    for (size_t i = 0; i < chrSize; i++) image[16 + prgSize + i] = static_cast<uint8_t>(i / 1024);
    return image;
}

namespace {

// The random part is drawn once per process and the serial grows with each call, which keeps test
// programs running side by side, and calls within one program, off each other's files.
std::filesystem::path TempName(const char* ext) {
    static const unsigned run = std::random_device{}();
    static std::atomic<int> serial{0};
    return std::filesystem::temp_directory_path() /
           ("qx-board-" + std::to_string(run) + "-" + std::to_string(serial++) + ext);
}

std::unique_ptr<ROM> LoadImageFile(const std::vector<uint8_t>& image) {
    const std::filesystem::path file = TempName(".nes");
    FILE* f = std::fopen(file.string().c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + file.string());
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
    std::unique_ptr<ROM> rom;
    // The loader reports failure by throwing a C string. It becomes a std::runtime_error here,
    // after the temporary file has been deleted.
    try {
        rom = std::make_unique<ROM>(file.string().c_str());
    } catch (const char* text) {
        std::filesystem::remove(file);
        throw std::runtime_error(std::string("ROM load failed: ") + text);
    }
    std::filesystem::remove(file);
    return rom;
}

// The part of a hard reset that comes before the board's Reset.
void PowerOnMap(const ROM& rom) {
    using namespace MemoryMap;
    ClearMemoryMap();
    const bool battery = rom.header[6] & 0x02;
    if (!battery) std::memset(workRam, 0xFF, sizeof workRam);
    prgRom = rom.prg;
    chrRom = rom.chr;
    // Counts come from the header's 16 KB and 8 KB units: a PRG size of 3 gives 6, 3 and 1 banks
    // of 8, 16 and 32 KB. A single 16 KB bank gives a 32 KB count of 0.
    prgBanks8K = rom.header[4] * 2;
    prgBanks16K = rom.header[4];
    prgBanks32K = rom.header[4] / 2;
    chrBanks1K = rom.header[5] * 8;
    chrBanks2K = rom.header[5] * 4;
    chrBanks4K = rom.header[5] * 2;
    chrBanks8K = rom.header[5];
    if (chrBanks8K)
        SetChrRomBank8K(0);
    else
        SetChrRamBank8K(0);
    // The four-screen flag takes precedence; bit 0 selects the mirroring only when it is clear.
    if (rom.header[6] & 0x08)
        SetMirroring(kMirrorFourScreen);
    else
        SetMirroring(rom.header[6] & 0x01);
}

// The stand-in BIOS sits in a folder of its own, which is the program
// folder while a disk image loads.
class BiosFolder {
public:
    BiosFolder() : folder(TempName("")), previous(GetProgramFolder()) {
        std::filesystem::create_directories(folder);
        const std::vector<uint8_t> bios(8192, kBiosTag);
        FILE* f = std::fopen((folder / "DISKSYS.ROM").string().c_str(), "wb");
        if (!f) throw std::runtime_error("cannot write the BIOS");
        std::fwrite(bios.data(), 1, bios.size(), f);
        std::fclose(f);
        SetProgramFolder((folder.string() + "/").c_str());
    }
    ~BiosFolder() {
        SetProgramFolder(previous.c_str());
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

private:
    std::filesystem::path folder;
    std::string previous;
};

// Tests the half-open range of size bytes from base. A null base matches nothing, so an absent
// memory simply falls through to the caller's next check.
template <class T>
bool Within(const uint8_t* p, const T* base, size_t size) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(base);
    return b && p >= b && p < b + size;
}

}  // namespace

std::unique_ptr<ROM> LoadDiskRom(const std::vector<uint8_t>& image) {
    // Must live until the load has finished; its destructor restores the previous program folder
    // even when the load throws.
    BiosFolder bios;
    return LoadImageFile(image);
}

std::unique_ptr<ROM> LoadTaggedRom(const ImageSpec& spec) {
    if (spec.number == 20) return LoadDiskRom(MakeImage(spec));
    std::unique_ptr<ROM> rom = LoadImageFile(MakeImage(spec));
    if (spec.setCrc) rom->gameCrc = spec.crc;
    return rom;
}

namespace {

// Loading a large image (and taking its CRCs) costs more than running a case
// on it, so each image is loaded once per test program. The ROM object is
// shared: cases set its game CRC, and none writes into the image.
ROM& SharedTaggedRom(const ImageSpec& spec) {
    struct Loaded {
        std::unique_ptr<ROM> rom;
        uint32_t gameCrc;
    };
    static std::map<std::tuple<int, int, int, int, int>, Loaded> cache;
    // The key leaves out the CRC fields, so specs differing only in CRC share one ROM. If loading
    // throws, the slot keeps a null rom and the next request tries again.
    Loaded& slot = cache[{spec.number, spec.prg16k, spec.chr8k, spec.flags6, spec.diskSides}];
    if (!slot.rom) {
        ImageSpec plain = spec;
        plain.setCrc = false;
        slot.rom = LoadTaggedRom(plain);
        slot.gameCrc = slot.rom->gameCrc;
    }
    // Set on every request, so an override from one case does not carry over into the next.
    slot.rom->gameCrc = spec.setCrc ? spec.crc : slot.gameCrc;
    return *slot.rom;
}

}  // namespace

BoardMachine::BoardMachine(const ImageSpec& spec) : rom(&SharedTaggedRom(spec)) { Start(); }

BoardMachine::BoardMachine(ROM& loaded, int number) : rom(&loaded) {
    rom->mapperNumber = number;
    // Only the high nibbles are replaced; the low nibble of byte 6 holds the mirroring and battery
    // flags that PowerOnMap reads.
    rom->header[6] = static_cast<uint8_t>((rom->header[6] & 0x0F) | ((number & 0x0F) << 4));
    rom->header[7] = static_cast<uint8_t>((rom->header[7] & 0x0F) | (number & 0xF0));
    Start();
}

void BoardMachine::Start() {
    nes.rom = rom;
    nes.ppu = &ppu;
    nes.cpu = &cpu;
    nes.apu = &apu;
    for (int slot = 0; slot < APU::kExpansionSlots; slot++)
        apu.PlugExpansionChip(static_cast<APU::ExpansionSlot>(slot), &chips[slot]);
    // As a hard reset leaves it before the board's Reset.
    apu.SelectExpansionChips(0);
    nes.renderMethod = 3;
    PowerOnMap(*rom);
    ppu.Reset();
    // Discards commands left over from earlier machines. It runs before the board exists, so
    // commands sent during its creation or Reset are kept for the test.
    TakeMachineCommands();
    board.reset(MakeMapper(&nes, rom->GetMapperNumber()));
    if (!board) throw std::runtime_error("no board for " + std::to_string(rom->GetMapperNumber()));
    nes.mapper = board.get();
    board->Reset();
}

// nes is declared first and therefore destroyed last, after the parts it points to; clearing the
// pointers keeps it from holding dangling ones.
BoardMachine::~BoardMachine() {
    nes.rom = nullptr;
    nes.ppu = nullptr;
    nes.cpu = nullptr;
    nes.apu = nullptr;
    nes.mapper = nullptr;
}

std::vector<SoundAccess> BoardMachine::TakeSoundAccesses() {
    // Saving the sound unit's state replays every queued access first.
    std::vector<uint8_t> scratch(APU::kStateSize);
    apu.SaveState(scratch.data());
    std::vector<SoundAccess> taken;
    // Swapping empties the log without moving the vector object, whose address the recording chips
    // hold.
    taken.swap(soundAccesses);
    return taken;
}

// Addresses outside these ranges, such as $2000 or $4017, are ignored because they do not reach
// the board.
void BoardMachine::Write(uint16_t addr, uint8_t data) {
    if (addr >= 0x8000)
        board->WriteRomSpace(addr, data);
    else if (addr >= 0x4100)
        board->WriteCartSpace(addr, data);
    else if (addr == 0x4016 || (addr >= 0x4019 && addr <= 0x40FF))
        board->WriteIoPort(addr, data);
}

uint8_t BoardMachine::Read(uint16_t addr) {
    // Reads the mapped page directly, without calling the board's OnRomRead: $A123 is offset $0123
    // of page 5. The page must be mapped.
    if (addr >= 0x8000) return MemoryMap::cpuPages[addr >> 13][addr & 0x1FFF];
    if (addr >= 0x4100) return board->ReadCartSpace(addr);
    if (addr >= 0x4018) return board->ReadIoPort(addr);
    return 0;
}

// Division rounds down, so a pointer into the middle of a bank reports that bank. The second 8 KB
// of work RAM gives 501.
int BoardMachine::PrgAt(uint16_t cpuAddr) const {
    const int page = cpuAddr >> 13;
    const uint8_t* p = MemoryMap::cpuPages[page];
    const size_t prgSize = size_t(MemoryMap::prgBanks8K) * 8192;
    if (Within(p, MemoryMap::prgRom, prgSize)) return int((p - MemoryMap::prgRom) / 8192);
    if (Within(p, MemoryMap::workRam, sizeof MemoryMap::workRam))
        return kWorkRam + int((p - MemoryMap::workRam) / 8192);
    if (Within(p, MemoryMap::diskRam, sizeof MemoryMap::diskRam))
        return kDiskRam + int((p - MemoryMap::diskRam) / 8192);
    if (rom->diskBios && p == rom->diskBios) return kDiskBios;
    return kOther;
}

int BoardMachine::ChrAt(int ppuPage) const {
    const uint8_t* p = MemoryMap::ppuPages[ppuPage];
    const size_t chrSize = size_t(MemoryMap::chrBanks1K) * 1024;
    if (Within(p, MemoryMap::chrRom, chrSize)) return int((p - MemoryMap::chrRom) / 1024);
    if (Within(p, MemoryMap::chrRam, sizeof MemoryMap::chrRam))
        return kChrRam + int((p - MemoryMap::chrRam) / 1024);
    if (Within(p, MemoryMap::nameTableRam, sizeof MemoryMap::nameTableRam))
        return kNameTable + int((p - MemoryMap::nameTableRam) / 1024);
    return kOther;
}

uint8_t BoardMachine::PatternByte(uint16_t ppuAddr) const {
    // The mask folds any address into the eight pattern pages: $1C05 reads offset 5 of page 7.
    return MemoryMap::ppuPages[(ppuAddr >> 10) & 7][ppuAddr & 0x3FF];
}

int BoardMachine::Mirroring() const {
    static const int kLayouts[5][4] = {
        {0, 0, 1, 1}, {0, 1, 0, 1}, {0, 1, 2, 3}, {0, 0, 0, 0}, {1, 1, 1, 1}};
    int banks[4];
    for (int i = 0; i < 4; i++) {
        const int at = ChrAt(8 + i);
        // Pages showing CHR memory or nothing known report values below kNameTable, so one such
        // page makes the whole layout kOther.
        if (at < kNameTable) return kOther;
        banks[i] = at - kNameTable;
    }
    // The row index is the mode: pages reporting 2000, 2001, 2000, 2001 become banks 0, 1, 0, 1,
    // which is mode 1.
    for (int mode = 0; mode < 5; mode++)
        if (std::memcmp(banks, kLayouts[mode], sizeof banks) == 0) return mode;
    return kOther;
}

}  // namespace board_test
