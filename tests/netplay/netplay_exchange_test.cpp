// The frame exchange between real sessions linked over loopback sockets: a
// host and its players (and spectators) exchange frames in lockstep, each on
// a thread of its own, or in Back Buffer mode on one thread (nothing there
// ever blocks). Time-outs of the Back Buffer exchange are driven by a fake
// clock; no test waits for time to pass.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "netplay/chat_bridge.h"
#include "netplay/game_io.h"
#include "netplay/net_socket.h"
#include "netplay/netplay_session.h"
#include "netplay/transport.h"
#include "tests/netplay/fake_net.h"
#include "tests/netplay/netplay_game.h"

namespace {

using namespace qxtest;

const auto* const kSockets = ::testing::AddGlobalTestEnvironment(new SocketsStarted);

// A host, its players 1..players-1 and `spectators` spectators, linked.
struct Game {
  explicit Game(const GameShape& shape, int spectators = 0) : shape(shape) {
    BeginGame(host, 0, shape);
    for (int i = 1; i < shape.players; i++) {
      guests.push_back(std::make_unique<NetplaySession>());
      auto ends = LoopbackPair();
      host.links[i - 1].mainSocket = ends.first;
      guests.back()->links[0].mainSocket = ends.second;
      BeginGame(*guests.back(), i, shape);
    }
    for (int k = 0; k < spectators; k++) {
      guests.push_back(std::make_unique<NetplaySession>());
      auto ends = LoopbackPair();
      PeerEntry entry;
      entry.spectator = true;
      entry.link.mainSocket = ends.first;
      host.spectators.push_back(std::move(entry));
      guests.back()->links[0].mainSocket = ends.second;
      BeginGame(*guests.back(), kSpectatorIndex, shape);
    }
    host.spectatorCount.exchange(spectators);
  }
  NetplaySession& Peer(int i) { return i == 0 ? host : *guests[size_t(i - 1)]; }
  int Count() const { return 1 + int(guests.size()); }

