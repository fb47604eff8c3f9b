#include "shell/session_link.h"

#include "netplay/net_socket.h"
#include "netplay/netplay_session.h"
#include "core/nes.h"
#include "core/rom.h"
#include "shell/menu_commands.h"

int SessionLink::NetplayState() { return session_.netplayState.load(); }

bool SessionLink::IsLinkBusy() {
  return directLink_ ? directLink_->IsNetplayActive() : session_.netplayState.load() != 0;
}

bool SessionLink::HandshakeCompleted() { return session_.workerResult.load() == 1; }
void SessionLink::RaiseStopRequest() {
  session_.RaiseStopRequest();
  if (directLink_) directLink_->stopRequest.store(1);
}

// The game's own link only: one opened since its end stays open.
void SessionLink::CloseDirectLink() {
  if (directLink_) directLink_->CloseGameLink();
  EndDirectLinkLog();
}

void SessionLink::PushDisplayLine(const char* text) { session_.PushDisplayLine(text ? text : ""); }
void SessionLink::ClearDisplay() { session_.ClearDisplay(); }
void SessionLink::TakeFrameChat(std::vector<std::string>& lines) { session_.TakeFrameChat(lines); }

NetplayFrameLog* SessionLink::GameFrameLog() {
  if (frameLogPath_.empty()) return nullptr;
  if (!frameLogTried_) {
    frameLogTried_ = true;
    // A direct-link game ended by the main window still holds the file.
    EndDirectLinkLog();
    // A log that cannot be made leaves the game as it is.
    if (frameLog_.Open(frameLogPath_, false))
      frameLog_.Start(session_.ownIndex.load(), session_.frameNumber);
    kailleraFrames_ = 0;
  }
  return frameLog_.IsOpen() ? &frameLog_ : nullptr;
}

// A confirmed frame is logged at the next call, once the machine has run it.
// The session numbers only its own game's frames: a Kaillera game's are
// counted here.
bool SessionLink::ExchangeFrame(uint8_t input, NetplayFrame& out,
                                const std::vector<uint8_t>& image, NES* machine) {
  NetplayFrameLog* log = GameFrameLog();
  if (log && machine) log->WriteConfirmed(*machine);
  const bool kaillera = log && session_.netplayState.load() == kNetplayKailleraGame;
  if (!session_.ExchangeFrame(input, out, image, machine)) return false;
  if (log)
    log->Confirmed(kaillera ? kailleraFrames_++ : session_.frameNumber - 1, out.padSyncWord,
                   out.chatLines);
  return true;
}

bool SessionLink::QueueLocalInput(uint8_t input) { return session_.QueueLocalInput(input); }

int SessionLink::PollFrame(NetplayFrame& out, const std::vector<uint8_t>& image, NES* machine) {
  NetplayFrameLog* log = GameFrameLog();
  if (log && machine) log->WriteConfirmed(*machine);
  const int r = session_.PollFrame(out, image, machine);
  if (log && r == 1) log->Confirmed(session_.frameNumber - 1, out.padSyncWord, out.chatLines);
  return r;
}

uint32_t SessionLink::PredictInput(uint32_t word, int k) { return session_.PredictInput(word, k); }
int SessionLink::UnconfirmedInputs() { return session_.UnconfirmedInputs(); }
int SessionLink::OwnIndex() { return session_.ownIndex.load(); }
bool SessionLink::BackBuffer() { return session_.settings.backBuffer; }

int SessionLink::OwnDelay() {
  const int own = session_.ownIndex.load();
  return own >= 0 && own < kSpectatorIndex ? session_.settings.playerDelays[size_t(own)] : 0;
}

bool SessionLink::StateTransferAllowed() { return session_.settings.allowStateTransfer; }
int SessionLink::Players() { return session_.settings.players; }
void SessionLink::EndGame() {
  session_.Stop();
  EndFrameLog();
}

// A game stopped by the main window (Kaillera's end) never reached EndGame.
void SessionLink::GameStarted() { EndFrameLog(); }

// Nor did one whose program was closed during the game.
SessionLink::~SessionLink() { EndFrameLog(); }

void SessionLink::EndFrameLog() {
  if (frameLog_.IsOpen()) frameLog_.End(directLinkLog_ ? "link closed" : "netplay ended");
  frameLogTried_ = false;
  directLinkLog_ = false;
}

void SessionLink::EndDirectLinkLog() {
  if (!directLinkLog_) return;
  directLinkLog_ = false;
  frameLog_.End("link closed");
}

int SessionLink::DirectLinkSynchronize() {
  if (!directLink_) return -1;
  EndFrameLog();
  directLinkFrame_ = 0;
  if (!frameLogPath_.empty() && frameLog_.Open(frameLogPath_, false)) {
    frameLog_.Start(directLink_->IsHost() ? 0 : 1, 0);
    directLinkLog_ = true;
  }
  return directLink_->Synchronize();
}

// As in an own game: the pair is logged at the next exchange, once the
// machine has run the frame it decided.
int SessionLink::DirectLinkExchange(uint8_t local[8], uint8_t peer[8], NES* machine) {
  if (!directLink_) return -1;
  if (directLinkLog_ && machine) frameLog_.WriteConfirmed(*machine);
  const int r = directLink_->ExchangeInput(local, peer);
  if (r < 0) return r;
  if (directLinkLog_)
    frameLog_.Confirmed(directLinkFrame_, MergeDirectLinkPads(directLink_->IsHost(), local, peer),
                        {});
  directLinkFrame_++;
  return r;
}

bool SessionLink::DirectLinkReceive() { return directLink_ && directLink_->Receive() != 0; }
int SessionLink::DirectLinkSyncState() { return directLink_ ? directLink_->GetSyncState() : 0; }
bool SessionLink::DirectLinkHost() { return directLink_ && directLink_->IsHost(); }

std::string SessionLink::NetStateFile(NES& machine) {
  if (machine.rom == nullptr) return std::string();
  return ::NetStateFile(machine.rom->folder, machine.rom->baseName);
}

