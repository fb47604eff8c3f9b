/*
 * Runs a table of link texts through ParseNetplayLink and IsNetplayLink, then checks the texts
 * that LinkCheckMessage gives for refused links. A row names the expected verdict and, for a valid
 * link, the address and transport flag that must come out. The output is filled with a marker
 * before each call, so a refused link that wrote part of its result is noticed. The rows share no
 * state, so their order does not matter.
 */
#include "shell/link_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LinkCase {
  const char* text;
  LinkCheck check;
  // Null in a valid row skips the address comparison, as for the 253-character host, where only
  // the verdict and udp are checked.
  const char* address;  // for kValid
  // 1 when the link carries ?transport=udp, 0 when it has no query; compared for valid rows only.
  int udp;
};

TEST(LinkParser, ChecksLinksAsTheyAreWritten) {
  // These two sit on either side of the host length limit: 253 characters are accepted, 254 make
  // the link malformed.
  const std::string host253(253, 'a');
  const std::string host254(254, 'a');
  const std::string link253 = "quenatrix://" + host253 + ":10000";
  const std::string link254 = "quenatrix://" + host254 + ":10000";
  // The two long rows keep c_str() pointers, so link253 and link254 must stay alive and unchanged
  // while the table is in use.
  const LinkCase cases[] = {
      {"C:\\Games\\game.nes", LinkCheck::kNotALink, nullptr, 0},
      {"quenatrix:/host:10000", LinkCheck::kNotALink, nullptr, 0},
      {"quenatrix:", LinkCheck::kNotALink, nullptr, 0},
      {"", LinkCheck::kNotALink, nullptr, 0},
      {"quenatrix://example.org:10000", LinkCheck::kValid, "example.org:10000", 0},
      {"QUENATRIX://Host-1.example:1024", LinkCheck::kValid, "Host-1.example:1024", 0},
      {"Quenatrix://127.0.0.1:65535/", LinkCheck::kValid, "127.0.0.1:65535", 0},
      {"quenatrix://h:2000?transport=udp", LinkCheck::kValid, "h:2000", 1},
      {"quenatrix://h:2000/?transport=udp", LinkCheck::kValid, "h:2000", 1},
      {link253.c_str(), LinkCheck::kValid, nullptr, 0},
      // Malformed: host-and-port message.
      {"quenatrix://", LinkCheck::kBadLink, nullptr, 0},
      {"quenatrix:///", LinkCheck::kBadLink, nullptr, 0},
      {"quenatrix://host", LinkCheck::kBadLink, nullptr, 0},
      {"quenatrix://:10000", LinkCheck::kBadLink, nullptr, 0},
      {"quenatrix://h:2000?transport=tcp", LinkCheck::kBadLink, nullptr, 0},
      {"quenatrix://h:2000?transport=UDP", LinkCheck::kBadLink, nullptr, 0},
      {"quenatrix://h:2000?transport=udp&x", LinkCheck::kBadLink, nullptr, 0},
      {"quenatrix://h:2000//", LinkCheck::kBadLink, nullptr, 0},
      {"quenatrix://h_x:2000", LinkCheck::kBadLink, nullptr, 0},
      {"quenatrix://h x:2000", LinkCheck::kBadLink, nullptr, 0},
      {"quenatrix://[::1]:2000", LinkCheck::kBadLink, nullptr, 0},
      {"quenatrix://h:2000:1", LinkCheck::kBadLink, nullptr, 0},
      {"quenatrix://h:-2000", LinkCheck::kBadLink, nullptr, 0},
      {"quenatrix://h:100000", LinkCheck::kBadLink, nullptr, 0},
      {"quenatrix://user@h:2000", LinkCheck::kBadLink, nullptr, 0},
      {link254.c_str(), LinkCheck::kBadLink, nullptr, 0},
      // Well formed but out of range: port message.
      {"quenatrix://h:1023", LinkCheck::kBadPort, nullptr, 0},
      {"quenatrix://h:65536", LinkCheck::kBadPort, nullptr, 0},
      {"quenatrix://h:99999", LinkCheck::kBadPort, nullptr, 0},
      {"quenatrix://h:0", LinkCheck::kBadPort, nullptr, 0},
      {"quenatrix://h:", LinkCheck::kBadPort, nullptr, 0},
      {"quenatrix://h:/", LinkCheck::kBadPort, nullptr, 0},
      {"quenatrix://h:?transport=udp", LinkCheck::kBadPort, nullptr, 0},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.text);
    NetplayLink link;
    link.address = "untouched";
    EXPECT_EQ(ParseNetplayLink(c.text, &link), c.check);
    EXPECT_EQ(IsNetplayLink(c.text), c.check != LinkCheck::kNotALink);
    if (c.check == LinkCheck::kValid) {
      if (c.address != nullptr) {
        EXPECT_EQ(link.address, c.address);
      }
      EXPECT_EQ(link.udp, c.udp);
    } else {
      EXPECT_EQ(link.address, "untouched");
    }
  }
  // With this verdict nothing is written through the output pointer, so null is accepted there.
  EXPECT_EQ(ParseNetplayLink(nullptr, nullptr), LinkCheck::kNotALink);
}

TEST(LinkParser, MessagesForRefusedLinks) {
  EXPECT_STREQ(LinkCheckMessage(LinkCheck::kBadLink), "Use a Quenatrix link with a host and port.");
  EXPECT_STREQ(LinkCheckMessage(LinkCheck::kBadPort),
               "Use a Quenatrix port between 1024 and 65535.");
  // Verdicts that refuse nothing have no text, so a caller has to check for null before showing
  // one.
  EXPECT_EQ(LinkCheckMessage(LinkCheck::kValid), nullptr);
  EXPECT_EQ(LinkCheckMessage(LinkCheck::kNotALink), nullptr);
  EXPECT_STREQ(kLinkMessageCaption, "Quenatrix-T");
}

}  // namespace