  GameShape shape;
  NetplaySession host;
  std::vector<std::unique_ptr<NetplaySession>> guests;
};

// What one peer saw of each frame.
struct Seen {
  std::vector<uint32_t> words;
  std::vector<std::vector<std::string>> chat;
  std::vector<size_t> imageSizes;
  bool failed = false;
};

using InputOf = std::function<uint8_t(int peer, int frame)>;

// Every peer runs `frames` lockstep frames on a thread of its own; a failed
// exchange ends that peer's run.
std::vector<Seen> RunLockstep(Game& game, int frames, const InputOf& input,
                              const std::function<void(int, int)>& beforeFrame = nullptr,
                              const std::function<NetBytes(int, int)>& image = nullptr) {
  std::vector<Seen> seen(size_t(game.Count()));
  std::vector<std::thread> threads;
  for (int p = 0; p < game.Count(); p++) {
    threads.emplace_back([&, p] {
      NetplaySession& s = game.Peer(p);
      for (int f = 0; f < frames; f++) {
        if (beforeFrame) beforeFrame(p, f);
        NetplayFrame out;
        const NetBytes pending = image ? image(p, f) : NetBytes();
        if (!s.ExchangeFrame(input(p, f), out, pending, nullptr)) {
          seen[size_t(p)].failed = true;
          // A host that ended the game leaves its peers nothing to wait for.
          if (p == 0)
            for (auto& guest : game.guests) guest->RaiseStopRequest();
          return;
        }
        seen[size_t(p)].words.push_back(out.padSyncWord);
        seen[size_t(p)].chat.push_back(out.chatLines);
        seen[size_t(p)].imageSizes.push_back(out.stateImage.size());
      }
    });
  }
  for (auto& t : threads) t.join();
  return seen;
}

uint8_t DistinctInput(int peer, int frame) { return uint8_t(0x10 * (peer + 1) + frame); }

TEST(Lockstep, EachSideSeesTheSameWordsAndTheDelayedFramesCarryZero) {
  GameShape shape;
  shape.players = 3;
  shape.delays = {3, 0, 2, 0};
  Game game(shape);
  const int frames = 12;
  auto seen = RunLockstep(game, frames, DistinctInput);
  for (int p = 0; p < game.Count(); p++) {
    ASSERT_FALSE(seen[size_t(p)].failed) << "peer " << p;
    ASSERT_EQ(seen[size_t(p)].words.size(), size_t(frames));
  }
  for (int f = 0; f < frames; f++) {
    uint32_t expected = 0;
    for (int i = 0; i < shape.players; i++) {
      const int d = shape.delays[size_t(i)];
      const uint32_t byte = f < d ? 0 : DistinctInput(i, f - d);
      expected |= byte << (8 * i);
    }
    for (int p = 0; p < game.Count(); p++)
      EXPECT_EQ(seen[size_t(p)].words[size_t(f)], expected) << "peer " << p << " frame " << f;
  }
  EXPECT_EQ(game.host.frameNumber, frames);
  EXPECT_EQ(game.Peer(2).frameNumber, frames);
}

TEST(Lockstep, APlayerWhoseStartFrameLiesAheadIsNotWaitedFor) {
  GameShape shape;
  shape.players = 3;
  Game game(shape);
  // Player 2 is connected but starts at frame 5 and says nothing before:
  // waiting for it would end the game (late joins are off).
  game.host.startFrame[2] = 5;
  NetplaySession silent;
  std::swap(silent.links[0], game.guests[1]->links[0]);
  game.guests.pop_back();
  auto seen = RunLockstep(game, 5, DistinctInput);
  ASSERT_FALSE(seen[0].failed);
  ASSERT_FALSE(seen[1].failed);
  for (int f = 0; f < 5; f++) {
    EXPECT_EQ(seen[0].words[size_t(f)], uint32_t(DistinctInput(0, f) | DistinctInput(1, f) << 8));
    EXPECT_EQ(seen[0].words[size_t(f)] >> 16, 0u);
  }
  EXPECT_TRUE(game.host.links[1].IsOpen());
}

TEST(Lockstep, ChatTravelsAsNickColonTextAndNeverFromASpectator) {
  GameShape shape;
  shape.players = 2;
  Game game(shape, 1);
  auto seen = RunLockstep(game, 3, DistinctInput, [&](int p, int f) {
    if (f != 1) return;
    game.Peer(p).QueueChat(p == 2 ? "watching" : "hello from " + std::to_string(p));
  });
  for (int p = 0; p < game.Count(); p++) {
    ASSERT_FALSE(seen[size_t(p)].failed);
    EXPECT_TRUE(seen[size_t(p)].chat[0].empty());
    EXPECT_EQ(seen[size_t(p)].chat[1],
              (std::vector<std::string>{"host: hello from 0", "ann: hello from 1"}))
        << "peer " << p;
    EXPECT_TRUE(seen[size_t(p)].chat[2].empty());
  }
}

// A chat bridge with lines waiting to be relayed, which records what the
// game said.
class FakeBridge final : public FrameChatBridge {
 public:
  void QueueOutgoing(int mode, const std::string& nick, const std::string& text,
                     bool guest) override {
    outgoing.push_back(std::to_string(mode) + "|" + nick + "|" + text + (guest ? "|guest" : ""));
  }
  bool PopIncoming(int mode, std::string* line) override {
    if (mode != kBridgeNetplayMode || incoming.empty()) return false;
    *line = incoming.front();
    incoming.erase(incoming.begin());
    return true;
  }
  std::vector<std::string> incoming, outgoing;
};

TEST(Lockstep, FourChatLinesLeaveNoRoomAndTheBridgeLineWaitsAFrame) {
  GameShape shape;
  shape.players = 4;
  Game game(shape);
  FakeBridge bridge;
  bridge.incoming = {"irc: hi all"};
  game.host.chatBridge.store(&bridge);
  auto seen = RunLockstep(game, 2, DistinctInput, [&](int p, int f) {
    if (f == 0) game.Peer(p).QueueChat("line " + std::to_string(p));
  });
  const std::vector<std::string> four = {"host: line 0", "ann: line 1", "bob: line 2", "cy: line 3"};
  for (int p = 0; p < game.Count(); p++) {
    ASSERT_FALSE(seen[size_t(p)].failed);
    EXPECT_EQ(seen[size_t(p)].chat[0], four) << "peer " << p;
    EXPECT_EQ(seen[size_t(p)].chat[1], std::vector<std::string>{"irc: hi all"}) << "peer " << p;
  }
  EXPECT_EQ(bridge.outgoing, (std::vector<std::string>{"2|host|line 0", "2|ann|line 1|guest",
                                                       "2|bob|line 2|guest", "2|cy|line 3|guest"}));
}

// A gateway answering one poll with one line, and taking every post.
class GatewayServer : public BridgeRequester {
 public:
  bool Request(const ChatBridgeSettings&, const char*, const std::string* body,
               std::string* response) override {
    if (body) {
      posted.push_back(*body);
      return true;
    }
    *response = reply;
    reply = "[]";
    return true;
  }
  std::string reply = R"([{"gateway":"gw","username":"irc","text":"hi all"}])";
  std::vector<std::string> posted;
};

uint32_t BridgeClock() { return 0; }

// The real bridge behind the frames: a gateway line polled while the game
// runs arrives as "[MB] ..." in a frame on every peer, and the lines typed
// in the game are posted.
TEST(Lockstep, GatewayLinesArriveInFramesOnEveryPeer) {
  GameShape shape;
  shape.players = 2;
  Game game(shape);
  ChatBridge bridge;
  GatewayServer server;
  ChatBridgeSettings settings;
  settings.enabled = true;
  settings.relayGuests = true;
  settings.url = "http://127.0.0.1:1/";
  settings.gateway = "gw";
  settings.nickname = "Host";
  bridge.StartWithoutThread(settings, &server, &BridgeClock, 1);
  bridge.SetMode(kBridgeNetplayMode);
  bridge.WorkerPass();
  ChatBridgeFrames frames(bridge);
  game.host.chatBridge.store(&frames);
  auto seen = RunLockstep(game, 2, DistinctInput, [&](int p, int f) {
    if (f == 0) game.Peer(p).QueueChat("line " + std::to_string(p));
  });
  for (int p = 0; p < game.Count(); p++) {
    ASSERT_FALSE(seen[size_t(p)].failed);
    bool found = false;
    for (const auto& lines : seen[size_t(p)].chat)
      for (const std::string& line : lines) found = found || line == "[MB] irc: hi all";
    EXPECT_TRUE(found) << "peer " << p;
  }
  game.host.chatBridge.store(nullptr);
  // Each pass posts one waiting line.
  for (int pass = 0; pass < 4; pass++) bridge.WorkerPass();
  size_t gameLines = 0;
  for (const std::string& body : server.posted)
    gameLines += body.find("line 0") != std::string::npos || body.find("line 1") != std::string::npos;
  EXPECT_EQ(gameLines, 2u);
}

TEST(Lockstep, AStateImageTravelsOnlyWhereStateTransferWasAgreed) {
  for (bool agreed : {true, false}) {
    GameShape shape;
    shape.stateTransfer = true;
    Game game(shape);
    game.guests[0]->settings.allowStateTransfer = agreed;
    const NetBytes image(3000, 0x5A);
    auto seen = RunLockstep(game, 2, DistinctInput, nullptr, [&](int p, int f) {
      return p == 0 && f == 1 ? image : NetBytes();
    });
    ASSERT_FALSE(seen[0].failed);
    EXPECT_EQ(seen[0].imageSizes, (std::vector<size_t>{0, 3000}));
    if (agreed) {
      ASSERT_FALSE(seen[1].failed);
      EXPECT_EQ(seen[1].imageSizes, (std::vector<size_t>{0, 3000}));
    } else {
      // Malformed for this joiner: its exchange fails.
      EXPECT_TRUE(seen[1].failed);
      EXPECT_EQ(seen[1].words.size(), 1u);
    }
  }
}

// A player whose INPUT is for another frame, too short, or whose link is
// gone: dropped (byte 0 from then on) with late joins, the end of the game
// without.
TEST(Lockstep, ABadPlayerIsDroppedWithLateJoinsAndEndsTheGameWithout) {
  struct Case {
    const char* what;
    std::function<void(SocketHandle)> misbehave;
  };
  const Case cases[] = {
      {"input for another frame",
       [](SocketHandle s) {
         PeerLink l;
         l.mainSocket = s;
         SendFramedMessage(l, GameMessageType::Input, BuildInput(7, 1, ""), kForever, nullptr);
       }},
      {"input of four bytes",
       [](SocketHandle s) {
         PeerLink l;
         l.mainSocket = s;
         SendFramedMessage(l, GameMessageType::Input, NetBytes{0, 0, 0, 0}, kForever, nullptr);
       }},
      {"a frame instead of input",
       [](SocketHandle s) {
         PeerLink l;
         l.mainSocket = s;
         SendFramedMessage(l, GameMessageType::Frame, BuildFrame(0, 0, {}, {}), kForever, nullptr);
       }},
      {"link closed", [](SocketHandle s) { Sockets().Close(s); }},
  };
  for (const Case& c : cases) {
    for (bool lateJoin : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (lateJoin ? ", late joins" : ", no late joins"));
      GameShape shape;
      shape.players = 3;
      shape.lateJoin = lateJoin;
      Game game(shape);
      // Player 2 is replaced by the misbehaving end; player 1 plays on.
      SocketHandle bad = game.guests[1]->links[0].Release().mainSocket;
      game.guests.pop_back();
      c.misbehave(bad);
      auto seen = RunLockstep(game, 3, DistinctInput);
      if (lateJoin) {
        ASSERT_FALSE(seen[0].failed);
        ASSERT_FALSE(seen[1].failed);
        for (int f = 0; f < 3; f++)
          EXPECT_EQ(seen[1].words[size_t(f)],
                    uint32_t(DistinctInput(0, f) | DistinctInput(1, f) << 8));
        EXPECT_FALSE(game.host.links[1].IsOpen());
        EXPECT_TRUE(game.host.names[2].empty());
      } else {
        EXPECT_TRUE(seen[0].failed);
        EXPECT_TRUE(seen[0].words.empty());
        game.host.Stop();  // the host's end closes player 1's link too
      }
      Sockets().Close(bad);
    }
  }
}

