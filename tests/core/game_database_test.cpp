/*
 * Checks how the game database file is parsed and used to repair cartridge headers, and what the
 * VS DIP-switch tables hold. The database tests work on one set of entries shared by the whole
 * process: each puts a nesromdb.dat in a temporary folder, makes that the program folder, and
 * queries the result through VerifyHeader and Lookup. The DIP-switch tests need no file. They
 * fetch a table by game CRC and walk its flat run of entries, first for structure and then entry
 * by entry against a second copy spelled out here.
 */
#include "core/game_database.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/app_paths.h"
#include "core/vs_dip.h"
#include "tests/base/archive_test_util.h"

namespace {

using qxtest::TempFolder;
using qxtest::TextBytes;

// Gives each test a program folder of its own. The entries live outside the fixture and outlast
// it, so a test must load before it can rely on what the database holds.
class GameDatabaseTest : public ::testing::Test {
 protected:
  // Only the folder changes here; nothing is loaded. A test that does not call WriteDatabase has
  // to call Load itself to drop the entries of an earlier load.
  void SetUp() override { SetProgramFolder(temp_.Folder().c_str()); }
  void TearDown() override {
    // The folder is switched before Load because temp_ still exists at this point: loading first
    // would read this test's file again and leave its entries for the next test.
    SetProgramFolder("");
    GameDatabase::Load();
  }
  // Replaces the file and loads it at once, so the entries afterwards are those of `text` alone.
  void WriteDatabase(const std::string& text) {
    qxtest::WriteFile(temp_.Path("nesromdb.dat"), TextBytes(text));
    GameDatabase::Load();
  }
  // Removed only when the fixture is destroyed, which GoogleTest does after TearDown.
  TempFolder temp_{"gamedb"};
};

// Covers the line format in one file: the CRCs are hexadecimal, the header values decimal, and a
// line needs eight fields, with up to four texts after them.
TEST_F(GameDatabaseTest, LineFormat) {
  WriteDatabase(
      "; a comment line;11111111;0;x;1;0;0;0;J\n"
      "AAAA0001;BBBB0001;First Game;1;0;5;6;J\n"
      "AAAA0002;BBBB0002;Second Game;17;8;0;0;E;Maker;Text 2;Text 3;Text 4;ignored\n"
      "AAAA0003;BBBB0003;;;Empty Title Shifts;2;3;0;0;Ger\n"
      "AAAA0004;BBBB0004;Too Short;1;0;0;0\n"
      "aaaa0005;bbbb0005;Lower Hex;2;0;0;0;Fr\r\n"
      "AAAA0001;BBBB0001;First Game Again;3;0;0;0;USA\n"
      "AAAA0006;zz;Bad Numbers;x;-1;0;0;Aus\n");
  // Of the eight lines, the comment and the seven-field "Too Short" are dropped, and the two lines
  // for AAAA0001 share one entry: 8 - 2 - 1 = 5.
  EXPECT_EQ(GameDatabase::Size(), 5u);

  GameDatabaseEntry entry;
  // Only the signature is set. VerifyHeader gives 0 when the header agrees with the entry and 1
  // when it differs, and both fill `entry`, so the checks below accept any result from 0 up.
  uint8_t header[16] = {'N', 'E', 'S', 0x1A};
  ASSERT_GE(GameDatabase::VerifyHeader(header, 0xAAAA0001, 0, &entry), 0);
  EXPECT_EQ(entry.title, "First Game Again");  // the later line wins
  EXPECT_EQ(entry.header6, 3);
  EXPECT_EQ(entry.flag, 1);

  ASSERT_GE(GameDatabase::VerifyHeader(header, 0xAAAA0002, 0, &entry), 0);
  EXPECT_EQ(entry.prgCrc, 0xBBBB0002u);
  // Decimal, unlike the CRC fields: read as hexadecimal, the text "17" would give 23.
  EXPECT_EQ(entry.header6, 17);
  EXPECT_EQ(entry.header7, 8);
  EXPECT_EQ(entry.country, "E");
  EXPECT_EQ(entry.flag, 0);
  EXPECT_EQ(entry.texts[0], "Maker");
  // The twelfth field of the line. The thirteenth, "ignored", does not displace it.
  EXPECT_EQ(entry.texts[3], "Text 4");

  // Two separators in a row count as one: the fields move left.
  ASSERT_GE(GameDatabase::VerifyHeader(header, 0xAAAA0003, 0, &entry), 0);
  // The three separators before the title collapse into one, which leaves exactly eight fields.
  // Had the empty ones counted, the title would be empty and "Ger" would be the tenth field.
  EXPECT_EQ(entry.title, "Empty Title Shifts");
  EXPECT_EQ(entry.header6, 2);
  EXPECT_EQ(entry.country, "Ger");
  EXPECT_EQ(entry.flag, 0);

  // The line stops after seven fields, so its CRC was never entered. The result is -1, not -2,
  // because the database does hold other entries.
  EXPECT_EQ(GameDatabase::VerifyHeader(header, 0xAAAA0004, 0, &entry), -1);

  // This line has lower-case hex digits and ends in a carriage return and line feed.
  ASSERT_GE(GameDatabase::VerifyHeader(header, 0xAAAA0005, 0, &entry), 0);
  EXPECT_EQ(entry.country, "Fr");  // not one of the listed countries
  EXPECT_EQ(entry.flag, 1);
  // The carriage return must neither stick to the country before it nor turn up as a text of its
  // own.
  EXPECT_EQ(entry.texts[0], "");

  // Fields that are not proper numbers do not reject the line: "zz" and "x" read as 0, and -1 is
  // cut to a byte, 0xFF.
  ASSERT_GE(GameDatabase::VerifyHeader(header, 0xAAAA0006, 0, &entry), 0);
  EXPECT_EQ(entry.prgCrc, 0u);
  EXPECT_EQ(entry.header6, 0);
  EXPECT_EQ(entry.header7, 0xFF);
  EXPECT_EQ(entry.flag, 0);
}

// The smallest accepted line: the four texts are optional and stay empty, and the last line of a
// file needs no line feed.
TEST_F(GameDatabaseTest, EightFieldsAreEnough) {
  WriteDatabase("12345678;9ABCDEF0;Plain;1;0;0;0;J");  // no line end at all
  GameDatabaseEntry entry;
  uint8_t header[16] = {};
  ASSERT_GE(GameDatabase::VerifyHeader(header, 0x12345678, 0, &entry), 0);
  EXPECT_EQ(entry.country, "J");
  EXPECT_EQ(entry.flag, 1);
  for (const std::string& t : entry.texts) EXPECT_EQ(t, "");
}

// Shows the effect of the reader's fixed line buffer: one long physical line yields two entries,
// because the rest after the split happens to be a full record.
TEST_F(GameDatabaseTest, LongLinesAreReadInPieces) {
  // The piece after the first 511 characters is a line of its own.
  std::string line = "CAFE0001;00000000;Long;1;0;0;0;J;";
  // The record so far takes 33 characters, so 478 fillers follow as its ninth field. The first
  // piece is thus a valid line by itself.
  line += std::string(511 - line.size(), 'x');
  // The split has to fall right before "CAFE0002"; at another length the second piece would start
  // with a filler or lose digits of its CRC.
  ASSERT_EQ(line.size(), 511u);
  WriteDatabase(line + "CAFE0002;00000000;Tail;2;0;0;0;J\n");
  EXPECT_EQ(GameDatabase::Size(), 2u);
}

// Follows one header through the whole cycle: found to differ, repaired by Lookup, then found to
// agree. An unlisted CRC comes last.
TEST_F(GameDatabaseTest, LookupAndVerify) {
  WriteDatabase("01020304;0A0B0C0D;Listed;1;0;0;0;J\n");
  // Byte 6 is 0x10 where the entry says 1, and bytes 8 to 15 hold text. Bytes 0 to 5 are good and
  // must survive the repair.
  uint8_t dirty[16] = {'N', 'E', 'S', 0x1A, 2, 1, 0x10, 0x00, 'D', 'i', 'r', 't', 'y', 'H', 'd', 'r'};
  GameDatabaseEntry entry;
  // 1 means listed but different. VerifyHeader only reports this and still fills the entry.
  EXPECT_EQ(GameDatabase::VerifyHeader(dirty, 0x01020304, 0x0A0B0C0D, &entry), 1);
  EXPECT_EQ(entry.title, "Listed");

  uint8_t header[16];
  // Lookup writes into the header it is given, so it works on a copy and `dirty` stays intact for
  // the second case below.
  std::memcpy(header, dirty, 16);
  EXPECT_EQ(GameDatabase::Lookup(header, 0x01020304, 0), 1);  // the PRG CRC is not needed
  // Bytes 6 and 7 come from the entry and bytes 4 and 5 from the old header. The eight values not
  // written out are zero, which is what the text must have become.
  const uint8_t clean[16] = {'N', 'E', 'S', 0x1A, 2, 1, 0x01, 0x00};
  EXPECT_EQ(0, std::memcmp(header, clean, 16));
  EXPECT_EQ(GameDatabase::VerifyHeader(header, 0x01020304, 0x0A0B0C0D, &entry), 0);

  std::memcpy(header, dirty, 16);
  EXPECT_EQ(GameDatabase::Lookup(header, 0x99999999, 0), 0);
  // With no entry for the CRC nothing is written, not even to clear the text in bytes 8 to 15.
  EXPECT_EQ(0, std::memcmp(header, dirty, 16));
  EXPECT_EQ(GameDatabase::VerifyHeader(header, 0x99999999, 0, &entry), -1);
}

// An empty database is not taken as final: a query made while it is empty tries the file again.
TEST_F(GameDatabaseTest, MissingFileIsLookedForAgain) {
  // Reads from the new temporary folder, which has no file yet, and so empties the database.
  GameDatabase::Load();
  uint8_t header[16] = {};
  GameDatabaseEntry entry;
  // -2 tells an empty database from a CRC that is merely not listed (-1). Lookup does not make
  // that difference and returns 0 for both.
  EXPECT_EQ(GameDatabase::VerifyHeader(header, 1, 0, &entry), -2);
  EXPECT_EQ(GameDatabase::Lookup(header, 1, 0), 0);
  // The file appears later: the next call finds it without an explicit Load.
  qxtest::WriteFile(temp_.Path("nesromdb.dat"), TextBytes("00000001;0;Late;0;0;0;0;J\n"));
  // The entry's header values are both 0 and so is the header, hence 0 for agreement.
  EXPECT_EQ(GameDatabase::VerifyHeader(header, 1, 0, &entry), 0);
}

// Starts eight threads on an empty database, so that their first lookups meet the load. A thread
// that searched a half-filled map would miss entries and lower the total.
TEST_F(GameDatabaseTest, FirstUseFromManyThreadsLoadsOnce) {
  std::string text;
  for (int i = 0; i < 2000; i++) {
    char line[64];
    std::snprintf(line, sizeof(line), "%08X;0;Game %d;1;0;0;0;J\n", 0x10000 + i, i);
    text += line;
  }
  qxtest::WriteFile(temp_.Path("nesromdb.dat"), TextBytes(text));
  // Empty the map without reading the file: Load from a folder without one.
  SetProgramFolder((temp_.Folder() + "none/").c_str());
  GameDatabase::Load();
  // Only the folder is set back, without a Load, which leaves the loading to the threads.
  SetProgramFolder(temp_.Folder().c_str());

  // Added to by all threads at once, hence atomic.
  std::atomic<int> listed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; t++) {
    // `t` is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([&listed, t] {
      // Steps of 8 from a different start give each thread 250 CRCs and no CRC to two threads.
      // With Lookup returning 1 for a hit, the sum is exactly 2000.
      for (int i = t; i < 2000; i += 8) {
        uint8_t header[16] = {};
        listed += GameDatabase::Lookup(header, uint32_t(0x10000 + i), 0);
      }
    });
  }
  // `listed` and the entry count are final only once all threads have ended.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(listed.load(), 2000);
  EXPECT_EQ(GameDatabase::Size(), 2000u);
}

