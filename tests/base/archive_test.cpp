/*
 * Checks the zip side of the archive loader by writing small zips into a temporary folder, loading
 * them back and comparing the result with the bytes that went in. LoadArchived reports through its
 * flag whether an image came out, so tests that expect none start the flag at true and would
 * notice a call that left it untouched. The last tests need no files: they check the rules for
 * member names and the way a text is put into a message.
 */
#include "base/archive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/base/archive_test_util.h"

namespace {

using qxtest::Bytes;
using qxtest::LoadArchived;
using qxtest::Pattern;
using qxtest::TempFolder;
using qxtest::TextBytes;
using qxtest::WriteZip;

// googletest builds a new fixture object for each test, so temp_ is created and destroyed around
// every one of them.
class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override { qxtest::UseBuiltInMessages(); }
  TempFolder temp_{"archive"};
};

TEST_F(ArchiveTest, FirstImageMemberIsTakenAndOthersSkipped) {
  std::string zip = temp_.Path("games.zip");
  // The two images differ in their pattern seed (1 and 2), so the bytes that come back tell which
  // member was taken. The upper-case ".NES" also has to match.
  ASSERT_TRUE(WriteZip(zip, {{"readme.txt", TextBytes("not a game")},
                             {"game.NES", Pattern(40000, 1)},
                             {"other.nes", Pattern(40000, 2)}}));
  bool found = false;
  Bytes image = LoadArchived(zip, &found);
  ASSERT_TRUE(found);
  EXPECT_EQ(image, Pattern(40000, 1));
}

TEST_F(ArchiveTest, MemberExtensionRule) {
  struct Case {
    const char* name;
    bool matches;
  };
  // Only the text after the last dot of the last path part counts: "game.nes.bak" ends in ".bak",
  // and in "dir.nes/readme" the dot belongs to the folder.
  const Case cases[] = {
      {"game.nes", true},       {"GAME.NES", true},     {"disk.Fds", true},
      {"tune.nsf", true},       {"dir/game.nes", true}, {"game.nes.bak", false},
      {"game.nesx", false},     {"game", false},        {"dir.nes/readme", false},
      {"game.ips", false},
  };
  for (const Case& c : cases) {
    std::string zip = temp_.Path("one.zip");
    // Every case reuses the same path, so the previous zip goes first and none of its members can
    // affect this case.
    std::remove(zip.c_str());
    ASSERT_TRUE(WriteZip(zip, {{c.name, Pattern(100)}}));
    bool found = false;
    LoadArchived(zip, &found);
    EXPECT_EQ(found, c.matches) << c.name;
  }
}

