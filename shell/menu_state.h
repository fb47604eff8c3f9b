// What the menus show: just before a drop-down menu opens, every item is
// enabled or grayed and ticked from the program's state, and the state slot
// items carry the time of their file; after the menu is built every item
// with a bound key shows the key. The rules are portable; the main window
// applies them in shell/menu_commands_win.cpp.
#pragma once
#include <cstdint>
#include <string>

// The program's state as the menu rules read it.
struct MenuContext {
  bool thread = false;  // an emulation thread exists
  bool game = false;    // a machine is loaded
  bool net = false;     // NetSocket::IsNetplayActive
  bool fullScreen = false;
  int netplayState = 0;  // 0 none, 1 own netplay game, 2 Kaillera
  bool spectator = false;
  bool linkWindow = false;  // the direct link's socket layer has a window
  bool kailleraRunning = false;
  bool canTypeChat = false;
  bool chatRouteActive = false;
  // Of the loaded machine.
  bool moviePlays = false;
  bool movieRecords = false;
  bool automaticMovie = false;  // the running movie is an automatic one
  bool nsf = false;
  bool diskImage = false;  // board 20
  int diskSides = 0;
  bool tapeRuns = false;  // plays or records
  int expansionType = 0;
  int turboFileBank = 0;
  // Of the window.
  bool waveRecording = false;
  int stateSlot = 0;
};

struct MenuItemState {
  bool setEnabled = false;  // false: the item's enabled state is left alone
  bool enabled = false;
  bool setChecked = false;  // false: the tick is left alone
  bool checked = false;
};

// The state of one item. Items of features that are not built yet are
// grayed whatever the rules say; identifiers the rules do not know are left
// alone.
MenuItemState MenuItemStateFor(int identifier, const MenuContext& context);

// True for the state slot items (current slot, load, save), whose caption
// carries the time of the slot's file.
bool IsStateSlotItem(int identifier);

// The state slot of an item's file (0-9).
int StateSlotOfItem(int identifier);

// A slot file's last-write time in local time, when it could be opened.
struct SlotFileTime {
  bool exists = false;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The caption of a state slot item: the current caption up to its first
// blank or tab; while a game runs, a blank and the file's time or
// " not exist"; a tab and the key text when the item's key is bound. Empty
// when the caption has no first word (the item is then left alone).
std::string SlotItemCaption(const std::string& caption, bool gameRuns, const SlotFileTime& file,
                            uint16_t binding);

// A caption with its key text: the caption, a tab and the key's text; the
// caption alone for binding 0.
std::string CaptionWithKey(const std::string& caption, uint16_t binding);
