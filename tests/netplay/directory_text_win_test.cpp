// Directory texts in the program's ANSI code page: a title with letters
// outside ASCII travels as hexadecimal UTF-8 and comes back as it was.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "netplay/directory_client.h"
#include "netplay/text_codec.h"

namespace {

TEST(DirectoryTextWin, NonAsciiTitlesTravelAsUtf8) {
    // The test machine's ANSI code page (wine's default for these locales).
    ASSERT_EQ(GetACP(), 1252u);
    const std::string title = "Pok\xE9mon \xC6 \x80";  // "Pokémon Æ €" in 1252
    const std::string utf8 = "Pok\xC3\xA9mon \xC3\x86 \xE2\x82\xAC";
    EXPECT_EQ(BuildRegistrationLine({10000, 2, title, "Jos\xE9"}, false),
              "HOST4\t10000\t2\t" + HexEncode(utf8) + "\t" + HexEncode("Jos\xC3\xA9") + "\n");

    ListedGame game;
    ASSERT_TRUE(ParseGameLine("GAME\th:1\t1\t2\t" + HexEncode(utf8) + "\t" + HexEncode("Jos\xC3\xA9"),
                              ListDialect::kList3, &game));
    EXPECT_EQ(game.displayLine, "1/2 players  Jos\xE9 - " + title + "  h:1");
    // A character the code page lacks becomes its replacement, never a
    // control character.
    ASSERT_TRUE(ParseGameLine("GAME\th:1\t1\t2\t" + HexEncode("\xE6\x97\xA5") + "\t",
                              ListDialect::kList3, &game));
    EXPECT_EQ(game.displayLine, "1/2 players  ?  h:1");
    // Invalid UTF-8 is kept as its bytes.
    ASSERT_TRUE(ParseGameLine("GAME\th:1\t1\t2\t" + HexEncode("a\xC3(") + "\t", ListDialect::kList3,
                              &game));
    EXPECT_EQ(game.displayLine, "1/2 players  a\xC3(  h:1");
}

}  // namespace
