/*
 * Emulates the NES picture unit a scan line at a time. Register writes set the VRAM address loopyV
 * and its pending copy loopyT; FrameStart, LineStart and NextLine then step loopyV through the
 * picture, and DrawLine renders the background and then the sprites into a row of 6-bit colour
 * numbers. The background pass leaves one bit per opaque pixel, which the sprite pass needs for
 * priority and sprite 0 hits. SkipLine keeps the overflow flag right for lines that are not drawn.
 * In tile mode the CPU runs between tiles, so registers, palette and banks can change within a
 * line.
 */
#include "core/ppu.h"

#include <cstring>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "mappers/mapper.h"

using namespace MemoryMap;

// Indexed by the colour the game writes. WritePalette keeps the written colour where the entry is
// 0xFF and otherwise takes the entry's low six bits.
const uint8_t VsPaletteTable[kVsPaletteCount][64] = {
    {0x35, 0xFF, 0x16, 0x22, 0x1C, 0xFF, 0xFF, 0x15, 0xFF, 0x00, 0x27, 0x05, 0x04, 0x27, 0x08, 0x30,
     0x21, 0xFF, 0xFF, 0x29, 0x3C, 0xFF, 0x36, 0x12, 0xFF, 0x2B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01,
     0xFF, 0x31, 0xFF, 0x2A, 0x2C, 0x0C, 0xFF, 0xFF, 0xFF, 0x07, 0x34, 0x06, 0x13, 0xFF, 0x26, 0x0F,
     0xFF, 0x19, 0x10, 0x0A, 0xFF, 0xFF, 0xFF, 0x17, 0xFF, 0x11, 0x09, 0xFF, 0xFF, 0x25, 0x18, 0xFF},
    {0xFF, 0x27, 0x18, 0xFF, 0x3A, 0x25, 0xFF, 0x31, 0x16, 0x13, 0x38, 0x34, 0x20, 0x23, 0x31, 0x1A,
     0xFF, 0x21, 0x06, 0xFF, 0x1B, 0x29, 0xFF, 0x22, 0xFF, 0x24, 0xFF, 0xFF, 0xFF, 0x08, 0xFF, 0x03,
     0xFF, 0x36, 0x26, 0x33, 0x11, 0xFF, 0x10, 0x02, 0x14, 0xFF, 0x00, 0x09, 0x12, 0x0F, 0xFF, 0x30,
     0xFF, 0xFF, 0x2A, 0x17, 0x0C, 0x01, 0x15, 0x19, 0xFF, 0x2C, 0x07, 0x37, 0xFF, 0x05, 0xFF, 0xFF},
    {0xFF, 0xFF, 0xFF, 0x10, 0x1A, 0x30, 0x31, 0x09, 0x01, 0x0F, 0x36, 0x08, 0x15, 0xFF, 0xFF, 0xF0,
     0x22, 0x1C, 0xFF, 0x12, 0x19, 0x18, 0x17, 0xFF, 0x00, 0xFF, 0xFF, 0x02, 0x16, 0x06, 0xFF, 0x35,
     0x23, 0xFF, 0x8B, 0xF7, 0xFF, 0x27, 0x26, 0x20, 0x29, 0xFF, 0x21, 0x24, 0x11, 0xFF, 0xEF, 0xFF,
     0x2C, 0xFF, 0xFF, 0xFF, 0x07, 0xF9, 0x28, 0xFF, 0x0A, 0xFF, 0x32, 0x37, 0x13, 0xFF, 0xFF, 0x0C},
    {0x18, 0xFF, 0x1C, 0x89, 0x0F, 0xFF, 0x01, 0x17, 0x10, 0x0F, 0x2A, 0xFF, 0x36, 0x37, 0x1A, 0xFF,
     0x25, 0xFF, 0x12, 0xFF, 0x0F, 0xFF, 0xFF, 0x26, 0xFF, 0xFF, 0x22, 0xFF, 0xFF, 0x0F, 0x3A, 0x21,
     0x05, 0x0A, 0x07, 0xC2, 0x13, 0xFF, 0x00, 0x15, 0x0C, 0xFF, 0x11, 0xFF, 0xFF, 0x38, 0xFF, 0xFF,
     0xFF, 0xFF, 0x08, 0x16, 0xFF, 0xFF, 0x30, 0x3C, 0x0F, 0x27, 0xFF, 0x60, 0x29, 0xFF, 0x30, 0x09},
    {0x35, 0xFF, 0x16, 0x22, 0x1C, 0x09, 0xFF, 0x15, 0x20, 0x00, 0x27, 0x05, 0x04, 0x28, 0x08, 0x30,
     0x21, 0xFF, 0xFF, 0x29, 0x3C, 0xFF, 0x36, 0x12, 0xFF, 0x2B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01,
     0xFF, 0x31, 0xFF, 0x2A, 0x2C, 0x0C, 0x1B, 0xFF, 0xFF, 0x07, 0x34, 0x06, 0xFF, 0x25, 0x26, 0x0F,
     0xFF, 0x19, 0x10, 0x0A, 0xFF, 0xFF, 0xFF, 0x17, 0xFF, 0x11, 0x1A, 0xFF, 0x38, 0xFF, 0x18, 0x3A},
};

