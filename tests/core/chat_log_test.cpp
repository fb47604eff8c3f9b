/*
 * Checks a movie's chat log: lines tagged with a frame number are added, read back in frame order,
 * cut off from a frame, and stored in a text file named after the movie plus ".chat". Opening with
 * true starts an empty log, while false loads the lines already in the file. The helpers read and
 * write that file without going through the log, so its exact text and its handling of damaged
 * input can be tested apart.
 */
#include "core/chat_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/file_util.h"
#include "tests/core/test_images.h"

namespace {

// A failed read gives "(none)", so a deleted file can't pass for an empty one.
std::string ReadText(const std::string& path) {
    std::string text;
    if (!ReadWholeFile(path, text, 1 << 20)) return "(none)";
    return text;
}

// The path must start with the temp folder, which is cut off because WriteTempFile takes a bare
// name.
void WriteText(const std::string& path, const std::string& text) {
    WriteTempFile(path.substr(TestTempDir().size()), std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<std::pair<int, std::string>> Lines(const ChatLog& log) {
    std::vector<std::pair<int, std::string>> out;
    for (const ChatLog::Line& l : log.lines) out.push_back({l.frame, l.text});
    return out;
}

TEST(ChatLog, LinesAreCleanedAndKeptInFrameOrder) {
    ChatLog log;
    log.Open(TestTempDir() + "qx_chat_rules.qmv", true);
    log.AddLine(10, "hello");
    log.AddLine(5, "too early");                 // before the last line: dropped
    log.AddLine(10, "same\tframe\x01\x7F ok");   // control codes left out
    log.AddLine(11, "\x01\x02\x1F\x7F");         // nothing left: dropped
    log.AddLine(12, "");
    const std::string longText(300, 'x');
    // The limit counts characters examined, not kept: 2 control codes plus 198 of the 300 x's make
    // 200.
    log.AddLine(13, (std::string("\x01\x02") + longText).c_str());  // 200 examined
    const std::vector<std::pair<int, std::string>> want = {
        {10, "hello"}, {10, "sameframe ok"}, {13, std::string(198, 'x')}};
    EXPECT_EQ(Lines(log), want);
}

TEST(ChatLog, NextLineAtGivesEveryLineOfAFrameInOrder) {
    ChatLog log;
    log.Open(TestTempDir() + "qx_chat_next.qmv", true);
    log.AddLine(3, "a");
    log.AddLine(5, "b");
    log.AddLine(5, "c");
    log.AddLine(9, "d");
    // Asking for a frame moves the reading position past earlier lines, so "a" comes back only
    // after Rewind.
    EXPECT_EQ(log.NextLineAt(4), nullptr);  // passes over frame 3
    EXPECT_STREQ(log.NextLineAt(5), "b");
    EXPECT_STREQ(log.NextLineAt(5), "c");
    EXPECT_EQ(log.NextLineAt(5), nullptr);
    // The line at frame 9 lies ahead and must not be used up by this call.
    EXPECT_EQ(log.NextLineAt(8), nullptr);
    EXPECT_STREQ(log.NextLineAt(9), "d");
    log.Rewind();
    EXPECT_STREQ(log.NextLineAt(3), "a");
}

TEST(ChatLog, TruncateRemovesFromTheFrameOn) {
    ChatLog log;
    log.Open(TestTempDir() + "qx_chat_trunc.qmv", false);
    log.AddLine(3, "a");
    log.AddLine(5, "b");
    log.AddLine(7, "c");
    // Cleared after the adds, so the flag below reflects TruncateFrom alone.
    log.changed = 0;
    log.TruncateFrom(8);
    EXPECT_EQ(log.changed, 0);
    log.TruncateFrom(5);
    EXPECT_EQ(log.changed, 1);
    EXPECT_EQ(Lines(log), (std::vector<std::pair<int, std::string>>{{3, "a"}}));
}

TEST(ChatLog, FileRoundTripAndBadLines) {
    const std::string movie = TestTempDir() + "qx_chat_file.qmv";
    const std::string chat = movie + ".chat";
    std::remove(chat.c_str());
    ChatLog log;
    log.Open(movie, true);
    log.AddLine(0, "first");
    log.AddLine(120, "second line");
    ASSERT_TRUE(log.Save());
    EXPECT_EQ(ReadText(chat), "Quenatrix-T chat 1\n0\tfirst\n120\tsecond line\n");

    ChatLog back;
    back.Open(movie, false);
    EXPECT_EQ(Lines(back), Lines(log));
    EXPECT_EQ(back.changed, 0);

    // A refused line doesn't end the load: frame 9 is still taken after five bad ones. The final
    // line is dropped for lacking its newline.
    WriteText(chat,
              "Quenatrix-T chat 1\r\n"
              "7\tkept\r\n"
              "x\tno number\n"
              "8 no tab\n"
              "-3\tnegative\n"
              "99999999999999999999\toverflow\n"
              "6\tearlier than the last\n"
              "9\tlast with its end\n"
              "10\tno line end");
    back.Open(movie, false);
    EXPECT_EQ(Lines(back), (std::vector<std::pair<int, std::string>>{{7, "kept"}, {9, "last with its end"}}));

    // A negative frame is refused even as the first line.
    WriteText(chat, "Quenatrix-T chat 1\n-3\tnegative\n5\tkept\n");
    // In the file above, -3 came after 7, so the order rule alone could have dropped it.
    back.Open(movie, false);
    EXPECT_EQ(Lines(back), (std::vector<std::pair<int, std::string>>{{5, "kept"}}));

    // A frame past the 32-bit range is refused, not wrapped onto a small one
    // (2^32 + 5 would become frame 5).
    WriteText(chat, "Quenatrix-T chat 1\n4294967301\twrapped\n5\tkept\n");
    back.Open(movie, false);
    EXPECT_EQ(Lines(back), (std::vector<std::pair<int, std::string>>{{5, "kept"}}));

    WriteText(chat, "Quenatrix-T chat 2\n1\tother format\n");
    // The log still holds "kept" from the previous load, so this also shows that Open discards old
    // lines.
    back.Open(movie, false);
    EXPECT_TRUE(back.lines.empty());
    std::remove(chat.c_str());
}

// A recording without chat deletes an older chat file of the same movie; an
// unchanged log leaves the file alone.
TEST(ChatLog, SaveDeletesTheFileOfAnEmptyLog) {
    const std::string movie = TestTempDir() + "qx_chat_delete.qmv";
    const std::string chat = movie + ".chat";
    WriteText(chat, "Quenatrix-T chat 1\n1\told\n");
    ChatLog log;
    log.Open(movie, false);
    ASSERT_EQ(log.lines.size(), 1u);
    ASSERT_TRUE(log.Save());  // nothing changed
    EXPECT_NE(ReadText(chat), "(none)");
    // No line is added, yet this Save must act, unlike the one after a plain load.
    log.Open(movie, true);
    ASSERT_TRUE(log.Save());
    EXPECT_EQ(ReadText(chat), "(none)");
    ASSERT_TRUE(log.Save());
}

}  // namespace
