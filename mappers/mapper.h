#pragma once
// The cartridge board behind the console's bus. The machine calls the
// virtual operations below; a board overrides what its hardware does and
// inherits the rest. Boards switch banks through the setters of
// core/memory_map.h and raise interrupts through CPU::RaiseIrq/ClearIrq.
//
// A board is plain data. Run-ahead snapshots a board by copying its fields
// (regsBlock) and copying them back, so every register, counter and latch
// must live there, and may point only at memory that never changes while a
// game runs (the ROM image) or that the snapshot restores itself (the memory
// map). NewBoard below checks this at compile time for every board class.

#include <cstddef>
#include <cstdint>
#include <type_traits>

class NES;

// The board's part of a save state ("MMC DATA"): 256 bytes whose layout each
// board class defines. Multi-byte values are little-endian, at any offset.
struct MapperStateBlock {
    static constexpr int kSize = 256;
    uint8_t bytes[kSize];

    void Put16(int offset, uint16_t v) {
        bytes[offset] = static_cast<uint8_t>(v);
        bytes[offset + 1] = static_cast<uint8_t>(v >> 8);
    }
    void Put32(int offset, uint32_t v) {
        for (int i = 0; i < 4; i++) bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    uint16_t Get16(int offset) const {
        return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
    }
    uint32_t Get32(int offset) const {
        uint32_t v = 0;
        for (int i = 3; i >= 0; i--) v = (v << 8) | bytes[offset + i];
        return v;
    }
    // A signed count stored with Put32, kept within -limit..limit. A running
    // counter or prescaler stays far inside its board's limit; a block from a
    // file can hold anything, and a value near the ends of the range would
    // overflow the next step (or tick for millions of periods at once).
    int32_t GetCount(int offset, int32_t limit) const {
        const int32_t v = static_cast<int32_t>(Get32(offset));
        return v < -limit ? -limit : v > limit ? limit : v;
    }
};
static_assert(sizeof(MapperStateBlock) == MapperStateBlock::kSize, "state block is 256 bytes");

class Mapper {
public:
    explicit Mapper(NES* nes) : owner(nes) {}
    // Boards own nothing, so there is nothing to release.
    virtual ~Mapper() = default;

    Mapper(const Mapper&) = delete;
    Mapper& operator=(const Mapper&) = delete;

    // The virtual operations, in slot order.

    // Hard reset: sets the board's fields and maps the power-on banks.
    virtual void Reset() = 0;
    // CPU write to $8000-$FFFF.
    virtual void WriteRomSpace(uint16_t addr, uint8_t data);
    // After each CPU data read of $8000-$FFFF (not opcode fetches).
    virtual void OnRomRead(uint16_t addr, uint8_t data);
    // $4100-$7FFF.
    virtual uint8_t ReadCartSpace(uint16_t addr);
    virtual void WriteCartSpace(uint16_t addr, uint8_t data);
    // $4018-$40FF.
    virtual uint8_t ReadIoPort(uint16_t addr);
    // $4016 and $4019-$40FF.
    virtual void WriteIoPort(uint16_t addr, uint8_t data);
    // Query 1: the disk is being accessed.
    virtual uint8_t QueryExternal(int query);
    // (1, side) insert a disk side, (2, 0) eject.
    virtual void CommandExternal(int command, int value);
    virtual void OnScanline(int line);
    // Once per frame, at line 240 just before OnScanline(240).
    virtual void OnFrameEnd();
    // After every instruction, interrupt entry and DMA stall.
    virtual void OnCpuCycles(int cycles);
    // Start of each rendered line, and the second $2006 write.
    virtual void OnPpuAddress(uint16_t addr);
    // After each pattern fetch, while PPU::chrLatchMode is set.
    virtual void OnChrFetch(uint16_t addr);
    // Before each background tile, while PPU::extendedFetchMode is set.
    virtual void OnTileColumn(int column);
    // The board supplies a background tile, while PPU::extendedFetchMode is
    // set; attr receives the palette bits shifted left by 2.
    virtual void FetchTileExtended(uint16_t nameTableAddr, uint8_t& low, uint8_t& high,
                                   uint8_t& attr);
    virtual bool HasState() const;
    virtual void SaveState(MapperStateBlock& block) const;
    virtual void LoadState(const MapperStateBlock& block);

