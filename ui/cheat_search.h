#pragma once
// The cheat search: narrowing a set of candidate addresses of the CPU RAM
// ($0000-$07FF) and the cartridge RAM ($6000-$7FFF) over repeated snapshots
// of the game's memory, until the cell that holds a game value is found.
//
// The snapshot keeps, per region, each address's value at the last snapshot
// ("current"), at the one before ("previous") and whether it is still a
// candidate; one undo copy holds the snapshot as it was before the last
// start, update or search.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The game's memory as the CPU bus sees it.
class SearchMemory {
  public:
    virtual ~SearchMemory() = default;
    virtual uint8_t Read(uint16_t address) = 0;
    virtual void Write(uint16_t address, uint8_t value) = 0;
};

enum SearchRegionId : int { kSearchRam = 0, kSearchCartRam = 1, kSearchRegions = 2 };

struct SearchRegion {
    uint16_t base;
    int bytes;
    int offset;  // of the region's current bytes in the snapshot
};
// RAM current, previous, candidate (2048 bytes each), then cartridge RAM
// current, previous, candidate (8192 bytes each).
constexpr SearchRegion kSearchRegionTable[kSearchRegions] = {
    {0x0000, 2048, 0},
    {0x6000, 8192, 3 * 2048},
};
constexpr int kSearchSnapshotBytes = 3 * 2048 + 3 * 8192;  // 30720

// Which regions take part (the two check boxes).
struct SearchRegions {
    bool ram = true;
    bool cartRam = false;
    bool Has(int region) const { return region == kSearchRam ? ram : cartRam; }
};

// The compare searches: the live value L against the snapshot's current C.
enum SearchCompare : int {
    kSearchEqual = 0,       // L = C
    kSearchChanged = 1,     // L != C
    kSearchLess = 2,        // L < C
    kSearchGreater = 3,     // L > C
    kSearchLessEqual = 4,   // L <= C
    kSearchGreaterEqual = 5 // L >= C
};
constexpr int kSearchCompares = 6;

struct SearchRow {
    uint16_t address;
    uint32_t previous;
    uint32_t current;
};

class CheatSearch {
  public:
    using Snapshot = std::array<uint8_t, kSearchSnapshotBytes>;

    CheatSearch();

    // Values are `size` bytes (1-4) read little-endian from their address up.
    int size = 1;
    // 10 or 16: how values are shown and typed.
    int radix = 10;

    // The window's first snapshot: both regions, every address a candidate
    // (current = previous = the live byte). True when some cartridge RAM
    // byte differs from the one at $6000, i.e. the game seems to use it.
    bool TakeFirstSnapshot(SearchMemory& memory);
    // A new start: the regions taking part as above, the others emptied.
    void Start(SearchMemory& memory, SearchRegions regions);
    // previous = current, current = live, for the regions taking part;
    // candidates stay.
    void Update(SearchMemory& memory, SearchRegions regions);
    // Back to the snapshot before the last start, update or search.
    void Undo();
    bool UndoAvailable() const { return undoAvailable_; }
    // Keeps the candidates whose live value compares with their current
    // snapshot value; the new snapshot moves current to previous and takes
    // the live bytes as current. Regions not taking part end empty.
    void Compare(SearchMemory& memory, SearchRegions regions, int compare);
    // Keeps the candidates whose live value equals `value`. Previous values
    // stay; current takes the live bytes.
    void FindValue(SearchMemory& memory, SearchRegions regions, uint32_t value);
    // Writes `size` bytes of value from the address up, low byte first.
    void Poke(SearchMemory& memory, uint16_t address, uint32_t value) const;

    // The candidates of the regions shown, in address order, with their
    // snapshot values.
    std::vector<SearchRow> Rows(SearchRegions shown) const;
    // A value as the result list shows it: "%lu", or 2 x size upper-case
    // hexadecimal digits.
    std::string FormatValue(uint32_t value) const;

    // The snapshot's bytes (layout above), for the tests.
    const Snapshot& snapshot() const { return snapshot_; }

  private:
    // The region's last address whose value still lies inside it.
    int LastAddress(int region) const;
    uint32_t SnapshotValue(int region, int index, int part) const;
    uint32_t LiveValue(SearchMemory& memory, int region, int index) const;
    void KeepUndo();
    // Every address of the region: current = previous = live, a candidate.
    void TakeRegion(SearchMemory& memory, int region);
    // One search: the candidates kept by `keep`, then the new values.
    template <typename Keep>
    void Search(SearchMemory& memory, SearchRegions regions, bool keepPrevious, Keep keep);

    Snapshot snapshot_;
    Snapshot undo_;
    bool undoAvailable_ = false;
};
