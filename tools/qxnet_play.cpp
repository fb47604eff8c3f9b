#include "tools/qxnet_play.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/nes.h"
#include "core/ppu.h"
#include "netplay/netplay_frame_log.h"
#include "netplay/netplay_session.h"
#include "netplay/socket_layer.h"
#include "shell/emulation_thread.h"
#include "shell/session_link.h"

namespace {

class Picture final : public FrameSink {
 public:
  uint8_t* ScreenBuffer() override { return screen_.data(); }
  uint8_t* LineAttributes() override { return attributes_.data(); }
  void Render() override {}
  void Present() override {}
  void SetInfoText(const char*) override {}
  void SetDiskLamp(bool) override {}
  void ShowMessage(const char* text) override {
    std::lock_guard<std::mutex> hold(lock_);
    last_ = text ? text : "";
  }
  int SetDialogMode(int) override { return 1; }
  bool ZapperMode() override { return false; }
  void AimZapperFromMouse(int* x, int* y) override { *x = *y = -1; }
  std::string LastMessage() {
    std::lock_guard<std::mutex> hold(lock_);
    return last_;
  }

 private:
  std::vector<uint8_t> screen_ = std::vector<uint8_t>(kScreenBytes, 0);
  std::vector<uint8_t> attributes_ = std::vector<uint8_t>(kScreenLines, 0);
  std::mutex lock_;
  std::string last_;
};

// Emulated time moves by what the thread sleeps; each sleep yields the host
// for a millisecond so that idle passes cost little.
class SteppedClock final : public HostClock {
 public:
  uint32_t Now() override { return now_; }
  void Sleep(uint32_t ms) override {
    now_ += ms;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms ? 1 : 0));
  }

 private:
  uint32_t now_ = 100000;
};

class Window final : public MainWindowPort {
 public:
  void PostFatalError(void*, const char* text) override {
    std::fprintf(stderr, "qxnet: thread error: %s\n", text ? text : "");
  }
  void PostChatLinesReady(void*, int) override {}
};

// The session as the thread sees it, with the peer's scripted hands, its
// chat, the log of every confirmed frame (written once the machine has run
// it: at the next call) and the end after the last frame.
class LoggedLink final : public SessionLink {
 public:
  LoggedLink(NetplaySession& session, NES& machine, const PlayOptions& options,
             NetplayFrameLog& log)
      : SessionLink(session), session_(session), machine_(machine), options_(options), log_(log) {}

  bool ExchangeFrame(uint8_t, NetplayFrame& out, const std::vector<uint8_t>& image,
                     NES* machine) override {
    if (!Step()) return false;
    if (!SessionLink::ExchangeFrame(Hands(), out, image, machine)) return false;
    Confirmed(out);
    return true;
  }
  bool QueueLocalInput(uint8_t) override {
    if (!Step()) return false;
    return SessionLink::QueueLocalInput(Hands());
  }
  int PollFrame(NetplayFrame& out, const std::vector<uint8_t>& image, NES* machine) override {
    if (!Step()) return -1;
    const int r = SessionLink::PollFrame(out, image, machine);
    if (r == 1) {
      Confirmed(out);
      // How many own frames the picture ran ahead of this confirmed one:
      // the frames a press of a peer takes to show here.
      log_.WriteLine("ahead " + std::to_string(session_.frameNumber - 1) + " " +
                     std::to_string(session_.UnconfirmedInputs()));
    }
    return r;
  }
  std::atomic<bool> done{false};
  std::atomic<int> logged{0};
  // The longest time between two confirmed frames, in ms.
  std::atomic<int64_t> longestWaitMs{0};

