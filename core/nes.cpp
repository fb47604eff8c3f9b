// The machine object: construction, the resets and the mode setters.

#include "core/nes.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/archive.h"
#include "base/game_options.h"
#include "base/messages.h"
#include "core/apu.h"
#include "core/backup.h"
#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/pad.h"
#include "core/ppu.h"
#include "core/rom.h"
#include "core/vs_dip.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"

namespace {

// Games that come with the TurboFile data store plugged in.
constexpr uint32_t kTurboFileGames[] = {
    0xE792DE94, 0xF79D684A, 0xC2EF3422, 0x974E8840, 0xB8747ABF, 0x9FA1C11F,
    0x0B0D4D1B, 0x728C3D98, 0xD68A6F33, 0x3A51EB04, 0x7C46998B, 0x7E5D2F1A,
    0xCEE5857B, 0x50EC5E8B, 0x343E9146, 0x33D07E45,
};

// A palette or status of -1 leaves the PPU's value alone; the layout is copied as it stands and
// has no such marker. An entry with both at -1 still matters, since being listed is what switches
// vsMode on.
constexpr VsGameSettings kVsGames[] = {
    {0x07138C06, 3, -1, 1}, {0x0B65A917, 1, -1, 0}, {0x135ADF7C, 2, -1, 1},
    {0x16D3F469, -1, 27, 3}, {0x17AE56BE, 4, -1, 7}, {0x1E438D52, 2, -1, 0},
    {0x29155E0C, 3, -1, 0}, {0x43A357EF, 3, -1, 1}, {0x46914E3E, 2, -1, 1},
    {0x4BF3972D, 3, -1, 0}, {0x66BB838F, 4, -1, 0}, {0x70433F2C, 2, -1, 1},
    {0x70901B25, 1, -1, 0}, {0x737DD1BF, 3, -1, 0}, {0x8192C804, 3, -1, 0},
    {0x86167220, 1, -1, 1}, {0x8850924B, -1, -1, 1}, {0x8A6A9848, 1, -1, 0},
    {0x8B60CC58, 3, -1, 0}, {0x8C0C2DF5, -1, 27, 0}, {0x8D15A6E6, 2, -1, 1},
    {0x9818F656, -1, -1, 0}, {0x9924980A, 4, -1, 0}, {0xA93A5AEE, -1, -1, 1},
    {0xAE8063EF, 0, -1, 0}, {0xC99EC059, 1, -1, 5}, {0xCA85E56D, -1, 61, 0},
    {0xCBE85490, 2, -1, 0}, {0xCC2C4B5D, 1, -1, 6}, {0xCF36261E, -1, -1, 3},
    {0xD5D7EAC4, 2, -1, 1}, {0xD99A2087, 4, -1, 1}, {0xE1AA8214, -1, -1, 0},
    {0xE2C0A2BE, 0, -1, 0}, {0xE528F651, -1, -1, 0}, {0xEB2DBA63, -1, -1, 0},
    {0xEC461DB9, 0, -1, 0}, {0xED588F00, -1, -1, 7}, {0xF9D3B0A3, 4, -1, 0},
    {0xFF5135A3, 0, -1, 7}, {0xFFBEF374, 1, -1, 0},
};

// The formatted text of message 20, kept for the catcher of the throw.
thread_local char g_mapperMessage[kMessageTextSize + 16];

// Turns a failed allocation into the const char* the constructor's callers catch. The text is
// thrown as a pointer, so it must outlive the unwinding, as a string literal does.
template <class T>
T* Allocate(NES* owner, const char* failure) {
    T* part = new (std::nothrow) T(owner);
    if (!part) throw failure;
    return part;
}

}  // namespace

// Linear search, so the table needs no order. The result points into the static table and is not
// to be freed; nullptr means the game is not listed.
const VsGameSettings* FindVsGame(uint32_t gameCrc) {
    for (const VsGameSettings& g : kVsGames) {
        if (g.crc == gameCrc) return &g;
    }
    return nullptr;
}

