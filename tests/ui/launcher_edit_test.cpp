/*
 * Checks how the launcher edits an iNES header and its list of ROM folders. The header tests turn
 * 16 raw bytes into InesHeaderFields, change fields, and build bytes again from the old header and
 * the fields. The file tests take the same path through a ROM in a temporary folder and then
 * compare what is on disk, including after a failed write. The folder test converts the fixed
 * slots of the settings to rows and back.
 */
#include "ui/launcher_edit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/file_util.h"
#include "tests/base/archive_test_util.h"
#include "tests/core/test_images.h"

namespace {

using qxtest::Bytes;
using qxtest::TempFolder;

// Only bytes 6 and 7 and the fill of bytes 8 to 15 vary; the sizes are fixed at 2 PRG and 1 CHR
// banks.
std::vector<uint8_t> Header(uint8_t h6, uint8_t h7, uint8_t fill = 0) {
    std::vector<uint8_t> h = {'N', 'E', 'S', 0x1A, 2, 1, h6, h7};
    h.resize(16, fill);
    return h;
}

TEST(LauncherHeader, FieldsAndTheHeaderTheyMake) {
    // The mapper takes its low digit from the high nibble of byte 6 and its high digit from that
    // of byte 7: 0x1F and 0x41 give 0x41. The low nibble F sets the four flags of byte 6, and bit
    // 0 of byte 7 sets VS.
    const std::vector<uint8_t> old = Header(0x1F, 0x41);
    const InesHeaderFields f = ReadInesHeaderFields(old.data());
    EXPECT_EQ(f.mapper, 0x41);
    EXPECT_TRUE(f.vertical && f.battery && f.trainer && f.fourScreen && f.vs);

    struct Case {
        uint8_t h6, h7;
        int mapper;
        bool vertical, battery, trainer, fourScreen, vs;
        uint8_t new6, new7;
        bool changes;
    } cases[] = {
        // Mapper 1 to 4: h6's high nibble 1 -> 4, h7's high nibble stays 0.
        {0x10, 0x00, 4, false, false, false, false, false, 0x40, 0x00, true},
        {0x13, 0x00, 0xA3, true, true, false, false, false, 0x33, 0xA0, true},
        {0x00, 0x00, 0, true, false, true, true, true, 0x0D, 0x01, true},
        // Nothing changed by the user, but bits 1-3 of h7 are cleared.
        {0x10, 0x02, 1, false, false, false, false, false, 0x10, 0x00, true},
        {0x21, 0x31, 0x32, true, false, false, false, true, 0x21, 0x31, false},
    };
    // In the second row mapper 0xA3 splits into 0x30 for byte 6 and 0xA0 for byte 7; vertical (1)
    // and battery (2) make byte 6 0x33. In the third, vertical, trainer (4) and four-screen (8)
    // add up to 0x0D.
    for (const Case& c : cases) {
        // The 0xEE fill shows that bytes 8 to 15 are really cleared. The last row still expects no
        // change, so InesHeaderEditChanges must not count that clearing as an edit.
        const std::vector<uint8_t> before = Header(c.h6, c.h7, 0xEE);
        InesHeaderFields e;
        e.mapper = c.mapper;
        e.vertical = c.vertical;
        e.battery = c.battery;
        e.trainer = c.trainer;
        e.fourScreen = c.fourScreen;
        e.vs = c.vs;
        uint8_t after[16];
        BuildInesHeader(before.data(), e, after);
        SCOPED_TRACE(c.mapper);
        EXPECT_EQ(after[6], c.new6);
        EXPECT_EQ(after[7], c.new7);
        EXPECT_EQ(InesHeaderEditChanges(before.data(), e), c.changes);
        EXPECT_EQ(std::memcmp(after, before.data(), 6), 0);  // letters and sizes kept
        for (int i = 8; i < 16; ++i) EXPECT_EQ(after[i], 0) << i;
    }
}

TEST(LauncherHeader, ArchivesAreNotEdited) {
    for (const char* name : {"a.zip", "B.ZIP", "c.Lzh", "d.cab", "e.rar", "C:\\x.y\\f.RAR"})
        EXPECT_TRUE(IsLauncherArchiveName(name)) << name;
    // Only the ending of the whole path counts: a folder called a.zip does not make its contents
    // an archive, and "zip" without a dot is no extension.
    for (const char* name : {"a.nes", "zip", "C:\\a.zip\\b.nes", "a.zipx", "a.fds"})
        EXPECT_FALSE(IsLauncherArchiveName(name)) << name;
}

class LauncherRewriteTest : public ::testing::Test {
 protected:
    // The name is fixed, so a second call in the same test replaces the earlier file.
    std::string Rom(const std::vector<uint8_t>& data) {
        const std::string path = temp_.Path("game.nes");
        qxtest::WriteFile(path, data);
        return path;
    }
    TempFolder temp_{"launcher-edit"};
};

TEST_F(LauncherRewriteTest, RewritesOnlyTheHeader) {
    std::vector<uint8_t> rom = MakeInes(2, 1, 0x10, 0x02);
    // The pattern runs through all 256 byte values before it repeats, so a body moved by a few
    // bytes would fail the comparison below.
    for (size_t i = 16; i < rom.size(); ++i) rom[i] = static_cast<uint8_t>(i * 7);
    // A stray value in the unused part of the header, which the edited header must replace with 0.
    rom[12] = 0x55;
    const std::string path = Rom(rom);
    uint8_t header[16];
    ASSERT_TRUE(ReadInesHeaderFile(path, header));
    InesHeaderFields f = ReadInesHeaderFields(header);
    f.mapper = 4;
    uint8_t edited[16];
    BuildInesHeader(header, f, edited);
    ASSERT_EQ(RewriteInesHeader(path, edited), HeaderRewrite::kOk);
    const Bytes after = qxtest::ReadFile(path);
    ASSERT_EQ(after.size(), rom.size());
    EXPECT_EQ(std::memcmp(after.data(), edited, 16), 0);
    EXPECT_TRUE(std::equal(after.begin() + 16, after.end(), rom.begin() + 16));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST_F(LauncherRewriteTest, AFailedWriteLeavesTheRomAsItWas) {
    const std::vector<uint8_t> rom = MakeInes(1, 1, 0x10);
    const std::string path = Rom(rom);
    // The new copy cannot be written whole (a full disk).
    const std::vector<uint8_t> edited = Header(0x40, 0x00);
    // The failure is switched on for the rewrite alone and off again before the file is read back,
    // so that it does not reach later writes.
    FailNthFileWrite(1);
    EXPECT_EQ(RewriteInesHeader(path, edited.data()), HeaderRewrite::kWriteFailed);
    FailNthFileWrite(0);
    EXPECT_EQ(qxtest::ReadFile(path), rom);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST_F(LauncherRewriteTest, UnreadableFilesAndOtherImages) {
    uint8_t header[16];
    EXPECT_FALSE(ReadInesHeaderFile(temp_.Path("missing.nes"), header));
    const std::vector<uint8_t> edited = Header(0x40, 0x00);
    EXPECT_EQ(RewriteInesHeader(temp_.Path("missing.nes"), edited.data()),
              HeaderRewrite::kCannotOpen);
    // A rewrite that cannot open its ROM must not create one either.
    EXPECT_FALSE(std::filesystem::exists(temp_.Path("missing.nes")));

    std::vector<uint8_t> nsf(128, 0);
    // An NSF file also starts with "NES", but its fourth byte is 'M' where iNES has 0x1A, so a
    // check of three letters would take it.
    std::memcpy(nsf.data(), "NESM\x1A", 5);
    EXPECT_FALSE(ReadInesHeaderFile(Rom(nsf), header));
    EXPECT_FALSE(ReadInesHeaderFile(Rom({'N', 'E', 'S', 0x1A, 1}), header));  // too short
    // Sixteen bytes are enough: the header is read although the banks it declares are not there.
    EXPECT_TRUE(ReadInesHeaderFile(Rom(Header(0, 0)), header));
}

TEST(LauncherFolders, RowsToSlotsAndBack) {
    // A copy, so the edits below do not touch the settings it came from. Slot 2 is not filled here
    // and has to be empty, as it forms the gap.
    ConfigLauncher s = Config().launcher;
    std::snprintf(s.Folder[0], sizeof s.Folder[0], "C:\\a\\");
    std::snprintf(s.Folder[1], sizeof s.Folder[1], "C:\\b\\");
    std::snprintf(s.Folder[3], sizeof s.Folder[3], "C:\\after-a-gap\\");
    s.FolderUse[0] = 1;
    s.FolderUse[1] = 0;
    std::vector<LauncherFolderRow> rows = LauncherFolderRows(s);
    ASSERT_EQ(rows.size(), 2u);  // the first empty slot ends the list
    EXPECT_EQ(rows[1].folder, "C:\\b\\");
    EXPECT_FALSE(rows[1].use);

    rows.erase(rows.begin());
    rows.push_back({std::string(300, 'x'), true});
    // The two rows go to slots 0 and 1. The 300 characters are cut to 259 plus the terminator, and
    // the slots after the rows are emptied, so the old entry in slot 3 cannot come back.
    ApplyLauncherFolderRows(&s, rows);
    EXPECT_STREQ(s.Folder[0], "C:\\b\\");
    EXPECT_EQ(s.FolderUse[0], 0);
    EXPECT_EQ(std::strlen(s.Folder[1]), 259u);
    EXPECT_EQ(s.FolderUse[1], 1);
    EXPECT_STREQ(s.Folder[3], "");
    EXPECT_EQ(s.FolderUse[3], 0);
    EXPECT_EQ(LauncherFolderRows(s).size(), 2u);
}

}  // namespace