TEST(Lockstep, SpectatorsSeeEveryFrameAndASpectatorThatFallsBehindIsDropped) {
  GameShape shape;
  Game game(shape, 2);
  auto seen = RunLockstep(game, 4, DistinctInput);
  for (int p = 0; p < game.Count(); p++) {
    ASSERT_FALSE(seen[size_t(p)].failed);
    EXPECT_EQ(seen[size_t(p)].words, seen[0].words) << "peer " << p;
  }
  // 119 messages waiting are the limit; the 120th is refused.
  PeerEntry slow;
  auto ends = LoopbackPair();
  slow.link.mainSocket = ends.first;
  slow.queue.resize(kSpectatorQueueMessages - 1);
  EXPECT_TRUE(NetplaySession::SendQueued(slow, BuildFrame(0, 0, {}, {})));
  slow.queue.resize(kSpectatorQueueMessages);
  slow.backlog = 0;
  EXPECT_FALSE(NetplaySession::SendQueued(slow, BuildFrame(0, 0, {}, {})));
  slow.queue.clear();
  slow.backlog = kSpectatorQueueBytes;
  EXPECT_FALSE(NetplaySession::SendQueued(slow, BuildFrame(0, 0, {}, {})));
  slow.backlog = kSpectatorQueueBytes - 1;
  EXPECT_TRUE(NetplaySession::SendQueued(slow, BuildFrame(0, 0, {}, {})));
  slow.link.Close();
  Sockets().Close(ends.second);

  // In a game: the host drops a spectator that refuses its frames.
  game.host.spectators[0].backlog = kSpectatorQueueBytes;
  game.guests[1].reset();
  NetplayFrame out;
  std::thread player([&] {
    NetplayFrame frame;
    game.guests[0]->ExchangeFrame(1, frame, {}, nullptr);
  });
  EXPECT_TRUE(game.host.ExchangeFrame(0, out, {}, nullptr));
  player.join();
  EXPECT_EQ(game.host.spectators.size(), 1u);
  EXPECT_EQ(game.host.spectatorCount.load(), 1);
}

