// Late joiners of a running game, on the host's emulation thread: each
// takes its hand-over (WELCOME, ROM, battery and state) at its own pace
// from a queue that is sent as far as its socket takes it, so that no
// joiner ever holds up a frame; a player is waited for only once it has
// taken all of it and sent its first INPUT, and its inputs of the frames
// that went out before that are passed over. A joiner that does not keep
// to the limits is dropped alone.
#include <algorithm>

#include "netplay/game_io.h"
#include "netplay/netplay_session.h"
#include "netplay/transport.h"

namespace {

constexpr int kHandOverMessages = 4;
// Each hand-over message's send time-out, as when it was sent whole:
// WELCOME, ROM, battery, state.
constexpr uint32_t kHandOverMs[kHandOverMessages] = {kWelcomeSendMs, kRomSendMs, kBatterySendMs,
                                                     kStateSendMs};
// Send calls of a hand-over in one turn at the most (4 MiB).
constexpr int kHandOverStepsPerTurn = 256;
// Frames sent to one spectator or joiner per turn at the most.
constexpr int kFramesPerTurn = 8;

OutgoingMessage Framed(const PeerLink& link, GameMessageType type, const NetBytes& payload) {
  OutgoingMessage message;
  BuildMessage(link, type, payload, &message);
  return message;
}

// One send call on the entry's front message: -1 failure, 0 the socket took
// nothing, 1 some bytes went, 2 the message has gone whole.
int SendFrontStep(PeerEntry& entry) {
  const OutgoingMessage& front = entry.queue.front();
  const bool second = entry.secondOffset < front.second.size();
  uint32_t offset = uint32_t(second ? entry.secondOffset : entry.mainOffset);
  const uint32_t before = offset;
  const int r = SendStep(second ? entry.link.secondSocket : entry.link.mainSocket,
                         second ? front.second : front.main, &offset);
  (second ? entry.secondOffset : entry.mainOffset) = offset;
  if (r < 0) return -1;
  if (entry.secondOffset >= front.second.size() && entry.mainOffset >= front.main.size()) return 2;
  return offset != before ? 1 : 0;
}

}  // namespace

void NetplaySession::QueueHandOver(PeerEntry& entry, int index, const NetBytes& battery,
                                   const NetBytes& state) {
  static const NetBytes kNone;
  entry.queue.clear();
  entry.secondOffset = 0;
  entry.mainOffset = 0;
  entry.backlog = 0;
  entry.queue.push_back(
      Framed(entry.link, GameMessageType::WelcomeRunning, WelcomePayload(index, true)));
  entry.queue.push_back(
      Framed(entry.link, GameMessageType::Rom, entry.romDiffers ? settings.romImage : kNone));
  entry.queue.push_back(Framed(entry.link, GameMessageType::Battery, battery));
  entry.queue.push_back(Framed(entry.link, GameMessageType::State, state));
  entry.handOver = kHandOverMessages;
  entry.handOverTick = NetTick();
}

bool NetplaySession::SendWaiting(PeerEntry& entry) {
  for (int steps = 0; entry.handOver > 0; steps++) {
    const int sent = kHandOverMessages - std::min(entry.handOver, kHandOverMessages);
    if (entry.queue.empty() || DeadlinePassed(entry.handOverTick, kHandOverMs[sent])) return false;
    if (steps == kHandOverStepsPerTurn) return true;
    const int r = SendFrontStep(entry);
    if (r < 0) return false;
    if (r == 0) return true;
    if (r == 2) {
      entry.queue.pop_front();
      entry.secondOffset = 0;
      entry.mainOffset = 0;
      entry.handOver--;
      entry.handOverTick = NetTick();
    }
  }

  for (int n = 0; n < kFramesPerTurn && !entry.queue.empty(); n++) {
    OutgoingMessage& front = entry.queue.front();
    uint32_t offset = uint32_t(entry.secondOffset);
    int r = SendStep(entry.link.secondSocket, front.second, &offset);
    entry.secondOffset = offset;
    if (r < 0) return false;
    if (r == 0) return true;
    offset = uint32_t(entry.mainOffset);
    r = SendStep(entry.link.mainSocket, front.main, &offset);
    entry.mainOffset = offset;
    if (r < 0) return false;
    if (r == 0) return true;
    entry.backlog -= front.second.size() + front.main.size();
    entry.queue.pop_front();
    entry.secondOffset = 0;
    entry.mainOffset = 0;
  }
  return true;
}

