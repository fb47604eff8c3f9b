// The launcher's two editing dialogs without their windows: the iNES header
// editor (which flags and mapper number a header holds, the header that the
// edit makes, and rewriting it on disk) and the ROM folder list.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ConfigLauncher;

constexpr int kInesHeaderSize = 16;
constexpr int kMaxLauncherMapper = 255;

// What the header editor shows and changes.
struct InesHeaderFields {
    int mapper = 0;  // (h6 >> 4) | (h7 & 0xF0)
    bool vertical = false;    // h6 bit 0
    bool battery = false;     // h6 bit 1
    bool trainer = false;     // h6 bit 2
    bool fourScreen = false;  // h6 bit 3
    bool vs = false;          // h7 bit 0
};

// The letters NES and 0x1A.
bool IsInesHeader(const uint8_t* data, size_t size);
InesHeaderFields ReadInesHeaderFields(const uint8_t header[kInesHeaderSize]);
// The edited header: h6 and h7 rebuilt from the fields (bits 1-3 of h7
// become 0) and bytes 8-15 cleared. mapper must be 0-255.
void BuildInesHeader(const uint8_t old[kInesHeaderSize], const InesHeaderFields& fields,
                     uint8_t out[kInesHeaderSize]);
// True when the edit changes h6 or h7 (the only bytes the editor compares).
bool InesHeaderEditChanges(const uint8_t old[kInesHeaderSize], const InesHeaderFields& fields);

// Images inside ".lzh", ".zip", ".cab" and ".rar" archives are not edited.
bool IsLauncherArchiveName(const std::string& path);

// The first 16 bytes of the file when it opens, holds them and they begin
// with the iNES letters.
bool ReadInesHeaderFile(const std::string& path, uint8_t header[kInesHeaderSize]);

enum class HeaderRewrite {
    kOk,
    kCannotOpen,  // the file does not open for reading and writing
    kNoMemory,
    kReadFailed,
    kWriteFailed,
};
// Puts the header over the first 16 bytes of the file. The new file is
// written whole beside the old one, which it replaces only when complete:
// whatever fails, the file holds either its old or its new bytes.
HeaderRewrite RewriteInesHeader(const std::string& path, const uint8_t header[kInesHeaderSize]);

// The folder list dialog's rows: one per slot from 0 up to the first empty
// folder text.
struct LauncherFolderRow {
    std::string folder;
    bool use = false;
};
constexpr int kLauncherFolderSlots = 16;
std::vector<LauncherFolderRow> LauncherFolderRows(const ConfigLauncher& settings);
// Row j to slot j (text cut to 259 characters), later slots cleared.
void ApplyLauncherFolderRows(ConfigLauncher* settings, const std::vector<LauncherFolderRow>& rows);
