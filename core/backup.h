#pragma once
// Backup-file helpers shared by the machine's load and save operations and
// their tests.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ROM;

inline constexpr char kDiskDiffMagic[] = "Quenatrix DI";

// The folder the backups of an image live in: the save folder when
// "SavePathUse" is on, else the image's own folder.
std::string BackupFolder(const ROM& rom);
std::string BackupPath(const ROM& rom, const char* baseName, const char* ext);

// Runs a step that reports failure by throwing a message text; the text is
// added to `failures` on a line of its own.
void CollectFailure(std::string& failures, const std::function<void()>& step);

enum DiskDiffResult {
    kDiskDiffApplied = 0,
    kDiskDiffIgnored = 1,     // not a usable file: nothing reported
    kDiskDiffUnreadable = 2,  // header accepted but records cut short
};

// Applies a disk-difference file image to a disk ROM.
int LoadDiskDiffImage(ROM& rom, const uint8_t* file, size_t size, bool crcCheck);
// The file image for the changed bytes of a disk ROM; empty when nothing changed.
std::vector<uint8_t> BuildDiskDiffImage(const ROM& rom);