namespace {

// Register bits.
constexpr uint8_t kCtrlIncrement32 = 0x04;
// Used for 8x8 sprites only; tall sprites take their table from bit 0 of the tile number.
constexpr uint8_t kCtrlSpritePattern = 0x08;
constexpr uint8_t kCtrlBgPattern = 0x10;
constexpr uint8_t kCtrlTallSprites = 0x20;
constexpr uint8_t kCtrlNmi = 0x80;

constexpr uint8_t kMaskGreyscale = 0x01;
constexpr uint8_t kMaskBgLeft = 0x02;
constexpr uint8_t kMaskSpriteLeft = 0x04;
constexpr uint8_t kMaskBackground = 0x08;
constexpr uint8_t kMaskSprites = 0x10;
// Either bit keeps the VRAM address moving from line to line, while IsSprite0Line asks for both.
constexpr uint8_t kMaskRendering = kMaskBackground | kMaskSprites;

constexpr uint8_t kStatusOverflow = 0x20;
constexpr uint8_t kStatusSprite0 = 0x40;
constexpr uint8_t kStatusVBlank = 0x80;

constexpr uint8_t kBackdropFill = 0x3F;

// Master cycles the CPU runs before each of tiles 1-32 in tile mode, and for
// a whole line whose background is off.
constexpr int kTileMasterCycles = 32;
// Equal to 32 steps of kTileMasterCycles, so the CPU gets the same time whether the background is
// on or off.
constexpr int kLineMasterCycles = 1024;

inline bool Rendering() { return (ppuRegs[1] & kMaskRendering) != 0; }

// The address must already be cut to 14 bits, since it indexes the 1 KB page table directly.
inline uint8_t PpuByte(uint16_t addr) { return ppuPages[addr >> 10][addr & 0x3FF]; }

// Coarse X step: past column 31 the next horizontal name table follows.
inline uint16_t NextColumn(uint16_t v) {
    // The XOR clears the five column bits, all ones here, and flips the horizontal name table bit:
    // 0x201F becomes 0x2400.
    return (v & 0x1F) == 0x1F ? static_cast<uint16_t>(v ^ 0x41F) : static_cast<uint16_t>(v + 1);
}

// The 8 bits of a group mask starting at bit position pos (MSB-first).
inline uint8_t Window(const uint8_t* groups, int pos) {
    // At pos 11 the result is the last five bits of group 1 followed by the first three of group
    // 2. The byte after the addressed group is read even when pos is a multiple of 8, so a mask
    // needs one spare byte at its end.
    const int i = pos >> 3;
    const unsigned pair = static_cast<unsigned>(groups[i]) << 8 | groups[i + 1];
    return static_cast<uint8_t>((pair << (pos & 7)) >> 8);
}

inline void AddWindow(uint8_t* groups, int pos, uint8_t bits) {
    const int i = pos >> 3;
    const int shift = pos & 7;
    groups[i] |= static_cast<uint8_t>(bits >> shift);
    // With a shift of 0 the bits move wholly above the low byte and the cast drops them, leaving
    // the next group unchanged.
    groups[i + 1] |= static_cast<uint8_t>(static_cast<unsigned>(bits) << (8 - shift));
}

// Eight pixels are built at once as one 64-bit word (byte k = pixel k, the
// leftmost pixel at the lowest address): spread[b] has byte k = $FF where bit
// 7-k of b is set, so the two pattern planes select among four colours
// broadcast over all eight bytes.
struct PixelTables {
    uint64_t spread[256];
    PixelTables() {
        for (int b = 0; b < 256; b++) {
            uint8_t bytes[8];
            for (int k = 0; k < 8; k++) bytes[k] = (b & (0x80 >> k)) ? 0xFF : 0x00;
            // Copying from a byte array fixes the order in memory, so pixel 0 is leftmost whatever
            // the host's byte order. For b = 0x81, bytes 0 and 7 are 0xFF.
            std::memcpy(&spread[b], bytes, 8);
        }
    }
};
const PixelTables kPixelTables;

// colours: the four broadcast colours of one palette.
inline uint64_t RowPixels(uint8_t low, uint8_t high, const uint64_t* colours) {
    // The low plane gives bit 0 of the colour index and the high plane bit 1. The four terms
    // select disjoint bytes, so they can simply be ORed.
    const uint64_t lo = kPixelTables.spread[low];
    const uint64_t hi = kPixelTables.spread[high];
    return (colours[0] & ~(lo | hi)) | (colours[1] & lo & ~hi) | (colours[2] & ~lo & hi) |
           (colours[3] & lo & hi);
}

}  // namespace

