// Language plug-ins under wine: the scan, the choice by locale, the checks,
// the data-file load, the message table and the start-up failures.
#include "base/language_plugin_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "base/messages.h"
#include "base/messages_win.h"
#include "tests/base/scratch_folder_win.h"

namespace {

using qxtest::ExeFolder;

// The built English.qlp sits beside the test; the test plug-ins one folder up.
std::string EnglishPlugin() { return ExeFolder() + "English.qlp"; }
std::string TestPlugin(const char* name) {
  return ExeFolder() + "..\\test-plugins\\" + name + ".qlp";
}

// A scratch folder to put plug-ins and files in.
class PluginFolder : public qxtest::ScratchFolder {
 public:
  PluginFolder() : ScratchFolder("qx-plugin") {}
  // ASSERT in a helper leaves only the helper: a failed copy marks the test as failed, but the
  // test body runs on. The name is appended directly, so path() has to end with a separator. FALSE
  // lets the copy replace an existing file.
  void Copy(const std::string& from, const char* name) const {
    ASSERT_TRUE(CopyFileA(from.c_str(), (path() + name).c_str(), FALSE))
        << from << " -> " << name << " error " << GetLastError();
  }
  void Write(const char* name, const char* text) const {
    // Binary mode keeps the bytes exactly as given, with no line-end translation.
    FILE* f = std::fopen((path() + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
  }
};

// The scan result, the loaded module and the message slots are globals that outlive a test. This
// fixture sets the program module before each test, then frees the plug-in and empties the slots
// after it.
class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test program plays the part of the real program, so its own string resources are the
    // ones that take precedence over a plug-in's.
    ProgramModule = GetModuleHandleA(nullptr);
    ASSERT_NE(GetFileAttributesA(EnglishPlugin().c_str()), INVALID_FILE_ATTRIBUTES)
        << "English.qlp must be built beside the test";
  }
  void TearDown() override {
    // A test that frees the plug-in itself must set PluginModule to null or load another one, or
    // the module would be freed twice here.
    if (PluginModule != nullptr) FreeLibrary(PluginModule);
    PluginModule = nullptr;
    // Clearing the first character empties a slot, so a text loaded by one test cannot make the
    // next one pass.
    for (int i = 0; i < kMessageCount; i++) MessageSlotBuffer(i)[0] = 0;
  }
  // Meaningful only after a scan that listed at least one plug-in, which is why the tests assert
  // the count first.
  static const LanguagePlugin& Selected() {
    return LanguagePlugins.entries[LanguagePlugins.selected];
  }
};

TEST_F(PluginTest, EnglishIsListedWithoutAnyCheck) {
  PluginFolder folder;
  folder.Copy(EnglishPlugin(), "English.qlp");
  // Locale 1041 matches nothing here, so the choice falls back to entry 0, the English one with
  // locale 1033.
  ASSERT_EQ(ScanLanguagePluginsForLocale(folder.path().c_str(), 1041), 1);
  EXPECT_EQ(LanguagePlugins.count, 1);
  EXPECT_EQ(LanguagePlugins.selected, 0);
  EXPECT_EQ(Selected().lcid, 1033u);
  EXPECT_STREQ(Selected().name, "English");
  EXPECT_EQ(Selected().path, folder.path() + "English.qlp");
}

TEST_F(PluginTest, AnEnglishFileThatIsNoModuleIsListedButDoesNotLoad) {
  PluginFolder folder;
  // The name differs in case from English.qlp and is still recognised. Listing does not need a
  // readable module, so the bad content shows up only when the plug-in is loaded.
  folder.Write("english.QLP", "not a module");
  ASSERT_EQ(ScanLanguagePluginsForLocale(folder.path().c_str(), 1033), 1);
  EXPECT_EQ(Selected().lcid, 1033u);
  EXPECT_STREQ(Selected().name, "English");
  EXPECT_EQ(LoadLanguagePlugin(), nullptr);
  // StartLanguagePlugin returns the error text on failure and null on success.
  EXPECT_STREQ(StartLanguagePlugin(folder.path().c_str()), "Language plug-in load failed.");
  EXPECT_EQ(PluginModule, nullptr);
}

TEST_F(PluginTest, AFolderWithoutPluginsListsNothing) {
  PluginFolder folder;
  folder.Write("readme.txt", "no plug-in here");
  EXPECT_EQ(ScanLanguagePluginsForLocale(folder.path().c_str(), 1033), 0);
  EXPECT_EQ(LanguagePlugins.count, 0);
  EXPECT_EQ(LoadLanguagePlugin(), nullptr);
  // An empty list has its own error text, distinct from that of a listed plug-in that fails to
  // load.
  EXPECT_STREQ(StartLanguagePlugin(folder.path().c_str()), "Language plug-in is not found.");
  EXPECT_EQ(PluginModule, nullptr);
}

TEST_F(PluginTest, TheUsersLocaleIsChosenElseTheFirstListed) {
  PluginFolder folder;
  folder.Copy(TestPlugin("Japanese"), "Japanese.qlp");
  folder.Copy(TestPlugin("German"), "German.qlp");
  folder.Copy(EnglishPlugin(), "English.qlp");
  // 1036 and 0 belong to none of the three plug-ins and take the fallback.
  const struct {
    DWORD userLcid;
    int expectedLcid;  // -1: the first entry listed
    const char* name;
  } cases[] = {
      {1041, 1041, "Japanese"}, {1031, 1031, "Deutsch"}, {1033, 1033, "English"},
      {1036, -1, nullptr},      {0, -1, nullptr},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(ScanLanguagePluginsForLocale(folder.path().c_str(), c.userLcid), 3);
    std::set<std::string> names;
    // The names are compared as a set because the order in which the files are found is not fixed.
    // For the same reason the fallback rows check only that index 0 is selected, not which
    // language it is.
    for (int i = 0; i < 3; i++) names.insert(LanguagePlugins.entries[i].name);
    EXPECT_EQ(names, (std::set<std::string>{"Japanese", "Deutsch", "English"}));
    if (c.expectedLcid < 0) {
      EXPECT_EQ(LanguagePlugins.selected, 0) << "locale " << c.userLcid;
    } else {
      EXPECT_EQ(Selected().lcid, static_cast<DWORD>(c.expectedLcid)) << "locale " << c.userLcid;
      EXPECT_STREQ(Selected().name, c.name);
    }
  }
}

TEST_F(PluginTest, ScanWithTheUserDefaultLocale) {
  PluginFolder folder;
  folder.Copy(TestPlugin("Japanese"), "Japanese.qlp");
  folder.Copy(EnglishPlugin(), "English.qlp");
  ASSERT_EQ(ScanLanguagePlugins(folder.path().c_str()), 2);
  // The locale of the machine is not known in advance, so the expected choice is worked out from
  // the list: the matching entry if there is one, else entry 0.
  DWORD user = GetUserDefaultLCID();
  bool listed = LanguagePlugins.entries[0].lcid == user || LanguagePlugins.entries[1].lcid == user;
  if (listed) {
    EXPECT_EQ(Selected().lcid, user);
  } else {
    EXPECT_EQ(LanguagePlugins.selected, 0);
  }
}

TEST_F(PluginTest, PluginsWithALowVersionOrMissingPartsAreLeftOut) {
  PluginFolder folder;
  folder.Copy(TestPlugin("Old"), "Old.qlp");              // version 148
  folder.Copy(TestPlugin("NoLocale"), "NoLocale.qlp");    // no GetQlpLocaleID
  folder.Copy(TestPlugin("NoExports"), "NoExports.qlp");  // none of the three
  folder.Copy(TestPlugin("NoVersion"), "NoVersion.qlp");  // no version resource
  folder.Write("Broken.qlp", "not a module");
  folder.Copy(TestPlugin("Japanese"), "Japanese.qlp");    // version 149: the lowest taken
  // Six files go in and one is listed. The requested locale 1033 is not among them, so Japanese is
  // selected as the first entry.
  ASSERT_EQ(ScanLanguagePluginsForLocale(folder.path().c_str(), 1033), 1);
  EXPECT_STREQ(Selected().name, "Japanese");
  EXPECT_EQ(Selected().lcid, 1041u);
  EXPECT_EQ(Selected().path, folder.path() + "Japanese.qlp");
}

TEST_F(PluginTest, AtMost64PluginsAreListed) {
  PluginFolder folder;
  // Lang00 to Lang64 make 65 files, one more than the list holds; the scan then reports 64 rather
  // than failing. All carry the same locale, and the first entry is the one selected.
  for (int i = 0; i < 65; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "Lang%02d.qlp", i);
    folder.Copy(TestPlugin("Japanese"), name);
  }
  EXPECT_EQ(ScanLanguagePluginsForLocale(folder.path().c_str(), 1041), kMaxLanguagePlugins);
  EXPECT_EQ(LanguagePlugins.count, 64);
  EXPECT_EQ(LanguagePlugins.selected, 0);
}

