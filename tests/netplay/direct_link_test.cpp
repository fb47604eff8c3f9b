// The direct link over fake sockets and a fake clock, each side against a
// scripted peer: the rings and the lockstep exchange, the byte handshake, the
// socket events and the chat datagrams.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "netplay/net_socket.h"
#include "netplay/netplay_session.h"
#include "tests/netplay/fake_net.h"
#include "tests/netplay/link_events.h"

namespace {

using qxtest::FakeNetScope;


NetAddress Loopback(uint16_t port) {
  NetAddress a;
  a.ipv4 = LoopbackIpv4();
  a.port = port;
  return a;
}

// The eight bytes as they go over the wire: the command, the argument, two zero bytes, then the
// pads with the low byte first.
std::vector<uint8_t> Block(uint8_t command, uint8_t argument, uint32_t pads) {
  DirectLinkBlock b;
  b.command = command;
  b.argument = argument;
  b.pads = pads;
  std::vector<uint8_t> out(8);
  EncodeDirectLinkBlock(b, out.data());
  return out;
}

// One side of the link and the scripted other side's sockets.
class DirectLinkTest : public testing::Test {
 protected:
  // Declared first, so the fakes exist before the session and the link are built and outlive both.
  // The session likewise comes before the link, which is constructed from it. Nothing here runs by
  // itself: a test queues the peer's bytes, hands the link its socket events by calling
  // OnSocketEvent, and reads the results from the fake sockets and the recorded events.
  FakeNetScope fake;
  NetplaySession session;
  NetSocket link{session};
  qxtest::RecordingLinkEvents events;
  int mainWindow = 0, statusWindow = 0, chatWindow = 0;
  SocketHandle peerTcp = kNoSocket;
  SocketHandle peerUdp = kNoSocket;
  // Each link of a test on a port of its own: the fake keeps closed listeners.
  uint16_t port = 5000;

  void SetUp() override {
    // Init has to come before the first Open, which refuses while the sockets layer is not
    // started. The chat window is not set here; the chat tests set it themselves.
    ASSERT_TRUE(link.Init(&mainWindow));
    link.SetEvents(&events);
    link.SetStatusWindow(&statusWindow);
  }

  // This side hosts; the peer connects and greets from `greetPort` (0: no
  // greeting).
  void HostWithPeer(uint16_t greetPort = 0) {
    port++;
    ASSERT_TRUE(link.Open(true, "", port));
    const SocketHandle listener = events.WatchedFor(kLinkWatchAccept);
    ASSERT_NE(listener, kNoSocket);
    peerTcp = fake.net.OpenTcp();
    ASSERT_EQ(fake.net.Connect(peerTcp, Loopback(port)), 0);
    // The pending connection is taken only when the accept event is delivered, so the peer has to
    // connect before this call.
    link.OnSocketEvent(listener, kLinkWatchAccept, 0);
    ASSERT_TRUE(link.IsConnected());
    if (greetPort) {
      peerUdp = fake.net.OpenUdp();
      fake.net.BindUdp(peerUdp, 0, greetPort);
      // The greeting is a single NUL byte. Its sender address is how the host learns the port the
      // joiner chats from, and the chat window shows it as an empty text.
      const uint8_t nul = 0;
      fake.net.SendTo(peerUdp, &nul, 1, Loopback(port));
      link.OnSocketEvent(events.WatchedFor(kLinkWatchRead), kLinkWatchRead, 0);
    }
  }

  // This side joins a scripted host on port.
  void JoinPeer() {
    port++;
    const SocketHandle listener = fake.net.OpenTcp();
    fake.net.BindListen(listener, 0, port, 1);
    // The scripted host's datagram socket uses the same port number as its listener, and it is
    // bound before the link opens so that the joiner's greeting finds an inbox.
    peerUdp = fake.net.OpenUdp();
    fake.net.BindUdp(peerUdp, 0, port);
    ASSERT_TRUE(link.Open(false, "127.0.0.1", port));
    link.OnSocketEvent(events.WatchedFor(kLinkWatchConnect), kLinkWatchConnect, 0);
    ASSERT_TRUE(link.IsConnected());
    peerTcp = fake.net.Accept(listener);
    ASSERT_NE(peerTcp, kNoSocket);
  }

