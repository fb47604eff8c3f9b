/*
 * Works out what the list view shows without touching a window: cell texts, row images, sort order
 * and column layout. ColumnOrder holds kinds by position, while ColumnView and ColumnWidth are
 * indexed by kind. Run NormaliseLauncherSettings on loaded settings first: LauncherColumnOfKind
 * and ReadBackLauncherColumns count on the shown kinds standing in front, and the column editor on
 * each kind occurring once. The editor changes only its own two lists until Apply writes them
 * back.
 */
#include "ui/launcher_view.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/config.h"

namespace {

// Drops the damage flag, so 0x1004 is type 4 just like 0x0004. The result lies between 0 and 4095
// even for a negative kind read from a list file.
int TypeOf(const LauncherItem& item) { return item.kind & kLauncherKindTypeMask; }

bool IsNumberKind(int kind) { return kind >= kColumnType && kind <= kColumnPrgCrc; }

bool IsTextKind(int kind) {
    return kind == kColumnFileName || kind == kColumnFolder ||
           (kind >= kColumnInfo && kind < kLauncherColumnKinds);
}

// Call it only for kinds that pass IsTextKind: the default branch takes the rest as database
// texts, 9 to 14 becoming indexes 0 to 5, and checks no bounds.
const std::string& TextOf(const LauncherItem& item, int kind) {
    switch (kind) {
        case kColumnFileName: return item.fileName;
        case kColumnFolder: return item.folder;
        case kColumnInfo: return item.info;
        case kColumnVerdict: return item.verdict;
        default: return item.databaseTexts[kind - kColumnDatabaseFirst];
    }
}

// In 64 bits: the counts keep their sign and the CRCs sort as the unsigned
// numbers their hexadecimal cells show.
int64_t NumberOf(const LauncherItem& item, int kind) {
    switch (kind) {
        case kColumnType: return TypeOf(item);
        case kColumnPrg: return item.prgCount;
        case kColumnChr: return item.chrCount;
        case kColumnCrc: return static_cast<uint32_t>(item.crc);
        default: return static_cast<uint32_t>(item.prgCrc);
    }
}

// The counts come from list files: kilobytes are worked out in 64 bits.
std::string Decimal(int64_t value) { return std::to_string(value); }

std::string Hex8(uint32_t value) {
    // Eight digits and the terminating zero.
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
    return text;
}

// Orders by unsigned byte values; when one text begins with the other, the shorter comes first, so
// "AB" sorts before "ABC".
int CompareBytes(const std::string& a, const std::string& b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0) return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The range test keeps kind 15 hidden whatever its ColumnView entry says.
bool Shown(const ConfigLauncher& s, int kind) {
    return kind >= 0 && kind < kLauncherColumnKinds && s.ColumnView[kind] != 0;
}

}  // namespace

std::string LauncherCellText(const LauncherItem& item, int kind) {
    const int type = TypeOf(item);
    switch (kind) {
        case kColumnType:
            if (type == kLauncherKindDisk) return "FDS";
            if (type == kLauncherKindNsf) return "NSF";
            // Covers rows not probed yet, whose type is 512. What remains below is a mapper number
            // under 256.
            if (type > kLauncherKindNsf) return "Unknown";
            return Decimal(item.kind & 0xFF);
        case kColumnPrg:
            if (type == kLauncherKindDisk || type == kLauncherKindNsf) return Decimal(item.prgCount);
            if (type > kLauncherKindNsf) return "0";
            // Units become kilobytes: 2 PRG units show as "32", and below 1 CHR unit as "8". Disk
            // sides and NSF songs are shown as plain counts.
            return Decimal(int64_t{item.prgCount} * 16);
        case kColumnChr:
            if (type == kLauncherKindNsf) return Decimal(item.chrCount);
            if (type > kLauncherKindNsf) return "0";
            return Decimal(int64_t{item.chrCount} * 8);
        case kColumnCrc: return Hex8(item.crc);
        case kColumnPrgCrc: return Hex8(item.prgCrc);
        default:
            if (IsTextKind(kind)) return TextOf(item, kind);
            return "";
    }
}

int LauncherRowImage(const LauncherItem& item) {
    const int type = TypeOf(item);
    const bool damaged = (item.kind & kLauncherKindDamaged) != 0;
    // Tested before the damage flag is looked at, so an unknown row keeps image 1 with or without
    // it.
    if (type > kLauncherKindNsf) return 1;
    if (type == kLauncherKindNsf) return 6;
    if (type == kLauncherKindDisk) return damaged ? 5 : 4;
    return damaged ? 3 : 2;
}