// ---------------------------------------------------------------------------
// VS DIP-switch tables.

// The settings of a table, each as its header value and option count; checks
// the record structure on the way.
std::vector<std::pair<uint16_t, int>> Settings(const VsDipTable* table) {
  std::vector<std::pair<uint16_t, int>> out;
  const VsDipEntry* e = table->entries;
  // Only the end mark has neither text nor value. A null text with a value here means a record out
  // of step, which the next check reports.
  while (e->text || e->value) {
    EXPECT_NE(e->text, nullptr) << "table " << table->number;
    // The high byte is the mask of the switches and the low byte their default: 0x0C0C is mask
    // 0x0C with default 0x0C.
    uint16_t header = e->value;
    int options = 0;
    // Steps past the setting's name first, then counts entries up to the null text that closes the
    // options.
    for (e++; e->text; e++) options++;
    // 0xFF marks the end of one setting's options, as opposed to the 0 that ends the whole table.
    EXPECT_EQ(e->value, 0xFF) << "table " << table->number;
    e++;
    out.emplace_back(header, options);
  }
  return out;
}

TEST(VsDipTest, TablesByGameCrc) {
  struct Case {
    uint32_t crc;
    int table;
    uint8_t defaults;
  };
  // The first two CRCs belong to no game and must fall back to table 0. The last column is the
  // defaults of all settings combined: for table 2 that is 0x00 | 0x0C | 0x00 | 0x80 = 0x8C.
  const Case cases[] = {
      {0x00000000, 0, 0x00}, {0x12345678, 0, 0x00}, {0x9818F656, 1, 0x20}, {0xEB2DBA63, 1, 0x20},
      {0x135ADF7C, 2, 0x8C}, {0xED588F00, 3, 0x08}, {0x16D3F469, 4, 0x80}, {0x8850924B, 5, 0x68},
      {0x8C0C2DF5, 6, 0x80}, {0x70901B25, 7, 0x10}, {0xCF36261E, 8, 0x24}, {0xE1AA8214, 9, 0x00},
      {0xD5D7EAC4, 10, 0x80}, {0xFFBEF374, 11, 0x08}, {0xE2C0A2BE, 12, 0x04}, {0xCBE85490, 13, 0x00},
      {0x07138C06, 14, 0x00}, {0x43A357EF, 15, 0x00}, {0x8B60CC58, 16, 0x00}, {0xEC461DB9, 17, 0x01},
      {0x8A6A9848, 18, 0x00}, {0xAE8063EF, 19, 0x00}, {0x46914E3E, 20, 0x48}, {0x8D15A6E6, 21, 0x85},
      {0xD99A2087, 22, 0x88}, {0x1E438D52, 23, 0x80}, {0xFF5135A3, 24, 0x08}, {0x17AE56BE, 25, 0x00},
      {0xF9D3B0A3, 26, 0x00}, {0xCC2C4B5D, 27, 0x01}, {0xA93A5AEE, 28, 0x01}, {0xC99EC059, 29, 0x08},
      {0xCA85E56D, 30, 0x00},
  };
  for (const Case& c : cases) {
    const VsDipTable* table = GetVsDipTable(c.crc);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->number, c.table) << std::hex << c.crc;
    EXPECT_EQ(GetVsDipDefault(c.crc), c.defaults) << std::hex << c.crc;
  }
}

