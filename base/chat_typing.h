// Set while the user types an on-screen chat line in the main window: the
// pads then read nothing, shortcut polling is off and received chat is not
// drawn over the game. The emulation thread's exit command and the end of a
// netplay game clear it; every side uses atomic exchanges.
#pragma once
#include <atomic>

extern std::atomic<int> ChatTypingFlag;
