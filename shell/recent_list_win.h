// The recent lists' menu side.
#pragma once
#include <windows.h>

// Rebuilds the recent-folder and recent-file submenus of the main menu (the
// File menu's submenus 12 and 13): numbered entries, or the grayed
// placeholder while a list is empty.
void UpdateRecentMenus(HMENU mainMenu);