TEST(VsDipTest, EveryTableIsWellFormed) {
  // The CRCs below are listed in table order, so the count so far is also the number expected
  // next. A new table needs its CRC at the right place in the list.
  int seen = 0;
  for (uint32_t crc : {0u, 0x9818F656u, 0x135ADF7Cu, 0xED588F00u, 0x16D3F469u, 0x8850924Bu, 0x8C0C2DF5u,
                       0x70901B25u, 0xCF36261Eu, 0xE1AA8214u, 0xD5D7EAC4u, 0xFFBEF374u, 0xE2C0A2BEu,
                       0x29155E0Cu, 0x07138C06u, 0x43A357EFu, 0x4BF3972Du, 0xE528F651u, 0x0B65A917u,
                       0xAE8063EFu, 0x46914E3Eu, 0x70433F2Cu, 0xD99A2087u, 0x1E438D52u, 0xFF5135A3u,
                       0x17AE56BEu, 0x66BB838Fu, 0x86167220u, 0xA93A5AEEu, 0xC99EC059u, 0xCA85E56Du}) {
    const VsDipTable* table = GetVsDipTable(crc);
    EXPECT_EQ(table->number, seen++);
    auto settings = Settings(table);
    uint8_t masks = 0;
    for (const auto& s : settings) {
      uint8_t mask = uint8_t(s.first >> 8);
      uint8_t def = uint8_t(s.first & 0xFF);
      // A default may only use switches of its own setting, or it would flip those of another.
      EXPECT_EQ(def & ~mask, 0) << "table " << table->number;
      // Every mask is a set of switches; the tables cover at most 8.
      masks |= mask;
      // With fewer than two options there would be nothing to choose.
      EXPECT_GE(s.second, 2) << "table " << table->number;
    }
    EXPECT_NE(masks, 0);
  }
  EXPECT_EQ(seen, 31);
}

