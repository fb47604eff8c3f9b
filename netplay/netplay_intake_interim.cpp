// Dropping a player and taking in a late joiner, as the frame exchange needs
// them until the hosting code brings its own.
#include "netplay/netplay_session.h"

bool NetplaySession::DropPlayer(int index) {
  if (!settings.allowLateJoin || StopRaised(&stopRequest) || index < 1 || index > 3) return false;
  links[index - 1].Close();
  receiveStates[index].Reset();
  names[index].clear();
  UpdatePeerTable(nullptr);
  return true;
}

void NetplaySession::TakePendingJoiner(NES*, const NetBytes&) {
  PeerEntry entry;
  if (TakePendingEntry(entry)) entry.link.Close();
}
