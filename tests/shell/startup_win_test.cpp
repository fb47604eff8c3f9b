// Start-up pieces under wine: the registry check against scratch keys, the
// main menu's inserted items, and the Automatic Movies and Chat dialog.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/config.h"
#include "base/messages_win.h"
#include "lang/resource_ids.h"
#include "shell/chat_settings_dlg_win.h"
#include "shell/main_menu_win.h"
#include "shell/startup.h"
#include "shell/startup_win.h"
#include "tests/base/scratch_folder_win.h"

namespace {

// Two scratch trees below HKCU standing for HKEY_CLASSES_ROOT and
// HKEY_LOCAL_MACHINE; removed with everything below them.
class ScratchRegistry {
 public:
  // The process id in the key name keeps test programs that run side by side apart. A tree left
  // under the same name by an earlier run goes first, so every test starts with empty roots. The
  // checks here are EXPECT because a fatal ASSERT returns from its function and cannot be used in
  // a constructor.
  ScratchRegistry() {
    char name[96];
    std::snprintf(name, sizeof name, "Software\\QuenatrixShellTest-%lu", GetCurrentProcessId());
    path_ = name;
    RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (path_ + "\\classes").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &classes_, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (path_ + "\\machine").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &machine_, nullptr),
              ERROR_SUCCESS);
  }
  // The handles close before the tree goes: Windows keeps a deleted key alive until its last
  // handle is closed, and a key in that state cannot be opened or created again.
  ~ScratchRegistry() {
    RegCloseKey(classes_);
    RegCloseKey(machine_);
    RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
  }
  HKEY classes() const { return classes_; }
  HKEY machine() const { return machine_; }

  // Creates the key, with any missing parents, and writes one value. A null name writes the key's
  // default value. The caller gives the size in bytes, so a test decides whether the terminating
  // NUL is stored. A failed ASSERT leaves only this helper; the calling test goes on.
  static void SetValue(HKEY root, const char* key, const char* name, const void* data,
                       DWORD size, DWORD type = REG_SZ) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(k, name, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    RegCloseKey(k);
  }
  // Makes a key with no values in it. A key that already exists is just opened, so its contents
  // stay.
  static void MakeKey(HKEY root, const char* key) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(k);
  }

 private:
  // The common parent of both roots; deleting it takes the classes and machine trees along.
  std::string path_;
  HKEY classes_ = nullptr;
  HKEY machine_ = nullptr;
};

// These paths are relative to the root handed in, so the same text works below a scratch key as
// below the real hive.
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kServicesKey[] = "System\\CurrentControlSet\\Services";
const char kExeCommandKey[] = "exefile\\shell\\open\\command";
const char kShellExtensionKey[] =
    "CLSID\\{E6FB5E20-DE35-11CF-9C87-00AA005127ED}\\InProcServer32";

// The Japanese warning reads as written on a Japanese system (code page 932),
// every double-byte character whole.
TEST(MalwareWarning, JapaneseTextsDecodeFromCodePage932) {
  const struct {
    const char* text;
    const wchar_t* expected;
  } cases[] = {
      {kMalwareWarningTitleJapanese, L"Quenatrix \u7C21\u6613\u30A6\u30A3\u30EB\u30B9\u30C1\u30A7\u30C3\u30AB\u30FC"},
      {kMalwareWarningTextJapanese,
       L"\u3053\u306EPC\u306F\u30A6\u30A3\u30EB\u30B9\u30D7\u30ED\u30B0\u30E9\u30E0\u306B\u611F\u67D3\u3057\u3066\u3044\u308B\u53EF\u80FD\u6027\u304C\u3042\u308A\u307E\u3059\u3002\n\u5371\u967A\u3067\u3059\u306E\u3067\u306A\u308B\u3079\u304F\u65E9\u6025\u306B\u30A6\u30A3\u30EB\u30B9\u30C1\u30A7\u30C3\u30AF\u3092\u884C\u3063\u3066\u4E0B\u3055\u3044\u3002\n\n\u305D\u308C\u3067\u3082\u5B9F\u884C\u3057\u307E\u3059\u304B\uFF1F"},
  };
  for (const auto& c : cases) {
    // MB_ERR_INVALID_CHARS makes a broken double-byte sequence return 0 instead of a substitute
    // character, so the ASSERT below catches it. The length -1 converts the terminator too, which
    // ends the wide string for the comparison.
    wchar_t wide[256] = {};
    const int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, c.text, -1, wide, 256);
    ASSERT_GT(n, 0) << GetLastError();
    EXPECT_EQ(std::wstring(wide), std::wstring(c.expected));
  }
}

