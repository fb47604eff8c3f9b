// libFuzzer target over the Game Genie code-file reader and the code decoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/cheat_code.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    for (const GenieCode& g : ParseGenieCodes(text, size)) {
        if (!(g.address & kGenieHasCompare) && g.compare != 0) std::abort();
    }
    GenieCode g;
    DecodeGenieCode(text, size < 8 ? size : 8, &g);
    return 0;
}
