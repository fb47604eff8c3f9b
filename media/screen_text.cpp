/*
 * Holds the overlay texts and turns the current message or chat into positioned lines for each
 * frame. Messages and chat share one buffer, time stamp and visible flag under textLock, so the
 * latest post replaces the earlier one, whichever kind it was. TakeMessageLines copies that state
 * under the lock, applies expiry, and wraps the chat text after releasing it.
 */
#include "media/screen_text.h"

#include <cstring>

#include "media/font6x6.h"

namespace {
// Needs max + 1 bytes at dest, since the terminator follows up to max characters; null gives an
// empty string.
void CopyCut(char* dest, const char* text, size_t max) {
    size_t n = 0;
    if (text) {
        while (n < max && text[n]) ++n;
        std::memcpy(dest, text, n);
    }
    dest[n] = '\0';
}
}  // namespace

std::string MessageLineNamingFile(const std::string& message, const std::string& fileName) {
    if (fileName.empty()) return message;
    std::string name = fileName;
    for (char& c : name)
        if (!FontDraws(static_cast<unsigned char>(c))) c = '?';
    const size_t kLeast = 12;
    const size_t used = message.size() + 1;
    // Comparing first keeps the unsigned subtraction from wrapping when the message fills the
    // line.
    size_t room = used < size_t(kMessageLineColumns) ? size_t(kMessageLineColumns) - used : 0;
    if (room < kLeast) room = kLeast;
    // The dots count towards the room: with room 12, a 20-character name keeps its last 9
    // characters.
    if (name.size() > room) name = "..." + name.substr(name.size() - (room - 3));
    return message + " " + name;
}

void ScreenText::SetInfoText(const char* text) { CopyCut(infoText, text, kInfoTextMax); }

void ScreenText::ShowMessage(const char* text, uint32_t now) {
    std::lock_guard<std::mutex> hold(textLock);
    messageVisible = (text && *text) ? 1 : 0;
    chatMode = 0;
    chatCursor = 0;
    CopyCut(messageText, text, kMessageMax);
    messageTime = now;
}

void ScreenText::SetChatText(const char* text, int cursor, uint32_t now) {
    std::lock_guard<std::mutex> hold(textLock);
    messageVisible = (text && *text) ? 1 : 0;
    chatCursor = cursor ? 1 : 0;
    chatMode = 1;
    CopyCut(messageText, text, kChatTextMax);
    messageTime = now;
}

void ScreenText::Reset(uint32_t now) {
    std::lock_guard<std::mutex> hold(textLock);
    messageVisible = 0;
    chatMode = 0;
    chatCursor = 0;
    messageText[0] = '\0';
    messageTime = now;
}

bool ScreenText::MessageVisible() {
    std::lock_guard<std::mutex> hold(textLock);
    return messageVisible != 0;
}

std::string ScreenText::LastText() {
    std::lock_guard<std::mutex> hold(textLock);
    return messageText;
}

void ScreenText::TakeMessageLines(uint32_t now, bool chatTyping, const TextLayout& layout,
                                  std::vector<OverlayLine>& lines) {
    lines.clear();
    std::string text;
    bool chat;
    bool blink;
    uint32_t age;
    {
        std::lock_guard<std::mutex> hold(textLock);
        age = now - messageTime;
        // The frame's time is read before this lock, so a message posted by
        // another thread in between can carry a later stamp: it is new, not
        // 49 days old (a difference past half the range counts as ahead).
        if (age > 0x7FFFFFFFu) age = 0;
        // Only the flag is cleared; the text stays for LastText.
        if (!chatTyping && age > kMessageShowMs) messageVisible = 0;
        blink = chatCursor && chatTyping;
        if (messageVisible) text = messageText;
        chat = chatMode != 0;
    }
    if (!chat) {
        if (!text.empty()) lines.push_back({layout.messageX, layout.messageBaseY, text});
        return;
    }
    // Added before wrapping so that the cursor takes part in the line breaks.
    if (blink) text += '_';
    std::vector<std::string> wrapped;
    WrapText(text.c_str(), wrapped);
    if (wrapped.empty()) return;
    // Overwriting the cursor with a blank, rather than removing it, keeps the wrapping the same in
    // both phases. At age 700, 700 / 500 is 1, so it is hidden.
    if (blink && (age / kCursorBlinkMs) % 2 == 1 && !wrapped.back().empty())
        wrapped.back().back() = ' ';
    // The last line sits on the base and earlier ones stack upwards: three lines with base 222 and
    // step 8 land at 206, 214 and 222.
    const int n = static_cast<int>(wrapped.size());
    for (int i = 0; i < n; ++i)
        lines.push_back({layout.messageX, layout.messageBaseY - (n - 1 - i) * layout.lineStep,
                         wrapped[i]});
}
