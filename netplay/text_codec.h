// Text forms used on the directory link: hexadecimal and code-page recoding.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Two lower-case digits per byte, high nibble first.
std::string HexEncode(const std::string& bytes);
// Decodes text[begin, end) and appends the bytes to `out`; an odd count or a
// character outside 0-9, a-f, A-F fails.
bool HexDecode(const std::string& text, size_t begin, size_t end, std::string* out);

// Windows code pages used by the directory code.
constexpr uint32_t kCodePageAnsi = 0;     // CP_ACP
constexpr uint32_t kCodePageUtf8 = 65001;  // CP_UTF8
// Converts between code pages; returns the input unchanged when it is empty
// or cannot be converted (invalid UTF-8, for one). Builds other than Windows
// hold every text in UTF-8 and return it unchanged.
std::string RecodeText(const std::string& text, uint32_t sourceCodePage, uint32_t targetCodePage);
// The chat bridge's conversion: as RecodeText, but empty when the text
// cannot be converted. Other builds return it unchanged.
std::string ConvertCodePage(const std::string& text, uint32_t sourceCodePage,
                            uint32_t targetCodePage);