TEST(VsDipTest, SettingsOfTableTwo) {
  auto settings = Settings(GetVsDipTable(0x135ADF7C));
  const std::vector<std::pair<uint16_t, int>> expected = {
      {0x0300, 4}, {0x0C0C, 4}, {0x1000, 2}, {0xE080, 5}};
  // 0xE080 with 5, for example, is a setting on the top three switches, default 0x80, with five of
  // the eight possible values named.
  EXPECT_EQ(settings, expected);
  const VsDipEntry* e = GetVsDipTable(0x135ADF7C)->entries;
  EXPECT_STREQ(e[0].text, "Coin");
  EXPECT_STREQ(e[1].text, "1 Coin  / 1 Credit");
  // Entry 0 is the name "Coin", 1 to 4 are its options and 5 closes them, so the second setting
  // starts at 6.
  EXPECT_STREQ(e[6].text, "Max. 1p/in, 2p/in, Min");
}

TEST(VsDipTest, PlainSwitches) {
  auto settings = Settings(GetVsDipTable(0));
  ASSERT_EQ(settings.size(), 8u);
  // One setting per switch, off by default with two options: for i = 3 the header is 0x0800.
  for (int i = 0; i < 8; i++) EXPECT_EQ(settings[i], std::make_pair(uint16_t((1 << i) << 8), 2));
  const VsDipEntry* e = GetVsDipTable(0)->entries;
  EXPECT_STREQ(e[0].text, "Unknown");
  EXPECT_STREQ(e[1].text, "Off");
  EXPECT_EQ(e[1].value, 0);
  EXPECT_STREQ(e[2].text, "On");
  EXPECT_EQ(e[2].value, 0x01);
}


// Every record of every DIP-switch table, written out apart from the code's
// tables so that a slip in either shows: the settings in order, each with its
// mask, default and options, then the end mark.
using Options = std::vector<std::pair<const char*, uint8_t>>;
// One setting as the test expects it. The options are compared in order, so their sequence matters
// as much as their values.
struct Setting {
  const char* name;
  uint8_t mask, defaults;
  Options options;
};
// The "On" value is the mask itself, since option values are the switch bits in place and not an
// index.
Setting Plain(uint8_t mask) { return {"Unknown", mask, 0x00, {{"Off", 0x00}, {"On", mask}}}; }
Setting Named(const char* name, uint8_t mask, uint8_t defaults, Options options) {
  return {name, mask, defaults, std::move(options)};
}

