/*
 * Turns cheat codes into text and back and checks both directions: list rows, saved files, typed
 * codes and the fields of the edit dialog. Most tests walk a table of cases and print the input
 * text as the failure message. Codes are built with a length in bytes and compared field by field,
 * so a saved list can be held against what the file reader returns. Where a reader can refuse its
 * input, the output is filled with known values first, which shows that a refusal leaves it alone.
 */
#include "ui/cheat_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The length is given in bytes, 1 to 4, while the code stores one less, so length 1 becomes size
// 0. Tests that look at the size field directly must expect the stored form.
CheatCode Code(uint8_t flags, uint16_t address, uint8_t type, int length, uint32_t data,
               const std::string& comment = "") {
    CheatCode code;
    code.flags = flags;
    code.address = address;
    code.type = type;
    code.size = uint8_t(length - 1);
    code.data = data;
    code.comment = comment;
    return code;
}

// The checks do not stop at the first difference, so one failing case reports all its wrong
// fields, each with the text of where it came from.
void ExpectSame(const CheatCode& want, const CheatCode& got, const std::string& where) {
    EXPECT_EQ(got.flags, want.flags) << where;
    EXPECT_EQ(got.address, want.address) << where;
    EXPECT_EQ(got.type, want.type) << where;
    EXPECT_EQ(got.size, want.size) << where;
    EXPECT_EQ(got.data, want.data) << where;
    EXPECT_EQ(got.comment, want.comment) << where;
}

// The length is passed along explicitly, so a text may end in the middle of a line, without a line
// end.
CheatFileContents Parse(const std::string& text) { return ParseCheatFile(text.data(), text.size()); }

// After the four address digits come one digit for the type and one for the length in bytes: type
// 2 and length 2 give "22". The data is padded with zeros to the length, so 0x12 in three bytes
// becomes "000012".
TEST(CheatText, RowTextShowsTheDataInTwoDigitsPerByte) {
    struct Case {
        CheatCode code;
        const char* text;
    } cases[] = {
        {Code(1, 0x0123, 0, 1, 0xFF), "0123-01-FF"},
        {Code(0, 0x6000, 2, 2, 0x0A0B), "6000-22-0A0B"},
        {Code(3, 0xFFFF, 3, 3, 0x12), "FFFF-33-000012"},
        {Code(1, 0x0000, 1, 4, 0xDEADBEEF), "0000-14-DEADBEEF"},
        // Data wider than the length keeps its digits rather than losing them.
        {Code(1, 0x0010, 0, 1, 0x1234), "0010-01-1234"},
    };
    for (const Case& c : cases) EXPECT_EQ(CheatCodeText(c.code), c.text);
}

// The count of fifteen includes the flags in front: "#2 0123-02-00FF" has exactly 15 characters
// and still takes two tabs, while a three-byte code reaches 17 and takes one.
TEST(CheatText, FileLinesTakeTwoTabsUntilTheCodeTextPassesFifteenCharacters) {
    EXPECT_EQ(CheatFileLine(Code(1, 0x0123, 0, 1, 0xFF, "lives")), "#1 0123-01-FF\t\tlives\r\n");
    EXPECT_EQ(CheatFileLine(Code(2, 0x0123, 0, 2, 0xFF)), "#2 0123-02-00FF\t\t\r\n");  // 15
    EXPECT_EQ(CheatFileLine(Code(3, 0x0123, 1, 3, 0xFF, "x")), "#3 0123-13-0000FF\tx\r\n");  // 17
    // The name is written behind a semicolon, which the reader skips as a comment line, so it
    // cannot come back as a code. An empty list still writes this heading.
    EXPECT_EQ(CheatFileText("Game (J)", {Code(0, 0x07FF, 0, 1, 9, "a-b c")}),
              "; Game (J)\r\n#0 07FF-01-09\t\ta-b c\r\n");
    EXPECT_EQ(CheatFileText("Empty", {}), "; Empty\r\n");
}

TEST(CheatText, ACommentCannotBreakItsLine) {
    // A line end in a comment would start a line of its own, which could be
    // read as a code.
    const std::string line = CheatFileLine(Code(1, 0x0123, 0, 1, 0xFF, "x\n#1 0000-01-FF\tz\r"));
    // Each line feed, tab and carriage return inside the comment becomes one blank. The tab
    // matters too, since the reader would end the comment there.
    EXPECT_EQ(line, "#1 0123-01-FF\t\tx #1 0000-01-FF z \r\n");
    const CheatFileContents back = Parse(line);
    ASSERT_EQ(back.codes.size(), 1u);
    EXPECT_EQ(back.codes[0].comment, "x #1 0000-01-FF z ");
}

