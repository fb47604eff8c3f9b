/*
 * Finds candidate files and reads what their headers say. The scan only lists names, marking each
 * item kLauncherKindUnprobed; LauncherProbeStep later takes the items in batches through
 * ProbeLauncherItem, which reads a file and, if its bytes are no known image, tries it as an
 * archive. Both ways end in ProbeLauncherImage, where the first bytes choose the iNES, NSF or disk
 * reader. The cursor belongs to the caller and must start from zero for each new list.
 */
#include "ui/launcher_probe.h"

#include <cstdlib>
#include <cstring>

#include "base/archive.h"
#include "base/config.h"
#include "base/crc32.h"
#include "base/file_util.h"
#include "base/folder_listing.h"
#include "base/paths.h"
#include "core/game_database.h"

namespace {

const char* const kScanPatterns[] = {"*.nes", "*.fds", "*.nsf", "*.lzh", "*.zip", "*.cab", "*.rar"};

// Every image the loader accepts is far below this; archives are read whole
// and the largest member is capped separately.
constexpr size_t kMaxProbeFileSize = 64u * 1024u * 1024u;

enum class ImageKind { kNone, kNes, kNsf, kDisk };

ImageKind Recognise(const uint8_t* data, size_t size) {
    // Besides covering the four bytes read below, this guarantees ProbeNes a whole 16-byte header
    // with at least one byte after it, so its size - 16 cannot wrap.
    if (size <= 16) return ImageKind::kNone;
    if (data[0] == 'N' && data[1] == 'E' && data[2] == 'S') {
        if (data[3] == 0x1A) return ImageKind::kNes;
        if (data[3] == 'M') return ImageKind::kNsf;
    }
    if (data[0] == 'F' && data[1] == 'D' && data[2] == 'S' && data[3] == 0x1A) {
        return ImageKind::kDisk;
    }
    return ImageKind::kNone;
}

bool EndsWithSeparator(const std::string& folder) {
    return !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
}

void ProbeNes(const uint8_t* data, size_t size, LauncherItem* item) {
    const uint8_t* h = data;
    // The mapper number is split over two bytes: h[6] = 0x21 gives the low digit 2, h[7] = 0x10
    // the high digit, together 0x12 = 18.
    item->kind = (h[6] >> 4) | (h[7] & 0xF0);
    item->prgCount = h[4];
    item->chrCount = h[5];
    // One character per flag of h[6], with "_" for a clear one: 0x03 gives "VS__ ", 0x04 gives
    // "H_T_ ". The blank stays even when no "(VS)" follows.
    item->info = std::string(h[6] & 1 ? "V" : "H") + (h[6] & 2 ? "S" : "_") +
                 (h[6] & 4 ? "T" : "_") + (h[6] & 8 ? "4" : "_") + " " +
                 (h[7] & 1 ? "(VS)" : "");
    const size_t dataLength = h[4] * 16384u + h[5] * 8192u;
    const size_t trainer = (h[6] & 4) ? 512 : 0;
    // The header promises more than the file holds. With 2 PRG and 1 CHR units and no trainer, 16
    // + 32768 + 8192 = 40976 bytes are needed. A shorter file gets a CRC over all that follows the
    // header, and its counts go to 0 because they cannot be true.
    if (size < 16 + trainer + dataLength) {
        item->crc = Crc32(static_cast<int>(size - 16), data + 16);
        item->prgCrc = 0;
        item->prgCount = 0;
        item->chrCount = 0;
        item->info = "Bad NES header";
        item->kind |= kLauncherKindDamaged;
        return;
    }
    // Only the promised length is summed, so extra bytes at the end of a file do not change its
    // CRC. The trainer lies between header and PRG and is part of both sums.
    item->crc = Crc32(static_cast<int>(trainer + dataLength), data + 16);
    item->prgCrc = Crc32(static_cast<int>(trainer + h[4] * 16384u), data + 16);
    GameDatabaseEntry entry;
    const int verdict = GameDatabase::VerifyHeader(h, item->crc, item->prgCrc, &entry);
    // The entry is used for these two verdicts only; any other result leaves the database texts as
    // they were. A header the database disagrees with is flagged like a damaged image, yet still
    // gets its texts.
    if (verdict == 0 || verdict == 1) {
        item->verdict = verdict == 0 ? "OK" : "NG";
        if (verdict == 1) item->kind |= kLauncherKindDamaged;
        item->databaseTexts[0] = entry.title;
        item->databaseTexts[1] = entry.country;
        for (int i = 0; i < 4; ++i) item->databaseTexts[2 + i] = entry.texts[i];
    } else {
        item->verdict = "??";
    }
}

void ProbeNsf(const uint8_t* data, size_t size, LauncherItem* item) {
    static const char* const kChipNames[] = {"VRC VI", "VRC VII", "FDS", "MMC5", "N106", "FME-07"};
    item->kind = kLauncherKindNsf;
    // The chip byte lies at 0x7B, so a header shorter than 128 bytes is not read any further; the
    // kind stays NSF.
    if (size < 128) {
        item->info = "Bad NSF size";
        return;
    }
    item->prgCount = data[6];
    item->chrCount = data[0x7A];
    const uint8_t chips = data[0x7B];
    std::string info;
    // Each set bit adds one name: 0x05 has bits 0 and 2 and gives "VRC VI/FDS".
    for (int bit = 0; bit < 6; ++bit) {
        if (!(chips & (1 << bit))) continue;
        if (!info.empty()) info += "/";
        info += kChipNames[bit];
    }
    item->info = chips == 0 ? "Internal" : info;
}

void ProbeDisk(const uint8_t* data, size_t size, LauncherItem* item) {
    item->kind = kLauncherKindDisk;
    item->info = "Disk";
    item->prgCount = data[4];
    // Each side takes 65500 bytes after a 16-byte header, so two sides need 131016. A shorter
    // image keeps its side count but is flagged.
    if (size < data[4] * 65500u + 16) {
        item->kind |= kLauncherKindDamaged;
        item->info = "Bad FDS size";
    }
}

}  // namespace

