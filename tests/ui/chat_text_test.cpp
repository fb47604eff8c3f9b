// The chat window's rules without a window: the log's cut, the meaning of a
// typed line, the direct link's line, the first place and the layout.
#include "ui/chat_text.h"

#include <gtest/gtest.h>

namespace {

// Up to 24576 characters nothing is cut. One more cuts the log down to kChatLogKeep: 24577 gives a
// cut of 8193 and leaves 16384, so 8192 further characters fit before the next cut.
TEST(ChatText, LogCut) {
  const struct {
    size_t length, cut;
  } rows[] = {
      {0, 0}, {16384, 0}, {24575, 0}, {24576, 0}, {24577, 24577 - 16384}, {30000, 30000 - 16384},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(ChatLogCut(r.length), r.cut) << r.length;
    // A cut of 0 means the log stays whole at whatever length it has, so the remainder is compared
    // with kChatLogKeep only after a real cut.
    if (r.cut) {
      EXPECT_EQ(r.length - ChatLogCut(r.length), kChatLogKeep) << r.length;
    }
  }
}

// The command must be the whole line, in upper or lower case. One blank before or after it, or a
// letter more or less, makes the text an ordinary line, and an empty line is a kind of its own.
TEST(ChatText, TypedLines) {
  const struct {
    const char* text;
    ChatInputKind kind;
  } rows[] = {
      {"", ChatInputKind::kEmpty},         {"/clear", ChatInputKind::kClear},
      {"/CLEAR", ChatInputKind::kClear},   {"/Clear", ChatInputKind::kClear},
      {"/clear ", ChatInputKind::kLine},   {" /clear", ChatInputKind::kLine},
      {"/clea", ChatInputKind::kLine},     {"/clearer", ChatInputKind::kLine},
      {"clear", ChatInputKind::kLine},     {"hello", ChatInputKind::kLine},
      {"\\clear", ChatInputKind::kLine},
  };
  for (const auto& r : rows) EXPECT_EQ(ClassifyChatInput(r.text), r.kind) << r.text;
}

// Both forms end in a carriage return and line feed. With the link flag set the parentheses stay
// even around an empty nickname.
TEST(ChatText, DirectLinkLine) {
  EXPECT_EQ(DirectLinkChatLine("Ann", "hi", true), "(Ann) hi\r\n");
  EXPECT_EQ(DirectLinkChatLine("Ann", "hi", false), "hi\r\n") << "without a link: no nickname";
  EXPECT_EQ(DirectLinkChatLine("", "hi", true), "() hi\r\n");
}

// The window goes 8 units right of the parent if it fits: 500 + 8 = 508, and 508 + 516 = 1024 just
// reaches the work area's right edge. Otherwise it goes left with the same gap, 400 - 8 - 300 =
// 92.
TEST(ChatText, PlaceBesideTheParent) {
  const ChatRect work{0, 0, 1024, 740};
  const struct {
    const char* name;
    ChatRect parent;
    int width, x;
  } rows[] = {
      {"right of it", {100, 50, 500, 400}, 300, 508},
      {"right edge exactly", {100, 50, 500, 400}, 516, 508},
      {"too wide for the right: left of it", {400, 50, 800, 400}, 300, 92},
      {"no room either side: the work area's left", {100, 50, 900, 400}, 300, 0},
  };
  for (const auto& r : rows) EXPECT_EQ(ChatWindowX(r.parent, r.width, work), r.x) << r.name;
  // With the work area starting at 200, the left place would be 250 - 8 - 300 = -58, so the result
  // is held at 200 rather than at 0.
  const ChatRect shifted{200, 0, 1224, 740};
  EXPECT_EQ(ChatWindowX({250, 0, 1000, 300}, 300, shifted), 200) << "never left of the work area";
}

TEST(ChatText, Layout) {
  // A client of 300 x 200: log 0,0-300,170; input 6,176-240,192; button 246,175-294,195.
  const ChatRect client{0, 0, 300, 200};
  // The initial places belong to the 300 x 200 client, and each new place follows from the
  // difference in size. For 400 x 260 that is 100 and 60: the log grows by both, the input widens
  // by 100 and moves down 60, and the button moves by both at its old size.
  ChatLayout initial;
  initial.log = {0, 0, 300, 170};
  initial.input = {6, 176, 240, 192};
  initial.send = {246, 175, 294, 195};
  const struct {
    int width, height;
    ChatRect log, input, send;
  } rows[] = {
      {300, 200, {0, 0, 300, 170}, {0, 176, 240, 192}, {246, 175, 294, 195}},
      {400, 260, {0, 0, 400, 230}, {0, 236, 340, 252}, {346, 235, 394, 255}},
      {200, 100, {0, 0, 200, 70}, {0, 76, 140, 92}, {146, 75, 194, 95}},
  };
  // The result is a plain yes or no, so the messages below have to name the size and the part that
  // differs.
  auto same = [](const ChatRect& a, const ChatRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  for (const auto& r : rows) {
    const ChatLayout out = LayOutChatWindow(initial, client, r.width, r.height);
    EXPECT_TRUE(same(out.log, r.log)) << r.width << "x" << r.height << " log";
    EXPECT_TRUE(same(out.input, r.input)) << r.width << "x" << r.height << " input";
    EXPECT_TRUE(same(out.send, r.send)) << r.width << "x" << r.height << " send";
  }
}

}  // namespace
