/*
 * Checks the ROM loader, the IPS patcher and the header probe against small images built in memory
 * and written to a temporary folder. Helpers assemble iNES, disk and NSF images, the fixture
 * points the program folder at the temporary one, and its Load turns the text the ROM constructor
 * throws into a null result plus a message. The tests share the global config and the game
 * database, so SetUp puts both in a known state before each fixture test. The tables of cases pair
 * an input with the message, header bytes or patched bytes it must give.
 */
#include "core/rom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/app_paths.h"
#include "base/archive.h"
#include "base/config.h"
#include "base/crc32.h"
#include "base/messages.h"
#include "core/game_database.h"
#include "core/ips.h"
#include "tests/base/archive_test_util.h"
#include "tests/core/forged_crc.h"

namespace {

using qxtest::Bytes;
using qxtest::Pattern;
using qxtest::TempFolder;
using qxtest::TextBytes;
using qxtest::WriteFile;
using qxtest::WriteZip;

// Header byte 4 counts PRG in units of this size and byte 5 counts CHR in units of kChr. With a
// 16-byte header, Ines(1, 1) is therefore 16 + 16384 + 8192 = 24592 bytes long.
constexpr size_t kPrg = 16384;
constexpr size_t kChr = 8192;

// An iNES image with tagged PRG and CHR (and trainer when byte 6 bit 2 is set).
Bytes Ines(int prgBanks, int chrBanks, uint8_t flags6 = 0, uint8_t flags7 = 0) {
  Bytes image = {'N', 'E', 'S', 0x1A, uint8_t(prgBanks), uint8_t(chrBanks), flags6, flags7,
                 0, 0, 0, 0, 0, 0, 0, 0};
  // The trainer sits between header and PRG, so with bit 2 set the PRG starts at 16 + 512 = 528
  // instead of 16. Tests that index into the image by hand depend on this.
  if (flags6 & 0x04) {
    Bytes trainer = Pattern(512, 0x55);
    image.insert(image.end(), trainer.begin(), trainer.end());
  }
  Bytes prg = Pattern(prgBanks * kPrg, 0x11);
  Bytes chr = Pattern(chrBanks * kChr, 0x77);
  image.insert(image.end(), prg.begin(), prg.end());
  image.insert(image.end(), chr.begin(), chr.end());
  return image;
}

// A disk image: "FDS" $1A, the side count, then the sides as given.
Bytes Disk(int sideCountByte, int sidesPresent) {
  // The count byte and the number of sides really present are separate arguments, so a test can
  // build a header that disagrees with its contents, such as Disk(0, 1).
  Bytes image = {'F', 'D', 'S', 0x1A, uint8_t(sideCountByte), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int s = 0; s < sidesPresent; s++) {
    Bytes side = Pattern(kDiskSideSize, uint8_t(0x20 + s));
    image.insert(image.end(), side.begin(), side.end());
  }
  return image;
}

// The bytes without their last n.
Bytes Cut(Bytes data, size_t n) {
  // n must not exceed the size of the data: the subtraction is unsigned and would wrap to a huge
  // length.
  data.resize(data.size() - n);
  return data;
}

// Builds a 128-byte header followed by dataBytes of data. With dataBytes 0 the image is the bare
// header, which is still a loadable NSF.
Bytes Nsf(size_t dataBytes) {
  Bytes image(128, 0);
  // The length 6 leaves out the literal's terminating zero: four letters, $1A and the byte $01.
  std::memcpy(image.data(), "NESM\x1A\x01", 6);
  image[6] = 3;  // songs
  Bytes data = Pattern(dataBytes, 0x33);
  image.insert(image.end(), data.begin(), data.end());
  return image;
}

// An iNES image whose game CRC (trainer + PRG) is `gameCrc`: the last four
// PRG bytes are chosen to give it.
Bytes InesWithGameCrc(int prgBanks, int chrBanks, uint8_t flags6, uint32_t gameCrc) {
  // The forged bytes are the end of the PRG, so prgBanks must be at least 1, and a test that cares
  // about PRG contents must keep clear of the last four bytes.
  Bytes image = Ines(prgBanks, chrBanks, flags6);
  ForgeGameCrc(&image, gameCrc);
  return image;
}

// googletest builds a new fixture object for each test, so every test gets its own temporary
// folder and files left by one test are not seen by the next.
class RomTest : public ::testing::Test {
 protected:
  // The program folder has to be set before GameDatabase::Load, because the database file is
  // looked for there. The IPS settings are reset here and not in TearDown; a test that changes
  // them can leave them changed. IpsPath is not reset, so a test that turns IpsPathUse on must
  // also set the path.
  void SetUp() override {
    qxtest::UseBuiltInMessages();
    SetProgramFolder(temp_.Folder().c_str());
    config.emulation.AutoIPS = 0;
    config.path.IpsPathUse = 0;
    GameDatabase::Load();  // no file: empty
  }
  // Loading again after the folder is reset drops entries that a test's own nesromdb.dat brought
  // into the shared database.
  void TearDown() override {
    SetProgramFolder("");
    GameDatabase::Load();
  }

  // Several tests write the same name in a loop, so each call has to replace the earlier contents.
  std::string Write(const std::string& name, const Bytes& data) {
    std::string path = temp_.Path(name);
    WriteFile(path, data);
    return path;
  }

  // Writes the disk BIOS in one of two forms: the bare 8 KB, or a 32 KB iNES file that holds the
  // same 8 KB at its end. Both must give the same rom->diskBios.
  void WriteBios(bool inesForm = false) {
    Bytes bios = Pattern(8192, 0xB1);
    if (inesForm) {
      Bytes file = Ines(2, 0);
      // 24592 = 16 + 16384 + 8192, the second half of the second PRG bank. The copy ends at 24592
      // + 8192 = 32784, exactly the file size of Ines(2, 0).
      std::copy(bios.begin(), bios.end(), file.begin() + 24592);
      WriteFile(temp_.Path("DISKSYS.ROM"), file);
    } else {
      WriteFile(temp_.Path("DISKSYS.ROM"), bios);
    }
  }

  // The loaded ROM, or null with the thrown text in *error.
  std::unique_ptr<ROM> Load(const std::string& path, const char** error = nullptr) {
    // The constructor reports failure by throwing a const char*; an exception of another type
    // passes through and fails the test. *error is written only on failure, so callers start it at
    // null. The text is read after the handler has ended and must still be valid then.
    try {
      return std::make_unique<ROM>(path.c_str());
    } catch (const char* text) {
      if (error) *error = text;
    }
    return nullptr;
  }

