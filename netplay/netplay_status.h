// What the rest of the program asks about netplay, answered by the program's
// session and direct link, and those two process-wide objects.
#pragma once
#include "netplay/net_socket.h"
#include "netplay/netplay_session.h"

// The direct link and the program's one start of the sockets layer.
extern NetSocket netSocket;

// 0 no netplay game, 1 an own netplay game, 2 a Kaillera game.
int CurrentNetplayState();
// The local side watches a netplay game as a spectator.
bool IsNetplaySpectator();
// The Kaillera client is running.
bool IsKailleraRunning();
