#pragma once
// The console's picture processor. It keeps the $2000-$2007 register logic,
// copies sprite memory by DMA and draws whole scanlines (background, then
// sprites) into the host's ScreenBuffer, one LineAttributes byte per row.
// It is not a dot-level model: the frame loop calls the line operations at
// fixed points of each scanline. Registers, latches, sprite memory and
// palettes live in the MemoryMap, so the save state needs nothing from here.
//
// The object owns no heap memory; run-ahead copies its PpuState block.

#include <cstdint>

class NES;

// ScreenBuffer: 240 rows of 272 bytes; bytes 8-263 of a row are the 256
// pixels (palette indices 0-63), the 8 bytes on each side take the fine
// scroll overhang and sprites that start past X = 248.
constexpr int kScreenPitch = 272;
constexpr int kScreenLines = 240;
constexpr int kScreenLeft = 8;
constexpr int kScreenWidth = 256;
constexpr int kScreenBytes = kScreenPitch * kScreenLines;

// LineAttributes byte: emphasis index in bits 0-2, monochrome in bit 7.
constexpr uint8_t kLineEmphasisMask = 0x07;
constexpr uint8_t kLineMonochrome = 0x80;

// VS System palette translation tables, indexed by the colour written to
// palette RAM: $FF keeps the colour, anything else replaces it by entry & $3F.
constexpr int kVsPaletteCount = 5;
extern const uint8_t VsPaletteTable[kVsPaletteCount][64];

// What running changes of the picture processor beside the memory map, in
// one plain block that a run-ahead snapshot copies out and back. (The
// colour and sprite tables of PPU are caches that check their source on
// every use, so they need no copy.)
struct PpuState {
    // Set by boards in Mapper::Reset (after PPU::Reset cleared them).
    uint32_t extendedFetchMode = 0;
    uint32_t chrLatchMode = 0;
    uint32_t liveAddressMode = 0;

    uint16_t fineY = 0;      // bits 12-14 of loopyV at the last line boundary
    uint16_t lineFineX = 0;  // loopyX as copied at the start of the line

    uint8_t* screenBuffer = nullptr;
    uint8_t* currentRow = nullptr;
    int currentLine = 0;
    uint8_t* lineAttributes = nullptr;

    // VS System: set by the machine for listed games.
    int32_t vsMode = 0;
    uint8_t vsStatusValue = 0;
    int32_t vsPaletteIndex = -1;
};

class PPU : public PpuState {
public:
    explicit PPU(NES* owner);
    virtual ~PPU();

    PPU(const PPU&) = delete;
    PPU& operator=(const PPU&) = delete;

    // The host hands both buffers before frames run and may swap them between
    // frames (never during NES::RunFrame). Either may be null.
    void SetScreenBuffers(uint8_t* screen, uint8_t* attributes);

    void Reset();

    // addr is $2000-$2007 (the bus folds the mirrors).
    uint8_t ReadRegister(uint16_t addr);
    void WriteRegister(uint16_t addr, uint8_t data);
    // Sprite byte i = bus byte page * 256 + i; the bus adds the CPU stall.
    void SpriteDma(uint8_t page);

    // Frame-loop operations.
    void SetRenderLine(int line);
    void FrameStart();
    void NextLine();
    void LineStart();
    // spriteMax and leftClip are the Graphics settings "SpriteMax" and
    // "LeftClip".
    void DrawLine(int line, int spriteMax, int leftClip);
    void SkipLine(int line);
    int IsSprite0Line(int line) const;
    void VBlankStart();
    void VBlankEnd();

    NES* owner;

    uint8_t bitReverse[256];

private:
    // The colours of the four palettes of a palette RAM half, each byte
    // broadcast over a 64-bit word, and the 16 bytes they were made from:
    // rebuilt only when palette RAM differs from that copy. Both start at
    // zero, which agree.
    struct ColourCache {
        uint8_t source[16] = {};
        uint64_t colours[16] = {};
    };
    static const uint64_t* Colours(ColourCache& cache, const uint8_t* palette);

    static constexpr int kTiles = 33;
    // Opaque bits per 8-pixel group, MSB = leftmost pixel, with zero padding
    // so an 8-pixel window may start anywhere up to the last group.
    using GroupMask = uint8_t[kTiles + 3];

    void WriteControl(uint8_t data);
    void WritePalette(uint16_t addr, uint8_t data);
    void RefreshFineY();

    template <bool kTileMode, bool kLive>
    void DrawPatternTiles(uint8_t* out, uint8_t* bgMask);
    // The common case: no CPU between the tiles, no live address, no CHR
    // latch. Walks the name-table row by pointer instead of stepping v.
    void DrawPatternTilesPlain(uint8_t* out, uint8_t* bgMask);
    template <bool kTileMode>
    void DrawExtendedTiles(uint8_t* out, uint8_t* bgMask);
    void DrawSprites(int line, uint8_t* row, const uint8_t* bgMask, int spriteMax, int leftClip);
    // Bit s set: sprite s lies on the line (0-239) at sprite height h.
    uint64_t SpritesOnLine(int line, int h);

    ColourCache bgColours;
    ColourCache spriteColours;

    // The sprites of each line, built from a copy of sprite memory and the
    // sprite height and rebuilt when either changed, so that a line compares
    // 256 bytes instead of testing all 64 sprites. Height 0: not built yet.
    uint8_t spriteTableSource[256] = {};
    int spriteTableHeight = 0;
    uint64_t lineSprites[kScreenLines] = {};

    // Rows drawn when no ScreenBuffer is set or the line lies outside it, so
    // sprite-0 hits and the overflow flag still come out right.
    uint8_t scratchRow[kScreenPitch];
};
