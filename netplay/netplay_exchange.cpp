// The frame exchange: lockstep (ExchangeFrame, one blocking call per frame)
// and Back Buffer (QueueLocalInput, PollFrame, PredictInput, never
// blocking). The host merges one INPUT per player and frame into the pad
// word and sends the FRAME to every player and spectator; players and
// spectators run exactly the frames the host sends. Everything here runs on
// the emulation thread; only the chat queues, the pending joiner and the
// peer table take the lock.
#include <utility>

#include "netplay/game_io.h"
#include "netplay/netplay_session.h"

namespace {

// A FRAME whose header says more than this is still arriving after the
// short silence limit (a state image travels with it).
constexpr uint32_t kLargeFrameBytes = 900;
// A Back Buffer player gives up on a host that sends no FRAME for this long.
constexpr uint32_t kBackBufferSilenceMs = 4000;
// The host drops a silent Back Buffer player well inside that limit: the
// others get no FRAME while it waits, and would give up on the host just as
// it dropped the silent one.
constexpr uint32_t kBackBufferDropMs = 3000;
// Local inputs a Back Buffer peer may queue ahead of the confirmed frame.
constexpr uint32_t kMaxQueuedAhead = 8;

uint8_t InputByte(const NetBytes& payload) { return payload[4]; }

std::string InputChat(const NetBytes& payload) {
  return SanitizeText(payload.data() + 5, payload.size() - 5, kInputChatMax);
}

// An INPUT for `frame`: more than the frame number, and the right number.
bool InputForFrame(const NetBytes& payload, uint32_t frame) {
  return payload.size() > 4 && ReadU32LE(payload.data()) == frame;
}

}  // namespace

bool NetplaySession::SendInput(uint32_t frame, uint8_t input, const std::string& chat) {
  return SendFramedMessage(links[0], GameMessageType::Input, BuildInput(frame, input, chat),
                           kInputMs, &stopRequest);
}

bool NetplaySession::ParseFrame(const NetBytes& payload, NetplayFrame& out) {
  FrameMessage frame;
  if (!::ParseFrame(payload, frameNumber, settings.allowStateTransfer, &frame))
    return false;
  // The record comes empty; the wire's limit of four lines holds for it.
  if (out.chatLines.size() + frame.chat.size() > kFrameChatEntries) return false;
  out.padSyncWord = frame.padWord;
  out.stateImage = std::move(frame.stateImage);
  for (std::string& line : frame.chat) out.chatLines.push_back(std::move(line));
  frameNumber += 1;
  return true;
}

void NetplaySession::AddFrameChatLine(NetplayFrame& out, int index, const std::string& text) {
  if (text.empty()) return;
  out.chatLines.push_back(names[index] + ": " + text);
  if (FrameChatBridge* bridge = chatBridge.load())
    bridge->QueueOutgoing(kBridgeNetplayMode, names[index], text, index != 0);
}

bool NetplaySession::SendQueued(PeerEntry& entry, const NetBytes& payload) {
  // A late joiner's hand-over is not counted: only the frames that wait.
  if (entry.queue.size() - size_t(entry.handOver) >= kSpectatorQueueMessages ||
      entry.backlog >= kSpectatorQueueBytes)
    return false;
  OutgoingMessage message;
  BuildMessage(entry.link, GameMessageType::Frame, payload, &message);
  entry.backlog += message.second.size() + message.main.size();
  entry.queue.push_back(std::move(message));
  return SendWaiting(entry);
}

bool NetplaySession::BroadcastFrame(NetplayFrame& out, const NetBytes& image) {
  // One relayed bridge line per frame at the most, and only into room.
  if (out.chatLines.size() < kFrameChatEntries) {
    std::string line;
    FrameChatBridge* bridge = chatBridge.load();
    if (bridge && bridge->PopIncoming(kBridgeNetplayMode, &line)) out.chatLines.push_back(line);
  }
  out.stateImage = image;
  const NetBytes payload = BuildFrame(frameNumber, out.padSyncWord, image, out.chatLines);
  frameNumber += 1;

  const uint32_t timeout = image.empty() ? kFrameSendMs : kFrameWithStateSendMs;
  for (int i = 1; i < settings.players && i < 4; i++) {
    if (!links[i - 1].IsOpen()) continue;
    if (!SendFramedMessage(links[i - 1], GameMessageType::Frame, payload, timeout, &stopRequest) &&
        !DropPlayer(i))
      return false;
  }

  // A late joiner still taking its hand-over gets its frames as a spectator
  // does; one that cannot keep up is dropped alone.
  for (int i = 1; i < 4; i++)
    if (joiners[size_t(i - 1)].link.IsOpen() && !SendQueued(joiners[size_t(i - 1)], payload))
      DropJoiner(i);

  // A spectator that cannot keep up is dropped without a word.
  KeepSpectatorsWhere([&](PeerEntry& spectator) { return SendQueued(spectator, payload); });
  return true;
}

