/*
 * Turns bytes into hexadecimal text and back, one nibble per digit; the decoder relies on a digit
 * lookup that gives -1 for other characters.
 */
#include "netplay/text_codec.h"

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string HexEncode(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

bool HexDecode(const std::string& text, size_t begin, size_t end, std::string* out) {
    if (begin > end || end > text.size() || (end - begin) % 2 != 0) return false;
    for (size_t i = begin; i < end; i += 2) {
        const int high = HexValue(text[i]);
        const int low = HexValue(text[i + 1]);
        // Bytes are appended as they are decoded, so after a bad digit out keeps those before it:
        // "41zz" leaves "A" and returns false.
        if (high < 0 || low < 0) return false;
        out->push_back(char(high * 16 + low));
    }
    return true;
}
