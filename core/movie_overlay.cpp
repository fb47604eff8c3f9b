/*
 * Paints the movie's pads and running time as palette indices into a picture buffer owned by the
 * caller. DrawMovieOverlay lays out both parts: outline and button signs go pixel by pixel through
 * Put, while the time is formatted as text and handed to DrawOverlayText, which looks up the
 * glyphs and also ends in Put. Put does the clipping for all of them, so the callers work in
 * picture coordinates without range checks. Nothing is kept between calls, so the overlay has to
 * be drawn again on each new picture.
 */
#include "core/movie_overlay.h"

#include <cstdio>

#include "core/pad.h"
#include "core/ppu.h"

namespace {

constexpr uint8_t kOutlineColour = 0x0F;
constexpr uint8_t kSignColour = 0x2A;
constexpr uint8_t kTextColour = 0x30;
constexpr uint8_t kTextEdgeColour = 0x1F;

// Glyphs of codes 0x20-0x3F (space, punctuation and digits), 8 rows each,
// columns from bit 7 to bit 2. Codes from 0x40 on have no glyph: the movie
// time is all the overlay writes.
constexpr uint8_t kGlyphs[32][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // space
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x00, 0x20, 0x00},  // !
    {0x50, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // "
    {0x50, 0xF8, 0x50, 0x50, 0x50, 0xF8, 0x50, 0x00},  // #
    {0x20, 0x78, 0xA0, 0x70, 0x28, 0xF0, 0x20, 0x00},  // $
    {0xC8, 0xC8, 0x10, 0x20, 0x40, 0x98, 0x98, 0x00},  // %
    {0x60, 0x90, 0xA0, 0x40, 0xA8, 0x90, 0x68, 0x00},  // &
    {0x20, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // '
    {0x10, 0x20, 0x40, 0x40, 0x40, 0x20, 0x10, 0x00},  // (
    {0x40, 0x20, 0x10, 0x10, 0x10, 0x20, 0x40, 0x00},  // )
    {0x00, 0x20, 0xA8, 0x70, 0xA8, 0x20, 0x00, 0x00},  // *
    {0x00, 0x20, 0x20, 0xF8, 0x20, 0x20, 0x00, 0x00},  // +
    {0x00, 0x00, 0x00, 0x00, 0x60, 0x20, 0x40, 0x00},  // ,
    {0x00, 0x00, 0x00, 0xF8, 0x00, 0x00, 0x00, 0x00},  // -
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x60, 0x60, 0x00},  // .
    {0x08, 0x08, 0x10, 0x20, 0x40, 0x80, 0x80, 0x00},  // /
    {0x70, 0x88, 0x98, 0xA8, 0xC8, 0x88, 0x70, 0x00},  // 0
    {0x20, 0x60, 0x20, 0x20, 0x20, 0x20, 0x70, 0x00},  // 1
    {0x70, 0x88, 0x08, 0x10, 0x20, 0x40, 0xF8, 0x00},  // 2
    {0xF8, 0x10, 0x20, 0x10, 0x08, 0x88, 0x70, 0x00},  // 3
    {0x10, 0x30, 0x50, 0x90, 0xF8, 0x10, 0x10, 0x00},  // 4
    {0xF8, 0x80, 0xF0, 0x08, 0x08, 0x88, 0x70, 0x00},  // 5
    {0x30, 0x40, 0x80, 0xF0, 0x88, 0x88, 0x70, 0x00},  // 6
    {0xF8, 0x08, 0x10, 0x20, 0x40, 0x40, 0x40, 0x00},  // 7
    {0x70, 0x88, 0x88, 0x70, 0x88, 0x88, 0x70, 0x00},  // 8
    {0x70, 0x88, 0x88, 0x78, 0x08, 0x10, 0x60, 0x00},  // 9
    {0x00, 0x60, 0x60, 0x00, 0x60, 0x60, 0x00, 0x00},  // :
    {0x00, 0x60, 0x60, 0x00, 0x60, 0x20, 0x40, 0x00},  // ;
    {0x10, 0x20, 0x40, 0x80, 0x40, 0x20, 0x10, 0x00},  // <
    {0x00, 0x00, 0xF8, 0x00, 0xF8, 0x00, 0x00, 0x00},  // =
    {0x40, 0x20, 0x10, 0x08, 0x10, 0x20, 0x40, 0x00},  // >
    {0x70, 0x88, 0x08, 0x10, 0x20, 0x00, 0x20, 0x00},  // ?
};

// The controller's outline, 28 x 8: a rounded frame, open inside.
constexpr char kPadOutline[8][29] = {
    ".##########################.",
    "#..........................#",
    "#..........................#",
    "#..........................#",
    "#..........................#",
    "#..........................#",
    "#..........................#",
    ".##########################.",
};

// The sign of each button, relative to the pad's x and the base row.
struct ButtonSign {
    uint8_t bit;
    int dx, dy, width, height;
};
// The four direction signs surround an empty 2 x 2 centre at (0, 3), forming a cross. The offsets
// must stay inside the outline, which spans x - 3 to x + 24: Left begins at x - 2 and A ends at x
// + 23.
constexpr ButtonSign kSigns[] = {
    {kPadBitUp, 0, 1, 2, 2},     {kPadBitDown, 0, 5, 2, 2},    {kPadBitLeft, -2, 3, 2, 2},
    {kPadBitRight, 2, 3, 2, 2},  {kPadBitSelect, 6, 5, 3, 1},  {kPadBitStart, 10, 5, 3, 1},
    {kPadBitA, 20, 3, 4, 4},     {kPadBitB, 15, 3, 4, 4},
};

void Put(uint8_t* screen, int x, int y, uint8_t colour) {
    // The test comes before the conversion to size_t, which would turn a negative y into a huge
    // offset.
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenLines) return;
    screen[size_t(y) * kScreenPitch + kScreenLeft + x] = colour;
}

