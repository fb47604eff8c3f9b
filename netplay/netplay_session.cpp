/*
 * Carries a session from the dialog's settings to a running game and back to a blank state.
 * StartWorker stops whatever ran before, copies the settings and runs Host or Join on a thread;
 * PollWorker joins that thread once it has ended and gives its result. StartGame then loads
 * battery, options and state into the machine and starts the accept thread if there is a listening
 * socket. Stop joins both threads before it touches the links, tunnels and counters they use, so a
 * new start finds everything reset.
 */
#include "netplay/netplay_session.h"

#include <new>
#include <utility>

#include "base/chat_typing.h"
#include "core/nes.h"
#include "netplay/state_image.h"

namespace {

constexpr char kWorkerStartFailedText[] = "Could not start the network worker.";
constexpr char kWorkerDefaultText[] =
    "The peer disconnected, timed out, or uses an incompatible protocol.";
constexpr char kOutOfMemoryText[] = "Could not allocate netplay data.";

// The highest value of each option byte: render method, IRQ type, frame
// IRQ, PAL and the fifth byte.
constexpr uint8_t kOptionByteMax[5] = {4, 4, 1, 1, 1};

// The bytes are unsigned, so only the upper bound is tested: 4, 4, 1, 1, 1 passes and 5, 0, 0, 0,
// 0 fails.
bool OptionBytesInRange(const std::array<uint8_t, 5>& bytes) {
  for (int i = 0; i < 5; i++)
    if (bytes[i] > kOptionByteMax[i]) return false;
  return true;
}

}  // namespace

NetplaySession::NetplaySession() {
  for (auto& ping : pings) ping.store(-1);
  spectators.reserve(kSpectatorsMax);
}

NetplaySession::~NetplaySession() { Stop(); }

void NetplaySession::SetChatNotice(ChatNotice notice, void* window) {
  // The window is stored before the notice, so a thread that sees the first notice also finds its
  // window.
  chatWindow_.store(window);
  chatNotice_.store(notice);
}

void NetplaySession::NotifyChatLines(int wParam) {
  ChatNotice notice = chatNotice_.load();
  if (notice) notice(chatWindow_.load(), wParam);
}

bool NetplaySession::StartWorker(const NetplaySettings& newSettings) {
  Stop();
  settings = newSettings;
  if (settings.maxPlayers < 2 || settings.maxPlayers > 4) settings.maxPlayers = 4;
  errorText.clear();
  certificateLoadFailed = 0;

  const bool host = settings.isHost;
  perPlayerDelayWord.exchange(settings.perPlayerDelay ? 1 : 0);
  SetOwnDelay(settings.inputDelay);
  assignedIndex.exchange(host ? 0 : -1);
  playerCount.exchange(host ? 1 : 0);
  pings[0].exchange(host ? 0 : -1);
  for (int i = 1; i < 4; i++) pings[i].exchange(-1);

  if (!worker_.Start(&NetplaySession::RunWorker, this)) {
    errorText = kWorkerStartFailedText;
    return false;
  }
  return true;
}

void NetplaySession::RunWorker(void* self) {
  auto& session = *static_cast<NetplaySession*>(self);
  // Set before the handshake, so that Host or Join can replace it with a more exact text.
  session.errorText = kWorkerDefaultText;
  bool ok = false;
  try {
    ok = session.settings.isHost ? session.Host() : session.Join();
  } catch (const std::bad_alloc&) {
    session.errorText = kOutOfMemoryText;
    ok = false;
  }
  // Stored last and never as 0, since a 0 from PollWorker means that there is no result yet.
  session.workerResult.exchange(ok ? 1 : -1);
}

void NetplaySession::RunAccept(void* self) { static_cast<NetplaySession*>(self)->AcceptThread(); }

int NetplaySession::PollWorker() {
  if (worker_.Exists()) {
    if (!worker_.Ended()) return 0;
    worker_.Join();
  }
  return workerResult.load();
}

void NetplaySession::SetOwnDelay(int delay) {
  // The cast turns a negative delay into a huge value (-1 becomes 4294967295), so one comparison
  // covers both ends.
  const bool valid = static_cast<unsigned>(delay) <= kMaxDelay;
  ownDelay.exchange(valid ? delay : -1);
}

