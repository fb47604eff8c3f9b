// libFuzzer target over the ROM catalogue's cache reader: "rom-list.cache"
// lies in the program folder and may be damaged or foreign. Whatever it
// holds, the records read keep the limits the scan relies on.
#include <cstdint>
#include <cstdlib>

#include "netplay/rom_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The version is the one in the input, so the fuzzer needs no guess.
    const uint32_t version = size >= 12 ? uint32_t(data[8]) | uint32_t(data[9]) << 8 |
                                              uint32_t(data[10]) << 16 | uint32_t(data[11]) << 24
                                        : 0;
    RomListMap map;
    ParseRomListCache(data, size, version, map);
    if (map.size() > kMaxRomListRecords) std::abort();
    for (const auto& item : map) {
        const RomListRecord& r = item.second;
        if (item.first != r.path || r.path.empty() || r.path.size() > 259 || r.title.empty() ||
            r.title.size() > 120 || r.path.find('\0') != std::string::npos ||
            r.title.find('\0') != std::string::npos)
            std::abort();
    }
    return 0;
}
