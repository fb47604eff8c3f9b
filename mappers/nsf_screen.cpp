/*
 * Builds the tune player's font, keyboard and lamp pictures in memory on first use and draws them
 * into the screen buffer. The static Font and Pictures objects fill themselves once in their
 * constructors; Glyph and the picture getters then return pointers into them, which stay valid for
 * the rest of the program. Canvas writes colour numbers into a buffer it does not own. Draw, Text
 * and Box go through Plot, so their clipping is Plot's, while Clear writes its rows directly.
 */
#include "mappers/nsf_screen.h"

#include <array>
#include <cstring>
#include <vector>

#include "media/bitmaps.h"
#include "media/font6x6.h"

namespace nsf_screen {

namespace {

constexpr int kPitch = 272;
constexpr int kMargin = 8;

// Colours of the pictures.
constexpr uint8_t kWhite = 0x30, kBlack = 0x0F, kPressedWhite = 0x21, kPressedBlack = 0x12,
                  kLampOn = 0x27, kLampOff = 0x07;

// The glyphs come from the program's own 6 x 6 font, one blank row above and
// below it.
struct Font {
    // Zeroed first, so a font bitmap that fails to parse leaves blank glyphs; Glyph still returns
    // a non-null pointer for them.
    uint8_t rows[96][8] = {};
    Font() {
        const std::vector<uint8_t> data = UnpackBitmap(BuiltInFont);
        DibView view;
        if (!ParseDib(data.data(), data.size(), &view)) return;
        for (int c = 0; c < 96; c++) {
            const int cell = FontCellOf(static_cast<unsigned char>(32 + c));
            for (int y = 0; y < kFontCell; y++) {
                uint8_t bits = 0;
                // Column x goes to bit 7 - x: a pixel in column 0 sets 0x80, one in column 5 sets
                // 0x04.
                for (int x = 0; x < kFontCell; x++)
                    if (view.ColorAt(FontCellX(cell) + x, FontCellY(cell) + y) != 0) bits |= 0x80 >> x;
                rows[c][1 + y] = bits;
            }
        }
    }
};

template <int W, int H>
struct Picture {
    std::array<uint8_t, W * H> pixels;
    Image Get() const { return {W, H, pixels.data()}; }
    void Fill(uint8_t colour) { pixels.fill(colour); }
    // No clipping here: the rectangle must lie inside W x H.
    void Rect(int x0, int y0, int w, int h, uint8_t colour) {
        for (int y = y0; y < y0 + h; y++)
            for (int x = x0; x < x0 + w; x++) pixels[y * W + x] = colour;
    }
};

// White keys sit every 7 pixels, 6 wide; black keys 5 wide over the gaps at
// 4, 11, 25, 32 and 39, 16 rows deep.
constexpr int kBlackKeyX[5] = {4, 11, 25, 32, 39};

struct Pictures {
    Picture<48, 26> octave;
    Picture<6, 26> white[3];  // notch right (C, F), both (D, G, A), left (E, B)
    Picture<5, 16> black;
    Picture<6, 26> lamp[2];
    Pictures() {
        // The black fill shows through as the one-pixel gaps between white keys. Black keys go on
        // last because they overlap the white ones: the one at 4 covers columns 4-8, across the
        // gap at 6.
        octave.Fill(kBlack);
        for (int k = 0; k < 7; k++) octave.Rect(7 * k, 0, 6, 26, kWhite);
        for (int x : kBlackKeyX) octave.Rect(x, 0, 5, 16, kBlack);
        for (int shape = 0; shape < 3; shape++) {
            white[shape].Fill(kPressedWhite);
            // The cut columns match the overlap in the octave: the black key at 4-8 hides columns
            // 4-5 of the key at 0 and columns 0-1 of the key at 7.
            if (shape != 2) white[shape].Rect(4, 0, 2, 16, kTransparent);
            if (shape != 0) white[shape].Rect(0, 0, 2, 16, kTransparent);
        }
        black.Fill(kPressedBlack);
        for (int on = 0; on < 2; on++) {
            lamp[on].Fill(kBlack);
            lamp[on].Rect(1, 1, 4, 24, on ? kLampOn : kLampOff);
        }
    }
};

const Pictures& AllPictures() {
    static const Pictures pictures;
    return pictures;
}

}  // namespace

const uint8_t* Glyph(unsigned char c) {
    static const Font font;
    if (c < 32 || c > 127) return nullptr;
    return font.rows[c - 32];
}

Image Octave() { return AllPictures().octave.Get(); }
Image WhiteKey(int noteInOctave) {
    // C and F have a black key on their right, E and B on their left, the
    // others on both sides.
    static constexpr int kShape[12] = {0, 1, 1, 1, 2, 0, 1, 1, 1, 1, 1, 2};
    return AllPictures().white[kShape[noteInOctave % 12]].Get();
}
Image BlackKey() { return AllPictures().black.Get(); }
Image Lamp(bool on) { return AllPictures().lamp[on ? 1 : 0].Get(); }

void Canvas::Clear(uint8_t colour) {
    // The 8 bytes on either side of each row are left as they were.
    for (int y = 0; y < 240; y++) std::memset(buffer_ + y * kPitch + kMargin, colour, 256);
}

void Canvas::Plot(int x, int y, uint8_t colour) {
    if (x < 0 || x >= 256 || y < 0 || y >= 240) return;
    buffer_[y * kPitch + kMargin + x] = colour;
}

void Canvas::Draw(const Image& image, int x, int y) {
    for (int row = 0; row < image.height; row++)
        for (int col = 0; col < image.width; col++) {
            const uint8_t p = image.pixels[row * image.width + col];
            if (p != kTransparent) Plot(x + col, y + row, p);
        }
}

void Canvas::Text(int x, int y, const char* text, uint8_t colour, int max) {
    // x advances in the loop header, so a character without a glyph still takes up 6 blank pixels.
    for (int i = 0; i < max && text[i]; i++, x += 6) {
        const uint8_t* glyph = Glyph(static_cast<unsigned char>(text[i]));
        if (!glyph) continue;
        for (int row = 0; row < 8; row++)
            for (int col = 0; col < 6; col++)
                if (glyph[row] & (0x80 >> col)) Plot(x + col, y + row, colour);
    }
}

void Canvas::Box(int x, int y, int width, int height, uint8_t colour) {
    for (int i = 0; i <= width; i++) {
        Plot(x + i, y, colour);
        Plot(x + i, y + height, colour);
    }
    for (int i = 0; i <= height; i++) {
        Plot(x, y + i, colour);
        Plot(x + width, y + i, colour);
    }
}

}  // namespace nsf_screen
