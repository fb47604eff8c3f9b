// One loaded game image: an iNES cartridge, an NSF tune file or a disk-system
// image, from a plain file or from the first such image inside an archive.
#pragma once
#include <cstdint>

// Whether an NES 2.0 header (byte 7 bits 2-3 = 2) asks for nothing beyond
// what the loader supports: byte 8 low nibble and byte 9 zero, byte 7 bit 1
// clear, byte 14 bits 0-1 clear, and a mapper number other than 20 (the
// disk system). Reads only the 16 header bytes.
bool CheckNes2Header(const uint8_t* header);

class ROM {
 public:
  // Loads the image (archive extraction, IPS patch when "AutoIPS" is on,
  // CRCs, game database, per-game fixes). Throws a message text (const
  // char*) on failure and leaves nothing allocated.
  explicit ROM(const char* path);
  virtual ~ROM();

  ROM(const ROM&) = delete;
  ROM& operator=(const ROM&) = delete;

  int GetMapperNumber() const { return mapperNumber; }

  int32_t ipsApplied = 0;
  uint8_t header[16] = {};
  uint8_t nsfHeader[128] = {};

  // Owned buffers (null when absent). A disk image's prg is a 16-byte header
  // followed by the sides, 65500 bytes each; diskChanged has the same layout.
  uint8_t* prg = nullptr;
  uint8_t* chr = nullptr;
  uint8_t* trainer = nullptr;    // 512 bytes
  uint8_t* diskBios = nullptr;   // 8192 bytes
  uint8_t* diskChanged = nullptr;

  uint32_t gameCrc = 0;  // trainer + PRG: keys per-game behaviour
  uint32_t allCrc = 0;   // trainer + PRG + CHR: keys the game database
  uint32_t chrCrc = 0;
  uint32_t diskMakerId = 0;
  uint32_t diskGameId = 0;

  int32_t mapperNumber = 0;  // 20 disk system, 256 NSF
  int32_t diskSideCount = 0;
  int32_t isPal = 0;
  int32_t isNsf = 0;
  int32_t nsfPageCount = 0;  // 4 KB pages of tune data in prg

  // Of the file the image came from (for an archive, the archive's).
  char folder[260] = {};
  char baseName[256] = {};
  char path[260] = {};

 private:
  void Load(const char* file);
  void LoadCartridge(const uint8_t* image, uint32_t size);
  void LoadNsf(const uint8_t* image, uint32_t size);
  void LoadDisk(const uint8_t* image, uint32_t size);
  void LoadDiskBios();
  void ApplyGameFixes();
  void FreeAll();
};

// Checks a file's header without loading it: 0 when it may be opened; else a
// message number: 4 cannot be opened, 5 too short or truncated, 17 no
// supported image, 33 header bytes 8-15 not all zero (the caller asks).
int ProbeRomFile(const char* path);

// The 8 bytes that name a game in save-state and movie headers: u32 the game
// CRC (disk images: the disk game id), u16 the disk maker id and u16 the disk
// side count (both 0 for cartridges), little-endian. A cartridge matches by
// its CRC alone.
void PutGameIdentity(const ROM& rom, uint8_t* identity);
bool MatchesGameIdentity(const ROM& rom, const uint8_t* identity);

// The size of a disk side in an image.
constexpr uint32_t kDiskSideSize = 65500;
constexpr int kMaxDiskSides = 8;