TEST_F(PluginTest, OnlyTheProgramFolderIsSearchedNeverTheWorkingDirectory) {
  PluginFolder working, program;
  // The working directory holds a plug-in for the very locale asked for, so a search that strayed
  // there would give a count above 0.
  working.Copy(EnglishPlugin(), "English.qlp");
  working.Copy(TestPlugin("Japanese"), "Japanese.qlp");
  char saved[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryA(working.path().c_str()));
  EXPECT_EQ(ScanLanguagePluginsForLocale(program.path().c_str(), 1041), 0);
  EXPECT_STREQ(StartLanguagePlugin(program.path().c_str()), "Language plug-in is not found.");
  // An unknown program folder searches nothing either.
  EXPECT_EQ(ScanLanguagePluginsForLocale("", 1041), 0);
  EXPECT_STREQ(StartLanguagePlugin(""), "Language plug-in is not found.");
  program.Copy(TestPlugin("German"), "German.qlp");
  // German is taken although 1041 was asked for, because it is the only entry.
  EXPECT_EQ(ScanLanguagePluginsForLocale(program.path().c_str(), 1041), 1);
  EXPECT_EQ(Selected().path, program.path() + "German.qlp");
  // The working directory belongs to the whole process, so it is put back for the tests that
  // follow.
  SetCurrentDirectoryA(saved);
}