// Both machine keys exist but are empty, because a missing one would turn the name count into -1.
// The keys below the classes root are absent, and that alone adds nothing.
TEST(MalwareTraceCount, CleanRegistryCountsNothing) {
  ScratchRegistry reg;
  ScratchRegistry::MakeKey(reg.machine(), kRunKey);
  ScratchRegistry::MakeKey(reg.machine(), kServicesKey);
  EXPECT_EQ(MalwareTraceCountIn(reg.classes(), reg.machine(), 1), 0);
  EXPECT_EQ(MalwareTraceCountIn(reg.classes(), reg.machine(), 0), 0);
  // Any other platform gives up at once.
  EXPECT_EQ(MalwareTraceCountIn(reg.classes(), reg.machine(), -1), -1);
}

TEST(MalwareTraceCount, ExeOpenCommandLongerThanEightBytes) {
  ScratchRegistry reg;
  ScratchRegistry::MakeKey(reg.machine(), kRunKey);
  ScratchRegistry::MakeKey(reg.machine(), kServicesKey);
  // "\"%1\" %*" with its terminator is the usual 8 bytes.
  ScratchRegistry::SetValue(reg.classes(), kExeCommandKey, nullptr, "\"%1\" %*", 8);
  EXPECT_EQ(MalwareTraceCountIn(reg.classes(), reg.machine(), 1), 0);
  // "x.exe %1" is 8 characters, so with its terminator it takes 9 bytes, one over the limit. The
  // length alone decides; the command text matches no name.
  ScratchRegistry::SetValue(reg.classes(), kExeCommandKey, nullptr, "x.exe %1", 9);
  EXPECT_EQ(MalwareTraceCountIn(reg.classes(), reg.machine(), 1), 1);
}

TEST(MalwareTraceCount, ShellExtensionServer) {
  ScratchRegistry reg;
  ScratchRegistry::MakeKey(reg.machine(), kRunKey);
  ScratchRegistry::MakeKey(reg.machine(), kServicesKey);
  const char other[] = "C:\\WINDOWS\\system32\\shell32.dll";
  // A server path without the searched name must not count, even though the key and its default
  // value exist.
  ScratchRegistry::SetValue(reg.classes(), kShellExtensionKey, nullptr, other, sizeof other);
  EXPECT_EQ(MalwareTraceCountIn(reg.classes(), reg.machine(), 1), 0);
  // Found in any value, in any case, also in data without a terminator.
  const char worm[] = {'C', ':', '\\', 'S', 'H', 'I', 'M', 'G', 'A', 'P', 'I', '.', 'D', 'L', 'L'};
  // This adds a second value beside the harmless default one, so the check has to go on past the
  // first value. The 15 bytes are stored as binary with no NUL, so the search must be bounded by
  // the stored size.
  ScratchRegistry::SetValue(reg.classes(), kShellExtensionKey, "ThreadingModel", worm,
                            sizeof worm, REG_BINARY);
  EXPECT_EQ(MalwareTraceCountIn(reg.classes(), reg.machine(), 1), 1);
}

TEST(MalwareTraceCount, RunValuesAndServices) {
  ScratchRegistry reg;
  const char data[] = "x.exe";
  // SystemInit2 is a near miss: its row compares the whole name, while winkxyz passes because its
  // row compares only the first four letters. The data is the same for all four, so only the value
  // names can make the difference.
  for (const char* name : {"winkxyz", "SystemInit2", "Explorer", "TrayX"})
    ScratchRegistry::SetValue(reg.machine(), kRunKey, name, data, sizeof data);
  // Services are matched by the names of subkeys, not of values, so empty keys are enough.
  // SystemInit would match as a Run value but must not count here, since its row is not a service
  // row.
  ScratchRegistry::MakeKey(reg.machine(), (std::string(kServicesKey) + "\\wink").c_str());
  ScratchRegistry::MakeKey(reg.machine(), (std::string(kServicesKey) + "\\SystemInit").c_str());
  ScratchRegistry::MakeKey(reg.machine(), (std::string(kServicesKey) + "\\Normal").c_str());
  // NT: winkxyz and TrayX as Run values, wink as a service.
  EXPECT_EQ(MalwareTraceCountIn(reg.classes(), reg.machine(), 1), 3);
  // Windows 9x reads no services.
  EXPECT_EQ(MalwareTraceCountIn(reg.classes(), reg.machine(), 0), 2);
}

