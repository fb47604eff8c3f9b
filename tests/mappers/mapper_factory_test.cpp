// The factory's table: which numbers give a board and which class serves
// each.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>

#include "core/memory_map.h"
#include "core/nes.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"

namespace {

// The supported board numbers.
const std::set<int> kSupported = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  15,  16,  17,  18,
    19,  20,  21,  22,  23,  24,  25,  26,  27,  32,  33,  34,  40,  41,  42,  43,  44,  45,
    46,  47,  48,  50,  51,  57,  58,  60,  61,  62,  64,  65,  66,  67,  68,  69,  70,  71,
    72,  73,  74,  75,  76,  77,  78,  79,  80,  82,  83,  85,  86,  87,  88,  89,  90,  91,
    92,  93,  94,  95,  96,  97,  99,  100, 101, 105, 107, 108, 109, 110, 112, 113, 114, 115,
    116, 117, 118, 119, 122, 133, 134, 135, 140, 142, 151, 160, 164, 165, 167, 180, 181, 182,
    183, 184, 185, 187, 188, 189, 190, 191, 193, 194, 198, 200, 201, 202, 222, 225, 226, 227,
    228, 229, 230, 231, 232, 233, 234, 235, 236, 240, 241, 242, 243, 244, 245, 246, 248, 249,
    251, 252, 254, 255, 256};

// Boards that must exist by now.
const std::set<int> kBuilt = {
#include "tests/mappers/built_boards.inc"
};


// typeid on a reference to a polymorphic class gives the class of the actual object. The demangler
// returns a malloc'd string that must be freed here, and if it fails the raw name is used, which
// makes the comparison fail visibly.
std::string ClassName(const Mapper& board) {
    const char* mangled = typeid(board).name();
    int status = 0;
    char* text = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && text ? text : mangled;
    std::free(text);
    return name;
}

// Pads to three digits, so 1 gives Mapper001, while 184 gives Mapper122 and 256 gives MapperNSF.
// The match also requires the board classes to be outside any namespace, since a demangled name
// would include it.
std::string ExpectedClass(int number) {
    if (number == 256) return "MapperNSF";
    char name[16];
    std::snprintf(name, sizeof name, "Mapper%03d", number == 184 ? 122 : number);
    return name;
}

TEST(MapperFactoryTest, TableListsEverySupportedNumberOnceInOrder) {
    // A set drops duplicates silently, so the count guards the hand-written list above against a
    // number typed twice or left out.
    ASSERT_EQ(kSupported.size(), 149u);
    ASSERT_EQ(kBoardTableSize, 149);
    std::set<int> listed;
    for (int i = 0; i < kBoardTableSize; i++) {
        listed.insert(kBoardTable[i].number);
        // Strictly rising numbers rule out duplicates as well as disorder. The set comparison
        // after the loop then finds missing or extra entries.
        if (i > 0) {
            EXPECT_LT(kBoardTable[i - 1].number, kBoardTable[i].number);
        }
    }
    EXPECT_EQ(listed, kSupported);
}

TEST(MapperFactoryTest, WalksEveryNumber) {
    NES nes{NES::Bare{}};
    // Goes one past the highest supported number, so the end of the table is tested too.
    for (int number = 0; number <= 257; number++) {
        SCOPED_TRACE(number);
        std::unique_ptr<Mapper> board(MakeMapper(&nes, number));
        if (!kSupported.count(number)) {
            EXPECT_EQ(board, nullptr);
            continue;
        }
        // A number in the built list must give a board. A supported number outside it may still
        // give null, and the line after this block then skips it.
        if (kBuilt.count(number)) {
            EXPECT_NE(board, nullptr);
        }
        if (!board) continue;
        EXPECT_EQ(ClassName(*board), ExpectedClass(number));
        EXPECT_EQ(board->owner, &nes);
        EXPECT_GE(board->objectBytes, static_cast<int32_t>(sizeof(Mapper)));
    }
    // Adds values outside the loop's range, -1 and 1000, to a sample of the gaps.
    for (int number : {-1, 14, 28, 29, 30, 31, 35, 36, 37, 38, 39, 49, 257, 1000})
        EXPECT_EQ(MakeMapper(&nes, number), nullptr) << number;
}

TEST(MapperFactoryTest, Board184SharesTheClassOf122) {
    NES nes{NES::Bare{}};
    std::unique_ptr<Mapper> a(MakeMapper(&nes, 122));
    std::unique_ptr<Mapper> b(MakeMapper(&nes, 184));
    // Both numbers must give a board or neither, which lets the test pass whether or not the class
    // is built.
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (a) {
        const Mapper& first = *a;
        const Mapper& second = *b;
        EXPECT_EQ(typeid(first), typeid(second));
    }
}

// Creating a board maps nothing and touches no machine field.
TEST(MapperFactoryTest, CreationChangesNothing) {
    ClearMemoryMap();
    NES nes{NES::Bare{}};
    // Set by hand to a known value, so that a board choosing its own render method while being
    // created would be caught.
    nes.renderMethod = 3;
    uint8_t* cpuPages[8];
    uint8_t* ppuPages[12];
    std::memcpy(cpuPages, MemoryMap::cpuPages, sizeof cpuPages);
    std::memcpy(ppuPages, MemoryMap::ppuPages, sizeof ppuPages);
    // Unsupported numbers are included. Each board is destroyed at the end of its pass, so the
    // next comparison also catches a destructor that changes the pages.
    for (int number = 0; number <= 256; number++) {
        std::unique_ptr<Mapper> board(MakeMapper(&nes, number));
        EXPECT_EQ(std::memcmp(cpuPages, MemoryMap::cpuPages, sizeof cpuPages), 0) << number;
        EXPECT_EQ(std::memcmp(ppuPages, MemoryMap::ppuPages, sizeof ppuPages), 0) << number;
    }
    // Checked once after the loop, because a change made by any of the boards would still be
    // visible here.
    EXPECT_EQ(nes.renderMethod, 3);
    EXPECT_EQ(nes.irqType, 0);
    EXPECT_EQ(nes.saveRamSize, 8192);
}

}  // namespace