void AsciiUpperCase(std::string* text) {
    for (char& c : *text) {
        // Bytes outside a-z stay as they are, which leaves multi-byte UTF-8 characters intact.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

int CompareLauncherItems(const LauncherItem& a, const LauncherItem& b, int kind, int sortDir,
                         LauncherUpperCase upper) {
    if (IsNumberKind(kind)) {
        const int64_t x = NumberOf(a, kind);
        const int64_t y = NumberOf(b, kind);
        // Equal numbers are settled by file name and then by folder. The direction is passed
        // along, so a descending sort reverses the tie-breaks too.
        if (x == y) return CompareLauncherItems(a, b, kColumnFileName, sortDir, upper);
        const int ascending = x > y ? 1 : -1;
        return sortDir == 0 ? ascending : -ascending;
    }
    if (!IsTextKind(kind)) return 0;
    // Copies, because the upper-casing works in place and must not alter the items.
    std::string x = TextOf(a, kind);
    std::string y = TextOf(b, kind);
    upper(&x);
    upper(&y);
    const int c = sortDir == 0 ? CompareBytes(x, y) : CompareBytes(y, x);
    if (c != 0) return c;
    // The folder ends the chain. The file name falls back to the folder, so going on to the name
    // from here would recurse forever for two equal items. Sorted by folder, files of one folder
    // therefore compare equal.
    if (kind == kColumnFolder) return 0;
    return CompareLauncherItems(a, b, kind == kColumnFileName ? kColumnFolder : kColumnFileName,
                                sortDir, upper);
}

void NormaliseLauncherSettings(ConfigLauncher* s) {
    bool seen[kLauncherColumnSlots] = {};
    bool permutation = true;
    for (int i = 0; i < kLauncherColumnSlots; ++i) {
        const int kind = s->ColumnOrder[i];
        // The range is tested first because kind then indexes seen. Sixteen values below 16
        // without a repeat must contain each number once, so no separate search for missing kinds
        // is needed.
        if (kind >= kLauncherColumnSlots || seen[kind]) {
            permutation = false;
            break;
        }
        seen[kind] = true;
    }
    if (!permutation) {
        // One bad entry discards the whole stored order in favour of 0, 1, 2 and so on.
        for (int i = 0; i < kLauncherColumnSlots; ++i) s->ColumnOrder[i] = static_cast<uint8_t>(i);
    }
    bool any = false;
    for (int k = 0; k < kLauncherColumnKinds; ++k) any = any || s->ColumnView[k] != 0;
    // Has to happen before the sorting below, which reads ColumnView to decide which kinds go in
    // front.
    if (!any) s->ColumnView[kColumnFileName] = 1;
    // Shown kinds first, each group in its stored order: a kind's position
    // is then its column's sub-item number.
    uint8_t order[kLauncherColumnSlots];
    // Each kind matches exactly one of the two passes, so n ends at 16 and the order stays a
    // permutation. If only 0 and 5 are shown, an order starting 3, 0, 5 becomes 0, 5, 3.
    int n = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < kLauncherColumnSlots; ++i) {
            const int kind = s->ColumnOrder[i];
            if (Shown(*s, kind) == (pass == 0)) order[n++] = static_cast<uint8_t>(kind);
        }
    }
    std::memcpy(s->ColumnOrder, order, sizeof order);
    for (int k = 0; k < kLauncherColumnSlots; ++k) {
        // Only negative widths are replaced; 0 is kept.
        if (s->ColumnWidth[k] < 0) s->ColumnWidth[k] = k == kColumnFileName ? 160 : 48;
    }
    // The sort kind may be a hidden one; LauncherColumnOfKind then answers -1 for it.
    if (s->SortType < 0 || s->SortType >= kLauncherColumnKinds) s->SortType = kColumnFileName;
    if (s->SortDir != 0 && s->SortDir != 1) s->SortDir = 0;
    if (s->ListSelect < 0 || s->ListSelect >= kLauncherListCount) s->ListSelect = 0;
}

std::vector<int> ShownLauncherColumns(const ConfigLauncher& s) {
    std::vector<int> kinds;
    for (int i = 0; i < kLauncherColumnSlots; ++i) {
        if (Shown(s, s.ColumnOrder[i])) kinds.push_back(s.ColumnOrder[i]);
    }
    return kinds;
}