TEST_F(PluginTest, StartUpLoadsEnglishAsDataAndFillsTheTableInOrder) {
  PluginFolder folder;
  folder.Copy(EnglishPlugin(), "English.qlp");
  ASSERT_EQ(StartLanguagePlugin(folder.path().c_str()), nullptr);
  ASSERT_NE(PluginModule, nullptr);
  // Loaded as a data file: no code of it can be called.
  EXPECT_EQ(GetProcAddress(PluginModule, "GetQlpVersion"), nullptr);

  for (int i = 0; i < kMessageCount; i++) {
    int id = MessageTable[i];
    const char* text = GetMessageText(id);
    EXPECT_EQ(text, MessageSlotBuffer(i)) << "message " << id;
    // Both modules can supply message 5. The test program's string wins, while the other ids fall
    // through to the plug-in's text.
    if (id == 5) {
      EXPECT_STREQ(text, "Program text for message 5") << "the program's own text comes first";
    } else {
      EXPECT_STREQ(text, BuiltInMessageText(id)) << "message " << id;
    }
  }
  // 1040 is 0x410, whose low byte is 16, a valid id; the lookup has to compare the whole number to
  // give an empty text here.
  for (int id : {0, 8, 24, 50, 1040}) EXPECT_STREQ(GetMessageText(id), "") << id;

  char buffer[256];
  // The result is the length without the terminating zero. The ids below cover each source: 256
  // from the plug-in, 7000 from the program alone, 5 from the program ahead of the plug-in, and
  // 9999 from neither, which gives 0. A buffer size of 0 also gives 0.
  int n = LoadResString(256, buffer, sizeof buffer);
  EXPECT_GT(n, 0) << "string 256 comes from the plug-in";
  EXPECT_EQ(n, static_cast<int>(std::strlen(buffer)));
  EXPECT_GT(LoadResString(7000, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "Program-only string");
  EXPECT_GT(LoadResString(5, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "Program text for message 5");
  EXPECT_EQ(LoadResString(9999, buffer, sizeof buffer), 0);
  EXPECT_EQ(LoadResString(256, buffer, 0), 0);
}

TEST_F(PluginTest, ReloadingKeepsTextsThatNeitherModuleHas) {
  PluginFolder folder;
  folder.Copy(EnglishPlugin(), "English.qlp");
  ASSERT_EQ(StartLanguagePlugin(folder.path().c_str()), nullptr);
  // Copied into a string because GetMessageText returns the slot itself, which the reload below
  // may overwrite.
  std::string english3 = GetMessageText(3);
  ASSERT_FALSE(english3.empty());

  // A language change: the new plug-in only has message 4.
  FreeLibrary(PluginModule);
  PluginModule = LoadLibraryExA(TestPlugin("Japanese").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(PluginModule, nullptr);
  // A reload writes only the slots it finds a text for: message 4 changes to the new plug-in's
  // text, and message 3 keeps the English one.
  LoadMessageTable();
  EXPECT_STREQ(GetMessageText(4), "Test plug-in text for message 4");
  EXPECT_EQ(GetMessageText(3), english3);
  EXPECT_STREQ(GetMessageText(5), "Program text for message 5");

  // Without a plug-in nothing is loaded.
  FreeLibrary(PluginModule);
  PluginModule = nullptr;
  // A marker that a load would overwrite, so finding it afterwards shows that the slot was left
  // alone.
  std::strcpy(MessageSlotBuffer(MessageSlot(4)), "kept");
  LoadMessageTable();
  EXPECT_STREQ(GetMessageText(4), "kept");
}

// Reads the text of the start-up message box from another thread and
// closes it, so InitLanguagePlugin returns.
class MessageBoxReader {
 public:
  MessageBoxReader() : thread_([this] { Run(); }) {}
  ~MessageBoxReader() { Join(); }
  // Call after the box has been answered (or never shown).
  std::string text() {
    Join();
    return text_;
  }

 private:
  void Run() {
    // Looks every 10 ms, at most 2000 times, so it gives up after about 20 seconds.
    for (int i = 0; i < 2000 && !stop_; i++) {
      HWND box = FindWindowA("#32770", "Quenatrix");
      if (box != nullptr) {
        char text[256] = {};
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        // Stored before the box is closed, and read by text() only after the join, so text_ needs
        // no lock.
        text_ = text;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        return;
      }
      Sleep(10);
    }
  }
  // Runs from text() and again from the destructor; after the first join the thread is no longer
  // joinable, and the second call does nothing.
  void Join() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::atomic<bool> stop_{false};
  std::string text_;
  // Declared last because the constructor starts the thread in its initialiser list: stop_ and
  // text_ have to exist before Run uses them.
  std::thread thread_;
};

TEST_F(PluginTest, StartUpFailuresAreShownInABoxTitledQuenatrix) {
  {
    PluginFolder folder;
    // The reader has to be running before InitLanguagePlugin is called, which does not return
    // until the box is closed.
    MessageBoxReader reader;
    EXPECT_FALSE(InitLanguagePlugin(folder.path().c_str()));
    EXPECT_EQ(reader.text(), "Language plug-in is not found.");
  }
  {
    PluginFolder folder;
    folder.Write("English.qlp", "not a module");
    MessageBoxReader reader;
    EXPECT_FALSE(InitLanguagePlugin(folder.path().c_str()));
    EXPECT_EQ(reader.text(), "Language plug-in load failed.");
  }
  {
    PluginFolder folder;
    folder.Copy(EnglishPlugin(), "English.qlp");
    // No reader here, since a successful start shows no box; if one did appear, this call would
    // wait for someone to close it.
    EXPECT_TRUE(InitLanguagePlugin(folder.path().c_str()));
    EXPECT_NE(PluginModule, nullptr);
  }
}

}  // namespace
