// The message table as the native build sees it: filled with the built-in
// English texts from the start.
#include "base/messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

const int kExpectedOrder[kMessageCount] = {1,  2,  3,  4,  5,  6,  7,  16, 17, 18, 19, 20, 21,
                                           22, 23, 32, 33, 34, 37, 36, 35, 40, 39, 38, 48, 49};

TEST(MessagesTest, TableListsTheIdsInItsFixedOrderAndEndsWithZero) {
  for (int i = 0; i < kMessageCount; i++) {
    EXPECT_EQ(MessageTable[i], kExpectedOrder[i]) << "slot " << i;
    EXPECT_EQ(MessageSlot(kExpectedOrder[i]), i);
  }
  EXPECT_EQ(MessageTable[kMessageCount], 0);
}

TEST(MessagesTest, EveryMessageHasItsBuiltInTextInItsOwnSlot) {
  std::set<const char*> slots;
  for (int id : kExpectedOrder) {
    const char* text = GetMessageText(id);
    ASSERT_NE(text, nullptr);
    EXPECT_STRNE(text, "") << "message " << id;
    EXPECT_STREQ(text, BuiltInMessageText(id)) << "message " << id;
    EXPECT_LT(std::strlen(text), static_cast<size_t>(kMessageTextSize));
    slots.insert(text);
  }
  EXPECT_EQ(slots.size(), static_cast<size_t>(kMessageCount)) << "each message has a slot";
}

TEST(MessagesTest, IdsOutsideTheTableGiveAnEmptyText) {
  for (int id : {0, 8, 15, 24, 31, 41, 47, 50, -1, 256, 1 << 30}) {
    const char* text = GetMessageText(id);
    ASSERT_NE(text, nullptr) << id;
    EXPECT_STREQ(text, "") << id;
    EXPECT_EQ(MessageSlot(id), -1) << id;
    EXPECT_STREQ(BuiltInMessageText(id), "") << id;
  }
}

TEST(MessagesTest, TheTextIsTheSlotItselfNotACopy) {
  // Message 37 sits in the 19th slot, after 34 and before 36.
  EXPECT_EQ(MessageSlot(37), 18);
  EXPECT_EQ(GetMessageText(37), MessageSlotBuffer(18));
  EXPECT_EQ(GetMessageText(37), GetMessageText(37));
  EXPECT_EQ(MessageSlotBuffer(-1), nullptr);
  EXPECT_EQ(MessageSlotBuffer(kMessageCount), nullptr);

  char* slot = MessageSlotBuffer(18);
  std::string saved = slot;
  std::strcpy(slot, "changed");
  EXPECT_STREQ(GetMessageText(37), "changed");
  std::strcpy(slot, saved.c_str());
}

TEST(MessagesTest, BuiltInTextsCanBePutBackIntoEverySlot) {
  for (int i = 0; i < kMessageCount; i++) std::strcpy(MessageSlotBuffer(i), "other language");
  LoadBuiltInMessageTexts();
  for (int id : kExpectedOrder) EXPECT_STREQ(GetMessageText(id), BuiltInMessageText(id)) << id;
}

TEST(MessagesTest, FormattedMessagesTakeOneArgumentOfTheirKind) {
  // Callers sprintf message 4 with a path and message 20 with a number.
  std::string open = GetMessageText(kMsgCannotOpenFile);
  EXPECT_NE(open.find("%s"), std::string::npos);
  EXPECT_EQ(open.find('%'), open.rfind('%'));
  std::string mapper = GetMessageText(kMsgUnsupportedMapper);
  EXPECT_NE(mapper.find("%d"), std::string::npos);
  EXPECT_EQ(mapper.find('%'), mapper.rfind('%'));
  for (int id : kExpectedOrder) {
    if (id == kMsgCannotOpenFile || id == kMsgUnsupportedMapper) continue;
    EXPECT_EQ(std::strchr(GetMessageText(id), '%'), nullptr) << "message " << id;
  }
}

TEST(MessagesTest, LongRunsAreShortenedInTheMiddle) {
  const std::string longPath = "Z:\\" + std::string(390, 'a') + "\\game.nes";  // 402 characters
  struct Case {
    std::string text;
    size_t maxRun;
    std::string shown;
  } cases[] = {
      // Runs up to the limit stay whole, blanks and line breaks included.
      {"", 10, ""},
      {"Cannot open the file: C:\\a.nes", 10, "Cannot open the file: C:\\a.nes"},
      {"0123456789 x\n\tline\r\n", 10, "0123456789 x\n\tline\r\n"},
      // One character more: the start and the end of the run, "..." between.
      {"0123456789A", 10, "0123...89A"},
      {"x 0123456789ABCDEF y", 10, "x 0123...DEF y"},
      {"a\nABCDEFGHIJKLMNOPQRST\nb", 12, "a\nABCDE...QRST\nb"},
      // Two runs, each shortened on its own.
      {"0123456789AB 0123456789AB", 10, "0123...9AB 0123...9AB"},
      {"Cannot open the file: " + longPath, 64,
       "Cannot open the file: Z:\\" + std::string(28, 'a') + "..." + std::string(21, 'a') +
           "\\game.nes"},
  };
  for (const Case& c : cases) {
    const std::string shown = ShortenLongRuns(c.text, c.maxRun);
    EXPECT_EQ(shown, c.shown) << c.text;
    size_t run = 0, longest = 0;
    for (char ch : shown) {
      run = (ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t') ? 0 : run + 1;
      if (run > longest) longest = run;
    }
    EXPECT_LE(longest, c.maxRun) << c.text;
  }
}

TEST(MessagesTest, ShorteningNeverSplitsADoubleByteCharacter) {
  // 0x81 leads a two-byte character here; "\x81\x40" is one character.
  auto lead = [](unsigned char c) { return c == 0x81; };
  struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      // The head would end between a lead byte and its trail byte: it ends
      // before the character instead.
      {"012\x81\x40" "56789ABCDEF", "012...DEF"},
      // The tail would start on a trail byte: it starts after it.
      {"0123456789A\x81\x40" "DE", "0123...DE"},
      // A trail byte that looks like a lead byte is a trail byte.
      {"\x81\x81\x81\x81\x81\x81\x81\x81\x81\x81\x81\x81",
       "\x81\x81\x81\x81...\x81\x81"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortenLongRuns(c.text, 10, lead), c.shown) << c.text;
}

TEST(MessagesTest, TooLongPathNamesItsLengthAndTheLimit) {
  EXPECT_EQ(PathTooLongText(std::string(300, 'x')),
            "The path is too long: 300 characters, at most 259.\n" + std::string(300, 'x'));
}

}  // namespace
