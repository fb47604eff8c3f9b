#include <windows.h>

#include <climits>

#include "netplay/text_codec.h"

std::string RecodeText(const std::string& text, uint32_t sourceCodePage, uint32_t targetCodePage) {
    if (text.empty()) return text;
    // The conversion calls count in int: for a longer text they are given 0,
    // fail, and the text is returned as it is.
    const int size = text.size() <= size_t(INT_MAX) ? int(text.size()) : 0;
    const DWORD flags = sourceCodePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    const int wide = MultiByteToWideChar(sourceCodePage, flags, text.data(), size,
                                         nullptr, 0);
    if (wide <= 0) return text;
    std::wstring middle(size_t(wide), L'\0');
    if (MultiByteToWideChar(sourceCodePage, flags, text.data(), size, &middle[0],
                            wide) != wide)
        return text;
    const int narrow = WideCharToMultiByte(targetCodePage, 0, middle.data(), wide, nullptr, 0,
                                           nullptr, nullptr);
    if (narrow <= 0) return text;
    std::string out(size_t(narrow), '\0');
    if (WideCharToMultiByte(targetCodePage, 0, middle.data(), wide, &out[0], narrow, nullptr,
                            nullptr) != narrow)
        return text;
    return out;
}