bool NetplaySession::StartGame(NES* machine) {
  const int own = ownIndex.load();
  if (machine == nullptr || machine->IsCheatActive() || !OptionBytesInRange(settings.optionBytes))
    return false;
  if (own < 0 || own > kSpectatorIndex) return false;
  // A guest's or spectator's state image is checked here, before anything on the machine has been
  // changed.
  if (own != 0 && !settings.stateImage.empty() &&
      !ValidateStateImage(*machine, settings.stateImage))
    return false;

  // Guests never write the battery file.
  machine->noBatterySave = own != 0 ? 1 : 0;
  machine->SetNetplayMode(1, settings.players);
  if (!LoadBatteryImage(*machine, settings.batteryImage)) {
    machine->noBatterySave = 0;
    machine->SetNetplayMode(0, 2);
    return false;
  }

  // A reset after the restore would wipe the state, so it comes before the options, the second
  // battery load and the state.
  machine->ExecuteCommand(kCmdHardReset);
  machine->renderMethod = settings.optionBytes[0];
  machine->irqType = settings.optionBytes[1];
  machine->frameIrq = settings.optionBytes[2];
  machine->SetPalMode(settings.optionBytes[3]);

  // The reset reloaded the board's own battery file.
  if (!LoadBatteryImage(*machine, settings.batteryImage) ||
      (!settings.stateImage.empty() && !RestoreTransferredState(*machine, settings.stateImage))) {
    machine->SetNetplayMode(0, 2);
    return false;
  }

  // Late joiners may still need the ROM image.
  if (!(own == 0 && settings.allowLateJoin)) std::vector<uint8_t>().swap(settings.romImage);
  // Swapping with an empty vector releases the memory, which clear() need not do.
  std::vector<uint8_t>().swap(settings.batteryImage);
  std::vector<uint8_t>().swap(settings.stateImage);

  queuedFrames = frameNumber;
  // A spectator's index 4 lies beyond the four delays. For a player starting at frame 100 with a
  // delay of 3 this gives 103.
  if (own != kSpectatorIndex) firstLocalFrame = frameNumber + settings.playerDelays[own];

  if (listeningSocket != kNoSocket && !accept_.Start(&NetplaySession::RunAccept, this))
    return false;
  netplayState.exchange(kailleraMachine != nullptr ? kNetplayKailleraGame : kNetplayOwnGame);
  return true;
}

void NetplaySession::Stop() {
  const int oldState = netplayState.exchange(kNetplayNone);
  // Raised before the joins so that blocking network steps return, and lowered near the end, once
  // neither thread is left to miss it.
  stopRequest.exchange(1);
  ChatTypingFlag.exchange(0);

  worker_.Join();
  accept_.Join();

  if (listeningSocket != kNoSocket) Sockets().Close(listeningSocket);
  listeningSocket = kNoSocket;

  {
    PeerEntry pending;
    {
      // Only the swap happens under the lock; the link is closed after its release.
      std::lock_guard<std::mutex> hold(lock_);
      std::swap(pending, pendingJoiner_);
      hasPendingJoiner_ = false;
    }
    pending.link.Close();
  }
  for (PeerEntry& spectator : spectators) spectator.link.Close();
  spectators.clear();
  for (PeerEntry& joiner : joiners) {
    joiner.link.Close();
    joiner = PeerEntry();
  }
  staleInputs.fill(0);
  spectatorCount.exchange(0);

  if (oldState == kNetplayKailleraGame && kaillera.kailleraEndGame) kaillera.kailleraEndGame();

  // The links close before the tunnels they may run through.
  for (PeerLink& link : links) link.Close();

  hostTunnel.reset();
  clientTunnels.clear();

  ownFingerprint.clear();
  peerFingerprint.clear();
  hostKeyQuestion = 0;
  levelAgreed = 0;

  for (ReceiveState& state : receiveStates) state.Reset();
  frameNumber = 0;
  queuedFrames = 0;
  firstLocalFrame = 0;
  intakeDone = 0;
  inputReceived.fill(0);
  for (std::string& slot : chatSlots) slot.clear();
  inputRing.fill(0);

  {
    std::lock_guard<std::mutex> hold(lock_);
    outgoingChat_.clear();
    frameChat_.clear();
    displayLines_.clear();
    peerTable_.clear();
    displayCleared_ = false;
  }

  stopRequest.exchange(0);
  kailleraGameEnded.exchange(0);
  workerResult.exchange(0);
  startFlag.exchange(0);
}

bool NetplaySession::PlacePendingJoiner(PeerEntry& entry) {
  std::lock_guard<std::mutex> hold(lock_);
  if (hasPendingJoiner_) return false;
  pendingJoiner_ = std::move(entry);
  // Leaves the caller a fresh entry instead of a moved-from one.
  entry = PeerEntry();
  hasPendingJoiner_ = true;
  return true;
}

bool NetplaySession::TakePendingEntry(PeerEntry& out) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!hasPendingJoiner_) return false;
  out = std::move(pendingJoiner_);
  pendingJoiner_ = PeerEntry();
  hasPendingJoiner_ = false;
  return true;
}

