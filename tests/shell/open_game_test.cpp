/*
 * Checks the decisions around opening a game: where each probe result leads, the text for a failed
 * probe, the window title, the dialog filter and the kind of a dropped file. The probe test fills
 * the message slots first, because its expected texts are looked up through them. The dropped-file
 * test writes small real files, since the recogniser takes a path and not bytes, and removes each
 * one after its check.
 */
#include "shell/open_game.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/messages.h"
#include "tests/core/test_images.h"

namespace {

std::string TempPath(const char* name) { return TestTempDir() + "qx_open_game_" + name; }

// The Windows build fills the message table from the language plug-in; the
// test gives it the built-in English texts instead.
void LoadBuiltInMessages() {
  for (int slot = 0; slot < kMessageCount; slot++) {
    char* buffer = MessageSlotBuffer(slot);
    // Only an empty slot is filled, so a text already there is kept.
    if (buffer[0] == '\0')
      std::snprintf(buffer, kMessageTextSize, "%s", BuiltInMessageText(MessageTable[slot]));
  }
}

TEST(OpenGame, ProbeResultsDecideTheRoute) {
  LoadBuiltInMessages();
  EXPECT_EQ(ActionForProbe(0), ProbeAction::kOpen);
  EXPECT_EQ(ActionForProbe(kMsgCannotOpenFile), ProbeAction::kFail);
  EXPECT_EQ(ActionForProbe(kMsgReadFailed), ProbeAction::kFail);
  EXPECT_EQ(ActionForProbe(kMsgUnsupportedFormat), ProbeAction::kFail);
  EXPECT_EQ(ActionForProbe(kMsgDirtyHeader), ProbeAction::kAsk);
  // A value that matches none of the messages opens the game just as 0 does.
  EXPECT_EQ(ActionForProbe(-1), ProbeAction::kOpen);

  // Message 4 names the file; a "%" in the path stays as it is.
  std::string text = ProbeFailureText(kMsgCannotOpenFile, "C:\\100%s\\a.nes");
  EXPECT_EQ(text, "Cannot open the file: C:\\100%s\\a.nes");
  EXPECT_EQ(ProbeFailureText(kMsgReadFailed, "x"), GetMessageText(kMsgReadFailed));
  EXPECT_EQ(ProbeFailureText(kMsgUnsupportedFormat, "x"), GetMessageText(kMsgUnsupportedFormat));
  // Results that do not lead to kFail give an empty text.
  EXPECT_EQ(ProbeFailureText(0, "x"), "");
  EXPECT_EQ(ProbeFailureText(kMsgDirtyHeader, "x"), "");
}

TEST(OpenGame, TitleNamesTheGame) {
  EXPECT_EQ(GameWindowTitle("Some Game (J)"), "Quenatrix-T 0.97.1a - Some Game (J)");
  // Without a name, empty or null, the " - " separator goes too.
  EXPECT_EQ(GameWindowTitle(""), "Quenatrix-T 0.97.1a");
  EXPECT_EQ(GameWindowTitle(nullptr), "Quenatrix-T 0.97.1a");
}

TEST(OpenGame, OpenDialogFilterPairs) {
  // Ten texts, each NUL-terminated, and the closing NUL.
  std::string texts[10];
  size_t at = 0;
  for (std::string& t : texts) {
    // The assignment stops at the NUL: the first text has 17 characters, so the second starts at
    // offset 18.
    t = kOpenRomFilter + at;
    at += t.size() + 1;
  }
  EXPECT_EQ(at + 1, kOpenRomFilterSize);
  EXPECT_EQ(texts[0], "All Support Types");
  EXPECT_EQ(texts[1], "*.nes;*.fds;*.nsf;*.lzh;*.zip;*.rar;*.cab");
  EXPECT_EQ(texts[2], "NES ROM (*.nes)");
  EXPECT_EQ(texts[5], "*.fds");
  EXPECT_EQ(texts[6], "NES Music File (*.nsf)");
  EXPECT_EQ(texts[8], "Archive File");
  EXPECT_EQ(texts[9], "*.lzh;*.zip;*.rar;*.cab");
}

TEST(OpenGame, RecognisesDroppedStatesAndMovies) {
  // The short case has 11 bytes, one fewer than the 12-character tags of the state and movie
  // cases.
  struct Case {
    const char* name;
    std::string bytes;
    DroppedFileKind kind;
  } cases[] = {
      {"state.qst", std::string("Quenatrix ST") + std::string(20, '\0'), DroppedFileKind::kState},
      {"movie.qmv", std::string("Quenatrix MV") + std::string(52, '\0'), DroppedFileKind::kMovie},
      {"other.bin", "Quenatrix DI and more", DroppedFileKind::kOther},
      {"short.bin", "Quenatrix S", DroppedFileKind::kOther},
      {"empty.bin", "", DroppedFileKind::kOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = TempPath(c.name);
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), file);
    // Closing flushes the buffered bytes, so the recogniser sees the whole file.
    std::fclose(file);
    EXPECT_EQ(RecogniseDroppedFile(path.c_str()), c.kind);
    std::remove(path.c_str());
  }
  EXPECT_EQ(RecogniseDroppedFile(TempPath("missing.bin").c_str()), DroppedFileKind::kOther);
  EXPECT_EQ(RecogniseDroppedFile(nullptr), DroppedFileKind::kOther);
}

}  // namespace
