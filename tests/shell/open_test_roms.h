// Small iNES images made by the tests of game opening: a still picture, a
// pad viewer, and files the header probe refuses or questions.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A cartridge (board 0, 16 KiB PRG, 8 KiB CHR) that draws a full screen of
// varied tiles and palettes once and then stands still.
std::vector<uint8_t> StillPictureRom();
// What its program writes to the picture unit: the 32 palette bytes from
// $3F00, and the 1024 bytes of the first name table (tiles and attributes;
// the second stays zero). Its pattern table at $0000 is the first half of
// its CHR-ROM.
std::vector<uint8_t> StillPicturePalette();
std::vector<uint8_t> StillPictureNameTable();

// A cartridge that colours the backdrop with pad 1's byte every frame:
// palette index (pad & 0x3F), so no key gives index 0 and A gives index 1.
// The byte is read into $00, the backdrop index kept in $01, and the byte
// at kPadViewerFramesByte (zero page) counts the frames, so that a test
// can tell the game has read its pad since.
std::vector<uint8_t> PadViewerRom();
constexpr int kPadViewerFramesByte = 0x02;
// The backdrop index the pad viewer shows for a pad byte.
inline int PadViewerColor(uint8_t pad) { return pad & 0x3F; }

// A cartridge whose backdrop shows kTimerFirstColor for its first 240
// frames after a reset, then a new colour every frame (palette indices
// 0x10-0x1F), with a steady square-wave tone on the first channel.
std::vector<uint8_t> TimerRom();
constexpr int kTimerFirstColor = 0x21;
constexpr int kTimerFirstFrames = 240;

// A cartridge that colours the backdrop every frame with bits 1-4 of a
// $4017 read after a strobe (what an expansion controller adds there) ORed
// onto the byte at kPortViewerBaseAddress ($20 in the image): with nothing
// connected the screen shows colour $20, a Zapper that sees no light $28.
std::vector<uint8_t> PortViewerRom();
constexpr uint16_t kPortViewerBaseAddress = 0xFF00;
constexpr int kPortViewerBase = 0x20;

// A cartridge for the cheat and memory tools: its NMI handler counts frames
// in the byte at kCounterAddress and colours the backdrop with the byte at
// kCounterBackdropByte (zero page), which nothing else writes: a cheat or a
// poke there shows on screen. The rest of its RAM keeps still.
std::vector<uint8_t> CounterRom();
constexpr uint16_t kCounterAddress = 0x0123;
constexpr int kCounterBackdropByte = 0x40;

// A board-016 cartridge that watches the barcode reader's bit ($6000 bit 3)
// and counts its changes in the byte at kBarcodeChangesAddress: an EAN-13
// code read from end to end makes 62 changes, an EAN-8 code 46.
std::vector<uint8_t> BarcodeReaderRom();
constexpr uint16_t kBarcodeChangesAddress = 0x0010;

// A VS System cartridge (no DIP table of its own: eight plain switches)
// that copies its $4016 and $4017 reads after a strobe into the bytes at
// kVsPortAddress and the one after, every frame: DIP switches 0-1 show in
// bits 3-4 of the first, switches 2-7 in bits 2-7 of the second.
std::vector<uint8_t> VsDipViewerRom();
constexpr uint16_t kVsPortAddress = 0x0010;

// The still picture with header bytes 8-15 not all zero (the probe asks).
std::vector<uint8_t> DirtyHeaderRom();
// A file whose first bytes are no image the loader knows (probe result 17).
std::vector<uint8_t> NotARom();

// Writes data to path whole; false on failure.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& data);
