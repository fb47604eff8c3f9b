/*
 * Turns an image file into the buffers and identity values of a ROM object. Load reads the whole
 * file, unpacks an archive if the first bytes are no known magic, optionally patches the image,
 * then hands it to one of three loaders that fill header, prg and the buffers their format needs.
 * Cartridges go on to checksums, a database lookup and built-in fixes, in that order, because the
 * fixes are found by checksum. Errors travel as thrown message texts, and the constructor frees
 * what was allocated before passing them on. ProbeRomFile judges a file without building a ROM and
 * returns a message number, or 0.
 */
#include "core/rom.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/app_paths.h"
#include "base/archive.h"
#include "base/byte_order.h"
#include "base/config.h"
#include "base/crc32.h"
#include "base/messages.h"
#include "base/paths.h"
#include "core/game_database.h"
#include "core/ips.h"

namespace {

constexpr uint32_t kPrgUnit = 16384;
constexpr uint32_t kChrUnit = 8192;
constexpr uint32_t kTrainerSize = 512;
constexpr uint32_t kNsfHeaderSize = 128;
constexpr uint32_t kNsfPageSize = 4096;
constexpr uint32_t kDiskBiosSize = 8192;
constexpr uint32_t kDiskBiosInNesOffset = 24592;  // 16 + 24 KB: last 8 KB of a 32 KB PRG
constexpr int kMaxPathLength = 259;

// Throws the message text itself, not an exception object. The constructor of ROM has a handler
// for const char* that lets such a text through unchanged.
[[noreturn]] void Fail(int number) { throw GetMessageText(number); }

// The three magic tests read four bytes without a length check, so the caller must hold at least
// that many.
bool IsInes(const uint8_t* p) { return std::memcmp(p, "NES\x1A", 4) == 0; }
bool IsNsf(const uint8_t* p) { return std::memcmp(p, "NESM", 4) == 0; }
bool IsDisk(const uint8_t* p) { return std::memcmp(p, "FDS\x1A", 4) == 0; }
// Bits 2-3 of byte 7 must be exactly binary 10: 0x08 passes, 0x0C and 0x04 do not.
bool IsNes2(const uint8_t* header) { return (header[7] & 0x0C) == 0x08; }
// Byte 6 supplies the low four bits and byte 7 the high four, so the result is 0-255. Bytes 0x40
// and 0x10 give 4 | 0x10 = 20.
int HeaderMapper(const uint8_t* header) { return (header[6] >> 4) | (header[7] & 0xF0); }

// The memory is zeroed, which LoadNsf relies on for the tail of its last page. A request for 0
// bytes becomes 1, so a null result can only mean failure. Release it with std::free, as FreeAll
// does.
uint8_t* Allocate(size_t bytes) {
  void* p = std::calloc(bytes ? bytes : 1, 1);
  if (!p) Fail(kMsgOutOfMemory);
  return static_cast<uint8_t*>(p);
}

// Closes a file however the loader leaves the scope, by return or by throw.
struct FileCloser {
  // Must not be null: create the closer only after fopen has been checked.
  FILE* fp;
  ~FileCloser() { std::fclose(fp); }
};

// Frees a buffer from LoadArchiveImage the same way.
struct BufferFreer {
  uint8_t* p;
  ~BufferFreer() { std::free(p); }
};

// The length of an open file, which is left at its start. Anything shorter
// than a header and one byte holds no image.
long ImageFileLength(FILE* fp) {
  // Stays -1 when the seek fails, so a failed seek and a failed ftell are caught by the same test
  // below.
  long length = -1;
  if (std::fseek(fp, 0, SEEK_END) == 0) length = std::ftell(fp);
  if (length < 0 || std::fseek(fp, 0, SEEK_SET) != 0) Fail(kMsgReadFailed);
  // 17 is the 16-byte header plus one byte. Callers may therefore read header bytes 0-15 of a
  // plain file without another check.
  if (length < 17) Fail(kMsgFileTooShort);
  return length;
}

// Reads a whole file; the loader's messages on failure.
std::vector<uint8_t> ReadImageFile(const char* file) {
  FILE* fp = std::fopen(file, "rb");
  if (!fp) throw FormatMessageWithText(kMsgCannotOpenFile, file);
  FileCloser closer{fp};
  const long length = ImageFileLength(fp);
  std::vector<uint8_t> data;
  try {
    data.resize(size_t(length));
  } catch (const std::bad_alloc&) {
    Fail(kMsgOutOfMemory);
  }
  if (std::fread(data.data(), 1, data.size(), fp) != data.size()) Fail(kMsgReadFailed);
  return data;
}

// Cuts text that does not fit and still ends it with a zero byte; size must count that byte.
void CopyText(char* dest, size_t size, const std::string& text) {
  std::snprintf(dest, size, "%s", text.c_str());
}

// ---------------------------------------------------------------------------
// Built-in fixes for images whose headers are known to be wrong, or whose
// code needs a small change to run here. Keyed by the game CRC.

struct Poke {
  // Counted from the start of prg, so neither the 16-byte header nor a trainer is included.
  uint32_t offset;
  uint8_t value;
};

// One set of changes, applied by ApplyGameFixes. Several checksums may share a set, so editing one
// of the constants below affects each game whose row points to it.
struct GameFix {
  uint8_t clear6;  // header byte 6: these bits cleared first ...
  uint8_t set6;    // ... then these set
  bool vs;         // header byte 7 bit 0
  int16_t mapper;  // -1: keep
  int16_t chr0;    // -1: none; else the value of CHR byte 0
  // Number of valid entries in prg. The unused ones are {0, 0} and would overwrite PRG byte 0 if
  // they were counted.
  int prgCount;
  Poke prg[4];
};

constexpr GameFix kBattery = {0x00, 0x02, false, -1, -1, 0, {}};
constexpr GameFix kBatteryMapper118 = {0x00, 0x02, false, 118, -1, 0, {}};
constexpr GameFix kVertical = {0x09, 0x01, false, -1, -1, 0, {}};
constexpr GameFix kHorizontal = {0x09, 0x00, false, -1, -1, 0, {}};
// Clearing with 0xFF replaces byte 6 completely, including its mapper bits. The mapper number in
// use does not change, as Load takes it from the header before the fixes run.
constexpr GameFix kByte6One = {0xFF, 0x01, false, -1, -1, 0, {}};
constexpr GameFix kByte6OneAndCode = {0xFF, 0x01, false, -1, -1, 3, {{0x090D, 0x6E}, {0x7FDF, 0xFF}, {0x7FE4, 0x00}}};
constexpr GameFix kMapper87 = {0, 0, false, 87, -1, 0, {}};
constexpr GameFix kMapper48 = {0, 0, false, 48, -1, 0, {}};
constexpr GameFix kMapper32 = {0, 0, false, 32, -1, 0, {}};
constexpr GameFix kMapper101 = {0, 0, false, 101, -1, 0, {}};
constexpr GameFix kCode57970078 = {0, 0, false, -1, -1, 3, {{0x078C, 0x6C}, {0x3FE1, 0xFF}, {0x3FE6, 0x00}}};
constexpr GameFix kCode85534474 = {0, 0, false, -1, -1, 4, {{0x29E9, 0xEA}, {0x29EA, 0xEA}, {0x29F8, 0xEA}, {0x29F9, 0xEA}}};
constexpr GameFix kCode1995AC4E = {0, 0, false, -1, -1, 2, {{0x1F7AD, 0xFF}, {0x1F7BC, 0x00}}};
constexpr GameFix kCode20D22251 = {0, 0, false, -1, -1, 2, {{0x1F17E, 0xEA}, {0x1F17F, 0xEA}}};
constexpr GameFix kChr11469CE3 = {0, 0, false, -1, 0x01, 0, {}};
constexpr GameFix kCode3FCCDC7B = {0, 0, false, -1, -1, 1, {{0xF666, 0x9D}}};
constexpr GameFix kCodeDB564628 = {0, 0, false, -1, -1, 1, {{0x30195, 0xC0}}};
constexpr GameFix kCodeFD0299C3 = {0, 0, false, -1, -1, 2, {{0x3D522, 0xA9}, {0x3D523, 0x19}}};
constexpr GameFix kCode255B129C = {0, 0, false, -1, -1, 2, {{0x2D0B, 0x01}, {0xBEC0, 0x01}}};
constexpr GameFix kVs = {0, 0, true, -1, -1, 0, {}};
constexpr GameFix kVsMapper99 = {0, 0, true, 99, -1, 0, {}};
constexpr GameFix kVsMapper1 = {0, 0, true, 1, -1, 0, {}};
constexpr GameFix kVsMapper2 = {0, 0, true, 2, -1, 0, {}};
constexpr GameFix kVsMapper4 = {0, 0, true, 4, -1, 0, {}};
constexpr GameFix kVsMapper4Horizontal = {0x09, 0x00, true, 4, -1, 0, {}};
constexpr GameFix kVsMapper4FourScreen = {0x09, 0x08, true, 4, -1, 0, {}};
constexpr GameFix kVsMapper68 = {0, 0, true, 68, -1, 0, {}};
constexpr GameFix kVsFourScreen = {0x09, 0x08, true, -1, -1, 0, {}};
constexpr GameFix kVsMapper99FourScreen = {0x09, 0x08, true, 99, -1, 0, {}};
constexpr GameFix kVsVertical = {0x09, 0x01, true, -1, -1, 0, {}};
constexpr GameFix kVsCode0B65A917 = {0, 0, true, -1, -1, 2, {{0x7FDF, 0xFF}, {0x7FE4, 0x00}}};
constexpr GameFix kVsCode7FDD = {0, 0, true, -1, -1, 2, {{0x7FDD, 0xFF}, {0x7FE2, 0x00}}};

struct GameFixRow {
  uint32_t crc;
  const GameFix* fix;
};

// Searched from the top, so the order is free, but if a checksum were listed twice only the first
// row would count. The key is gameCrc, which covers trainer and PRG but not CHR or the header.
const GameFixRow kGameFixes[] = {
    {0x7831B2FF, &kBattery}, {0x190A3E11, &kBattery}, {0x52449508, &kBattery},
    {0x0973F714, &kBattery}, {0x7172F3D4, &kBattery}, {0xA5781280, &kBattery},
    {0x8CE9C87B, &kBattery}, {0xEC47296D, &kBattery}, {0xCEE5857B, &kBattery},
    {0xE63D9193, &kBattery}, {0xD54F5DA9, &kBattery}, {0x1E0C7EA3, &kBattery},
    {0xF3FEB3AB, &kBattery}, {0xA524AE9B, &kBattery}, {0x46DC6E57, &kBattery},
    {0x66B2DEC7, &kBattery}, {0x92B07FD9, &kBattery}, {0x8EE6463A, &kBattery},
    {0xAF754426, &kBattery}, {0xFE4E5B11, &kBattery}, {0x57C12C17, &kBattery},
    {0xE91548D8, &kBattery}, {0xC9CCE8F2, &kBattery}, {0x983D8175, &kBattery},
    {0x894EFDBC, &kBattery}, {0x19E81461, &kBattery}, {0xBE06853F, &kBattery},
    {0x0BE0A328, &kBattery}, {0x5B457641, &kBattery}, {0xF51A7F46, &kBattery},
    {0x31CD9903, &kBattery}, {0xE49FC53E, &kBattery}, {0x09499F4D, &kBattery},
    {0x2E991109, &kBattery}, {0x170250DE, &kBattery}, {0x3296FF7A, &kBattery},
    {0x429FD177, &kBattery}, {0xDD454208, &kBattery}, {0xB1B9E187, &kBattery},
    {0xAF15338F, &kBattery}, {0x836CC1AB, &kBattery}, {0xFDE79681, &kBattery},
    {0xFEAC6916, &kBattery}, {0x67898319, &kBattery}, {0x95AAED34, &kBattery},
    {0x17627D4B, &kBattery}, {0x4819A595, &kBattery}, {0x3B0FB600, &kBattery},
    {0x42E03E4A, &kBatteryMapper118},
    {0x63AF202F, &kVertical}, {0x99A62E47, &kVertical}, {0x0EAA7515, &kVertical},
    {0x22AB9694, &kVertical}, {0x2061772A, &kVertical}, {0x2BB6A0F8, &kVertical},
    {0x28C11D24, &kVertical}, {0x02863604, &kVertical}, {0x58581770, &kVertical},
    {0xE16BB5FE, &kHorizontal}, {0xC68363F6, &kHorizontal},
    {0x8218C637, &kByte6One},
    {0xAF2BBCBC, &kByte6OneAndCode}, {0x3ACD4BF1, &kByte6OneAndCode}, {0x8BBE9BEC, &kByte6OneAndCode},
    {0x932A077A, &kMapper87}, {0x547E6CC1, &kMapper48}, {0xFD3FC292, &kMapper32},
    {0xE63F7D0B, &kMapper101},
    {0x57970078, &kCode57970078},
    {0x85534474, &kCode85534474},
    {0x1995AC4E, &kCode1995AC4E},
    {0x20D22251, &kCode20D22251},
    {0x11469CE3, &kChr11469CE3},
    {0x3FCCDC7B, &kCode3FCCDC7B},
    {0xDB564628, &kCodeDB564628},
    {0xFD0299C3, &kCodeFD0299C3},
    {0x255B129C, &kCode255B129C},
    {0xED588F00, &kVs}, {0x8850924B, &kVs}, {0xCF36261E, &kVs}, {0xE1AA8214, &kVs},
    {0xEC461DB9, &kVs}, {0xE528F651, &kVs}, {0xCC2C4B5D, &kVs}, {0xA93A5AEE, &kVs},
    {0x86167220, &kVs}, {0x46914E3E, &kVs}, {0x70433F2C, &kVs}, {0x8D15A6E6, &kVs},
    {0x1E438D52, &kVs}, {0x07138C06, &kVs}, {0x43A357EF, &kVs}, {0x737DD1BF, &kVs},
    {0x4BF3972D, &kVs}, {0x8B60CC58, &kVs}, {0x8192C804, &kVs}, {0xD99A2087, &kVs},
    {0x70901B25, &kVsMapper99},
    {0xD5D7EAC4, &kVsMapper1},
    {0xFFBEF374, &kVsMapper2}, {0x8C0C2DF5, &kVsMapper2},
    {0xEB2DBA63, &kVsMapper4}, {0x98CFE016, &kVsMapper4}, {0x9818F656, &kVsMapper4},
    {0x135ADF7C, &kVsMapper4},
    {0xF9D3B0A3, &kVsMapper4Horizontal}, {0x9924980A, &kVsMapper4Horizontal},
    {0x66BB838F, &kVsMapper4Horizontal},
    {0x17AE56BE, &kVsMapper4FourScreen},
    {0xE2C0A2BE, &kVsMapper68},
    {0xCBE85490, &kVsFourScreen}, {0x29155E0C, &kVsFourScreen}, {0xFF5135A3, &kVsFourScreen},
    {0xC99EC059, &kVsMapper99FourScreen}, {0xCA85E56D, &kVsMapper99FourScreen},
    {0x16D3F469, &kVsVertical},
    {0x0B65A917, &kVsCode0B65A917},
    {0x8A6A9848, &kVsCode7FDD}, {0xAE8063EF, &kVsCode7FDD},
};

// Null means that the game needs no fix, the normal case.
const GameFix* FindGameFix(uint32_t crc) {
  for (const GameFixRow& row : kGameFixes) {
    if (row.crc == crc) return row.fix;
  }
  return nullptr;
}

}  // namespace

