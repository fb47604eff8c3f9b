/*
 * Narrows down memory addresses by comparing live bytes with a stored snapshot. TakeFirstSnapshot
 * or Start marks addresses as candidates, Compare and FindValue thin them out through the shared
 * Search, and Rows lists the survivors from the snapshot alone. Values are put together from
 * single bytes at the moment of use, so changing `size` needs no new snapshot. Start, Update and
 * Search call KeepUndo before they touch the snapshot, which gives Undo one step back.
 */
#include "ui/cheat_search.h"

#include <cstdio>

namespace {

// PartOffset multiplies by these values, so their order is the order of the parts in the snapshot.
enum Part : int { kCurrent = 0, kPrevious = 1, kCandidate = 2 };

// The cartridge RAM's candidate flags start at 6144 + 2 * 8192 = 22528.
int PartOffset(int region, int part) {
    const SearchRegion& r = kSearchRegionTable[region];
    return r.offset + part * r.bytes;
}

}  // namespace

CheatSearch::CheatSearch() {
    // A std::array member starts with undefined bytes; zeros mean that there are no candidates
    // yet.
    snapshot_.fill(0);
    undo_.fill(0);
}

int CheatSearch::LastAddress(int region) const {
    // With four-byte values the last RAM index is 2048 - 4 = 2044, whose value ends at byte 2047.
    return kSearchRegionTable[region].bytes - size;
}

// The index may not exceed LastAddress, or the value would run on into the bytes of the next part.
// Bytes 34 12 at size 2 give 0x1234.
uint32_t CheatSearch::SnapshotValue(int region, int index, int part) const {
    const uint8_t* bytes = &snapshot_[size_t(PartOffset(region, part) + index)];
    uint32_t value = 0;
    for (int i = 0; i < size; i++) value |= uint32_t(bytes[i]) << (8 * i);
    return value;
}

uint32_t CheatSearch::LiveValue(SearchMemory& memory, int region, int index) const {
    const uint16_t address = uint16_t(kSearchRegionTable[region].base + index);
    uint32_t value = 0;
    for (int i = 0; i < size; i++) value |= uint32_t(memory.Read(uint16_t(address + i))) << (8 * i);
    return value;
}

void CheatSearch::KeepUndo() {
    undo_ = snapshot_;
    undoAvailable_ = true;
}

void CheatSearch::TakeRegion(SearchMemory& memory, int region) {
    const SearchRegion& r = kSearchRegionTable[region];
    for (int i = 0; i < r.bytes; i++) {
        const uint8_t live = memory.Read(uint16_t(r.base + i));
        snapshot_[size_t(PartOffset(region, kCurrent) + i)] = live;
        snapshot_[size_t(PartOffset(region, kPrevious) + i)] = live;
        // The last size - 1 addresses are flagged too, but Search and Rows stop at LastAddress and
        // never reach them.
        snapshot_[size_t(PartOffset(region, kCandidate) + i)] = 1;
    }
}

bool CheatSearch::TakeFirstSnapshot(SearchMemory& memory) {
    snapshot_.fill(0);
    undo_.fill(0);
    undoAvailable_ = false;
    for (int region = 0; region < kSearchRegions; region++) TakeRegion(memory, region);
    const int cartRam = PartOffset(kSearchCartRam, kCurrent);
    // Comparing with the first byte tells a uniform fill, whatever its value, from memory that has
    // been written to.
    for (int i = 1; i < kSearchRegionTable[kSearchCartRam].bytes; i++)
        if (snapshot_[size_t(cartRam + i)] != snapshot_[size_t(cartRam)]) return true;
    return false;
}

void CheatSearch::Start(SearchMemory& memory, SearchRegions regions) {
    // Must come before the fill, or the undo copy would hold the blank snapshot.
    KeepUndo();
    snapshot_.fill(0);
    for (int region = 0; region < kSearchRegions; region++)
        if (regions.Has(region)) TakeRegion(memory, region);
}

void CheatSearch::Update(SearchMemory& memory, SearchRegions regions) {
    KeepUndo();
    for (int region = 0; region < kSearchRegions; region++) {
        // A region left out keeps its old bytes and candidates here, unlike in Start and Search,
        // which empty it.
        if (!regions.Has(region)) continue;
        const SearchRegion& r = kSearchRegionTable[region];
        for (int i = 0; i < r.bytes; i++) {
            uint8_t& current = snapshot_[size_t(PartOffset(region, kCurrent) + i)];
            // The old byte has to be moved before the next line overwrites it through the
            // reference.
            snapshot_[size_t(PartOffset(region, kPrevious) + i)] = current;
            current = memory.Read(uint16_t(r.base + i));
        }
    }
}

