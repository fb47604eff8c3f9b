#include "mappers/mapper.h"

#include <cstring>

#include "base/config.h"
#include "core/clip_player.h"
#include "core/memory_map.h"
#include "core/nes.h"

void Mapper::WriteRomSpace(uint16_t, uint8_t) {}

void Mapper::OnRomRead(uint16_t, uint8_t) {}

// $6000-$7FFF is whatever 8 KB CPU page 3 shows (normally work RAM); below
// that nothing answers, so the bus keeps the high byte of the address.
uint8_t Mapper::ReadCartSpace(uint16_t addr) {
    if (addr >= 0x6000) return MemoryMap::cpuPages[3][addr & 0x1FFF];
    return static_cast<uint8_t>(addr >> 8);
}

// Writes land in whatever memory page 3 shows, except a ROM bank: a board
// that maps PRG-ROM at $6000 must not have the loaded image rewritten under it.
void Mapper::WriteCartSpace(uint16_t addr, uint8_t data) {
    if (addr >= 0x6000 && MemoryMap::cpuPageTypes[3] != MemoryMap::kPagePrgRom)
        MemoryMap::cpuPages[3][addr & 0x1FFF] = data;
}

uint8_t Mapper::ReadIoPort(uint16_t) { return 0; }

void Mapper::WriteIoPort(uint16_t, uint8_t) {}

uint8_t Mapper::QueryExternal(int) { return 0; }

void Mapper::CommandExternal(int, int) {}

void Mapper::OnScanline(int) {}

void Mapper::OnFrameEnd() {}

void Mapper::OnCpuCycles(int) {}

void Mapper::OnPpuAddress(uint16_t) {}

void Mapper::OnChrFetch(uint16_t) {}

void Mapper::OnTileColumn(int) {}

void Mapper::FetchTileExtended(uint16_t, uint8_t&, uint8_t&, uint8_t&) {}

bool Mapper::HasState() const { return false; }

void Mapper::SaveState(MapperStateBlock&) const {}

void Mapper::LoadState(const MapperStateBlock&) {}

bool Mapper::ClipsAllowed() const {
    return config.sound.ExtraSoundEnable != 0 && !owner->runningAhead;
}

void Mapper::PlaySoundClip(int slot) {
    if (!ClipsAllowed() || slot < 0 || slot >= kClipSlotCount) return;
    ClipPlayer& clips = GetClipPlayer();
    clips.StopAllClips();
    clips.PlayClip(slot);
}

void SetMirroringValue(uint8_t v) {
    static const int kModes[4] = {kMirrorVertical, kMirrorHorizontal, kMirrorSingleLow,
                                  kMirrorSingleHigh};
    SetMirroring(kModes[v & 3]);
}

bool SaveMapperState(const Mapper& board, MapperStateBlock& block) {
    std::memset(block.bytes, 0, sizeof block.bytes);
    if (!board.HasState()) return false;
    board.SaveState(block);
    return true;
}

void LoadMapperState(Mapper& board, const MapperStateBlock& block) { board.LoadState(block); }
