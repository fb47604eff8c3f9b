/*
 * Builds the main menu by loading the plug-in's menu resource and applying a table of insertions,
 * each a fresh recursive search from the top, so a row can anchor on an item that an earlier row
 * added.
 */
#include "shell/main_menu_win.h"

#include "base/messages_win.h"
#include "lang/resource_ids.h"

namespace {

struct InsertedItem {
  UINT anchor;
  UINT command;
  const char* text;
};

// In this order: the last two both go right behind the chat window item, so
// the menu shows chat window, Matterbridge, encryption.
const InsertedItem kInsertedItems[] = {
    {IDM_CFG_MOVIE, IDM_AUTO_MOVIE_CHAT, "Automatic Movies and Chat(&A)..."},
    {IDM_NETPLAY_START, IDM_KAILLERA, "Kaillera(&K)..."},
    {IDM_NETPLAY_CHAT, IDM_CHAT_WINDOW, "Netplay Chat Window(&W)..."},
    {IDM_CHAT_WINDOW, IDM_NETPLAY_ENCRYPTION, "Netplay Encryption..."},
    {IDM_CHAT_WINDOW, IDM_MATTERBRIDGE, "Matterbridge Settings..."},
};

}  // namespace

bool InsertMenuItemAfter(HMENU menu, UINT anchor, UINT newCommand, const char* text) {
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; i++) {
    HMENU sub = GetSubMenu(menu, i);
    if (sub != nullptr && InsertMenuItemAfter(sub, anchor, newCommand, text)) return true;
    // GetMenuItemID gives -1 for an item that opens a submenu, so only plain items match a
    // command.
    if (GetMenuItemID(menu, i) == anchor) {
      // An anchor in last place works too: at index 3 of 4, position 4 appends.
      return InsertMenuA(menu, i + 1, MF_BYPOSITION | MF_STRING, newCommand, text) != 0;
    }
  }
  return false;
}

HMENU LoadMainMenu() {
  HMENU menu = LoadMenuA(PluginModule, MAKEINTRESOURCEA(IDR_MAIN_MENU));
  if (menu == nullptr) return nullptr;
  // The chat window row must run before the two rows anchored on its command.
  for (const InsertedItem& item : kInsertedItems)
    InsertMenuItemAfter(menu, item.anchor, item.command, item.text);
  return menu;
}