std::vector<LauncherItem> ScanLauncherFolders(const ConfigLauncher& settings,
                                              std::vector<std::string>* skipped) {
    std::vector<LauncherItem> items;
    for (int slot = 0; slot < 16; ++slot) {
        const char* text = settings.Folder[slot];
        // A folder text that fills its whole slot has no terminating zero; the search stays inside
        // the slot and then takes all of it.
        const void* end = std::memchr(text, '\0', sizeof settings.Folder[slot]);
        std::string folder(text, end ? static_cast<const char*>(end) : text + sizeof settings.Folder[slot]);
        if (folder.empty() || settings.FolderUse[slot] == 0) continue;
        // Folders are kept with their separator; one typed without it still
        // names the folder, not a name prefix in its parent.
        if (!EndsWithSeparator(folder)) folder += '\\';
        // Tested once per folder, but the files are still listed when it fails, so that each of
        // them can be reported as skipped. Nothing is merged: a folder named in two slots yields
        // its files twice.
        const bool folderFits = LauncherNameFitsList(folder);
        for (const char* pattern : kScanPatterns) {
            for (std::string& name : ListFolderFiles(folder, pattern)) {
                if (!folderFits || !LauncherNameFitsList(name)) {
                    if (skipped) skipped->push_back(MakePathInFolder(folder, name));
                    continue;
                }
                LauncherItem item;
                item.fileName = std::move(name);
                item.folder = folder;
                item.kind = kLauncherKindUnprobed;
                items.push_back(std::move(item));
            }
        }
    }
    return items;
}

bool ProbeLauncherImage(const uint8_t* data, size_t size, LauncherItem* item) {
    switch (Recognise(data, size)) {
        case ImageKind::kNes: ProbeNes(data, size, item); return true;
        case ImageKind::kNsf: ProbeNsf(data, size, item); return true;
        case ImageKind::kDisk: ProbeDisk(data, size, item); return true;
        case ImageKind::kNone: break;
    }
    return false;
}

bool ProbeLauncherItem(LauncherItem* item) {
    const std::string path = MakePathInFolder(item->folder, item->fileName);
    std::string bytes;
    if (!ReadWholeFile(path, bytes, kMaxProbeFileSize) || bytes.size() <= 16) return false;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (Recognise(data, bytes.size()) != ImageKind::kNone) {
        return ProbeLauncherImage(data, bytes.size(), item);
    }
    // Gives the file's memory back before the archive is unpacked, so the two buffers are not held
    // together.
    bytes.clear();
    bytes.shrink_to_fit();
    uint8_t* image = nullptr;
    uint32_t imageSize = 0;
    bool ok = false;
    try {
        if (LoadArchiveImage(path.c_str(), &image, &imageSize)) {
            ok = ProbeLauncherImage(image, imageSize, item);
        }
    } catch (const char*) {
        // An archive member that cannot be read back counts as unrecognised.
    }
    // The image buffer is ours to release, on success, failure and exception alike; it is still
    // null when nothing was loaded, which free accepts.
    std::free(image);
    return ok;
}

bool LauncherProbeStep(std::vector<LauncherItem>* items, LauncherProbeCursor* cursor,
                       std::vector<size_t>* done) {
    const size_t count = items->size();
    if (count == 0) return true;
    for (int i = 0; i < kLauncherProbeBatch; ++i) {
        if (cursor->next < count) {
            ProbeLauncherItem(&(*items)[cursor->next]);
            // Reported whether or not the probe succeeded: a file that cannot be read counts as
            // done and keeps its unprobed kind, so it cannot hold up the run.
            if (done) done->push_back(cursor->next);
        }
        ++cursor->next;
        ++cursor->probed;
        // Tested after every item, so the step that handles the last one returns true: 45 items
        // take steps of 20, 20 and 5.
        if (cursor->probed >= count) return true;
    }
    return false;
}