// --- Frame numbers near the ends of 32 bits. -------------------------------

// Moves a game that has not begun to start at frame `first`, as a running
// game's WELCOME may put a joiner anywhere in the 32 bits of the wire.
void StartAt(Game& game, uint32_t first) {
  for (int p = 0; p < game.Count(); p++) {
    NetplaySession& s = game.Peer(p);
    const int own = s.ownIndex.load();
    s.frameNumber = first;
    s.queuedFrames = first;
    if (own != kSpectatorIndex) s.firstLocalFrame = first + game.shape.delays[size_t(own)];
  }
  for (size_t i = 0; i < 4; i++) game.host.startFrame[i] = first + game.shape.delays[i];
}

const uint32_t kWrapStarts[] = {0x7FFFFFFFu, 0xFFFFFFFFu, 0x7FFFFFFAu, 0xFFFFFFFAu};

// The words of frames 0..frames-1 of a game of `shape` played with
// DistinctInput, counted from its first frame.
std::vector<uint32_t> ExpectedWords(const GameShape& shape, int frames) {
  std::vector<uint32_t> words;
  for (int f = 0; f < frames; f++) {
    uint32_t expected = 0;
    for (int i = 0; i < shape.players; i++) {
      const int d = shape.delays[size_t(i)];
      expected |= uint32_t(f < d ? 0 : DistinctInput(i, f - d)) << (8 * i);
    }
    words.push_back(expected);
  }
  return words;
}

