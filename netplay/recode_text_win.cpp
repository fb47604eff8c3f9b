/*
 * Converts text from one code page to another by way of UTF-16. Both public functions go through
 * Convert and differ in what a failure gives: RecodeText returns its input unchanged,
 * ConvertCodePage an empty string.
 */
#include <windows.h>

#include <climits>

#include "netplay/text_codec.h"

namespace {

// Through UTF-16, each call first asked for the size; false when a step
// gives nothing.
bool Convert(const std::string& text, UINT sourceCodePage, DWORD sourceFlags,
             UINT targetCodePage, std::string* out) {
    // The conversion calls count in int: a longer text is given 0 and fails.
    const int size = text.size() <= size_t(INT_MAX) ? int(text.size()) : 0;
    // The explicit length keeps a terminating zero out of the count, so `wide` is exactly the
    // text's UTF-16 units.
    const int wide = MultiByteToWideChar(sourceCodePage, sourceFlags, text.data(), size,
                                         nullptr, 0);
    if (wide <= 0) return false;
    std::wstring middle(size_t(wide), L'\0');
    if (MultiByteToWideChar(sourceCodePage, sourceFlags, text.data(), size, &middle[0],
                            wide) != wide)
        return false;
    const int narrow = WideCharToMultiByte(targetCodePage, 0, middle.data(), wide, nullptr, 0,
                                           nullptr, nullptr);
    if (narrow <= 0) return false;
    out->assign(size_t(narrow), '\0');
    return WideCharToMultiByte(targetCodePage, 0, middle.data(), wide, &(*out)[0], narrow,
                               nullptr, nullptr) == narrow;
}

}  // namespace

std::string RecodeText(const std::string& text, uint32_t sourceCodePage, uint32_t targetCodePage) {
    if (text.empty()) return text;
    // Malformed UTF-8 then fails the conversion, and the caller gets the original bytes back
    // instead of a text with replaced characters.
    const DWORD flags = sourceCodePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    std::string out;
    return Convert(text, sourceCodePage, flags, targetCodePage, &out) ? out : text;
}

std::string ConvertCodePage(const std::string& text, uint32_t sourceCodePage,
                            uint32_t targetCodePage) {
    std::string out;
    // Convert may have resized `out` before failing, so a fresh empty string is returned.
    if (text.empty() || !Convert(text, sourceCodePage, 0, targetCodePage, &out)) return {};
    return out;
}
