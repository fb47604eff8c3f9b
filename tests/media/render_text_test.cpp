// The built-in bitmaps, the 6 x 6 font, word wrapping, text in 24-bit frames
// and the message and chat state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "media/bitmaps.h"
#include "media/font6x6.h"
#include "media/screen_text.h"

namespace {

// Rows 0, 12 and 42-47 of the font as drawn (X white, R red, r dark red).
const struct {
    int row;
    const char* pixels;
} kFontRows[] = {
    {0, "........X....X.X...X.X...XXXX.XX..X..X......X..."},
    {12, ".XXX...XX...XXXXX.XXXXX.X..X..XXXXX.XXXXX.XXXXX."},
    {42, "X...X.X...X.XXXXX...XX...rRRr..XX.....X........."},
    {43, "X...X.X...X....X....X...rRRRRr..X....X.X........"},
    {44, ".XXX...XXX....X.....X...RRRRRR..X..............."},
    {45, "X...X...X....X......X...RRRRRR..X..............."},
    {46, "X...X...X...XXXXX...XX..rRRRRr.XX.........XXXXX."},
    {47, ".........................rRRr..................."},
};

uint32_t ArtColor(char c) {
    switch (c) {
        case 'X': return 0xFFFFFF;
        case 'R': return 0xFF0000;
        case 'r': return 0x800000;
        default: return 0;
    }
}

TEST(Bitmaps, UnpackToTheirStatedSizes) {
    const struct {
        const char* name;
        const PackedBitmap* bitmap;
        size_t bytes;
        int width, height;
    } cases[] = {
        {"font", &BuiltInFont, 1256, 48, 48},
        {"cursor", &BuiltInCursor, 232, 16, 16},
        {"tv frame", &BuiltInTvFrame, 122984, 512, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bitmap->unpackedSize, c.bytes);
        std::vector<uint8_t> out(c.bytes + 64, 0xCD);
        EXPECT_EQ(UnpackLzss(c.bitmap->packed, c.bitmap->packedSize, out.data(), out.size()), c.bytes);
        const std::vector<uint8_t> data = UnpackBitmap(*c.bitmap);
        ASSERT_EQ(data.size(), c.bytes);
        DibView dib;
        ASSERT_TRUE(ParseDib(data.data(), data.size(), &dib));
        EXPECT_EQ(dib.width, c.width);
        EXPECT_EQ(dib.height, c.height);
        EXPECT_EQ(dib.bitCount, 4);
        EXPECT_TRUE(dib.bottomUp);
    }
}

TEST(Bitmaps, FontPixelsAsDrawn) {
    const std::vector<uint8_t> data = UnpackBitmap(BuiltInFont);
    DibView font;
    ASSERT_TRUE(ParseDib(data.data(), data.size(), &font));
    for (const auto& r : kFontRows)
        for (int x = 0; x < 48; ++x)
            EXPECT_EQ(font.ColorAt(x, r.row), ArtColor(r.pixels[x])) << "x " << x << " row " << r.row;
    // Font and cursor share the 16 VGA colours.
    const uint32_t vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                              0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                              0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (int i = 0; i < 16; ++i) {
        const uint8_t* q = font.colorTable + 4 * i;
        EXPECT_EQ(static_cast<uint32_t>(q[2] << 16 | q[1] << 8 | q[0]), vga[i]) << i;
    }
}

TEST(Bitmaps, CursorIsACrossHair) {
    const std::vector<uint8_t> data = UnpackBitmap(BuiltInCursor);
    DibView cursor;
    ASSERT_TRUE(ParseDib(data.data(), data.size(), &cursor));
    EXPECT_EQ(cursor.ColorAt(7, 0), 0xFFFFFFu);
    EXPECT_EQ(cursor.ColorAt(8, 15), 0xFFFFFFu);
    EXPECT_EQ(cursor.ColorAt(0, 7), 0xFFFFFFu);
    EXPECT_EQ(cursor.ColorAt(15, 8), 0xFFFFFFu);
    EXPECT_EQ(cursor.ColorAt(7, 7), 0u);  // the centre is open
    EXPECT_EQ(cursor.ColorAt(0, 0), 0u);
}

TEST(Bitmaps, TvFrameShape) {
    const std::vector<uint8_t> data = UnpackBitmap(BuiltInTvFrame);
    DibView tv;
    ASSERT_TRUE(ParseDib(data.data(), data.size(), &tv));
    const uint8_t greys[10] = {0, 66, 74, 82, 90, 99, 107, 115, 123, 132};
    for (int i = 0; i < 16; ++i) {
        const uint8_t* q = tv.colorTable + 4 * i;
        const uint8_t g = i < 10 ? greys[i] : 0;
        EXPECT_TRUE(q[0] == g && q[1] == g && q[2] == g) << i;
    }
    // Opening at mid-height: columns 6-505; at mid-width: lines 10-469.
    for (int y : {239, 240}) {
        EXPECT_NE(tv.IndexAt(5, y), 0);
        EXPECT_EQ(tv.IndexAt(6, y), 0);
        EXPECT_EQ(tv.IndexAt(505, y), 0);
        EXPECT_NE(tv.IndexAt(506, y), 0);
    }
    for (int x : {255, 256}) {
        EXPECT_NE(tv.IndexAt(x, 9), 0);
        EXPECT_EQ(tv.IndexAt(x, 10), 0);
        EXPECT_EQ(tv.IndexAt(x, 469), 0);
        EXPECT_NE(tv.IndexAt(x, 470), 0);
    }
    // The edges curve: near the corners the border reaches further in, and
    // the top border is lighter there than in the middle.
    EXPECT_NE(tv.IndexAt(8, 15), 0);
    EXPECT_GT(tv.IndexAt(40, 2), tv.IndexAt(256, 2));
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 512; x += 5) EXPECT_LE(tv.IndexAt(x, y), 9);
}