void NetplaySession::CountPlayers() {
  int count = 1;
  for (size_t k = 0; k < links.size(); k++)
    count += links[k].IsOpen() || joiners[k].link.IsOpen() ? 1 : 0;
  playerCount.exchange(count);
}

void NetplaySession::DropJoiner(int index) {
  if (index < 1 || index > 3) return;
  PeerEntry& joiner = joiners[size_t(index - 1)];
  joiner.link.Close();
  joiner = PeerEntry();
  names[size_t(index)].clear();
  CountPlayers();
  UpdatePeerTable(nullptr);
}

void NetplaySession::SendHandOvers() {
  for (int i = 1; i < 4; i++) {
    PeerEntry& joiner = joiners[size_t(i - 1)];
    if (joiner.link.IsOpen() && !SendWaiting(joiner)) DropJoiner(i);
  }
  KeepSpectatorsWhere(
      [&](PeerEntry& spectator) { return spectator.handOver == 0 || SendWaiting(spectator); });
}

void NetplaySession::ServeLateJoiners() {
  SendHandOvers();
  for (int i = 1; i < 4; i++) {
    PeerEntry& joiner = joiners[size_t(i - 1)];
    if (!joiner.link.IsOpen() || joiner.handOver > 0) continue;
    const PeerLink& link = joiner.link;
    const int r = Sockets().Peek(SecondSocketPrefix(link, GameMessageType::Input) > 0
                                     ? link.secondSocket
                                     : link.mainSocket);
    if (r == kIoWouldBlock) {
      // Its first INPUT is due within the time a host waits for an INPUT.
      if (DeadlinePassed(joiner.handOverTick, kInputMs)) DropJoiner(i);
      continue;
    }
    if (r <= 0) {
      DropJoiner(i);
      continue;
    }
    // The frames queued for it go out before any it is waited for.
    if (!joiner.queue.empty()) continue;
    links[size_t(i - 1)] = joiner.link.Release();
    joiner = PeerEntry();
    receiveStates[size_t(i)].Reset();
    // The frames from its start frame to this one went out with its byte 0;
    // the inputs it sent for them are passed over.
    const int32_t missed = int32_t(uint32_t(frameNumber) - uint32_t(startFrame[size_t(i)]));
    if (missed > 0) {
      staleInputs[size_t(i)] = uint32_t(missed);
      startFrame[size_t(i)] = frameNumber;
    }
  }
}

bool NetplaySession::LateJoinersWaiting() const {
  for (const PeerEntry& joiner : joiners)
    if (joiner.link.IsOpen() && !joiner.queue.empty()) return true;
  for (const PeerEntry& spectator : spectators)
    if (spectator.handOver > 0) return true;
  return false;
}

bool NetplaySession::ReceivePlayerInput(int index, NetBytes* payload) {
  const size_t i = size_t(index);
  for (;;) {
    if (!ReceiveMessage(links[i - 1], GameMessageType::Input, payload, kInputPayloadMax, kInputMs,
                        &stopRequest))
      return false;
    if (staleInputs[i] == 0) return true;
    const uint32_t stale = uint32_t(startFrame[i]) - staleInputs[i];
    if (payload->size() <= 4 || ReadU32LE(payload->data()) != stale) return false;
    staleInputs[i]--;
  }
}

int NetplaySession::ReadPlayerInputStep(int index) {
  const size_t i = size_t(index);
  for (;;) {
    ReceiveState& state = receiveStates[i];
    const int r = ReadMessageStep(state, links[i - 1], GameMessageType::Input, kInputPayloadMax);
    if (r <= 0 || staleInputs[i] == 0) return r;
    const uint32_t stale = uint32_t(startFrame[i]) - staleInputs[i];
    if (state.payload.size() <= 4 || ReadU32LE(state.payload.data()) != stale) return -1;
    state.Reset();
    staleInputs[i]--;
  }
}
