/*
 * Checks the text format in which the launcher keeps its list: one line per game, with fields
 * split by semicolons. FullItem supplies a record with its fields filled, and ExpectSame compares
 * two records field by field. The line tests format and parse single strings, while the file tests
 * write whole lists to a temporary folder and read them back. They also fix what callers see for
 * empty, missing and comment-only files.
 */
#include "ui/launcher_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/base/archive_test_util.h"

namespace {

using qxtest::TempFolder;
using qxtest::TextBytes;

// The fields get distinct values, so a swap of two of them in the line format shows up. The
// damaged flag is combined with mapper 4 to test that both survive in one number.
LauncherItem FullItem() {
    LauncherItem item;
    item.fileName = "Game (J).nes";
    item.folder = "C:\\roms\\";
    item.kind = 4 | kLauncherKindDamaged;
    item.prgCount = 8;
    item.chrCount = 16;
    item.crc = 0x0123ABCD;
    item.prgCrc = 0xFEDC0001;
    item.info = "V___ (VS)";
    item.verdict = "NG";
    for (int i = 0; i < kLauncherDatabaseTexts; ++i) item.databaseTexts[i] = "t" + std::to_string(i);
    return item;
}

// Uses EXPECT and not ASSERT, so one run reports all the fields that differ. A field added to
// LauncherItem has to be added here too, or its loss goes unnoticed.
void ExpectSame(const LauncherItem& a, const LauncherItem& b) {
    EXPECT_EQ(a.fileName, b.fileName);
    EXPECT_EQ(a.folder, b.folder);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.prgCount, b.prgCount);
    EXPECT_EQ(a.chrCount, b.chrCount);
    EXPECT_EQ(a.crc, b.crc);
    EXPECT_EQ(a.prgCrc, b.prgCrc);
    EXPECT_EQ(a.info, b.info);
    EXPECT_EQ(a.verdict, b.verdict);
    for (int i = 0; i < kLauncherDatabaseTexts; ++i) EXPECT_EQ(a.databaseTexts[i], b.databaseTexts[i]);
}

TEST(LauncherList, FileNames) {
    EXPECT_EQ(LauncherListFileName(0), "launcher.lst");
    EXPECT_EQ(LauncherListFileName(1), "launcher1.lst");
    EXPECT_EQ(LauncherListFileName(9), "launcher9.lst");
    // A list number past the ten lists (a hand-edited setting) is the first.
    EXPECT_EQ(LauncherListFileName(10), "launcher.lst");
    EXPECT_EQ(LauncherListFileName(-1), "launcher.lst");
}

TEST(LauncherList, LineFormat) {
    // The kind is written in decimal with its flags, so 4 plus the damaged bit 4096 becomes 4100.
    // The CRCs are eight upper-case hex digits, padded with zeros.
    EXPECT_EQ(FormatLauncherLine(FullItem()),
              "Game (J).nes;C:\\roms\\;4100;8;16;0123ABCD;FEDC0001;V___ (VS);NG;t0;t1;t2;t3;t4;t5\n");
    LauncherItem unprobed;
    unprobed.fileName = "a.zip";
    unprobed.folder = "d\\";
    // The flag alone is written as 512. The eight separators at the end stand before the info, the
    // verdict and the six database texts.
    unprobed.kind = kLauncherKindUnprobed;
    // Empty texts still take their separators: eight after the PRG CRC.
    EXPECT_EQ(FormatLauncherLine(unprobed), "a.zip;d\\;512;0;0;00000000;00000000;;;;;;;;\n");
}

TEST(LauncherList, LineParsing) {
    struct Case {
        const char* line;
        bool taken;
        const char* info;
        const char* text1;
        const char* text2;
    } cases[] = {
        {"; comment;x;1;2;3;0;0\n", false, "", "", ""},
        {"a;b;1;2;3;4\n", false, "", "", ""},                 // six fields
        {"a;b;1;2;3;4;5\n", true, "", "", ""},                // seven: texts empty
        {"a;b;1;2;3;4;5;Disk;OK;T;;X\r\n", true, "Disk", "", "X"},  // gap keeps its column
        {"a;b;1;2;3;4;5;i;v;0;1;2;3;4;5;extra\n", true, "i", "1", "2"},
        {"a;b;1;2;3;4;5;i", true, "i", "", ""},              // no line end at the file's end
    };
    // Seven fields are the minimum; after them come info, verdict and texts 0 to 5. In
    // "Disk;OK;T;;X" T is text 0, text 1 is empty and X is text 2. Fields after text 5 are
    // ignored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LauncherItem item;
        // The old value tests both outcomes: a refused line must leave the item alone, and an
        // accepted one must overwrite the info even when its own is empty.
        item.info = "old";
        ASSERT_EQ(ParseLauncherLine(c.line, &item), c.taken);
        if (!c.taken) {
            EXPECT_EQ(item.info, "old");
            continue;
        }
        EXPECT_EQ(item.info, c.info);
        EXPECT_EQ(item.databaseTexts[1], c.text1);
        EXPECT_EQ(item.databaseTexts[2], c.text2);
    }
    LauncherItem item;
    // The kind may be negative, and hex digits are taken in either case, although the writer uses
    // upper case.
    ASSERT_TRUE(ParseLauncherLine("n;f;-5;2;3;deadbeef;FFFFFFFF\n", &item));
    EXPECT_EQ(item.kind, -5);
    EXPECT_EQ(item.crc, 0xDEADBEEFu);
    EXPECT_EQ(item.prgCrc, 0xFFFFFFFFu);
}

