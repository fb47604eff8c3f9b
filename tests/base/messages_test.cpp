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

}  // namespace