TEST(Lockstep, FrameNumbersWrapAtThirtyTwoBits) {
  for (uint32_t first : kWrapStarts) {
    SCOPED_TRACE(first);
    GameShape shape;
    shape.players = 3;
    shape.delays = {3, 0, 2, 0};
    Game game(shape, 1);
    StartAt(game, first);
    const int frames = 12;
    auto seen = RunLockstep(game, frames, DistinctInput);
    // A lockstep host's own byte is 0 on frames 0..delay-1 of the numbers
    // (a host's game starts at 0), here also when they come round again.
    std::vector<uint32_t> expected = ExpectedWords(shape, frames);
    for (int f = 0; f < frames; f++)
      if (first + uint32_t(f) < 3u) expected[size_t(f)] &= ~0xFFu;
    for (int p = 0; p < game.Count(); p++) {
      ASSERT_FALSE(seen[size_t(p)].failed) << "peer " << p;
      EXPECT_EQ(seen[size_t(p)].words, expected) << "peer " << p;
      EXPECT_EQ(game.Peer(p).frameNumber, first + uint32_t(frames)) << "peer " << p;
    }
  }
}

// --- Back Buffer: one thread, nothing blocks. ---------------------------

// A fake clock for the session's silence limits over real sockets.
class ClockScope {
 public:
  ClockScope() { old_ = SetNetClock(&clock); }
  ~ClockScope() { SetNetClock(old_); }
  qxtest::FakeClock clock;

 private:
  NetClockSource* old_;
};

// Polls until a frame is confirmed (real loopback may need a few rounds).
int PollUntilFrame(NetplaySession& s, NetplayFrame& out, int rounds = 20000) {
  for (int k = 0; k < rounds; k++) {
    const int r = s.PollFrame(out, {}, nullptr);
    if (r != 0) return r;
    std::this_thread::yield();
  }
  return 0;
}

TEST(BackBuffer, TheNinthQueuedInputIsRefusedQuietly) {
  GameShape shape;
  shape.backBuffer = true;
  shape.delays = {0, 1, 0, 0};
  Game game(shape);
  for (int peer : {0, 1}) {
    NetplaySession& s = game.Peer(peer);
    for (int k = 0; k < 9; k++) EXPECT_TRUE(s.QueueLocalInput(uint8_t(0x20 + k))) << k;
    EXPECT_EQ(s.UnconfirmedInputs(), 8);
    EXPECT_EQ(s.queuedFrames, 8);
    // The ninth went nowhere: the ring keeps frame 8 + delay empty.
    const int d = shape.delays[size_t(peer)];
    EXPECT_EQ(s.inputRing[size_t(8 + d) % 32], 0);
    EXPECT_EQ(s.inputRing[size_t(7 + d) % 32], 0x27);
  }
  // The player sent eight INPUTs, for frames 1..8 (its delay is 1), and no
  // ninth.
  int inputs = 0;
  NetBytes payload;
  while (ReceiveMessage(game.host.links[0], GameMessageType::Input, &payload, kInputPayloadMax,
                        inputs < 8 ? 5000 : 50, nullptr)) {
    EXPECT_EQ(ReadU32LE(payload.data()), uint32_t(inputs + 1));
    inputs++;
  }
  EXPECT_EQ(inputs, 8);
}