TEST(LauncherList, WriteAndReadBack) {
    TempFolder temp("launcher");
    const std::string path = temp.Path("launcher3.lst");
    LauncherItem gap = FullItem();
    gap.databaseTexts[2] = "";  // an empty text between two others
    LauncherItem empty;
    empty.fileName = "x.nes";
    empty.folder = "f\\";
    empty.kind = kLauncherKindUnprobed;
    LauncherItem longItem = FullItem();
    // 259 characters is also the longest folder that fits a settings slot. With the six texts the
    // line passes 2300 characters, so a reader with a fixed line buffer would split it.
    longItem.folder = std::string(259, 'f');
    longItem.fileName = std::string(259, 'n');
    for (auto& text : longItem.databaseTexts) text = std::string(300, 'x');  // a line far past 1023
    const std::vector<LauncherItem> written = {FullItem(), gap, empty, longItem};
    ASSERT_TRUE(WriteLauncherList(path, written));
    std::vector<LauncherItem> read;
    ASSERT_TRUE(ReadLauncherList(path, &read));
    // Must stop the test on a mismatch, since the loop below uses the same index for both lists.
    ASSERT_EQ(read.size(), written.size());
    for (size_t i = 0; i < read.size(); ++i) ExpectSame(read[i], written[i]);
}

TEST(LauncherList, CommentsOnlyAndMissingFiles) {
    TempFolder temp("launcher");
    const std::string path = temp.Path("launcher.lst");
    qxtest::WriteFile(path, TextBytes(";list\n;another;a;b;c;d;e;f;g\n"));
    // Starts with an item so that the empty result proves that the reader clears the vector and
    // does not append to it.
    std::vector<LauncherItem> read = {FullItem()};
    EXPECT_TRUE(ReadLauncherList(path, &read));  // opened, holds nothing
    EXPECT_TRUE(read.empty());

    // An empty list deletes its file; reading it afterwards fails (a rescan).
    ASSERT_TRUE(WriteLauncherList(path, {}));
    // Filled again, because a failed read must also clear the vector; otherwise the caller would
    // go on with stale rows.
    read = {FullItem()};
    EXPECT_FALSE(ReadLauncherList(path, &read));
    EXPECT_TRUE(read.empty());
    EXPECT_TRUE(WriteLauncherList(path, {}));  // a missing file is no error
}

TEST(LauncherList, TheLastLineNeedsNoLineEnd) {
    TempFolder temp("launcher");
    const std::string path = temp.Path("launcher.lst");
    // The last line also ends in an optional field, so the text itself must be complete and not
    // only the line count.
    qxtest::WriteFile(path, TextBytes("a.nes;d\\;1;2;3;0;0\nb.nes;d\\;1;2;3;0;0;last"));
    std::vector<LauncherItem> read;
    ASSERT_TRUE(ReadLauncherList(path, &read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].fileName, "b.nes");
    EXPECT_EQ(read[1].info, "last");
}

TEST(LauncherList, FailedWriteKeepsTheOldFile) {
    TempFolder temp("launcher");
    const std::string path = temp.Path("launcher.lst");
    ASSERT_TRUE(WriteLauncherList(path, {FullItem()}));
    // The missing folder makes the write fail, and the caller learns of it through the return
    // value.
    EXPECT_FALSE(WriteLauncherList(temp.Path("missing-folder/launcher.lst"), {FullItem()}));
    std::vector<LauncherItem> read;
    ASSERT_TRUE(ReadLauncherList(path, &read));
    ASSERT_EQ(read.size(), 1u);
}

// The format has no escapes: a semicolon would shift the later fields and a line feed would split
// the record. The folder scan leaves such names out for this reason.
TEST(LauncherList, NamesThatALineCannotCarry) {
    EXPECT_TRUE(LauncherNameFitsList("Game (J) [!].nes"));
    EXPECT_FALSE(LauncherNameFitsList("a;b.nes"));
    EXPECT_FALSE(LauncherNameFitsList("a\nb.nes"));
}

}  // namespace
