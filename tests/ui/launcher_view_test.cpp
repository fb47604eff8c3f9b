#include "ui/launcher_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/config.h"

namespace {

LauncherItem Item(int kind, int prg, int chr) {
    LauncherItem item;
    item.fileName = "game.nes";
    item.folder = "C:\\roms\\";
    item.kind = kind;
    item.prgCount = prg;
    item.chrCount = chr;
    return item;
}

LauncherItem Named(const std::string& file, const std::string& folder) {
    LauncherItem item = Item(0, 0, 0);
    item.fileName = file;
    item.folder = folder;
    return item;
}

ConfigLauncher DefaultSettings() { return Config().launcher; }

std::vector<int> Order(const ConfigLauncher& s) {
    return std::vector<int>(s.ColumnOrder, s.ColumnOrder + 16);
}

TEST(LauncherCells, TypePrgAndChrByKind) {
    struct Case {
        int kind, prg, chr;
        const char* type;
        const char* prgText;
        const char* chrText;
        int image;
    } cases[] = {
        {kLauncherKindUnprobed, 0, 0, "Unknown", "0", "0", 1},
        {kLauncherKindUnprobed, 5, 7, "Unknown", "0", "0", 1},  // counts of an unprobed row never show
        {4, 8, 16, "4", "128", "128", 2},
        {4 | kLauncherKindDamaged, 0, 0, "4", "0", "0", 3},
        {kLauncherKindDisk, 2, 0, "FDS", "2", "0", 4},
        {kLauncherKindDisk | kLauncherKindDamaged, 2, 0, "FDS", "2", "0", 5},
        {kLauncherKindNsf, 12, 1, "NSF", "12", "1", 6},
        {255, 1, 0, "255", "16", "0", 2},
        {0, 2, 1, "0", "32", "8", 2},
        // Counts read from a list file: scaled to kilobytes past the range of int.
        {0, 0x7FFFFFFF, 0x7FFFFFFF, "0", "34359738352", "17179869176", 2},
        {0, -1, -2, "0", "-16", "-16", 2},
    };
    for (const Case& c : cases) {
        const LauncherItem item = Item(c.kind, c.prg, c.chr);
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(LauncherCellText(item, kColumnType), c.type);
        EXPECT_EQ(LauncherCellText(item, kColumnPrg), c.prgText);
        EXPECT_EQ(LauncherCellText(item, kColumnChr), c.chrText);
        EXPECT_EQ(LauncherRowImage(item), c.image);
    }
}

TEST(LauncherCells, TextAndCrcColumns) {
    LauncherItem item = Item(1, 1, 1);
    item.crc = 0x0badf00d;
    item.prgCrc = 0xFFFFFFFF;
    item.info = "V___ ";
    item.verdict = "OK";
    for (int i = 0; i < 6; ++i) item.databaseTexts[i] = "text" + std::to_string(i);
    EXPECT_EQ(LauncherCellText(item, kColumnFileName), "game.nes");
    EXPECT_EQ(LauncherCellText(item, kColumnFolder), "C:\\roms\\");
    EXPECT_EQ(LauncherCellText(item, kColumnCrc), "0BADF00D");
    EXPECT_EQ(LauncherCellText(item, kColumnPrgCrc), "FFFFFFFF");
    EXPECT_EQ(LauncherCellText(item, kColumnInfo), "V___ ");
    EXPECT_EQ(LauncherCellText(item, kColumnVerdict), "OK");
    for (int i = 0; i < 6; ++i) EXPECT_EQ(LauncherCellText(item, 9 + i), "text" + std::to_string(i));
    EXPECT_EQ(LauncherCellText(item, 15), "");
}

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(LauncherSort, CrcColumnsAreUnsigned) {
    // The cells show the CRCs as unsigned hexadecimal numbers; the order
    // follows what the cells show.
    struct Case {
        int column;
        uint32_t aValue, bValue;
        int ascending;  // sign of the result
    } cases[] = {
        {kColumnCrc, 0xFFFFFFFF, 0x00000001, 1},    {kColumnCrc, 0x00000001, 0xFFFFFFFF, -1},
        {kColumnCrc, 0x80000000, 0x7FFFFFFF, 1},    {kColumnPrgCrc, 0x80000000, 0x7FFFFFFF, 1},
        {kColumnPrgCrc, 0x00000000, 0xFFFFFFFF, -1}, {kColumnPrgCrc, 0xC0000000, 0x80000000, 1},
        {kColumnCrc, 0x90000000, 0x90000000, -1},  // equal: a.nes before b.nes
    };
    for (const Case& c : cases) {
        LauncherItem x = Named("a.nes", "x\\"), y = Named("b.nes", "x\\");
        if (c.column == kColumnCrc) x.crc = c.aValue, y.crc = c.bValue;
        if (c.column == kColumnPrgCrc) x.prgCrc = c.aValue, y.prgCrc = c.bValue;
        SCOPED_TRACE(testing::Message() << c.column << " " << std::hex << c.aValue << " " << c.bValue);
        EXPECT_EQ(Sign(CompareLauncherItems(x, y, c.column, 0)), c.ascending);
        EXPECT_EQ(Sign(CompareLauncherItems(x, y, c.column, 1)), -c.ascending);
    }
}

TEST(LauncherSort, CountColumnsAreSignedAndTieOnTheFileName) {
    LauncherItem a = Named("a.nes", "x\\"), b = Named("b.nes", "x\\");

    struct Case {
        int column;
        int aValue, bValue;
        int ascending;  // sign of the result
    } cases[] = {
        {kColumnType, 4, 1, 1},  {kColumnType, 1, 4, -1},
        {kColumnPrg, 2, 8, -1},  {kColumnChr, 16, 2, 1},
        {kColumnType, 4, 4, -1},  // equal: a.nes before b.nes
        {kColumnPrg, 3, 3, -1},
        // A count from a hand-edited list file may be negative.
        {kColumnPrg, -1, 1, -1},
    };
    for (const Case& c : cases) {
        LauncherItem x = a, y = b;
        if (c.column == kColumnType) x.kind = c.aValue, y.kind = c.bValue;
        if (c.column == kColumnPrg) x.prgCount = c.aValue, y.prgCount = c.bValue;
        if (c.column == kColumnChr) x.chrCount = c.aValue, y.chrCount = c.bValue;
        SCOPED_TRACE(c.column);
        EXPECT_EQ(Sign(CompareLauncherItems(x, y, c.column, 0)), c.ascending);
        EXPECT_EQ(Sign(CompareLauncherItems(x, y, c.column, 1)), -c.ascending);
    }
    // The type ignores the damaged bit: 4 and damaged 4 tie on the name.
    LauncherItem d = a;
    d.kind = 4 | kLauncherKindDamaged;
    LauncherItem e = b;
    e.kind = 4;
    EXPECT_LT(CompareLauncherItems(d, e, kColumnType, 0), 0);
}

TEST(LauncherSort, TextColumnsIgnoreCaseAndBreakTies) {
    // Equal names sort by folder, in the same direction.
    const LauncherItem a = Named("Game.nes", "A\\"), b = Named("game.NES", "b\\");
    EXPECT_LT(CompareLauncherItems(a, b, kColumnFileName, 0), 0);
    EXPECT_GT(CompareLauncherItems(a, b, kColumnFileName, 1), 0);
    // Equal folders are equal: no further tie-break.
    EXPECT_EQ(CompareLauncherItems(Named("a", "x\\"), Named("b", "X\\"), kColumnFolder, 0), 0);
    // A prefix sorts first.
    EXPECT_LT(CompareLauncherItems(Named("abc", ""), Named("abcd", ""), kColumnFileName, 0), 0);
    // Database texts tie on the file name (which ties on the folder).
    LauncherItem c = Named("z.nes", "f\\"), d = Named("y.nes", "f\\");
    c.databaseTexts[0] = d.databaseTexts[0] = "Same Title";
    EXPECT_GT(CompareLauncherItems(c, d, 9, 0), 0);
    c.databaseTexts[0] = "alpha";
    EXPECT_LT(CompareLauncherItems(c, d, 9, 0), 0);
    c.info = "Bad NES header";
    d.info = "bad nes header";
    EXPECT_GT(CompareLauncherItems(c, d, kColumnInfo, 0), 0);  // tie, then z after y
    // Kinds without a column compare equal.
    EXPECT_EQ(CompareLauncherItems(c, d, 15, 0), 0);
}

TEST(LauncherSort, SortsAListAsTheViewWould) {
    std::vector<LauncherItem> items = {Named("b", "2\\"), Named("a", "2\\"), Named("B", "1\\")};
    std::sort(items.begin(), items.end(), [](const LauncherItem& x, const LauncherItem& y) {
        return CompareLauncherItems(x, y, kColumnFileName, 1) < 0;
    });
    EXPECT_EQ(items[0].fileName + items[0].folder, "b2\\");
    EXPECT_EQ(items[1].fileName + items[1].folder, "B1\\");
    EXPECT_EQ(items[2].fileName, "a");
}

TEST(LauncherColumns, DefaultsShowFifteenKindsInOrder) {
    ConfigLauncher s = DefaultSettings();
    NormaliseLauncherSettings(&s);
    const std::vector<int> shown = ShownLauncherColumns(s);
    ASSERT_EQ(shown.size(), 15u);
    for (int k = 0; k < 15; ++k) EXPECT_EQ(shown[k], k);
    EXPECT_EQ(LauncherColumnOfKind(s, 7), 7);
    EXPECT_EQ(LauncherColumnOfKind(s, 15), -1);
}

TEST(LauncherColumns, NormaliseRepairsStoredValues) {
    ConfigLauncher s = DefaultSettings();
    s.ColumnOrder[3] = 0;  // two zeros: not a permutation
    s.ColumnView[1] = 0;
    s.SortType = 40;
    s.SortDir = 7;
    s.ListSelect = -2;
    s.ColumnWidth[4] = -5;
    NormaliseLauncherSettings(&s);
    std::vector<int> expected = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 1, 15};
    EXPECT_EQ(Order(s), expected);
    EXPECT_EQ(s.SortType, 0);
    EXPECT_EQ(s.SortDir, 0);
    EXPECT_EQ(s.ListSelect, 0);
    EXPECT_EQ(s.ColumnWidth[4], 48);

