// The built-in ROM title database and the names netplay shows for a game.
//
// The database is a data block keyed by the SHA-256 of a cartridge's PRG and
// CHR data (not the identity digest, which also covers header and trainer):
//   u32 count; count records {32-byte digest, u32 title offset}, sorted by
//   digest as unsigned bytes; then the NUL-terminated titles.
// All numbers little-endian. The build writes it from the project's own test
// games (tools/make_title_database.py); the Windows program carries it as
// resource 810 (RT_RCDATA).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/sha256.h"

constexpr int kTitleDatabaseResource = 810;
constexpr size_t kMaxRomListTitleChars = 120;

// The title of the key in a database block, or "" when it is not there or
// the block is damaged. Searches the block in place.
std::string LookupRomTitleIn(const uint8_t* db, size_t size, const uint8_t key[kSha256Bytes]);

// The program's own database: false when it has none. Platform specific
// (the resource on Windows, the same bytes built in natively).
bool GetTitleDatabase(const uint8_t** data, size_t* size);

// The version that the ROM catalogue stores: the CRC-32 of the whole
// database, 0 without one.
uint32_t TitleDatabaseVersion();

std::string LookupRomTitle(const uint8_t key[kSha256Bytes]);

// The title of the PRG and CHR data, else the file name of `path` followed by
// " [XXXXXXXX]", the CRC-32 of the same data.
std::string GetRomDisplayName(const std::string& path, const uint8_t* data, size_t size);
// The display name cut to 120 characters: the first 109 and the last 11, so
// a long file name keeps its bracketed CRC.
std::string GetRomListTitle(const std::string& path, const uint8_t* data, size_t size);