TEST(CheatFile, SavedListsLoadBackTheSame) {
    // The list covers all four values of flags, type and length, and the texts a reader could trip
    // over. 0x1FF in a one-byte code must come back with all three digits, and a semicolon in a
    // comment is harmless because the line itself starts with "#".
    std::vector<CheatCode> codes = {
        Code(0, 0x0000, 0, 1, 0x00),
        Code(1, 0x0123, 1, 2, 0xBEEF, "comment with blanks - and dashes"),
        Code(2, 0x6000, 2, 3, 0x123456, "  leading blanks"),
        Code(3, 0xFFFF, 3, 4, 0xFFFFFFFF, "locked-on"),
        Code(1, 0x07FF, 0, 1, 0x1FF, ";not a comment line"),
        Code(1, 0x0200, 0, 4, 0x0102, std::string(255, 'c')),
    };
    const std::string text = CheatFileText("game", codes);
    const CheatFileContents back = Parse(text);
    EXPECT_TRUE(back.refused.empty());
    // The count must match before the loop, which uses the index of one list in the other.
    ASSERT_EQ(back.codes.size(), codes.size());
    for (size_t i = 0; i < codes.size(); i++) ExpectSame(codes[i], back.codes[i], CheatFileLine(codes[i]));
}

// The second token holds the type digit and then the length digit, so "31" is type 3 with one
// byte. In the five-digit form the address is counted from the leading digit: 10010 gives 0x6000 +
// 0x0010 = 0x6010, and 00123 gives 0x0123. Without a usable flags token the code is enabled.
TEST(CheatFile, CodeLines) {
    struct Case {
        const char* line;
        CheatCode want;
    } cases[] = {
        {"#3 6000-02-0A0B\t\tx", Code(3, 0x6000, 0, 2, 0x0A0B, "x")},
        // The older form: five digits, the first 1 counting from $6000; no flags.
        {"10010 01 FF", Code(1, 0x6010, 0, 1, 0xFF)},
        {"00123-04-12345678", Code(1, 0x0123, 0, 4, 0x12345678)},
        // The old form's type is always 0 and a "-" ends its comment.
        {"10000 32 AB Inf-inite lives", Code(1, 0x6000, 0, 2, 0xAB, "Inf")},
        // 9 is no flags digit: the code keeps the default, enabled.
        {"#9 0123-01-FF", Code(1, 0x0123, 0, 1, 0xFF)},
        {"#0 0123-01-FF", Code(0, 0x0123, 0, 1, 0xFF)},
        {"#12 0123-01-FF", Code(1, 0x0123, 0, 1, 0xFF)},
        // Without "#" the flags token is not looked for.
        {"0123-31-7F\tone - two", Code(1, 0x0123, 3, 1, 0x7F, "one - two")},
        // Type 9 reads as 0, length 7 as 1; a one-character token gives the length.
        {"0123-97-7F", Code(1, 0x0123, 0, 1, 0x7F)},
        {"0123 3 7F", Code(1, 0x0123, 0, 3, 0x7F)},
        {"abcd-01-ff\tlower", Code(1, 0xABCD, 0, 1, 0xFF, "lower")},
        // The comment is cut at the next tab.
        {"0123-01-FF\tfirst\tsecond", Code(1, 0x0123, 0, 1, 0xFF, "first")},
    };
    for (const Case& c : cases) {
        // A new code for each line keeps a field left over from the line before from passing as a
        // value that was read.
        CheatCode got;
        ASSERT_EQ(ParseCheatFileLine(c.line, &got), CheatLineError::kNone) << c.line;
        ExpectSame(c.want, got, c.line);
    }
}

// The reason names the first part that fails. In "#1 0123", two tabs and "lives", the word is
// taken for the type and length, so the value is what is missing. Nine data digits are refused
// because they exceed 32 bits.
TEST(CheatFile, MalformedLinesAreRefusedWithTheirReason) {
    struct Case {
        const char* line;
        CheatLineError error;
    } cases[] = {
        {"#  ", CheatLineError::kNoAddress},
        {"#1 ---\t\t", CheatLineError::kNoAddress},
        {"123-01-FFFFFF", CheatLineError::kBadAddress},     // three characters
        {"20010 01 FF", CheatLineError::kBadAddress},       // five, starting with 2
        {"01234567-01-FF", CheatLineError::kBadAddress},
        {"01G3-01-FF comment", CheatLineError::kBadAddress},
        {"#1 0123\t\t", CheatLineError::kNoTypeLength},
        {"#1 0123\t\tlives", CheatLineError::kNoData},
        {"#1 0123-01\t\t", CheatLineError::kNoData},
        {"0123-01-XY comment", CheatLineError::kBadData},
        {"0123-01-123456789", CheatLineError::kBadData},
    };
    for (const Case& c : cases) {
        // None of these values are defaults, so even a reset of the output on a refused line would
        // show up.
        CheatCode got = Code(2, 0x4444, 1, 2, 5, "untouched");
        EXPECT_EQ(ParseCheatFileLine(c.line, &got), c.error) << c.line;
        ExpectSame(Code(2, 0x4444, 1, 2, 5, "untouched"), got, c.line);
        // Each of these reasons needs a text, since the message about skipped lines tells the user
        // why.
        EXPECT_STRNE(CheatLineErrorText(c.error), "") << c.line;
    }
}

