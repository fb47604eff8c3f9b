#pragma once
// What the light guns, the paddle and the tablet need of the renderer: its
// cursor flags, the aim point from recorded or network input, and the
// brightness under the aim. The renderer implements ZapperLink and installs
// itself with SetZapperLink while it exists; until then (headless tools,
// tests) the null link answers as a renderer without a picture would.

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
};

class NullZapperLink final : public ZapperLink {
public:
    void SetZapperMode(int, int) override {}
    void SetZapperCursor(int) override {}
    void SetZapperAim(int, int) override {}
    int GetZapperBrightness() override { return 0; }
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
