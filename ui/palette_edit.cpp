/*
 * Keeps the editing state behind the dialog and does its calculations without any window calls. A
 * click passes through PaletteEditHitTest to an index and then to a click method, which saves the
 * undo step before it changes anything; field text passes through ReadComponentText to
 * SetComponent. The working palette and the copy of its selected entry must agree, so methods that
 * replace, move or reselect colours finish by taking that entry again.
 */
#include "ui/palette_edit.h"

#include <utility>

using namespace PaletteEditLayout;

namespace {

constexpr size_t kFieldChars = 14;

uint8_t& ComponentOf(EditColor& color, EditComponent component) {
    switch (component) {
        case kEditRed:
            return color.red;
        case kEditGreen:
            return color.green;
        case kEditBlue:
            break;
    }
    // Blue is returned after the switch, so a reference comes back for any component value.
    return color.blue;
}

}  // namespace

PaletteEditHit PaletteEditHitTest(int x, int y, int clientWidth) {
    PaletteEditHit hit;
    const int column = x - Left(clientWidth);
    if (column < 0 || column >= kWidth) return hit;
    if (y >= kGridTop && y <= kGridBottom) {
        hit.area = PaletteEditHit::kGrid;
        // Integer division finds the cell: y = 30 and column = 25 give 16 * 1 + 1 = 17.
        hit.index = 16 * ((y - kGridTop) / kCell) + column / kCell;
    } else if (y >= kRowsTop && y <= kRowsBottom) {
        hit.area = (y - kRowsTop) / kCell == 0 ? PaletteEditHit::kBackgroundRow : PaletteEditHit::kSpriteRow;
        hit.index = column / kCell;
    }
    return hit;
}

ComponentText ReadComponentText(const std::string& full) {
    const std::string text = full.substr(0, kFieldChars);
    ComponentText out;
    if (text.empty()) {
        out.correct = true;
        out.corrected = "0";
        return out;
    }
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) i++;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++) {
        value = value * 10 + (text[i] - '0');
        if (value > 100000) value = 100000;  // far enough past 255 to stay there
    }
    if (negative) value = -value;
    if (value < 0) {
        out.correct = true;
        out.corrected = "0";
    } else if (value > 255) {
        out.value = 255;
        out.correct = true;
        out.corrected = "255";
    } else {
        // Text without digits, such as "abc", also ends here with 0 and stays in the field
        // uncorrected.
        out.value = int(value);
    }
    return out;
}

void PaletteEditModel::Open(const EditPalette& palette) {
    working = palette;
    undoCopy = palette;
    startCopy = palette;
    selected = 0;
    TakeCurrent();
}

int PaletteEditModel::Component(const EditColor& color, EditComponent component) {
    EditColor copy = color;
    return ComponentOf(copy, component);
}

void PaletteEditModel::SetComponent(EditComponent component, int value) {
    // The cast keeps only the low eight bits, so value must already be 0-255, as ReadComponentText
    // delivers it.
    ComponentOf(current, component) = uint8_t(value);
    working[size_t(selected)] = current;
}

void PaletteEditModel::Undo() {
    // undoCopy stays as it is, so a second undo in a row changes nothing; the selection is not
    // restored.
    working = undoCopy;
    TakeCurrent();
}

void PaletteEditModel::Reset() {
    working = startCopy;
    undoCopy = startCopy;
    TakeCurrent();
}

void PaletteEditModel::LeftClickGrid(int index) {
    // Selecting also starts a new undo step, so Undo takes back together the field edits made
    // after it.
    undoCopy = working;
    selected = index & 0x3F;
    TakeCurrent();
}

void PaletteEditModel::RightClickGrid(int index, bool copyMode) {
    undoCopy = working;
    EditColor& target = working[size_t(index & 0x3F)];
    EditColor& source = working[size_t(selected)];
    if (copyMode)
        target = source;
    else
        std::swap(target, source);
    // A swap changes the selected entry itself, so current has to be read again.
    TakeCurrent();
}

std::array<uint8_t, kPaletteBytes> PaletteEditModel::FileBytes() const {
    std::array<uint8_t, kPaletteBytes> bytes{};
    for (int i = 0; i < kPaletteColors; i++) {
        bytes[size_t(3 * i)] = working[size_t(i)].red;
        bytes[size_t(3 * i + 1)] = working[size_t(i)].green;
        bytes[size_t(3 * i + 2)] = working[size_t(i)].blue;
    }
    return bytes;
}
