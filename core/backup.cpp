// Battery RAM, disk-side differences and the TurboFile store: read when a
// machine is built (the store also when the TurboFile is first chosen later),
// written at every hard reset and when it is deleted.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/app_paths.h"
#include "base/archive.h"
#include "base/byte_order.h"
#include "base/config.h"
#include "base/file_util.h"
#include "base/messages.h"
#include "base/paths.h"
#include "core/backup.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/pad.h"
#include "core/rom.h"

namespace {

// These limits come from the arrays themselves, so the copies and reads below stay within them if
// an array is resized.
constexpr size_t kMaxBatteryBytes = sizeof(MemoryMap::workRam);
constexpr size_t kTurboFileBytes = sizeof(MemoryMap::expansionRam);

// Bit 1 of byte 6 in an iNES header marks battery-backed RAM.
bool HasBattery(const ROM& rom) { return (rom.header[6] & 0x02) != 0; }

bool AllZero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; i++) {
        if (p[i]) return false;
    }
    return true;
}

// Writes a backup whole; a file that cannot be created is message 4 with the
// path, a failed write message 6, also naming the file.
void WriteBackup(const std::string& path, const void* data, size_t size) {
    switch (WriteFileAtomic(path, data, size)) {
    case WriteResult::kOk:
        return;
    case WriteResult::kCannotCreate:
        throw FormatMessageNamingFile(kMsgCannotOpenFile, path.c_str());
    case WriteResult::kWriteFailed:
    case WriteResult::kNotAFile:
        throw FormatMessageNamingFile(kMsgWriteFailed, path.c_str());
    }
}

// Reads a backup. One that exists but cannot be read is remembered: it is
// never written over in this run (what the player could not load would be
// lost), and the player is told once.
void NoteUnreadable(NES& nes, const std::string& path, int* unreadable) {
    *unreadable = 1;
    if (!nes.backupReadWarning.empty()) nes.backupReadWarning += "\n";
    nes.backupReadWarning += FormatMessageNamingFile(kMsgReadFailed, path.c_str());
}

// True only when data holds the file's contents. The unreadable and too-long cases set the flag
// that blocks later saves; other results leave it alone, so a save may still create the file.
bool ReadBackup(NES& nes, const std::string& path, std::string& data, size_t maxSize, int* unreadable) {
    switch (ReadWholeFileChecked(path, data, maxSize)) {
    case ReadResult::kOk:
        return true;
    case ReadResult::kUnreadable:
    case ReadResult::kTooLong:
        // A file too long to be this backup is not read, and so not replaced.
        NoteUnreadable(nes, path, unreadable);
        return false;
    default:
        return false;
    }
}

}  // namespace

// The text is copied into failures before this returns, so the thrown pointer need not outlive the
// call. A null text, or an exception of another type, becomes the general unexpected-error
// message, and nothing thrown by the step passes on to the caller.
void CollectFailure(std::string& failures, const std::function<void()>& step) {
    const char* failure = nullptr;
    try {
        step();
    } catch (const char* text) {
        failure = text ? text : GetMessageText(kMsgUnexpectedError);
    } catch (...) {
        failure = GetMessageText(kMsgUnexpectedError);
    }
    if (!failure) return;
    if (!failures.empty()) failures += "\n";
    failures += failure;
}

std::string NES::WriteBackups() {
    std::string failures;
    void (NES::*const writers[])() = {&NES::SaveBatteryRam, &NES::SaveDiskDiff,
                                      &NES::WriteTurboFileBackup};
    // Each writer runs in its own CollectFailure, so a failed battery save does not keep the disk
    // changes or the TurboFile from being written. An empty result means that no writer reported a
    // failure.
    for (auto writer : writers) CollectFailure(failures, [this, writer] { (this->*writer)(); });
    return failures;
}

std::string BackupFolder(const ROM& rom) {
    if (config.path.SavePathUse) return MakeFullPath(GetProgramFolder(), config.path.SavePath);
    return rom.folder;
}

std::string BackupPath(const ROM& rom, const char* baseName, const char* ext) {
    return MakePathInFolderExt(AsFolder(BackupFolder(rom)), baseName, ext);
}

// Called just before a write, after the savers have found something to store, so a run with
// nothing to save makes no folder.
static void PrepareSaveFolder() {
    if (config.path.SavePathUse)
        CreateFolder(MakeFullPath(GetProgramFolder(), config.path.SavePath));
}

void NES::LoadBatteryRam() {
    if (!rom || rom->isNsf) return;
    // Cleared before the battery test, so a game without a battery also starts with zeroed RAM,
    // and a short file leaves zeros after its last byte.
    std::memset(MemoryMap::workRam, 0, sizeof MemoryMap::workRam);
    if (!HasBattery(*rom)) return;
    std::string data;
    if (!ReadBackup(*this, BackupPath(*rom, rom->baseName, "sav"), data, kMaxBatteryBytes,
                    &batteryUnreadable))
        return;
    // The copy has no size check of its own; it relies on the kMaxBatteryBytes limit given to
    // ReadBackup.
    std::memcpy(MemoryMap::workRam, data.data(), data.size());
}

