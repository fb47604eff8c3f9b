/*
 * Turns a mapper number into a board by searching one constant table of creator functions. Each
 * row pairs a number with the function that builds its board, or with nullptr where the number is
 * listed but has no board to build; numbers such as 14 have no row at all. MakeMapper answers
 * nullptr in both cases, so a caller can't tell them apart. One creator may serve several numbers:
 * 122 and 184 share CreateMapper122. The table is constant, so which creator runs depends on the
 * number alone.
 */
#include "mappers/mapper_factory.h"

#include "mappers/mapper.h"

// Number -> creator, in ascending order. Adding a board: write its file and
// put its creator into its row.
const BoardRow kBoardTable[] = {
    {0, CreateMapper000},
    {1, CreateMapper001},
    {2, CreateMapper002},
    {3, CreateMapper003},
    {4, CreateMapper004},
    {5, nullptr},  // Mapper005
    {6, CreateMapper006},
    {7, CreateMapper007},
    {8, CreateMapper008},
    {9, nullptr},  // Mapper009
    {10, nullptr},  // Mapper010
    {11, CreateMapper011},
    {12, CreateMapper012},
    {13, CreateMapper013},
    {15, CreateMapper015},
    {16, CreateMapper016},
    {17, CreateMapper017},
    {18, nullptr},  // Mapper018
    {19, nullptr},  // Mapper019
    {20, nullptr},  // Mapper020
    {21, CreateMapper021},
    {22, CreateMapper022},
    {23, CreateMapper023},
    {24, CreateMapper024},
    {25, CreateMapper025},
    {26, CreateMapper026},
    {27, CreateMapper027},
    {32, CreateMapper032},
    {33, CreateMapper033},
    {34, CreateMapper034},
    {40, CreateMapper040},
    {41, CreateMapper041},
    {42, CreateMapper042},
    {43, CreateMapper043},
    {44, CreateMapper044},
    {45, CreateMapper045},
    {46, CreateMapper046},
    {47, CreateMapper047},
    {48, CreateMapper048},
    {50, CreateMapper050},
    {51, CreateMapper051},
    {57, CreateMapper057},
    {58, CreateMapper058},
    {60, CreateMapper060},
    {61, CreateMapper061},
    {62, CreateMapper062},
    {64, nullptr},  // Mapper064
    {65, nullptr},  // Mapper065
    {66, CreateMapper066},
    {67, nullptr},  // Mapper067
    {68, CreateMapper068},
    {69, nullptr},  // Mapper069
    {70, CreateMapper070},
    {71, CreateMapper071},
    {72, CreateMapper072},
    {73, CreateMapper073},
    {74, CreateMapper074},
    {75, CreateMapper075},
    {76, CreateMapper076},
    {77, CreateMapper077},
    {78, CreateMapper078},
    {79, CreateMapper079},
    {80, CreateMapper080},
    {82, CreateMapper082},
    {83, CreateMapper083},
    {85, CreateMapper085},
    {86, nullptr},  // Mapper086
    {87, CreateMapper087},
    {88, CreateMapper088},
    {89, CreateMapper089},
    {90, CreateMapper090},
    {91, CreateMapper091},
    {92, CreateMapper092},
    {93, CreateMapper093},
    {94, CreateMapper094},
    {95, CreateMapper095},
    {96, CreateMapper096},
    {97, CreateMapper097},
    {99, CreateMapper099},
    {100, CreateMapper100},
    {101, CreateMapper101},
    {105, CreateMapper105},
    {107, CreateMapper107},
    {108, CreateMapper108},
    {109, CreateMapper109},
    {110, CreateMapper110},
    {112, CreateMapper112},
    {113, CreateMapper113},
    {114, nullptr},  // Mapper114
    {115, CreateMapper115},
    {116, CreateMapper116},
    {117, CreateMapper117},
    {118, CreateMapper118},
    {119, CreateMapper119},
    {122, CreateMapper122},
    {133, CreateMapper133},
    {134, CreateMapper134},
    {135, CreateMapper135},
    {140, CreateMapper140},
    {142, CreateMapper142},
    {151, CreateMapper151},
    {160, CreateMapper160},
    {164, CreateMapper164},
    {165, nullptr},  // Mapper165
    {167, CreateMapper167},
    {180, CreateMapper180},
    {181, CreateMapper181},
    {182, nullptr},  // Mapper182
    {183, CreateMapper183},
    {184, CreateMapper122},
    {185, CreateMapper185},
    {187, nullptr},  // Mapper187
    {188, CreateMapper188},
    {189, nullptr},  // Mapper189
    {190, CreateMapper190},
    {191, nullptr},  // Mapper191
    {193, CreateMapper193},
    {194, CreateMapper194},
    {198, CreateMapper198},
    {200, CreateMapper200},
    {201, CreateMapper201},
    {202, CreateMapper202},
    {222, CreateMapper222},
    {225, CreateMapper225},
    {226, CreateMapper226},
    {227, CreateMapper227},
    {228, CreateMapper228},
    {229, CreateMapper229},
    {230, CreateMapper230},
    {231, CreateMapper231},
    {232, CreateMapper232},
    {233, CreateMapper233},
    {234, CreateMapper234},
    {235, CreateMapper235},
    {236, CreateMapper236},
    {240, CreateMapper240},
    {241, CreateMapper241},
    {242, CreateMapper242},
    {243, CreateMapper243},
    {244, CreateMapper244},
    {245, CreateMapper245},
    {246, CreateMapper246},
    {248, CreateMapper248},
    {249, CreateMapper249},
    {251, nullptr},  // Mapper251
    {252, nullptr},  // Mapper252
    {254, CreateMapper254},
    {255, CreateMapper255},
    {256, nullptr},  // MapperNSF
};
// Derived from the array itself, so a row added or removed above changes the count without an edit
// here. The division needs the complete array type: sizeof would not compile on an extern
// declaration without a bound.
const int kBoardTableSize = static_cast<int>(sizeof kBoardTable / sizeof kBoardTable[0]);

// The NES pointer is handed straight to the creator and goes unused when there is none to call.
// Number 184 runs CreateMapper122(nes); number 5 stops at its row and gives nullptr; number 14
// passes every row and gives nullptr too. Callers have to check the result before using it, and no
// copy of the board pointer is kept here.
Mapper* MakeMapper(NES* nes, int number) {
    // Compares numbers instead of indexing, because the gaps shift the rows: board 15 sits at
    // index 14. The first match ends the search, so a second row with the same number would never
    // be reached.
    for (const BoardRow& row : kBoardTable)
        if (row.number == number) return row.create ? row.create(nes) : nullptr;
    return nullptr;
}