TEST(Bitmaps, UnpackStopsAtTheEndOfInputAndOutput) {
    // Flag 0xFD: literal 'A', then a reference, then literals.
    // The reference copies 3 bytes from ring position 4078 (the 'A' just written).
    const uint8_t packed[] = {0xFD, 'A', 0xEE, 0xF0, 'B'};
    uint8_t out[16] = {};
    EXPECT_EQ(UnpackLzss(packed, sizeof(packed), out, sizeof(out)), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 5), "AAAAB");
    // Output limit.
    EXPECT_EQ(UnpackLzss(packed, sizeof(packed), out, 2), 2u);
    // Input ends before the reference's second byte, and inside a flag byte.
    EXPECT_EQ(UnpackLzss(packed, 3, out, sizeof(out)), 1u);
    EXPECT_EQ(UnpackLzss(packed, 1, out, sizeof(out)), 0u);
    EXPECT_EQ(UnpackLzss(packed, 0, out, sizeof(out)), 0u);
    // A reference into the untouched ring gives zero bytes.
    const uint8_t zeros[] = {0x00, 0x00, 0x0F};
    uint8_t z[32];
    std::memset(z, 0x55, sizeof(z));
    EXPECT_EQ(UnpackLzss(zeros, sizeof(zeros), z, sizeof(z)), 18u);
    EXPECT_EQ(z[17], 0);
}

TEST(Bitmaps, ParseRejectsShortData) {
    const std::vector<uint8_t> data = UnpackBitmap(BuiltInCursor);
    DibView dib;
    EXPECT_FALSE(ParseDib(data.data(), data.size() - 1, &dib));
    EXPECT_FALSE(ParseDib(data.data(), 39, &dib));
}

TEST(Font, CellsOfCharacters) {
    const struct {
        unsigned char c;
        int cell;
    } cases[] = {
        {' ', 0}, {'!', 1}, {'0', 16}, {'?', 31}, {'A', 33}, {'a', 33}, {'z', 58},
        {'_', 63}, {0x5C, 60}, {'{', 31}, {0x7F, 31}, {0x80, 31}, {0xFF, 31}, {0x1F, 31},
    };
    for (const auto& c : cases) EXPECT_EQ(FontCellOf(c.c), c.cell) << int(c.c);
    EXPECT_EQ(FontCellX(60), 24);
    EXPECT_EQ(FontCellY(60), 42);
}

// The font's own glyphs: not the lamp at the backslash's code, not the
// '?' that stands for everything outside its 64 cells.
TEST(Font, DrawsOnlyItsOwnCharacters) {
    for (int c = 0; c < 256; ++c) {
        const bool own = (c >= 0x20 && c <= 0x5F && c != 0x5C) || (c >= 'a' && c <= 'z');
        EXPECT_EQ(FontDraws(static_cast<unsigned char>(c)), own) << c;
    }
}

TEST(Font, WrapText) {
    std::vector<std::string> lines;
    WrapText("", lines);
    EXPECT_TRUE(lines.empty());
    WrapText(nullptr, lines);
    EXPECT_TRUE(lines.empty());

    const std::string run(85, 'x');
    WrapText(run.c_str(), lines);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 40u);
    EXPECT_EQ(lines[1].size(), 40u);
    EXPECT_EQ(lines[2].size(), 5u);

    // Broken at the last space before column 40; the spaces are dropped.
    const std::string words = "the quick brown fox jumps over the lazy dog again and again";
    WrapText(words.c_str(), lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "the quick brown fox jumps over the lazy");
    EXPECT_EQ(lines[1], "dog again and again");

    // A space exactly at column 40 ends a full line.
    const std::string exact = std::string(40, 'a') + "   " + "b";
    WrapText(exact.c_str(), lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(40, 'a'));
    EXPECT_EQ(lines[1], "b");

    // Only a leading space: cut at 40.
    const std::string lead = " " + std::string(50, 'c');
    WrapText(lead.c_str(), lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], " " + std::string(39, 'c'));
    EXPECT_EQ(lines[1], std::string(11, 'c'));
}