// Builds the parts, loads the backups, resets the machine and then applies the game's options. The
// ROM must exist before the mapper, which is chosen by its mapper number. Failures leave as
// exceptions after the parts made so far have been deleted.
NES::NES(const char* romPath, bool noBackup) {
    noBackupWrites = noBackup ? 1 : 0;
    try {
        cpu = Allocate<CPU>(this, "Allocating CPU failed.");
        ppu = Allocate<PPU>(this, "Allocating PPU failed.");
        apu = Allocate<APU>(this, "Allocating APU failed.");
        pad = Allocate<PAD>(this, "Allocating PAD failed.");
        rom = new (std::nothrow) ROM(romPath);
        if (!rom) throw "Allocating ROM failed.";

        mapper = MakeMapper(this, rom->GetMapperNumber());
        if (!mapper) {
            // The message text comes from the language plug-in: never a format.
            char number[16];
            std::snprintf(number, sizeof number, "%d", rom->GetMapperNumber());
            // A local buffer would be gone by the time the thrown pointer is read. The next
            // failure of this kind on the same thread overwrites the text.
            std::snprintf(g_mapperMessage, sizeof g_mapperMessage, "%s",
                          FormatMessageWithText(kMsgUnsupportedMapper, number));
            throw static_cast<const char*>(g_mapperMessage);
        }

        ClearMemoryMap();
        LoadBatteryRam();
        LoadDiskDiff();

        for (uint32_t crc : kTurboFileGames) {
            if (crc == rom->gameCrc) pad->SelectExpansionDevice(kExpTurboFile);
        }
        ReadTurboFileBackup();

        // Bit 0 of header byte 7 marks a Vs. System game. The DIP switches are set for every such
        // game, but palette, status, layout and vsMode only for one found in kVsGames.
        if (rom->header[7] & 0x01) {
            vsDipSwitches = GetVsDipDefault(rom->gameCrc);
            vsDipTable = GetVsDipTable(rom->gameCrc);
            if (const VsGameSettings* g = FindVsGame(rom->gameCrc)) {
                if (g->palette >= 0) ppu->vsPaletteIndex = g->palette;
                if (g->status >= 0) ppu->vsStatusValue = uint8_t(g->status);
                pad->vsLayout = g->layout;
                ppu->vsMode = 1;
            }
        } else {
            vsDipSwitches = 0;
            vsDipTable = GetVsDipTable(0);
        }

        // Nothing has run yet: writing the backups back here would only
        // rewrite what was just read, cut to the default battery size before
        // the board's reset has set the game's own.
        ResetHardware();

        // Taken after ResetHardware, so that the defaults include what the reset chose, such as
        // render method 3 or PAL for a PAL ROM.
        gameOptions.defaultRenderMethod = renderMethod;
        gameOptions.defaultIrqType = irqType;
        gameOptions.defaultFrameIrq = frameIrq;
        gameOptions.defaultVideoMode = palMode;
        // Disk games are looked up by game and maker id, the others by CRC.
        if (rom->GetMapperNumber() == 20)
            GameOptions::LoadDisk(rom->diskGameId, rom->diskMakerId);
        else
            GameOptions::Load(rom->gameCrc);
        renderMethod = gameOptions.renderMethod;
        irqType = gameOptions.irqType;
        frameIrq = gameOptions.frameIrq;
        // Goes through SetPalMode instead of a plain assignment because the timing table and the
        // APU rate must change along with palMode.
        SetPalMode(gameOptions.videoMode);
    } catch (const char*) {
        // The destructor does not run for an object whose constructor throws, so the parts have to
        // be deleted here.
        DeleteParts();
        throw;
    } catch (...) {
        DeleteParts();
        throw GetMessageText(kMsgUnexpectedError);
    }
}

// An empty result means that nothing was recording or that no failure was collected. Call this
// before destroying the machine if failures are to be reported, since the destructor discards
// them.
std::string NES::StopRecordings() {
    std::string failures;
    if (movieRecord) CollectFailure(failures, [this] { StopMovie(); });
    if (tapeRecord) CollectFailure(failures, [this] { StopTape(); });
    return failures;
}

// Each step has its own try block, so one failure does not skip the steps after it. The parts are
// deleted only when all of them have run.
NES::~NES() {
    // Destruction never throws: a failed backup write is lost here.
    try {
        StopMovie();
    } catch (...) {
    }
    // A recording that cannot be finished here stays in its temporary file.
    try {
        StopTape();
    } catch (...) {
    }
    try {
        SaveBatteryRam();
    } catch (...) {
    }
    try {
        SaveDiskDiff();
    } catch (...) {
    }
    try {
        WriteTurboFileBackup();
    } catch (...) {
    }
    DeleteParts();
}

// Each pointer is cleared after its delete, so a second call does nothing. The mapper goes last:
// its destructor finds the other parts already gone.
void NES::DeleteParts() {
    delete cpu;
    cpu = nullptr;
    delete ppu;
    ppu = nullptr;
    delete apu;
    apu = nullptr;
    delete pad;
    pad = nullptr;
    delete rom;
    rom = nullptr;
    delete mapper;
    mapper = nullptr;
}

// The backups are written first because the reset refills the memories. An exception from a write
// leaves the machine without the reset.
void NES::PowerReset() {
    SaveBatteryRam();
    SaveDiskDiff();
    WriteTurboFileBackup();
    ResetHardware();
}