// Accepts an extended header only if it asks for nothing the loader cannot express: sizes come
// from bytes 4 and 5 alone and the mapper number has eight bits, so the fields that would extend
// them must be zero. The high half of byte 8 is not tested. Call it only after IsNes2, since in a
// plain header these bytes have no such meaning.
bool CheckNes2Header(const uint8_t* header) {
  return (header[8] & 0x0F) == 0 && header[9] == 0 && (header[7] & 0x02) == 0 &&
         (header[14] & 0x03) == 0 && HeaderMapper(header) != 20;
}

// The destructor does not run for an object whose constructor throws, so each handler must call
// FreeAll itself. Message texts are rethrown as they are; other exceptions are turned into one, so
// callers need to handle only texts.
ROM::ROM(const char* file) {
  try {
    Load(file);
  } catch (const char*) {
    FreeAll();
    throw;
  } catch (const std::bad_alloc&) {
    FreeAll();
    Fail(kMsgOutOfMemory);
  } catch (...) {
    FreeAll();
    Fail(kMsgUnexpectedError);
  }
}

ROM::~ROM() { FreeAll(); }

// Each buffer comes from Allocate, and free ignores null, so this works after a load that stopped
// halfway. Setting the pointers to null makes a second call harmless.
void ROM::FreeAll() {
  std::free(prg);
  std::free(chr);
  std::free(trainer);
  std::free(diskBios);
  std::free(diskChanged);
  prg = chr = trainer = diskBios = diskChanged = nullptr;
}

