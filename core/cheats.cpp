// The cheat list and the Game Genie codes: the list operations the cheat
// dialogs use, applying the list once per frame, and reading and patching
// Game Genie codes.

#include <string>

#include "base/file_util.h"
#include "core/memory_map.h"
#include "core/nes.h"

namespace {

// Game Genie files are a few lines long; anything far larger is not one.
constexpr size_t kMaxGenieFileBytes = 1 << 20;

}  // namespace

int NES::LoadGenieFile(const char* path) {
    std::string text;
    if (!path || !ReadWholeFile(path, text, kMaxGenieFileBytes)) return 0;
    genieCodes = ParseGenieCodes(text.data(), text.size());
    ApplyGenieCodes();
    return 1;
}

void NES::ApplyGenieCodes() {
    for (const GenieCode& g : genieCodes) {
        const uint16_t offset = g.address & 0x7FFF;
        uint8_t* page = MemoryMap::cpuPages[(offset >> 13) + 4];
        if (!page) continue;
        uint8_t& byte = page[offset & 0x1FFF];
        if (!(g.address & kGenieHasCompare) || byte == g.compare) byte = g.value;
    }
}

void NES::AppendCheat(const CheatCode& code) {
    cheats.push_back(code);
    cheatAdded = 1;
}

void NES::RemoveCheat(int index) {
    if (index < 0 || index >= CountCheats()) return;
    cheats.erase(cheats.begin() + index);
}

void NES::ClearCheats() { cheats.clear(); }

int NES::CopyCheat(int index, CheatCode& out) const {
    if (index < 0 || index >= CountCheats()) return 0;
    out = cheats[size_t(index)];
    return 1;
}

void NES::OverwriteCheat(int index, const CheatCode& code) {
    if (index < 0 || index >= CountCheats()) return;
    cheats[size_t(index)] = code;
}

int NES::CountCheats() const { return int(cheats.size()); }

int NES::EnableAllCheats(int enable, int skipLocked) {
    for (CheatCode& c : cheats) {
        if (skipLocked && (c.flags & kCheatLocked)) continue;
        if (enable) c.flags |= kCheatEnabled; else c.flags &= uint8_t(~kCheatEnabled);
    }
    return CountCheats();
}

int NES::IsCheatActive() const {
    if (!genieCodes.empty()) return 1;
    for (const CheatCode& c : cheats) {
        if (c.flags & kCheatEnabled) return 1;
    }
    return 0;
}

int NES::TakeCheatAdded() {
    const int added = cheatAdded;
    cheatAdded = 0;
    return added;
}

uint32_t NES::ReadCheatValue(int size, uint16_t address) {
    uint32_t value = 0;
    for (int i = 0; i <= (size & 3); i++)
        value |= uint32_t(ReadBus(uint16_t(address + i))) << (8 * i);
    return value;
}

void NES::WriteCheatValue(int size, uint16_t address, uint32_t value) {
    for (int i = 0; i <= (size & 3); i++)
        WriteBus(uint16_t(address + i), uint8_t(value >> (8 * i)));
}

void NES::ApplyCheats() {
    for (CheatCode& c : cheats) {
        if (!(c.flags & kCheatEnabled)) continue;
        switch (c.type) {
        case kCheatAlways:
            WriteCheatValue(c.size, c.address, c.data);
            break;
        case kCheatOnce:
            WriteCheatValue(c.size, c.address, c.data);
            // A frame run ahead is taken back, so it must leave the code for
            // the real frame to apply.
            if (!runningAhead) c.flags = 0;
            break;
        case kCheatGreater:
            if (ReadCheatValue(c.size, c.address) > c.data) WriteCheatValue(c.size, c.address, c.data);
            break;
        case kCheatLess:
            if (ReadCheatValue(c.size, c.address) < c.data) WriteCheatValue(c.size, c.address, c.data);
            break;
        default:
            break;
        }
    }
}