TEST(MalwareTraceCount, MissingKeysDropTheNameMatches) {
  ScratchRegistry reg;
  // This command counts 1 by itself, which makes the -1 of the name check visible: 1 + -1 = 0.
  // Once the Run value is there, Windows 9x gives 1 + 1 = 2, while NT stays at 0 until the
  // Services key exists as well.
  ScratchRegistry::SetValue(reg.classes(), kExeCommandKey, nullptr, "x.exe %1", 9);
  // No Run key at all: the names count -1.
  EXPECT_EQ(MalwareTraceCountIn(reg.classes(), reg.machine(), 1), 0);
  const char data[] = "x.exe";
  ScratchRegistry::SetValue(reg.machine(), kRunKey, "wink", data, sizeof data);
  // On NT a missing Services key drops the Run match too.
  EXPECT_EQ(MalwareTraceCountIn(reg.classes(), reg.machine(), 1), 0);
  // Windows 9x does not need it.
  EXPECT_EQ(MalwareTraceCountIn(reg.classes(), reg.machine(), 0), 2);
}

// This one reads the system's own registry instead of scratch roots. The result may be 0 or -1, as
// a missing Run or Services key counts -1, hence the comparison with LE. Platform 1 is the value
// the tests above pass for NT.
TEST(MalwareTraceCount, WineIsCleanAndNt) {
  EXPECT_EQ(GetOsPlatform(), 1);
  EXPECT_LE(MalwareTraceCount(), 0);
}

// ---------------------------------------------------------------- menus

// The position of the item with the command, searched depth first, with the
// menu that holds it.
bool FindItem(HMENU menu, UINT command, HMENU* owner, int* position) {
  // For an invalid menu the count is -1, so the loop does not run and the search reports nothing
  // found.
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; i++) {
    HMENU sub = GetSubMenu(menu, i);
    // The submenu is searched before the item's own command is compared, and the first hit ends
    // the whole search. The innermost call has then already set owner and position.
    if (sub != nullptr && FindItem(sub, command, owner, position)) return true;
    if (GetMenuItemID(menu, i) == command) {
      *owner = menu;
      *position = i;
      return true;
    }
  }
  // On failure owner and position keep whatever they held, so a caller may read them only after a
  // true result.
  return false;
}

// Returns the text as stored, with the & that marks the access key, which is why the expected
// texts below contain it. Text over 127 characters would be cut.
std::string ItemText(HMENU menu, int position) {
  char text[128] = {};
  GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
  return text;
}

TEST(MainMenu, InsertsBehindTheAnchorInSubmenusFirst) {
  HMENU menu = CreateMenu();
  HMENU file = CreatePopupMenu();
  HMENU options = CreatePopupMenu();
  HMENU inner = CreatePopupMenu();
  AppendMenuA(inner, MF_STRING, 100, "inner anchor");
  AppendMenuA(options, MF_STRING, 200, "first");
  AppendMenuA(options, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), "inner");
  AppendMenuA(options, MF_STRING, 100, "outer anchor");
  AppendMenuA(file, MF_STRING, 300, "file item");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "File");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(options), "Options");

  // In Options the popup "inner" sits at position 1 and the outer anchor at 2, both leading to
  // command 100. The search enters the popup first, so 101 lands in inner behind its anchor and
  // Options keeps its three items.
  EXPECT_TRUE(InsertMenuItemAfter(menu, 100, 101, "new"));
  // The submenu's anchor comes first; the later one is left alone.
  ASSERT_EQ(GetMenuItemCount(inner), 2);
  EXPECT_EQ(GetMenuItemID(inner, 1), 101u);
  EXPECT_EQ(ItemText(inner, 1), "new");
  EXPECT_EQ(GetMenuItemCount(options), 3);

  EXPECT_TRUE(InsertMenuItemAfter(menu, 300, 301, "after file item"));
  EXPECT_EQ(GetMenuItemID(file, 1), 301u);
  // An anchor that is nowhere in the tree gives false.
  EXPECT_FALSE(InsertMenuItemAfter(menu, 999, 1000, "nowhere"));
  // Destroying the top menu also destroys the popups attached to it, so file, options and inner
  // need no calls of their own.
  DestroyMenu(menu);
}

