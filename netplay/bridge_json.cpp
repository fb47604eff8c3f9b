/*
 * Builds the JSON object of an outgoing message and reads an array of incoming ones by recursive
 * descent. The reader moves one cursor, p_, through NUL-terminated text: ReadMessages calls
 * ReadObject for each element, which takes the known keys with ReadString and passes the rest to
 * SkipValue. SkipValue in turn uses ReadObject without a message for nested objects. A failed read
 * does not put the cursor back, so it ends the whole parse.
 */
#include "netplay/bridge_json.h"

#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsHighSurrogate(uint16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(uint16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::string JsonQuote(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char ch : text) {
        // Where char is signed, bytes from 0x80 up would be negative and be taken for control
        // characters below. As unsigned values they are copied unchanged, so UTF-8 text stays as
        // it is.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            // The byte 0x0A, for example, becomes a backslash followed by u000a.
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    out += '"';
    return out;
}

std::string BridgeMessageBody(const std::string& gateway, const std::string& username,
                              const std::string& text, const std::string& userid) {
    return "{\"gateway\":" + JsonQuote(gateway) + ",\"username\":" + JsonQuote(username) +
           ",\"text\":" + JsonQuote(text) + ",\"userid\":" + JsonQuote(userid) + "}";
}

bool AppendUtf16AsUtf8(uint16_t first, uint16_t second, bool pair, std::string* out) {
    uint32_t code;
    if (pair) {
        if (!IsHighSurrogate(first) || !IsLowSurrogate(second)) return false;
        // Each half carries 10 bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        code = 0x10000 + ((uint32_t(first) - 0xD800) << 10) + (uint32_t(second) - 0xDC00);
    } else {
        // Half a pair on its own is no character and has no valid UTF-8 form.
        if (IsHighSurrogate(first) || IsLowSurrogate(first)) return false;
        code = first;
    }
    // The size of the code picks one to four bytes: 0xE9 becomes C3 A9, 0x20AC becomes E2 82 AC
    // and 0x1F600 becomes F0 9F 98 80.
    if (code < 0x80) {
        *out += char(code);
    } else if (code < 0x800) {
        *out += char(0xC0 | (code >> 6));
        *out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out += char(0xE0 | (code >> 12));
        *out += char(0x80 | ((code >> 6) & 0x3F));
        *out += char(0x80 | (code & 0x3F));
    } else {
        *out += char(0xF0 | (code >> 18));
        *out += char(0x80 | ((code >> 12) & 0x3F));
        *out += char(0x80 | ((code >> 6) & 0x3F));
        *out += char(0x80 | (code & 0x3F));
    }
    return true;
}

void JsonReader::SkipBlanks() {
    while (IsBlank(*p_)) p_++;
}

// A mismatch consumes nothing but blanks, so callers can try one character and then another, such
// as the closing bracket and then the comma.
bool JsonReader::Expect(char c) {
    SkipBlanks();
    if (*p_ != c) return false;
    // The terminator is never stepped over: the cursor stays inside the text.
    if (c != '\0') p_++;
    return true;
}

bool JsonReader::ReadHex4(uint16_t* unit) {
    uint16_t value = 0;
    for (int i = 0; i < 4; i++) {
        const int d = HexDigit(p_[0]);
        // The terminator is no hex digit either, so a text cut off within the four digits ends
        // here.
        if (d < 0) return false;
        value = uint16_t(value << 4 | d);
        p_++;
    }
    *unit = value;
    return true;
}

bool JsonReader::ReadString(std::string* out) {
    if (!Expect('"')) return false;
    // When a key occurs twice in an object, the later value replaces the earlier one.
    out->clear();
    for (;;) {
        const char c = *p_;
        if (c == '\0') return false;
        p_++;
        if (c == '"') return true;
        if (static_cast<unsigned char>(c) < 0x20) return false;
        if (c != '\\') {
            *out += c;
            continue;
        }
        const char e = *p_;
        // Returns before the step, as a backslash at the very end would otherwise carry the cursor
        // past the terminator.
        if (e == '\0') return false;
        p_++;
        switch (e) {
            case '"': *out += '"'; break;
            case '/': *out += '/'; break;
            case '\\': *out += '\\'; break;
            case 'b': *out += '\b'; break;
            case 'f': *out += '\f'; break;
            case 'n': *out += '\n'; break;
            case 'r': *out += '\r'; break;
            case 't': *out += '\t'; break;
            case 'u': {
                uint16_t first = 0, second = 0;
                if (!ReadHex4(&first)) return false;
                const bool pair = IsHighSurrogate(first);
                if (pair) {
                    // The second character is looked at only when the first is a backslash, so the
                    // test cannot read beyond the terminator.
                    if (p_[0] != '\\' || p_[1] != 'u') return false;
                    p_ += 2;
                    if (!ReadHex4(&second)) return false;
                }
                if (!AppendUtf16AsUtf8(first, second, pair, out)) return false;
                break;
            }
            default:
                return false;
        }
    }
}

// Takes any run of characters up to a delimiter without checking that it is a number or a literal.
// An empty run fails, which rejects a missing value as in [1,].
bool JsonReader::SkipScalar() {
    const char* start = p_;
    while (*p_ != '\0' && *p_ != ',' && *p_ != ']' && *p_ != '}' && !IsBlank(*p_)) p_++;
    return p_ != start;
}

bool JsonReader::SkipValue(int depth) {
    // Bounds the recursion, so deeply nested input cannot exhaust the stack. The values of a
    // message start at 15: for [[1]] the arrays use 15 and 14 and the number 13.
    if (depth <= 0) return false;
    SkipBlanks();
    if (*p_ == '{') return ReadObject(nullptr, depth);
    if (*p_ == '[') {
        p_++;
        if (Expect(']')) return true;
        for (;;) {
            if (!SkipValue(depth - 1)) return false;
            if (Expect(']')) return true;
            if (!Expect(',')) return false;
        }
    }
    if (*p_ == '"') {
        std::string scratch;
        // A skipped string is still fully read, so a bad escape in it fails the parse.
        return ReadString(&scratch);
    }
    return SkipScalar();
}

bool JsonReader::ReadObject(BridgeMessage* message, int depth) {
    if (!Expect('{')) return false;
    if (Expect('}')) return true;
    std::string key;
    for (;;) {
        if (!ReadString(&key)) return false;
        if (!Expect(':')) return false;
        std::string* field = nullptr;
        if (message != nullptr) {
            if (key == "gateway") field = &message->gateway;
            else if (key == "username") field = &message->username;
            else if (key == "text") field = &message->text;
            else if (key == "event") field = &message->event;
            else if (key == "userid") field = &message->userid;
        }
        // A known key must hold a string; a number or null there fails the parse. Without a
        // message no key is known and all values are skipped.
        if (field != nullptr) {
            if (!ReadString(field)) return false;
        } else if (!SkipValue(depth - 1)) {
            return false;
        }
        if (Expect('}')) return true;
        if (!Expect(',')) return false;
    }
}

bool JsonReader::ReadMessages(std::vector<BridgeMessage>* out) {
    if (!Expect('[')) return false;
    if (!Expect(']')) {
        for (;;) {
            // A new message for each element, so a key that is absent does not inherit the
            // previous element's value.
            BridgeMessage message;
            if (!ReadObject(&message, 16)) return false;
            // Messages stored before a later error stay in the vector, even though the result is
            // then false.
            out->push_back(std::move(message));
            if (Expect(']')) break;
            if (!Expect(',')) return false;
        }
    }
    // Only blanks may follow the closing bracket.
    return Expect('\0');
}
