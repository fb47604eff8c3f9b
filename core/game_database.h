// The game database: "nesromdb.dat" in the program folder, a text file the
// user may keep there, listing known cartridge images with the iNES header
// bytes 6 and 7 they should have, a title and descriptive texts.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

struct GameDatabaseEntry {
  uint32_t allCrc = 0;  // trainer + PRG + CHR, the key
  uint32_t prgCrc = 0;  // trainer + PRG
  uint8_t header6 = 0;
  uint8_t header7 = 0;
  uint8_t number1 = 0;  // carried from the line, not used by the core
  uint8_t number2 = 0;
  std::string title;
  std::string country;
  std::string texts[4];
  // 0 for the European countries "E", "Fra", "Ger", "Spa", "Swe", "Ita" and
  // "Aus", else 1.
  int32_t flag = 1;

  GameDatabaseEntry& operator=(const GameDatabaseEntry&) = default;
};

class GameDatabase {
 public:
  // (Re)reads the file into the map; a missing file leaves the map empty.
  static void Load();
  // When the image is listed: header bytes 6 and 7 become the entry's, bytes
  // 8-15 become 0, and 1 is returned; else 0.
  static int Lookup(uint8_t* header, uint32_t allCrc, uint32_t prgCrc);
  // -2 no database, -1 not listed, 0 header bytes 6 and 7 as listed, 1 they
  // differ. For 0 and 1 the entry is copied to *entry.
  static int VerifyHeader(const uint8_t* header, uint32_t allCrc, uint32_t prgCrc,
                          GameDatabaseEntry* entry);

  // The number of entries held (tests).
  static size_t Size();

 private:
  static void LoadLocked();
  static bool EnsureLoaded();
  static std::mutex mutex_;
  static std::map<uint32_t, GameDatabaseEntry> entries_;
};
