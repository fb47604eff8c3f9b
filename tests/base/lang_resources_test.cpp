// Lists the resources of the built English.qlp and checks that every
// identifier the program asks the plug-in for is there.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/wnd_win.h"
#include "lang/resource_ids.h"
#include "tests/base/scratch_folder_win.h"

namespace {

std::string EnglishPlugin() { return qxtest::ExeFolder() + "English.qlp"; }

// Two tests walk this list: one looks each number up among the plug-in's dialog resources, the
// other creates a window from it. A dialog missing from the list is therefore checked by neither.
const int kDialogIds[] = {200, 210, 220, 230, 300, 301, 302, 303, 304, 305, 306, 320, 350,
                          400, 401, 402, 403, 404, 405, 406, 407, 408, 409, 410, 450, 480,
                          481, 500, 502, 503, 504, 600, 601, 602, 603, 800, 801};

// Strings the windows ask for by number, besides the messages and the
// command names of the shortcut table. {first, last}
const int kStringRanges[][2] = {
    {50, 51},     {256, 259},   {272, 272},   {280, 282},   {288, 290},   {296, 297},
    {512, 518},   {528, 532},   {544, 545},   {560, 568},   {1024, 1027}, {1280, 1281},
    {1296, 1310}, {1536, 1538}, {1792, 1796},
};

// The shortcut table: {command, name string}; every name but the program's
// own 1760 and 1761 comes from the plug-in.
struct ShortcutRow {
  // The name is the number of a string resource, not the text itself.
  int command, name;
};
// Builds the table from single rows and from runs in which command and name number rise together.
// The rows come to 24 + 39 + 11 + 14 + 22 = 110, the total a test below expects, so adding or
// dropping a row means changing that number too.
std::vector<ShortcutRow> ShortcutRows() {
  std::vector<ShortcutRow> rows = {
      {32768, 1040}, {32769, 1041}, {32784, 1044}, {32976, 1048}, {32977, 1049},
      {32978, 1050}, {36593, 1760}, {36592, 1761}, {32800, 1045}, {32808, 1046},
      {32770, 1055}, {33024, 1056}, {33025, 1057}, {33026, 1058}, {36881, 1063},
      {36866, 1059}, {36882, 1064}, {36877, 1060}, {36878, 1061}, {36879, 1062},
      {33027, 1072}, {33028, 1073}, {36864, 1074}, {36865, 1075}};
  // The last turn, i = 9, pairs command 33049 with name 1097.
  for (int i = 0; i < 10; i++) rows.push_back({33040 + i, 1088 + i});
  for (int i = 0; i < 10; i++) rows.push_back({33088 + i, 1216 + i});
  for (int i = 0; i < 10; i++) rows.push_back({33104 + i, 1232 + i});
  // This run has nine entries, not ten: it ends at command 33064 with name 1112.
  for (int i = 0; i < 9; i++) rows.push_back({33056 + i, 1104 + i});
  std::vector<ShortcutRow> more = {
      {32994, 1121}, {32992, 1122}, {32993, 1123}, {32995, 1124}, {32996, 1120},
      {33000, 1125}, {33312, 1136}, {33313, 1137}, {33314, 1138}, {33315, 1139},
      {36867, 1144}};
  rows.insert(rows.end(), more.begin(), more.end());
  for (int i = 0; i < 14; i++) rows.push_back({33328 + i, 1168 + i});
  // The vector is reused, so its former rows must already have been copied into the table.
  more = {{33152, 1128}, {33153, 1129}, {33154, 1130}, {36876, 1152}, {36868, 1153},
          {36869, 1154}, {36870, 1155}, {36871, 1156}, {36872, 1157}, {36873, 1158},
          {36880, 1161}, {36874, 1159}, {36875, 1160}, {34816, 1184}, {34817, 1185},
          {34819, 1186}, {34820, 1187}, {34818, 1188}, {35072, 1200}, {35073, 1201},
          {35074, 1202}, {35088, 1203}};
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

// Every command the main window handles that the plug-in's menu must offer.
// Not here: the five items the program inserts itself (36592-36596), the
// held throttle key (36882), the expansion type 6 (33078, which does nothing),
// sound channels 14 and 15 (no channel), and the recent entries after the
// first (the program fills those submenus).
std::set<int> MenuCommands() {
  // Being a set, it swallows a number that is entered twice without any sign, so its size says
  // nothing about overlapping runs.
  std::set<int> ids = {32768, 32769, 32770, 32784, 32800, 32808, 32896, 32897, 32976, 32977,
                       32978, 32992, 32993, 32994, 32995, 32996, 33000, 33024, 33025, 33026,
                       33027, 33028, 33152, 33153, 33154, 33168, 33172, 33536, 33552, 34816,
                       34817, 34818, 34819, 34820, 34832, 35072, 35073, 35074, 35088, 36864,
                       36865, 36866, 36867, 36868, 36869, 36870, 36871, 36872, 36873, 36874,
                       36875, 36876, 36877, 36878, 36879, 36880, 36881};
  for (int i = 0; i < 10; i++) ids.insert({33040 + i, 33088 + i, 33104 + i});
  for (int i = 0; i <= 8; i++) ids.insert(33056 + i);
  // The run covers 33072 to 33087 and leaves out 33078. It ends right below 33088, where one of
  // the runs of ten above begins.
  for (int t = 0; t <= 15; t++) {
    if (t != 6) ids.insert(33072 + t);
  }
  for (int i = 0; i < 4; i++) ids.insert({33184 + i, 33312 + i});
  for (int i = 33280; i <= 33290; i++) ids.insert(i);
  for (int i = 0; i < 14; i++) ids.insert(33328 + i);
  for (int i = 0; i < 7; i++) ids.insert(37120 + i);
  return ids;
}

// Windows passes a resource's name either as a string pointer or as a small integer held in the
// pointer's low 16 bits. Only integers are collected; a string name is passed over. The result
// must stay TRUE, since FALSE would end the enumeration early.
BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR param) {
  if (IS_INTRESOURCE(name)) {
    reinterpret_cast<std::set<int>*>(param)->insert(static_cast<int>(reinterpret_cast<UINT_PTR>(name)));
  }
  return TRUE;
}

// The address of the local set travels through the callback's parameter, which works because the
// enumeration is finished before the call returns. A type the module does not hold gives an empty
// set.
std::set<int> ListResources(HMODULE module, LPCSTR type) {
  std::set<int> ids;
  EnumResourceNamesA(module, type, CollectName, reinterpret_cast<LONG_PTR>(&ids));
  return ids;
}

// Command identifier -> how often it occurs, over the whole menu tree.
void CollectCommands(HMENU menu, std::map<int, int>* commands) {
  // The count is -1 for an invalid menu, so the loop then does nothing.
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; i++) {
    HMENU sub = GetSubMenu(menu, i);
    if (sub != nullptr) {
      CollectCommands(sub, commands);
    } else {
      UINT id = GetMenuItemID(menu, i);
      // A separator has the identifier 0, and -1 is what GetMenuItemID gives for an item without
      // an identifier of its own; neither is a command.
      if (id != 0 && id != static_cast<UINT>(-1)) (*commands)[static_cast<int>(id)]++;
    }
  }
}