    // Hidden kinds stored between shown ones move behind them; nothing
    // shown at all shows the file name.
    ConfigLauncher t = DefaultSettings();
    std::memset(t.ColumnView, 0, sizeof t.ColumnView);
    NormaliseLauncherSettings(&t);
    EXPECT_EQ(ShownLauncherColumns(t), std::vector<int>{0});
    EXPECT_EQ(t.ColumnOrder[0], 0);
}

TEST(LauncherColumns, ReadBackTakesTheHeadersOrderAndWidths) {
    ConfigLauncher s = DefaultSettings();
    const uint8_t order[16] = {5, 0, 2, 1, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    std::memcpy(s.ColumnOrder, order, sizeof order);
    std::memset(s.ColumnView, 0, sizeof s.ColumnView);
    for (int k : {5, 0, 2}) s.ColumnView[k] = 1;
    // The user dragged the third column (kind 2) to the front and widened
    // the first (kind 5).
    ReadBackLauncherColumns(&s, {2, 0, 1}, {200, 160, 48});
    EXPECT_EQ(s.ColumnOrder[0], 2);
    EXPECT_EQ(s.ColumnOrder[1], 5);
    EXPECT_EQ(s.ColumnOrder[2], 0);
    EXPECT_EQ(s.ColumnOrder[3], 1);  // hidden kinds keep their places
    EXPECT_EQ(s.ColumnWidth[5], 200);
    EXPECT_EQ(s.ColumnWidth[2], 48);
    EXPECT_EQ(LauncherColumnOfKind(s, 2), 0);

    // An order that is no permutation changes nothing.
    const std::vector<int> before = Order(s);
    ReadBackLauncherColumns(&s, {0, 0, 1}, {1, 2, 3});
    EXPECT_EQ(Order(s), before);
}

TEST(LauncherColumnDialog, HideShowMoveAndApply) {
    ConfigLauncher s = DefaultSettings();
    LauncherColumnEditor editor(s);
    EXPECT_EQ(editor.shown().size(), 15u);
    EXPECT_FALSE(editor.CanShow());
    EXPECT_EQ(editor.Hide(1), 0);  // the folder goes to the hidden list
    EXPECT_EQ(editor.hidden(), std::vector<int>{1});
    EXPECT_EQ(editor.MoveUp(0), -1);
    EXPECT_EQ(editor.MoveDown(13), -1);  // the last entry
    EXPECT_EQ(editor.MoveUp(1), 0);      // kind 2 above kind 0
    EXPECT_EQ(editor.MoveDown(0), 1);    // and back
    EXPECT_EQ(editor.MoveUp(2), 1);      // kind 3 above kind 2
    EXPECT_EQ(editor.Show(0), 14);       // the folder comes back last
    editor.Hide(0);
    editor.Apply(&s);
    const std::vector<int> expected = {3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 1, 0, 15};
    EXPECT_EQ(Order(s), expected);
    EXPECT_EQ(s.ColumnView[0], 0);
    EXPECT_EQ(s.ColumnView[1], 1);
    EXPECT_EQ(LauncherColumnOfKind(s, 1), 13);
}

TEST(LauncherColumnDialog, TheLastShownColumnStays) {
    ConfigLauncher s = DefaultSettings();
    LauncherColumnEditor editor(s);
    while (editor.CanHide()) ASSERT_GE(editor.Hide(0), 0);
    EXPECT_EQ(editor.shown(), std::vector<int>{14});
    EXPECT_EQ(editor.Hide(0), -1);
    EXPECT_EQ(editor.Show(20), -1);
    editor.Apply(&s);
    EXPECT_EQ(ShownLauncherColumns(s), std::vector<int>{14});
}

}  // namespace