void ROM::Load(const char* file) {
  // The fixed path fields cannot hold more, and backup files derive their
  // names from them.
  if (!file || std::strlen(file) > size_t(kMaxPathLength)) {
    throw FormatMessageWithText(kMsgCannotOpenFile, file ? file : "");
  }
  std::vector<uint8_t> image = ReadImageFile(file);
  // The content decides, not the file extension: whatever lacks a known magic is tried as an
  // archive.
  if (!IsInes(image.data()) && !IsNsf(image.data()) && !IsDisk(image.data())) {
    uint8_t* member = nullptr;
    uint32_t memberSize = 0;
    if (!LoadArchiveImage(file, &member, &memberSize)) Fail(kMsgUnsupportedFormat);
    // The member is copied into image below, so its own buffer can go at the end of this block,
    // also when the size check throws.
    BufferFreer freer{member};
    // ReadImageFile checked the length of the archive, not of its member, so the header length has
    // to be tested again.
    if (memberSize < 16) Fail(kMsgFileTooShort);
    image.assign(member, member + memberSize);
  }
  const uint32_t size = uint32_t(image.size());

  if (config.emulation.AutoIPS) {
    // The patch works on a copy, so a patch that fails halfway leaves the image untouched.
    std::vector<uint8_t> patched = image;
    if (ApplyIpsPatchFile(file, patched.data(), size)) {
      ipsApplied = 1;
      image.swap(patched);
    }
  }

  const uint8_t* data = image.data();
  // The magic is tested again because the image may now be an archive member or have been patched.
  if (IsInes(data)) {
    LoadCartridge(data, size);
  } else if (IsNsf(data)) {
    LoadNsf(data, size);
  } else if (IsDisk(data)) {
    LoadDisk(data, size);
  } else {
    Fail(kMsgUnsupportedFormat);
  }

  CopyText(folder, sizeof(folder), GetFolder(file));
  CopyText(baseName, sizeof(baseName), GetFileBase(file));
  CopyText(path, sizeof(path), file);

  gameCrc = allCrc = chrCrc = 0;
  diskMakerId = diskGameId = 0;
  if (isNsf) {
    // One above the largest number HeaderMapper can return, so it cannot collide with a
    // cartridge's mapper.
    mapperNumber = 256;
    return;
  }
  mapperNumber = HeaderMapper(header);
  if (diskSideCount > 0) {
    // prg still begins with the 16-byte file header, so 0x1F is byte 15 of the first side. The
    // four id bytes are joined with the first one highest: 53 4D 42 20 becomes 0x534D4220.
    diskMakerId = prg[0x1F];
    diskGameId = (uint32_t(prg[0x20]) << 24) | (uint32_t(prg[0x21]) << 16) |
                 (uint32_t(prg[0x22]) << 8) | prg[0x23];
    return;
  }

  const uint32_t trainerSize = (header[6] & 0x04) ? kTrainerSize : 0;
  const uint32_t prgSize = header[4] * kPrgUnit;
  const uint32_t chrSize = header[5] * kChrUnit;
  // The checksums start behind the header, so a wrong header does not change them and the game can
  // still be recognised. With two PRG units, one CHR unit and no trainer, allCrc covers 40960
  // bytes and gameCrc 32768. They are taken from image, which includes an IPS patch but not the
  // built-in fixes, as those write to prg and chr.
  allCrc = Crc32(int(trainerSize + prgSize + chrSize), data + 16);
  gameCrc = Crc32(int(trainerSize + prgSize), data + 16);
  if (chrSize) chrCrc = Crc32(int(chrSize), data + 16 + trainerSize + prgSize);

  isPal = std::strstr(baseName, "(E)") != nullptr;
  GameDatabase::Lookup(header, allCrc, gameCrc);
  ApplyGameFixes();
  // Must follow ApplyGameFixes, which may be what sets the mapper to 99.
  if (mapperNumber == 99 || mapperNumber == 151) header[7] |= 0x01;
}

