#include "netplay/netplay_status.h"

// Built in this order and destroyed in the reverse one: the direct link's
// end (closing the link stops a running session, then ends the sockets
// layer) runs while the session still exists.
NetplaySession netplaySession;
NetSocket netSocket(netplaySession);

int CurrentNetplayState() { return netplaySession.netplayState.load(); }

bool IsNetplaySpectator() {
  return netplaySession.netplayState.load() != kNetplayNone &&
         netplaySession.ownIndex.load() == kSpectatorIndex;
}

// The client library is loaded only while its server dialog runs.
bool IsKailleraRunning() { return netplaySession.kaillera.module != nullptr; }