// 256 x 240, bottom-up, blue-green-red.
struct Frame24 {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(256 * 240 * 3, 0x11);
    uint32_t At(int x, int y) const {
        const uint8_t* p = &bytes[(239 - y) * 768 + x * 3];
        return static_cast<uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
    }
};

TEST(Font, TextInA24BitFrame) {
    Frame24 frame;
    DrawTextToFrame24(frame.bytes.data(), "a!");
    // One line: top at row 222, 'A' (cell 33: column 6, row 24) from column 8.
    // Row 24 of the font: ".XXX..", so (9, 222) is white, (8, 222) unchanged.
    EXPECT_EQ(frame.At(8, 222), 0x111111u);
    EXPECT_EQ(frame.At(9, 222), 0xFFFFFFu);
    EXPECT_EQ(frame.At(11, 222), 0xFFFFFFu);
    EXPECT_EQ(frame.At(12, 222), 0x111111u);
    // '!' (cell 1) from column 14: its stroke is column 2 of the cell.
    EXPECT_EQ(frame.At(16, 222), 0xFFFFFFu);
    EXPECT_EQ(frame.At(16, 225), 0x111111u);  // the gap above the dot
    EXPECT_EQ(frame.At(16, 226), 0xFFFFFFu);
    EXPECT_EQ(frame.At(16, 221), 0x111111u);

    // The lamp glyph keeps its reds; two lines stack upwards.
    Frame24 two;
    DrawTextToFrame24(two.bytes.data(), (std::string(40, '\\') + " \\").c_str());
    EXPECT_EQ(two.At(8 + 2, 214), 0xFF0000u);  // first line's top at 230 - 16
    EXPECT_EQ(two.At(8 + 1, 214), 0x800000u);
    EXPECT_EQ(two.At(8 + 2, 222), 0xFF0000u);  // second line on row 222
    EXPECT_EQ(two.At(8 + 6 + 2, 222), 0x111111u);

    Frame24 none;
    const auto before = none.bytes;
    DrawTextToFrame24(none.bytes.data(), "");
    DrawTextToFrame24(none.bytes.data(), nullptr);
    EXPECT_EQ(none.bytes, before);
}

TEST(Font, ManyLinesStayInsideTheFrame) {
    Frame24 frame;
    std::string text;
    for (int i = 0; i < 60; ++i) text += "word ";
    text += std::string(200, 'y');
    DrawTextToFrame24(frame.bytes.data(), text.c_str());  // more lines than fit: clipped at the top
    EXPECT_EQ(frame.bytes.size(), 256u * 240 * 3);
}

const TextLayout kLayout = TextLayoutFor({0, 0}, 0);