  // Declared in the fixture, so it is destroyed after TearDown has already moved the program
  // folder away from it.
  TempFolder temp_{"rom"};
};

// Pairs each kind of broken image with the one message it must give. Where an image could fail in
// more than one way, the row also fixes which check comes first.
TEST_F(RomTest, EachFailureGivesItsMessage) {
  struct Case {
    const char* what;
    std::string file;
    int message;
  };
  // The bytes handed to DamageFile start at offset 100 of the member, past its 16-byte header and
  // inside the PRG. The damage therefore lies in the data and not in the part that identifies the
  // format.
  std::string badZip = temp_.Path("damaged.zip");
  Bytes game = Ines(1, 1);
  ASSERT_TRUE(WriteZip(badZip, {{"game.nes", game}}));
  ASSERT_TRUE(qxtest::DamageFile(badZip, Bytes(game.begin() + 100, game.begin() + 132)));
  std::string shortMember = temp_.Path("short.zip");
  // The member has the right magic but only 5 bytes, so the length has to be checked before the
  // format is taken as iNES.
  ASSERT_TRUE(WriteZip(shortMember, {{"game.nes", Bytes{'N', 'E', 'S', 0x1A, 1}}}));
  std::string noImage = temp_.Path("noimage.zip");
  ASSERT_TRUE(WriteZip(noImage, {{"readme.txt", TextBytes("hello")}}));

  // A plain file of 16 bytes is too short, while 17 bytes passes that test. This one then fails
  // because its header promises a 16384-byte bank and only one byte follows.
  Bytes seventeen = Ines(1, 0);
  seventeen.resize(17);
  Bytes nes2 = Ines(1, 1, 0, 0x08);
  nes2[9] = 0x10;  // upper size bits
  Bytes wideNes2 = Ines(1, 1, 0, 0x08);
  wideNes2[8] = 0x01;  // mapper bits 8-11
  // The high nibble of byte 6 is the low half of the mapper number and the high nibble of byte 7
  // the high half: 4 and 1 give $14 = 20. That number is what the loader gives disk images, so a
  // cartridge must not claim it.
  Bytes mapper20 = Ines(2, 0, 0x40, 0x10);

  // All files are written while this array is built, so each row needs its own file name. No BIOS
  // file exists in this test, which means the rows for wrong side counts and short disks also show
  // that those errors are reported ahead of the missing BIOS. The NSF row is 100 bytes long:
  // enough for the general minimum, too few for its 128-byte header. The nine-sided disk is
  // complete, so only the count can be at fault.
  const Case cases[] = {
      {"16-byte file", Write("short.nes", Bytes(16, 'N')), kMsgFileTooShort},
      {"17-byte iNES with one PRG bank", Write("17.nes", seventeen), kMsgBadRomSize},
      {"no PRG", Write("noprg.nes", Ines(0, 1)), kMsgBadRomSize},
      {"CHR cut short", Write("cut.nes", Cut(Ines(1, 1), 1)), kMsgBadRomSize},
      {"trainer counted", Write("trainer.nes", Cut(Ines(1, 0, 0x04), 1)),
       kMsgBadRomSize},
      {"unknown file", Write("text.nes", TextBytes("this is not a game image at all")), kMsgUnsupportedFormat},
      {"zip without image", noImage, kMsgUnsupportedFormat},
      {"damaged zip member", badZip, kMsgUnsupportedFormat},
      {"archive image below 16 bytes", shortMember, kMsgFileTooShort},
      {"NES 2.0 with upper size bits", Write("nes2.nes", nes2), kMsgUnsupportedFormat},
      {"NES 2.0 with a mapper above 255", Write("nes2w.nes", wideNes2), kMsgUnsupportedFormat},
      {"cartridge claiming the disk board", Write("m20.nes", mapper20), kMsgUnsupportedFormat},
      {"NSF below its header", Write("short.nsf", Cut(Nsf(0), 28)),
       kMsgFileTooShort},
      {"disk of 0 sides", Write("zero.fds", Disk(0, 1)), kMsgUnsupportedFormat},
      {"disk shorter than its sides", Write("cut.fds", Cut(Disk(2, 2), 1)),
       kMsgDiskImageTooShort},
      {"disk of 9 sides", Write("nine.fds", Disk(9, 9)), kMsgTooManyDiskSides},
      {"disk without BIOS", Write("bios.fds", Disk(1, 1)), kMsgDiskBiosMissing},
  };
  for (const Case& c : cases) {
    const char* error = nullptr;
    EXPECT_EQ(Load(c.file, &error), nullptr) << c.what;
    // EXPECT_EQ compares two char pointers by address, so the thrown pointer must be the message
    // table's own text. The EXPECT_STREQ after it compares the characters.
    EXPECT_EQ(error, GetMessageText(c.message)) << c.what << ": " << (error ? error : "(none)");
    EXPECT_STREQ(error, BuiltInMessageText(c.message)) << c.what;
  }
}

TEST_F(RomTest, MissingFileNamesThePath) {
  // The name itself contains a %s, which must come through unchanged. If the loader used the
  // finished text or the path as a format string, this is where it would show.
  std::string path = temp_.Path("missing %s.nes");
  const char* error = nullptr;
  EXPECT_EQ(Load(path, &error), nullptr);
  ASSERT_NE(error, nullptr);
  std::string expected = BuiltInMessageText(kMsgCannotOpenFile);
  // Replaces just the first %s, the one in the message; the one inside the inserted path stays.
  // The comparison is by contents, since this text is made at run time.
  expected.replace(expected.find("%s"), 2, path);
  EXPECT_EQ(std::string(error), expected);
}

// The disk image is valid throughout and only DISKSYS.ROM changes, so each failure comes from the
// BIOS file. 8191 bytes is one below the smallest accepted size.
TEST_F(RomTest, DiskBiosFailures) {
  std::string disk = Write("game.fds", Disk(1, 1));
  struct Case {
    const char* what;
    Bytes bios;
    int message;
  };
  // At 16 + 16384 = 16400 bytes this file is longer than 8 KB, so a plain length check would
  // accept it. The loader has to recognize the iNES form and ask for 32784 bytes.
  Bytes inesShort = Ines(1, 0);  // "NES" $1A but no 8 KB at 24592
  const Case cases[] = {
      {"16 bytes", Bytes(16, 0), kMsgFileTooShort},
      {"below 8 KB", Bytes(8191, 0), kMsgFileTooShort},
      {"iNES form without the last 8 KB", inesShort, kMsgFileTooShort},
  };
  for (const Case& c : cases) {
    WriteFile(temp_.Path("DISKSYS.ROM"), c.bios);
    const char* error = nullptr;
    EXPECT_EQ(Load(disk, &error), nullptr) << c.what;
    EXPECT_EQ(error, GetMessageText(c.message)) << c.what;
  }
}

// Loads one image that has every cartridge part and compares each part with its place in the file,
// then an image without trainer and CHR to see which members stay null.
TEST_F(RomTest, CartridgeParts) {
  // Byte 6 is $15: bit 0 vertical, bit 2 trainer, high nibble 1. Together with the 4 in byte 7's
  // high nibble that makes mapper $41.
  Bytes image = Ines(2, 1, 0x05 | 0x10, 0x40);  // trainer, vertical, mapper $41
  image.insert(image.end(), {1, 2, 3});          // trailing bytes are ignored
  auto rom = Load(Write("cart.nes", image));
  ASSERT_NE(rom, nullptr);
  EXPECT_EQ(rom->GetMapperNumber(), 0x41);
  EXPECT_EQ(0, std::memcmp(rom->header, image.data(), 16));
  EXPECT_EQ(0, std::memcmp(rom->trainer, image.data() + 16, 512));
  EXPECT_EQ(0, std::memcmp(rom->prg, image.data() + 528, 2 * kPrg));
  EXPECT_EQ(0, std::memcmp(rom->chr, image.data() + 528 + 2 * kPrg, kChr));
  // Neither CRC includes the 16 header bytes. allCrc runs over trainer, PRG and CHR, while gameCrc
  // stops before the CHR; the three trailing bytes are in neither.
  EXPECT_EQ(rom->allCrc, Crc32(int(512 + 2 * kPrg + kChr), image.data() + 16));
  EXPECT_EQ(rom->gameCrc, Crc32(int(512 + 2 * kPrg), image.data() + 16));
  EXPECT_EQ(rom->chrCrc, Crc32(int(kChr), image.data() + 528 + 2 * kPrg));
  EXPECT_EQ(rom->ipsApplied, 0);
  EXPECT_EQ(rom->isNsf, 0);
  EXPECT_EQ(rom->diskSideCount, 0);
  EXPECT_EQ(rom->diskBios, nullptr);
  EXPECT_EQ(rom->diskChanged, nullptr);

  auto noChr = Load(Write("nochr.nes", Ines(1, 0)));
  ASSERT_NE(noChr, nullptr);
  // Missing parts are null pointers, not empty buffers, so code that reads chr or trainer has to
  // test the pointer first.
  EXPECT_EQ(noChr->chr, nullptr);
  EXPECT_EQ(noChr->chrCrc, 0u);
  EXPECT_EQ(noChr->trainer, nullptr);
}

// For an archive, path and baseName come from the archive file and not from the member inside it.
// The equal gameCrc shows that the member was still the image loaded.
TEST_F(RomTest, PathsOfThePlainFileOrTheArchive) {
  auto plain = Load(Write("Plain Game.nes", Ines(1, 1)));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(std::string(plain->path), temp_.Path("Plain Game.nes"));
  EXPECT_EQ(std::string(plain->folder), temp_.Folder());
  EXPECT_STREQ(plain->baseName, "Plain Game");

  std::string zip = temp_.Path("Packed.zip");
  ASSERT_TRUE(WriteZip(zip, {{"inner name.nes", Ines(1, 1)}}));
  auto packed = Load(zip);
  ASSERT_NE(packed, nullptr);
  EXPECT_EQ(std::string(packed->path), zip);
  EXPECT_STREQ(packed->baseName, "Packed");
  EXPECT_EQ(packed->gameCrc, plain->gameCrc);
}

// The mark is the exact text "(E)", capital letter and both brackets, anywhere in the file name.
// It wins even when "(U)" is present too, and a longer "(Europe)" does not count. The image is the
// same in every row, so only the name can make the difference.
TEST_F(RomTest, PalFromTheName) {
  struct Case {
    const char* name;
    int pal;
  };
  const Case cases[] = {
      {"Game (E).nes", 1}, {"Game (e).nes", 0}, {"Game (U).nes", 0}, {"(E) Game.nes", 1},
      {"Game (Europe).nes", 0}, {"Game (U) (E).nes", 1}, {"Game E.nes", 0},
  };
  for (const Case& c : cases) {
    auto rom = Load(Write(c.name, Ines(1, 1)));
    ASSERT_NE(rom, nullptr) << c.name;
    EXPECT_EQ(rom->isPal, c.pal) << c.name;
  }
}

// A disk has no iNES header of its own, so the loader makes one up and keeps the disk data in prg.
// This test fixes both layouts.
TEST_F(RomTest, DiskImage) {
  WriteBios();
  Bytes image = Disk(2, 2);
  // Offsets are into the first side, which starts after the 16-byte file header.
  image[16 + 15] = 0xA4;                                            // maker
  image[16 + 16] = 'Q', image[16 + 17] = 'X', image[16 + 18] = 'T', image[16 + 19] = ' ';  // game
  auto rom = Load(Write("game.fds", image));
  ASSERT_NE(rom, nullptr);
  EXPECT_EQ(rom->diskSideCount, 2);
  EXPECT_EQ(rom->GetMapperNumber(), 20);
  // The made-up header has PRG count 8, four per side, and nibbles 4 and 1 for mapper 20. The
  // remaining bytes are zero.
  const uint8_t header[16] = {'N', 'E', 'S', 0x1A, 8, 0, 0x40, 0x10};
  EXPECT_EQ(0, std::memcmp(rom->header, header, 16));
  // prg begins with a 16-byte disk header and the first side follows at prg + 16. Byte 4 here is
  // the plain side count, unlike byte 4 of rom->header.
  const uint8_t diskHeader[16] = {'F', 'D', 'S', 0x1A, 2, 0, 0x40, 0x10};
  EXPECT_EQ(0, std::memcmp(rom->prg, diskHeader, 16));
  EXPECT_EQ(0, std::memcmp(rom->prg + 16, image.data() + 16, 2 * kDiskSideSize));
  // diskChanged has one entry per byte of prg, its 16-byte header included, and starts all zero.
  // ASSERT stops at the first wrong byte instead of reporting thousands.
  for (size_t i = 0; i < 16 + 2 * kDiskSideSize; i++) ASSERT_EQ(rom->diskChanged[i], 0) << i;
  EXPECT_EQ(rom->diskMakerId, 0xA4u);
  // The four characters are packed with the first one highest: 'Q', 'X', 'T' and space are $51,
  // $58, $54 and $20.
  EXPECT_EQ(rom->diskGameId, 0x51585420u);
  // No CRC is calculated for disks, so code that looks up games by CRC sees 0 for each of them.
  EXPECT_EQ(rom->gameCrc, 0u);
  EXPECT_EQ(rom->allCrc, 0u);
  EXPECT_EQ(rom->chrCrc, 0u);
  EXPECT_EQ(rom->chr, nullptr);
  EXPECT_EQ(0, std::memcmp(rom->diskBios, Pattern(8192, 0xB1).data(), 8192));
}

TEST_F(RomTest, DiskSideCounts) {
  WriteBios(true);  // the iNES form of the BIOS file
  // Tries every allowed count up to kMaxDiskSides. header[4] is always four times prg[4]; three
  // sides, for instance, give 12 and 3.
  for (int sides = 1; sides <= kMaxDiskSides; sides++) {
    auto rom = Load(Write("sides.fds", Disk(sides, sides)));
    ASSERT_NE(rom, nullptr) << sides;
    EXPECT_EQ(rom->diskSideCount, sides);
    EXPECT_EQ(rom->header[4], sides * 4);
    EXPECT_EQ(rom->prg[4], sides);
    EXPECT_EQ(0, std::memcmp(rom->diskBios, Pattern(8192, 0xB1).data(), 8192)) << sides;
  }
}

// The page count is the data size divided by 4096 and rounded up: 4096 bytes fill one page, 4097
// need two, and 40000 (9.77 pages) need ten.
TEST_F(RomTest, NsfPages) {
  struct Case {
    size_t dataBytes;
    int pages;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {4096, 1}, {4097, 2}, {40000, 10}};
  for (const Case& c : cases) {
    Bytes image = Nsf(c.dataBytes);
    auto rom = Load(Write("tune.nsf", image));
    ASSERT_NE(rom, nullptr) << c.dataBytes;
    EXPECT_EQ(rom->isNsf, 1);
    EXPECT_EQ(rom->nsfPageCount, c.pages) << c.dataBytes;
    // 256 is outside what the two nibbles of an iNES header can express, so no plain iNES image
    // can have the same number.
    EXPECT_EQ(rom->GetMapperNumber(), 256);
    EXPECT_EQ(0, std::memcmp(rom->nsfHeader, image.data(), 128));
    EXPECT_EQ(Bytes(rom->header, rom->header + 16), Bytes(16, 0));
    // prg must exist even when the file has no data and the page count is 0.
    ASSERT_NE(rom->prg, nullptr);
    EXPECT_EQ(0, std::memcmp(rom->prg, image.data() + 128, c.dataBytes));
    // The rest of the last page has to be zero. With 4097 bytes of data, that is everything from
    // offset 4097 up to 8192.
    for (size_t i = c.dataBytes; i < size_t(c.pages) * 4096; i++) ASSERT_EQ(rom->prg[i], 0) << i;
  }
}

// A database entry replaces the header bytes, but the mapper stays the one the file gave. Both are
// tested, as the entry deliberately names a different board.
TEST_F(RomTest, DatabaseCorrectsTheHeaderButNotTheBoard) {
  Bytes image = Ines(1, 1, 0x10, 0);  // mapper 1, horizontal
  for (int i = 8; i < 16; i++) image[i] = 'X';  // a dirty header
  // The CRC starts after the header, so the dirty bytes do not affect which database entry
  // matches.
  uint32_t allCrc = Crc32(int(kPrg + kChr), image.data() + 16);
  char line[128];
  // The number after the name is the new byte 6: 33 = $21, mapper nibble 2 with vertical
  // mirroring. The image has no trainer, so the second CRC covers the PRG alone.
  std::snprintf(line, sizeof(line), "%08X;%08X;Some Game;33;0;0;0;J\n", allCrc,
                Crc32(int(kPrg), image.data() + 16));
  WriteFile(temp_.Path("nesromdb.dat"), TextBytes(line));
  // SetUp loaded the database before this file existed, so it must be loaded again to see the
  // entry.
  GameDatabase::Load();
  auto rom = Load(Write("dirty.nes", image));
  ASSERT_NE(rom, nullptr);
  EXPECT_EQ(rom->header[6], 33);  // mapper nibble 2, vertical
  EXPECT_EQ(rom->header[7], 0);
  EXPECT_EQ(Bytes(rom->header + 8, rom->header + 16), Bytes(8, 0));
  // Still 1, from the file's own $10 in byte 6, although header[6] now reads as board 2.
  EXPECT_EQ(rom->GetMapperNumber(), 1);
}

// Each row replaces one byte of an accepted NES 2.0 header. In byte 8 the low nibble is refused
// and the high nibble allowed; byte 9 is refused for either nibble; in byte 14 bits 0 and 1 are
// refused but bit 2 is not.
TEST_F(RomTest, CheckNes2Header) {
  struct Case {
    int byte, value;
    bool accepted;
  };
  const Case cases[] = {
      {8, 0x00, true},  {8, 0x10, true},  {8, 0x01, false}, {9, 0x01, false}, {9, 0x10, false},
      {7, 0x0A, false}, {14, 0x01, false}, {14, 0x02, false}, {14, 0x04, true}, {10, 0x77, true},
      {6, 0x40, true},  {7, 0x18, true},
  };
  for (const Case& c : cases) {
    uint8_t header[16] = {'N', 'E', 'S', 0x1A, 1, 1, 0, 0x08};
    // This assigns and does not OR, so the rows for byte 7 have to carry the $08 that marks NES
    // 2.0 themselves.
    header[c.byte] = uint8_t(c.value);
    EXPECT_EQ(CheckNes2Header(header), c.accepted) << c.byte << "=" << c.value;
  }
  // The nibbles 4 and 1 make 20, the disk board, which is refused here just as in a plain iNES
  // header.
  uint8_t disk[16] = {'N', 'E', 'S', 0x1A, 1, 1, 0x40, 0x18};  // mapper 20
  EXPECT_FALSE(CheckNes2Header(disk));
}

// Byte 10 survives loading. In NES 2.0 the bytes from 8 on have a meaning, so they must not be
// wiped as dirt.
TEST_F(RomTest, Nes2HeaderIsLoadedWhenSupported) {
  Bytes image = Ines(1, 1, 0x00, 0x08);
  image[10] = 0x70;  // PRG-RAM size: not checked
  auto rom = Load(Write("nes2.nes", image));
  ASSERT_NE(rom, nullptr);
  EXPECT_EQ(rom->header[10], 0x70);
}

// ---------------------------------------------------------------------------
// Per-game fixes, on images forged to carry the keyed game CRC.

// Every row of the per-game fixes, written out apart from the loader's own
// table so that a slip in either shows. Each image starts as board 3 with
// vertical and four-screen set and no VS bit, so every header change shows.
enum FixFlag : int {
  // The values are separate bits, so a row can combine them, as in kVs | kHorizontal. A row should
  // name at most one of the mirroring flags, as each of them clears the same two bits first.
  kBattery = 1,      // byte 6 bit 1
  kVertical = 2,     // byte 6 bits 0 and 3 cleared, then bit 0 set
  kHorizontal = 4,   // byte 6 bits 0 and 3 cleared
  kFourScreen = 8,   // byte 6 bits 0 and 3 cleared, then bit 3 set
  // This replaces the whole byte, including the mapper nibble and any battery bit. The board
  // number is kept apart from the header and does not follow it.
  kByte6One = 16,    // byte 6 = 1
  kVs = 32,          // byte 7 bit 0
};

// One expected fix: the CRC that selects it and everything it changes. Fields that change nothing
// hold 0, -1 or an empty list.
struct FixRow {
  uint32_t crc;
  int flags;
  int mapper;  // -1: the header's
  // Pairs of offset and new value. Offsets count from the start of the PRG, not from the start of
  // the file.
  std::vector<std::pair<uint32_t, uint8_t>> prg;
  int chr0;  // -1: unchanged
};

// When a fix in the loader is added or changed, the matching row here has to change too. For
// example, the row for $42E03E4A expects the battery bit set and board 118 in place of the
// header's 3.
const FixRow kFixRows[] = {
      {0x7831B2FF, kBattery, -1, {}, -1},
      {0x190A3E11, kBattery, -1, {}, -1},
      {0x52449508, kBattery, -1, {}, -1},
      {0x0973F714, kBattery, -1, {}, -1},
      {0x7172F3D4, kBattery, -1, {}, -1},
      {0xA5781280, kBattery, -1, {}, -1},
      {0x8CE9C87B, kBattery, -1, {}, -1},
      {0xEC47296D, kBattery, -1, {}, -1},
      {0xCEE5857B, kBattery, -1, {}, -1},
      {0xE63D9193, kBattery, -1, {}, -1},
      {0xD54F5DA9, kBattery, -1, {}, -1},
      {0x1E0C7EA3, kBattery, -1, {}, -1},
      {0xF3FEB3AB, kBattery, -1, {}, -1},
      {0xA524AE9B, kBattery, -1, {}, -1},
      {0x46DC6E57, kBattery, -1, {}, -1},
      {0x66B2DEC7, kBattery, -1, {}, -1},
      {0x92B07FD9, kBattery, -1, {}, -1},
      {0x8EE6463A, kBattery, -1, {}, -1},
      {0xAF754426, kBattery, -1, {}, -1},
      {0xFE4E5B11, kBattery, -1, {}, -1},
      {0x57C12C17, kBattery, -1, {}, -1},
      {0xE91548D8, kBattery, -1, {}, -1},
      {0xC9CCE8F2, kBattery, -1, {}, -1},
      {0x983D8175, kBattery, -1, {}, -1},
      {0x894EFDBC, kBattery, -1, {}, -1},
      {0x19E81461, kBattery, -1, {}, -1},
      {0xBE06853F, kBattery, -1, {}, -1},
      {0x0BE0A328, kBattery, -1, {}, -1},
      {0x5B457641, kBattery, -1, {}, -1},
      {0xF51A7F46, kBattery, -1, {}, -1},
      {0x31CD9903, kBattery, -1, {}, -1},
      {0xE49FC53E, kBattery, -1, {}, -1},
      {0x09499F4D, kBattery, -1, {}, -1},
      {0x2E991109, kBattery, -1, {}, -1},
      {0x170250DE, kBattery, -1, {}, -1},
      {0x3296FF7A, kBattery, -1, {}, -1},
      {0x429FD177, kBattery, -1, {}, -1},
      {0xDD454208, kBattery, -1, {}, -1},
      {0xB1B9E187, kBattery, -1, {}, -1},
      {0xAF15338F, kBattery, -1, {}, -1},
      {0x836CC1AB, kBattery, -1, {}, -1},
      {0xFDE79681, kBattery, -1, {}, -1},
      {0xFEAC6916, kBattery, -1, {}, -1},
      {0x67898319, kBattery, -1, {}, -1},
      {0x95AAED34, kBattery, -1, {}, -1},
      {0x17627D4B, kBattery, -1, {}, -1},
      {0x4819A595, kBattery, -1, {}, -1},
      {0x3B0FB600, kBattery, -1, {}, -1},
      {0x42E03E4A, kBattery, 118, {}, -1},
      {0x63AF202F, kVertical, -1, {}, -1},
      {0x99A62E47, kVertical, -1, {}, -1},
      {0x0EAA7515, kVertical, -1, {}, -1},
      {0x22AB9694, kVertical, -1, {}, -1},
      {0x2061772A, kVertical, -1, {}, -1},
      {0x2BB6A0F8, kVertical, -1, {}, -1},
      {0x28C11D24, kVertical, -1, {}, -1},
      {0x02863604, kVertical, -1, {}, -1},
      {0x58581770, kVertical, -1, {}, -1},
      {0xE16BB5FE, kHorizontal, -1, {}, -1},
      {0xC68363F6, kHorizontal, -1, {}, -1},
      {0x8218C637, kByte6One, -1, {}, -1},
      {0xAF2BBCBC, kByte6One, -1, {{0x090D, 0x6E}, {0x7FDF, 0xFF}, {0x7FE4, 0x00}}, -1},
      {0x3ACD4BF1, kByte6One, -1, {{0x090D, 0x6E}, {0x7FDF, 0xFF}, {0x7FE4, 0x00}}, -1},
      {0x8BBE9BEC, kByte6One, -1, {{0x090D, 0x6E}, {0x7FDF, 0xFF}, {0x7FE4, 0x00}}, -1},
      {0x932A077A, 0, 87, {}, -1},
      {0x547E6CC1, 0, 48, {}, -1},
      {0xFD3FC292, 0, 32, {}, -1},
      {0xE63F7D0B, 0, 101, {}, -1},
      {0x57970078, 0, -1, {{0x078C, 0x6C}, {0x3FE1, 0xFF}, {0x3FE6, 0x00}}, -1},
      {0x85534474, 0, -1, {{0x29E9, 0xEA}, {0x29EA, 0xEA}, {0x29F8, 0xEA}, {0x29F9, 0xEA}}, -1},
      {0x1995AC4E, 0, -1, {{0x1F7AD, 0xFF}, {0x1F7BC, 0x00}}, -1},
      {0x20D22251, 0, -1, {{0x1F17E, 0xEA}, {0x1F17F, 0xEA}}, -1},
      {0x11469CE3, 0, -1, {}, 1},
      {0x3FCCDC7B, 0, -1, {{0xF666, 0x9D}}, -1},
      {0xDB564628, 0, -1, {{0x30195, 0xC0}}, -1},
      {0xFD0299C3, 0, -1, {{0x3D522, 0xA9}, {0x3D523, 0x19}}, -1},
      {0x255B129C, 0, -1, {{0x2D0B, 0x01}, {0xBEC0, 0x01}}, -1},
      {0xED588F00, kVs, -1, {}, -1},
      {0x8850924B, kVs, -1, {}, -1},
      {0xCF36261E, kVs, -1, {}, -1},
      {0xE1AA8214, kVs, -1, {}, -1},
      {0xEC461DB9, kVs, -1, {}, -1},
      {0xE528F651, kVs, -1, {}, -1},
      {0xCC2C4B5D, kVs, -1, {}, -1},
      {0xA93A5AEE, kVs, -1, {}, -1},
      {0x86167220, kVs, -1, {}, -1},
      {0x46914E3E, kVs, -1, {}, -1},
      {0x70433F2C, kVs, -1, {}, -1},
      {0x8D15A6E6, kVs, -1, {}, -1},
      {0x1E438D52, kVs, -1, {}, -1},
      {0x07138C06, kVs, -1, {}, -1},
      {0x43A357EF, kVs, -1, {}, -1},
      {0x737DD1BF, kVs, -1, {}, -1},
      {0x4BF3972D, kVs, -1, {}, -1},
      {0x8B60CC58, kVs, -1, {}, -1},
      {0x8192C804, kVs, -1, {}, -1},
      {0xD99A2087, kVs, -1, {}, -1},
      {0x70901B25, kVs, 99, {}, -1},
      {0xD5D7EAC4, kVs, 1, {}, -1},
      {0xFFBEF374, kVs, 2, {}, -1},
      {0x8C0C2DF5, kVs, 2, {}, -1},
      {0xEB2DBA63, kVs, 4, {}, -1},
      {0x98CFE016, kVs, 4, {}, -1},
      {0x9818F656, kVs, 4, {}, -1},
      {0x135ADF7C, kVs, 4, {}, -1},
      {0xF9D3B0A3, kVs | kHorizontal, 4, {}, -1},
      {0x9924980A, kVs | kHorizontal, 4, {}, -1},
      {0x66BB838F, kVs | kHorizontal, 4, {}, -1},
      {0x17AE56BE, kVs | kFourScreen, 4, {}, -1},
      {0xE2C0A2BE, kVs, 68, {}, -1},
      {0xCBE85490, kVs | kFourScreen, -1, {}, -1},
      {0x29155E0C, kVs | kFourScreen, -1, {}, -1},
      {0xFF5135A3, kVs | kFourScreen, -1, {}, -1},
      {0xC99EC059, kVs | kFourScreen, 99, {}, -1},
      {0xCA85E56D, kVs | kFourScreen, 99, {}, -1},
      {0x16D3F469, kVs | kVertical, -1, {}, -1},
      {0x0B65A917, kVs, -1, {{0x7FDF, 0xFF}, {0x7FE4, 0x00}}, -1},
      {0x8A6A9848, kVs, -1, {{0x7FDD, 0xFF}, {0x7FE2, 0x00}}, -1},
      {0xAE8063EF, kVs, -1, {{0x7FDD, 0xFF}, {0x7FE2, 0x00}}, -1},

};

TEST_F(RomTest, PerGameFixes) {
  constexpr uint8_t kFlags6 = 0x39;  // board 3, four-screen, vertical
  for (const FixRow& row : kFixRows) {
    // Adds the CRC to every failure below, since otherwise nothing would tell which row of the
    // table failed.
    SCOPED_TRACE(::testing::Message() << std::hex << row.crc);
    // Enough PRG for the highest patched byte, clear of the forged last four.
    uint32_t highest = 0;
    for (const auto& poke : row.prg) highest = std::max(highest, poke.first);
    // The PRG must hold the highest patched byte plus the four forged ones, hence highest + 5. For
    // $3D523 that is 251176 bytes, so the count doubles to 16 banks (262144). A row without
    // patches stays at one bank.
    int prgBanks = 1;
    while (size_t(prgBanks) * kPrg < highest + 5) prgBanks *= 2;
    Bytes image = InesWithGameCrc(prgBanks, 1, kFlags6, row.crc);
    auto rom = Load(Write("fix.nes", image));
    ASSERT_NE(rom, nullptr);
    // The stored CRC is that of the image before the fix; it is not recalculated after bytes are
    // patched.
    ASSERT_EQ(rom->gameCrc, row.crc);

    // Builds the expected header from the row's flags. Starting from $39, battery gives $3B,
    // vertical $31, horizontal $30 and four-screen $38.
    uint8_t byte6 = kFlags6, byte7 = 0;
    if (row.flags & kBattery) byte6 |= 0x02;
    if (row.flags & kVertical) byte6 = uint8_t((byte6 & ~0x09) | 0x01);
    if (row.flags & kHorizontal) byte6 &= uint8_t(~0x09);
    if (row.flags & kFourScreen) byte6 = uint8_t((byte6 & ~0x09) | 0x08);
    if (row.flags & kByte6One) byte6 = 0x01;
    if (row.flags & kVs) byte7 |= 0x01;
    if (row.mapper < 0) {
      EXPECT_EQ(rom->header[6], byte6);
      EXPECT_EQ(rom->header[7], byte7);
      // The board stays 3 even for kByte6One rows, whose header[6] no longer has a 3 in its high
      // nibble.
      EXPECT_EQ(rom->GetMapperNumber(), 3);
    } else {
      // A new board number need not show in the header's nibbles.
      EXPECT_EQ(rom->header[6] & 0x0F, byte6 & 0x0F);
      EXPECT_EQ(rom->header[7] & 0x0F, byte7 & 0x0F);
      EXPECT_EQ(rom->GetMapperNumber(), row.mapper);
    }

    // The whole PRG is compared with a patched copy, so a missing patch, a wrong value and a stray
    // write elsewhere all fail.
    Bytes prg(image.begin() + 16, image.begin() + 16 + prgBanks * kPrg);
    for (const auto& poke : row.prg) prg[poke.first] = poke.second;
    EXPECT_EQ(0, std::memcmp(rom->prg, prg.data(), prg.size()));
    // Without a CHR fix the first byte must equal the file's, which begins right after the PRG.
    const uint8_t chr0 = row.chr0 < 0 ? image[16 + prgBanks * kPrg] : uint8_t(row.chr0);
    EXPECT_EQ(rom->chr[0], chr0);
  }
}

// The image size is not part of the CRC match, so a matching CRC can arrive with an image too
// small for its fix. It must then load as it is, without a write past the end of the buffer.
TEST_F(RomTest, FixThatDoesNotFitTheImageIsSkipped) {
  struct Case {
    uint32_t crc;
    int prgBanks, chrBanks;
  };
  // Each CRC asks for a byte past the image given here.
  const Case cases[] = {
      {0xDB564628, 1, 1},   // PRG $30195
      {0x1995AC4E, 2, 0},   // PRG $1F7AD
      {0xAF2BBCBC, 1, 1},   // PRG $7FDF, and byte 6 with it
      {0x11469CE3, 1, 0},   // CHR byte 0 without CHR
  };
  for (const Case& c : cases) {
    Bytes image = InesWithGameCrc(c.prgBanks, c.chrBanks, 0x00, c.crc);
    auto rom = Load(Write("forged.nes", image));
    ASSERT_NE(rom, nullptr) << std::hex << c.crc;
    EXPECT_EQ(rom->gameCrc, c.crc);
    // A fix is applied whole or not at all. For $AF2BBCBC the first offset, $090D, would fit in 16
    // KB, but $7FDF does not, so neither that byte nor byte 6 may change.
    EXPECT_EQ(0, std::memcmp(rom->header, image.data(), 16)) << std::hex << c.crc;
    EXPECT_EQ(0, std::memcmp(rom->prg, image.data() + 16, c.prgBanks * kPrg)) << std::hex << c.crc;
  }
  // The same CHR fix applies when the image has CHR.
  auto withChr = Load(Write("chr.nes", InesWithGameCrc(1, 1, 0, 0x11469CE3)));
  ASSERT_NE(withChr, nullptr);
  EXPECT_EQ(withChr->chr[0], 0x01);
}

// The images have the VS bit clear and no forged CRC; the board number alone must set it. Board 99
// is $63, so byte 6 gets $30 and byte 7 gets $60.
TEST_F(RomTest, VsBitForBoards99And151) {
  for (int mapper : {99, 151}) {
    auto rom = Load(Write("vs.nes", Ines(2, 1, uint8_t((mapper & 0x0F) << 4), uint8_t(mapper & 0xF0))));
    ASSERT_NE(rom, nullptr);
    EXPECT_EQ(rom->header[7] & 0x01, 1) << mapper;
  }
}

// ---------------------------------------------------------------------------
// IPS patches.

Bytes Patch(std::initializer_list<Bytes> records, bool eof = true) {
  // Records are passed as raw bytes: a 3-byte offset, a 2-byte size, then the data, with the high
  // byte first. Size 0 marks a run, followed by a 2-byte length and the one value to repeat.
  // Passing eof = false leaves the patch without its end mark.
  Bytes patch = TextBytes("PATCH");
  for (const Bytes& r : records) patch.insert(patch.end(), r.begin(), r.end());
  if (eof) patch.insert(patch.end(), {'E', 'O', 'F'});
  return patch;
}

// Calls the patcher directly on an 8-byte buffer, so it needs neither files nor the fixture.
TEST(IpsTest, Records) {
  struct Case {
    const char* what;
    Bytes patch;
    int result;
    // Left empty where a patch fails partway: the buffer may already be partly changed, so its
    // contents are not compared.
    Bytes image;  // after, from 8 bytes of 0x11
  };
  const Bytes fresh(8, 0x11);
  // Writing past the end is not an error: four bytes at offset 6 leave just the first two, a
  // record at offset 256 is dropped whole, and the result is still 1. A patch that stops before
  // its EOF mark gives 0. The shortest valid patch is 8 bytes, "PATCH" and "EOF" with nothing
  // between.
  const Case cases[] = {
      {"normal", Patch({{0, 0, 2, 0, 3, 0xA1, 0xA2, 0xA3}}), 1,
       {0x11, 0x11, 0xA1, 0xA2, 0xA3, 0x11, 0x11, 0x11}},
      {"run", Patch({{0, 0, 1, 0, 0, 0, 4, 0xEE}}), 1, {0x11, 0xEE, 0xEE, 0xEE, 0xEE, 0x11, 0x11, 0x11}},
      {"two records", Patch({{0, 0, 0, 0, 1, 0x01}, {0, 0, 7, 0, 1, 0x07}}), 1,
       {0x01, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x07}},
      {"past the end is dropped", Patch({{0, 0, 6, 0, 4, 1, 2, 3, 4}, {0, 1, 0, 0, 1, 9}}), 1,
       {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 1, 2}},
      {"run past the end", Patch({{0, 0, 5, 0, 0, 0xFF, 0xFF, 0x22}}), 1,
       {0x11, 0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22}},
      {"no records", Patch({}), 1, fresh},
      {"missing EOF", Patch({{0, 0, 0, 0, 1, 0x99}}, false), 0, {}},
      {"record cut short", Patch({{0, 0, 0, 0, 4, 1, 2}}, false), 0, {}},
      {"run cut short", Patch({{0, 0, 0, 0, 0, 0, 4}}, false), 0, {}},
      {"offset cut short", Bytes{'P', 'A', 'T', 'C', 'H', 0, 0, 0, 0, 1, 5, 'E', 'O'}, 0, {}},
      {"shorter than 8 bytes", TextBytes("PATCHEO"), 0, fresh},
      {"wrong magic", TextBytes("PATCXEOF"), 0, fresh},
  };
  for (const Case& c : cases) {
    Bytes image = fresh;
    EXPECT_EQ(ApplyIpsPatch(c.patch.data(), image.data(), uint32_t(image.size()), uint32_t(c.patch.size())),
              c.result)
        << c.what;
    if (!c.image.empty()) {
      EXPECT_EQ(image, c.image) << c.what;
    }
  }
}

// Patch offsets count from the start of the file, header included. The patch therefore has to be
// applied before the header is read, or a changed mapper would have no effect.
TEST_F(RomTest, IpsPatchDecidesTheFormat) {
  config.emulation.AutoIPS = 1;
  Bytes image = Ines(1, 1, 0x00, 0x00);
  std::string path = Write("game.nes", image);
  // Offset 6: board 2 and vertical mirroring; offset 16: the first PRG byte.
  WriteFile(temp_.Path("game.ips"), Patch({{0, 0, 6, 0, 1, 0x21}, {0, 0, 16, 0, 1, 0x5A}}));
  auto rom = Load(path);
  ASSERT_NE(rom, nullptr);
  EXPECT_EQ(rom->ipsApplied, 1);
  EXPECT_EQ(rom->header[6], 0x21);
  EXPECT_EQ(rom->GetMapperNumber(), 2);
  EXPECT_EQ(rom->prg[0], 0x5A);
  image[6] = 0x21;
  image[16] = 0x5A;
  // The expected CRC is taken over the patched bytes, so gameCrc identifies the patched game and
  // not the file on disk.
  EXPECT_EQ(rom->gameCrc, Crc32(int(kPrg), image.data() + 16));

  // A patch that turns the header into garbage makes the image unknown.
  WriteFile(temp_.Path("game.ips"), Patch({{0, 0, 0, 0, 1, 'X'}}));
  const char* error = nullptr;
  EXPECT_EQ(Load(path, &error), nullptr);
  EXPECT_EQ(error, GetMessageText(kMsgUnsupportedFormat));
}

// The record itself is complete and just the end mark is missing. A bad patch must not stop the
// game from loading, and its byte must not reach the PRG.
TEST_F(RomTest, IpsPatchWithoutEofChangesNothing) {
  config.emulation.AutoIPS = 1;
  Bytes image = Ines(1, 1);
  std::string path = Write("game.nes", image);
  WriteFile(temp_.Path("game.ips"), Patch({{0, 0, 16, 0, 1, 0x5A}}, false));
  auto rom = Load(path);
  ASSERT_NE(rom, nullptr);
  EXPECT_EQ(rom->ipsApplied, 0);
  EXPECT_EQ(rom->prg[0], image[16]);
}

// SetUp turned AutoIPS off, so the matching patch beside the image has to be left alone.
TEST_F(RomTest, IpsOnlyWhenAutoIpsIsOn) {
  std::string path = Write("game.nes", Ines(1, 1));
  WriteFile(temp_.Path("game.ips"), Patch({{0, 0, 16, 0, 1, 0x5A}}));
  auto rom = Load(path);
  ASSERT_NE(rom, nullptr);
  EXPECT_EQ(rom->ipsApplied, 0);
  EXPECT_NE(rom->prg[0], 0x5A);
}

// All the patches write the first PRG byte with a different value, so prg[0] tells which one was
// used: $21 from the zip, $F0 or $5E from the image's folder, $3C from the patch folder.
TEST_F(RomTest, IpsFolderPatchBeforeZipPatch) {
  config.emulation.AutoIPS = 1;
  Bytes image = Ines(1, 1);
  Bytes folderPatch = Patch({{0, 0, 16, 0, 1, 0xF0}});
  Bytes zipPatch = Patch({{0, 0, 16, 0, 1, 0x21}});
  std::string zip = temp_.Path("game.zip");
  // The empty member comes first and has to be passed over in favour of the next patch. The
  // capital extension of the second one must be accepted as well.
  ASSERT_TRUE(WriteZip(zip, {{"game.nes", image}, {"empty.ips", {}}, {"inner.IPS", zipPatch}}));

  auto fromZip = Load(zip);
  ASSERT_NE(fromZip, nullptr);
  EXPECT_EQ(fromZip->ipsApplied, 1);
  EXPECT_EQ(fromZip->prg[0], 0x21);

  // The patch takes its name from the archive, game.zip, and wins over the one packed inside.
  WriteFile(temp_.Path("game.ips"), folderPatch);
  auto fromFolder = Load(zip);
  ASSERT_NE(fromFolder, nullptr);
  EXPECT_EQ(fromFolder->prg[0], 0xF0);

  // With the patch folder on, the image's own folder is not looked at.
  config.path.IpsPathUse = 1;
  // A relative path, resolved against the program folder, which SetUp made the temporary folder.
  // It does not exist yet, so the search falls back to the patch in the zip although game.ips
  // still lies beside the image.
  std::snprintf(config.path.IpsPath, sizeof(config.path.IpsPath), "patches/");
  auto noFolderPatch = Load(zip);
  ASSERT_NE(noFolderPatch, nullptr);
  EXPECT_EQ(noFolderPatch->prg[0], 0x21);
  std::filesystem::create_directories(temp_.Path("patches"));
  WriteFile(temp_.Path("patches") + "/game.ips", Patch({{0, 0, 16, 0, 1, 0x3C}}));
  auto patchFolder = Load(zip);
  ASSERT_NE(patchFolder, nullptr);
  EXPECT_EQ(patchFolder->prg[0], 0x3C);
  // The folder setting names the folder itself also without its trailing
  // separator, never a file beside it.
  std::snprintf(config.path.IpsPath, sizeof(config.path.IpsPath), "patches");
  // A new value for the patch beside the image: reading $5E would mean that the image's own folder
  // was searched after all.
  WriteFile(temp_.Path("game.ips"), Patch({{0, 0, 16, 0, 1, 0x5E}}));
  auto noSeparator = Load(zip);
  ASSERT_NE(noSeparator, nullptr);
  EXPECT_EQ(noSeparator->prg[0], 0x3C);
}

// The image still loads from the archive, but the search for a patch inside it depends on the
// extension being in lower case. The probe, tested below, accepts both spellings.
TEST_F(RomTest, IpsInsideAnUpperCaseZipIsNotSearched) {
  config.emulation.AutoIPS = 1;
  std::string zip = temp_.Path("GAME.ZIP");
  ASSERT_TRUE(WriteZip(zip, {{"game.nes", Ines(1, 1)}, {"fix.ips", Patch({{0, 0, 16, 0, 1, 0x21}})}}));
  auto rom = Load(zip);
  ASSERT_NE(rom, nullptr);
  EXPECT_EQ(rom->ipsApplied, 0);
  EXPECT_NE(rom->prg[0], 0x21);
}

// ---------------------------------------------------------------------------
// The header probe.

TEST_F(RomTest, ProbeRomFile) {
  // Byte 12 is unused in a plain iNES header, so a value there makes it dirty. The same byte set
  // in the NES 2.0 header below is legitimate and must not be reported.
  Bytes dirty = Ines(1, 1);
  dirty[12] = 'D';
  Bytes nes2 = Ines(1, 1, 0, 0x08);
  nes2[12] = 1;
  Bytes badNes2 = nes2;
  badNes2[9] = 1;
  Bytes noPrg = Ines(0, 1);
  Bytes cut = Ines(1, 1);
  cut.pop_back();

  // Any file of that name is removed first. On a file system that ignores case, dirty.zip and
  // DIRTY.ZIP are one file; both hold the same member, so either row still holds. The check is an
  // EXPECT because ASSERT cannot be used in a function that returns a value.
  auto zipOf = [&](const std::string& name, const Bytes& member) {
    std::string path = temp_.Path(name);
    std::remove(path.c_str());
    EXPECT_TRUE(WriteZip(path, {{"game.nes", member}}));
    return path;
  };
  struct Case {
    const char* what;
    std::string path;
    int result;
  };
  // The probe returns a message number, or 0 when there is nothing to report, and does not throw.
  // It looks less deeply than the loader: a disk of 0 sides passes. A dirty header is reported for
  // a plain file and for a zip under another extension, but not for one named .zip in either case.
  // Missing or short PRG and CHR in an archive give kMsgReadFailed, where the loader says
  // kMsgBadRomSize for a plain file.
  const Case cases[] = {
      {"missing", temp_.Path("missing.nes"), kMsgCannotOpenFile},
      {"15 bytes", Write("p15.nes", Bytes(15, 'N')), kMsgReadFailed},
      {"clean iNES", Write("clean.nes", Ines(1, 1)), 0},
      {"dirty iNES", Write("dirty.nes", dirty), kMsgDirtyHeader},
      {"NES 2.0", Write("nes2.nes", nes2), 0},
      {"NES 2.0 unsupported", Write("bad2.nes", badNes2), kMsgUnsupportedFormat},
      {"NSF", Write("tune.nsf", Nsf(10)), 0},
      {"disk", Write("disk.fds", Disk(0, 0)), 0},
      {"text", Write("text.txt", TextBytes("not an image, not an archive")), kMsgUnsupportedFormat},
      {"zip, clean", zipOf("clean.zip", Ines(1, 1)), 0},
      {"zip, dirty", zipOf("dirty.zip", dirty), 0},
      {"zip named in upper case, dirty", zipOf("DIRTY.ZIP", dirty), 0},
      {"zip content under another name, dirty", zipOf("dirty.arc", dirty), kMsgDirtyHeader},
      {"zip, NES 2.0 unsupported", zipOf("bad2.zip", badNes2), kMsgUnsupportedFormat},
      {"zip, no PRG", zipOf("noprg.zip", noPrg), kMsgReadFailed},
      {"zip, cut short", zipOf("cut.zip", cut), kMsgReadFailed},
      {"zip, member below 16 bytes", zipOf("tiny.zip", Bytes(15, 'N')), kMsgReadFailed},
      {"zip, member no image", zipOf("junk.zip", TextBytes("junk junk junk junk junk")), kMsgUnsupportedFormat},
      {"zip, NSF member", zipOf("nsf.zip", Nsf(1)), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ProbeRomFile(c.path.c_str()), c.result) << c.what;
}

}  // namespace
