// Applying the cheat list and the Game Genie codes.

#include "core/memory_map.h"
#include "core/nes.h"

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
        if (!(c.flags & 0x01)) continue;
        switch (c.type) {
        case 0:
            WriteCheatValue(c.size, c.address, c.data);
            break;
        case 1:
            WriteCheatValue(c.size, c.address, c.data);
            c.flags = 0;
            break;
        case 2:
            if (ReadCheatValue(c.size, c.address) > c.data) WriteCheatValue(c.size, c.address, c.data);
            break;
        case 3:
            if (ReadCheatValue(c.size, c.address) < c.data) WriteCheatValue(c.size, c.address, c.data);
            break;
        default:
            break;
        }
    }
}

void NES::ApplyGenieCodes() {
    for (const GenieCode& g : genieCodes) {
        const uint16_t offset = g.address & 0x7FFF;
        uint8_t* page = MemoryMap::cpuPages[(offset >> 13) + 4];
        if (!page) continue;
        uint8_t& byte = page[offset & 0x1FFF];
        if (!(g.address & 0x8000) || byte == g.compare) byte = g.value;
    }
}