void ROM::LoadCartridge(const uint8_t* image, uint32_t size) {
  std::memcpy(header, image, 16);
  if (IsNes2(header) && !CheckNes2Header(header)) Fail(kMsgUnsupportedFormat);
  // Board 20 is the disk-system adapter, which needs a disk image and the
  // BIOS; a cartridge claiming it has neither.
  if (HeaderMapper(header) == 20) Fail(kMsgUnsupportedFormat);
  const uint32_t prgSize = header[4] * kPrgUnit;
  const uint32_t chrSize = header[5] * kChrUnit;
  const uint32_t offset = (header[6] & 0x04) ? 16 + kTrainerSize : 16;
  // The sum is made in 64 bits so that it cannot wrap. Extra bytes after the CHR data are accepted
  // and ignored.
  if (prgSize == 0 || uint64_t(size) < uint64_t(offset) + prgSize + chrSize) Fail(kMsgBadRomSize);
  prg = Allocate(prgSize);
  std::memcpy(prg, image + offset, prgSize);
  // Without CHR units chr stays null, and code that writes to it has to check, as ApplyGameFixes
  // does.
  if (chrSize) {
    chr = Allocate(chrSize);
    std::memcpy(chr, image + offset + prgSize, chrSize);
  }
  if (header[6] & 0x04) {
    trainer = Allocate(kTrainerSize);
    std::memcpy(trainer, image + 16, kTrainerSize);
  }
}