// The length that decides whether a line is short counts a carriage return and line feed as one
// character: "0123-1-F" makes nine with its end and is skipped. Such lines are neither codes nor
// refusals.
TEST(CheatFile, CommentAndShortLinesAreSkippedWithoutComplaint) {
    const std::string text =
        "; game\r\n"
        ";0123-01-FF a commented-out code\r\n"
        "\r\n"
        "0123-1-F\r\n"    // nine characters with its line end
        "0123-01-FF\r\n"  // ten: a code
        "123-01-FFFFF\n"  // refused
        "#1 0456-01-0F\tlast line without an end";
    const CheatFileContents got = Parse(text);
    ASSERT_EQ(got.codes.size(), 2u);
    ExpectSame(Code(1, 0x0123, 0, 1, 0xFF), got.codes[0], "line 5");
    ExpectSame(Code(1, 0x0456, 0, 1, 0x0F, "last line without an end"), got.codes[1], "line 7");
    ASSERT_EQ(got.refused.size(), 1u);
    // Lines are counted from 1 and the skipped ones count as well, so the number matches what a
    // text editor shows.
    EXPECT_EQ(got.refused[0].lineNumber, 6);
    EXPECT_EQ(got.refused[0].error, CheatLineError::kBadAddress);
    // The line end counts: nine characters with it are short, ten are not.
    EXPECT_TRUE(Parse("0123-01-F").codes.empty());
    EXPECT_TRUE(Parse("0123-01-F").refused.empty());
    // Nine characters and a line feed make ten, enough to be read as a code, and the single data
    // digit is accepted.
    EXPECT_EQ(Parse("0123-01-F\n").codes.size(), 1u);
    EXPECT_EQ(Parse("0123-01-FF").codes.size(), 1u);
}

TEST(CheatFile, TheMessageListsTheSkippedLines) {
    EXPECT_EQ(RefusedLinesMessage({}), "");
    EXPECT_EQ(RefusedLinesMessage({{4, CheatLineError::kNoData}}),
              "A line of the cheat file was skipped:\nline 4: the value is missing\n");
    std::vector<CheatFileLineRefused> many;
    for (int i = 1; i <= kRefusedLinesShown + 3; i++) many.push_back({i, CheatLineError::kBadAddress});
    const std::string message = RefusedLinesMessage(many);
    EXPECT_NE(message.find("line 8: "), std::string::npos);
    EXPECT_EQ(message.find("line 9: "), std::string::npos);
    EXPECT_NE(message.find("and 3 more"), std::string::npos);
}

// Typed text follows looser rules than a file line. Five digits are not counted from $6000 here:
// 12345 simply loses its top digit and becomes 0x2345. In "1 - 1 - 1 - FF" the third number is the
// data and the rest is ignored. The tabs after "7-9-AB" bring it to ten characters, since nine are
// refused. The comment comes from its own argument.
TEST(CheatInput, TypedCodes) {
    struct Case {
        const char* text;
        bool ok;
        CheatCode want;
    } cases[] = {
        {"0123-01-FF", true, Code(1, 0x0123, 0, 1, 0xFF, "typed")},
        {"#2 6000 24 DEADBEEF", true, Code(2, 0x6000, 2, 4, 0xDEADBEEF, "typed")},
        {"#7 0123-31-7F", true, Code(1, 0x0123, 3, 1, 0x7F, "typed")},
        // Any number of address digits; the low 16 bits are kept.
        {"12345-01-FF", true, Code(1, 0x2345, 0, 1, 0xFF, "typed")},
        {"1 - 1 - 1 - FF", true, Code(1, 0x0001, 1, 1, 0x1, "typed")},
        {"7-9-AB\t\t\t\t", true, Code(1, 0x0007, 0, 1, 0xAB, "typed")},
        {"0123-01-F", false, {}},     // nine characters
        {"#1 0123-01 ", false, {}},   // no data
        {"0123-01-GG", false, {}},    // not hexadecimal
        {"zzzz-01-FF", false, {}},
    };
    for (const Case& c : cases) {
        CheatCode got = Code(0, 0x4444, 0, 1, 5, "untouched");
        EXPECT_EQ(ParseTypedCheatCode(c.text, "typed", &got), c.ok) << c.text;
        // A refused text must leave the output as it was, so the filled-in values are what is
        // expected then.
        ExpectSame(c.ok ? c.want : Code(0, 0x4444, 0, 1, 5, "untouched"), got, c.text);
    }
}

