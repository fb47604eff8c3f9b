// Run-ahead: frames run on predicted input and then taken back, for the
// netplay mode that shows the game ahead of the peers' input.

#include <cstring>
#include <vector>

#include "core/apu.h"
#include "core/cpu.h"
#include "core/expad.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/pad.h"
#include "core/ppu.h"
#include "core/snapshot_copier.h"
#include "mappers/mapper.h"

namespace {

// The live blocks of `base` (marked in `live`, blockBytes each), one copy
// each: the C library copies a few KB with vector moves, but longer runs
// with a string move (rep movsb), which callgrind counts byte by byte.
template <size_t N>
void CopyLiveBlocks(SnapshotCopier& copier, uint8_t* base, const uint8_t (&live)[N], size_t blockBytes) {
    for (size_t b = 0; b < N; b++)
        if (live[b]) copier.Bytes(base + b * blockBytes, blockBytes);
}

// Blocks that became live after the snapshot was saved (a board mapping a
// RAM bank for the first time in a frame run ahead), as they were then.
struct FirstLive {
    uint8_t* at;
    size_t bytes;
};
std::vector<FirstLive> firstLive;
std::vector<uint8_t> firstLiveBytes;

void KeepFirstLive(uint8_t* block, size_t bytes) {
    firstLiveBytes.insert(firstLiveBytes.end(), block, block + bytes);
    firstLive.push_back({block, bytes});
}

void PutFirstLiveBack() {
    MemoryMap::firstLiveHook = nullptr;
    size_t offset = 0;
    for (const FirstLive& f : firstLive) {
        std::memcpy(f.at, firstLiveBytes.data() + offset, f.bytes);
        offset += f.bytes;
    }
    firstLive.clear();
    firstLiveBytes.clear();
}

}  // namespace

// What a frame can change. Left out, because frames never change them or
// because they cannot be taken back: the ROM image (the disk board drops
// what it would write there while runningAhead is set), the bank
// bases and counts, the screen buffers' contents, the movie, tape, cheat
// and chat state, the RAM past the 2 KB the CPU sees, and the blocks of the
// RAM arrays not yet marked live (those first marked after the snapshot
// come back from the copies the hook keeps).
void NES::CopyRunState(SnapshotCopier& copier) {
    copier.Base<CpuState>(*cpu);
    copier.Base<PpuState>(*ppu);
    copier.Base<PadState>(*pad);
    if (pad->device) pad->device->CopySnapshot(copier);
    apu->CopySnapshot(copier);
    if (mapper->regsBlock) copier.Bytes(mapper->regsBlock, static_cast<size_t>(mapper->regsBytes));

    copier.Object(MemoryMap::cpuPages);
    copier.Object(MemoryMap::cpuPageTypes);
    copier.Object(MemoryMap::cpuPageBanks);
    copier.Object(MemoryMap::cpuPagePlaced);
    copier.Object(MemoryMap::ppuPages);
    copier.Object(MemoryMap::ppuPageTypes);
    copier.Object(MemoryMap::ppuPageBanks);
    // The marks come back before the blocks they choose, so that the load
    // visits the blocks the save did.
    copier.Object(MemoryMap::chrRamBlockUsed);
    copier.Object(MemoryMap::workRamLive);
    copier.Object(MemoryMap::diskRamLive);
    copier.Object(MemoryMap::dummyBankLive);
    copier.Bytes(MemoryMap::ram, MemoryMap::kCpuRamBytes);
    CopyLiveBlocks(copier, MemoryMap::workRam, MemoryMap::workRamLive, 8192);
    CopyLiveBlocks(copier, MemoryMap::diskRam, MemoryMap::diskRamLive, 8192);
    CopyLiveBlocks(copier, MemoryMap::dummyBank, MemoryMap::dummyBankLive, 8192);
    // The TurboFile is the only writer of its store while frames run (the
    // device block above came back first, so both walks agree).
    if (pad->expansionType == kExpTurboFile) copier.Object(MemoryMap::expansionRam);
    CopyLiveBlocks(copier, MemoryMap::chrRam, MemoryMap::chrRamBlockUsed, 4096);
    copier.Object(MemoryMap::nameTableRam);
    copier.Object(MemoryMap::spriteRam);
    copier.Object(MemoryMap::bgPalette);
    copier.Object(MemoryMap::spritePalette);
    copier.Object(MemoryMap::ppuRegs);
    copier.Object(MemoryMap::ppuToggle);
    copier.Object(MemoryMap::ppuReadBuffer);
    copier.Object(MemoryMap::loopyT);
    copier.Object(MemoryMap::loopyV);
    copier.Object(MemoryMap::loopyX);

    copier.Object(ioRegisters);
    copier.Object(masterCycles);
    copier.Object(cpuCycles);
    copier.Object(currentLine);
    copier.Object(zapperLineHit);
    copier.Object(port4016Out);
    copier.Object(runningAhead);
    // Besides: the disk board turns the access flag on and off, and the NSF
    // driver clears its init request inside a frame.
    copier.Object(diskAccess);
    copier.Object(lastCommand);
    copier.Object(nsfPlaying);
    copier.Object(nsfInitRequest);
    copier.Object(nsfSong);
    copier.Object(nsfPal);
}

void NES::SaveRunAheadSnapshot(std::vector<uint8_t>& store) {
    SnapshotCopier measure = SnapshotCopier::Measurer();
    CopyRunState(measure);
    store.resize(measure.size());
    SnapshotCopier save = SnapshotCopier::Saver(store.data());
    CopyRunState(save);
    // Until the load, a block that becomes live is kept as it was.
    firstLive.clear();
    firstLiveBytes.clear();
    MemoryMap::firstLiveHook = KeepFirstLive;
}

void NES::LoadRunAheadSnapshot(const std::vector<uint8_t>& store) {
    // A store never saved into holds nothing to load.
    if (store.empty()) return;
    SnapshotCopier load = SnapshotCopier::Loader(store.data(), store.size());
    CopyRunState(load);
    PutFirstLiveBack();
}

bool NES::RunAheadFrames(const uint32_t* words, int count, std::vector<uint8_t>& store) {
    if (count <= 0 || !words || !cpu || !ppu || !apu || !pad || !mapper) return false;
    // Their state lives outside the snapshot: an expansion device is fed by
    // the host (a light gun even senses the picture it shows), and so are
    // the tape and the readers.
    if (pad->expansionType != kExpNone || pad->device || tapePlay || tapeRecord || barcodeActive ||
        seqActive)
        return false;

    SaveRunAheadSnapshot(store);
    runningAhead = 1;
    try {
        for (int i = 0; i < count; i++) {
            pad->SetSyncWord(words[i]);
            RunFrame(1);
        }
    } catch (...) {
        LoadRunAheadSnapshot(store);
        throw;
    }
    LoadRunAheadSnapshot(store);
    return true;
}
