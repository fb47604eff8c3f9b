/*
 * Carries the two recent lists between the profile file and the File menu. Loading and saving
 * touch only the lists and the ini sections; the menu is built from the lists alone, so
 * UpdateRecentMenus has to run after a change for it to show. Keys count from 1, entries from 0.
 */
#include "shell/recent_list_win.h"

#include <cstdio>
#include <cstring>

#include "base/profile.h"
#include "shell/recent_list.h"

namespace {

// Larger than an entry, so that a stored value that does not fit is seen as
// such and not taken cut.
constexpr int kReadBufferSize = 1024;

void LoadList(RecentList& list, const char* section, const char* keyFormat) {
  for (int i = 1; i <= kRecentCount; i++) {
    char key[16];
    std::snprintf(key, sizeof key, keyFormat, i);
    char value[kReadBufferSize];
    // A missing, empty or too long value leaves the entry as it was; the list is not cleared
    // first.
    if (Profile::GetString(section, key, value, sizeof value)) list.Restore(i - 1, value);
  }
}

void SaveList(const RecentList& list, const char* section, const char* keyFormat) {
  for (int i = 1; i <= kRecentCount; i++) {
    const char* entry = list.Entry(i - 1);
    // Goes on past an empty entry, so later ones are still saved under their own numbers.
    if (entry[0] == '\0') continue;
    char key[16];
    std::snprintf(key, sizeof key, keyFormat, i);
    Profile::WriteString(section, key, entry);
  }
}

void UpdateSubmenu(HMENU submenu, const RecentList& list, int firstCommand, bool shorten) {
  if (submenu == nullptr) return;
  if (list.Entry(0)[0] == '\0') {
    EnableMenuItem(submenu, firstCommand, MF_BYCOMMAND | MF_GRAYED);
    return;
  }
  // Deleting by identifier leaves the submenu's other items alone. The grayed placeholder carries
  // the first identifier, so it goes too.
  for (int i = 0; i < kRecentCount; i++) DeleteMenu(submenu, firstCommand + i, MF_BYCOMMAND);
  for (int i = 0; i < kRecentCount; i++) {
    const char* entry = list.Entry(i);
    if (entry[0] == '\0') break;
    // Shortened before RecentMenuCaption doubles each "&", so the length limit counts the path's
    // own bytes.
    std::string text = shorten ? ShortenPathForMenu(std::string(entry)) : std::string(entry);
    std::string caption = RecentMenuCaption(i, text.c_str());
    InsertMenuA(submenu, i, MF_BYPOSITION | MF_STRING, firstCommand + i, caption.c_str());
  }
}

}  // namespace

void LoadRecentLists() {
  LoadList(recentFolders, kRecentPathSection, "Path%d");
  LoadList(recentFiles, kRecentFileSection, "File%d");
}

void SaveRecentLists() {
  SaveList(recentFolders, kRecentPathSection, "Path%d");
  SaveList(recentFiles, kRecentFileSection, "File%d");
}

void UpdateRecentMenus(HMENU mainMenu) {
  if (mainMenu == nullptr) return;
  HMENU fileMenu = GetSubMenu(mainMenu, MAIN_MENU_FILE_POS);
  if (fileMenu == nullptr) return;
  UpdateSubmenu(GetSubMenu(fileMenu, FILE_MENU_RECENT_FOLDERS_POS), recentFolders,
                kRecentFolderCommand, false);
  UpdateSubmenu(GetSubMenu(fileMenu, FILE_MENU_RECENT_FILES_POS), recentFiles,
                kRecentFileCommand, true);
}
