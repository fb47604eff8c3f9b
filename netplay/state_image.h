// The netplay state image: a save state of a cartridge game exactly as
// NES::WriteStateBlocks writes it, checked before anything loads or sends it;
// and the battery image, the battery-backed cartridge RAM beside it.
//
// The machine writes and reads states through a file stream, so capture and
// restore go through a temporary file ("qxt" in the system's temporary
// folder), removed again on every path. Run on the emulation thread or while
// it is paused. No function throws or shows a message.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class NES;

constexpr size_t kMaxStateImageBytes = 512u * 1024u;
constexpr size_t kMaxBatteryImageBytes = 128u * 1024u;

// Whether the image is a whole, well-formed state of the running cartridge
// game: header, every block of the known table once, sizes as this game's
// state has them. Disk games never take one.
bool ValidateStateImage(const NES& nes, const std::vector<uint8_t>& image);

// The running machine's state; empty on failure.
bool CaptureStateImage(NES& nes, std::vector<uint8_t>& image);

// Loads a received image; an image that fails the check loads nothing.
bool RestoreTransferredState(NES& nes, const std::vector<uint8_t>& image);

// The battery RAM (NES::saveRamSize bytes from the start of the cartridge
// RAM), or empty when the game has no battery.
void CaptureBatteryImage(const NES& nes, std::vector<uint8_t>& image);

// Copies a battery image into the cartridge RAM. Without a battery only an
// empty image is right; with one, exactly NES::saveRamSize bytes.
bool LoadBatteryImage(NES& nes, const std::vector<uint8_t>& image);