// Palette bytes are cut to six bits here, so the ScreenBuffer holds 0-63
// whatever a loaded state put into palette RAM.
const uint64_t* PPU::Colours(ColourCache& cache, const uint8_t* palette) {
    // Comparing contents rather than tracking writes catches a palette changed by any route, such
    // as a loaded state. The returned pointer refers to the cache itself, so background and
    // sprites each use their own.
    if (std::memcmp(cache.source, palette, 16) != 0) {
        std::memcpy(cache.source, palette, 16);
        for (int i = 0; i < 16; i++)
            cache.colours[i] = (palette[i] & 0x3Fu) * 0x0101010101010101ull;
    }
    return cache.colours;
}

PPU::PPU(NES* nes) : owner(nes) {
    for (int i = 0; i < 256; i++) {
        uint8_t r = 0;
        for (int b = 0; b < 8; b++)
            if (i & (1 << b)) r |= static_cast<uint8_t>(0x80 >> b);
        // Used to mirror a pattern row for horizontally flipped sprites: 0x01 becomes 0x80.
        bitReverse[i] = r;
    }
    std::memset(scratchRow, 0, sizeof scratchRow);
}

PPU::~PPU() {}

void PPU::SetScreenBuffers(uint8_t* screen, uint8_t* attributes) {
    screenBuffer = screen;
    lineAttributes = attributes;
    // Derived again from currentLine, so the buffer can be swapped in the middle of a frame; a
    // null screen leaves no row.
    currentRow = nullptr;
    if (screenBuffer && currentLine >= 0 && currentLine < kScreenLines)
        currentRow = screenBuffer + currentLine * kScreenPitch;
}

void PPU::Reset() {
    extendedFetchMode = 0;
    chrLatchMode = 0;
    liveAddressMode = 0;
    ppuRegs[0] = 0;
    ppuRegs[1] = 0;
    ppuToggle = 0;
    // Returned by the first buffered $2007 read and by reads of the write-only registers until
    // then.
    ppuReadBuffer = 0xFF;
    loopyT = 0;
    loopyV = 0;
    loopyX = 0;
    fineY = 0;
    lineFineX = 0;
    if (screenBuffer) std::memset(screenBuffer, kBackdropFill, kScreenBytes);
    if (lineAttributes) std::memset(lineAttributes, 0, kScreenLines);
}

// Fine Y is a copy taken when a frame or line starts or steps, so a $2006 write within a line
// alters the row only in live address mode, which reads it from the address itself.
void PPU::RefreshFineY() { fineY = static_cast<uint16_t>((loopyV >> 12) & 7); }

// ---------------------------------------------------------------------------
// Registers.

uint8_t PPU::ReadRegister(uint16_t addr) {
    switch (addr & 7) {
    case 2: {
        // The value is taken before the flag is cleared, so a program sees each vertical blank
        // once. The read also makes the next $2005 or $2006 write count as the first of its pair.
        const uint8_t value = ppuRegs[2] | vsStatusValue;
        ppuToggle = 0;
        ppuRegs[2] &= static_cast<uint8_t>(~kStatusVBlank);
        return value;
    }
    case 4: {
        const uint8_t value = spriteRam[ppuRegs[3]];
        ppuRegs[3]++;
        return value;
    }
    case 7: {
        // The access uses the address from before the increment, which moves along a row or, with
        // the 32 step, down a column.
        uint16_t a = loopyV & 0x3FFF;
        loopyV = static_cast<uint16_t>(loopyV + ((ppuRegs[0] & kCtrlIncrement32) ? 32 : 1));
        // Palette reads skip the delay buffer and leave its contents as they were.
        if (a >= 0x3F00) return (a & 0x10) ? spritePalette[a & 0xF] : bgPalette[a & 0xF];
        // $3000-$3EFF mirrors $2000-$2EFF: clearing bit 12 turns 0x3123 into 0x2123.
        if (a >= 0x3000) a &= 0xEFFF;
        // Data arrives one read late, so a program has to discard the first read after setting an
        // address.
        const uint8_t value = ppuReadBuffer;
        ppuReadBuffer = PpuByte(a);
        return value;
    }
    default:
        // $2000, $2001, $2003, $2005, $2006 are write-only: the bus still
        // holds the last $2007 buffer.
        return ppuReadBuffer;
    }
}

void PPU::WriteControl(uint8_t data) {
    // The name table choice waits in loopyT and reaches the picture only when the address is
    // copied, horizontal bit at a line start and both at a frame start.
    loopyT = static_cast<uint16_t>((loopyT & ~0x0C00) | ((data & 3) << 10));
    // Enabling the NMI inside vertical blank fires it at once.
    if ((data & kCtrlNmi) && !(ppuRegs[0] & kCtrlNmi) && (ppuRegs[2] & kStatusVBlank) &&
        owner->cpu)
        owner->cpu->RaiseNmi();
    // Stored last, because the test above needs the old NMI bit to detect the change from off to
    // on.
    ppuRegs[0] = data;
}