 private:
  // Logs the frame the machine has just finished; false once the game has
  // had its frames.
  bool Step() {
    const int64_t frame = log_.WriteConfirmed(machine_);
    if (frame >= 0) {
      logged.fetch_add(1);
      if (options_.frames > 0 && frame + 1 >= options_.frames) done.store(true);
    }
    if (!done.load()) return true;
    // Played: hold the game (the peers still read the last frames) until
    // the harness stops the thread.
    while (!StopRaised(&session_.stopRequest))
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return false;
  }
  void Confirmed(const NetplayFrame& out) {
    log_.Confirmed(session_.frameNumber - 1, out.padSyncWord, out.chatLines);
    const auto now = std::chrono::steady_clock::now();
    if (confirmedOnce_) {
      const int64_t ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(now - lastConfirmed_).count();
      if (ms > longestWaitMs.load()) longestWaitMs.store(ms);
    }
    confirmedOnce_ = true;
    lastConfirmed_ = now;
  }
  // The peer's hands: a pseudo-random byte per local frame, and its chat.
  uint8_t Hands() {
    auto said = options_.chat.find(localCount_);
    if (said != options_.chat.end()) session_.QueueChat(said->second);
    uint32_t x = options_.seed * 2654435761u + uint32_t(localCount_++) * 40503u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return uint8_t(x);
  }

  NetplaySession& session_;
  NES& machine_;
  const PlayOptions& options_;
  NetplayFrameLog& log_;
  int64_t localCount_ = 0;
  bool confirmedOnce_ = false;
  std::chrono::steady_clock::time_point lastConfirmed_;
};

}  // namespace

void WaitForPeersToClose(NetplaySession& session, int limitSeconds) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
  std::vector<PeerLink*> links;
  for (PeerLink& link : session.links) links.push_back(&link);
  for (PeerEntry& entry : session.spectators) links.push_back(&entry.link);
  for (PeerLink* each : links) {
    PeerLink& link = *each;
    while (link.IsOpen() && std::chrono::steady_clock::now() < limit) {
      const int r = Sockets().Peek(link.mainSocket);
      if (r == 0 || r == kIoError) break;
      uint8_t dropped[256];
      if (r == 1 && Sockets().Recv(link.mainSocket, dropped, sizeof dropped) > 0) continue;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

int PlayNetplayGame(NetplaySession& session, NES& machine, const PlayOptions& options) {
  NetplayFrameLog log;
  if (!log.Open(options.logPath, true)) {
    std::fprintf(stderr, "qxnet: cannot write %s\n", options.logPath.c_str());
    return 1;
  }
  Picture picture;
  SteppedClock clock;
  Window window;
  LoggedLink link(session, machine, options, log);
  EmulationHost host;
  host.video = &picture;
  host.clock = options.realTime ? nullptr : &clock;
  host.window = &window;
  host.link = &link;
  EmulationThread thread(host);

  // The thread is started before the game, which begins between two of
  // its passes.
  std::string reason;
  if (thread.Start(nullptr, &machine) != 1) {
    reason = "the emulation thread did not start";
  } else {
    thread.Pause();
    if (!session.StartGame(&machine)) reason = "the game did not start";
    else thread.SendCode(kEmuNetplayStarted);
    log.Start(session.ownIndex.load(), session.frameNumber);
    thread.Resume();
  }

  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(options.limitSeconds);
  while (reason.empty()) {
    if (link.done.load()) break;
    if (session.netplayState.load() == kNetplayNone) {
      // The game ends before the thread's pass shows why: the pause waits
      // for that pass, so the message read is the last one.
      thread.Pause();
      reason = picture.LastMessage();
      break;
    }
    if (std::chrono::steady_clock::now() > limit) {
      reason = "limit reached";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const bool played = reason.empty();
  // The others may still be reading the last frames.
  if (played && options.lingerForPeers) WaitForPeersToClose(session, options.limitSeconds);
  else if (played) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  thread.Stop();
  session.Stop();
  if (played) reason = "frames " + std::to_string(options.frames);
  log.End(reason);
  std::printf("longest-wait: %d ms\n", int(link.longestWaitMs.load()));
  std::fflush(stdout);
  return played ? 0 : 1;
}