void ROM::LoadNsf(const uint8_t* image, uint32_t size) {
  if (size < kNsfHeaderSize) Fail(kMsgFileTooShort);
  isNsf = 1;
  std::memset(header, 0, sizeof(header));
  std::memcpy(nsfHeader, image, kNsfHeaderSize);
  const uint32_t dataSize = size - kNsfHeaderSize;
  // Rounds up to whole pages: 5000 bytes of data give (5000 + 4095) / 4096 = 2 pages, and the last
  // 3192 bytes stay zero.
  const uint32_t pages = (dataSize + kNsfPageSize - 1) / kNsfPageSize;
  prg = Allocate(size_t(pages) * kNsfPageSize);
  std::memcpy(prg, image + kNsfHeaderSize, dataSize);
  nsfPageCount = int32_t(pages);
}

void ROM::LoadDisk(const uint8_t* image, uint32_t size) {
  const int sides = image[4];
  // With no side the image holds no disk-info block to read the ids from.
  if (sides == 0) Fail(kMsgUnsupportedFormat);
  const uint32_t diskBytes = 16 + uint32_t(sides) * kDiskSideSize;
  if (size < diskBytes) Fail(kMsgDiskImageTooShort);
  if (sides > kMaxDiskSides) Fail(kMsgTooManyDiskSides);
  prg = Allocate(diskBytes);
  // A fresh header is written instead of copying the image's, so bytes 5-15 do not depend on what
  // the file held there.
  const uint8_t diskHeader[16] = {'F', 'D', 'S', 0x1A, uint8_t(sides), 0x00, 0x40, 0x10};
  std::memcpy(prg, diskHeader, 16);
  std::memcpy(prg + 16, image + 16, diskBytes - 16);
  diskChanged = Allocate(diskBytes);
  // A made-up cartridge header for code that reads one. Bytes 0x40 and 0x10 make HeaderMapper
  // return 20, the number by which the identity functions below recognise a disk game.
  const uint8_t nesHeader[16] = {'N', 'E', 'S', 0x1A, uint8_t(sides * 4), 0x00, 0x40, 0x10};
  std::memcpy(header, nesHeader, 16);
  // A count above zero is what makes Load take the disk path and skip checksums and fixes.
  diskSideCount = sides;
  LoadDiskBios();
}

