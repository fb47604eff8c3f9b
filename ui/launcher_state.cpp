/*
 * Ties the list in memory to its file and to the background probe. Open or Switch loads a list,
 * Rescan builds one and starts the probe, and Close writes whatever is not marked as saved. Save
 * empties the items, so a list must be loaded or scanned again before its rows are used.
 */
#include "ui/launcher_state.h"

#include <utility>

#include "base/config.h"
#include "base/paths.h"

LauncherLists::LauncherLists(std::string folder) : folder_(std::move(folder)) {}

std::string LauncherLists::ListPath(int list) const {
    return folder_ + LauncherListFileName(list);
}

bool LauncherLists::Load() { return ReadLauncherList(ListPath(current_), &items); }

bool LauncherLists::Save() {
    // A list that cannot be written keeps its old file; the items go all the
    // same, as the next list takes their place.
    const bool written = WriteLauncherList(ListPath(current_), items);
    // Only the latest failure is kept; an earlier one not yet taken is overwritten.
    if (!written) saveFailure_ = ListPath(current_);
    items.clear();
    return written;
}

std::string LauncherLists::TakeSaveFailure() {
    std::string failure;
    failure.swap(saveFailure_);
    return failure;
}

bool LauncherLists::Open(int list) {
    probing_ = false;
    current_ = (list >= 0 && list < kLauncherListCount) ? list : 0;
    selected = 0;
    saved_ = false;
    // A file that opens but holds no records counts as no list, so the caller scans in that case
    // too.
    if (Load() && !items.empty()) {
        saved_ = true;
        return true;
    }
    return false;
}

void LauncherLists::Rescan(const ConfigLauncher& settings, std::vector<std::string>* skipped) {
    probing_ = false;
    saved_ = false;
    items = ScanLauncherFolders(settings, skipped);
    selected = 0;
    // A cursor left from a finished run would end the new probe after its first item.
    cursor_ = LauncherProbeCursor();
    probing_ = !items.empty();
}

bool LauncherLists::Switch(int list) {
    if (list == current_ || list < 0 || list >= kLauncherListCount) return false;
    probing_ = false;
    saved_ = false;
    // Must come before current_ changes, or the old items would be written to the new list's file.
    Save();
    current_ = list;
    // Only Rescan starts the probe, so rows stored unprobed stay that way after loading.
    if (Load() && !items.empty()) saved_ = true;
    return true;
}

void LauncherLists::Close() {
    probing_ = false;
    if (!saved_) Save();
}

std::vector<size_t> LauncherLists::ProbeStep() {
    std::vector<size_t> done;
    if (!probing_) return done;
    if (LauncherProbeStep(&items, &cursor_, &done)) probing_ = false;
    return done;
}

std::string LauncherLists::ItemPath(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= items.size()) return "";
    return MakePathInFolder(items[index].folder, items[index].fileName);
}

int LauncherLists::FindPath(const std::string& path) const {
    if (path.empty()) return -1;
    for (size_t i = 0; i < items.size(); ++i) {
        // Compares the joined paths byte by byte, so case matters; of duplicates the first is
        // found.
        if (MakePathInFolder(items[i].folder, items[i].fileName) == path) return static_cast<int>(i);
    }
    return -1;
}
