// The launcher's current list: its items in memory, the list file they come
// from, whether the file already holds exactly these items, the selection,
// and the background probe that fills in the rows of a scanned list. The
// window shows what this holds and runs the probe from its timer.
#pragma once
#include <string>
#include <vector>

#include "ui/launcher_items.h"
#include "ui/launcher_probe.h"

struct ConfigLauncher;

class LauncherLists {
 public:
    // The list files live in `folder` (the program folder, with its separator).
    explicit LauncherLists(std::string folder);

    std::string ListPath(int list) const;

    // Reads the current list's file in place of the items; false when it
    // cannot be opened (the items are then empty).
    bool Load();
    // Writes the items to the current list's file (an empty list deletes it)
    // and empties them. A file that cannot be written keeps its old contents;
    // false then, and its path is kept for TakeSaveFailure.
    bool Save();

    // The list shown when the window opens: true when its file holds items
    // (they are then marked as saved); false asks the caller to scan.
    bool Open(int list);
    // A new scan of the folders in place of the items: the probe starts
    // over (running while there are items), the first item is selected and
    // the list must be written. Files a list line cannot name are left out
    // and their paths added to *skipped.
    void Rescan(const ConfigLauncher& settings, std::vector<std::string>* skipped);
    // False when `list` is already current. Otherwise the probe stops, the
    // current list is written as it stands and `list` is read; true.
    bool Switch(int list);
    // The items changed in place (a header rewritten): write them at close.
    void MarkChanged() { saved_ = false; }
    // At the window's end: writes the list unless the file holds it already.
    void Close();
    // The path of the last list file that could not be written, once ("" when
    // none), for the window to tell the player.
    std::string TakeSaveFailure();

    // One step of the background probe; returns the indexes of the items
    // probed. The probe stops by itself after the last item.
    std::vector<size_t> ProbeStep();
    void StopProbe() { probing_ = false; }

    // Folder joined with the file name of item `index` ("" when out of range).
    std::string ItemPath(int index) const;
    // The first item whose full path is exactly `path`, else -1.
    int FindPath(const std::string& path) const;

    std::vector<LauncherItem> items;
    int current() const { return current_; }
    bool saved() const { return saved_; }
    bool probing() const { return probing_; }
    size_t probed() const { return cursor_.probed; }
    // Index of the selected item (0 after a scan or at the start).
    int selected = 0;

 private:
    std::string folder_;
    int current_ = 0;
    bool saved_ = false;
    bool probing_ = false;
    LauncherProbeCursor cursor_;
    std::string saveFailure_;
};