// Accepts either a bare BIOS file or one wrapped in a cartridge image, told apart by the magic.
// The wrapped form must be at least 24592 + 8192 = 32784 bytes long.
void ROM::LoadDiskBios() {
  std::string biosPath = MakePathInFolderExt(GetProgramFolder(), "DISKSYS", "ROM");
  FILE* fp = std::fopen(biosPath.c_str(), "rb");
  if (!fp) Fail(kMsgDiskBiosMissing);
  FileCloser closer{fp};
  const long length = ImageFileLength(fp);
  uint8_t magic[4];
  if (std::fread(magic, 1, 4, fp) != 4) Fail(kMsgReadFailed);
  const long offset = IsInes(magic) ? long(kDiskBiosInNesOffset) : 0;
  if (length < offset + long(kDiskBiosSize)) Fail(kMsgFileTooShort);
  diskBios = Allocate(kDiskBiosSize);
  // The seek is needed even for offset 0, because reading the magic moved the file position.
  if (std::fseek(fp, offset, SEEK_SET) != 0 || std::fread(diskBios, 1, kDiskBiosSize, fp) != kDiskBiosSize) {
    Fail(kMsgReadFailed);
  }
}

void ROM::ApplyGameFixes() {
  const GameFix* fix = FindGameFix(gameCrc);
  if (!fix) return;
  // A CRC is easy to forge: a fix that writes into the image is taken only
  // when every byte it writes lies inside the image.
  const uint32_t prgSize = header[4] * kPrgUnit;
  // All checks come before the first change, so a fix is applied completely or not at all.
  for (int i = 0; i < fix->prgCount; i++) {
    if (fix->prg[i].offset >= prgSize) return;
  }
  if (fix->chr0 >= 0 && !chr) return;

  // With clear6 0x09 and set6 0x01, a byte 0x4A becomes 0x42 and then 0x43; bits outside the two
  // masks survive.
  header[6] = uint8_t((header[6] & ~fix->clear6) | fix->set6);
  if (fix->vs) header[7] |= 0x01;
  // Only mapperNumber changes. The mapper bits in the header keep their old value, so later code
  // must not derive the mapper from the header again.
  if (fix->mapper >= 0) mapperNumber = fix->mapper;
  for (int i = 0; i < fix->prgCount; i++) prg[fix->prg[i].offset] = fix->prg[i].value;
  if (fix->chr0 >= 0) chr[0] = uint8_t(fix->chr0);
}

