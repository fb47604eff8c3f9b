#pragma once
// The texts the renderer writes over the picture: the info text (frame
// rate), a short message that disappears after 1,500 ms, and chat text that
// is word-wrapped above the message position with an optional blinking
// cursor. Any thread may post a message or chat text; the emulation thread
// sets the info text and takes the lines to draw once per frame. Times are
// millisecond stamps of the system timer, handed in by the caller.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "media/font6x6.h"
#include "media/render_math.h"

constexpr int kInfoTextMax = 64;
constexpr int kMessageMax = 64;
constexpr int kChatTextMax = 201;
constexpr uint32_t kMessageShowMs = 1500;
constexpr uint32_t kCursorBlinkMs = 500;
// Characters of the message line that fit the 256-pixel picture: it starts
// 8 pixels in and keeps as much room at the right.
constexpr int kMessageLineColumns = (256 - 2 * 8) / kFontCell;

// The message line of a text about a file: the message as it stands, a
// blank, then the file's own name (no folder). A name too long for the rest
// of the line keeps its end behind "..." (at least its last 12 characters,
// should the message itself leave less room); characters the font lacks
// become '?'.
std::string MessageLineNamingFile(const std::string& message, const std::string& fileName);

struct OverlayLine {
    int x;
    int y;
    std::string text;
};

class ScreenText {
public:
    // Emulation thread only, no lock: none or empty clears.
    void SetInfoText(const char* text);
    const char* InfoText() const { return infoText; }

    // None or empty hides the message at once.
    void ShowMessage(const char* text, uint32_t now);
    void SetChatText(const char* text, int cursor, uint32_t now);
    // Hides the message and clears chat mode and cursor (surface creation).
    void Reset(uint32_t now);

    // The message or chat lines to draw this frame. A message expires once
    // more than 1,500 ms have passed while chatTyping is clear.
    void TakeMessageLines(uint32_t now, bool chatTyping, const TextLayout& layout,
                          std::vector<OverlayLine>& lines);

    bool MessageVisible();
    // The message or chat text last set, shown or already expired (for
    // tests that drive the program from outside).
    std::string LastText();

private:
    std::mutex textLock;
    char messageText[kChatTextMax + 2] = {};
    int messageVisible = 0;
    uint32_t messageTime = 0;
    uint8_t chatMode = 0;
    uint8_t chatCursor = 0;
    char infoText[kInfoTextMax + 1] = {};
};
