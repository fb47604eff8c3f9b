// libFuzzer target over the cheat-file reader and the typed-code reader:
// every code read from a file writes back to a line that reads as the same
// code.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/cheat_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const CheatFileContents contents = ParseCheatFile(text, size);
    for (const CheatCode& code : contents.codes) {
        CheatCode again;
        if (ParseCheatFileLine(CheatFileLine(code), &again) != CheatLineError::kNone)
            __builtin_trap();
        if (again.flags != code.flags || again.address != code.address || again.type != code.type ||
            again.size != code.size || again.data != code.data || again.comment != code.comment)
            __builtin_trap();
        if (code.flags > 3 || code.type > 3 || code.size > 3 || code.comment.size() > kMaxCheatComment)
            __builtin_trap();
    }
    for (const CheatFileLineRefused& r : contents.refused)
        if (r.lineNumber < 1 || r.error == CheatLineError::kNone) __builtin_trap();
    CheatCode typed;
    ParseTypedCheatCode(std::string(text, size), "comment", &typed);
    ReadUnsigned32(std::string(text, size), size % 2 ? 10 : 16);
    return 0;
}
