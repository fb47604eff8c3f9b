// Building a launcher list: the folder scan lists candidate files at once,
// the probe then reads each file (also out of archives) and fills in its
// header fields, CRCs and the game database's verdict.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/launcher_items.h"

struct ConfigLauncher;

// The files of every enabled folder slot, as unprobed items, in slot order
// and, within a slot, by pattern ("*.nes", "*.fds", "*.nsf", "*.lzh",
// "*.zip", "*.cab", "*.rar"). Files and folders whose names a list line
// cannot carry are left out and their full paths added to *skipped.
std::vector<LauncherItem> ScanLauncherFolders(const ConfigLauncher& settings,
                                              std::vector<std::string>* skipped);

// Fills the item's fields from an image already in memory (an iNES, NSF or
// disk image). False, with the item unchanged, when the bytes are none of
// them or 16 bytes or fewer.
bool ProbeLauncherImage(const uint8_t* data, size_t size, LauncherItem* item);

// Reads the item's file (or the first image inside it when it is an archive)
// and probes it. An unreadable or unrecognised file leaves the item as it was.
bool ProbeLauncherItem(LauncherItem* item);

// The background probe's position: items are probed in list order, at most
// kLauncherProbeBatch per step.
constexpr int kLauncherProbeBatch = 20;
struct LauncherProbeCursor {
    size_t next = 0;    // the next item to probe
    size_t probed = 0;  // items probed so far
};
// Probes up to kLauncherProbeBatch items of *items from the cursor on,
// appending the index of each to *done. True when every item has been
// probed (the caller stops its timer).
bool LauncherProbeStep(std::vector<LauncherItem>* items, LauncherProbeCursor* cursor,
                       std::vector<size_t>* done);
