#pragma once
// What the light guns, the paddle, the tablet, the screen-watching robot and
// the screenshots need of the renderer: its cursor flags, the aim point from
// recorded or network input, the brightness under the aim and the current
// colours. The renderer implements ZapperLink and installs itself with
// SetZapperLink while it exists; until then (headless tools, tests) the null
// link answers as a renderer without a picture would, in the built-in
// colours.

#include <cstdint>

// 128 entries of blue, green, red, 0: the 64 colours, then their monochrome
// forms (media/palette.cpp).
constexpr int kCurrentPaletteEntries = 128;
void BuiltInCurrentPalette(uint8_t quads[kCurrentPaletteEntries][4]);

class ZapperLink {
public:
    virtual ~ZapperLink() = default;
    // mode: a pointing controller is connected; cursor: draw the aim cursor.
    virtual void SetZapperMode(int mode, int cursor) = 0;
    virtual void SetZapperCursor(int cursor) = 0;
    // Aim point given from recorded or network input; -1 for none.
    virtual void SetZapperAim(int x, int y) = 0;
    // Brightness 0-255 of the picture under the aim.
    virtual int GetZapperBrightness() = 0;
    // The colours the picture is shown in (no emphasis).
    virtual void CopyCurrentPalette(uint8_t quads[kCurrentPaletteEntries][4]) = 0;
};

class NullZapperLink final : public ZapperLink {
public:
    void SetZapperMode(int, int) override {}
    void SetZapperCursor(int) override {}
    void SetZapperAim(int, int) override {}
    int GetZapperBrightness() override { return 0; }
    void CopyCurrentPalette(uint8_t quads[kCurrentPaletteEntries][4]) override {
        BuiltInCurrentPalette(quads);
    }
};

namespace zapper_link_detail {
inline ZapperLink* Null() {
    static NullZapperLink null;
    return &null;
}
inline ZapperLink*& Slot() {
    static ZapperLink* current = Null();
    return current;
}
}  // namespace zapper_link_detail

inline ZapperLink& GetZapperLink() { return *zapper_link_detail::Slot(); }
inline void SetZapperLink(ZapperLink* link) {
    zapper_link_detail::Slot() = link ? link : zapper_link_detail::Null();
}
