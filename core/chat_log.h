#pragma once
// Chat lines stored beside a movie, each dated with the movie frame at which
// it arrived, and shown again at the same frames on playback.
//
// File: the movie's path with ".chat" appended; the text line
// "Quenatrix-T chat 1", then one "frame<TAB>text" line per entry.

#include <cstdint>
#include <string>
#include <vector>

class ChatLog {
public:
    struct Line {
        int32_t frame;
        std::string text;
    };

    static constexpr char kHeader[] = "Quenatrix-T chat 1\n";
    // Appended to the movie's path.
    static constexpr char kExtension[] = ".chat";
    // Characters of a line's text examined (control characters dropped).
    static constexpr int kMaxTextInput = 200;

    // Empties the log and names its file after the movie; a new log has its
    // changed flag set (so that saving replaces an older file), an existing
    // one is read from the file.
    void Open(const std::string& moviePath, bool isNew);
    // Names the file after another movie (one kept under a new name); the
    // next Save writes it there.
    void MoveTo(const std::string& moviePath);
    // Appends a line unless its frame is before the last line's or its text
    // has nothing but control characters.
    void AddLine(int32_t frame, const char* text);
    // Removes the lines dated at or after the frame.
    void TruncateFrom(int32_t frame);
    // The next line dated exactly at the frame, or null; lines dated before
    // it are passed over. Call until null for all lines of a frame.
    const char* NextLineAt(int32_t frame);
    void Rewind() { cursor = 0; }
    // Writes the file whole, then replaces the old one; deletes it when no
    // line is left. Nothing to do when nothing changed. False on failure.
    bool Save();

    std::string path;
    std::vector<Line> lines;
    size_t cursor = 0;
    uint8_t changed = 0;

private:
    void Read();
};