// Option values carry their bit position, so each coin list fits one mask only; this one goes with
// 0x03.
const Options kCoinA = {{"1 Coin  / 1 Credit", 0x00}, {"1 Coin  / 2 Credits", 0x01}, {"2 Coins / 1 Credit", 0x02}, {"3 Coins / 1 Credit", 0x03}};
const Options kCoinB = {{"1 Coin  / 1 Credit", 0x00}, {"1 Coin  / 2 Credits", 0x04}, {"1 Coin  / 3 Credits", 0x02}, {"2 Coins / 1 Credit", 0x06}, {"3 Coins / 1 Credit", 0x01}, {"4 Coins / 1 Credit", 0x05}, {"5 Coins / 1 Credit", 0x03}, {"Free Play", 0x07}};
// Differs from kCoinB in the meaning of 0x06 alone: one coin for four credits here, two coins for
// one credit there.
const Options kCoinC = {{"1 Coin  / 1 Credit", 0x00}, {"1 Coin  / 2 Credits", 0x04}, {"1 Coin  / 3 Credits", 0x02}, {"1 Coin  / 4 Credits", 0x06}, {"3 Coins / 1 Credit", 0x01}, {"4 Coins / 1 Credit", 0x05}, {"5 Coins / 1 Credit", 0x03}, {"Free Play", 0x07}};
// Same mask as kCoinA, but 0x01 and 0x02 trade meanings.
const Options kCoinD = {{"1 Coin  / 1 Credit", 0x00}, {"1 Coin  / 2 Credits", 0x02}, {"2 Coins / 1 Credit", 0x01}, {"3 Coins / 1 Credit", 0x03}};
// The values of kCoinA moved up three bits, for mask 0x18.
const Options kCoinE = {{"1 Coin  / 1 Credit", 0x00}, {"1 Coin  / 2 Credits", 0x08}, {"2 Coins / 1 Credit", 0x10}, {"3 Coins / 1 Credit", 0x18}};
const Options kCoinF = {{"1 Coin  / 1 Credit", 0x00}, {"1 Coin  / 2 Credits", 0x20}, {"1 Coin  / 3 Credits", 0x40}, {"2 Coins / 1 Credit", 0x60}, {"3 Coins / 1 Credit", 0x80}, {"4 Coins / 1 Credit", 0xA0}, {"5 Coins / 1 Credit", 0xC0}, {"Free Play", 0xE0}};
const Options kCoinG = {{"1 Coin  / 1 Credit", 0x00}, {"1 Coin  / 2 Credits", 0x04}, {"1 Coin  / 3 Credits", 0x02}, {"1 Coin  / 4 Credits", 0x06}, {"2 Coins / 1 Credit", 0x01}, {"3 Coins / 1 Credit", 0x05}, {"4 Coins / 1 Credit", 0x03}, {"Free Play", 0x07}};
const Options kCoinH = {{"1 Coin  / 1 Credit", 0x00}, {"1 Coin  / 2 Credits", 0x06}, {"1 Coin  / 3 Credits", 0x01}, {"1 Coin  / 4 Credits", 0x05}, {"1 Coin  / 5 Credits", 0x03}, {"2 Coins / 1 Credit", 0x04}, {"3 Coins / 1 Credit", 0x02}, {"Free Play", 0x07}};
// All switches off means free play here, so the tables that use this list have default 0x01, one
// coin for one credit.
const Options kCoinI = {{"1 Coin  / 1 Credit", 0x01}, {"1 Coin  / 2 Credits", 0x06}, {"1 Coin  / 3 Credits", 0x02}, {"1 Coin  / 4 Credits", 0x04}, {"2 Coins / 1 Credit", 0x05}, {"3 Coins / 1 Credit", 0x03}, {"4 Coins / 1 Credit", 0x07}, {"Free Play", 0x00}};
// The same pairs as kCoinB, listed from the most coins down. It is kept apart because the order is
// checked too.
const Options kCoinJ = {{"5 Coins / 1 Credit", 0x03}, {"4 Coins / 1 Credit", 0x05}, {"3 Coins / 1 Credit", 0x01}, {"2 Coins / 1 Credit", 0x06}, {"1 Coin  / 1 Credit", 0x00}, {"1 Coin  / 2 Credits", 0x04}, {"1 Coin  / 3 Credits", 0x02}, {"Free Play", 0x07}};
// Agrees with kCoinG on the values 0x00 to 0x06, but 0x07 costs five coins instead of being free
// play.
const Options kCoinK = {{"5 Coins / 1 Credit", 0x07}, {"4 Coins / 1 Credit", 0x03}, {"3 Coins / 1 Credit", 0x05}, {"2 Coins / 1 Credit", 0x01}, {"1 Coin  / 1 Credit", 0x00}, {"1 Coin  / 2 Credits", 0x04}, {"1 Coin  / 3 Credits", 0x02}, {"1 Coin  / 4 Credits", 0x06}};

Setting Coin(uint8_t mask, uint8_t defaults, const Options& list) {
  return {"Coin", mask, defaults, list};
}

struct WrittenTable {
  int number;
  // Every CRC that must lead to this table; empty for table 0, which serves the CRCs no other
  // table claims.
  std::vector<uint32_t> crcs;
  std::vector<Setting> settings;
};