// The flag isn't tested here, so callers should ask UndoAvailable first.
void CheatSearch::Undo() {
    snapshot_ = undo_;
    undoAvailable_ = false;
}

template <typename Keep>
void CheatSearch::Search(SearchMemory& memory, SearchRegions regions, bool keepPrevious,
                         Keep keep) {
    // The live bytes are read once for the test and again for the new current values. The two
    // agree only while the memory stands still during the call.
    KeepUndo();
    Snapshot next;
    // Starting from zeros drops every candidate that isn't kept and empties the regions left out,
    // with no separate clearing.
    next.fill(0);
    for (int region = 0; region < kSearchRegions; region++) {
        if (!regions.Has(region)) continue;
        const SearchRegion& r = kSearchRegionTable[region];
        const int candidates = PartOffset(region, kCandidate);
        // Addresses past LastAddress lose their flag for good: after a search at size 2, address
        // $07FF stays out even when the size goes back to 1.
        for (int i = 0; i <= LastAddress(region); i++) {
            if (!snapshot_[size_t(candidates + i)]) continue;
            const uint32_t live = LiveValue(memory, region, i);
            if (keep(live, SnapshotValue(region, i, kCurrent))) next[size_t(candidates + i)] = 1;
        }
        const int previousFrom = PartOffset(region, keepPrevious ? kPrevious : kCurrent);
        // All bytes are carried over, not just those of candidates, because a wider value also
        // needs the bytes after its address.
        for (int i = 0; i < r.bytes; i++) {
            next[size_t(PartOffset(region, kPrevious) + i)] = snapshot_[size_t(previousFrom + i)];
            next[size_t(PartOffset(region, kCurrent) + i)] = memory.Read(uint16_t(r.base + i));
        }
    }
    snapshot_ = next;
}

void CheatSearch::Compare(SearchMemory& memory, SearchRegions regions, int compare) {
    // The comparison is unsigned, so at size 1 the byte 0xFF counts as greater than 0. An unknown
    // compare code keeps nothing and empties the list.
    Search(memory, regions, false, [compare](uint32_t live, uint32_t current) {
        switch (compare) {
            case kSearchEqual:
                return live == current;
            case kSearchChanged:
                return live != current;
            case kSearchLess:
                return live < current;
            case kSearchGreater:
                return live > current;
            case kSearchLessEqual:
                return live <= current;
            case kSearchGreaterEqual:
                return live >= current;
        }
        return false;
    });
}

void CheatSearch::FindValue(SearchMemory& memory, SearchRegions regions, uint32_t value) {
    // The value isn't cut to `size`: looking for 300 at size 1 finds nothing.
    Search(memory, regions, true, [value](uint32_t live, uint32_t) { return live == value; });
}

// At size 2, 0x1234 goes out as 0x34 and then 0x12. The snapshot isn't changed, so Rows shows the
// old value until the next update or search.
void CheatSearch::Poke(SearchMemory& memory, uint16_t address, uint32_t value) const {
    for (int i = 0; i < size; i++) {
        memory.Write(uint16_t(address + i), uint8_t(value));
        value >>= 8;
    }
}

std::vector<SearchRow> CheatSearch::Rows(SearchRegions shown) const {
    std::vector<SearchRow> rows;
    for (int region = 0; region < kSearchRegions; region++) {
        if (!shown.Has(region)) continue;
        const SearchRegion& r = kSearchRegionTable[region];
        const int candidates = PartOffset(region, kCandidate);
        for (int i = 0; i <= LastAddress(region); i++) {
            if (!snapshot_[size_t(candidates + i)]) continue;
            rows.push_back({uint16_t(r.base + i), SnapshotValue(region, i, kPrevious),
                            SnapshotValue(region, i, kCurrent)});
        }
    }
    return rows;
}

std::string CheatSearch::FormatValue(uint32_t value) const {
    char text[16];
    if (radix == 10)
        std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value));
    else
        std::snprintf(text, sizeof text, "%0*X", 2 * size, unsigned(value));
    return text;
}
