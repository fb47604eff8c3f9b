/*
 * Runs LauncherLists against real temporary folders, one holding the list files and one holding
 * the ROM files that a scan finds. A list normally goes through Open, Rescan and repeated
 * ProbeStep calls, and Close or Switch then writes it if it has changed. The tests look at the
 * items between these calls and at the file left on disk afterwards. The program folder and the
 * game database are process-wide, so the fixture sets them up before each test and sets them again
 * after it.
 */
#include "ui/launcher_state.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/app_paths.h"
#include "base/config.h"
#include "base/file_util.h"
#include "core/game_database.h"
#include "tests/base/archive_test_util.h"
#include "tests/core/test_images.h"

namespace {

using qxtest::TempFolder;

class LauncherListsTest : public ::testing::Test {
 protected:
    // settings_ is a copy, so pointing its first folder at roms_ leaves the global configuration
    // as it was. The program folder is set before the database is loaded.
    void SetUp() override {
        SetProgramFolder(app_.Folder().c_str());
        GameDatabase::Load();
        settings_ = Config().launcher;
        std::snprintf(settings_.Folder[0], sizeof settings_.Folder[0], "%s", roms_.Folder().c_str());
        settings_.FolderUse[0] = 1;
    }
    // Runs while app_ still exists, so the program folder stops naming the temporary folder before
    // that object is destroyed.
    void TearDown() override {
        SetProgramFolder("");
        GameDatabase::Load();
    }
    void AddRoms(int count) {
        for (int i = 0; i < count; ++i) {
            qxtest::WriteFile(roms_.Path("game" + std::to_string(i) + ".nes"), MakeInes(1, 1, 0x10));
        }
    }
    bool ListFileExists(int list) {
        FILE* fp = std::fopen(app_.Path(LauncherListFileName(list)).c_str(), "rb");
        if (fp) std::fclose(fp);
        return fp != nullptr;
    }
    // The guard ends the loop after 100 steps, which is 2000 items at twenty a step, so a probe
    // that never finishes cannot hang the test run.
    void RunProbe(LauncherLists* lists) {
        for (int guard = 0; lists->probing() && guard < 100; ++guard) lists->ProbeStep();
    }

