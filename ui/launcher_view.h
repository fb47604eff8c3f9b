// What the launcher's list view shows: the fifteen column kinds with the text
// of each cell, the image that tags a row with its kind, the sort order with
// its tie-breaks, and the column settings (which kinds are shown, in which
// order, how wide) with the column dialog's editing rules.
#pragma once
#include <string>
#include <vector>

#include "ui/launcher_items.h"

struct ConfigLauncher;

// Kinds 0-14 have a column; the settings keep room for sixteen.
constexpr int kLauncherColumnKinds = 15;
constexpr int kLauncherColumnSlots = 16;

enum LauncherColumn : int {
    kColumnFileName = 0,
    kColumnFolder = 1,
    kColumnType = 2,
    kColumnPrg = 3,
    kColumnChr = 4,
    kColumnCrc = 5,
    kColumnPrgCrc = 6,
    kColumnInfo = 7,
    kColumnVerdict = 8,
    kColumnDatabaseFirst = 9,  // 9-14: the database's six texts
};

// The text of the item's cell in a column of `kind` ("" for kinds without
// a column).
std::string LauncherCellText(const LauncherItem& item, int kind);

// The row's image in the state image list: 1 not probed or unknown, 2 iNES,
// 3 damaged iNES, 4 disk, 5 damaged disk, 6 NSF.
int LauncherRowImage(const LauncherItem& item);

// Turns a text into upper case in place, for the text comparisons (the
// window passes one that follows the user's locale).
using LauncherUpperCase = void (*)(std::string* text);
void AsciiUpperCase(std::string* text);

// Negative when a sorts first, 0 when equal, positive when b sorts first,
// in the direction sortDir (0 ascending, 1 descending). The type and the
// counts compare as signed numbers, the CRCs as unsigned ones (as their
// cells show them); text ties fall back to the file name
// (the file name falls back to the folder).
int CompareLauncherItems(const LauncherItem& a, const LauncherItem& b, int kind, int sortDir,
                         LauncherUpperCase upper = AsciiUpperCase);

// Settings read from an ini file may be anything: ColumnOrder becomes a
// permutation of 0-15 with the shown kinds first (kind 15 never shown, and
// at least the file name shown when nothing is), widths stay positive,
// SortType, SortDir and ListSelect fall into their ranges.
void NormaliseLauncherSettings(ConfigLauncher* settings);

// The shown kinds in display order; a kind's index here is its column's
// sub-item number.
std::vector<int> ShownLauncherColumns(const ConfigLauncher& settings);
// The sub-item number of the kind's column, -1 when it is hidden.
int LauncherColumnOfKind(const ConfigLauncher& settings, int kind);

// After the user dragged and sized the header: headerOrder[i] is the column
// (sub-item) shown at display position i, widths[c] the width of column c.
// ColumnOrder takes the kinds in the new display order, ColumnWidth their
// widths.
void ReadBackLauncherColumns(ConfigLauncher* settings, const std::vector<int>& headerOrder,
                             const std::vector<int>& widths);

// The column dialog's two lists. Selections are list indexes, -1 for none.
class LauncherColumnEditor {
 public:
    explicit LauncherColumnEditor(const ConfigLauncher& settings);

    const std::vector<int>& shown() const { return shown_; }
    const std::vector<int>& hidden() const { return hidden_; }

    // Each returns the index of the moved entry in its new list, or -1 when
    // nothing moved.
    int Hide(int shownIndex);  // never hides the last shown column
    int Show(int hiddenIndex);
    int MoveUp(int shownIndex);
    int MoveDown(int shownIndex);

    bool CanHide() const { return shown_.size() > 1; }
    bool CanShow() const { return !hidden_.empty(); }

    // ColumnOrder: the shown kinds in list order, then the hidden ones;
    // ColumnView 1 for shown kinds, 0 for the others.
    void Apply(ConfigLauncher* settings) const;

 private:
    std::vector<int> shown_;
    std::vector<int> hidden_;
};
