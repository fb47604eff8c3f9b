// The netplay dialog 811 with its panes, and the standalone encryption view.
#pragma once
#include <windows.h>

#include "netplay/netplay_dialog.h"

class NES;

// Runs the dialog: 1 when a game was agreed, 2 when cancelled, 20 when the
// user asked for the older direct-link dialog. linkHost and linkTransport
// (0 TCP, 1 UDP) come from a netplay link; the menu passes null and -1.
INT_PTR ShowNetplayDialog(HWND parent, NES* machine, const char* linkHost, int linkTransport);

// The standalone view of the running game's encryption (all plaintext); it
// closes itself once the game has ended.
INT_PTR ShowEncryptionDialog(HWND parent);