void NES::SaveBatteryRam() {
    if (noBackupWrites || noBatterySave || batteryUnreadable || !rom || rom->isNsf ||
        !HasBattery(*rom))
        return;
    // A negative size becomes 0 first, because converting it directly to size_t would give a huge
    // number that the next line would cut to the full RAM.
    size_t size = saveRamSize < 0 ? 0 : size_t(saveRamSize);
    if (size > kMaxBatteryBytes) size = kMaxBatteryBytes;
    // RAM holding nothing but zeros is not written, so a file already there stays as it is.
    if (size == 0 || AllZero(MemoryMap::workRam, size)) return;
    PrepareSaveFolder();
    WriteBackup(BackupPath(*rom, rom->baseName, "sav"), MemoryMap::workRam, size);
}

// Accepts two layouts: version 0x0100 holds whole chunks for each disk side, while 0x0200 and
// 0x0210 hold one record per changed byte. Changes go straight into rom.prg, so when a chunk is
// cut short the earlier chunks have already been applied.
int LoadDiskDiffImage(ROM& rom, const uint8_t* file, size_t size, bool crcCheck) {
    if (rom.mapperNumber != 20 || !rom.prg) return kDiskDiffIgnored;
    if (size < 16 || std::memcmp(file, kDiskDiffMagic, 12) != 0) return kDiskDiffIgnored;
    const size_t sides = size_t(rom.diskSideCount);
    // Offsets count from the start of prg, whose first 16 bytes come before the disk data. This is
    // one past the last byte of the last side.
    const size_t limit = 16 + sides * kDiskSideSize;
    const uint16_t version = GetLe16(file + 12);
    if (version == 0x0100) {
        const int blocks = GetLe16(file + 14);
        if (blocks > 4) return kDiskDiffIgnored;
        size_t pos = 16;
        static const char* kSideNames[4] = {"0A", "0B", "1A", "1B"};
        for (int b = 0; b < blocks; b++) {
            // A block header is 22 bytes: the tag "SIDE", a two-character side name and 16 flags
            // telling which chunks follow.
            if (pos + 22 > size) return kDiskDiffIgnored;
            const uint8_t* block = file + pos;
            pos += 22;
            if (std::memcmp(block, "SIDE", 4) != 0) return kDiskDiffIgnored;
            int side = -1;
            for (int s = 0; s < 4; s++) {
                if (block[4] == kSideNames[s][0] && block[5] == kSideNames[s][1]) side = s;
            }
            if (side < 0) return kDiskDiffIgnored;
            for (int k = 0; k < 16; k++) {
                if (!block[6 + k]) continue;
                // Fifteen chunks of 4096 bytes and a last one of 4060 make the 65500 bytes of a
                // disk side.
                const size_t chunk = k < 15 ? 4096 : 4060;
                if (pos + chunk > size) return kDiskDiffUnreadable;
                // A chunk for a side this image lacks is not copied, but pos still moves past it
                // so that the next chunk is found. Side "1A" is index 2, so its chunk 3 lands
                // 12288 bytes into the third side.
                if (size_t(side) < sides)
                    std::memcpy(rom.prg + 16 + size_t(side) * kDiskSideSize + size_t(k) * 4096,
                                file + pos, chunk);
                pos += chunk;
            }
        }
        return kDiskDiffApplied;
    }
    if (version != 0x0200 && version != 0x0210) return kDiskDiffIgnored;
    if (!rom.diskChanged) return kDiskDiffIgnored;
    // The old marks are cleared so that the map ends up describing just the records applied below.
    std::memset(rom.diskChanged, 0, limit);
    if (size < 28) return kDiskDiffIgnored;
    if (crcCheck) {
        // The file must belong to this game. Only the low 16 bits of the maker id are compared,
        // because the file stores no more than that.
        if (GetLe32(file + 16) != rom.diskGameId || GetLe16(file + 20) != (rom.diskMakerId & 0xFFFF) ||
            GetLe16(file + 22) != uint16_t(rom.diskSideCount))
            return kDiskDiffIgnored;
    }
    const uint32_t count = GetLe32(file + 24);
    // Multiplied in 64 bits, since a count of 0x40000000 would wrap to 0 in 32 and pass. The
    // subtraction cannot go below zero because size is at least 28 here.
    if (uint64_t(count) * 4 > size - 28) return kDiskDiffUnreadable;
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t record = GetLe32(file + 28 + size_t(i) * 4);
        // The low 24 bits are the offset and the top 8 the new value: 0xAB000010 puts 0xAB at
        // offset 16.
        const uint32_t offset = record & 0xFFFFFF;
        // A record pointing into the first 16 bytes or past the last side is skipped, and the rest
        // still apply.
        if (offset < 16 || offset >= limit) continue;
        rom.prg[offset] = uint8_t(record >> 24);
        // Marking the byte carries it into the next BuildDiskDiffImage, so a new save holds the
        // earlier changes as well as the new ones.
        rom.diskChanged[offset] = 0xFF;
    }
    return kDiskDiffApplied;
}