    TempFolder app_{"launcher-app"};
    TempFolder roms_{"launcher-roms"};
    ConfigLauncher settings_;
};

TEST_F(LauncherListsTest, MissingListAsksForAScanThatProbesInSteps) {
    AddRoms(45);
    LauncherLists lists(app_.Folder());
    EXPECT_FALSE(lists.Open(0));
    lists.Rescan(settings_, nullptr);
    ASSERT_EQ(lists.items.size(), 45u);
    EXPECT_TRUE(lists.probing());
    EXPECT_FALSE(lists.saved());
    EXPECT_EQ(lists.items[0].kind, kLauncherKindUnprobed);

    // Twenty items a step, in list order.
    EXPECT_EQ(lists.ProbeStep().size(), 20u);
    EXPECT_EQ(lists.probed(), 20u);
    EXPECT_EQ(lists.items[19].kind, 1);
    EXPECT_EQ(lists.items[20].kind, kLauncherKindUnprobed);
    lists.ProbeStep();
    // The first two steps took items 0 to 39, so this one returns the indices 40 to 44. With 45
    // ROMs the last step is a partial one.
    const std::vector<size_t> last = lists.ProbeStep();
    EXPECT_EQ(last.size(), 5u);
    EXPECT_EQ(last.back(), 44u);
    EXPECT_FALSE(lists.probing());
    EXPECT_TRUE(lists.ProbeStep().empty());

    // Closing after a scan writes the list; it reads back as saved.
    lists.Close();
    EXPECT_TRUE(ListFileExists(0));
    LauncherLists again(app_.Folder());
    EXPECT_TRUE(again.Open(0));
    EXPECT_TRUE(again.saved());
    EXPECT_EQ(again.items.size(), 45u);
    EXPECT_EQ(again.items[44].kind, 1);
}

TEST_F(LauncherListsTest, ClosingAListOnlyReadLeavesItsFileAlone) {
    const std::string path = app_.Path(LauncherListFileName(3));
    // A list file whose text a rewrite would change (a comment line).
    qxtest::WriteFile(path, qxtest::TextBytes(";kept\na.nes;C:\\roms\\;512;0;0;00000000;00000000\n"));
    // The whole file is compared byte by byte, because a rewrite would drop the comment line even
    // if the items stayed the same.
    const qxtest::Bytes before = qxtest::ReadFile(path);
    LauncherLists lists(app_.Folder());
    ASSERT_TRUE(lists.Open(3));
    EXPECT_EQ(lists.current(), 3);
    lists.Close();
    EXPECT_EQ(qxtest::ReadFile(path), before);

    // A header rewrite marks it changed: then it is written.
    ASSERT_TRUE(lists.Open(3));
    lists.MarkChanged();
    lists.Close();
    EXPECT_NE(qxtest::ReadFile(path), before);
}

TEST_F(LauncherListsTest, AListNumberOutOfRangeOpensTheFirstList) {
    // Only list 0 gets a file, so a successful Open below shows that the number really fell back
    // to 0.
    qxtest::WriteFile(app_.Path(LauncherListFileName(0)),
                      qxtest::TextBytes("a.nes;C:\\roms\\;512;0;0;00000000;00000000\n"));
    for (int list : {10, 99, -1}) {
        SCOPED_TRACE(list);
        LauncherLists lists(app_.Folder());
        EXPECT_TRUE(lists.Open(list));
        EXPECT_EQ(lists.current(), 0);
        EXPECT_FALSE(lists.Switch(0));  // already the current list
    }
}

TEST_F(LauncherListsTest, SwitchingWritesThePartlyProbedList) {
    AddRoms(30);
    LauncherLists lists(app_.Folder());
    lists.Open(0);
    lists.Rescan(settings_, nullptr);
    // One step probes items 0 to 19 of the 30, which is why item 25 is still unprobed when the
    // list is read back further down.
    lists.ProbeStep();
    EXPECT_FALSE(lists.Switch(0));  // the current list: nothing happens
    EXPECT_TRUE(lists.probing());

    ASSERT_TRUE(lists.Switch(2));
    EXPECT_FALSE(lists.probing());
    EXPECT_TRUE(lists.items.empty());  // list 2 has no file
    EXPECT_EQ(lists.current(), 2);

    // List 0 was written with what the probe had found so far.
    ASSERT_TRUE(lists.Switch(0));
    EXPECT_TRUE(lists.saved());
    ASSERT_EQ(lists.items.size(), 30u);
    EXPECT_EQ(lists.items[0].kind, 1);
    EXPECT_EQ(lists.items[25].kind, kLauncherKindUnprobed);
    // Leaving the empty list 2 wrote nothing for it.
    EXPECT_FALSE(ListFileExists(2));
}

TEST_F(LauncherListsTest, PathsAndSelection) {
    AddRoms(3);
    LauncherLists lists(app_.Folder());
    lists.Rescan(settings_, nullptr);
    RunProbe(&lists);
    // Set to something other than 0, so that the reset by the second scan can be seen.
    lists.selected = 2;
    const std::string path = lists.ItemPath(2);
    // The index is looked up in items instead of assuming a name, so the test does not depend on
    // the order in which the scan found the files.
    EXPECT_EQ(path, roms_.Folder() + lists.items[2].fileName);
    EXPECT_EQ(lists.FindPath(path), 2);
    EXPECT_EQ(lists.FindPath(path + "x"), -1);
    EXPECT_EQ(lists.FindPath(""), -1);
    EXPECT_EQ(lists.ItemPath(3), "");
    // A new scan selects the first item again.
    lists.Rescan(settings_, nullptr);
    EXPECT_EQ(lists.selected, 0);
}

TEST_F(LauncherListsTest, NamesWithSemicolonsAreSkippedAndNamed) {
    AddRoms(1);
    // The semicolon separates the fields of a line in the list file, so a name that contains one
    // could not be read back correctly.
    qxtest::WriteFile(roms_.Path("a;b.nes"), MakeInes(1, 1));
    LauncherLists lists(app_.Folder());
    std::vector<std::string> skipped;
    lists.Rescan(settings_, &skipped);
    EXPECT_EQ(lists.items.size(), 1u);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0], roms_.Folder() + "a;b.nes");
}

// A list that cannot be written, on a switch or at the window's end, keeps
// its old file, and its path is handed once to the window to tell.
TEST_F(LauncherListsTest, ListThatCannotBeWrittenKeepsItsFileAndSaysWhich) {
    AddRoms(3);
    struct Case {
        bool atClose;
        int failingWrite;
    };
    const Case cases[] = {{false, 0}, {false, 1}, {true, 0}, {true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.atClose ? "close" : "switch") + (c.failingWrite ? " failing" : ""));
        const std::string file = app_.Path(LauncherListFileName(0));
        qxtest::WriteFile(file, std::vector<uint8_t>{'o', 'l', 'd', '\n'});
        LauncherLists lists(app_.Folder());
        lists.Open(0);
        // The scan replaces whatever Open made of the old text, so the list has changes to write
        // in each of the four cases.
        lists.Rescan(settings_, nullptr);
        RunProbe(&lists);
        // Armed only after the scan and the probe, so that the write it hits is the one made by
        // Close or Switch. With 0 no write fails.
        FailNthFileWrite(c.failingWrite);
        if (c.atClose)
            lists.Close();
        else
            lists.Switch(1);
        // Disarmed at once, so the setting does not reach the file written at the start of the
        // next case.
        FailNthFileWrite(0);
        std::string now;
        ASSERT_TRUE(ReadWholeFile(file, now, 1 << 20));
        // Checks both directions: the old text survives a failed write and is replaced by a
        // successful one.
        EXPECT_EQ(now == "old\n", c.failingWrite != 0);
        EXPECT_EQ(lists.TakeSaveFailure(), c.failingWrite ? file : "");
        EXPECT_EQ(lists.TakeSaveFailure(), "");
    }
}

}  // namespace