void PPU::WritePalette(uint16_t addr, uint8_t data) {
    uint8_t c = data & 0x3F;
    if (vsMode && vsPaletteIndex >= 0 && vsPaletteIndex < kVsPaletteCount) {
        const uint8_t entry = VsPaletteTable[vsPaletteIndex][c];
        if (entry != 0xFF) c = entry & 0x3F;
    }
    // Index 0 stands for both $3F00 and $3F10, so either address sets the backdrop.
    const int i = addr & 0xF;
    if (i == 0)
        bgPalette[0] = c;
    else if (addr & 0x10)
        spritePalette[i] = c;
    else
        bgPalette[i] = c;
    // Every colour-0 entry shows the backdrop.
    const uint8_t backdrop = bgPalette[0];
    // Runs after every write, so a value sent to entry 4, 8 or 12 is replaced at once. The drawing
    // code can then use colour 0 of any background palette as the backdrop.
    bgPalette[4] = bgPalette[8] = bgPalette[12] = backdrop;
    spritePalette[0] = spritePalette[4] = spritePalette[8] = spritePalette[12] = backdrop;
}

void PPU::WriteRegister(uint16_t addr, uint8_t data) {
    int reg = addr & 7;
    // Some VS System boards wire $2000 and $2001 the other way round.
    if (vsMode && vsStatusValue && reg < 2) reg ^= 1;

    switch (reg) {
    case 0:
        WriteControl(data);
        break;
    case 1:
        ppuRegs[1] = data;
        break;
    case 2:
        break;
    case 3:
        ppuRegs[3] = data;
        break;
    case 4:
        spriteRam[ppuRegs[3]] = data;
        ppuRegs[3]++;
        break;
    case 5:
        if (ppuToggle == 0) {
            // Fine X becomes visible when FrameStart or LineStart copies it to lineFineX, not
            // within the current line. Data 0x7D gives coarse X 15 and fine X 5.
            loopyX = data & 7;
            loopyT = static_cast<uint16_t>((loopyT & ~0x001F) | (data >> 3));
        } else {
            // Coarse Y goes to bits 5-9 and fine Y to bits 12-14: data 0x1D gives 0x5060.
            loopyT = static_cast<uint16_t>((loopyT & ~0x73E0) | ((data >> 3) << 5) |
                                           ((data & 7) << 12));
        }
        ppuToggle ^= 1;
        break;
    case 6:
        if (ppuToggle == 0) {
            // Only six bits are kept, so the top bit of fine Y is cleared as well.
            loopyT = static_cast<uint16_t>((loopyT & 0x00FF) | ((data & 0x3F) << 8));
        } else {
            loopyT = static_cast<uint16_t>((loopyT & 0xFF00) | data);
            // The live address changes only on the second write, and the mapper is told of it
            // then.
            loopyV = loopyT;
            if (owner->mapper) owner->mapper->OnPpuAddress(loopyV);
        }
        ppuToggle ^= 1;
        break;
    case 7: {
        uint16_t a = loopyV & 0x3FFF;
        loopyV = static_cast<uint16_t>(loopyV + ((ppuRegs[0] & kCtrlIncrement32) ? 32 : 1));
        if (a >= 0x3F00) {
            WritePalette(a, data);
            break;
        }
        if (a >= 0x3000) a &= 0xEFFF;
        // CHR-ROM pages are read-only.
        if (ppuPageTypes[a >> 10] != kPageChrRom) ppuPages[a >> 10][a & 0x3FF] = data;
        break;
    }
    }
}

void PPU::SpriteDma(uint8_t page) {
    const uint16_t base = static_cast<uint16_t>(page << 8);
    // Filling starts at sprite RAM index 0 and leaves the $2003 address as it was. Reading through
    // the bus lets the source be any CPU page.
    for (int i = 0; i < 256; i++) spriteRam[i] = owner->ReadBus(static_cast<uint16_t>(base + i));
}

// ---------------------------------------------------------------------------
// Frame-loop operations.

void PPU::SetRenderLine(int line) {
    // Kept even when it is off the screen, while currentRow then holds its last value;
    // SetScreenBuffers checks the range again.
    currentLine = line;
    if (screenBuffer && line >= 0 && line < kScreenLines)
        currentRow = screenBuffer + line * kScreenPitch;
}

void PPU::FrameStart() {
    // With rendering off the address stays where the program put it, so its $2007 transfers can go
    // on undisturbed.
    if (Rendering()) {
        loopyV = loopyT;
        lineFineX = loopyX;
        RefreshFineY();
    }
    // Row 0 is never drawn.
    if (screenBuffer) std::memset(screenBuffer, kBackdropFill, kScreenPitch);
    if (lineAttributes) lineAttributes[0] = 0;
}

