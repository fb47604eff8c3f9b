#include "netplay/title_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "base/crc32.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Title {
    Bytes key;
    std::string title;
};

Bytes Key(uint8_t first, uint8_t last = 0) {
    Bytes key(kSha256Bytes, 0x55);
    key[0] = first;
    key[31] = last;
    return key;
}

// A database in the program's layout, records sorted by key.
Bytes MakeDatabase(std::vector<Title> titles) {
    std::sort(titles.begin(), titles.end(), [](const Title& a, const Title& b) { return a.key < b.key; });
    Bytes db(4 + 36 * titles.size());
    PutLe32(db.data(), uint32_t(titles.size()));
    for (size_t i = 0; i < titles.size(); i++) {
        std::memcpy(&db[4 + 36 * i], titles[i].key.data(), kSha256Bytes);
        PutLe32(&db[4 + 36 * i + 32], uint32_t(db.size()));
        db.insert(db.end(), titles[i].title.begin(), titles[i].title.end());
        db.push_back(0);
    }
    return db;
}

std::string Lookup(const Bytes& db, const Bytes& key) { return LookupRomTitleIn(db.data(), db.size(), key.data()); }

Bytes ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(TitleDatabase, Lookup) {
    std::vector<Title> titles;
    // Keys that differ in the first byte and, for two, only in the last
    // (the comparison is over all 32 bytes, as unsigned bytes).
    for (uint8_t k : {0x10, 0x20, 0x30, 0x80, 0xF0}) titles.push_back({Key(k), "Game " + std::to_string(k)});
    titles.push_back({Key(0x30, 0x01), "Game 48 (Rev 1)"});
    const Bytes db = MakeDatabase(titles);

    struct Case {
        const char* what;
        Bytes key;
        std::string title;
    };
    const Case cases[] = {
        {"first", Key(0x10), "Game 16"},
        {"last", Key(0xF0), "Game 240"},
        {"middle", Key(0x30), "Game 48"},
        {"last byte differs", Key(0x30, 0x01), "Game 48 (Rev 1)"},
        {"above 0x7F", Key(0x80), "Game 128"},
        {"below the first", Key(0x0F), ""},
        {"above the last", Key(0xF1), ""},
        {"between", Key(0x30, 0x02), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Lookup(db, c.key), c.title) << c.what;
}

// A damaged database gives the empty string, never a read outside it.
TEST(TitleDatabase, DamagedDatabases) {
    const Bytes good = MakeDatabase({{Key(0x10), "First Game"}, {Key(0x20), "Second Game"}});
    const size_t records = 4 + 2 * 36;
    struct Case {
        const char* what;
        Bytes db;
    };
    auto offset = [&](uint32_t value) {
        Bytes db = good;
        PutLe32(&db[4 + 32], value);  // the first record's title
        return db;
    };
    Bytes noNul = MakeDatabase({{Key(0x10), "Only Game"}});
    noNul.pop_back();
    Bytes tooMany = good;
    PutLe32(tooMany.data(), 3);
    Bytes huge = good;
    PutLe32(huge.data(), 0xFFFFFFFF);
    const Case cases[] = {
        {"title offset in the record area", offset(5)},
        {"title offset on the last record byte", offset(uint32_t(records - 1))},
        {"title offset at the end", offset(uint32_t(good.size()))},
        {"title offset beyond", offset(0x7FFFFFFF)},
        {"no terminator", noNul},
        {"more records than fit", tooMany},
        {"count near 2^32", huge},
        {"three bytes", Bytes(3, 0)},
        {"empty", Bytes()},
    };
    for (const Case& c : cases) EXPECT_EQ(Lookup(c.db, Key(0x10)), "") << c.what;
    EXPECT_EQ(Lookup(offset(uint32_t(records)), Key(0x10)), "First Game");
    EXPECT_EQ(LookupRomTitleIn(nullptr, 0, Key(0x10).data()), "");
}

// A game the database does not know is shown by its file name and the
// CRC-32 of its PRG and CHR; a long name keeps its first 109 and last 11
// characters in the list.
TEST(TitleDatabase, DisplayNames) {
    const Bytes data(16384 + 8192, 0x42);
    char crc[16];
    std::snprintf(crc, sizeof crc, " [%08lX]", (unsigned long)Crc32(int(data.size()), data.data()));
    const std::string longName = std::string(115, 'n') + ".nes";  // 130 with the CRC
    struct Case {
        std::string path, display, list;
    };
    const std::string game = std::string("game.nes") + crc;
    const std::string longDisplay = longName + crc;
    ASSERT_EQ(longDisplay.size(), 130u);
    const Case cases[] = {
        {"C:\\roms\\game.nes", game, game},
        {"game.nes", game, game},
        {"C:\\roms\\pack.zip", std::string("pack.zip") + crc, std::string("pack.zip") + crc},
        {"C:\\roms\\" + longName, longDisplay, longDisplay.substr(0, 109) + longDisplay.substr(119)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetRomDisplayName(c.path, data.data(), data.size()), c.display) << c.path;
        EXPECT_EQ(GetRomListTitle(c.path, data.data(), data.size()), c.list) << c.path;
    }
    EXPECT_EQ(GetRomListTitle(cases[3].path, data.data(), data.size()).size(), 120u);
    EXPECT_EQ(GetRomListTitle(cases[3].path, data.data(), data.size()).substr(109), crc);
}

// The built-in database is the one the build wrote from the test games: the
// same bytes, well formed, each title found by the SHA-256 of its game's PRG
// and CHR, and its version is their CRC-32.
TEST(TitleDatabase, BuiltInDatabase) {
    const Bytes file = ReadAll(QX_TITLE_DB_FILE);
    ASSERT_GE(file.size(), 4u);
    const uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(GetTitleDatabase(&data, &size));
    ASSERT_EQ(Bytes(data, data + size), file);
    EXPECT_EQ(TitleDatabaseVersion(), Crc32(int(size), data));

    const uint32_t count = GetLe32(data);
    ASSERT_LE(4 + 36 * size_t(count), size);
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t* record = data + 4 + 36 * i;
        if (i) {
            EXPECT_LT(std::memcmp(record - 36, record, 32), 0) << "records sorted, no key twice";
        }
        const std::string title = LookupRomTitle(record);
        EXPECT_GE(title.size(), 9u);
        EXPECT_LE(title.size(), 88u);
    }
    // The test games of the list, hashed here, find their titles.
    const std::string nes = QX_NES_DIR;
    struct Game {
        const char* file;
        const char* title;
    };
    const Game games[] = {{"example.nes", "Quenatrix Example Program (Test)"},
                          {"vrc7_tone.nes", "VRC7 Tone (Test) (440 Hz)"}};
    EXPECT_GE(count, std::size(games)) << "the database holds the test games";
    for (const Game& g : games) {
        // The build assembles them (cc65): without them nothing here would
        // be looked up, so their absence fails.
        const Bytes image = ReadAll((nes + g.file).c_str());
        ASSERT_FALSE(image.empty()) << "the test game " << nes << g.file << " was not built";
        const size_t offset = 16 + ((image[6] & 4) ? 512 : 0);
        const size_t bytes = (2 * size_t(image[4]) + image[5]) * 8192;
        ASSERT_GE(image.size(), offset + bytes);
        EXPECT_EQ(GetRomDisplayName(g.file, image.data() + offset, bytes), g.title);
        // With another header the data is the same game: same title.
        uint8_t key[kSha256Bytes];
        ComputeSha256(image.data() + offset, bytes, key);
        EXPECT_EQ(LookupRomTitle(key), g.title);
    }
}