// Common to the constructor and PowerReset, and writes no backups itself. Memory and bank defaults
// come first, then the parts are reset on top of them.
void NES::ResetHardware() {
    std::memset(MemoryMap::ram, rom->gameCrc == 0x29401686 ? 0xFF : 0x00, sizeof MemoryMap::ram);
    const bool battery = (rom->header[6] & 0x02) != 0;
    // With a battery or mapper 20, workRam keeps its contents through the reset. The sizeof here
    // and around it relies on these memories being arrays, not pointers.
    if (!battery && rom->GetMapperNumber() != 20)
        std::memset(MemoryMap::workRam, 0xFF, sizeof MemoryMap::workRam);
    std::memset(MemoryMap::chrRam, 0, sizeof MemoryMap::chrRam);
    std::memset(MemoryMap::nameTableRam, 0, sizeof MemoryMap::nameTableRam);
    std::memset(MemoryMap::spriteRam, 0, sizeof MemoryMap::spriteRam);
    std::memset(MemoryMap::ppuRegs, 0, sizeof MemoryMap::ppuRegs);
    std::memset(MemoryMap::bgPalette, 0, sizeof MemoryMap::bgPalette);
    std::memset(MemoryMap::spritePalette, 0, sizeof MemoryMap::spritePalette);
    std::memset(ioRegisters, 0, sizeof ioRegisters);

    diskAccess = 0;
    renderMethod = 3;
    // Only switches PAL on; for other ROMs this block leaves a mode set through SetPalMode as it
    // was.
    if (rom->isPal) {
        palMode = 1;
        timing = &kPalTiming;
        apu->SetupRate();
    }

    MemoryMap::prgRom = rom->prg;
    MemoryMap::chrRom = rom->chr;
    const int prg16 = rom->header[4];
    const int chr8 = rom->header[5];
    // The header counts PRG in 16K and CHR in 8K units. With 8 and 4 this gives 16, 8 and 4 PRG
    // banks and 32, 16, 8 and 4 CHR banks; a single PRG unit gives zero 32K banks.
    MemoryMap::prgBanks8K = prg16 * 2;
    MemoryMap::prgBanks16K = prg16;
    MemoryMap::prgBanks32K = prg16 / 2;
    MemoryMap::chrBanks1K = chr8 * 8;
    MemoryMap::chrBanks2K = chr8 * 4;
    MemoryMap::chrBanks4K = chr8 * 2;
    MemoryMap::chrBanks8K = chr8;
    // No CHR ROM in the header means the board uses CHR RAM.
    if (chr8)
        SetChrRomBank8K(0);
    else
        SetChrRamBank8K(0);
    // Bit 3 (four-screen) wins over bit 0: both 0x08 and 0x09 give 2.
    SetMirroring((rom->header[6] & 0x08) ? 2 : (rom->header[6] & 0x01));

    // Comes before the mapper's reset, so that chips a mapper selects there are not switched off
    // again.
    apu->SelectExpansionChips(0);
    ppu->Reset();
    mapper->Reset();

    // Copied after the 0xFF fill and the mapper's reset, so neither can overwrite the trainer's
    // 512 bytes.
    if ((rom->header[6] & 0x04) && rom->trainer)
        std::memcpy(MemoryMap::workRam + 0x1000, rom->trainer, 512);

    pad->Reset();
    cpu->Reset();
    apu->Reset();
    // For an NSF the mapper is reset a second time, giving it the last word after the CPU and APU
    // resets.
    if (rom->isNsf) mapper->Reset();

    cpuCycles = masterCycles = 0;
}

// Unlike ResetHardware, this leaves memory, banks and the PPU alone, and resets the mapper only
// for an NSF.
void NES::SoftReset() {
    pad->Reset();
    cpu->Reset();
    apu->Reset();
    if (rom->isNsf) mapper->Reset();
    diskAccess = 0;
    cpuCycles = masterCycles = 0;
}

void NES::SetPalMode(int pal) {
    palMode = pal;
    // Set before SetupRate, so that the rate is worked out with the new timing in place.
    timing = pal ? &kPalTiming : &kNtscTiming;
    if (apu) apu->SetupRate();
}

void NES::ReconfigureSound() {
    if (apu) apu->SetupRate();
}

void NES::SetNetplayMode(int mode, int players) {
    netplayMode = mode;
    // Outside netplay the override is -1. In netplay the player count decides: 2 players give 0, 3
    // or 4 give 1.
    if (pad) pad->fourPlayerOverride = mode ? (players >= 3 ? 1 : 0) : -1;
}

// Gives 0 when there is no ROM object.
int NES::GetDiskSideCount() const { return rom ? rom->diskSideCount : 0; }
