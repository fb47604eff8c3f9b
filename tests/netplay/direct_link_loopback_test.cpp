// Two direct-link sides in one process over real loopback sockets, each
// running its handshake on a thread of its own: both stop at the same byte
// with the same status string; chat reaches the other side, and only from it.
// The lockstep game runs on threads of its own as on the emulation threads,
// while the test's thread does what the windows do: the link is closed by
// both at once, and a game that ends after a new link was opened leaves that
// link alone. Built also under ThreadSanitizer (build/tsan), which fails
// these tests on any race.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "netplay/net_socket.h"
#include "netplay/netplay_session.h"
#include "tests/netplay/link_events.h"

namespace {

struct Side {
  NetplaySession session;
  NetSocket link{session};
  qxtest::RecordingLinkEvents events;
  int window = 0;
  Side() {
    link.Init(&window);
    link.SetEvents(&events);
    link.SetChatWindow(&window);
  }
};

// The joiner, which has opened its link to the listening host, connects;
// the events the window would get are delivered by hand once the sockets
// are ready.
void FinishJoin(Side& host, Side& joiner) {
  ASSERT_EQ(Sockets().Select(host.events.WatchedFor(kLinkWatchAccept), false, 5000), 1);
  host.link.OnSocketEvent(host.events.WatchedFor(kLinkWatchAccept), kLinkWatchAccept, 0);
  ASSERT_TRUE(host.link.IsConnected());
  ASSERT_EQ(Sockets().Select(joiner.events.WatchedFor(kLinkWatchConnect), true, 5000), 1);
  joiner.link.OnSocketEvent(joiner.events.WatchedFor(kLinkWatchConnect), kLinkWatchConnect, 0);
  ASSERT_TRUE(joiner.link.IsConnected());
}

void Join(Side& host, Side& joiner) {
  const uint16_t port = host.link.ListenPort();
  ASSERT_NE(port, 0);
  ASSERT_TRUE(joiner.link.Open(false, "127.0.0.1", port));
  FinishJoin(host, joiner);
}

// The host listens on any port, the joiner connects.
void Connect(Side& host, Side& joiner) {
  ASSERT_TRUE(host.link.Open(true, "", 0));
  Join(host, joiner);
}

// Waits, bounded so that a broken link fails instead of hanging, until the
// condition holds.
template <class Pred>
bool WaitFor(Pred pred) {
  for (int i = 0; i < 20000 && !pred(); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return pred();
}

// The emulation thread's part of a direct-link game: the start, one exchange
// per frame until the link fails, and at the end the close of the game's
// link.
std::thread PlayUntilTheLinkEnds(NetSocket& link, std::atomic<int>& frames) {
  return std::thread([&link, &frames] {
    if (link.Synchronize() == 0) {
      uint8_t local[8] = {}, peer[8];
      while (link.ExchangeInput(local, peer) == 0) frames++;
    }
    link.CloseGameLink();
  });
}

void DeliverDatagram(Side& side) {
  const SocketHandle read = side.events.WatchedFor(kLinkWatchRead);
  ASSERT_EQ(Sockets().SelectRead(&read, 1, 5000), 1);
  side.link.OnSocketEvent(read, kLinkWatchRead, 0);
}

TEST(DirectLinkLoopback, BothSidesStopWithTheSameString) {
  const std::string v = DirectLinkVersionText();
  std::string other = v;
  other[21] = '8';
  struct Case {
    const char* name;
    std::string joinerVersion;
    uint32_t joinerKey;
    int result;
  };
  const Case cases[] = {{"same program and game", v, 0xCAFE0001, 0},
                        {"other version", other, 0xCAFE0001, 50},
                        {"other game", v, 0xCAFE0002, 51}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Side host, joiner;
    Connect(host, joiner);
    DirectLinkHello hostHello;
    hostHello.gameKey = 0xCAFE0001;
    hostHello.latency = 4;
    DirectLinkHello joinerHello;
    joinerHello.version = c.joinerVersion;
    joinerHello.gameKey = c.joinerKey;
    int hostResult = -1;
    std::thread t([&] { hostResult = RunDirectLinkHandshake(host.link, hostHello); });
    const int joinerResult = RunDirectLinkHandshake(joiner.link, joinerHello);
    t.join();
    EXPECT_EQ(hostResult, c.result);
    EXPECT_EQ(joinerResult, c.result);
    if (c.result == 0) {
      EXPECT_EQ(joiner.link.Latency(), 4);
      EXPECT_EQ(host.link.Latency(), 4);
      EXPECT_TRUE(host.link.IsConnected() && joiner.link.IsConnected());
    } else {
      EXPECT_FALSE(host.link.IsConnected() || joiner.link.IsConnected());
    }
  }
}

TEST(DirectLinkLoopback, ChatBothWaysAndOnlyFromThePeer) {
  Side host, joiner;
  Connect(host, joiner);
  DeliverDatagram(host);  // the joiner's greeting
  ASSERT_EQ(host.events.shown, std::vector<std::string>{""});

  // A third party on the same address, another port.
  SocketHandle stranger = Sockets().OpenUdp();
  ASSERT_NE(stranger, kNoSocket);
  ASSERT_TRUE(Sockets().BindUdp(stranger, LoopbackIpv4(), 0));
  ASSERT_TRUE(Sockets().SetNonBlocking(stranger));
  NetAddress hostChat;
  hostChat.ipv4 = LoopbackIpv4();
  hostChat.port = host.link.ListenPort() ? host.link.ListenPort() : host.link.OwnAddress().port;
  const uint8_t bad[] = "steal";
  ASSERT_EQ(Sockets().SendTo(stranger, bad, sizeof bad, hostChat), int(sizeof bad));
  DeliverDatagram(host);
  EXPECT_EQ(host.events.shown.size(), 1u);

  const std::string full(255, 'q');
  host.link.SendText(full);  // 255 characters and the NUL: 256 bytes
  DeliverDatagram(joiner);
  EXPECT_EQ(joiner.events.shown, std::vector<std::string>{full + "\r\n"});
  joiner.link.SendText("back");
  DeliverDatagram(host);
  EXPECT_EQ(host.events.shown.back(), "back\r\n");
  uint8_t any[8];
  NetAddress from;
  EXPECT_EQ(Sockets().RecvFrom(stranger, any, sizeof any, &from), kIoWouldBlock)
      << "nothing went to the stranger";
  Sockets().Close(stranger);
}

}  // namespace

// The window ends the link (End netplay) while the game's thread exchanges
// on it and then closes it too; on the other side the window handles the
// closed connection while its game's thread fails on it and closes it.
// Chat and the window's questions go on meanwhile.
TEST(DirectLinkLoopback, TheWindowAndTheGameCloseTheLinkAtOnce) {
  for (int round = 0; round < 3; round++) {
    SCOPED_TRACE(round);
    Side host, joiner;
    Connect(host, joiner);
    std::atomic<int> hostFrames{0}, joinerFrames{0};
    std::thread hostGame = PlayUntilTheLinkEnds(host.link, hostFrames);
    std::thread joinerGame = PlayUntilTheLinkEnds(joiner.link, joinerFrames);
    EXPECT_TRUE(WaitFor([&] {
      joiner.link.SendText("hello");
      return joinerFrames.load() >= 5 && joiner.link.IsNetplayActive();
    }));
    DeliverDatagram(host);  // the greeting or a line, read beside the game
    joiner.link.Close();
    host.link.OnSocketEvent(host.events.WatchedFor(kLinkWatchClose), kLinkWatchClose, 0);
    joinerGame.join();
    hostGame.join();
    EXPECT_FALSE(joiner.link.IsConnected());
    EXPECT_FALSE(host.link.IsConnected());
  }
}

// The game's thread learns late that its link ended (it was paused, or
// inside a frame): meanwhile the window has closed that link and opened a
// new one, listening or already connected. The end of the old game closes
// nothing of the new link.
TEST(DirectLinkLoopback, AGameThatEndsLateLeavesTheNextLinkOpen) {
  for (const bool connected : {false, true}) {
    SCOPED_TRACE(connected ? "the new link is connected" : "the new link listens");
    Side host, joiner;
    Connect(host, joiner);
    std::promise<void> played, reopened;
    std::atomic<int> hostFrames{0};
    std::atomic<bool> joinerPlayed{false};
    std::thread hostGame = PlayUntilTheLinkEnds(host.link, hostFrames);
    std::thread joinerGame([&] {
      uint8_t local[8] = {}, peer[8];
      bool ok = joiner.link.Synchronize() == 0;
      for (int i = 0; ok && i < 3; i++) ok = joiner.link.ExchangeInput(local, peer) == 0;
      joinerPlayed = ok;
      played.set_value();
      reopened.get_future().wait();
      joiner.link.CloseGameLink();
    });
    played.get_future().wait();
    EXPECT_TRUE(joinerPlayed.load());
    joiner.link.Close();
    hostGame.join();

    Side third;
    if (connected) {
      Connect(third, joiner);
    } else {
      ASSERT_TRUE(joiner.link.Open(true, "", 0));
    }
    const uint16_t listening = joiner.link.ListenPort();
    reopened.set_value();
    joinerGame.join();

    if (connected) {
      // A byte still goes each way over the new link.
      ASSERT_TRUE(joiner.link.IsConnected());
      uint8_t byte = 0;
      ASSERT_EQ(third.link.SendByte(0x5A), 0);
      ASSERT_GT(joiner.link.ReceiveByte(&byte, kLinkWaitMs), 0);
      EXPECT_EQ(byte, 0x5A);
      ASSERT_EQ(joiner.link.SendByte(0xA5), 0);
      ASSERT_GT(third.link.ReceiveByte(&byte, kLinkWaitMs), 0);
      EXPECT_EQ(byte, 0xA5);
    } else {
      ASSERT_NE(listening, 0);
      EXPECT_EQ(joiner.link.ListenPort(), listening) << "still listening";
      Side late;
      Join(joiner, late);
      EXPECT_TRUE(joiner.link.IsConnected());
    }
  }
}

// The game's thread waits for a peer that has gone silent when the window
// opens a new link (Open closes the old one first), listening or joining:
// the wait then fails, and its end closes nothing of the new link.
TEST(DirectLinkLoopback, AWaitThatFailsUnderANewLinkLeavesItOpen) {
  for (const bool listens : {true, false}) {
    SCOPED_TRACE(listens ? "the new link listens" : "the new link joins");
    Side host, joiner;
    Connect(host, joiner);
    std::atomic<int> hostFrames{0};
    std::thread joinerSync([&] { joiner.link.Synchronize(); });
    std::thread hostGame = PlayUntilTheLinkEnds(host.link, hostFrames);
    joinerSync.join();
    // The joiner sends nothing more. The host plays the frames its start
    // gave it, then sends the next frame's block and waits for the joiner's:
    // once that block has come, the host's game is waiting.
    const int latency = host.link.Latency();
    const int sent = (latency + 1 + latency + 2) * 8;
    ASSERT_TRUE(WaitFor([&] {
      return joiner.link.Receive() == 1 && joiner.link.GetBufferedBytes() >= sent;
    }));
    EXPECT_EQ(hostFrames.load(), latency + 1);

    Side third;
    uint16_t listening = 0;
    if (listens) {
      ASSERT_TRUE(host.link.Open(true, "", 0));
      listening = host.link.ListenPort();
      ASSERT_NE(listening, 0);
    } else {
      ASSERT_TRUE(third.link.Open(true, "", 0));
      ASSERT_TRUE(host.link.Open(false, "127.0.0.1", third.link.ListenPort()));
    }
    hostGame.join();

    if (listens) {
      EXPECT_EQ(host.link.ListenPort(), listening) << "still listening";
      Side late;
      Join(host, late);
      EXPECT_TRUE(host.link.IsConnected());
    } else {
      FinishJoin(third, host);
    }
  }
}