    NES* const owner;
    // Size of the whole board object; set by MakeMapper.
    int32_t objectBytes = 0;
    // The board's own fields (its `Regs r`, see below): what a run-ahead
    // snapshot copies. Set by NewBoard; none for a board made otherwise.
    void* regsBlock = nullptr;
    int32_t regsBytes = 0;

protected:
    // Sampled clips (core/clip_player.h) sound only when "ExtraSoundEnable"
    // is on and never during run-ahead frames, which must stay silent.
    bool ClipsAllowed() const;
    // Cuts off whatever clip still sounds and plays `slot` once.
    void PlaySoundClip(int slot);
};

// Save-state contract. SaveMapperState fills `block` with zeroes, asks the
// board, and returns false when the board keeps no block (no "MMC DATA" is
// written then); LoadMapperState hands a block read from a file to the board.
bool SaveMapperState(const Mapper& board, MapperStateBlock& block);
void LoadMapperState(Mapper& board, const MapperStateBlock& block);

// The mirroring value many boards' registers take (0-3): vertical,
// horizontal, single-screen low, single-screen high.
void SetMirroringValue(uint8_t v);

// Finds the row of a per-game table whose `crc` field equals `crc`; null when
// the game is not listed.
template <class Row, size_t N>
const Row* FindGameRow(const Row (&rows)[N], uint32_t crc) {
    for (const Row& row : rows)
        if (row.crc == crc) return &row;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Board classes.
//
// A board class derives directly from Mapper, is declared final, and keeps
// all of its own fields in one public member `r` of a nested aggregate
// `Regs` (an empty `struct Regs {};` when it has none):
//
//     class Mapper007 final : public Mapper {
//     public:
//         using Mapper::Mapper;
//         struct Regs { uint8_t fixedMirroring; };
//         Regs r;
//         void Reset() override;
//         ...
//     };
//     Mapper* CreateMapper007(NES* nes) { return NewBoard<Mapper007>(nes); }
//
// Why this shape: a class with virtual functions is never trivially copyable
// or trivially destructible, so the standard traits cannot vouch for the
// board as a whole. They can vouch for Regs, and the size check proves that
// Regs is all the board adds to Mapper: a second member (a std::vector, a
// smart pointer, any pointer) makes the board larger than Mapper plus Regs,
// since it cannot fit in the few bytes of tail padding. Regs may hold
// pointers into memory that never changes (CHR-ROM); the compiler cannot
// tell those from owning ones, so boards never allocate.

template <class Regs>
struct MapperLayoutProbe : Mapper {
    Regs r;
};

template <class T>
constexpr bool IsPlainBoard() {
    using Regs = typename T::Regs;
    return std::is_base_of_v<Mapper, T> && std::is_final_v<T> &&
           std::is_trivially_copyable_v<Regs> && std::is_same_v<decltype(T::r), Regs> &&
           sizeof(T) == sizeof(MapperLayoutProbe<Regs>) &&
           alignof(T) == alignof(MapperLayoutProbe<Regs>);
}

// Creates a board the way MakeMapper does: the board's fields start as
// `Regs{}` (all 0 unless Regs gives a member its own start value), and
// objectBytes is the size of the class.
template <class T>
Mapper* NewBoard(NES* nes) {
    static_assert(IsPlainBoard<T>(),
                  "a board derives from Mapper, is final, and keeps its fields in one "
                  "trivially copyable member `Regs r`");
    T* board = new T(nes);
    board->r = typename T::Regs{};
    board->objectBytes = static_cast<int32_t>(sizeof(T));
    board->regsBlock = &board->r;
    board->regsBytes = static_cast<int32_t>(sizeof(typename T::Regs));
    return board;
}
