// The direct link dialog's texts: ports, "host:port", the recent lists and
// the game key.
#include "netplay/direct_link_setup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The accepted range is 1024 to 65535 with both ends included. The whole text has to be digits, so
// a sign, a leading space or a trailing letter refuses it, while leading zeros are read as
// decimal: "04000" gives 4000.
TEST(DirectLinkSetup, PortsWithinTheDialogsRange) {
  struct Case {
    const char* text;
    bool ok;
    uint16_t port;
  };
  const Case cases[] = {{"10000", true, 10000}, {"1024", true, 1024},  {"65535", true, 65535},
                        {"1023", false, 0},     {"65536", false, 0},   {"", false, 0},
                        {"99999", false, 0},    {"12a", false, 0},     {" 2000", false, 0},
                        {"-2000", false, 0},    {"100000", false, 0}, {"04000", true, 4000}};
  for (const Case& c : cases) {
    uint16_t port = 0;
    EXPECT_EQ(ParseLinkPort(c.text, &port), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(port, c.port) << c.text;
    }
  }
}

// With "a:b:2000" the cut at the first colon leaves "b:2000" as the port text, which is not a
// number, so the split fails. An empty host passes: ":2000" gives "" and 2000, so a caller that
// needs a host has to check for one itself.
TEST(DirectLinkSetup, HostTextIsCutAtTheFirstColon) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    uint16_t port;
  };
  const Case cases[] = {{"localhost:10000", true, "localhost", 10000},
                        {"10.0.0.2:2000", true, "10.0.0.2", 2000},
                        {"localhost", false, "", 0},
                        {"localhost:1023", false, "", 0},
                        {"a:b:2000", false, "", 0},
                        {":2000", true, "", 2000}};
  for (const Case& c : cases) {
    std::string host;
    uint16_t port = 0;
    EXPECT_EQ(SplitLinkHost(c.text, &host, &port), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(host, c.host);
      EXPECT_EQ(port, c.port);
    }
  }
}

// Copies the fixed-size entries into strings, so that the lists below are compared by text and
// order and not by pointer.
std::vector<std::string> Entries(char (*entries)[kConfigLongTextSize], int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; i++) out.push_back(entries[i]);
  return out;
}

TEST(DirectLinkSetup, RecentListMovesAnEqualEntryAndDropsTheOldest) {
  char entries[16][kConfigLongTextSize] = {};
  int32_t count = 0;
  PushRecentLinkText(entries, &count, "a:1024");
  PushRecentLinkText(entries, &count, "b:1024");
  PushRecentLinkText(entries, &count, "c:1024");
  EXPECT_EQ(Entries(entries, count), (std::vector<std::string>{"c:1024", "b:1024", "a:1024"}));
  PushRecentLinkText(entries, &count, "a:1024");
  EXPECT_EQ(Entries(entries, count), (std::vector<std::string>{"a:1024", "c:1024", "b:1024"}));
  PushRecentLinkText(entries, &count, "A:1024");
  EXPECT_EQ(count, 4) << "the comparison is exact";

  // Four entries (A, a, c, b) and 13 new ones make 17 for 16 places, so b at the end is lost and c
  // is last. The next push, h99, drops c and leaves a:1024 at the end.
  for (int i = 0; i < 13; i++) PushRecentLinkText(entries, &count, "h" + std::to_string(i));
  EXPECT_EQ(count, 16);
  EXPECT_EQ(std::string(entries[15]), "c:1024") << "the 17th distinct text pushed b out";
  PushRecentLinkText(entries, &count, "h99");
  EXPECT_EQ(count, 16);
  EXPECT_EQ(std::string(entries[0]), "h99");
  EXPECT_EQ(std::string(entries[15]), "a:1024");

  // A count larger than the leading entries (a hand-edited ini) is cut to them.
  char few[16][kConfigLongTextSize] = {};
  std::strcpy(few[0], "x");
  // Only one entry is filled although the count says nine. The push has to leave y and x, not y, x
  // and eight empty texts.
  int32_t claimed = 9;
  PushRecentLinkText(few, &claimed, "y");
  EXPECT_EQ(claimed, 2);
  EXPECT_EQ(Entries(few, claimed), (std::vector<std::string>{"y", "x"}));
  PushRecentLinkText(few, &claimed, std::string(261, 'z'));
  EXPECT_EQ(claimed, 2) << "a text that does not fit is not added";
}

TEST(DirectLinkSetup, GameKeyOfCartridgeAndDisk) {
  // The first argument picks which of the two keys is returned: 0 and 4 give the third argument,
  // 20 gives the second.
  EXPECT_EQ(DirectLinkGameKey(4, 0x55667788, 0x11223344), 0x11223344u);
  EXPECT_EQ(DirectLinkGameKey(0, 0x55667788, 0x11223344), 0x11223344u);
  EXPECT_EQ(DirectLinkGameKey(20, 0x55667788, 0x11223344), 0x55667788u);
}

}  // namespace