// Counts every socket call while it is in place.
class CountingLayer final : public SocketLayer {
 public:
  explicit CountingLayer(SocketLayer& real) : real_(real) {}
  int calls = 0;
  SocketHandle OpenTcp() override { return calls++, real_.OpenTcp(); }
  bool SetNonBlocking(SocketHandle s) override { return calls++, real_.SetNonBlocking(s); }
  bool SetNoDelay(SocketHandle s) override { return calls++, real_.SetNoDelay(s); }
  int Connect(SocketHandle s, const NetAddress& to) override { return calls++, real_.Connect(s, to); }
  bool PendingError(SocketHandle s, int* e) override { return calls++, real_.PendingError(s, e); }
  int Send(SocketHandle s, const uint8_t* d, uint32_t n) override { return calls++, real_.Send(s, d, n); }
  int Recv(SocketHandle s, uint8_t* d, uint32_t n) override { return calls++, real_.Recv(s, d, n); }
  int Peek(SocketHandle s) override { return calls++, real_.Peek(s); }
  int Select(SocketHandle s, bool w, uint32_t t) override { return calls++, real_.Select(s, w, t); }
  void Shutdown(SocketHandle s) override { calls++, real_.Shutdown(s); }
  void Close(SocketHandle s) override { calls++, real_.Close(s); }
  bool BindListen(SocketHandle s, uint32_t a, uint16_t p, int b) override {
    return calls++, real_.BindListen(s, a, p, b);
  }
  uint16_t LocalPort(SocketHandle s) override { return calls++, real_.LocalPort(s); }
  SocketHandle Accept(SocketHandle l) override { return calls++, real_.Accept(l); }
  bool ResolveIpv4(const std::string& h, uint32_t* a) override { return calls++, real_.ResolveIpv4(h, a); }

 private:
  SocketLayer& real_;
};

TEST(BackBuffer, PollRightAfterTheStartReturnsZeroWithoutTouchingTheNetwork) {
  GameShape shape;
  shape.backBuffer = true;
  Game game(shape);
  // Something waits on both links, so a read would find it.
  ASSERT_TRUE(game.guests[0]->QueueLocalInput(1));
  game.guests[0]->queuedFrames = game.guests[0]->frameNumber;
  ASSERT_TRUE(SendFramedMessage(game.host.links[0], GameMessageType::Frame, BuildFrame(0, 0, {}, {}),
                                kForever, nullptr));
  CountingLayer counting(Sockets());
  SocketLayer* old = SetSocketLayer(&counting);
  for (int peer : {0, 1}) {
    NetplayFrame out;
    EXPECT_EQ(game.Peer(peer).PollFrame(out, {}, nullptr), 0) << peer;
    EXPECT_EQ(game.Peer(peer).frameNumber, 0);
  }
  SetSocketLayer(old);
  EXPECT_EQ(counting.calls, 0);
}

TEST(BackBuffer, PlayersConfirmTheHostsFramesAndPredictTheirOwnByte) {
  GameShape shape;
  shape.backBuffer = true;
  shape.players = 3;
  shape.delays = {0, 2, 1, 0};
  Game game(shape, 1);
  const int frames = 12;
  std::vector<Seen> seen(size_t(game.Count()));
  for (int f = 0; f < frames; f++) {
    for (int p = 0; p < 3; p++) ASSERT_TRUE(game.Peer(p).QueueLocalInput(DistinctInput(p, f)));
    // A player queued past the confirmed frame predicts its own byte.
    NetplaySession& ann = game.Peer(1);
    const uint32_t predicted = ann.PredictInput(0xAAAAAAAA, 0);
    const int own = ann.frameNumber - 2;
    EXPECT_EQ((predicted >> 8) & 0xFF, own < 0 ? 0u : DistinctInput(1, own)) << f;
    EXPECT_EQ(predicted & 0xFFFF00FF, 0xAAAA00AAu);
    for (int p = 0; p < game.Count(); p++) {
      NetplayFrame out;
      if (p == 0) {
        // The host confirms once both players' inputs are in.
        ASSERT_EQ(PollUntilFrame(game.host, out), 1) << f;
      } else if (p == 3) {
        // A spectator always takes its frames with the lockstep call.
        ASSERT_TRUE(game.Peer(p).ExchangeFrame(0, out, {}, nullptr)) << f;
      } else {
        ASSERT_EQ(PollUntilFrame(game.Peer(p), out), 1) << "peer " << p << " frame " << f;
      }
      seen[size_t(p)].words.push_back(out.padSyncWord);
    }
  }
  for (int f = 0; f < frames; f++) {
    uint32_t expected = 0;
    for (int i = 0; i < 3; i++) {
      const int d = shape.delays[size_t(i)];
      expected |= uint32_t(f < d ? 0 : DistinctInput(i, f - d)) << (8 * i);
    }
    for (int p = 0; p < game.Count(); p++)
      EXPECT_EQ(seen[size_t(p)].words[size_t(f)], expected) << "peer " << p << " frame " << f;
  }
}

