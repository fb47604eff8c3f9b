#pragma once
// What the tape recorder needs of the renderer: its on-screen message. The
// emulation thread installs a link while it runs; until then (headless
// tools, tests) the null link shows nothing.

class TapeLink {
public:
    virtual ~TapeLink() = default;
    virtual void ShowMessage(const char* text) = 0;
};

class NullTapeLink final : public TapeLink {
public:
    void ShowMessage(const char*) override {}
};

namespace tape_link_detail {
inline TapeLink* Null() {
    static NullTapeLink null;
    return &null;
}
inline TapeLink*& Slot() {
    static TapeLink* current = Null();
    return current;
}
}  // namespace tape_link_detail

inline TapeLink& GetTapeLink() { return *tape_link_detail::Slot(); }
inline void SetTapeLink(TapeLink* link) { tape_link_detail::Slot() = link ? link : tape_link_detail::Null(); }