// Loads the English language plug-in from the folder of the test program into the global
// PluginModule, where the menu resource is looked up.
class PluginMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string plugin = qxtest::ExeFolder() + "English.qlp";
    // As a data file the plug-in is mapped for its resources only; none of its code runs.
    PluginModule = LoadLibraryExA(plugin.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(PluginModule, nullptr) << plugin;
  }
  void TearDown() override {
    // TearDown also runs after a failed ASSERT in SetUp, when there is no module to free. Clearing
    // the global keeps later tests from using a freed handle.
    if (PluginModule != nullptr) FreeLibrary(PluginModule);
    PluginModule = nullptr;
  }
};

// Some rows are chained: the chat window item is itself the anchor of the Matterbridge item, and
// that one the anchor of the encryption item. Checking position + 1 each time therefore fixes the
// order of the whole group, not just that the items are present.
TEST_F(PluginMenu, LoadMainMenuAddsTheFiveItems) {
  HMENU menu = LoadMainMenu();
  ASSERT_NE(menu, nullptr);
  struct Expect {
    UINT anchor;
    UINT command;
    const char* text;
  } rows[] = {
      {IDM_CFG_MOVIE, IDM_AUTO_MOVIE_CHAT, "Automatic Movies and Chat(&A)..."},
      {IDM_NETPLAY_START, IDM_KAILLERA, "Kaillera(&K)..."},
      {IDM_NETPLAY_CHAT, IDM_CHAT_WINDOW, "Netplay Chat Window(&W)..."},
      {IDM_CHAT_WINDOW, IDM_MATTERBRIDGE, "Matterbridge Settings..."},
      {IDM_MATTERBRIDGE, IDM_NETPLAY_ENCRYPTION, "Netplay Encryption..."},
  };
  for (const Expect& row : rows) {
    HMENU owner;
    int position;
    ASSERT_TRUE(FindItem(menu, row.anchor, &owner, &position)) << row.anchor;
    EXPECT_EQ(GetMenuItemID(owner, position + 1), row.command) << row.text;
    EXPECT_EQ(ItemText(owner, position + 1), row.text);
  }
  DestroyMenu(menu);
}

TEST_F(PluginMenu, AMenuWithoutTheChatAnchorGetsNoneOfItsItems) {
  HMENU menu = LoadMenuA(PluginModule, MAKEINTRESOURCEA(IDR_MAIN_MENU));
  ASSERT_NE(menu, nullptr);
  HMENU owner;
  int position;
  ASSERT_TRUE(FindItem(menu, IDM_NETPLAY_CHAT, &owner, &position));
  // Removing the chat item takes away the anchor for the chat window item, and with it the anchor
  // for the two items that go behind that one.
  DeleteMenu(owner, position, MF_BYPOSITION);
  // The steps of LoadMainMenu on this menu.
  EXPECT_TRUE(InsertMenuItemAfter(menu, IDM_CFG_MOVIE, IDM_AUTO_MOVIE_CHAT, "a"));
  EXPECT_TRUE(InsertMenuItemAfter(menu, IDM_NETPLAY_START, IDM_KAILLERA, "k"));
  EXPECT_FALSE(InsertMenuItemAfter(menu, IDM_NETPLAY_CHAT, IDM_CHAT_WINDOW, "w"));
  // Both items use the same anchor, so the one inserted last ends up nearest to it. Encryption
  // goes in before Matterbridge to give the order chat window, Matterbridge, encryption.
  EXPECT_FALSE(InsertMenuItemAfter(menu, IDM_CHAT_WINDOW, IDM_NETPLAY_ENCRYPTION, "e"));
  EXPECT_FALSE(InsertMenuItemAfter(menu, IDM_CHAT_WINDOW, IDM_MATTERBRIDGE, "m"));
  for (UINT id : {IDM_CHAT_WINDOW, IDM_MATTERBRIDGE, IDM_NETPLAY_ENCRYPTION})
    EXPECT_FALSE(FindItem(menu, id, &owner, &position)) << id;
  DestroyMenu(menu);
}

// ---------------------------------------------------------------- dialog

// Runs the dialog on this thread while another one operates it like a user:
// reads the boxes, clicks the given ones and ends with the given command.
struct DialogRun {
  std::vector<int> initial;  // check state per box, 8120..8126
  // Stays 0 until the dialog returns. If the dialog is never found, initial stays empty and a
  // comparison with the expected boxes fails.
  INT_PTR result = 0;
};

