#pragma once
// The built-in 6 x 6 font: which cell draws a character, word wrapping of
// chat text and drawing text into 24-bit frames (the AVI export).

#include <cstdint>
#include <string>
#include <vector>

constexpr int kFontCell = 6;
constexpr int kFontCellsPerRow = 8;
// Character 0x5C draws the disk-access lamp, not a backslash.
constexpr unsigned char kLampCharacter = 0x5C;
constexpr int kWrapColumns = 40;

// Cell 0-63 for a character: upper-cased (C locale), then code - 0x20;
// anything outside the 64 cells draws as '?' (cell 31).
int FontCellOf(unsigned char c);
// Whether the font has a glyph of the character itself: not the lamp, not
// the '?' that stands for a character it lacks.
bool FontDraws(unsigned char c);
// Top-left pixel of a cell in the 48 x 48 font bitmap.
inline int FontCellX(int cell) { return (cell % kFontCellsPerRow) * kFontCell; }
inline int FontCellY(int cell) { return (cell / kFontCellsPerRow) * kFontCell; }

// Lines of at most 40 characters, broken at the last space before the limit
// when there is one after the line's first character; spaces at a break
// are dropped. An empty text gives no lines.
void WrapText(const char* text, std::vector<std::string>& lines);

// Draws the wrapped text into a 256 x 240 frame of 3 bytes per pixel (blue,
// green, red), rows bottom-up: the last line's top at picture row 222, earlier
// lines 8 rows higher each, from column 8, 6 columns per character, 1:1.
// Black font pixels leave the frame as it is. Nothing for no or empty text.
void DrawTextToFrame24(uint8_t* frame, const char* text);
