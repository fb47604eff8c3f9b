#pragma once
// The tune player's picture: its font, the keyboard, key and lamp images and
// the drawing primitives over the picture processor's screen buffer (rows of
// 272 bytes, the 256 x 240 picture 8 bytes into each row, values console
// colour numbers).

#include <cstdint>

namespace nsf_screen {

constexpr uint8_t kTransparent = 0xFF;

// A picture of console colour numbers, kTransparent where it shows through.
struct Image {
    int width, height;
    const uint8_t* pixels;  // width x height, row by row
};

// The 6 x 8 glyph of a character 32-127 (row bytes, pixels in bits 7..2);
// null for other characters.
const uint8_t* Glyph(unsigned char c);

// One octave of keys (48 x 26); a pressed white key (6 x 26) in its three
// shapes by the notches the black keys cut; a pressed black key (5 x 16);
// the channel lamps on and off (6 x 26).
Image Octave();
Image WhiteKey(int noteInOctave);  // C..B as 0..11, white keys only
Image BlackKey();
Image Lamp(bool on);

class Canvas {
public:
    explicit Canvas(uint8_t* screenBuffer) : buffer_(screenBuffer) {}
    void Clear(uint8_t colour);
    // Clipped to the 256 x 240 picture.
    void Plot(int x, int y, uint8_t colour);
    void Draw(const Image& image, int x, int y);
    // 6 pixels a character; `max` characters at most, stopping at a 0 byte.
    void Text(int x, int y, const char* text, uint8_t colour, int max = 1 << 30);
    // The outline of a width x height box: lines of width + 1 and height + 1.
    void Box(int x, int y, int width, int height, uint8_t colour);

private:
    uint8_t* buffer_;
};

}  // namespace nsf_screen
