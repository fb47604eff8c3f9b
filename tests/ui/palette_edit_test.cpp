/*
 * Checks the logic of a palette editor without its dialog: reading a colour field, finding what a
 * click hit, and the PaletteEditModel that holds the colours. Open fills the working palette, a
 * left click selects a colour into current, and SetComponent changes that colour in the working
 * palette. One earlier copy is kept for Undo, while Reset goes back to the palette given to Open.
 * FileBytes turns the working palette into the bytes that are saved.
 */
#include "ui/palette_edit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/file_util.h"
#include "media/palette.h"
#include "tests/core/test_images.h"

namespace {

// Takes int so that callers can pass computed values. The largest one from Ramp is 3 * 63 = 189,
// which still fits a byte.
EditColor Color(int r, int g, int b) {
    EditColor c;
    c.red = uint8_t(r);
    c.green = uint8_t(g);
    c.blue = uint8_t(b);
    return c;
}

// Colour i is (i, 2i, 3i).
EditPalette Ramp() {
    EditPalette p;
    for (int i = 0; i < kPaletteColors; i++) p[size_t(i)] = Color(i, 2 * i, 3 * i);
    return p;
}

TEST(PaletteEdit, ColourFieldsAreCorrectedInPlace) {
    struct Case {
        const char* text;
        int value;
        bool correct;
        const char* corrected;
    } cases[] = {
        {"128", 128, false, ""},    {"300", 255, true, "255"}, {"", 0, true, "0"},
        {"-5", 0, true, "0"},       {"255", 255, false, ""},   {"0", 0, false, ""},
        {"12abc", 12, false, ""},   {"abc", 0, false, ""},     {" 7", 7, false, ""},
        // Only 14 characters are read.
        {"00000000000000300", 0, false, ""}, {"99999999999999999999", 255, true, "255"},
    };
    for (const Case& c : cases) {
        const ComponentText got = ReadComponentText(c.text);
        EXPECT_EQ(got.value, c.value) << c.text;
        EXPECT_EQ(got.correct, c.correct) << c.text;
        if (c.correct) {
            EXPECT_EQ(got.corrected, c.corrected) << c.text;
        }
    }
}

TEST(PaletteEdit, ClicksHitTheGridAndThePaletteRows) {
    // A client 400 wide: the 352 pixels start at 24.
    struct Case {
        int x, y;
        PaletteEditHit::Area area;
        int index;
    } cases[] = {
        {24, 8, PaletteEditHit::kGrid, 0},          {24 + 351, 95, PaletteEditHit::kGrid, 63},
        {24 + 22, 8 + 22, PaletteEditHit::kGrid, 17}, {23, 8, PaletteEditHit::kNothing, 0},
        {24 + 352, 8, PaletteEditHit::kNothing, 0}, {24, 7, PaletteEditHit::kNothing, 0},
        {24, 96, PaletteEditHit::kNothing, 0},      {24, 103, PaletteEditHit::kNothing, 0},
        {24 + 5 * 22, 104, PaletteEditHit::kBackgroundRow, 5},
        {24 + 15 * 22 + 21, 125, PaletteEditHit::kBackgroundRow, 15},
        {24, 126, PaletteEditHit::kSpriteRow, 0},   {24, 147, PaletteEditHit::kSpriteRow, 0},
        {24, 148, PaletteEditHit::kNothing, 0},
    };
    for (const Case& c : cases) {
        const PaletteEditHit hit = PaletteEditHitTest(c.x, c.y, 400);
        EXPECT_EQ(hit.area, c.area) << c.x << "," << c.y;
        // The index has no meaning where nothing was hit, so it is not compared there.
        if (c.area != PaletteEditHit::kNothing) {
            EXPECT_EQ(hit.index, c.index) << c.x << "," << c.y;
        }
    }
}

TEST(PaletteEdit, EditsChangeTheSelectedColourWithoutAnUndoStep) {
    PaletteEditModel m;
    m.Open(Ramp());
    m.LeftClickGrid(10);
    EXPECT_EQ(m.selected, 10);
    EXPECT_EQ(m.current, Color(10, 20, 30));
    // Neither SetComponent call keeps an undo copy, so the single Undo below takes back both
    // changes at once.
    m.SetComponent(kEditRed, 255);
    m.SetComponent(kEditBlue, 1);
    EXPECT_EQ(m.working[10], Color(255, 20, 1));
    EXPECT_EQ(PaletteEditModel::Component(m.current, kEditGreen), 20);
    // The undo step is the one the click took.
    m.Undo();
    EXPECT_EQ(m.working[10], Color(10, 20, 30));
}

TEST(PaletteEdit, RightClicksCopyOrSwap) {
    PaletteEditModel m;
    m.Open(Ramp());
    m.LeftClickGrid(3);
    // True copies the selected colour onto the clicked one; false, used further down, exchanges
    // the two.
    m.RightClickGrid(5, true);
    EXPECT_EQ(m.working[5], Color(3, 6, 9));
    EXPECT_EQ(m.working[3], Color(3, 6, 9));
    m.Open(Ramp());
    m.LeftClickGrid(3);
    m.RightClickGrid(5, false);
    EXPECT_EQ(m.working[5], Color(3, 6, 9));
    EXPECT_EQ(m.working[3], Color(5, 10, 15));
    // Swapping the selected colour with itself changes nothing.
    m.Open(Ramp());
    m.LeftClickGrid(7);
    m.RightClickGrid(7, false);
    EXPECT_EQ(m.working, Ramp());
    // The palette rows name colours by the game's palette bytes.
    m.LeftClickRow(0x21);
    EXPECT_EQ(m.selected, 0x21);
    EXPECT_EQ(m.current, Color(0x21, 0x42, 0x63));
    m.RightClickRow(0x05);
    EXPECT_EQ(m.working[5], Color(0x21, 0x42, 0x63));
    // A right click on a row copies even where the grid would swap.
    EXPECT_EQ(m.working[0x21], Color(0x21, 0x42, 0x63));
    m.Undo();
    EXPECT_EQ(m.working[5], Color(5, 10, 15));
    // A left click on a row is an undo step of its own.
    m.LeftClickGrid(3);
    m.RightClickGrid(5, true);
    // Without an undo step here, Undo would go back to before the right click and colour 5 would
    // be (5, 10, 15) again. It keeps its copied value, and only the red edit is taken back.
    m.LeftClickRow(0x21);
    m.SetComponent(kEditRed, 9);
    m.Undo();
    EXPECT_EQ(m.working[0x21], Color(0x21, 0x42, 0x63));
    EXPECT_EQ(m.working[5], Color(3, 6, 9));
}

TEST(PaletteEdit, UndoIsOneStepAndResetGoesBackToTheStart) {
    PaletteEditModel m;
    m.Open(Ramp());
    m.LeftClickGrid(1);
    m.RightClickGrid(2, true);
    // A loaded file replaces the palette after the undo step is kept.
    m.KeepUndo();
    EditPalette loaded = Ramp();
    loaded[0] = Color(200, 200, 200);
    m.working = loaded;
    m.Undo();
    EXPECT_EQ(m.working[0], Color(0, 0, 0));
    EXPECT_EQ(m.working[2], Color(1, 2, 3));
    m.Undo();  // a second undo does nothing more
    EXPECT_EQ(m.working[2], Color(1, 2, 3));
    m.working = loaded;
    // The kept copy still holds the changed colour 2. Since the Undo after this also gives the
    // starting palette, Reset must replace that copy too.
    m.Reset();
    EXPECT_EQ(m.working, Ramp());
    m.Undo();
    EXPECT_EQ(m.working, Ramp());
}

TEST(PaletteEdit, ASavedFileIs192BytesAndLoadsBackThroughTheRenderersReader) {
    PaletteEditModel m;
    m.Open(Ramp());
    // The last colour gets three different values, so a shortened file or exchanged components
    // would show up in the comparison.
    m.working[63] = Color(250, 128, 7);
    const auto bytes = m.FileBytes();
    // 64 colours at three bytes each; colour i starts at byte 3 * i.
    EXPECT_EQ(bytes.size(), 192u);
    EXPECT_EQ(bytes[3], 1);  // colour 1: red, green, blue
    EXPECT_EQ(bytes[4], 2);
    EXPECT_EQ(bytes[5], 3);
    const std::string path = TestTempDir() + "qx_palette_edit.pal";
    // Stops the test if the write fails, since the reader below needs the file.
    ASSERT_EQ(WriteFileAtomic(path, bytes.data(), bytes.size()), WriteResult::kOk);
    uint8_t read[kPaletteBytes];
    EXPECT_TRUE(ReadPaletteFile(path.c_str(), read));
    for (int i = 0; i < kPaletteColors; i++) {
        EXPECT_EQ(read[3 * i], m.working[size_t(i)].red) << i;
        EXPECT_EQ(read[3 * i + 1], m.working[size_t(i)].green) << i;
        EXPECT_EQ(read[3 * i + 2], m.working[size_t(i)].blue) << i;
    }
    std::remove(path.c_str());
}

}  // namespace