// Goes over the change map twice, first to count and size the buffer, then to fill it. Three
// changed bytes give 28 + 3 * 4 = 40 bytes. The layout must match what LoadDiskDiffImage reads for
// version 0x0210.
std::vector<uint8_t> BuildDiskDiffImage(const ROM& rom) {
    std::vector<uint8_t> out;
    if (rom.mapperNumber != 20 || !rom.prg || !rom.diskChanged) return out;
    const size_t limit = 16 + size_t(rom.diskSideCount) * kDiskSideSize;
    uint32_t count = 0;
    for (size_t i = 16; i < limit; i++) count += rom.diskChanged[i] != 0;
    if (count == 0) return out;
    out.resize(28 + size_t(count) * 4);
    std::memcpy(out.data(), kDiskDiffMagic, 12);
    PutLe16(&out[12], 0x0210);
    PutLe16(&out[14], 0);
    PutLe32(&out[16], rom.diskGameId);
    PutLe16(&out[20], uint16_t(rom.diskMakerId));
    PutLe16(&out[22], uint16_t(rom.diskSideCount));
    PutLe32(&out[24], count);
    size_t pos = 28;
    for (size_t i = 16; i < limit; i++) {
        if (!rom.diskChanged[i]) continue;
        PutLe32(&out[pos], uint32_t(i) | uint32_t(rom.prg[i]) << 24);
        pos += 4;
    }
    return out;
}

void NES::LoadDiskDiff() {
    if (!rom || rom->mapperNumber != 20) return;
    std::string data;
    // Records are 4 bytes per changed disk byte; nothing larger is sensible.
    const size_t maxSize = 28 + 4 * (size_t(kMaxDiskSides) * kDiskSideSize + 16);
    if (!ReadBackup(*this, BackupPath(*rom, rom->baseName, "dsv"), data, maxSize,
                    &diskDiffUnreadable))
        return;
    const int result = LoadDiskDiffImage(*rom, reinterpret_cast<const uint8_t*>(data.data()),
                                         data.size(), config.emulation.CrcCheck != 0);
    // Only a file cut short is reported. An ignored one leaves the disk data as it was, and
    // loading goes on.
    if (result == kDiskDiffUnreadable) throw GetMessageText(kMsgReadFailed);
}

void NES::SaveDiskDiff() {
    if (noBackupWrites || diskDiffUnreadable || !rom || rom->mapperNumber != 20) return;
    const std::vector<uint8_t> image = BuildDiskDiffImage(*rom);
    // An empty image means no byte is marked as changed, and a file on disk is left alone.
    if (image.empty()) return;
    PrepareSaveFolder();
    // Reported like the battery RAM: the player's changes to the disk are
    // progress too.
    WriteBackup(BackupPath(*rom, rom->baseName, "dsv"), image.data(), image.size());
}

void NES::ReadTurboFileBackup() {
    std::memset(MemoryMap::expansionRam, 0, sizeof MemoryMap::expansionRam);
    if (!rom || !pad || pad->expansionType != kExpTurboFile) return;
    // Set before the file is opened, so a store that does not exist yet counts as read and can be
    // created by the first save.
    turboFileRead = 1;
    // The store is 32 KB; a longer file gives its first 32 KB.
    const std::string path = BackupPath(*rom, "TurboFile", "qtf");
    // Cleared so that an old error code is not taken for this call's. ENOENT and ENOTDIR just mean
    // there is no store yet; other errors block later writes and warn the player.
    errno = 0;
    FILE* fp = OpenFile(path, "rb");
    if (!fp) {
        if (errno != ENOENT && errno != ENOTDIR) NoteUnreadable(*this, path, &turboFileUnreadable);
        return;
    }
    const size_t n = std::fread(MemoryMap::expansionRam, 1, kTurboFileBytes, fp);
    const bool failed = std::ferror(fp) != 0;
    std::fclose(fp);
    (void)n;
    if (failed) {
        // A read that failed midway may have left part of the store in RAM, so it is zeroed again.
        std::memset(MemoryMap::expansionRam, 0, sizeof MemoryMap::expansionRam);
        NoteUnreadable(*this, path, &turboFileUnreadable);
    }
}

void NES::ReadTurboFileOnFirstUse() {
    // The flag keeps a later choice of the device from clearing the RAM and losing what the game
    // has stored since.
    if (!turboFileRead && pad && pad->expansionType == kExpTurboFile) ReadTurboFileBackup();
}

void NES::WriteTurboFileBackup() {
    // Without turboFileRead the RAM does not come from the file, and writing it would replace the
    // stored data.
    if (noBackupWrites || turboFileUnreadable || !turboFileRead || !rom || !pad ||
        pad->expansionType != kExpTurboFile)
        return;
    if (AllZero(MemoryMap::expansionRam, kTurboFileBytes)) return;
    PrepareSaveFolder();
    // The fixed base name means that images sharing a backup folder share one store.
    WriteBackup(BackupPath(*rom, "TurboFile", "qtf"), MemoryMap::expansionRam, kTurboFileBytes);
}
