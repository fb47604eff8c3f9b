/*
 * Keeps chat lines in frame order in memory and carries them to and from a text file beside the
 * movie. Open names the file and reads an existing one through AddLine, so stored lines pass the
 * same checks as new ones. Playback walks a cursor forward through NextLineAt, and going back
 * needs Rewind first. Save does work only when the changed flag is set.
 */
#include "core/chat_log.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/file_util.h"
#include "base/paths.h"

constexpr char ChatLog::kHeader[];
constexpr char ChatLog::kExtension[];

void ChatLog::Open(const std::string& moviePath, bool isNew) {
    path = moviePath + kExtension;
    lines.clear();
    cursor = 0;
    changed = isNew ? 1 : 0;
    if (!isNew) {
        Read();
        // Read adds its lines through AddLine, which sets the flag; it is cleared because memory
        // now matches the file.
        changed = 0;
    }
}

void ChatLog::MoveTo(const std::string& moviePath) {
    path = moviePath + kExtension;
    changed = 1;
}

void ChatLog::AddLine(int32_t frame, const char* text) {
    if (!text) return;
    // Equal frames are allowed, earlier ones refused. TruncateFrom, which removes from the end,
    // and the forward-only cursor both depend on this order.
    if (!lines.empty() && frame < lines.back().frame) return;
    std::string clean;
    for (int i = 0; i < kMaxTextInput && text[i]; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Dropping control characters keeps a line break in the text from splitting the entry in
        // the file. Bytes of 128 and above are kept, and dropped ones still count towards the
        // limit.
        if (c < 32 || c == 127) continue;
        clean += static_cast<char>(c);
    }
    if (clean.empty()) return;
    lines.push_back({frame, clean});
    changed = 1;
}

void ChatLog::TruncateFrom(int32_t frame) {
    bool removed = false;
    while (!lines.empty() && lines.back().frame >= frame) {
        lines.pop_back();
        removed = true;
    }
    // The cursor may have stood past the new end; pulled back, it will meet lines added later.
    if (cursor > lines.size()) cursor = lines.size();
    if (removed) changed = 1;
}

const char* ChatLog::NextLineAt(int32_t frame) {
    while (cursor < lines.size() && lines[cursor].frame < frame) cursor++;
    // The pointer refers to the stored text, so it is good only until the lines change.
    if (cursor < lines.size() && lines[cursor].frame == frame) return lines[cursor++].text.c_str();
    return nullptr;
}

void ChatLog::Read() {
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return;
    // Lines of up to 223 characters.
    char buf[224];
    // The header line may end in a carriage return too, as the others may.
    const bool header = std::fgets(buf, sizeof buf, fp) &&
                        (std::strcmp(buf, kHeader) == 0 ||
                         std::strcmp(buf, "Quenatrix-T chat 1\r\n") == 0);
    if (!header) {
        std::fclose(fp);
        return;
    }
    while (std::fgets(buf, sizeof buf, fp)) {
        char* end = std::strchr(buf, '\n');
        if (!end) break;  // a line too long or without its end stops the reading
        *end = '\0';
        // The end > buf test keeps an empty line from reading the byte before the buffer.
        if (end > buf && end[-1] == '\r') end[-1] = '\0';
        char* after = nullptr;
        errno = 0;
        const long frame = std::strtol(buf, &after, 10);
        // A line without a number, a tab after it or a frame within int32_t is skipped, and
        // reading goes on.
        if (after == buf || *after != '\t' || errno == ERANGE || frame < 0 || frame > INT32_MAX)
            continue;
        AddLine(static_cast<int32_t>(frame), after + 1);
    }
    std::fclose(fp);
}

bool ChatLog::Save() {
    if (!changed) return true;
    if (path.empty()) return false;
    if (lines.empty()) {
        if (std::remove(path.c_str()) == 0) return true;
        // Removal also fails when no file exists, so opening it tells that case from a file that
        // could not be deleted.
        FILE* fp = std::fopen(path.c_str(), "rb");
        if (fp) std::fclose(fp);
        return fp == nullptr;  // deleted or never there
    }
    std::string text = kHeader;
    // Enough for any frame: at most 11 characters, a tab and the ending zero.
    char number[16];
    for (const Line& line : lines) {
        std::snprintf(number, sizeof number, "%ld\t", static_cast<long>(line.frame));
        text += number;
        text += line.text;
        text += '\n';
    }
    if (path.size() > kMaxPathChars) return false;
    return WriteFileViaTemp(path, text.data(), text.size(), "qmv") == WriteResult::kOk;
}
