// The barcode window's rules and the DIP-switch dialog's reading of the
// tables.
#include "ui/barcode_dip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/vs_dip.h"

namespace {

TEST(BarcodeWindowTest, SendsOnlyEightOrThirteenCharacters) {
    for (size_t n = 0; n <= 14; n++)
        EXPECT_EQ(BarcodeSendable(std::string(n, '5')), n == 8 || n == 13) << n;
}

// Every digit weighed 1, 3, 1, 3, ... from the first: a valid EAN-13 sums
// to a multiple of 10.
bool Ean13Valid(const std::string& code) {
    if (code.size() != 13) return false;
    int sum = 0;
    for (size_t i = 0; i < 13; i++) {
        if (code[i] < '0' || code[i] > '9') return false;
        sum += (code[i] - '0') * (i % 2 ? 3 : 1);
    }
    return sum % 10 == 0;
}

TEST(BarcodeWindowTest, RandomCodesPassTheCheckDigitTest) {
    std::srand(7);
    for (int i = 0; i < 2000; i++) {
        const std::string code = RandomEan13([] { return std::rand(); });
        ASSERT_TRUE(Ean13Valid(code)) << code;
    }
    // Known codes from their first twelve digits; the source may give any int.
    struct Case {
        std::vector<int> digits;
        const char* code;
    };
    const Case cases[] = {
        {{5, 9, 0, 1, 2, 3, 4, 1, 2, 3, 4, 5}, "5901234123457"},
        {{4, 0, 0, 6, 3, 8, 1, 3, 3, 3, 9, 3}, "4006381333931"},
        {{14, 20, -1, 31, 2, 3, 4, 5, 6, 7, 8, 9}, "4091234567892"},
    };
    for (const Case& c : cases) {
        size_t next = 0;
        EXPECT_EQ(RandomEan13([&] { return c.digits[next++]; }), c.code);
    }
}

// A table made here: three groups, one of whose options sets a bit outside
// its group's mask (as some games' tables do).
const VsDipEntry kThreeGroups[] = {
    {"Coin", 0x0300}, {"1 Coin", 0x00}, {"2 Coins", 0x01}, {"Free", 0x03}, {nullptr, 0xFF},
    {"Lives", 0x0C04}, {"3", 0x00}, {"4", 0x04}, {"5", 0x08}, {nullptr, 0xFF},
    {"Odd", 0x1000}, {"Off", 0x00}, {"On", 0x20}, {nullptr, 0xFF},
    {nullptr, 0}};
const VsDipTable kThreeGroupTable = {99, kThreeGroups};

TEST(DipSwitchDialogTest, GroupsAndTheirSelectedOptions) {
    const std::vector<DipGroup> groups = ReadDipGroups(kThreeGroupTable, 0x09);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_STREQ(groups[0].name, "Coin");
    EXPECT_EQ(groups[0].mask, 0x03);
    EXPECT_EQ(groups[1].mask, 0x0C);
    EXPECT_EQ(groups[2].mask, 0x10);
    ASSERT_EQ(groups[0].options.size(), 3u);
    EXPECT_STREQ(groups[0].options[2].text, "Free");
    EXPECT_EQ(groups[0].options[2].bits, 0x03);
    EXPECT_EQ(groups[0].selected, 1);  // 0x09 & 0x03 = 0x01
    EXPECT_EQ(groups[1].selected, 2);  // 0x09 & 0x0C = 0x08
    EXPECT_EQ(groups[2].selected, 0);  // 0x09 & 0x10 = 0
    // Bits that no option of a group has select none of them.
    EXPECT_EQ(ReadDipGroups(kThreeGroupTable, 0x0C)[1].selected, -1);
    EXPECT_EQ(ReadDipGroups(kThreeGroupTable, 0x10)[2].selected, -1);
}

TEST(DipSwitchDialogTest, ChosenOptionsCombine) {
    const std::vector<DipGroup> groups = ReadDipGroups(kThreeGroupTable, 0x00);
    struct Case {
        std::vector<int> chosen;
        uint8_t dip;
        uint8_t result;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0xFF, 0x00},
        {{2, 1, 0}, 0x00, 0x07},
        // An option's bits outside its group combine by OR.
        {{1, 2, 1}, 0x00, 0x29},
        // A group left without a choice keeps its switches.
        {{-1, -1, 1}, 0x0E, 0x2E},
        {{0}, 0x1C, 0x1C},
    };
    for (const Case& c : cases) EXPECT_EQ(CombineDipChoices(groups, c.chosen, c.dip), c.result);
}

// The game's own table or, for any other game, eight plain switches; never
// more than the dialog's eight pairs.
TEST(DipSwitchDialogTest, RealTables) {
    const std::vector<DipGroup> plain = ReadDipGroups(*GetVsDipTable(0), 0x81);
    ASSERT_EQ(plain.size(), 8u);
    for (size_t k = 0; k < 8; k++) {
        EXPECT_STREQ(plain[k].name, "Unknown");
        EXPECT_EQ(plain[k].mask, 1u << k);
        ASSERT_EQ(plain[k].options.size(), 2u);
        EXPECT_EQ(plain[k].selected, (k == 0 || k == 7) ? 1 : 0) << k;
    }
    std::vector<VsDipEntry> many;
    for (int g = 0; g < 10; g++) {
        many.push_back({"Switch", uint16_t(0x0100 << (g % 8))});
        many.push_back({"Off", 0});
        many.push_back({nullptr, 0xFF});
    }
    many.push_back({nullptr, 0});
    const VsDipTable tooMany = {98, many.data()};
    EXPECT_EQ(ReadDipGroups(tooMany, 0).size(), size_t(kDipGroupsShown));
}

// Every game's table, opened on its default switches: each group has switches
// and shows one of its options, and OK with nothing changed gives the same
// byte back.
TEST(DipSwitchDialogTest, EveryGameTableShowsItsDefaults) {
    const uint32_t oneGamePerTable[] = {
        0x9818F656, 0x135ADF7C, 0xED588F00, 0x16D3F469, 0x8850924B, 0x8C0C2DF5,
        0x70901B25, 0xCF36261E, 0xE1AA8214, 0xD5D7EAC4, 0xFFBEF374, 0xE2C0A2BE,
        0x29155E0C, 0x07138C06, 0x43A357EF, 0x4BF3972D, 0xE528F651, 0x0B65A917,
        0xAE8063EF, 0x46914E3E, 0x70433F2C, 0xD99A2087, 0x1E438D52, 0xFF5135A3,
        0x17AE56BE, 0x66BB838F, 0x86167220, 0xA93A5AEE, 0xC99EC059, 0xCA85E56D,
    };
    for (uint32_t crc : oneGamePerTable) {
        const VsDipTable* table = GetVsDipTable(crc);
        ASSERT_NE(table->number, 0) << std::hex << crc;
        const uint8_t dip = GetVsDipDefault(crc);
        const std::vector<DipGroup> groups = ReadDipGroups(*table, dip);
        ASSERT_FALSE(groups.empty()) << table->number;
        ASSERT_LE(groups.size(), size_t(kDipGroupsShown)) << table->number;
        std::vector<int> chosen;
        for (const DipGroup& group : groups) {
            EXPECT_NE(group.mask, 0) << table->number << " " << group.name;
            EXPECT_GE(group.selected, 0) << table->number << " " << group.name;
            chosen.push_back(group.selected);
        }
        EXPECT_EQ(CombineDipChoices(groups, chosen, 0x00), dip) << table->number;
    }
}

}  // namespace
