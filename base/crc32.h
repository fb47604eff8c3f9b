// The two CRC-32 variants of the program.
#pragma once
#include <cstdint>

// CRC-32 as zlib and PKZIP compute it (reflected 0xEDB88320). Identifies ROM
// images and keys per-game behaviour. A count of 0 or below gives 0.
uint32_t Crc32(int count, const void* data);

// CRC-32/BZIP2 (0x04C11DB7, most significant bit first). Checks movie headers.
// A count of 0 or below gives 0.
uint32_t Crc32Msb(int count, const void* data);