void PPU::NextLine() {
    // The address is frozen while rendering is off, as in FrameStart and LineStart.
    if (!Rendering()) return;
    uint16_t v = loopyV;
    // Fine Y counts the eight pixel rows of a tile, and only its wrap from 7 moves on to the next
    // tile row.
    if ((v & 0x7000) != 0x7000) {
        v = static_cast<uint16_t>(v + 0x1000);
    } else {
        v &= static_cast<uint16_t>(~0x7000);
        int y = (v >> 5) & 31;
        // Row 29 is the last of a name table's 30 tile rows, so the vertical name table bit flips.
        // Rows 30 and 31, reachable when a program sets them, lie in the attribute bytes; leaving
        // 31 wraps to 0 without the flip.
        if (y == 29) {
            y = 0;
            v ^= 0x0800;
        } else if (y == 31) {
            y = 0;
        } else {
            y++;
        }
        v = static_cast<uint16_t>((v & ~0x03E0) | (y << 5));
    }
    loopyV = v;
    RefreshFineY();
}

void PPU::LineStart() {
    if (!Rendering()) return;
    // Restores only coarse X and the horizontal name table bit. The vertical bits belong to
    // NextLine and must survive.
    loopyV = static_cast<uint16_t>((loopyV & ~0x041F) | (loopyT & 0x041F));
    lineFineX = loopyX;
    RefreshFineY();
    if (owner->mapper) owner->mapper->OnPpuAddress(static_cast<uint16_t>(0x2000 + (loopyV & 0x0FFF)));
}

void PPU::VBlankStart() { ppuRegs[2] |= kStatusVBlank; }

// Clearing the sprite 0 flag allows one hit in the next frame. The overflow flag is left to
// DrawSprites and SkipLine, which clear it on each line.
void PPU::VBlankEnd() { ppuRegs[2] &= static_cast<uint8_t>(~(kStatusVBlank | kStatusSprite0)); }

int PPU::IsSprite0Line(int line) const {
    if ((ppuRegs[1] & kMaskRendering) != kMaskRendering) return 0;
    if (ppuRegs[2] & kStatusSprite0) return 0;
    const int y = spriteRam[0];
    const int h = (ppuRegs[0] & kCtrlTallSprites) ? 16 : 8;
    return (line >= y + 1 && line <= y + h) ? 1 : 0;
}

void PPU::SkipLine(int line) {
    // Cleared before the early return, so a line with sprites off does not keep the flag of the
    // line before.
    ppuRegs[2] &= static_cast<uint8_t>(~kStatusOverflow);
    if (!(ppuRegs[1] & kMaskSprites) || line > 239) return;
    const int h = (ppuRegs[0] & kCtrlTallSprites) ? 16 : 8;
    uint64_t onLine = SpritesOnLine(line, h);
    // Each step removes the lowest set bit, so the loop runs once per sprite and stops at the
    // eighth, the same threshold as in DrawSprites.
    for (int count = 0; onLine; onLine &= onLine - 1) {
        if (++count == 8) {
            ppuRegs[2] |= kStatusOverflow;
            return;
        }
    }
}

uint64_t PPU::SpritesOnLine(int line, int h) {
    if (line < 0) return 0;
    // The table for all lines is rebuilt only when the sprite height or a byte of sprite RAM
    // differs from the last build, so changes in the middle of a frame are noticed without a
    // separate dirty flag.
    if (h != spriteTableHeight || std::memcmp(spriteTableSource, spriteRam, 256) != 0) {
        std::memcpy(spriteTableSource, spriteRam, 256);
        spriteTableHeight = h;
        std::memset(lineSprites, 0, sizeof lineSprites);
        // Sprite s covers lines Y + 1 to Y + h.
        for (int s = 0; s < 64; s++) {
            const int top = spriteRam[s * 4] + 1;
            // Sprites with a large Y run past the bottom; the second test keeps the writes inside
            // the table.
            for (int l = top; l < top + h && l < kScreenLines; l++)
                lineSprites[l] |= uint64_t{1} << s;
        }
    }
    // No upper check is made here: both callers turn away lines above 239 first.
    return lineSprites[line];
}

// ---------------------------------------------------------------------------
// Line drawing.

