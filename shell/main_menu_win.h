// The main menu: the language plug-in's menu with the items of the
// program's newer features, whose texts the plug-in does not have.
#pragma once
#include <windows.h>

// Menu 110 of the language plug-in with the Automatic Movies and Chat,
// Kaillera, chat window, Matterbridge and encryption items inserted behind
// their anchors. An anchor the menu lacks leaves its item out. The caller
// owns the menu; null when the plug-in has no menu 110.
HMENU LoadMainMenu();

// Inserts a plain string item right behind the first item with the anchor
// command, searching submenus depth first before each item itself. False
// when the menu has no such item.
bool InsertMenuItemAfter(HMENU menu, UINT anchor, UINT newCommand, const char* text);