// A 4 x 4 disc leaves its corners out.
void Sign(uint8_t* screen, int x, int y, const ButtonSign& s) {
    for (int r = 0; r < s.height; r++)
        for (int c = 0; c < s.width; c++) {
            // Only A and B are 4 wide, so the other signs stay full rectangles; a disc sets 12 of
            // its 16 pixels.
            const bool corner = s.width == 4 && (r == 0 || r == 3) && (c == 0 || c == 3);
            if (!corner) Put(screen, x + c, y + r, kSignColour);
        }
}

}  // namespace

void DrawOverlayText(uint8_t* screen, int x, int y, const char* text, uint8_t colour) {
    // The step of 6 sits in the loop header, so a character skipped by continue still takes up its
    // column space.
    for (const char* p = text; *p; p++, x += 6) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Keeps the glyph index within 0-31; a letter such as 0x41 would read past the table.
        if (c < 0x20 || c >= 0x40) continue;
        for (int r = 0; r < 8; r++)
            for (int col = 0; col < 6; col++)
                if (kGlyphs[c - 0x20][r] & (0x80 >> col)) Put(screen, x + col, y + r, colour);
    }
}

void DrawMovieOverlay(uint8_t* screen, uint32_t padMask, uint32_t pads, int frame, bool allLine,
                      bool padDisplay, bool timeDisplay) {
    if (!screen) return;
    const int y = allLine ? 222 : 218;
    if (padDisplay) {
        // Outlines are 28 wide and placed 30 apart, leaving a gap of two columns: the first covers
        // 12-39, the second 42-69. Four pads end at column 129, clear of the time at 175.
        int x = 15;
        for (int n = 0; n < 4; n++) {
            // A pad left out takes no place, because x moves on only after a drawn one: mask 0x05
            // puts pad 0 at 15 and pad 2 at 45.
            if (!(padMask & (1u << n))) continue;
            for (int r = 0; r < 8; r++)
                for (int c = 0; c < 28; c++)
                    if (kPadOutline[r][c] == '#') Put(screen, x - 3 + c, y + r, kOutlineColour);
            const uint8_t buttons = uint8_t(pads >> (8 * n));
            for (const ButtonSign& s : kSigns)
                if (buttons & s.bit) Sign(screen, x + s.dx, y + s.dy, s);
            x += 30;
        }
    }
    // A negative frame number hides the time.
    if (timeDisplay && frame >= 0) {
        char text[32];
        // 216000 frames make an hour and 3600 a minute. Frame 3725 gives 00:01:02.08: 125 frames
        // remain after the minute, that is 2 seconds and 5 frames, and 5 * 100 / 60 is cut to 8.
        std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", frame / 216000, frame % 216000 / 3600,
                      frame % 3600 / 60, frame % 60 * 100 / 60);
        // Four copies shifted by one pixel make the edge. They overlap the strokes of the glyphs,
        // so the text itself must be drawn last.
        DrawOverlayText(screen, 176, y - 1, text, kTextEdgeColour);
        DrawOverlayText(screen, 176, y + 1, text, kTextEdgeColour);
        DrawOverlayText(screen, 175, y, text, kTextEdgeColour);
        DrawOverlayText(screen, 177, y, text, kTextEdgeColour);
        DrawOverlayText(screen, 176, y, text, kTextColour);
    }
}