// Walks each table in step with its written copy, once for every CRC that selects it, so a
// missing, extra or reordered entry shows at its place.
TEST(VsDipTest, EveryRecordAsWrittenOut) {
  const WrittenTable tables[] = {
    {0, {},
     {Plain(0x01),
      Plain(0x02),
      Plain(0x04),
      Plain(0x08),
      Plain(0x10),
      Plain(0x20),
      Plain(0x40),
      Plain(0x80)}},
    {1, {0x9818F656, 0x98CFE016, 0xEB2DBA63},
     {Coin(0x03, 0x00, kCoinA),
      Plain(0x04),
      Plain(0x08),
      Plain(0x10),
      Named("Color Palette", 0x20, 0x20, {{"Normal", 0x20}, {"Wrong", 0x00}}),
      Plain(0x40),
      Plain(0x80)}},
    {2, {0x135ADF7C},
     {Coin(0x03, 0x00, kCoinA),
      Named("Max. 1p/in, 2p/in, Min", 0x0C, 0x0C, {{"2, 1, 3", 0x04}, {"2, 2, 4", 0x0C}, {"3, 2, 6", 0x00}, {"4, 3, 7", 0x08}}),
      Named("Demo Sounds", 0x10, 0x00, {{"Off", 0x10}, {"On", 0x00}}),
      Named("Color Palette", 0xE0, 0x80, {{"Normal", 0x80}, {"Wrong 1", 0x00}, {"Wrong 2", 0x40}, {"Wrong 3", 0x20}, {"Wrong 4", 0xC0}})}},
    {3, {0xED588F00},
     {Coin(0x07, 0x00, kCoinB),
      Named("Difficulty", 0x18, 0x08, {{"Easy", 0x00}, {"Normal", 0x08}, {"Hard", 0x10}, {"Very Hard", 0x18}}),
      Named("Missed par Game", 0x20, 0x00, {{"3", 0x00}, {"5", 0x20}}),
      Named("Bonus Life", 0xC0, 0x00, {{"30000pts", 0x00}, {"50000pts", 0x40}, {"80000pts", 0x80}, {"100000pts", 0xC0}})}},
    {4, {0x16D3F469},
     {Coin(0x07, 0x00, kCoinC),
      Named("Lives", 0x18, 0x00, {{"3", 0x00}, {"4", 0x10}, {"5", 0x08}, {"6", 0x18}}),
      Plain(0x40),
      Named("Demo Sounds", 0x80, 0x80, {{"Off", 0x00}, {"On", 0x80}})}},
    {5, {0x8850924B},
     {Coin(0x03, 0x00, kCoinD),
      Named("Difficulty", 0x0C, 0x08, {{"Easy", 0x00}, {"Normal", 0x04}, {"Hard", 0x08}, {"Very Hard", 0x0C}}),
      Plain(0x10),
      Named("Color Palette", 0x60, 0x60, {{"Normal", 0x60}, {"Wrong 1", 0x20}, {"Wrong 2", 0x40}, {"Wrong 3", 0x00}}),
      Plain(0x80)}},
    {6, {0x8C0C2DF5},
     {Coin(0x07, 0x00, kCoinB),
      Named("Lives par Coin", 0x08, 0x00, {{"3 - 12 Max", 0x00}, {"2 - 9 Max", 0x08}}),
      Named("Bonus", 0x30, 0x00, {{"30k and every 50k", 0x00}, {"50k and every 100k", 0x20}, {"100k and every 150k", 0x10}, {"200k and every 200k", 0x30}}),
      Named("Difficulty", 0x40, 0x00, {{"Normal", 0x00}, {"Hard", 0x40}}),
      Named("Demo Sounds", 0x80, 0x80, {{"Off", 0x00}, {"On", 0x80}})}},
    {7, {0x70901B25},
     {Coin(0x07, 0x00, kCoinB),
      Named("Freestyle Points", 0x08, 0x00, {{"Left / Right", 0x00}, {"Hold Time", 0x08}}),
      Named("Difficulty", 0x30, 0x10, {{"Easy", 0x00}, {"Normal", 0x10}, {"Hard", 0x20}, {"Hardest", 0x30}}),
      Named("Allow Continue", 0x40, 0x00, {{"No", 0x40}, {"Yes", 0x00}}),
      Named("Inverted input", 0x80, 0x00, {{"Off", 0x00}, {"On", 0x80}})}},
    {8, {0xCF36261E},
     {Plain(0x01),
      Plain(0x02),
      Named("Lives", 0x04, 0x04, {{"2", 0x00}, {"3", 0x04}}),
      Coin(0x18, 0x00, kCoinE),
      Named("Color Palette", 0xE0, 0x20, {{"Normal", 0x20}, {"Wrong 1", 0x00}, {"Wrong 2", 0x40}, {"Wrong 3", 0x80}, {"Wrong 4", 0xC0}})}},
    {9, {0xE1AA8214},
     {Coin(0x03, 0x00, kCoinD),
      Plain(0x04),
      Plain(0x08),
      Plain(0x10),
      Named("Color Palette", 0x60, 0x00, {{"Normal", 0x00}, {"Wrong 1", 0x20}, {"Wrong 2", 0x40}, {"Wrong 3", 0x60}}),
      Plain(0x80)}},
    {10, {0xD5D7EAC4},
     {Named("Drop Rate Increases After", 0x03, 0x00, {{"7 Pills", 0x00}, {"8 Pills", 0x01}, {"9 Pills", 0x02}, {"10 Pills", 0x03}}),
      Named("Virus Level", 0x0C, 0x00, {{"1", 0x00}, {"3", 0x04}, {"5", 0x08}, {"7", 0x0C}}),
      Named("Drop Speed Up", 0x30, 0x00, {{"Slow", 0x00}, {"Midium", 0x10}, {"Fast", 0x20}, {"Fastest", 0x30}}),
      Named("Free Play", 0x40, 0x00, {{"Off", 0x00}, {"On", 0x40}}),
      Named("Demo Sounds", 0x80, 0x80, {{"Off", 0x00}, {"On", 0x80}})}},
    {11, {0xFFBEF374},
     {Coin(0x07, 0x00, kCoinB),
      Named("Lives", 0x08, 0x08, {{"2", 0x00}, {"3", 0x08}}),
      Named("Bonus", 0x30, 0x00, {{"100k", 0x00}, {"200k", 0x10}, {"300k", 0x20}, {"400k", 0x30}}),
      Named("Difficulty", 0x40, 0x00, {{"Normal", 0x00}, {"Hard", 0x40}}),
      Plain(0x80)}},
    {12, {0xE2C0A2BE},
     {Plain(0x01),
      Plain(0x02),
      Named("Demo Sounds", 0x04, 0x04, {{"Off", 0x00}, {"On", 0x04}}),
      Plain(0x08),
      Plain(0x10),
      Coin(0xE0, 0x00, kCoinF)}},
    {13, {0x29155E0C, 0xCBE85490},
     {Coin(0x07, 0x00, kCoinG),
      Named("Bonus", 0x18, 0x00, {{"100k and Every 50k", 0x00}, {"Every 100k", 0x10}, {"100k Only", 0x08}, {"None", 0x18}}),
      Named("1st Half Qualifying Time", 0x20, 0x00, {{"Normal", 0x00}, {"Hard", 0x20}}),
      Named("2nd Half Qualifying Time", 0x40, 0x00, {{"Normal", 0x00}, {"Hard", 0x40}}),
      Plain(0x80)}},
    {14, {0x07138C06},
     {Coin(0x07, 0x00, kCoinG),
      Plain(0x08),
      Plain(0x10),
      Named("Lives", 0x60, 0x00, {{"2", 0x60}, {"3", 0x00}, {"4", 0x40}, {"5", 0x20}}),
      Plain(0x80)}},
    {15, {0x43A357EF},
     {Coin(0x07, 0x00, kCoinG),
      Named("Lives", 0x18, 0x00, {{"3", 0x00}, {"4", 0x10}, {"5", 0x08}, {"7", 0x18}}),
      Named("Difficulty", 0x20, 0x00, {{"Normal", 0x00}, {"Hard", 0x20}}),
      Named("Time before the bear", 0x40, 0x00, {{"Long", 0x00}, {"Short", 0x40}}),
      Plain(0x80)}},
    {16, {0x4BF3972D, 0x737DD1BF, 0x8192C804, 0x8B60CC58},
     {Coin(0x07, 0x00, kCoinH),
      Named("Lives", 0x08, 0x00, {{"2", 0x08}, {"3", 0x00}}),
      Named("Bonus Life", 0x30, 0x00, {{"100", 0x00}, {"150", 0x20}, {"200", 0x10}, {"250", 0x30}}),
      Named("Timer", 0x40, 0x00, {{"Normal", 0x00}, {"Fast", 0x40}}),
      Named("Continue Lives", 0x80, 0x00, {{"3", 0x80}, {"4", 0x00}})}},
    {17, {0xE528F651, 0xEC461DB9},
     {Coin(0x07, 0x01, kCoinI),
      Plain(0x08),
      Plain(0x10),
      Named("Balls", 0x60, 0x00, {{"2", 0x60}, {"3", 0x00}, {"4", 0x40}, {"5", 0x20}}),
      Named("Ball Speed", 0x80, 0x00, {{"Normal", 0x00}, {"Fast", 0x80}})}},
    {18, {0x0B65A917, 0x8A6A9848},
     {Coin(0x07, 0x00, kCoinG),
      Named("Time", 0x18, 0x00, {{"280", 0x00}, {"250", 0x10}, {"220", 0x08}, {"200", 0x18}}),
      Plain(0x20),
      Plain(0x40),
      Plain(0x80)}},
    {19, {0xAE8063EF},
     {Coin(0x07, 0x00, kCoinG),
      Named("1st Race Distance", 0x10, 0x00, {{"12", 0x00}, {"15", 0x10}}),
      Named("Unknown", 0x10, 0x00, {{"Off", 0x00}, {"On", 0x20}}),
      Plain(0x20),
      Plain(0x40),
      Plain(0x80)}},
    {20, {0x46914E3E},
     {Coin(0x07, 0x00, kCoinG),
      Named("Points Timer", 0x18, 0x08, {{"600pts", 0x00}, {"800pts", 0x10}, {"1000pts", 0x08}, {"1200pts", 0x18}}),
      Named("Difficulty", 0x60, 0x40, {{"Easy", 0x00}, {"Normal", 0x40}, {"Hard", 0x20}, {"Hardest", 0x60}}),
      Plain(0x80)}},
    {21, {0x70433F2C, 0x8D15A6E6},
     {Named("Credits for 2 Players", 0x01, 0x01, {{"1", 0x00}, {"2", 0x01}}),
      Named("Lives", 0x02, 0x00, {{"3", 0x00}, {"5", 0x02}}),
      Named("Demo Sounds", 0x04, 0x04, {{"Off", 0x00}, {"On", 0x04}}),
      Plain(0x10),
      Plain(0x20),
      Named("Color Palette", 0xC0, 0x80, {{"Normal", 0x80}, {"Wrong 1", 0x00}, {"Wrong 2", 0x40}, {"Wrong 3", 0xC0}})}},
    {22, {0xD99A2087},
     {Coin(0x07, 0x00, kCoinB),
      Named("Lives", 0x08, 0x08, {{"3", 0x08}, {"4", 0x00}}),
      Named("Bonus", 0x30, 0x00, {{"100k", 0x00}, {"200k", 0x20}, {"300k", 0x10}, {"400k", 0x30}}),
      Named("Difficulty", 0x40, 0x00, {{"Normal", 0x00}, {"Hard", 0x40}}),
      Named("Demo Sounds", 0x80, 0x80, {{"Off", 0x00}, {"On", 0x80}})}},
    {23, {0x1E438D52},
     {Coin(0x07, 0x00, kCoinB),
      Named("Lives", 0x08, 0x00, {{"3", 0x00}, {"2", 0x08}}),
      Plain(0x10),
      Plain(0x20),
      Named("Timer", 0x40, 0x00, {{"Normal", 0x00}, {"Fast", 0x40}}),
      Named("Demo Sounds", 0x80, 0x80, {{"Off", 0x00}, {"On", 0x80}})}},
    {24, {0xFF5135A3},
     {Coin(0x07, 0x00, kCoinJ),
      Named("Difficulty", 0x18, 0x08, {{"Easy", 0x00}, {"Normal", 0x08}, {"Hard", 0x10}, {"Very Hard", 0x18}}),
      Named("Misses par Game", 0x20, 0x00, {{"3", 0x00}, {"5", 0x20}}),
      Named("Bonus Life", 0xC0, 0x00, {{"30000pts", 0x00}, {"50000pts", 0x40}, {"80000pts", 0x80}, {"100000pts", 0xC0}})}},
    {25, {0x17AE56BE},
     {Plain(0x01),
      Plain(0x02),
      Plain(0x04),
      Plain(0x08),
      Plain(0x10),
      Plain(0x20),
      Plain(0x40),
      Plain(0x80)}},
    {26, {0x66BB838F, 0x9924980A, 0xF9D3B0A3},
     {Plain(0x01),
      Plain(0x02),
      Plain(0x04),
      Plain(0x08),
      Plain(0x10),
      Plain(0x20),
      Plain(0x40),
      Plain(0x80)}},
    {27, {0x86167220, 0xCC2C4B5D},
     {Coin(0x07, 0x01, kCoinI),
      Named("Hole Size", 0x08, 0x00, {{"Large", 0x00}, {"Small", 0x08}}),
      Named("Points par Stroke", 0x10, 0x00, {{"Easier", 0x00}, {"Harder", 0x10}}),
      Named("Starting Points", 0x60, 0x00, {{"10", 0x00}, {"13", 0x40}, {"16", 0x20}, {"20", 0x60}}),
      Named("Difficulty Vs. Computer", 0x80, 0x00, {{"Easy", 0x00}, {"Hard", 0x80}})}},
    {28, {0xA93A5AEE},
     {Coin(0x07, 0x01, kCoinI),
      Named("Hole Size", 0x08, 0x00, {{"Large", 0x00}, {"Small", 0x08}}),
      Named("Points par Stroke", 0x10, 0x00, {{"Easier", 0x00}, {"Harder", 0x10}}),
      Named("Starting Points", 0x60, 0x00, {{"300", 0x00}, {"400", 0x40}, {"500", 0x20}, {"600", 0x60}}),
      Named("Difficulty Vs. Computer", 0x80, 0x00, {{"Easy", 0x00}, {"Hard", 0x80}})}},
    {29, {0xC99EC059},
     {Coin(0x07, 0x00, kCoinG),
      Named("Lives", 0x08, 0x08, {{"2", 0x00}, {"3", 0x08}}),
      Plain(0x10),
      Plain(0x20),
      Plain(0x40),
      Plain(0x80)}},
    {30, {0xCA85E56D},
     {Coin(0x07, 0x00, kCoinK),
      Named("Lives", 0x18, 0x00, {{"2", 0x10}, {"3", 0x00}, {"4", 0x08}, {"5", 0x18}}),
      Plain(0x20),
      Plain(0x40),
      Plain(0x80)}},

  };
  for (const WrittenTable& t : tables) {
    // A copy, because `t` is const and the list for table 0 is filled in below.
    std::vector<uint32_t> crcs = t.crcs;
    if (crcs.empty()) crcs = {0x00000000, 0x12345678};  // any CRC without a table
    uint8_t defaults = 0;
    // The combined default is the OR of the settings' defaults: table 20 gives 0x00 | 0x08 | 0x40
    // = 0x48.
    for (const Setting& s : t.settings) defaults |= s.defaults;
    for (uint32_t crc : crcs) {
      SCOPED_TRACE(::testing::Message() << "table " << t.number << " crc " << std::hex << crc);
      const VsDipTable* table = GetVsDipTable(crc);
      // Stops the test on null, as the lines below read through the pointer.
      ASSERT_NE(table, nullptr);
      EXPECT_EQ(table->number, t.number);
      EXPECT_EQ(GetVsDipDefault(crc), defaults);
      const VsDipEntry* e = table->entries;
      for (const Setting& s : t.settings) {
        // A null text here means the table has fewer settings than written. The test must stop, or
        // `e` would walk on past the end mark.
        ASSERT_NE(e->text, nullptr);
        EXPECT_STREQ(e->text, s.name);
        // The shift binds tighter than the OR: mask 0x20 with default 0x20 gives 0x2020.
        EXPECT_EQ(e->value, s.mask << 8 | s.defaults) << s.name;
        e++;
        for (const auto& option : s.options) {
          // Fails when the table closes this setting before all written options were met.
          ASSERT_NE(e->text, nullptr) << s.name;
          EXPECT_STREQ(e->text, option.first) << s.name;
          EXPECT_EQ(e->value, option.second) << s.name << " / " << option.first;
          e++;
        }
        // An extra option in the table shows up here as a text where the closing entry should be.
        EXPECT_EQ(e->text, nullptr) << s.name;
        EXPECT_EQ(e->value, 0xFF) << s.name;
        e++;
      }
      // The walk must end exactly on the end mark; a setting too many would leave its name here.
      EXPECT_EQ(e->text, nullptr);
      EXPECT_EQ(e->value, 0);
    }
  }
}

}  // namespace