// The dialog call blocks this thread until the dialog ends, so the clicks must come from another
// one. SendMessage to a window of another thread waits until that thread has handled it, so each
// click is done before the next and before the ending message.
DialogRun RunDialog(std::vector<int> clicks, UINT endMessage, WPARAM endCommand) {
  DialogRun run;
  std::atomic<bool> done{false};
  std::thread user([&] {
    HWND dialog = nullptr;
    // Waits up to 500 times 20 ms, about 10 seconds. The done flag ends the wait early if the
    // dialog call has already returned, for example because no dialog could be created.
    for (int i = 0; i < 500 && dialog == nullptr && !done; i++) {
      // Shown only once WM_INITDIALOG has set the boxes.
      dialog = FindWindowA("#32770", "Automatic Movies and Chat");
      if (dialog != nullptr && !IsWindowVisible(dialog)) dialog = nullptr;
      if (dialog == nullptr) Sleep(20);
    }
    if (dialog == nullptr) return;
    // Relies on the box ids being consecutive, so the states land in id order: offline, netplay,
    // Kaillera, record, play, chat window, live chat.
    for (int id = IDC_AUTO_OFFLINE; id <= IDC_LIVE_CHAT; id++)
      run.initial.push_back(
          static_cast<int>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0)));
    for (int id : clicks) SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0);
    SendMessageA(dialog, endMessage, endCommand, 0);
  });
  run.result = ShowAutoMovieChatDialog(nullptr);
  // Must be set before the join, or a dialog that failed to open would leave the join waiting for
  // the full search time. After the join the other thread no longer writes to run, so it can be
  // returned.
  done = true;
  user.join();
  return run;
}

// The dialog works on the global config.movie, so the whole struct is saved and put back around
// each test. The boxes start as a mix of on and off, so a swapped or ignored box shows up.
class AutoMovieChatDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgramModule = GetModuleHandleA(nullptr);
    saved_ = config.movie;
    ConfigMovie& m = config.movie;
    m.AutoOffline = 1;
    m.AutoNetplay = 0;
    m.AutoKaillera = 5;  // any non-zero value shows checked
    m.RecordChat = 0;
    m.PlayChat = 1;
    m.ChatWindow = 0;
    m.LiveChat = 1;
  }
  void TearDown() override { config.movie = saved_; }
  ConfigMovie saved_;
};

TEST_F(AutoMovieChatDialog, OkStoresEveryBox) {
  // The clicks toggle offline from 1 to 0, and netplay and chat window from 0 to 1. Kaillera is
  // not clicked, yet its 5 becomes 1: OK writes every box back as 0 or 1, not only the changed
  // ones.
  DialogRun run = RunDialog({IDC_AUTO_OFFLINE, IDC_AUTO_NETPLAY, IDC_CHAT_WINDOW}, WM_COMMAND, IDOK);
  EXPECT_EQ(run.result, IDOK);
  EXPECT_EQ(run.initial, (std::vector<int>{1, 0, 1, 0, 1, 0, 1}));
  const ConfigMovie& m = config.movie;
  EXPECT_EQ(m.AutoOffline, 0);
  EXPECT_EQ(m.AutoNetplay, 1);
  EXPECT_EQ(m.AutoKaillera, 1);
  EXPECT_EQ(m.RecordChat, 0);
  EXPECT_EQ(m.PlayChat, 1);
  EXPECT_EQ(m.ChatWindow, 1);
  EXPECT_EQ(m.LiveChat, 1);
}

TEST_F(AutoMovieChatDialog, CancelAndCloseStoreNothing) {
  const ConfigMovie before = config.movie;
  DialogRun run = RunDialog({IDC_AUTO_OFFLINE, IDC_LIVE_CHAT}, WM_COMMAND, IDCANCEL);
  EXPECT_EQ(run.result, IDCANCEL);
  // Closing the window must end like Cancel, with the same result and nothing stored.
  run = RunDialog({IDC_RECORD_CHAT}, WM_CLOSE, 0);
  EXPECT_EQ(run.result, IDCANCEL);
  // Comparing the whole struct also covers the stored 5 for Kaillera, which would have become 1 if
  // the boxes had been written back.
  EXPECT_EQ(std::memcmp(&before, &config.movie, sizeof before), 0);
}

}  // namespace
