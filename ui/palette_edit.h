#pragma once
// The palette editor's model: the edited 64-colour palette with one undo
// step and the palette it started from, the selected colour, the reading of
// the red, green and blue fields, the mouse rules of its colour grid and
// palette rows, and the ".pal" file it saves (64 x red, green, blue). The
// dialog (ui/palette_edit_win.cpp) applies the palette to the renderer after
// every change.

#include <array>
#include <cstdint>
#include <string>

#include "media/palette.h"

// A colour as the renderer's tables hold it: blue, green, red, 0.
struct EditColor {
    uint8_t blue = 0, green = 0, red = 0, zero = 0;
    bool operator==(const EditColor& o) const {
        return blue == o.blue && green == o.green && red == o.red && zero == o.zero;
    }
};
using EditPalette = std::array<EditColor, kPaletteColors>;

enum EditComponent : int { kEditRed = 0, kEditGreen = 1, kEditBlue = 2 };

// What a click hits, with x and y in the client area.
struct PaletteEditHit {
    enum Area { kNothing, kGrid, kBackgroundRow, kSpriteRow } area = kNothing;
    int index = 0;  // grid: colour 0-63; rows: the palette byte's position 0-15
};

namespace PaletteEditLayout {
constexpr int kCell = 22;
constexpr int kWidth = 16 * kCell;  // 352
constexpr int kGridTop = 8;
constexpr int kGridBottom = 95;  // the grid's last row of pixels
constexpr int kRowsTop = 104;
constexpr int kRowsBottom = 147;
// The part of the client area the timer repaints.
constexpr int kPaintedHeight = 148;
// The grid and rows are centred: their left edge.
inline int Left(int clientWidth) { return (clientWidth - kWidth) / 2; }
}  // namespace PaletteEditLayout

PaletteEditHit PaletteEditHitTest(int x, int y, int clientWidth);

// The text of a colour field read as the dialog reads it (at most 14
// characters, the leading decimal number): the value 0-255, and whether the
// field must show `corrected` instead (empty text and values outside 0-255).
struct ComponentText {
    int value = 0;
    bool correct = false;
    std::string corrected;
};
ComponentText ReadComponentText(const std::string& text);

class PaletteEditModel {
  public:
    EditPalette working{};
    EditPalette undoCopy{};
    EditPalette startCopy{};
    int selected = 0;
    EditColor current;

    // The palette the dialog opens with.
    void Open(const EditPalette& palette);
    // current = working[selected], as every action ends.
    void TakeCurrent() { current = working[size_t(selected)]; }
    // An edit of a field: current and working[selected] change; no undo step.
    void SetComponent(EditComponent component, int value);
    static int Component(const EditColor& color, EditComponent component);

    void Undo();
    // Back to the palette the dialog opened with; undo then changes nothing.
    void Reset();
    // Before a palette file replaces the working palette.
    void KeepUndo() { undoCopy = working; }

    // A click on the grid: the left button selects the colour, the right one
    // copies the selected colour onto it (copy mode) or swaps the two.
    void LeftClickGrid(int index);
    void RightClickGrid(int index, bool copyMode);
    // A click on a palette row on the position of palette byte p (0-63):
    // the same as on that colour in the grid, the right button always copying.
    void LeftClickRow(int p) { LeftClickGrid(p); }
    void RightClickRow(int p) { RightClickGrid(p, true); }

    // The ".pal" file of the working palette.
    std::array<uint8_t, kPaletteBytes> FileBytes() const;
};