bool NetplaySession::ExchangeFrame(uint8_t input, NetplayFrame& out, const NetBytes& image,
                                   NES* machine) {
  if (StopRaised(&stopRequest)) return false;
  // A Kaillera game's frames travel through the client library.
  if (netplayState.load() == kNetplayKailleraGame) return KailleraExchangeFrame(input, out, image);

  const std::string chat = TakeOutgoingChat();
  const int own = ownIndex.load();
  if (own != 0) {
    if (own != kSpectatorIndex &&
        !SendInput(frameNumber + settings.playerDelays[own], input, chat))
      return false;
    NetBytes payload;
    if (!ReceiveMessage(links[0], GameMessageType::Frame, &payload, kFramePayloadMax,
                        kFrameReceiveMs, &stopRequest))
      return false;
    return ParseFrame(payload, out);
  }

  if (AcceptThreadRuns()) {
    TakePendingJoiner(machine, image);
    ServeLateJoiners();
  }
  const uint32_t delay = settings.playerDelays[0];
  inputRing[(frameNumber + delay) % kInputRingSize] = input;
  out.padSyncWord = frameNumber < delay ? 0 : inputRing[frameNumber % kInputRingSize];
  AddFrameChatLine(out, 0, chat);

  for (int i = 1; i < settings.players && i < 4; i++) {
    // A player that joined late is not waited for before its first frame.
    if (!links[i - 1].IsOpen() || FrameBefore(frameNumber, startFrame[i])) continue;
    NetBytes payload;
    if (ReceivePlayerInput(i, &payload) && InputForFrame(payload, frameNumber)) {
      out.padSyncWord |= uint32_t(InputByte(payload)) << (8 * i);
      AddFrameChatLine(out, i, InputChat(payload));
    } else if (!DropPlayer(i)) {
      return false;
    }
  }
  return BroadcastFrame(out, image);
}

bool NetplaySession::QueueLocalInput(uint8_t input) {
  if (StopRaised(&stopRequest)) return false;
  if (queuedFrames - frameNumber > kMaxQueuedAhead - 1) return true;
  if (queuedFrames == frameNumber) progressTick = NetTick();

  const int own = ownIndex.load();
  // A spectator has no input to queue (and no delay entry).
  if (own < 0 || own >= kSpectatorIndex) return false;
  const uint32_t delay = settings.playerDelays[own];
  std::string chat = TakeOutgoingChat();
  if (own != 0) {
    if (!SendInput(queuedFrames + delay, input, chat)) return false;
  } else {
    chatSlots[queuedFrames % 8] = std::move(chat);
  }
  inputRing[(queuedFrames + delay) % kInputRingSize] = input;
  queuedFrames += 1;
  return true;
}

int NetplaySession::PollFrame(NetplayFrame& out, const NetBytes& image, NES* machine) {
  if (StopRaised(&stopRequest)) return -1;
  if (queuedFrames == frameNumber) return 0;
  const uint32_t silence = NetTick() - progressTick;

  if (ownIndex.load() != 0) {
    ReceiveState& state = receiveStates[0];
    const int r = ReadMessageStep(state, links[0], GameMessageType::Frame, kFramePayloadMax);
    if (r > 0) {
      if (!ParseFrame(state.payload, out)) return -1;
      state.Reset();
      progressTick = NetTick();
      return 1;
    }
    if (r < 0) return -1;
    const bool large = state.headerCount == kFrameHeaderSize &&
                       ReadU32LE(state.header + 1) > kLargeFrameBytes;
    return silence < (large ? kFrameReceiveMs : kBackBufferSilenceMs) ? 0 : -1;
  }

  if (!intakeDone) {
    if (AcceptThreadRuns()) {
      TakePendingJoiner(machine, image);
      ServeLateJoiners();
    }
    intakeDone = 1;
  }

  bool missing = false;
  for (int i = 1; i < settings.players && i < 4; i++) {
    if (inputReceived[i - 1] || !links[i - 1].IsOpen() || FrameBefore(frameNumber, startFrame[i]))
      continue;
    const int r = ReadPlayerInputStep(i);
    if (r > 0 && InputForFrame(receiveStates[i].payload, frameNumber)) {
      inputReceived[i - 1] = 1;
    } else if (r != 0 || silence >= kBackBufferDropMs) {
      if (!DropPlayer(i)) return -1;
    } else {
      missing = true;
    }
  }
  if (missing) return 0;

  out.padSyncWord =
      FrameBefore(frameNumber, firstLocalFrame) ? 0 : inputRing[frameNumber % kInputRingSize];
  AddFrameChatLine(out, 0, chatSlots[frameNumber % 8]);
  chatSlots[frameNumber % 8].clear();
  for (int i = 1; i < settings.players && i < 4; i++) {
    if (!inputReceived[i - 1]) continue;
    const NetBytes& payload = receiveStates[i].payload;
    out.padSyncWord |= uint32_t(InputByte(payload)) << (8 * i);
    AddFrameChatLine(out, i, InputChat(payload));
    receiveStates[i].Reset();
    inputReceived[i - 1] = 0;
  }

  intakeDone = 0;
  if (!BroadcastFrame(out, image)) return -1;
  progressTick = NetTick();
  return 1;
}

uint32_t NetplaySession::PredictInput(uint32_t word, int k) const {
  const int own = ownIndex.load();
  if (own < 0 || own > 3) return word;
  const uint32_t f = frameNumber + uint32_t(k);
  const uint32_t byte = FrameBefore(f, firstLocalFrame) ? 0 : inputRing[f % kInputRingSize];
  const int shift = 8 * own;
  return (word & ~(0xFFu << shift)) | (byte << shift);
}
