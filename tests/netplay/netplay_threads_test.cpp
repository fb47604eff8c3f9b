// The session's threads over real loopback links: handshakes started and
// stopped, a late joiner handed from the accept thread to the emulation
// thread, and the chat queues used by several threads at once. Built also
// under ThreadSanitizer (build/tsan), which fails these tests on any race;
// no test waits for a time to pass: every wait ends on an event, a socket
// or the stop request.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/config.h"
#include "base/thread_sync.h"
#include "core/nes.h"
#include "netplay/net_socket.h"
#include "netplay/netplay_session.h"
#include "netplay/transport.h"
#include "tests/core/test_images.h"
#include "tests/netplay/netplay_game.h"

namespace {

using qxtest::SocketsStarted;
const auto* const kSockets = ::testing::AddGlobalTestEnvironment(new SocketsStarted);

constexpr uint32_t kForever = 0xFFFFFFFFu;

SocketHandle Listen() {
  SocketHandle s = Sockets().OpenTcp();
  if (s == kNoSocket) return s;
  if (!SetNonBlockingNoDelay(s) || !Sockets().BindListen(s, LoopbackIpv4(), 0, 3)) {
    Sockets().Close(s);
    return kNoSocket;
  }
  return s;
}

SocketHandle Connect(uint16_t port) {
  NetAddress to;
  to.ipv4 = LoopbackIpv4();
  to.port = port;
  return ConnectTcp(to, kForever, nullptr);
}

// A handshake of the test's: the host listens on loopback and waits for one
// joiner; the joiner connects and waits for one byte from the host. Both
// wait without limit, so only the stop request or the peer ends the wait.
class LoopbackSession : public NetplaySession {
 public:
  ~LoopbackSession() override { Stop(); }

  bool Host() override {
    SocketHandle listener = Listen();
    if (listener == kNoSocket) return false;
    port.store(Sockets().LocalPort(listener));
    bool ok = WaitSocketReady(listener, false, NetTick(), kForever, &stopRequest);
    if (ok) {
      links[0].mainSocket = Sockets().Accept(listener);
      ok = links[0].IsOpen() && SetNonBlockingNoDelay(links[0].mainSocket);
    }
    if (!ok) sawStop.store(stopRequest.load() != 0);
    Sockets().Close(listener);
    if (ok) {
      const uint8_t hello = 0x51;
      ok = SendAll(links[0].mainSocket, &hello, 1, NetTick(), kForever, &stopRequest);
      UpdatePeerTable(nullptr);
    }
    return ok;
  }

  bool Join() override {
    while (port.load() == 0) {
      if (stopRequest.load()) return false;
      std::this_thread::yield();
    }
    links[0].mainSocket = Connect(port.load());
    if (!links[0].IsOpen()) return false;
    uint8_t hello = 0;
    const bool ok = TransferAll(&links[0].mainSocket, &hello, 1, false, NetTick(), kForever,
                                &stopRequest) &&
                    hello == 0x51;
    if (!ok) sawStop.store(stopRequest.load() != 0);
    if (ok) UpdatePeerTable(nullptr);
    return ok;
  }

  // The late-join loop: every admitted connection goes to the pending slot;
  // one that finds the slot taken is closed.
  void AcceptThread() override {
    while (stopRequest.load() == 0) {
      if (!WaitSocketReady(listeningSocket, false, NetTick(), kForever, &stopRequest)) break;
      PeerEntry entry;
      entry.link.mainSocket = Sockets().Accept(listeningSocket);
      if (!entry.link.IsOpen()) continue;
      entry.nickname = "late " + std::to_string(accepted.fetch_add(1) + 1);
      if (!PlacePendingJoiner(entry)) entry.link.Close();
    }
    acceptEndedOnStop.store(stopRequest.load() != 0);
  }