TEST_F(ArchiveTest, EmptyImageMemberIsSkipped) {
  std::string onlyEmpty = temp_.Path("empty.zip");
  ASSERT_TRUE(WriteZip(onlyEmpty, {{"empty.nes", {}}}));
  bool found = true;
  LoadArchived(onlyEmpty, &found);
  EXPECT_FALSE(found);

  // An empty member is passed over rather than ending the search, so the image behind it is still
  // found.
  std::string emptyThenGame = temp_.Path("two.zip");
  ASSERT_TRUE(WriteZip(emptyThenGame, {{"empty.nes", {}}, {"game.fds", Pattern(300)}}));
  Bytes image = LoadArchived(emptyThenGame, &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(image, Pattern(300));
}

TEST_F(ArchiveTest, DeflatedMemberIsRead) {
  std::string zip = temp_.Path("deflated.zip");
  ASSERT_TRUE(WriteZip(zip, {{"game.nes", Pattern(70000, 3)}}, true));
  bool found = false;
  EXPECT_EQ(LoadArchived(zip, &found), Pattern(70000, 3));
  EXPECT_TRUE(found);
}

TEST_F(ArchiveTest, DamagedMemberFailsWithoutTryingLaterOnes) {
  std::string zip = temp_.Path("damaged.zip");
  Bytes game = Pattern(5000, 4);
  ASSERT_TRUE(WriteZip(zip, {{"game.nes", game}, {"spare.nes", Pattern(5000, 5)}}));
  // The 32 bytes at offsets 1000 to 1031 of the game's data mark the place to damage. They stand
  // in the file unchanged because this zip is written without the deflate argument.
  ASSERT_TRUE(qxtest::DamageFile(zip, Bytes(game.begin() + 1000, game.begin() + 1032)));
  bool found = true;
  LoadArchived(zip, &found);
  EXPECT_FALSE(found);
}

TEST_F(ArchiveTest, MemberDeclaringTooLargeASizeIsRefused) {
  // Deflated zeros: a small file whose member declares more than the cap.
  std::string zip = temp_.Path("huge.zip");
  ASSERT_TRUE(WriteZip(zip, {{"huge.nes", Bytes(kMaxArchiveMemberSize + 1, 0)}}, true));
  bool found = true;
  LoadArchived(zip, &found);
  EXPECT_FALSE(found);

  // The cap itself is still allowed: one byte more is refused above, exactly the cap loads in
  // full.
  std::string atCap = temp_.Path("cap.zip");
  ASSERT_TRUE(WriteZip(atCap, {{"cap.nes", Bytes(kMaxArchiveMemberSize, 0)}}, true));
  Bytes image = LoadArchived(atCap, &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(image.size(), size_t(kMaxArchiveMemberSize));
}

TEST_F(ArchiveTest, NoArchiveGivesNothing) {
  std::string text = temp_.Path("plain.txt");
  qxtest::WriteFile(text, TextBytes("just some text, not an archive at all"));
  bool found = true;
  LoadArchived(text, &found);
  EXPECT_FALSE(found);
  LoadArchived(temp_.Path("missing.zip"), &found);
  EXPECT_FALSE(found);
  std::string noImage = temp_.Path("noimage.zip");
  ASSERT_TRUE(WriteZip(noImage, {{"a.txt", TextBytes("a")}, {"b.ips", TextBytes("PATCHEOF")}}));
  LoadArchived(noImage, &found);
  EXPECT_FALSE(found);
}

TEST_F(ArchiveTest, ZipMemberByOtherExtension) {
  std::string zip = temp_.Path("patch.zip");
  // Three rules meet here: "game.nes" has the wrong extension, "empty.IPS" matches but holds
  // nothing, and "fix.IPS" matches ".ips" despite its case.
  ASSERT_TRUE(WriteZip(zip, {{"game.nes", Pattern(64)}, {"empty.IPS", {}}, {"fix.IPS", TextBytes("PATCHEOF")}}));
  static const char* const kIps[] = {".ips"};
  uint8_t* buffer = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(LoadZipMember(zip.c_str(), kIps, 1, &buffer, &size));
  EXPECT_EQ(Bytes(buffer, buffer + size), TextBytes("PATCHEOF"));
  // The caller owns the buffer and releases it with free, not delete.
  std::free(buffer);
}

// The result includes its dot, and is an empty string, not null, when the last path part has none.
TEST(ArchiveNameTest, MemberExtension) {
  EXPECT_STREQ(ArchiveMemberExtension("a/b.c/game.NES"), ".NES");
  EXPECT_STREQ(ArchiveMemberExtension("a\\b.c\\game"), "");
  EXPECT_STREQ(ArchiveMemberExtension("game.tar.gz"), ".gz");
  EXPECT_STREQ(ArchiveMemberExtension(""), "");
}

TEST(ArchiveNameTest, SafeMemberNames) {
  struct Case {
    const char* name;
    bool safe;
  };
  // A name must stay a plain file name within one quoted argument. Separators, a drive colon and
  // any ".." are refused, even inside "a..b.nes", and so is a double quote, which would end the
  // argument early.
  const Case cases[] = {
      {"game.nes", true},          {"Super Game (J) [!].nes", true},
      {"", false},                 {"..", false},
      {"..\\evil.nes", false},     {"a..b.nes", false},
      {"dir\\game.nes", false},    {"dir/game.nes", false},
      {"C:game.nes", false},       {"game\".nes", false},
      {"\" -o\"C:\\x.nes", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeArchiveMemberName(c.name), c.safe) << c.name;
  EXPECT_FALSE(IsSafeArchiveMemberName(nullptr));
}

TEST(ArchiveNameTest, TrailByteOfADoubleByteCharacterIsNoSeparator) {
  // 0x95 0x5C is one double-byte character whose trail byte equals "\".
  const char name[] = {'\x95', '\x5C', '.', 'n', 'e', 's', 0};
  // 0x95 lies in this range, so the 0x5C after it is skipped as a trail byte. Without the function
  // each byte is judged alone and the same name is refused.
  auto leadByte = [](unsigned char c) { return c >= 0x81 && c <= 0x9F; };
  EXPECT_TRUE(IsSafeArchiveMemberName(name, leadByte));
  EXPECT_FALSE(IsSafeArchiveMemberName(name));
  // A lead byte at the very end has no trail byte to hide.
  const char cut[] = {'a', '\\', '\x95', 0};
  EXPECT_FALSE(IsSafeArchiveMemberName(cut, leadByte));
}

TEST(ArchiveMessageTest, PathGoesIntoTheMessageAsText) {
  qxtest::UseBuiltInMessages();
  std::string expected = GetMessageText(kMsgCannotOpenFile);
  size_t at = expected.find("%s");
  ASSERT_NE(at, std::string::npos);
  // The path carries its own "%d" and "%s", which must come out as they are; used as part of a
  // format they would ask for further arguments.
  expected.replace(at, 2, "C:\\100%d\\%s.zip");
  EXPECT_EQ(FormatMessageWithText(kMsgCannotOpenFile, "C:\\100%d\\%s.zip"), expected);
  EXPECT_STREQ(FormatMessageWithText(0, "x"), "");
}

TEST(ArchiveMessageTest, NumberSlotTakesTheTextToo) {
  qxtest::UseBuiltInMessages();
  char* slot = MessageSlotBuffer(MessageSlot(kMsgUnsupportedMapper));
  ASSERT_NE(slot, nullptr);
  const std::string original = slot;
  // After snprintf the slot holds "Mapper #%d (%s %x) not supported." Only the first conversion
  // takes the text "14"; the later ones stay as plain characters.
  std::snprintf(slot, kMessageTextSize, "Mapper #%%d (%%s %%x) not supported.");
  const std::string result = FormatMessageWithText(kMsgUnsupportedMapper, "14");
  // The slot is shared with other tests, so it is restored before the check. Copying through "%s"
  // keeps the percent signs of the original text.
  std::snprintf(slot, kMessageTextSize, "%s", original.c_str());
  EXPECT_EQ(result, "Mapper #14 (%s %x) not supported.");
}

}  // namespace
