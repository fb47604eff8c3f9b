/*
 * Turns a text into pixels in stages: WrapText cuts it into lines, FontCellOf picks a glyph cell
 * for each character, and DrawTextToFrame24 copies that cell's non-black pixels into the frame.
 * The font bitmap is unpacked anew for each text drawn, so nothing is kept between calls.
 */
#include "media/font6x6.h"

#include <cstring>

#include "media/bitmaps.h"

int FontCellOf(unsigned char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    const int n = c - 0x20;
    return (n >= 0 && n < 64) ? n : 31;
}

bool FontDraws(unsigned char c) {
    // '?' is tested first because it shares cell 31 with the characters that have no glyph.
    return c != kLampCharacter && (c == '?' || FontCellOf(c) != FontCellOf('?'));
}

void WrapText(const char* text, std::vector<std::string>& lines) {
    lines.clear();
    if (!text) return;
    const char* q = text;
    while (*q) {
        const size_t rest = std::strlen(q);
        const char* p = q + (rest < static_cast<size_t>(kWrapColumns) ? rest : kWrapColumns);
        const char* end = p;
        // A letter at p means the cut would split a word. With no space after q the word is split
        // anyway, so end stays past q and the loop advances.
        if (*p != '\0' && *p != ' ') {
            const char* s = p - 1;
            while (s > q && *s != ' ') --s;
            if (s > q) end = s;
        }
        lines.emplace_back(q, end);
        q = end;
        while (*q == ' ') ++q;
    }
}

void DrawTextToFrame24(uint8_t* frame, const char* text) {
    if (!frame || !text || !*text) return;
    std::vector<std::string> lines;
    WrapText(text, lines);
    const std::vector<uint8_t> fontData = UnpackBitmap(BuiltInFont);
    DibView font;
    if (!ParseDib(fontData.data(), fontData.size(), &font)) return;

    constexpr int kWidth = 256, kHeight = 240, kRowBytes = 768;
    const int n = static_cast<int>(lines.size());
    for (int i = 0; i < n; ++i) {
        // Three lines get the tops 206, 214 and 222; from 29 lines on, the first ones start above
        // row 0 and are clipped below.
        const int top = 230 - 8 * n + 8 * i;
        const std::string& line = lines[i];
        for (size_t k = 0; k < line.size(); ++k) {
            const int cell = FontCellOf(static_cast<unsigned char>(line[k]));
            const int left = 8 + 6 * static_cast<int>(k);
            for (int dy = 0; dy < kFontCell; ++dy) {
                const int y = top + dy;
                if (y < 0 || y >= kHeight) continue;
                // Picture row 222 is buffer row 17, byte offset 13056.
                uint8_t* row = frame + (kHeight - 1 - y) * kRowBytes;
                for (int dx = 0; dx < kFontCell; ++dx) {
                    const int x = left + dx;
                    if (x >= kWidth) break;
                    const uint32_t c = font.ColorAt(FontCellX(cell) + dx, FontCellY(cell) + dy);
                    if (c == 0) continue;
                    row[x * 3] = static_cast<uint8_t>(c);
                    row[x * 3 + 1] = static_cast<uint8_t>(c >> 8);
                    row[x * 3 + 2] = static_cast<uint8_t>(c >> 16);
                }
            }
        }
    }
}
