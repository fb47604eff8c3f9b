// The VS System DIP-switch tables: for each VS System game, its eight DIP
// switches as named settings with options, and the default switch byte.
#pragma once
#include <cstdint>

// A table is a list of records. A setting is a header record {setting name,
// mask << 8 | default bits}, then one record per option {option text, switch
// bits}, then {nullptr, 0xFF}. The table ends with {nullptr, 0}.
struct VsDipEntry {
  const char* text;
  uint16_t value;
};

struct VsDipTable {
  int number;  // 0 for every game without a table of its own
  const VsDipEntry* entries;
};

// The table of the game with this game CRC (table 0 for any other CRC).
const VsDipTable* GetVsDipTable(uint32_t gameCrc);
// Its default switch byte: the default bits of every setting.
uint8_t GetVsDipDefault(uint32_t gameCrc);
// The default byte of a table.
uint8_t GetVsDipDefault(const VsDipTable* table);