  std::atomic<uint16_t> port{0};
  std::atomic<bool> sawStop{false};
  std::atomic<int> accepted{0};
  std::atomic<bool> acceptEndedOnStop{false};
};

int WaitForWorker(NetplaySession& session) {
  int result;
  while ((result = session.PollWorker()) == 0) std::this_thread::yield();
  return result;
}

TEST(NetplayThreads, StopEndsAHostWaitingForAJoiner) {
  for (int round = 0; round < 3; round++) {
    LoopbackSession host;
    NetplaySettings s;
    s.isHost = true;
    ASSERT_TRUE(host.StartWorker(s));
    while (host.port.load() == 0) std::this_thread::yield();
    EXPECT_EQ(host.PollWorker(), 0);
    host.Stop();
    EXPECT_TRUE(host.sawStop.load()) << "the wait ended on the stop request";
    EXPECT_EQ(host.PollWorker(), 0);
  }
}

TEST(NetplayThreads, StopEndsAJoinerWaitingForItsHost) {
  SocketHandle listener = Listen();
  ASSERT_NE(listener, kNoSocket);
  LoopbackSession joiner;
  joiner.port.store(Sockets().LocalPort(listener));
  ASSERT_TRUE(joiner.StartWorker(NetplaySettings()));
  // The host side takes the connection and says nothing.
  ASSERT_TRUE(WaitSocketReady(listener, false, NetTick(), kForever, nullptr));
  SocketHandle quiet = Sockets().Accept(listener);
  ASSERT_NE(quiet, kNoSocket);
  std::thread stopper([&] { joiner.RaiseStopRequest(); });
  stopper.join();
  EXPECT_EQ(WaitForWorker(joiner), -1) << "the raised request ended the wait";
  EXPECT_TRUE(joiner.sawStop.load());
  joiner.Stop();
  Sockets().Close(quiet);
  Sockets().Close(listener);
}

TEST(NetplayThreads, HostAndJoinerMeetOverLoopbackAndStop) {
  for (int round = 0; round < 3; round++) {
    LoopbackSession host, joiner;
    NetplaySettings hs;
    hs.isHost = true;
    ASSERT_TRUE(host.StartWorker(hs));
    while (host.port.load() == 0) std::this_thread::yield();
    joiner.port.store(host.port.load());
    ASSERT_TRUE(joiner.StartWorker(NetplaySettings()));
    EXPECT_EQ(WaitForWorker(host), 1);
    EXPECT_EQ(WaitForWorker(joiner), 1);
    EXPECT_EQ(host.GetPeerTableText(), "Player 2  TCP  Plaintext");
    EXPECT_EQ(joiner.GetPeerTableText(), "Host  TCP  Plaintext");
    // Stopping from another thread than the one that started, both at once.
    std::thread a([&] { host.Stop(); });
    std::thread b([&] { joiner.Stop(); });
    a.join();
    b.join();
    EXPECT_FALSE(host.links[0].IsOpen());
    EXPECT_FALSE(joiner.links[0].IsOpen());
    EXPECT_EQ(host.GetPeerTableText(), "");
  }
}

class LateJoin : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = config;
    const std::string path = WriteTempFile("netplay_threads.nes", LoopingInes(2, 1));
    nes_ = std::make_unique<NES>(path.c_str(), true);
  }
  void TearDown() override {
    session_.Stop();
    nes_.reset();
    config = saved_;
  }
  LoopbackSession session_;
  std::unique_ptr<NES> nes_;
  Config saved_;
};

TEST_F(LateJoin, TheAcceptThreadHandsEachJoinerOverAndEndsOnStop) {
  session_.settings.isHost = true;
  session_.settings.allowLateJoin = true;
  session_.listeningSocket = Listen();
  ASSERT_NE(session_.listeningSocket, kNoSocket);
  const uint16_t port = Sockets().LocalPort(session_.listeningSocket);
  ASSERT_TRUE(session_.StartGame(nes_.get())) << "starts the accept thread";

  // The emulation thread's side: take each joiner at a frame boundary and
  // talk to it over the handed link.
  std::vector<SocketHandle> joiners;
  for (int i = 1; i <= 3; i++) {
    SocketHandle joiner = Connect(port);
    ASSERT_NE(joiner, kNoSocket);
    joiners.push_back(joiner);
    PeerEntry entry;
    while (!session_.TakePendingEntry(entry)) nes_->RunFrame(0);
    EXPECT_EQ(entry.nickname, "late " + std::to_string(i));
    ASSERT_TRUE(entry.link.IsOpen());
    const uint8_t byte = uint8_t(i);
    ASSERT_TRUE(SendAll(entry.link.mainSocket, &byte, 1, NetTick(), kForever, nullptr));
    uint8_t got = 0;
    ASSERT_TRUE(TransferAll(&joiner, &got, 1, false, NetTick(), kForever, nullptr));
    EXPECT_EQ(got, byte) << "the link reaches joiner " << i;
    PeerEntry none;
    EXPECT_FALSE(session_.TakePendingEntry(none)) << "taken once";
    session_.spectators.push_back(entry);
  }
  // The accept thread waits for the next joiner; Stop ends that wait.
  session_.Stop();
  EXPECT_TRUE(session_.acceptEndedOnStop.load());
  EXPECT_EQ(session_.listeningSocket, kNoSocket);
  EXPECT_TRUE(session_.spectators.empty()) << "the handed links were closed";
  for (SocketHandle j : joiners) Sockets().Close(j);
}