// The search by command also goes down into submenus, so the top menu is enough. An unknown
// command leaves the zeroed buffer alone and gives an empty string; a longer caption is cut to 255
// characters.
std::string Caption(HMENU menu, int command) {
  char text[256] = {};
  GetMenuStringA(menu, command, text, sizeof text, MF_BYCOMMAND);
  return text;
}

// Gives each test its own handle on the plug-in, loaded as a data file: resources can be read, but
// none of its code runs and its exports cannot be looked up. The test of the exports therefore
// loads the file itself.
class LangResourcesTest : public ::testing::Test {
 protected:
  // A failed assertion here skips the test's body, yet TearDown still runs, hence its check for
  // null.
  void SetUp() override {
    module_ = LoadLibraryExA(EnglishPlugin().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr) << EnglishPlugin();
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  // A missing string and an empty one both come back as "", so the tests take an empty result to
  // mean that the plug-in lacks the text.
  std::string String(int id) const {
    char text[1024] = {};
    LoadStringA(module_, id, text, sizeof text);
    return text;
  }
  HMODULE module_ = nullptr;
};

// Dialogs are checked in one direction, so further templates may exist in the plug-in. The menus
// are compared as a whole set, so an extra menu fails just as a missing one does.
TEST_F(LangResourcesTest, EveryDialogTemplateAndMenuIsListed) {
  std::set<int> dialogs = ListResources(module_, RT_DIALOG);
  for (int id : kDialogIds) EXPECT_EQ(dialogs.count(id), 1u) << "dialog " << id;
  std::set<int> menus = ListResources(module_, RT_MENU);
  EXPECT_EQ(menus, (std::set<int>{IDR_LAUNCHER_MENU, IDR_MAIN_MENU, IDR_SEARCH_POPUP}));
  EXPECT_EQ(ListResources(module_, RT_VERSION).size(), 1u);
}

// Walks the message numbers up to the closing zero. The check for an empty text is needed beside
// the comparison, because two empty texts would compare equal.
TEST_F(LangResourcesTest, TheMessagesAreTheProgramsBuiltInTexts) {
  for (int i = 0; MessageTable[i] != 0; i++) {
    int id = MessageTable[i];
    EXPECT_EQ(String(id), BuiltInMessageText(id)) << "message " << id;
    EXPECT_FALSE(String(id).empty()) << "message " << id;
  }
}

TEST_F(LangResourcesTest, EveryStringTheWindowsAskForIsThere) {
  for (const auto& range : kStringRanges) {
    for (int id = range[0]; id <= range[1]; id++) EXPECT_FALSE(String(id).empty()) << "string " << id;
  }
  // Two names are expected to be absent here; a text for either in the plug-in fails the test.
  for (const ShortcutRow& row : ShortcutRows()) {
    if (row.name == IDS_CMD_KAILLERA || row.name == IDS_CMD_AUTO_MOVIE_CHAT) {
      EXPECT_TRUE(String(row.name).empty()) << "the program's own string " << row.name;
    } else {
      EXPECT_FALSE(String(row.name).empty()) << "command name " << row.name;
    }
  }
  EXPECT_EQ(ShortcutRows().size(), 110u);
  // Both searches must stop at the same place, so the first percent sign has to begin a "%d".
  // "Found %d" gives 6 and 6, while "%s %d" gives 3 and 0 and fails.
  EXPECT_EQ(String(IDS_LAUNCHER_STATUS).find("%d"), String(IDS_LAUNCHER_STATUS).find('%'));
}

// The maps are compared whole: a missing command, an unexpected one and a repeated one all fail.
// Six single commands and ten list entries make sixteen.
TEST_F(LangResourcesTest, TheLauncherMenuOffersEveryLauncherCommandOnce) {
  HMENU menu = LoadMenuA(module_, MAKEINTRESOURCEA(IDR_LAUNCHER_MENU));
  ASSERT_NE(menu, nullptr);
  std::map<int, int> commands;
  CollectCommands(menu, &commands);
  std::map<int, int> expected = {{IDOK, 1},           {IDCANCEL, 1},       {IDM_LCH_FOLDERS, 1},
                                 {IDM_LCH_COLUMNS, 1}, {IDM_LCH_EDIT_HEADER, 1}, {IDM_LCH_RESCAN, 1}};
  for (int list = 0; list < 10; list++) expected[IDM_LCH_LIST_FIRST + list] = 1;
  EXPECT_EQ(commands, expected);
  DestroyMenu(menu);
}

TEST_F(LangResourcesTest, TheMainMenuOffersEveryCommandOnce) {
  HMENU menu = LoadMenuA(module_, MAKEINTRESOURCEA(IDR_MAIN_MENU));
  ASSERT_NE(menu, nullptr);
  std::map<int, int> commands;
  CollectCommands(menu, &commands);
  for (int id : MenuCommands()) EXPECT_EQ(commands[id], 1) << "command " << id;
  // This also covers commands that MenuCommands() does not name, which may be present but not
  // repeated.
  for (const auto& entry : commands) {
    EXPECT_EQ(entry.second, 1) << "command " << entry.first << " appears more than once";
  }
  // Absence is tested with count(), because commands[id] would insert the very entry that must not
  // exist.
  for (int id : {IDM_AUTO_MOVIE_CHAT, IDM_KAILLERA, IDM_CHAT_WINDOW, IDM_MATTERBRIDGE,
                 IDM_NETPLAY_ENCRYPTION, IDM_THROTTLE_HOLD, IDM_EXPANSION_FIRST + 6}) {
    EXPECT_EQ(commands.count(id), 0u) << "command " << id << " is not the plug-in's";
  }
  // The anchors behind which the program inserts its newer items.
  for (int id : {IDM_CFG_MOVIE, IDM_NETPLAY_START, IDM_NETPLAY_CHAT}) EXPECT_EQ(commands[id], 1);
  DestroyMenu(menu);
}

// GetSubMenu gives null where the item at a position opens no submenu, so an item added ahead of
// these in the template moves them and fails here. Each list starts out with a single entry
// carrying the first number of its range.
TEST_F(LangResourcesTest, TheFileMenuHoldsTheRecentListsAtTheirPositions) {
  HMENU menu = LoadMenuA(module_, MAKEINTRESOURCEA(IDR_MAIN_MENU));
  ASSERT_NE(menu, nullptr);
  HMENU file = GetSubMenu(menu, MAIN_MENU_FILE_POS);
  ASSERT_NE(file, nullptr);
  HMENU folders = GetSubMenu(file, FILE_MENU_RECENT_FOLDERS_POS);
  HMENU files = GetSubMenu(file, FILE_MENU_RECENT_FILES_POS);
  ASSERT_NE(folders, nullptr);
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(GetMenuItemCount(folders), 1);
  EXPECT_EQ(GetMenuItemID(folders, 0), static_cast<UINT>(IDM_RECENT_FOLDER_FIRST));
  EXPECT_EQ(GetMenuItemCount(files), 1);
  EXPECT_EQ(GetMenuItemID(files, 0), static_cast<UINT>(IDM_RECENT_FILE_FIRST));
  DestroyMenu(menu);
}

// A caption may hold neither a blank nor a tab: "Slot 1" would fail, with a blank found at index
// 4.
TEST_F(LangResourcesTest, SlotCaptionsAreOneWordSoTheTimeCanFollow) {
  HMENU menu = LoadMenuA(module_, MAKEINTRESOURCEA(IDR_MAIN_MENU));
  ASSERT_NE(menu, nullptr);
  for (int first : {IDM_STATE_SLOT_FIRST, IDM_STATE_LOAD_FIRST, IDM_STATE_SAVE_FIRST}) {
    for (int i = 0; i < 10; i++) {
      std::string caption = Caption(menu, first + i);
      EXPECT_FALSE(caption.empty()) << first + i;
      EXPECT_EQ(caption.find_first_of(" \t"), std::string::npos) << caption;
    }
  }
  DestroyMenu(menu);
}

// LoadMenuA returns a menu bar; the popup that can be shown is the submenu of its first item.
// Other commands may stand beside the one checked.
TEST_F(LangResourcesTest, TheSearchPopupsFirstSubmenuAddsACheat) {
  HMENU menu = LoadMenuA(module_, MAKEINTRESOURCEA(IDR_SEARCH_POPUP));
  ASSERT_NE(menu, nullptr);
  HMENU popup = GetSubMenu(menu, 0);
  ASSERT_NE(popup, nullptr);
  std::map<int, int> commands;
  CollectCommands(popup, &commands);
  EXPECT_EQ(commands[IDM_SEARCH_ADD_CHEAT], 1);
  DestroyMenu(menu);
}

// Loads the plug-in as a real library, since its exported functions are called here. The version
// is tested against a lower bound, so a higher one passes as well.
TEST(LangPluginFileTest, VersionAndExportsPassTheChecksOfOtherPlugins) {
  std::string path = EnglishPlugin();
  DWORD handle = 0;
  EXPECT_GT(GetFileVersionInfoSizeA(path.c_str(), &handle), 0u);
  HMODULE module = LoadLibraryA(path.c_str());
  ASSERT_NE(module, nullptr);
  auto version = reinterpret_cast<int(WINAPI*)()>(
      reinterpret_cast<void*>(GetProcAddress(module, "GetQlpVersion")));
  auto language = reinterpret_cast<void(WINAPI*)(char*)>(
      reinterpret_cast<void*>(GetProcAddress(module, "GetQlpLanguage")));
  auto locale = reinterpret_cast<LCID(WINAPI*)()>(
      reinterpret_cast<void*>(GetProcAddress(module, "GetQlpLocaleID")));
  ASSERT_NE(version, nullptr);
  ASSERT_NE(language, nullptr);
  ASSERT_NE(locale, nullptr);
  EXPECT_GE(version(), 149);
  EXPECT_EQ(locale(), 1033u);
  char name[256];
  // The buffer is filled with a non-zero character so that the plug-in has to write the terminator
  // itself; in a zeroed buffer a missing one would go unnoticed.
  std::memset(name, 'x', sizeof name);
  language(name);
  EXPECT_STREQ(name, "English");
  // The three function pointers lead into the module and are dead after this call.
  FreeLibrary(module);
}

// Every template must make a window; the controls are the using window's.
TEST_F(LangResourcesTest, EveryDialogTemplateCreatesAWindow) {
  // A dialog is not created when its template names an unregistered window class, so the common
  // controls are registered first.
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  // The parent is never made visible. It is there because a template with the child style cannot
  // be created without one.
  HWND parent = CreateWindowExA(0, "STATIC", "parent", WS_POPUP, 0, 0, 400, 300, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(parent, nullptr);
  for (int id : kDialogIds) {
    // A fresh object for each dialog: its address reaches the dialog procedure as the creation
    // parameter, and its hWnd must then hold the new window. The window is destroyed inside the
    // same turn, before the object goes out of scope.
    CWnd object;
    HWND dlg = CreateDialogParamA(module_, MAKEINTRESOURCEA(id), parent, CWnd::SharedDialogProc,
                                  reinterpret_cast<LPARAM>(&object));
    EXPECT_NE(dlg, nullptr) << "dialog " << id << " error " << GetLastError();
    EXPECT_EQ(object.hWnd, dlg) << "dialog " << id;
    if (dlg != nullptr) DestroyWindow(dlg);
  }
  DestroyWindow(parent);
}

// The controls each window built so far asks its template for.
struct TemplateControls {
  int dialog;
  std::vector<int> controls;
};
// Lists the fixed controls by name and adds the numbered groups afterwards. The cheat search, for
// example, ends up with 13 + 4 + 6 = 23 controls.
std::vector<TemplateControls> BuiltTemplateControls() {
  std::vector<TemplateControls> rows = {
      {IDD_CHEAT_SEARCH, {IDC_SEARCH_RESULTS, IDC_SEARCH_DECIMAL, IDC_SEARCH_HEX, IDC_SEARCH_RAM,
                          IDC_SEARCH_CART_RAM, IDC_SEARCH_START, IDC_SEARCH_UPDATE, IDC_SEARCH_UNDO,
                          IDC_SEARCH_VALUE, IDC_SEARCH_FIND_VALUE, IDC_SEARCH_POKE_ADDRESS,
                          IDC_SEARCH_POKE_VALUE, IDC_SEARCH_POKE}},
      {IDD_CHEAT_LIST, {IDC_CHEAT_CODES, IDC_CHEAT_LOAD, IDC_CHEAT_SAVE, IDC_CHEAT_TYPE_IN,
                        IDC_CHEAT_EDIT, IDC_CHEAT_ENABLE_ALL, IDC_CHEAT_DISABLE_ALL,
                        IDC_CHEAT_REMOVE_ALL, IDC_CHEAT_DELETE, IDOK, IDCANCEL}},
      {IDD_CHEAT_EDIT, {IDC_EDIT_ADDRESS, IDC_EDIT_DATA, IDC_EDIT_COMMENT, IDC_EDIT_DECIMAL,
                        IDC_EDIT_HEX, IDOK, IDCANCEL}},
      {IDD_CHEAT_INPUT, {IDC_INPUT_CODE, IDC_INPUT_COMMENT, IDOK, IDCANCEL}},
      {IDD_AVI_CONVERT, {IDC_AVI_BROWSE_ROM, IDC_AVI_BROWSE_MOVIE, IDC_AVI_BROWSE_OUTPUT,
                         IDC_AVI_ROM, IDC_AVI_MOVIE, IDC_AVI_OUTPUT, IDC_AVI_START,
                         IDC_AVI_FRAME_STEP, IDC_AVI_AUDIO_FORMAT, IDC_AVI_SOUND_FILTER,
                         IDC_AVI_VIDEO_CODEC, IDCANCEL}},
      {IDD_PALETTE_EDIT, {IDC_PALETTE_COPY, IDC_PALETTE_UNDO, IDC_PALETTE_LOAD, IDC_PALETTE_SAVE,
                          IDC_PALETTE_RESET, IDC_PALETTE_INDEX, IDOK, IDCANCEL}},
  };
  // The indexes 0 and 2 depend on the order of the list above: they are the cheat search and the
  // cheat edit dialog. Moving a row would hang these controls on the wrong template.
  for (int i = 0; i < 4; i++) rows[0].controls.push_back(IDC_SEARCH_SIZE_FIRST + i);
  for (int i = 0; i < 6; i++) rows[0].controls.push_back(IDC_SEARCH_COMPARE_FIRST + i);
  for (int i = 0; i < 4; i++) rows[2].controls.push_back(IDC_EDIT_LENGTH_FIRST + i);
  for (int i = 0; i < 4; i++) rows[2].controls.push_back(IDC_EDIT_TYPE_FIRST + i);
  // The palette row is found by its dialog number instead, and gains three runs of three controls.
  for (TemplateControls& row : rows) {
    if (row.dialog != IDD_PALETTE_EDIT) continue;
    for (int first : {IDC_PALETTE_RED, IDC_PALETTE_SPIN_FIRST, IDC_PALETTE_SLIDER_FIRST})
      for (int i = 0; i < 3; i++) row.controls.push_back(first + i);
  }
  return rows;
}

// Checks that the controls are present, not that there are no others. These dialogs are created
// without a parent, unlike in the test of all templates.
TEST_F(LangResourcesTest, TheBuiltWindowsTemplatesHoldTheirControls) {
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  for (const TemplateControls& t : BuiltTemplateControls()) {
    CWnd object;
    HWND dlg = CreateDialogParamA(module_, MAKEINTRESOURCEA(t.dialog), nullptr,
                                  CWnd::SharedDialogProc, reinterpret_cast<LPARAM>(&object));
    // Stops the test at once, since without a window every control lookup that follows would fail
    // too and bury the cause.
    ASSERT_NE(dlg, nullptr) << "dialog " << t.dialog;
    for (int id : t.controls) EXPECT_NE(GetDlgItem(dlg, id), nullptr) << t.dialog << ": " << id;
    DestroyWindow(dlg);
  }
}

}  // namespace