// Background from the name and pattern tables. In tile mode the CPU runs
// between tiles; with kLive the tiles follow the live VRAM address, so a $2006
// write between tiles redirects the rest of the line.
template <bool kTileMode, bool kLive>
void PPU::DrawPatternTiles(uint8_t* out, uint8_t* bgMask) {
    // Live mode steps loopyV itself, so the starting value is saved and put back at the end;
    // otherwise the columns walked here would carry over into NextLine.
    const uint16_t startV = loopyV;
    uint16_t v = loopyV;
    uint16_t patternBase = (ppuRegs[0] & kCtrlBgPattern) ? 0x1000 : 0;
    int fy = fineY & 7;
    const uint64_t* colours = Colours(bgColours, bgPalette);
    // The pattern row and palette of the tile before: a board that switches
    // banks on pattern fetches can put other bytes behind the same address
    // within the line, so the row is compared by where it lies in memory.
    const uint8_t* lastRow = nullptr;
    int lastAttribute = -1;
    uint8_t lastMask = 0;
    uint64_t pixels = 0;

    for (int i = 0; i < kTiles; i++) {
        if (kTileMode && i > 0) {
            // Tile 0 is fetched without a wait, so the CPU time falls between tiles and not before
            // the line.
            owner->AdvanceMasterCycles(kTileMasterCycles);
            // The CPU may have changed the pattern table or the palette.
            patternBase = (ppuRegs[0] & kCtrlBgPattern) ? 0x1000 : 0;
            colours = Colours(bgColours, bgPalette);
            // The CPU may also have rewritten pattern bytes in place, which comparing the row
            // pointer would miss.
            lastRow = nullptr;
        }
        if (kLive) {
            v = loopyV;
            fy = (v >> 12) & 7;
        }
        // Pages 8-11 are the four name tables at $2000-$2FFF.
        const uint8_t* nameTable = ppuPages[8 + ((v >> 10) & 3)];
        // A tile takes 16 bytes, eight for the low plane and then eight for the high one. Tile
        // 0x41 with table 0x1000 and fine Y 3 gives 0x1413.
        const uint16_t pattern = static_cast<uint16_t>(nameTable[v & 0x3FF] * 16 + patternBase + fy);
        // One attribute byte covers 4x4 tiles, two bits for each 2x2 quadrant. For column 6 of row
        // 3 (v = 0x066) it is the byte at 0x3C1, shifted right by 6.
        const int attribute =
            (nameTable[0x3C0 + ((v >> 4) & 0x38) + ((v & 0x1F) >> 2)] >> (((v >> 4) & 4) + (v & 2))) & 3;
        const uint8_t* row = ppuPages[pattern >> 10] + (pattern & 0x3FF);
        if (row != lastRow || attribute != lastAttribute) {
            const uint8_t low = row[0];
            const uint8_t high = row[8];
            pixels = RowPixels(low, high, colours + attribute * 4);
            lastMask = low | high;
            lastRow = row;
            lastAttribute = attribute;
        }
        std::memcpy(out, &pixels, 8);
        bgMask[i] = lastMask;
        out += 8;
        // Called after the bytes are read, so a bank switch caused by this fetch shows from the
        // next tile on.
        if (chrLatchMode) owner->mapper->OnChrFetch(pattern);
        if (kLive)
            loopyV = NextColumn(loopyV);
        else
            v = NextColumn(v);
    }
    if (kLive) loopyV = startV;
}

// Used when neither the CPU nor the board can act during the line, so the scroll row, pattern
// table and colours are worked out once. For the same reason the pattern address is enough to
// recognise a repeated tile, without comparing memory positions.
void PPU::DrawPatternTilesPlain(uint8_t* out, uint8_t* bgMask) {
    const uint16_t v = loopyV;
    const uint16_t patternBase = (ppuRegs[0] & kCtrlBgPattern) ? 0x1000 : 0;
    const int fy = fineY & 7;
    const uint64_t* colours = Colours(bgColours, bgPalette);
    // Coarse Y is fixed for the line; coarse X and the horizontal name
    // table step as NextColumn would step v.
    const int rowBase = v & 0x3E0;
    const int attrRow = 0x3C0 + ((v >> 4) & 0x38);
    const int attrShift = (v >> 4) & 4;
    int column = v & 0x1F;
    int table = (v >> 10) & 3;
    const uint8_t* nameTable = ppuPages[8 + table];
    // No real key has this value, since the attribute part is at most 3, so the first tile is
    // always built.
    uint32_t lastKey = 0xFFFFFFFFu;
    uint8_t lastMask = 0;
    uint64_t pixels = 0;

    auto attributeAt = [&](int col) {
        return (nameTable[attrRow + (col >> 2)] >> (attrShift + (col & 2))) & 3;
    };
    // Tile i from column col; the row is built again only when the pattern
    // or the palette differs from the tile before.
    auto drawTile = [&](int i, int col, int attribute) {
        const uint16_t pattern =
            static_cast<uint16_t>(nameTable[rowBase + col] * 16 + patternBase + fy);
        const uint32_t key = pattern | static_cast<uint32_t>(attribute) << 16;
        if (key != lastKey) {
            const uint8_t* row = ppuPages[pattern >> 10] + (pattern & 0x3FF);
            const uint8_t low = row[0];
            const uint8_t high = row[8];
            pixels = RowPixels(low, high, colours + attribute * 4);
            lastMask = low | high;
            lastKey = key;
        }
        std::memcpy(out + i * 8, &pixels, 8);
        bgMask[i] = lastMask;
    };

    // Columns 2k and 2k + 1 share an attribute quadrant, and the step to
    // the next name table (after column 31) never falls between them, so
    // the tiles go in such pairs with one attribute look-up each.
    int i = 0;
    // An odd start column is the second half of its pair. Drawing it alone makes the loop below
    // begin on an even column, or on 32 after a start at column 31.
    if (column & 1) {
        drawTile(0, column, attributeAt(column));
        i = 1;
        column++;
    }
    for (; i + 1 < kTiles; i += 2) {
        // Tested before the look-ups, because column 32 would read from the next tile row of the
        // same name table.
        if (column == 32) {
            column = 0;
            table ^= 1;
            nameTable = ppuPages[8 + table];
        }
        const int attribute = attributeAt(column);
        drawTile(i, column, attribute);
        drawTile(i + 1, column + 1, attribute);
        column += 2;
    }
    // The tile left over when the pairs do not fill the line; it may be the first one in the next
    // name table.
    if (i < kTiles) {
        if (column == 32) {
            column = 0;
            table ^= 1;
            nameTable = ppuPages[8 + table];
        }
        drawTile(i, column, attributeAt(column));
    }
}