TEST(BackBuffer, FrameNumbersWrapAtThirtyTwoBits) {
  for (uint32_t first : kWrapStarts) {
    SCOPED_TRACE(first);
    GameShape shape;
    shape.backBuffer = true;
    shape.players = 3;
    shape.delays = {3, 2, 1, 0};
    Game game(shape, 1);
    StartAt(game, first);
    const int frames = 12;
    std::vector<Seen> seen(size_t(game.Count()));
    for (int f = 0; f < frames; f++) {
      for (int p = 0; p < 3; p++) ASSERT_TRUE(game.Peer(p).QueueLocalInput(DistinctInput(p, f)));
      EXPECT_EQ(game.Peer(1).UnconfirmedInputs(), 1);
      // Each player predicts its own byte of the frame it is about to
      // confirm and of the one after (queued already: every delay is 1 or
      // more), 0 before its first local frame.
      for (int p = 0; p < 3; p++) {
        for (int k = 0; k < 2; k++) {
          const int own = f + k - shape.delays[size_t(p)];
          EXPECT_EQ(game.Peer(p).PredictInput(0, k), own < 0 ? 0u : uint32_t(DistinctInput(p, own)) << (8 * p))
              << "peer " << p << " frame " << f << " + " << k;
        }
      }
      for (int p = 0; p < game.Count(); p++) {
        NetplayFrame out;
        if (p == 0) {
          ASSERT_EQ(PollUntilFrame(game.host, out), 1) << f;
        } else if (p == 3) {
          ASSERT_TRUE(game.Peer(p).ExchangeFrame(0, out, {}, nullptr)) << f;
        } else {
          ASSERT_EQ(PollUntilFrame(game.Peer(p), out), 1) << "peer " << p << " frame " << f;
        }
        seen[size_t(p)].words.push_back(out.padSyncWord);
      }
    }
    for (int p = 0; p < game.Count(); p++) {
      EXPECT_EQ(seen[size_t(p)].words, ExpectedWords(shape, frames)) << "peer " << p;
      EXPECT_EQ(game.Peer(p).frameNumber, first + uint32_t(frames)) << "peer " << p;
    }
  }
}

TEST(BackBuffer, SilenceEndsAJoinersWaitAfterFourSecondsOrFortyFiveForALargeFrame) {
  struct Case {
    uint32_t frameLength;  // 0: nothing arrives
    uint32_t quiet, ends;
  };
  const Case cases[] = {{0, 3999, 4000}, {900, 3999, 4000}, {901, 44999, 45000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frameLength);
    ClockScope time;
    GameShape shape;
    shape.backBuffer = true;
    Game game(shape);
    NetplaySession& ann = *game.guests[0];
    ASSERT_TRUE(ann.QueueLocalInput(1));
    const uint32_t start = time.clock.now;
    if (c.frameLength) {
      // The header and a part of a long FRAME.
      NetBytes head{uint8_t(GameMessageType::Frame)};
      AppendU32LE(head, c.frameLength);
      head.resize(head.size() + 20);
      ASSERT_TRUE(SendAll(game.host.links[0].mainSocket, head.data(), uint32_t(head.size()),
                          NetTick(), kForever, nullptr));
      // Let the bytes arrive and be taken in.
      NetplayFrame out;
      for (int k = 0; k < 2000 && ann.receiveStates[0].payloadCount < 20; k++) {
        ASSERT_EQ(ann.PollFrame(out, {}, nullptr), 0);
        std::this_thread::yield();
      }
      ASSERT_EQ(ann.receiveStates[0].payloadCount, 20u);
    }
    NetplayFrame out;
    time.clock.now = start + c.quiet;
    EXPECT_EQ(ann.PollFrame(out, {}, nullptr), 0);
    time.clock.now = start + c.ends;
    EXPECT_EQ(ann.PollFrame(out, {}, nullptr), -1);
  }
}

