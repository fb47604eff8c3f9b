// A spectator, or a late joiner waiting to be taken in: its link and its
// own queue of outgoing messages.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "netplay/peer_link.h"

struct PeerEntry {
  PeerLink link;
  bool romDiffers = false;  // the joiner must receive the ROM image
  bool spectator = false;
  bool wantsState = false;  // its HELLO accepts a state
  std::string nickname;
  std::deque<OutgoingMessage> queue;
  // Bytes of the front message already sent on the second and main socket.
  size_t secondOffset = 0;
  size_t mainOffset = 0;
  size_t backlog = 0;  // bytes of frames queued and not sent
  // A late joiner's hand-over (WELCOME, ROM, battery, state) leads the queue:
  // the count of its messages not yet sent whole (outside the backlog and
  // the frame limits), and the tick the front one began to go out, or,
  // once all have gone, the tick the last one went.
  int handOver = 0;
  uint32_t handOverTick = 0;
};