// Background supplied tile by tile by the board.
template <bool kTileMode>
void PPU::DrawExtendedTiles(uint8_t* out, uint8_t* bgMask) {
    Mapper* board = owner->mapper;
    // A local copy is stepped, so loopyV is unchanged after the line and address writes made
    // between tiles do not move it.
    uint16_t v = loopyV;
    const uint64_t* colours = Colours(bgColours, bgPalette);
    uint32_t lastKey = 0xFFFFFFFFu;
    uint8_t lastMask = 0;
    uint64_t pixels = 0;

    for (int i = 0; i < kTiles; i++) {
        if (kTileMode && i > 0) {
            owner->AdvanceMasterCycles(kTileMasterCycles);
            colours = Colours(bgColours, bgPalette);
            // Forces a rebuild, since the key holds the palette number but not its colours, which
            // the CPU may have changed.
            lastKey = 0xFFFFFFFFu;
        }
        uint8_t low = 0, high = 0, attr = 0;
        // The board is told the tile's position before the fetch and may depend on that order.
        board->OnTileColumn(i);
        board->FetchTileExtended(static_cast<uint16_t>(0x2000 | (v & 0x0FFF)), low, high, attr);
        // Bits 2-3 hold the palette number already multiplied by four, ready as a colour index:
        // 0x08 selects colours 8-11.
        const int paletteBase = attr & 0x0C;
        // The key is made of the fetched bytes themselves, as the board may return different data
        // for the same address.
        const uint32_t key = low | high << 8 | static_cast<uint32_t>(paletteBase) << 16;
        if (key != lastKey) {
            pixels = RowPixels(low, high, colours + paletteBase);
            lastMask = low | high;
            lastKey = key;
        }
        std::memcpy(out, &pixels, 8);
        bgMask[i] = lastMask;
        out += 8;
        v = NextColumn(v);
    }
}

void PPU::DrawLine(int line, int spriteMax, int leftClip) {
    const bool onScreen = line >= 0 && line < kScreenLines;
    // Without a screen, or off its lines, drawing goes to a scratch row: sprite 0 hits, the
    // board's fetch callbacks and the CPU time of tile mode are still needed.
    uint8_t* row = (screenBuffer && onScreen) ? screenBuffer + line * kScreenPitch : scratchRow;

    const uint8_t mask = ppuRegs[1];
    // Packs the emphasis bits 5-7 into bits 0-2 and greyscale into bit 7: a mask of 0xE1 is stored
    // as 0x87.
    if (lineAttributes && onScreen)
        lineAttributes[line] = static_cast<uint8_t>((mask >> 5) | ((mask & kMaskGreyscale) << 7));

    GroupMask bgMask = {};
    const bool tileMode = owner->renderMethod == 4;
    // The background mask stays zero here, so sprites are neither hidden nor able to hit sprite 0.
    if (!(mask & kMaskBackground)) {
        std::memset(row, bgPalette[0] & 0x3F, kScreenPitch);
        if (tileMode) owner->AdvanceMasterCycles(kLineMasterCycles);
    } else {
        // Fine scroll starts the tiles up to seven bytes left of the picture, so the row needs
        // that margin before kScreenLeft. The mask starts at the same place, which is why
        // DrawSprites adds fine X to its positions.
        uint8_t* out = row + kScreenLeft - (lineFineX & 7);
        if (extendedFetchMode) {
            if (tileMode)
                DrawExtendedTiles<true>(out, bgMask);
            else
                DrawExtendedTiles<false>(out, bgMask);
        } else if (tileMode) {
            if (liveAddressMode)
                DrawPatternTiles<true, true>(out, bgMask);
            else
                DrawPatternTiles<true, false>(out, bgMask);
        } else {
            // Boards that react to pattern fetches need the version that calls OnChrFetch; the
            // plain one leaves those calls out.
            if (chrLatchMode)
                DrawPatternTiles<false, false>(out, bgMask);
            else
                DrawPatternTilesPlain(out, bgMask);
        }
        // The masks stay as fetched: hidden background still hits sprite 0
        // and still hides sprites that sit behind it.
        if (leftClip && !(ppuRegs[1] & kMaskBgLeft))
            std::memset(row + kScreenLeft, bgPalette[0] & 0x3F, 8);
    }
    // Has to come last, because it needs the finished mask and blends into the pixels already in
    // the row.
    DrawSprites(line, row, bgMask, spriteMax, leftClip);
}