// Returns 0 or the number of a message. A plain file is judged by its first 16 bytes alone, so 0
// does not promise that loading succeeds; for a cartridge image inside an archive the size is
// checked too.
int ProbeRomFile(const char* file) {
  uint8_t header[16];
  {
    FILE* fp = std::fopen(file, "rb");
    if (!fp) return kMsgCannotOpenFile;
    size_t got = std::fread(header, 1, sizeof(header), fp);
    std::fclose(fp);
    if (got < sizeof(header)) return kMsgReadFailed;
  }
  // True if any of bytes 8-15 is set. Extended headers use these bytes, so they must be sorted out
  // with IsNes2 first.
  auto dirtyHeader = [](const uint8_t* h) {
    for (int i = 8; i < 16; i++) {
      if (h[i]) return true;
    }
    return false;
  };
  if (IsInes(header)) {
    if (IsNes2(header)) return CheckNes2Header(header) ? 0 : kMsgUnsupportedFormat;
    return dirtyHeader(header) ? kMsgDirtyHeader : 0;
  }
  if (IsNsf(header) || IsDisk(header)) return 0;

  uint8_t* member = nullptr;
  uint32_t memberSize = 0;
  // Nothing thrown by the archive code leaves this function; it is reported as a read failure.
  try {
    if (!LoadArchiveImage(file, &member, &memberSize)) return kMsgUnsupportedFormat;
  } catch (...) {
    return kMsgReadFailed;
  }
  BufferFreer freer{member};
  if (memberSize < 16) return kMsgReadFailed;
  const uint8_t* image = member;
  if (IsInes(image)) {
    uint64_t needed = 16 + uint64_t(image[4]) * kPrgUnit + uint64_t(image[5]) * kChrUnit +
                      ((image[6] & 0x04) ? kTrainerSize : 0);
    if (image[4] == 0 || memberSize < needed) return kMsgReadFailed;
    if (IsNes2(image)) return CheckNes2Header(image) ? 0 : kMsgUnsupportedFormat;
    std::string ext = GetFileExt(file);
    // Setting bit 0x20 turns an ASCII capital into its small letter, so .ZIP and .zip both match.
    // Members of a zip file are not reported for a dirty header, those of other archives are.
    bool isZip = ext.size() == 4 && ext[0] == '.' && (ext[1] | 0x20) == 'z' && (ext[2] | 0x20) == 'i' &&
                 (ext[3] | 0x20) == 'p';
    if (isZip) return 0;
    return dirtyHeader(image) ? kMsgDirtyHeader : 0;
  }
  if (IsNsf(image) || IsDisk(image)) return 0;
  return kMsgUnsupportedFormat;
}

// Writes exactly 8 bytes, little-endian: a 32-bit id and two 16-bit values. Disk games have no
// gameCrc, so they use game id, maker and side count. MatchesGameIdentity must be kept in step
// with this layout.
void PutGameIdentity(const ROM& rom, uint8_t* identity) {
  if (rom.mapperNumber == 20) {
    PutLe32(identity, rom.diskGameId);
    PutLe16(identity + 4, uint16_t(rom.diskMakerId));
    PutLe16(identity + 6, uint16_t(rom.diskSideCount));
  } else {
    PutLe32(identity, rom.gameCrc);
    PutLe16(identity + 4, 0);
    PutLe16(identity + 6, 0);
  }
}

bool MatchesGameIdentity(const ROM& rom, const uint8_t* identity) {
  // For anything but a disk game only the first four bytes count; the zeros stored behind them are
  // not compared.
  if (rom.mapperNumber != 20) return GetLe32(identity) == rom.gameCrc;
  return GetLe32(identity) == rom.diskGameId && GetLe16(identity + 4) == uint16_t(rom.diskMakerId) &&
         GetLe16(identity + 6) == uint16_t(rom.diskSideCount);
}