TEST_F(LateJoin, ASecondJoinerWaitsUntilTheSlotIsFreeOrIsTurnedAway) {
  PeerEntry first, second, third;
  first.nickname = "a";
  second.nickname = "b";
  ASSERT_TRUE(session_.PlacePendingJoiner(first));
  EXPECT_TRUE(first.nickname.empty()) << "the entry moved into the slot";
  EXPECT_FALSE(session_.PlacePendingJoiner(second));
  EXPECT_EQ(second.nickname, "b") << "a refused entry stays with the caller";
  ASSERT_TRUE(session_.TakePendingEntry(third));
  EXPECT_EQ(third.nickname, "a");
  EXPECT_TRUE(session_.PlacePendingJoiner(second));
}

// Producers on three threads (the user-interface thread's chat, the
// emulation thread's display lines, the network threads' peer table) and
// consumers on two, with the notice posted from all of them.
TEST(NetplayThreads, ChatQueuesShareTheLockWithoutRaces) {
  NetplaySession session;
  session.netplayState.store(kNetplayOwnGame);
  static std::atomic<int> noticesSeen;
  noticesSeen.store(0);
  session.SetChatNotice([](void*, int) { noticesSeen.fetch_add(1); }, &session);

  constexpr int kLines = 400;
  std::atomic<bool> producing{true};
  std::atomic<int> outgoingTaken{0}, frameTaken{0}, displayTaken{0};
  std::atomic<size_t> largestFrame{0}, largestDisplay{0};

  std::atomic<bool> uiDone{false};
  std::thread ui([&] {
    for (int i = 0; i < kLines; i++) {
      session.QueueChat("chat " + std::to_string(i));
      session.QueueFrameChat("frame " + std::to_string(i));
    }
    uiDone.store(true);
  });
  // Frames go on until the user-interface thread is done, so the last ones
  // find its lines whatever the threads' timing.
  std::thread emulation([&] {
    for (int i = 0;; i++) {
      if (i < kLines) {
        session.PushDisplayLine("shown " + std::to_string(i));
        if (i % 50 == 0) session.ClearDisplay();
      }
      const bool last = i >= kLines - 1 && uiDone.load();
      while (!session.TakeOutgoingChat().empty()) outgoingTaken++;
      std::vector<std::string> lines;
      session.TakeFrameChat(lines);
      frameTaken += int(lines.size());
      if (lines.size() > largestFrame) largestFrame = lines.size();
      if (last) break;
    }
  });
  std::thread network([&] {
    for (int i = 0; i < kLines; i++) {
      session.UpdatePeerTable(nullptr);
      (void)session.GetPeerTableText();
    }
  });
  std::thread window([&] {
    while (producing.load()) {
      std::vector<std::string> lines;
      session.TakeDisplayLines(lines);
      displayTaken += int(lines.size());
      if (lines.size() > largestDisplay) largestDisplay = lines.size();
      (void)session.GetPeerTableText();
    }
  });
  ui.join();
  emulation.join();
  network.join();
  producing.store(false);
  window.join();

  EXPECT_LE(largestFrame.load(), NetplaySession::kFrameChatLimit);
  EXPECT_LE(largestDisplay.load(), NetplaySession::kDisplayLineLimit);
  EXPECT_GT(outgoingTaken.load(), 0);
  EXPECT_LE(outgoingTaken.load(), kLines);
  EXPECT_GT(frameTaken.load(), 0);
  EXPECT_LE(frameTaken.load(), kLines);
  EXPECT_EQ(session.TakeOutgoingChat(), "") << "the last frame took every line";
  EXPECT_EQ(noticesSeen.load(), kLines + kLines / 50) << "one notice per line and per clear";
  session.SetChatNotice(nullptr, nullptr);
  session.Stop();
}

}  // namespace