void PPU::DrawSprites(int line, uint8_t* row, const uint8_t* bgMask, int spriteMax, int leftClip) {
    ppuRegs[2] &= static_cast<uint8_t>(~kStatusOverflow);
    if (line > 239 || !(ppuRegs[1] & kMaskSprites)) return;

    const uint8_t ctrl = ppuRegs[0];
    const int h = (ctrl & kCtrlTallSprites) ? 16 : 8;
    const uint16_t patternBase8 = (ctrl & kCtrlSpritePattern) ? 0x1000 : 0;
    const int fineX = lineFineX & 7;

    // Screen pixels already taken by a lower-numbered sprite.
    GroupMask covered = {};
    // Marking the left eight pixels as taken hides sprites there. The sprite 0 test does not look
    // at this mask, so a hit in that strip still counts.
    if (leftClip && !(ppuRegs[1] & kMaskSpriteLeft)) covered[0] = 0xFF;

    const uint64_t* colours = Colours(spriteColours, spritePalette);
    uint8_t* const pixelRow = row + kScreenLeft;
    int count = 0;
    // In sprite order: the lowest set bit first.
    for (uint64_t onLine = SpritesOnLine(line, h); onLine; onLine &= onLine - 1) {
        const int s = __builtin_ctzll(onLine);
        const uint8_t* sprite = spriteRam + s * 4;
        // Lies between 0 and h - 1, because SpritesOnLine returns only sprites that cover this
        // line.
        const int r = line - sprite[0] - 1;

        const uint8_t tile = sprite[1];
        const uint8_t attr = sprite[2];
        const int x = sprite[3];
        const bool flipV = (attr & 0x80) != 0;
        uint16_t pattern;
        if (h == 8) {
            pattern = static_cast<uint16_t>(tile * 16 + patternBase8 + (flipV ? 7 - r : r));
        } else {
            // Bit 0 of the tile number picks the pattern table and the other bits a pair of tiles
            // 32 bytes apart: tile 0x03 starts at 0x1020.
            const int base = (tile & 1) * 0x1000 + (tile >> 1) * 32;
            // The lower tile begins 16 bytes on, past the upper tile's high plane. Row 10 is
            // offset 18, or 5 when flipped, since flipping swaps the tiles as well as the rows.
            pattern = static_cast<uint16_t>(flipV ? base + (r < 8 ? 16 : 0) + 7 - (r & 7)
                                                  : base + (r & 7) + (r & 8) * 2);
        }
        const uint8_t* bytes = ppuPages[pattern >> 10] + (pattern & 0x3FF);
        uint8_t low = bytes[0];
        uint8_t high = bytes[8];
        // The bytes are already read, so a bank switch here affects later fetches only.
        if (chrLatchMode) owner->mapper->OnChrFetch(pattern);
        if (attr & 0x40) {
            low = bitReverse[low];
            high = bitReverse[high];
        }

        const uint8_t opaque = low | high;
        const uint8_t background = Window(bgMask, x + fineX);
        // Needs one pixel where sprite and background are both opaque. Priority plays no part, so
        // a sprite 0 behind the background still hits.
        if (s == 0 && !(ppuRegs[2] & kStatusSprite0) && (opaque & background))
            ppuRegs[2] |= kStatusSprite0;

        uint8_t draw = opaque & static_cast<uint8_t>(~Window(covered, x));
        // A sprite behind the background shows only where the background is transparent.
        if (attr & 0x20) draw &= static_cast<uint8_t>(~background);
        // Adds all opaque pixels, not only those drawn: a low-numbered sprite hidden behind the
        // background still blocks the sprites after it.
        AddWindow(covered, x, opaque);

        if (draw) {
            // Bytes X..X+7 of the picture: at most byte 270 of the row.
            const uint64_t keep = kPixelTables.spread[draw];
            uint64_t pixels;
            std::memcpy(&pixels, pixelRow + x, 8);
            // Bytes outside keep retain what the row held, so transparent sprite pixels leave the
            // background in place.
            pixels = (pixels & ~keep) | (RowPixels(low, high, colours + (attr & 3) * 4) & keep);
            std::memcpy(pixelRow + x, &pixels, 8);
        }

        // Without spriteMax, drawing stops after the eighth sprite in table order; with it, all
        // sprites on the line are drawn.
        if (++count > 7 && !spriteMax) break;
    }
    // Eight sprites set the flag whether or not spriteMax is on, so the setting does not change
    // what the program reads.
    if (count > 7) ppuRegs[2] |= kStatusOverflow;
}