TEST(ScreenTextTest, MessageShowsFor1500Ms) {
    ScreenText text;
    std::vector<OverlayLine> lines;
    text.ShowMessage("Hello", 1000);
    text.TakeMessageLines(1000 + 1500, false, kLayout, lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Hello");
    EXPECT_EQ(lines[0].x, 8);
    EXPECT_EQ(lines[0].y, 222);
    text.TakeMessageLines(1000 + 1501, false, kLayout, lines);
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(text.MessageVisible());
    EXPECT_EQ(text.LastText(), "Hello");  // expired, still the last text
    // The timer wraps around.
    text.ShowMessage("Wrap", 0xFFFFFF00u);
    text.TakeMessageLines(0x100, false, kLayout, lines);
    EXPECT_EQ(lines.size(), 1u);
}

TEST(ScreenTextTest, MessagePostedAfterTheFrameTimeIsKept) {
    // Another thread posts between the frame reading the clock and taking
    // the lines: the message's stamp is 1 ms ahead of the frame's time.
    ScreenText text;
    std::vector<OverlayLine> lines;
    text.ShowMessage("Late", 1001);
    text.TakeMessageLines(1000, false, kLayout, lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Late");
    EXPECT_TRUE(text.MessageVisible());
    text.SetChatText("chat", 1, 2001);
    text.TakeMessageLines(2000, false, kLayout, lines);
    EXPECT_EQ(lines.size(), 1u);
    // It still expires 1,500 ms after its own stamp.
    text.TakeMessageLines(2001 + 1501, false, kLayout, lines);
    EXPECT_TRUE(lines.empty());
}

TEST(ScreenTextTest, MessageRules) {
    ScreenText text;
    std::vector<OverlayLine> lines;
    text.ShowMessage(std::string(70, 'm').c_str(), 0);
    text.TakeMessageLines(10, false, kLayout, lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text.size(), 64u);
    text.ShowMessage("", 20);
    EXPECT_FALSE(text.MessageVisible());
    text.TakeMessageLines(21, false, kLayout, lines);
    EXPECT_TRUE(lines.empty());
    text.ShowMessage("x", 30);
    text.ShowMessage(nullptr, 31);
    EXPECT_FALSE(text.MessageVisible());
    text.ShowMessage("x", 40);
    text.Reset(41);
    EXPECT_FALSE(text.MessageVisible());

    // Typing keeps any message up.
    text.ShowMessage("Stay", 0);
    text.TakeMessageLines(100000, true, kLayout, lines);
    EXPECT_EQ(lines.size(), 1u);
}

// A failure naming a file fits the picture's line with the file's own name,
// or at least its end, in characters the font has.
TEST(ScreenTextTest, MessageLineNamingFile) {
    const std::string written = "Cannot write the file.";  // 22 characters
    const struct {
        std::string message, name, line;
    } cases[] = {
        {written, "full.qmv", "Cannot write the file. full.qmv"},
        {written, "1234567890123.qmv", "Cannot write the file. 1234567890123.qmv"},
        {written, "12345678901234.qmv", "Cannot write the file. ...5678901234.qmv"},
        {written, "a very long name of a movie.qmv", "Cannot write the file. ...of a movie.qmv"},
        // What the font lacks is '?' in the text as on the picture; a
        // backslash would draw the disk lamp.
        {written, "a\\b`{|}~\x7F\xE9.st0", "Cannot write the file. a?b???????.st0"},
        {"Short.", "lower case.png", "Short. lower case.png"},
        {written, "", written},
        // A message that leaves too little room keeps the name's end after it.
        {std::string(35, 'm'), "0123456789abcdef.st5", std::string(35, 'm') + " ...bcdef.st5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = MessageLineNamingFile(c.message, c.name);
        EXPECT_EQ(line, c.line);
        if (c.message.size() + 1 + 12 <= size_t(kMessageLineColumns)) {
            EXPECT_LE(line.size(), size_t(kMessageLineColumns));
            EXPECT_LE(8 + kFontCell * int(line.size()), 256 - 8) << "past the picture's edge";
        }
        for (size_t i = c.message.size(); i < line.size(); ++i)
            EXPECT_TRUE(FontDraws(static_cast<unsigned char>(line[i]))) << i;
    }
    EXPECT_EQ(kMessageLineColumns, 40);
}

TEST(ScreenTextTest, ChatWrapsAndBlinks) {
    ScreenText text;
    std::vector<OverlayLine> lines;
    text.SetChatText(std::string(85, 'c').c_str(), 0, 0);
    text.TakeMessageLines(100, false, kLayout, lines);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text.size(), 40u);
    EXPECT_EQ(lines[2].text.size(), 5u);
    EXPECT_EQ(lines[2].y, 222);
    EXPECT_EQ(lines[1].y, 214);
    EXPECT_EQ(lines[0].y, 206);

    text.SetChatText(">hi", 1, 1000);
    text.TakeMessageLines(1000 + 499, true, kLayout, lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, ">hi_");
    text.TakeMessageLines(1000 + 500, true, kLayout, lines);
    EXPECT_EQ(lines[0].text, ">hi ");
    text.TakeMessageLines(1000 + 60000, true, kLayout, lines);  // never times out while typing
    EXPECT_EQ(lines[0].text, ">hi_");
    // Not typing: no cursor, and the usual time-out.
    text.TakeMessageLines(1000 + 1400, false, kLayout, lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, ">hi");
    text.TakeMessageLines(1000 + 61600, false, kLayout, lines);
    EXPECT_TRUE(lines.empty());

    text.SetChatText(std::string(250, 'k').c_str(), 0, 0);
    text.TakeMessageLines(1, false, kLayout, lines);
    size_t total = 0;
    for (const auto& l : lines) total += l.text.size();
    EXPECT_EQ(total, 201u);

    // Tall images: lines 16 apart, base line doubled.
    const TextLayout tall = TextLayoutFor({1, 1}, 1);
    text.SetChatText(std::string(45, 't').c_str(), 0, 0);
    text.TakeMessageLines(1, false, tall, lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].y, 460);
    EXPECT_EQ(lines[0].y, 444);
    EXPECT_EQ(lines[0].x, 16);
}

TEST(ScreenTextTest, InfoText) {
    ScreenText text;
    EXPECT_STREQ(text.InfoText(), "");
    text.SetInfoText("FPS:60.0");
    EXPECT_STREQ(text.InfoText(), "FPS:60.0");
    text.SetInfoText(std::string(80, 'i').c_str());
    EXPECT_EQ(std::strlen(text.InfoText()), 64u);
    text.SetInfoText(nullptr);
    EXPECT_STREQ(text.InfoText(), "");
}

}  // namespace
