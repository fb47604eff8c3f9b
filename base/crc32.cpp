/*
 * Both checksums take one byte at a time through a table holding the result of eight shift steps,
 * starting from all ones and inverting at the end.
 */
#include "base/crc32.h"

#include <array>

namespace {

// Built at compile time, so no thread ever sees a half-filled table.
constexpr std::array<uint32_t, 256> MakeLsbTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t c = i;
    // For i = 128, seven plain shifts leave 1 and the eighth gives 0xEDB88320, which is entry 128.
    for (int bit = 0; bit < 8; bit++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> MakeMsbTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; i++) {
    // The byte enters at the top because this register shifts left: 1 reaches bit 31 after seven
    // shifts, so entry 1 is 0x04C11DB7.
    uint32_t c = i << 24;
    for (int bit = 0; bit < 8; bit++) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kLsbTable = MakeLsbTable();
constexpr std::array<uint32_t, 256> kMsbTable = MakeMsbTable();

}  // namespace

uint32_t Crc32(int count, const void* data) {
  if (count <= 0) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t c = 0xFFFFFFFFu;
  for (int i = 0; i < count; i++) c = kLsbTable[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}

uint32_t Crc32Msb(int count, const void* data) {
  if (count <= 0) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t c = 0xFFFFFFFFu;
  for (int i = 0; i < count; i++) c = (c << 8) ^ kMsbTable[((c >> 24) ^ p[i]) & 0xFF];
  return ~c;
}
