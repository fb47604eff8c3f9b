/*
 * Checks how the launcher finds game files and fills in their list rows. ScanLauncherFolders makes
 * unprobed rows from the folders in the settings; ProbeLauncherItem opens the file of one row,
 * directly or inside an archive, and sets its kind, counts, CRCs, info and database verdict.
 * LauncherProbeStep does this for a whole list in batches. The game database is global state read
 * from the program folder, so the fixture points that folder at a temporary one and loads again
 * before and after each test.
 */
#include "ui/launcher_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/app_paths.h"
#include "base/config.h"
#include "base/crc32.h"
#include "core/game_database.h"
#include "tests/base/archive_test_util.h"
#include "tests/core/test_images.h"

namespace {

using qxtest::Bytes;
using qxtest::TempFolder;
using qxtest::TextBytes;

class LauncherProbeTest : public ::testing::Test {
 protected:
    void SetUp() override {
        SetProgramFolder(temp_.Folder().c_str());
        GameDatabase::Load();
    }
    // Loads again without the folder, so that entries from this test do not stay behind for the
    // next one.
    void TearDown() override {
        SetProgramFolder("");
        GameDatabase::Load();
    }
    // Drops the result of the probe: a file that was not recognised shows itself by a kind that is
    // still kLauncherKindUnprobed.
    LauncherItem ProbeFile(const std::string& name, const Bytes& data) {
        qxtest::WriteFile(temp_.Path(name), data);
        LauncherItem item;
        item.fileName = name;
        item.folder = temp_.Folder();
        item.kind = kLauncherKindUnprobed;
        ProbeLauncherItem(&item);
        return item;
    }
    TempFolder temp_{"launcher-probe"};
};

// The fields are written into a full 128-byte header and the resize comes last, so a smaller size
// cuts off a finished header; 100 bytes lose the region and chip bytes at 0x7A and 0x7B.
Bytes Nsf(uint8_t songs, uint8_t region, uint8_t chips, size_t size = 128) {
    Bytes data(128);
    std::memcpy(data.data(), "NESM\x1A", 5);
    data[6] = songs;
    data[0x7A] = region;
    data[0x7B] = chips;
    data.resize(size);
    return data;
}

// The size must be at least 5, as the signature and the side count are written without a check.
Bytes Disk(uint8_t sides, size_t size) {
    Bytes data(size);
    std::memcpy(data.data(), "FDS\x1A", 4);
    data[4] = sides;
    return data;
}

TEST_F(LauncherProbeTest, InesHeaderAndCrcs) {
    Bytes image = MakeInes(2, 1, 0x43, 0x01);  // mapper 4, vertical, battery; VS
    LauncherItem item = ProbeFile("game.nes", image);
    EXPECT_EQ(item.kind, 4);
    EXPECT_EQ(item.prgCount, 2);
    EXPECT_EQ(item.chrCount, 1);
    // The four places stand for mirroring, battery, trainer and four-screen, with an underscore
    // for a flag that is off. Byte 6 is 0x43: its low bits 1 and 2 give V and S, and its high
    // nibble is mapper 4.
    EXPECT_EQ(item.info, "VS__ (VS)");
    // The header is outside both CRCs, so editing it does not change them. The first covers all
    // data after it, the second only the two PRG banks, 2 * 16384 = 32768 bytes.
    EXPECT_EQ(item.crc, Crc32(int(image.size() - 16), image.data() + 16));
    EXPECT_EQ(item.prgCrc, Crc32(2 * 16384, image.data() + 16));
    EXPECT_EQ(item.verdict, "??");  // no database

    // One byte short of the declared data: damaged, CRC over what is there.
    image.pop_back();
    // The mapper stays in the kind beside the damaged flag, but the counts and the PRG CRC are
    // zero because the header does not fit the data.
    item = ProbeFile("short.nes", image);
    EXPECT_EQ(item.kind, 4 | kLauncherKindDamaged);
    EXPECT_EQ(item.info, "Bad NES header");
    EXPECT_EQ(item.prgCount, 0);
    EXPECT_EQ(item.chrCount, 0);
    EXPECT_EQ(item.prgCrc, 0u);
    EXPECT_EQ(item.crc, Crc32(int(image.size() - 16), image.data() + 16));
}

TEST_F(LauncherProbeTest, TrainerStartsBothCrcs) {
    Bytes image = MakeInes(1, 0, 0x04);
    Bytes trainer(512, 0x5A);
    // The trainer belongs between the header and the PRG data. Bit 0x04 in byte 6 announces it,
    // and without these 512 bytes the image would be too short.
    image.insert(image.begin() + 16, trainer.begin(), trainer.end());
    LauncherItem item = ProbeFile("trainer.nes", image);
    // H means horizontal. The blank after the four flags is there even when no "(VS)" follows.
    EXPECT_EQ(item.info, "H_T_ ");
    EXPECT_EQ(item.crc, Crc32(512 + 16384, image.data() + 16));
    // Without CHR data both CRCs cover the same 512 + 16384 = 16896 bytes.
    EXPECT_EQ(item.prgCrc, Crc32(512 + 16384, image.data() + 16));
}

TEST_F(LauncherProbeTest, DatabaseVerdicts) {
    const Bytes good = MakeInes(1, 1, 0x01);
    const uint32_t crc = Crc32(int(good.size() - 16), good.data() + 16);
    const uint32_t prgCrc = Crc32(16384, good.data() + 16);
    char line[128];
    std::snprintf(line, sizeof line, "%08X;%08X;Title;1;0;0;0;J;Maker;Two;Three;Four\n", crc, prgCrc);
    qxtest::WriteFile(temp_.Path("nesromdb.dat"), TextBytes(line));
    // SetUp loaded before this file existed, so the new line counts only after a second load.
    GameDatabase::Load();

    LauncherItem item = ProbeFile("good.nes", good);
    EXPECT_EQ(item.verdict, "OK");
    EXPECT_EQ(item.kind, 0);
    const char* texts[] = {"Title", "J", "Maker", "Two", "Three", "Four"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(item.databaseTexts[i], texts[i]);

    // Changes the header alone. Both CRCs stay the same, so the image still finds its database
    // entry, and only the comparison with the header fails.
    Bytes wrong = good;
    wrong[6] = 0x00;  // horizontal where the database says vertical
    item = ProbeFile("wrong.nes", wrong);
    EXPECT_EQ(item.verdict, "NG");
    // Mapper 0 adds nothing to the number, so the damaged flag stands alone. The texts are filled
    // in all the same.
    EXPECT_EQ(item.kind, kLauncherKindDamaged);
    EXPECT_EQ(item.databaseTexts[0], "Title");

    // Without the CHR bank the data, and so the CRC, differs from the entry, which makes the image
    // unknown and not wrong.
    item = ProbeFile("other.nes", MakeInes(1, 0));
    EXPECT_EQ(item.verdict, "??");
    EXPECT_EQ(item.databaseTexts[0], "");
}

TEST_F(LauncherProbeTest, NsfAndDiskImages) {
    struct Case {
        Bytes data;
        int kind;
        int prg;
        int chr;
        const char* info;
    } cases[] = {
        {Nsf(12, 1, 0x09), kLauncherKindNsf, 12, 1, "VRC VI/MMC5"},
        {Nsf(3, 2, 0x00), kLauncherKindNsf, 3, 2, "Internal"},
        {Nsf(3, 0, 0xFF), kLauncherKindNsf, 3, 0, "VRC VI/VRC VII/FDS/MMC5/N106/FME-07"},
        {Nsf(3, 0, 0x01, 100), kLauncherKindNsf, 0, 0, "Bad NSF size"},
        {Disk(2, 2 * 65500 + 16), kLauncherKindDisk, 2, 0, "Disk"},
        {Disk(2, 131015), kLauncherKindDisk | kLauncherKindDamaged, 2, 0, "Bad FDS size"},
    };
    int n = 0;
    // For NSF files the PRG count holds the songs and the CHR count the region. Chip bits name the
    // sound chips from bit 0 up: 0x09 is bits 0 and 3, VRC VI and MMC5. 0xFF gives six names, so
    // the top two bits add nothing. Two disk sides need 2 * 65500 + 16 = 131016 bytes; one byte
    // less sets the damaged flag but keeps the side count.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        // The disk images get the .nsf extension too, so the kind has to come from the contents.
        LauncherItem item = ProbeFile("f" + std::to_string(n++) + ".nsf", c.data);
        EXPECT_EQ(item.kind, c.kind);
        EXPECT_EQ(item.prgCount, c.prg);
        EXPECT_EQ(item.chrCount, c.chr);
        EXPECT_EQ(item.info, c.info);
        EXPECT_EQ(item.crc, 0u);
    }
}

TEST_F(LauncherProbeTest, UnrecognisedFilesStayUnprobed) {
    // A valid signature is not enough: with no PRG and no CHR banks nothing follows the header.
    EXPECT_EQ(ProbeFile("sixteen.nes", MakeInes(0, 0)).kind, kLauncherKindUnprobed);  // 16 bytes
    EXPECT_EQ(ProbeFile("text.nes", TextBytes("this is no game image at all")).kind,
              kLauncherKindUnprobed);
    LauncherItem missing;
    missing.folder = temp_.Folder();
    missing.fileName = "missing.nes";
    missing.kind = kLauncherKindUnprobed;
    // The row keeps its unprobed kind when the file cannot be opened.
    EXPECT_FALSE(ProbeLauncherItem(&missing));
    EXPECT_EQ(missing.kind, kLauncherKindUnprobed);
}

TEST_F(LauncherProbeTest, ArchivesAreProbedThroughTheirImage) {
    const Bytes image = MakeInes(1, 1, 0x10);  // mapper 1
    // The text file comes first, so the probe has to look past the first entry to find the game.
    ASSERT_TRUE(qxtest::WriteZip(temp_.Path("game.zip"),
                                 {{"readme.txt", TextBytes("hello")}, {"game.nes", image}}, true));
    LauncherItem item;
    item.fileName = "game.zip";
    item.folder = temp_.Folder();
    item.kind = kLauncherKindUnprobed;
    ASSERT_TRUE(ProbeLauncherItem(&item));
    EXPECT_EQ(item.kind, 1);
    // The same value as for the plain file, so a packed game can match the same database entry.
    EXPECT_EQ(item.crc, Crc32(int(image.size() - 16), image.data() + 16));

    ASSERT_TRUE(qxtest::WriteZip(temp_.Path("nogame.zip"), {{"readme.txt", TextBytes("hello")}}));
    // Only the name and the kind are set again; the other fields still hold the values of
    // game.zip, so the checks below look at the kind alone.
    item.fileName = "nogame.zip";
    item.kind = kLauncherKindUnprobed;
    EXPECT_FALSE(ProbeLauncherItem(&item));
    EXPECT_EQ(item.kind, kLauncherKindUnprobed);
}

std::vector<std::string> Names(const std::vector<LauncherItem>& items) {
    std::vector<std::string> names;
    for (const LauncherItem& item : items) names.push_back(item.fileName);
    return names;
}

TEST_F(LauncherProbeTest, FolderScan) {
    TempFolder a("scan-a"), b("scan-b");
    for (const char* name : {"one.nes", "two.NES", "three.zip", "four.fds", "five.txt", "semi;colon.nes"}) {
        qxtest::WriteFile(a.Path(name), TextBytes("x"));
    }
    // A folder whose name fits the *.nes pattern. Neither it nor the file inside may be listed, so
    // the scan takes files only and does not descend.
    std::filesystem::create_directories(a.Path("sub.nes"));
    qxtest::WriteFile(a.Path("sub.nes/inner.nes"), TextBytes("x"));
    qxtest::WriteFile(b.Path("tune.nsf"), TextBytes("x"));

    static ConfigLauncher settings;
    settings = ConfigLauncher{};
    std::string folderB = b.Folder();
    folderB.pop_back();  // typed without its separator
    std::snprintf(settings.Folder[0], sizeof settings.Folder[0], "%s", a.Folder().c_str());
    std::snprintf(settings.Folder[1], sizeof settings.Folder[1], "%s", "unused");
    std::snprintf(settings.Folder[2], sizeof settings.Folder[2], "%s", folderB.c_str());
    std::snprintf(settings.Folder[3], sizeof settings.Folder[3], "%s", a.Folder().c_str());
    settings.FolderUse[0] = 1;
    // A slot that is switched off is passed over without ending the scan: slots 2 and 3 are still
    // read.
    settings.FolderUse[1] = 0;
    settings.FolderUse[2] = 1;
    settings.FolderUse[3] = 1;

    std::vector<std::string> skipped;
    std::vector<LauncherItem> items = ScanLauncherFolders(settings, &skipped);
    std::vector<std::string> names = Names(items);
    // Patterns in order within each slot; the same folder twice lists twice.
    std::vector<std::string> slot0(names.begin(), names.begin() + 4);
    // Both names match the same pattern, and their order comes from the directory listing, so they
    // are sorted before the comparison.
    std::vector<std::string> firstTwo(slot0.begin(), slot0.begin() + 2);
    std::sort(firstTwo.begin(), firstTwo.end());
    EXPECT_EQ(firstTwo, (std::vector<std::string>{"one.nes", "two.NES"}));
    EXPECT_EQ(slot0[2], "four.fds");
    EXPECT_EQ(slot0[3], "three.zip");
    // Four files from the first folder, one from the second, and the first four again: 4 + 1 + 4 =
    // 9. The .txt file matches no pattern.
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(names[4], "tune.nsf");
    // The scan adds the separator that was left off above, so that folder and file name can simply
    // be joined.
    EXPECT_EQ(items[4].folder.back(), '\\');
    for (const LauncherItem& item : items) {
        EXPECT_EQ(item.kind, kLauncherKindUnprobed);
        EXPECT_EQ(item.verdict, "");
    }
    EXPECT_EQ(skipped.size(), 2u);  // the ";" file, once per slot that lists it
    ASSERT_FALSE(skipped.empty());
    EXPECT_NE(skipped[0].find("semi;colon.nes"), std::string::npos);
}

TEST_F(LauncherProbeTest, ProbeStepsTwentyAtATimeInListOrder) {
    const Bytes image = MakeInes(1, 0, 0x20);  // mapper 2
    qxtest::WriteFile(temp_.Path("g.nes"), image);
    std::vector<LauncherItem> items(45);
    // The rows share one file; only their position in the list matters here.
    for (LauncherItem& item : items) {
        item.fileName = "g.nes";
        item.folder = temp_.Folder();
        item.kind = kLauncherKindUnprobed;
    }
    LauncherProbeCursor cursor;
    std::vector<size_t> done;
    // The cursor carries the position from call to call, and done gets the indexes of the probed
    // rows added without being cleared. The 45 rows take 20 + 20 + 5, and the result turns true
    // with the call that reaches the end.
    EXPECT_FALSE(LauncherProbeStep(&items, &cursor, &done));
    EXPECT_EQ(done.size(), 20u);
    EXPECT_EQ(items[19].kind, 2);
    EXPECT_EQ(items[20].kind, kLauncherKindUnprobed);
    EXPECT_FALSE(LauncherProbeStep(&items, &cursor, &done));
    EXPECT_TRUE(LauncherProbeStep(&items, &cursor, &done));
    EXPECT_EQ(done.size(), 45u);
    EXPECT_EQ(done.back(), 44u);
    EXPECT_EQ(items[44].kind, 2);
    std::vector<LauncherItem> none;
    // An empty list is finished at once, even with a cursor left over from a longer one.
    EXPECT_TRUE(LauncherProbeStep(&none, &cursor, &done));
}

}  // namespace
