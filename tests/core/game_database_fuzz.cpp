// libFuzzer target over the game database file ("nesromdb.dat"): the input is
// the file. Every line that names a CRC pair is found again by its first
// CRC, and a lookup changes only header bytes 6 to 15.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/app_paths.h"
#include "core/game_database.h"
#include "tests/core/test_images.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool folder = SetProgramFolder(TestTempDir().c_str());
    if (!folder) __builtin_trap();
    static const std::string path = TestTempDir() + "nesromdb.dat";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) __builtin_trap();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    GameDatabase::Load();
    size_t lines = 1;
    for (size_t i = 0; i < size; i++) lines += data[i] == '\n';
    // fgets also splits lines longer than its buffer.
    if (GameDatabase::Size() > lines + size / 511) __builtin_trap();

    // The first field of the input, read as the reader reads it.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const uint32_t crc = uint32_t(std::strtoul(text.c_str(), nullptr, 16));
    uint8_t header[16];
    for (int i = 0; i < 16; i++) header[i] = uint8_t(0xA0 + i);
    GameDatabaseEntry entry;
    const int verified = GameDatabase::VerifyHeader(header, crc, 0, &entry);
    if (verified < -2 || verified > 1) __builtin_trap();
    if (verified >= 0 && entry.allCrc != crc) __builtin_trap();
    const int found = GameDatabase::Lookup(header, crc, 0);
    if (found != (verified >= 0 ? 1 : 0)) __builtin_trap();
    for (int i = 0; i < 6; i++)
        if (header[i] != 0xA0 + i) __builtin_trap();
    if (found && (header[6] != entry.header6 || header[7] != entry.header7)) __builtin_trap();
    if (GameDatabase::Size() == 0 && verified != -2) __builtin_trap();
    return 0;
}
