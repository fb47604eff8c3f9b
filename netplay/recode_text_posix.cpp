// Builds other than Windows hold every text in UTF-8 already.
#include "netplay/text_codec.h"

std::string RecodeText(const std::string& text, uint32_t, uint32_t) { return text; }

std::string ConvertCodePage(const std::string& text, uint32_t, uint32_t) { return text; }