  // Bytes this side sent to the scripted peer, taken out of its inbox.
  std::vector<uint8_t> TakeSent() {
    // A reference, so that the clear below empties the fake's inbox itself and the next call
    // returns only what was sent since this one.
    auto& in = fake.net.End(peerTcp).in;
    std::vector<uint8_t> out(in.begin(), in.end());
    in.clear();
    return out;
  }
  void PeerSends(const std::vector<uint8_t>& bytes) {
    fake.net.Send(peerTcp, bytes.data(), uint32_t(bytes.size()));
  }
};

// Each side's blocks come back latency + 1 exchanges after they were sent,
// paired with the peer's block of the same frame, also across the rings' end.
TEST_F(DirectLinkTest, LockstepRunsLatencyPlusOneBlocksAhead) {
  for (int latency : {0, 1, 8}) {
    SCOPED_TRACE(latency);
    link.Close();
    HostWithPeer();
    link.SetLatency(latency);
    const std::vector<uint8_t> zero(8, 0);
    // The peer's latency + 1 opening blocks are queued before Synchronize, which waits for them
    // and would otherwise run into its timeout.
    for (int i = 0; i <= latency; i++) PeerSends(zero);
    ASSERT_EQ(link.Synchronize(), 0);
    const std::vector<uint8_t> sync = TakeSent();
    ASSERT_EQ(sync.size(), size_t(latency + 1) * 8) << "latency + 1 zero blocks open the game";
    for (uint8_t b : sync) EXPECT_EQ(b, 0);

    // The receive ring holds at most 256 bytes, which is 32 blocks, so 80 frames go past its end
    // more than once. The pads carry the frame number, with a different base for each side, so a
    // block that is lost, repeated or swapped shows up at its frame.
    for (int frame = 0; frame < 80; frame++) {
      const std::vector<uint8_t> mine = Block(0, 0, 0x1000u + frame);
      PeerSends(Block(0, 0, 0x2000u + frame));
      uint8_t local[8], peer[8];
      // ExchangeInput uses this buffer both ways: it takes this frame's block and returns the
      // older one that is now due. The new block still goes out in the same call, as the TakeSent
      // check shows.
      std::memcpy(local, mine.data(), 8);
      ASSERT_EQ(link.ExchangeInput(local, peer), 0);
      EXPECT_EQ(TakeSent(), mine);
      // With latency 1, frames 0 and 1 return the zero blocks and frame 2 returns the blocks of
      // frame 0, with pads 0x1000 and 0x2000.
      const int from = frame - (latency + 1);
      const std::vector<uint8_t> wantLocal = from < 0 ? zero : Block(0, 0, 0x1000u + from);
      const std::vector<uint8_t> wantPeer = frame < latency + 1 ? zero
                                                                : Block(0, 0, 0x2000u + from);
      ASSERT_EQ(std::vector<uint8_t>(local, local + 8), wantLocal) << frame;
      ASSERT_EQ(std::vector<uint8_t>(peer, peer + 8), wantPeer) << frame;
    }
  }
}

// A new game clears the rings: its first blocks are the zero blocks, never
// what the last game left.
TEST_F(DirectLinkTest, SecondGameStartsFromZeroBlocks) {
  HostWithPeer();
  link.SetLatency(2);
  for (int i = 0; i < 3; i++) PeerSends(std::vector<uint8_t>(8, 0));
  ASSERT_EQ(link.Synchronize(), 0);
  // With latency 2 the game is three blocks ahead, so three blocks of each side are still unused
  // when the link closes. Their commands and pads are not zero, so any of them left in a ring
  // would be seen in the next game.
  for (int frame = 0; frame < 13; frame++) {
    PeerSends(Block(0x80, 0, 0xAAAA));
    uint8_t local[8], peer[8];
    std::memcpy(local, Block(0x81, 0, 0x5555).data(), 8);
    ASSERT_EQ(link.ExchangeInput(local, peer), 0);
  }
  link.Close();

  HostWithPeer();
  link.SetLatency(2);
  for (int i = 0; i < 3; i++) PeerSends(std::vector<uint8_t>(8, 0));
  ASSERT_EQ(link.Synchronize(), 0);
  // Three frames are exactly the latency + 1 zero blocks. The blocks sent here, with pads 7 and 9,
  // would first come back in a fourth frame.
  for (int frame = 0; frame < 3; frame++) {
    PeerSends(Block(0, 0, 7));
    uint8_t local[8], peer[8];
    std::memcpy(local, Block(0, 0, 9).data(), 8);
    ASSERT_EQ(link.ExchangeInput(local, peer), 0);
    EXPECT_EQ(std::vector<uint8_t>(local, local + 8), std::vector<uint8_t>(8, 0)) << frame;
    EXPECT_EQ(std::vector<uint8_t>(peer, peer + 8), std::vector<uint8_t>(8, 0)) << frame;
  }
}

TEST_F(DirectLinkTest, SyncStateFollowsTheBufferedPeerBytes) {
  struct Case {
    int latency;
    int extra;      // blocks the peer sends after its synchronizing ones
    int exchanges;  // frames run since
    int state;
  };
  // Buffered blocks = latency + 1 + extra - exchanges; ahead above latency + 2.
  const Case cases[] = {{0, 0, 1, -1}, {0, 0, 0, 0}, {0, 1, 0, 0}, {0, 2, 0, 1},
                        {3, 0, 4, -1}, {3, 1, 0, 0}, {3, 2, 0, 1}, {3, 3, 2, 0},
                        {8, 1, 0, 0},  {8, 2, 0, 1}, {8, 0, 9, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.latency << " " << c.extra << " " << c.exchanges);
    link.Close();
    EXPECT_EQ(link.GetSyncState(), 0) << "not connected";
    HostWithPeer();
    link.SetLatency(c.latency);
    for (int i = 0; i <= c.latency; i++) PeerSends(std::vector<uint8_t>(8, 0));
    ASSERT_EQ(link.Synchronize(), 0);
    for (int i = 0; i < c.extra; i++) PeerSends(Block(0, 0, 1));
    // The extra blocks are still in the socket after the start. They are received before the
    // exchanges so that the count below covers everything the peer sent.
    for (int i = 0; i < 4; i++) ASSERT_EQ(link.Receive(), 1);
    for (int i = 0; i < c.exchanges; i++) {
      uint8_t local[8] = {}, peer[8];
      ASSERT_EQ(link.ExchangeInput(local, peer), 0);
    }
    EXPECT_EQ(link.GetBufferedBytes(), (c.latency + 1 + c.extra - c.exchanges) * 8);
    EXPECT_EQ(link.GetSyncState(), c.state);
  }
}

// A peer far ahead never overruns the blocks not yet used: the receive ring
// takes only what it has room for and the rest waits in the socket.
TEST_F(DirectLinkTest, ReceiveRingNeverOverrunsItsUnreadBlocks) {
  HostWithPeer();
  link.SetLatency(0);
  PeerSends(std::vector<uint8_t>(8, 0));
  ASSERT_EQ(link.Synchronize(), 0);
  // With the opening block the peer has sent 46 blocks, 368 bytes, for a ring of 256. The ring
  // fills with the zero block and the first 31 numbered ones, and the other 14 stay in the socket
  // until exchanges make room. The last loop reads all 45 numbered blocks in order, so nothing was
  // overwritten or dropped at the limit.
  for (int i = 0; i < 45; i++) PeerSends(Block(0, 0, 0x100u + i));
  for (int i = 0; i < 20; i++) {
    ASSERT_EQ(link.Receive(), 1);
    ASSERT_LE(link.GetBufferedBytes(), 256);
  }
  EXPECT_EQ(link.GetBufferedBytes(), 256);
  uint8_t local[8] = {}, peer[8];
  ASSERT_EQ(link.ExchangeInput(local, peer), 0);
  EXPECT_EQ(std::vector<uint8_t>(peer, peer + 8), std::vector<uint8_t>(8, 0));
  for (int i = 0; i < 45; i++) {
    ASSERT_EQ(link.ExchangeInput(local, peer), 0);
    ASSERT_EQ(std::vector<uint8_t>(peer, peer + 8), Block(0, 0, 0x100u + i)) << i;
  }
}

// A silent peer ends the game after ten seconds with the link closed; a stop
// request ends the same waits at once.
TEST_F(DirectLinkTest, SilenceOrAStopRequestClosesTheLink) {
  struct Case {
    const char* name;
    bool synchronize;  // else an exchange after the start
    int stopAfterRecv; // -1: never
    uint32_t minMs, maxMs;
  };
  const Case cases[] = {
      {"silent during the start", true, -1, 10000, 10010},
      {"silent during a frame", false, -1, 10000, 10010},
      {"stop during the start", true, 5, 0, 10},
      {"stop during a frame", false, 5, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link.Close();
    fake.net.onRecv = nullptr;
    HostWithPeer();
    link.SetLatency(1);
    // For latency 1 the peer's 16 bytes are two blocks, and the two exchanges use them up. The
    // timed exchange below then finds nothing buffered and has to wait.
    if (!c.synchronize) {
      PeerSends(std::vector<uint8_t>(16, 0));
      ASSERT_EQ(link.Synchronize(), 0);
      uint8_t local[8] = {}, peer[8];
      ASSERT_EQ(link.ExchangeInput(local, peer), 0);
      ASSERT_EQ(link.ExchangeInput(local, peer), 0);
    }
    // Opening and starting the link may already have received, so the hook counts from here: the
    // stop is raised in the fifth receive of the timed call.
    const int base = fake.net.recvCalls;
    if (c.stopAfterRecv >= 0)
      fake.net.onRecv = [&](int n) {
        if (n - base == c.stopAfterRecv) link.stopRequest.store(1);
      };
    // Time is read from the fake clock, so the ten seconds pass without a real wait.
    const uint32_t start = fake.clock.now;
    uint8_t local[8] = {}, peer[8];
    const int result = c.synchronize ? link.Synchronize() : link.ExchangeInput(local, peer);
    const uint32_t waited = fake.clock.now - start;
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(link.IsConnected());
    // The peer of peerTcp is the link's own end of the connection, whose handle the test does not
    // hold otherwise.
    EXPECT_TRUE(fake.net.IsClosed(fake.net.End(peerTcp).peer));
    EXPECT_GE(waited, c.minMs);
    EXPECT_LE(waited, c.maxMs);
    // The hook refers to base and c of this round, so it has to be gone before the round ends and
    // the next one receives.
    fake.net.onRecv = nullptr;
  }
}

TEST_F(DirectLinkTest, APeerThatClosesEndsTheExchange) {
  HostWithPeer();
  PeerSends(std::vector<uint8_t>(8, 0));
  ASSERT_EQ(link.Synchronize(), 0);
  // The peer's opening block would still serve one more frame, yet the exchange fails once the
  // connection is closed, and the buffered bytes are discarded with the link.
  fake.net.Close(peerTcp);
  uint8_t local[8] = {}, peer[8];
  EXPECT_EQ(link.ExchangeInput(local, peer), -1);
  EXPECT_FALSE(link.IsConnected());
  EXPECT_EQ(link.GetBufferedBytes(), 0);
}

// A whole hello is 28 bytes: the 22 of the version text, the key with its low byte first at 22 to
// 25, the latency at 26 and a closing zero byte.
std::vector<uint8_t> HelloBytes(const std::string& version, uint32_t key, uint8_t latency) {
  std::vector<uint8_t> out(version.begin(), version.end());
  for (int i = 0; i < 4; i++) out.push_back(uint8_t(key >> (8 * i)));
  out.push_back(latency);
  out.push_back(0);
  return out;
}

TEST(DirectLinkVersion, IsTheTwentyTwoByteText) {
  // Both sides compare this text byte by byte, and its length fixes where the key and the latency
  // stand in the hello, so the byte counts in the handshake table depend on it.
  EXPECT_EQ(DirectLinkVersionText(), "Quenatrix version 0.97");
  EXPECT_EQ(DirectLinkVersionText().size(), 22u);
}

// The handshake against a scripted peer: what each side sends, where it
// stops, and the status string.
TEST_F(DirectLinkTest, HandshakeChecksVersionGameAndLatency) {
  const std::string v = DirectLinkVersionText();
  std::string other = v;
  // The texts differ first at index 19, so this side has sent 20 bytes when it finds out.
  other[19] = '8';
  struct Case {
    const char* name;
    bool host;
    int ownLatency;
    std::vector<uint8_t> peer;
    int result;
    size_t sent;  // bytes this side sent before it stopped
    int latency;  // agreed, when result is 0
  };
  // Each side sends a byte and then reads the peer's, so the count sent is the index of the
  // failing byte plus one. The keys 0x12345678 and 0x12005678 differ in their third byte, at index
  // 24, which gives 25. The latency stands at index 26, which gives 27. A peer that stops after 10
  // bytes leaves this side waiting with 11 sent. Result 50 is a different version and 51 a
  // different game; 49 covers both the silent peer and the latency out of range.
  const Case cases[] = {
      {"host", true, 3, HelloBytes(v, 0x12345678, 0), 0, 28, 3},
      {"host ignores the joiner's latency byte", true, 5, HelloBytes(v, 0x12345678, 200), 0, 28,
       5},
      {"joiner takes the host's latency", false, 0, HelloBytes(v, 0x12345678, 8), 0, 28, 8},
      {"joiner, latency 0", false, 4, HelloBytes(v, 0x12345678, 0), 0, 28, 0},
      {"version differs", true, 0, HelloBytes(other, 0x12345678, 0), 50, 20, 0},
      {"first byte differs", false, 0, HelloBytes("X" + v.substr(1), 0x12345678, 0), 50, 1, 0},
      {"game key differs", true, 0, HelloBytes(v, 0x12005678, 0), 51, 25, 0},
      {"joiner refuses a latency out of range", false, 0, HelloBytes(v, 0x12345678, 9), 49, 27,
       0},
      {"peer stops half-way", true, 0, std::vector<uint8_t>(v.begin(), v.begin() + 10), 49, 11,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link.Close();
    // Clears the latency agreed in the case before, so that a joiner which failed to take over the
    // host's value would not pass with an old one.
    link.SetLatency(0);
    if (c.host) {
      HostWithPeer();
    } else {
      JoinPeer();
    }
    PeerSends(c.peer);
    DirectLinkHello hello;
    hello.gameKey = 0x12345678;
    hello.latency = c.ownLatency;
    const uint32_t start = fake.clock.now;
    EXPECT_EQ(RunDirectLinkHandshake(link, hello), c.result);
    const std::vector<uint8_t> sent = TakeSent();
    // Only the host puts its own latency into the hello. The joiner sends 0 there, even when its
    // own setting is 4.
    const std::vector<uint8_t> full = HelloBytes(v, 0x12345678, c.host ? uint8_t(c.ownLatency) : 0);
    EXPECT_EQ(sent, std::vector<uint8_t>(full.begin(), full.begin() + c.sent));
    EXPECT_EQ(link.IsConnected(), c.result == 0);
    if (c.result == 0) {
      EXPECT_EQ(link.Latency(), c.latency);
    }
    // A silent peer is given ten seconds per byte, no more.
    if (c.peer.size() < 28 && c.result == 49) {
      // Only the peer that stops half-way gets here, since the refused latency comes in a hello of
      // full length. Its ten bytes are there from the beginning, so the whole time is the one wait
      // for the eleventh.
      EXPECT_GT(fake.clock.now - start, kLinkWaitMs);
      EXPECT_LE(fake.clock.now - start, kLinkWaitMs + 10);
    }
  }
}

// The fake clock, and a stop request raised after a number of sleeps.
class StoppingClock : public NetClockSource {
 public:
  StoppingClock(qxtest::FakeClock& clock, StopRequest& stop, int after)
      : clock_(clock), stop_(stop), after_(after) {}
  uint32_t TickMs() override { return clock_.TickMs(); }
  bool CounterFrequency(uint64_t* perSecond) override { return clock_.CounterFrequency(perSecond); }
  uint64_t Counter() override { return clock_.Counter(); }
  void SleepMs(uint32_t ms) override {
    clock_.SleepMs(ms);
    // The sleep is passed on first, so the fake time moves as usual, and the stop is raised once,
    // at the end of the chosen sleep. A wait that did not look at the request again would go on to
    // its timeout.
    if (++sleeps_ == after_) stop_.store(1);
  }

 private:
  qxtest::FakeClock& clock_;
  StopRequest& stop_;
  int after_;
  int sleeps_ = 0;
};

TEST_F(DirectLinkTest, EveryWaitForThePeerPollsTheStopRequest) {
  struct Case {
    const char* name;
    int (*run)(NetSocket&);
  };
  // Each entry returns -1 when its wait fails; the handshake's status number is turned into that.
  // The frame entry runs without a start, so there is no peer block to use and the exchange has to
  // wait.
  const Case cases[] = {
      {"handshake byte", [](NetSocket& l) {
         uint8_t b;
         return l.ReceiveByte(&b, kLinkWaitMs);
       }},
      {"handshake", [](NetSocket& l) { return RunDirectLinkHandshake(l, DirectLinkHello()) ? -1 : 0; }},
      {"start", [](NetSocket& l) { return l.Synchronize(); }},
      {"frame", [](NetSocket& l) {
         uint8_t local[8] = {}, peer[8];
         return l.ExchangeInput(local, peer);
       }},
      {"send that never gets through", [](NetSocket& l) { return l.SendByte(1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link.Close();
    HostWithPeer();
    if (std::string(c.name) == "send that never gets through")
      fake.net.End(fake.net.End(peerTcp).peer).sendStalls = true;
    // A new clock for each case starts its sleep count at zero, and it is installed after the link
    // is up so that the setup does not use up any of the 30 sleeps.
    StoppingClock clock(fake.clock, link.stopRequest, 30);
    SetNetClock(&clock);
    const uint32_t start = fake.clock.now;
    EXPECT_EQ(c.run(link), -1);
    // The fake clock goes back in before the local one is destroyed at the end of the round.
    SetNetClock(&fake.clock);
    // Thirty sleeps take 30 to 40 ms here, far below the ten seconds of a silent peer, so it is
    // the stop request that ended the wait. The lower bound shows that the call did wait and did
    // not fail at once.
    EXPECT_LE(fake.clock.now - start, 40u);
    EXPECT_GE(fake.clock.now - start, 30u);
  }
}

// Socket events: who is told what.
TEST_F(DirectLinkTest, EventsReachTheStatusWindow) {
  HostWithPeer();
  EXPECT_EQ(events.posted, std::vector<int>{kLinkAccepted});
  link.OnSocketEvent(events.WatchedFor(kLinkWatchClose), kLinkWatchClose, 0);
  EXPECT_EQ(events.posted, (std::vector<int>{kLinkAccepted, kLinkClosed}));
  EXPECT_FALSE(link.IsNetplayActive());

  events.Clear();
  JoinPeer();
  EXPECT_EQ(events.posted, std::vector<int>{kLinkConnected});
  ASSERT_EQ(fake.net.End(peerUdp).datagrams.size(), 1u) << "the joiner greets the host";
  EXPECT_EQ(fake.net.End(peerUdp).datagrams.front().second, std::vector<uint8_t>{0});
  // The event is 0 and only the error is set: an error on the link's connection ends it whatever
  // event it comes with.
  link.OnSocketEvent(events.WatchedFor(kLinkWatchClose), 0, 10054);
  EXPECT_EQ(events.posted, (std::vector<int>{kLinkConnected, kLinkClosed}));
  EXPECT_FALSE(link.IsConnected());

  events.Clear();
  link.SetStatusWindow(nullptr);
  HostWithPeer();
  EXPECT_TRUE(events.posted.empty()) << "no status window, no message";
}

// The notify window's message: the event in the low half, the error in the
// high half, as the sockets layer packs them.
TEST_F(DirectLinkTest, WindowMessagesCarryTheSocketEvents) {
  port++;
  ASSERT_TRUE(link.Open(true, "", port));
  const SocketHandle listener = events.WatchedFor(kLinkWatchAccept);
  peerTcp = fake.net.OpenTcp();
  ASSERT_EQ(fake.net.Connect(peerTcp, Loopback(port)), 0);
  // The values used here are 8 for accept, 16 for connect and 32 for close.
  link.OnSocketMessage(uintptr_t(listener), 2);  // a write event is not asked for
  EXPECT_FALSE(link.IsConnected());
  link.OnSocketMessage(uintptr_t(listener), 8);
  EXPECT_TRUE(link.IsConnected());
  link.OnSocketMessage(uintptr_t(events.WatchedFor(kLinkWatchClose)), 32);
  EXPECT_FALSE(link.IsConnected());
  EXPECT_EQ(events.posted, (std::vector<int>{kLinkAccepted, kLinkClosed}));

  events.Clear();
  port++;
  // The host does listen, so Open itself succeeds and it is the error in the message alone that
  // closes the link.
  const SocketHandle hostListener = fake.net.OpenTcp();
  fake.net.BindListen(hostListener, 0, port, 1);
  ASSERT_TRUE(link.Open(false, "127.0.0.1", port));
  link.OnSocketMessage(uintptr_t(events.WatchedFor(kLinkWatchConnect)), (10061 << 16) | 16);
  EXPECT_FALSE(link.IsConnected());
  EXPECT_EQ(events.posted, std::vector<int>{kLinkClosed}) << "a failed connect closes";
}

// The sockets layer may deliver an event queued for a socket after the
// socket was closed. One for the ended link's connection, with a new link
// listening or connected, leaves the new link as it was; the same event for
// the new link's own socket still ends it.
TEST_F(DirectLinkTest, ALateEventOfAnEndedLinkLeavesTheNewLinkOpen) {
  struct Event {
    const char* name;
    intptr_t lParam;
  };
  const Event lateEvents[] = {
      {"closed", 32},
      {"closed with an error", (10054 << 16) | 32},
      {"a connect that failed", (10061 << 16) | 16},
  };
  enum NewLink { kListens, kHosts, kJoins };
  const char* const newLinkNames[] = {"the new link listens", "the new link hosts a peer",
                                      "the new link has joined a host"};
  for (const bool oldHosted : {true, false}) {
    for (const Event& late : lateEvents) {
      for (const NewLink newLink : {kListens, kHosts, kJoins}) {
        SCOPED_TRACE(std::string(oldHosted ? "old link hosted, " : "old link joined, ") +
                     late.name + ", " + newLinkNames[newLink]);
        if (oldHosted) {
          HostWithPeer();
        } else {
          JoinPeer();
        }
        // The handle is taken before Close, because afterwards it is the only way to name the old
        // connection in a late message.
        const SocketHandle oldTcp = events.WatchedFor(kLinkWatchClose);
        ASSERT_NE(oldTcp, kNoSocket);
        link.Close();
        SocketHandle current = kNoSocket;
        if (newLink == kListens) {
          port++;
          ASSERT_TRUE(link.Open(true, "", port));
          current = events.WatchedFor(kLinkWatchAccept);
        } else {
          if (newLink == kHosts) {
            HostWithPeer();
          } else {
            JoinPeer();
          }
          current = events.WatchedFor(kLinkWatchClose);
        }
        // The link can tell a late event from a current one only by its socket. If both links had
        // the same handle, the checks below would prove nothing.
        ASSERT_NE(current, oldTcp);
        events.Clear();

        link.OnSocketMessage(uintptr_t(oldTcp), late.lParam);
        EXPECT_TRUE(events.posted.empty()) << "the late event was reported";
        EXPECT_TRUE(fake.net.End(current).open) << "the new link's socket was closed";
        if (newLink == kListens) {
          EXPECT_EQ(link.ListenPort(), port) << "the new link stopped listening";
        } else {
          EXPECT_TRUE(link.IsConnected()) << "the new link was closed";
        }

        // The same event for the new link's connection ends it; a listener
        // ends on an error.
        link.OnSocketMessage(uintptr_t(current),
                             newLink == kListens ? intptr_t((10054 << 16) | 8) : late.lParam);
        // A listening link gets an accept event with an error here, because closing and connecting
        // are events of a connection. This second half shows that the first message was ignored
        // for its socket and not for its content.
        EXPECT_FALSE(fake.net.End(current).open);
        EXPECT_FALSE(link.IsConnected());
        EXPECT_EQ(events.posted, std::vector<int>{kLinkClosed});
        events.Clear();
      }
    }
  }
}

TEST_F(DirectLinkTest, HostingAgainAfterAFailedAcceptStartsAfresh) {
  port++;
  ASSERT_TRUE(link.Open(true, "", port));
  // The accept event comes with no connection waiting, so the accept fails and the status window
  // is told so.
  link.OnSocketEvent(events.WatchedFor(kLinkWatchAccept), kLinkWatchAccept, 0);
  ASSERT_EQ(events.posted, std::vector<int>{kLinkFailed}) << "no joiner waited";
  ASSERT_TRUE(link.Open(true, "", port));
  int listeners = 0, datagramSockets = 0;
  for (const qxtest::FakeEnd& e : fake.net.ends) {
    // The fake keeps closed sockets in its list, so those of the first try are skipped and only
    // what is still open counts.
    if (!e.open) continue;
    listeners += e.listening;
    datagramSockets += e.udp;
  }
  EXPECT_EQ(listeners, 1);
  EXPECT_EQ(datagramSockets, 1) << "the first try's chat socket is closed";
  link.Close();
}

TEST_F(DirectLinkTest, OpenRefusesWhatItCannotUse) {
  EXPECT_FALSE(link.Open(false, "example.org", port)) << "names are looked up first";
  EXPECT_FALSE(link.Open(false, "127.0.0.256", port));
  EXPECT_FALSE(link.Open(false, "127.0.0", port));
  // This comes last because no link can be opened after it. The port and the host role would be
  // accepted otherwise, so the refusal is due to the shutdown.
  link.Shutdown();
  EXPECT_FALSE(link.Open(true, "", port)) << "the sockets layer is not started";
}

TEST(DirectLinkAddress, DottedTextsOnly) {
  struct Case {
    const char* text;
    bool ok;
    uint8_t bytes[4];
  };
  // A text needs exactly four numbers from 0 to 255 with nothing after them, and a number of four
  // digits such as "0001" is refused even though its value would fit.
  const Case cases[] = {{"127.0.0.1", true, {127, 0, 0, 1}},
                        {"10.200.3.255", true, {10, 200, 3, 255}},
                        {"0.0.0.0", true, {0, 0, 0, 0}},
                        {"256.1.1.1", false, {}},
                        {"1.2.3", false, {}},
                        {"1.2.3.4.", false, {}},
                        {"1.2.3.4 ", false, {}},
                        {"1..3.4", false, {}},
                        {"0001.2.3.4", false, {}},
                        {"host", false, {}},
                        {"", false, {}}};
  for (const Case& c : cases) {
    uint32_t ip = 0;
    EXPECT_EQ(ParseDottedIpv4(c.text, &ip), c.ok) << c.text;
    if (c.ok) {
      // The address is compared as it lies in memory, first number first, so the check does not
      // depend on the byte order of the machine.
      EXPECT_EQ(std::memcmp(&ip, c.bytes, 4), 0) << c.text;
    }
  }
}

// Chat datagrams: only the other side's address counts, the text is cleaned
// before the chat window sees it, and a full 256-byte datagram fits.
TEST_F(DirectLinkTest, HostTakesChatOnlyFromTheJoiner) {
  link.SetChatWindow(&chatWindow);
  HostWithPeer(6001);
  EXPECT_EQ(link.PeerAddressForTesting().port, 6001) << "the greeting tells the joiner's port";
  ASSERT_EQ(events.shown, std::vector<std::string>{""});

  const SocketHandle stranger = fake.net.OpenUdp();
  fake.net.BindUdp(stranger, 0, 6002);
  const std::string text = "redirect";
  // The nine bytes are the eight letters and the NUL that ends a chat text.
  fake.net.SendTo(stranger, reinterpret_cast<const uint8_t*>(text.c_str()), 9, Loopback(port));
  link.OnSocketEvent(events.WatchedFor(kLinkWatchRead), kLinkWatchRead, 0);
  EXPECT_EQ(events.shown.size(), 1u) << "a third port is not shown";
  std::vector<std::string> queued;
  // The session keeps a queue of its own beside the chat window, so both have to be checked. The
  // empty text in it is the joiner's greeting.
  session.TakeFrameChat(queued);
  EXPECT_EQ(queued, std::vector<std::string>{""}) << "nor queued";

  link.SendText("hello");
  ASSERT_FALSE(fake.net.datagramsSent.empty());
  // If the stranger's datagram had replaced the stored peer address, this line would go to port
  // 6002.
  EXPECT_EQ(fake.net.datagramsSent.back().to.port, 6001) << "replies still go to the joiner";
  EXPECT_EQ(fake.net.End(stranger).datagrams.size(), 0u);
  ASSERT_EQ(fake.net.End(peerUdp).datagrams.size(), 1u);
  const std::vector<uint8_t> hello = {'h', 'e', 'l', 'l', 'o', 0};
  EXPECT_EQ(fake.net.End(peerUdp).datagrams.front().second, hello);
}

TEST_F(DirectLinkTest, JoinerTakesChatOnlyFromTheHost) {
  link.SetChatWindow(&chatWindow);
  JoinPeer();
  const uint8_t text[] = "hi";
  // The fake delivers by port, and the scripted host holds the link's port:
  // the stranger's datagram goes into the joiner's inbox directly.
  const SocketHandle joinerUdp = events.WatchedFor(kLinkWatchRead);
  fake.net.End(joinerUdp).datagrams.emplace_back(Loopback(6002), std::vector<uint8_t>(text, text + 3));
  link.OnSocketEvent(joinerUdp, kLinkWatchRead, 0);
  // Empty, without even a greeting: only the joiner sends one, so a joiner's window starts with
  // nothing shown.
  EXPECT_TRUE(events.shown.empty());
  EXPECT_EQ(link.OwnAddress().port, port) << "replies still go to the host";

  fake.net.End(joinerUdp).datagrams.emplace_back(Loopback(port), std::vector<uint8_t>(text, text + 3));
  link.OnSocketEvent(joinerUdp, kLinkWatchRead, 0);
  EXPECT_EQ(events.shown, std::vector<std::string>{"hi\r\n"});
}

TEST_F(DirectLinkTest, ChatTextIsCleanedAndMayFillTheDatagram) {
  link.SetChatWindow(&chatWindow);
  HostWithPeer(6001);
  events.shown.clear();
  std::vector<std::string> greeting;
  session.TakeFrameChat(greeting);
  struct Case {
    std::vector<uint8_t> datagram;
    bool shown;
    std::string text;
  };
  const std::string full(256, 'x');
  // A full 256 bytes need no NUL, and 257 are dropped whole instead of being cut. Control bytes
  // are removed one by one, so the escape byte goes but the "[2J" behind it stays as plain text.
  // The text ends at the first NUL, which is why 'c' is lost. The CR and LF inside a text go as
  // well, and one line end is added after the cleaning.
  const Case cases[] = {
      {std::vector<uint8_t>(full.begin(), full.end()), true, full},
      {std::vector<uint8_t>(257, 'y'), false, ""},
      {{'a', 0x1B, '[', '2', 'J', 0x07, 'b', 0}, true, "a[2Jb"},
      {{'a', '\r', '\n', 'b', 0, 'c'}, true, "ab"},
      {{0x7F, 'z', 0}, true, "z"},
  };
  const SocketHandle udp = events.WatchedFor(kLinkWatchRead);
  for (const Case& c : cases) {
    events.shown.clear();
    fake.net.End(udp).datagrams.emplace_back(Loopback(6001), c.datagram);
    link.OnSocketEvent(udp, kLinkWatchRead, 0);
    if (c.shown) {
      EXPECT_EQ(events.shown, std::vector<std::string>{c.text + "\r\n"}) << "its line end back";
    } else {
      EXPECT_TRUE(events.shown.empty());
    }
  }
}

// The command both sides run and the pads they apply.
TEST(DirectLinkBlocks, CommandOfThePair) {
  struct Case {
    std::vector<uint8_t> local, peer;
    uint8_t command, argument;
  };
  // The peer's block is checked before it counts: 0x88 is taken with argument 2 but not 9, and
  // 0xF0 and 0xF1 are refused with 10 and 0xFF, while 0xF1 with 9 passes. An unknown command such
  // as 0x42 is refused too. A refused block gives command 0 and argument 0, so the frame runs as
  // if nothing had been asked. When both sides ask, 0x81 is chosen over 0x80.
  const Case cases[] = {
      {Block(0, 0, 0), Block(0, 0, 0), 0, 0},
      {Block(0x80, 0, 0), Block(0, 0, 0), 0x80, 0},
      {Block(0, 0, 0), Block(0x81, 0, 0), 0x81, 0},
      {Block(0x81, 0, 0), Block(0x80, 0, 0), 0x81, 0},
      {Block(0, 0, 0), Block(0x88, 2, 0), 0x88, 2},
      {Block(0, 0, 0), Block(0x88, 9, 0), 0, 0},
      {Block(0, 0, 0), Block(0xF0, 0, 0), 0xF0, 0},
      {Block(0, 0, 0), Block(0xF1, 9, 0), 0xF1, 9},
      {Block(0, 0, 0), Block(0xF0, 10, 0), 0, 0},
      {Block(0, 0, 0), Block(0xF1, 0xFF, 0), 0, 0},
      {Block(0, 0, 0), Block(0x42, 0, 0), 0, 0},
  };
  for (const Case& c : cases) {
    const DirectLinkBlock chosen = ChooseDirectLinkCommand(c.local.data(), c.peer.data());
    EXPECT_EQ(chosen.command, c.command) << int(c.peer[0]) << " " << int(c.peer[1]);
    EXPECT_EQ(chosen.argument, c.argument);
  }
}

TEST(DirectLinkBlocks, HostPlaysPadsOneAndThree) {
  const std::vector<uint8_t> local = Block(0, 0, 0x00002211);
  const std::vector<uint8_t> peer = Block(0, 0, 0x00004433);
  // Each side sends two pads, in the low two bytes. The host's 0x11 and 0x22 become the first and
  // third byte of the result and the joiner's 0x33 and 0x44 the second and fourth, which reads
  // 0x44223311. The flag says whether the local block is the host's. With false the places are
  // swapped, so both sides, each passing its own block first, arrive at the same value.
  EXPECT_EQ(MergeDirectLinkPads(true, local.data(), peer.data()), 0x44223311u);
  EXPECT_EQ(MergeDirectLinkPads(false, local.data(), peer.data()), 0x22441133u);
  const std::vector<uint8_t> bytes = Block(0xF0, 3, 0x04030201);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0xF0, 3, 0, 0, 1, 2, 3, 4}));
  const DirectLinkBlock back = DecodeDirectLinkBlock(bytes.data());
  EXPECT_EQ(back.pads, 0x04030201u);
}

}  // namespace
