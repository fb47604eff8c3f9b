#pragma once
// What the movies need of the program around the machine: the on-screen
// message and chat line, the netplay chat display, and the main window's
// chat-lines-ready notice. The emulation thread installs a link for the
// machine it runs (SetMovieLink) while it runs; until then (headless tools,
// tests, a converter's machine) the null link does nothing.

class MovieLink {
public:
    virtual ~MovieLink() = default;
    virtual void ShowMessage(const char* text) = 0;
    // The chat line shown over the picture (no typing cursor).
    virtual void SetChatText(const char* text) = 0;
    // The lines of the netplay chat window.
    virtual void PushChatDisplayLine(const char* text) = 0;
    virtual void ClearChatDisplay() = 0;
    // A movie started recording or appending, or a playback that was not
    // read-only stopped: the chat window reads the lines again.
    virtual void ChatLinesReady() = 0;
};

class NullMovieLink final : public MovieLink {
public:
    void ShowMessage(const char*) override {}
    void SetChatText(const char*) override {}
    void PushChatDisplayLine(const char*) override {}
    void ClearChatDisplay() override {}
    void ChatLinesReady() override {}
};

namespace movie_link_detail {
inline MovieLink* Null() {
    static NullMovieLink null;
    return &null;
}
inline MovieLink*& Slot() {
    static MovieLink* current = Null();
    return current;
}
}  // namespace movie_link_detail

inline MovieLink& GetMovieLink() { return *movie_link_detail::Slot(); }
inline void SetMovieLink(MovieLink* link) {
    movie_link_detail::Slot() = link ? link : movie_link_detail::Null();
}