// Each step starts from the result of the one before, so the loop also shows that the cycle
// closes: after locked and enabled together it is back at 0.
TEST(CheatInput, SpaceAndClicksCycleThroughTheFourStates) {
    uint8_t flags = 0;
    const uint8_t want[] = {kCheatEnabled, kCheatLocked, kCheatLocked | kCheatEnabled, 0};
    for (uint8_t w : want) {
        flags = NextCheatFlags(flags);
        EXPECT_EQ(flags, w);
    }
}

// The number is read in the chosen radix first and then cut to the chosen length, so "ABCDEF" with
// one byte leaves 0xEF. Length radio n stores size n - 1. A length radio of 0 or a type radio of
// -1 means none is set, and the code keeps its 2. An empty number field gives 0, not the old data.
TEST(CheatEdit, OkReadsTheFieldsIntoTheCode) {
    struct Case {
        const char* text;
        int radix, lengthRadio, typeRadio;
        uint8_t wantSize, wantType;
        uint32_t wantData;
    } cases[] = {
        {"1234", 16, 2, 3, 1, 3, 0x1234},
        {"1234", 10, 2, 1, 1, 1, 1234},
        // The length keeps only its bytes of the number.
        {"ABCDEF", 16, 1, 0, 0, 0, 0xEF},
        {"12ABCDEF", 16, 3, 0, 2, 0, 0xABCDEF},
        {"FFFFFFFFF", 16, 4, 0, 3, 0, 0xFFFFFFFF},
        // No radio set: the code keeps its length and type, the number all its bits.
        {"300", 10, 0, -1, 2, 2, 300},
        {"", 16, 1, -1, 0, 2, 0},
    };
    for (const Case& c : cases) {
        CheatCode code = Code(3, 0x0300, 2, 3, 7, "old");
        ApplyCheatEdit(&code, c.text, c.radix, c.lengthRadio, c.typeRadio, "new comment");
        EXPECT_EQ(code.size, c.wantSize) << c.text;
        EXPECT_EQ(code.type, c.wantType) << c.text;
        EXPECT_EQ(code.data, c.wantData) << c.text;
        EXPECT_EQ(code.comment, "new comment");
        // The dialog edits neither flags nor address, so both must come through unchanged.
        EXPECT_EQ(code.flags, 3);
        EXPECT_EQ(code.address, 0x0300);
    }
    CheatCode code;
    // A comment of 300 characters is cut to the limit instead of being refused.
    ApplyCheatEdit(&code, "1", 16, 1, 0, std::string(300, 'x'));
    EXPECT_EQ(code.comment.size(), kMaxCheatComment);
}

// Hexadecimal is padded to two digits per byte of the length, decimal is not padded. Decimal is
// signed, so 0xFFFFFFFF shows as -1, which reads back as the same 32 bits.
TEST(CheatEdit, TheDataFieldShowsTheRadix) {
    EXPECT_EQ(CheatEditDataText(Code(1, 0, 0, 1, 0x0F), 16), "0F");
    EXPECT_EQ(CheatEditDataText(Code(1, 0, 0, 3, 0x0F), 16), "00000F");
    EXPECT_EQ(CheatEditDataText(Code(1, 0, 0, 1, 255), 10), "255");
    EXPECT_EQ(CheatEditDataText(Code(1, 0, 0, 4, 0xFFFFFFFF), 10), "-1");
}

// Leading blanks, a sign and, in base 16, a 0x prefix are accepted, and reading stops at the first
// character that is no digit, so "1A" in base 10 gives 1. A number too large becomes 0xFFFFFFFF
// instead of losing its high digits. "-1" wraps to the same value.
TEST(CheatEdit, NumbersReadAsTheCLibraryReadsThem) {
    struct Case {
        const char* text;
        int base;
        uint32_t want;
    } cases[] = {
        {"300", 10, 300},        {"  42x", 10, 42},          {"ff", 16, 0xFF},
        {"0x1F", 16, 0x1F},      {"0x", 16, 0},              {"x1", 16, 0},
        {"-1", 10, 0xFFFFFFFF},  {"+7", 10, 7},              {"4294967295", 10, 0xFFFFFFFF},
        {"4294967296", 10, 0xFFFFFFFF}, {"123456789", 16, 0xFFFFFFFF}, {"1A", 10, 1},
        {"", 10, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadUnsigned32(c.text, c.base), c.want) << c.text;
}

}  // namespace
