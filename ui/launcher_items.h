// The launcher's rows: one record per game file, and the ten list files
// ("launcher.lst", "launcher1.lst" .. "launcher9.lst" in the program folder)
// that keep a list between runs, one ";"-separated line per record.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Kind: the low 12 bits give the type, bit 12 flags a damaged image or one
// whose header the game database disagrees with.
constexpr int kLauncherKindDisk = 20;        // also an iNES image of mapper 20
constexpr int kLauncherKindNsf = 256;
constexpr int kLauncherKindUnprobed = 512;   // listed by the scan, not read yet
constexpr int kLauncherKindDamaged = 0x1000;
constexpr int kLauncherKindTypeMask = 0x0FFF;

constexpr int kLauncherListCount = 10;
constexpr int kLauncherDatabaseTexts = 6;

struct LauncherItem {
    std::string fileName;  // without folder
    std::string folder;    // ends with a separator
    int kind = 0;
    int prgCount = 0;      // iNES 16 KB units, disk sides or NSF songs
    int chrCount = 0;      // iNES 8 KB units, or the NSF's PAL/NTSC byte
    uint32_t crc = 0;      // trainer + PRG + CHR
    uint32_t prgCrc = 0;   // trainer + PRG
    std::string info;
    std::string verdict;   // "OK", "NG", "??" or ""
    std::string databaseTexts[kLauncherDatabaseTexts];
};

// "launcher.lst" for list 0, "launcher<n>.lst" for lists 1-9.
std::string LauncherListFileName(int list);

// One line of a list file, with its line end.
std::string FormatLauncherLine(const LauncherItem& item);
// False for a comment line or one with fewer than seven fields.
bool ParseLauncherLine(const std::string& line, LauncherItem* item);

// Replaces *items by the records of the file. False when the file cannot be
// opened (*items is then empty). Lines of any length are read.
bool ReadLauncherList(const std::string& path, std::vector<LauncherItem>* items);

// Writes the records whole, then replaces the old file; an empty list
// deletes the file instead. False when nothing could be written (the old
// file then stays as it was).
bool WriteLauncherList(const std::string& path, const std::vector<LauncherItem>& items);

// A file or folder name that a list line cannot carry: the fields are
// separated by ";" without escaping, so such a name would read back wrong.
bool LauncherNameFitsList(const std::string& name);