int LauncherColumnOfKind(const ConfigLauncher& s, int kind) {
    if (!Shown(s, kind)) return -1;
    for (int i = 0; i < kLauncherColumnSlots; ++i) {
        // The slot index is the sub-item number only while no hidden kind stands before a shown
        // one.
        if (s.ColumnOrder[i] == kind) return i;
    }
    return -1;
}

void ReadBackLauncherColumns(ConfigLauncher* s, const std::vector<int>& headerOrder,
                             const std::vector<int>& widths) {
    const size_t n = headerOrder.size();
    if (n > static_cast<size_t>(kLauncherColumnSlots) || widths.size() < n) return;
    // headerOrder must name each column from 0 to n - 1 once. All checks come before the first
    // write, so a bad header leaves the settings as they were.
    std::vector<bool> seen(n, false);
    for (int column : headerOrder) {
        if (column < 0 || static_cast<size_t>(column) >= n || seen[column]) return;
        seen[column] = true;
    }
    // The old order is copied because the loop overwrites entries it still has to look up.
    uint8_t old[kLauncherColumnSlots];
    std::memcpy(old, s->ColumnOrder, sizeof old);
    for (size_t i = 0; i < n; ++i) {
        // Widths go by column, not by display position. With kinds 0, 2, 5, header order 2, 0, 1
        // and widths 100, 40, 70, the kinds become 5, 0, 2 with widths 70, 100, 40. Column numbers
        // now follow the new order, so reading the same header order back again would shuffle the
        // kinds once more.
        const int column = headerOrder[i];
        const int kind = old[column];
        s->ColumnOrder[i] = static_cast<uint8_t>(kind);
        s->ColumnWidth[kind] = static_cast<int16_t>(widths[column]);
    }
}

LauncherColumnEditor::LauncherColumnEditor(const ConfigLauncher& s) {
    for (int i = 0; i < kLauncherColumnSlots; ++i) {
        const int kind = s.ColumnOrder[i];
        // Kind 15 goes into neither list; Apply puts it back at the end. From a normalised order
        // the two lists thus hold the fifteen other kinds together.
        if (kind >= kLauncherColumnKinds) continue;
        (s.ColumnView[kind] != 0 ? shown_ : hidden_).push_back(kind);
    }
}

int LauncherColumnEditor::Hide(int i) {
    if (!CanHide() || i < 0 || static_cast<size_t>(i) >= shown_.size()) return -1;
    // The kind is copied before the erase, which shifts the entries behind it. It joins the end of
    // the other list, so its new index is that list's last.
    hidden_.push_back(shown_[i]);
    shown_.erase(shown_.begin() + i);
    return static_cast<int>(hidden_.size()) - 1;
}

int LauncherColumnEditor::Show(int i) {
    if (i < 0 || static_cast<size_t>(i) >= hidden_.size()) return -1;
    shown_.push_back(hidden_[i]);
    hidden_.erase(hidden_.begin() + i);
    return static_cast<int>(shown_.size()) - 1;
}

int LauncherColumnEditor::MoveUp(int i) {
    if (i <= 0 || static_cast<size_t>(i) >= shown_.size()) return -1;
    std::swap(shown_[i], shown_[i - 1]);
    return i - 1;
}

int LauncherColumnEditor::MoveDown(int i) {
    // Adding 1 to i instead of subtracting it from the size keeps the test right for an empty
    // list, where size() - 1 would wrap around.
    if (i < 0 || static_cast<size_t>(i) + 1 >= shown_.size()) return -1;
    std::swap(shown_[i], shown_[i + 1]);
    return i + 1;
}

// Writing the shown kinds first keeps the order that NormaliseLauncherSettings sets up, so it need
// not run again. Widths are not touched, and a kind shown again gets its former one.
void LauncherColumnEditor::Apply(ConfigLauncher* s) const {
    int n = 0;
    for (int kind : shown_) {
        s->ColumnOrder[n++] = static_cast<uint8_t>(kind);
        s->ColumnView[kind] = 1;
    }
    for (int kind : hidden_) {
        s->ColumnOrder[n++] = static_cast<uint8_t>(kind);
        s->ColumnView[kind] = 0;
    }
    // The kinds without a column keep the end.
    for (int kind = kLauncherColumnKinds; kind < kLauncherColumnSlots; ++kind) {
        // Fills the last slot, so all sixteen are written.
        s->ColumnOrder[n++] = static_cast<uint8_t>(kind);
    }
}
