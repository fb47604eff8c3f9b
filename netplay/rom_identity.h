// ROM identity: the SHA-256 of a cartridge's iNES header, trainer, PRG and
// CHR data (and nothing after them), by which netplay peers, the Kaillera
// bridge and the ROM catalogue agree that they run the same game. Disk
// images, NSF tunes and images patched on load have no identity.
//
// Every function reports by its result only and keeps no state.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/sha256.h"

class NES;

// No image file or archive member above this is read.
constexpr size_t kMaxRomImageBytes = 8u * 1024u * 1024u;

// What the identity of a game fills in the netplay settings; the settings
// record derives from it, so the capture functions take the settings
// themselves.
struct NetplayRomIdentity {
    std::vector<uint8_t> romImage;      // the identity image that travels
    uint8_t romSha256[kSha256Bytes] = {};
    std::string gameTitle;
    // Render method, IRQ type, frame IRQ (0/1), PAL (0/1), and 0.
    uint8_t optionBytes[5] = {};
};

// Where the PRG and CHR data lie in an iNES image: offset 16, or 528 after a
// trainer; size (2 x PRG units + CHR units) x 8 KiB. False for anything
// shorter than that, without the magic, with no PRG, or an NES 2.0 header
// that CheckNes2Header refuses.
bool LocateInesData(const uint8_t* image, size_t size, size_t* dataOffset, size_t* dataSize);

// The whole file when LocateInesData accepts it, else the first image of an
// archive; the vector holds the whole file or member, trailing bytes
// included, and is empty after a failure.
bool LoadInesImage(const std::string& path, std::vector<uint8_t>& image, size_t* dataOffset,
                   size_t* dataSize);

// An image received whole: exactly the identity image, with this digest.
bool VerifyRomImage(const std::vector<uint8_t>& image, const uint8_t expected[kSha256Bytes]);
// A file (or archive) whose identity image has this digest; bytes after the
// CHR data are not part of it.
bool VerifyRomFile(const std::string& path, const uint8_t expected[kSha256Bytes]);

// The running game's identity, title and option bytes. False without a
// machine, for a patched game, a tune or a disk game, or when the game's
// file cannot be read again.
bool CaptureRomIdentity(const NES* nes, NetplayRomIdentity* out);
// The identity and title of a ROM file (option bytes left alone).
bool CaptureRomIdentityFromFile(const std::string& path, NetplayRomIdentity* out);

// The received folder ("received" in the program folder, with its trailing
// separator) and the path of the image with this digest there.
std::string ReceivedRomFolder();
std::string ReceivedRomPath(const uint8_t digest[kSha256Bytes]);

// Keeps an image received over netplay under its digest name and gives that
// path. An existing file is never overwritten: it is used only when it
// verifies against the digest. A new file is written whole under a temporary
// name first, so a write cut short never blocks the name. False when the
// image does not verify, the existing file does not match, or the write fails.
bool KeepReceivedRom(const std::vector<uint8_t>& image, const uint8_t digest[kSha256Bytes],
                     std::string* path);