TEST(BackBuffer, TheHostDropsASilentPlayerAfterThreeSecondsOnlyWithLateJoins) {
  for (bool lateJoin : {true, false}) {
    SCOPED_TRACE(lateJoin);
    ClockScope time;
    GameShape shape;
    shape.backBuffer = true;
    shape.players = 3;
    shape.lateJoin = lateJoin;
    Game game(shape);
    const uint32_t start = time.clock.now;
    ASSERT_TRUE(game.host.QueueLocalInput(0x11));
    ASSERT_TRUE(game.guests[0]->QueueLocalInput(0x22));  // player 2 stays silent
    NetplayFrame out;
    time.clock.now = start + 2999;
    for (int k = 0; k < 200; k++) EXPECT_EQ(game.host.PollFrame(out, {}, nullptr), 0);
    EXPECT_EQ(game.host.inputReceived[0], 1) << "player 1's input is kept";
    time.clock.now = start + 3000;
    const int r = game.host.PollFrame(out, {}, nullptr);
    if (lateJoin) {
      EXPECT_EQ(r, 1);
      EXPECT_EQ(out.padSyncWord, 0x2211u);
      EXPECT_FALSE(game.host.links[1].IsOpen());
      EXPECT_TRUE(game.host.links[0].IsOpen());
    } else {
      EXPECT_EQ(r, -1);
    }
  }
}

// A player that stops answering (its process halted, its link still open)
// holds up every FRAME; the others give up on a host that sends none for
// 4000 ms. The host drops the silent one first, and the others play on.
TEST(BackBuffer, ASilentPlayerIsDroppedBeforeTheOthersGiveUpOnTheHost) {
  ClockScope time;
  GameShape shape;
  shape.backBuffer = true;
  shape.players = 3;
  shape.lateJoin = true;
  Game game(shape);
  NetplaySession& host = game.host;
  // Bob (guests[1]) keeps his end open and says nothing.
  NetplaySession& ann = *game.guests[0];
  const uint32_t start = time.clock.now;
  ASSERT_TRUE(host.QueueLocalInput(0x11));
  ASSERT_TRUE(ann.QueueLocalInput(0x22));

  // Time moves in steps of 10 ms; each step Ann polls before the host, as
  // the player whose check comes first.
  uint32_t dropped = 0;
  for (uint32_t t = 0; t <= 4500 && dropped == 0; t += 10) {
    time.clock.now = start + t;
    NetplayFrame out;
    ASSERT_EQ(ann.PollFrame(out, {}, nullptr), 0) << "Ann gave up at " << t << " ms";
    const int r = host.PollFrame(out, {}, nullptr);
    ASSERT_NE(r, -1) << t;
    if (r == 1) {
      dropped = t;
      EXPECT_FALSE(host.links[1].IsOpen());
      EXPECT_EQ(out.padSyncWord, 0x2211u);
      // The FRAME reaches Ann at the same moment.
      ASSERT_EQ(PollUntilFrame(ann, out), 1);
      EXPECT_EQ(out.padSyncWord, 0x2211u);
    }
  }
  ASSERT_GT(dropped, 0u) << "the host never dropped Bob";
  EXPECT_LT(dropped, 4000u);

  // Ann and the host play on, a frame every 16 ms, with Bob's byte 0.
  for (int f = 1; f < 10; f++) {
    time.clock.Advance(16);
    ASSERT_TRUE(host.QueueLocalInput(uint8_t(0x30 + f)));
    ASSERT_TRUE(ann.QueueLocalInput(uint8_t(0x40 + f)));
    NetplayFrame atHost, atAnn;
    ASSERT_EQ(PollUntilFrame(host, atHost), 1) << f;
    ASSERT_EQ(PollUntilFrame(ann, atAnn), 1) << f;
    EXPECT_EQ(atHost.padSyncWord, uint32_t(0x30 + f) | uint32_t(0x40 + f) << 8) << f;
    EXPECT_EQ(atAnn.padSyncWord, atHost.padSyncWord) << f;
  }
  EXPECT_TRUE(host.links[0].IsOpen());
}

TEST(BackBuffer, AStopRequestEndsEveryOperation) {
  GameShape shape;
  shape.backBuffer = true;
  Game game(shape);
  for (int p : {0, 1}) {
    NetplaySession& s = game.Peer(p);
    ASSERT_TRUE(s.QueueLocalInput(1));
    s.RaiseStopRequest();
    NetplayFrame out;
    EXPECT_FALSE(s.QueueLocalInput(1));
    EXPECT_EQ(s.PollFrame(out, {}, nullptr), -1);
    EXPECT_FALSE(s.ExchangeFrame(1, out, {}, nullptr));
  }
}

}  // namespace
