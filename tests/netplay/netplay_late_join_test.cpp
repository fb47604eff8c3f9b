// Late joiners of a running game on the host. The hand-over (WELCOME, ROM,
// battery, state) goes out as fast as the joiner takes it and never holds up
// a frame; a joiner that does not take it, or sends nothing after it, is
// dropped alone while the players play on; one that plays is waited for
// from the frame after its first INPUT, its inputs of the frames that went
// out before passed over. Most cases run on fake sockets with a fake clock,
// where any wait shows as the clock moving; the last runs the real accept
// thread over loopback (also under ThreadSanitizer).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/config.h"
#include "core/nes.h"
#include "netplay/game_io.h"
#include "netplay/netplay_session.h"
#include "netplay/state_image.h"
#include "netplay/transport.h"
#include "tests/core/test_images.h"
#include "tests/netplay/fake_net.h"
#include "tests/netplay/forwarding_layer.h"
#include "tests/netplay/netplay_game.h"

namespace {

using namespace qxtest;

const auto* const kSockets = ::testing::AddGlobalTestEnvironment(new SocketsStarted);

constexpr int kStranger = 3;  // the free player slot the late joiner takes
constexpr size_t kRomBytes = 3 * 1024 * 1024;

NetBytes Framed(GameMessageType type, const NetBytes& payload) {
  NetBytes out{uint8_t(type)};
  AppendU32LE(out, uint32_t(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

struct Message {
  uint8_t type;
  NetBytes payload;
};

// The whole messages in a byte stream (a cut-off last one is left out).
std::vector<Message> Messages(const NetBytes& bytes) {
  std::vector<Message> out;
  size_t at = 0;
  while (bytes.size() - at >= kFrameHeaderSize) {
    const uint32_t length = ReadU32LE(bytes.data() + at + 1);
    if (bytes.size() - at - kFrameHeaderSize < length) break;
    const auto begin = bytes.begin() + long(at + kFrameHeaderSize);
    out.push_back({bytes[at], NetBytes(begin, begin + length)});
    at += kFrameHeaderSize + length;
  }
  return out;
}

uint8_t Hands(int player, uint32_t frame) { return uint8_t(0x31 * (player + 1) + 7 * frame); }

// A host whose accept thread only has to run (the frame exchange serves
// late joiners while it does): the tests place the joiners themselves.
class Host : public NetplaySession {
 public:
  ~Host() override { Stop(); }
  void AcceptThread() override {
    while (!StopRaised(&stopRequest)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

// A running game on fake sockets: the host, players 1 and 2 (scripted by
// the test) and slot 3 free for a late joiner; its first frame is
// `firstFrame`.
class LateGame {
 public:
  LateGame(bool backBuffer, uint8_t strangerDelay = 0, uint32_t firstFrame = 0)
      : backBuffer_(backBuffer) {
    const std::string path = WriteTempFile("late_join.nes", LoopingInes(2, 1));
    nes_ = std::make_unique<NES>(path.c_str(), true);
    NetplaySettings& s = host.settings;
    s.isHost = true;
    s.allowLateJoin = true;
    s.allowSpectators = true;
    s.allowStateTransfer = true;
    s.backBuffer = backBuffer;
    s.players = 4;
    s.playerDelays = {0, 0, 0, strangerDelay};
    s.romImage.assign(kRomBytes, 0x5A);
    host.names = {"host", "ann", "bob", ""};
    for (int i = 1; i <= 2; i++) {
      const auto ends = net.NewPair();
      host.links[size_t(i - 1)].mainSocket = ends.first;
      players_[size_t(i)] = ends.second;
    }
    host.listeningSocket = net.NewEnd();
    host.playerCount.store(3);
    host.frameNumber = firstFrame;
    EXPECT_TRUE(host.StartGame(nes_.get()));
    for (int i = 0; i < 4; i++) host.startFrame[size_t(i)] = firstFrame + s.playerDelays[size_t(i)];
  }
  ~LateGame() {
    host.Stop();
    config = saved_;
  }

  // Places a late joiner that asks for the ROM; returns the host's end of
  // its link (the joiner's end is its peer).
  SocketHandle Stranger(bool spectator, bool stalls) {
    const auto ends = net.NewPair();
    net.End(ends.first).sendStalls = stalls;
    PeerEntry entry;
    entry.link.mainSocket = ends.first;
    entry.romDiffers = true;
    entry.spectator = spectator;
    entry.wantsState = true;
    entry.nickname = "stranger";
    EXPECT_TRUE(host.PlacePendingJoiner(entry));
    return ends.first;
  }

  // One frame of the host with the players' inputs there; `extra` is sent
  // by the late joiner first. True when the frame was confirmed.
  bool Frame(uint32_t f, const NetBytes& extra = NetBytes()) {
    for (int i = 1; i <= 2; i++)
      if (host.links[size_t(i - 1)].IsOpen())
        net.Feed(host.links[size_t(i - 1)].mainSocket,
                 Framed(GameMessageType::Input, BuildInput(f, Hands(i, f), "")));
    if (!extra.empty()) net.Feed(lateEnd, extra);
    NetplayFrame out;
    bool ok;
    if (backBuffer_) {
      ok = host.QueueLocalInput(Hands(0, f)) && host.PollFrame(out, {}, nes_.get()) == 1;
    } else {
      ok = host.ExchangeFrame(Hands(0, f), out, {}, nes_.get());
    }
    words.push_back(out.padSyncWord);
    return ok;
  }

  bool StrangerHeld() const {
    return host.joiners[kStranger - 1].link.IsOpen() || !host.spectators.empty();
  }
  // What reached player i, or the late joiner (index 3).
  NetBytes Received(int i) { return net.Sent(i == kStranger ? lateEnd : host.links[size_t(i - 1)].mainSocket); }
  NetBytes ReceivedByPlayer(int i) {
    const FakeEnd& end = net.End(players_[size_t(i)]);
    return NetBytes(end.in.begin(), end.in.end());
  }

  FakeNetScope fake;
  FakeNet& net = fake.net;
  FakeClock& clock = fake.clock;
  Host host;
  std::vector<uint32_t> words;
  SocketHandle lateEnd = kNoSocket;  // the host's end of the late joiner's link
  NES& machine() { return *nes_; }

 private:
  Config saved_ = config;
  bool backBuffer_;
  std::unique_ptr<NES> nes_;
  std::array<SocketHandle, 3> players_{};
};

// The player's byte of slot 3 in a pad word.
uint32_t Slot3(uint32_t word) { return word >> 24; }

TEST(LateJoinHandOver, AStrangerThatReadsNothingIsDroppedAloneAndNoFrameWaits) {
  for (bool backBuffer : {false, true}) {
    for (bool spectator : {false, true}) {
      SCOPED_TRACE(std::string(backBuffer ? "back buffer" : "lockstep") +
                   (spectator ? ", spectator" : ", player"));
      LateGame game(backBuffer);
      for (int f = 0; f < 10; f++) ASSERT_TRUE(game.Frame(f));
      const SocketHandle stranger = game.Stranger(spectator, true);
      game.lateEnd = stranger;
      const uint32_t start = game.clock.now;
      const int waits = game.net.waits;
      // 120 frames wait for it behind its hand-over, then it is dropped.
      for (int f = 10; f < 130; f++) {
        ASSERT_TRUE(game.Frame(f)) << f;
        ASSERT_TRUE(game.StrangerHeld()) << f;
      }
      EXPECT_EQ(game.host.playerCount.load(), spectator ? 3 : 4);
      EXPECT_EQ(game.host.spectatorCount.load(), spectator ? 1 : 0);
      ASSERT_TRUE(game.Frame(130));
      EXPECT_FALSE(game.StrangerHeld());
      EXPECT_TRUE(game.net.IsClosed(stranger));
      EXPECT_EQ(game.host.names[kStranger], "");
      EXPECT_EQ(game.host.playerCount.load(), 3);
      EXPECT_EQ(game.host.spectatorCount.load(), 0);
      for (int f = 131; f < 140; f++) ASSERT_TRUE(game.Frame(f));
      EXPECT_EQ(game.clock.now, start) << "no frame waited";
      EXPECT_EQ(game.net.waits, waits) << "no frame waited";
      // The players got every frame, slot 3 empty throughout.
      for (int i = 1; i <= 2; i++) {
        const auto frames = Messages(game.ReceivedByPlayer(i));
        ASSERT_EQ(frames.size(), 140u) << i;
        for (size_t f = 0; f < frames.size(); f++) {
          EXPECT_EQ(ReadU32LE(frames[f].payload.data()), uint32_t(f));
          EXPECT_EQ(ReadU32LE(frames[f].payload.data() + 4), game.words[f]);
          EXPECT_EQ(Slot3(game.words[f]), 0u);
        }
      }
    }
  }
}

TEST(LateJoinHandOver, AJoinerThatTookItsBytesButSendsNothingIsDroppedAfterFourSeconds) {
  for (bool backBuffer : {false, true}) {
    SCOPED_TRACE(backBuffer ? "back buffer" : "lockstep");
    LateGame game(backBuffer);
    for (int f = 0; f < 5; f++) ASSERT_TRUE(game.Frame(f));
    game.lateEnd = game.Stranger(false, false);
    const int waits = game.net.waits;
    // Each frame 16 ms later than the last; the hand-over goes out whole at
    // frame 5, and its first INPUT is due within 4000 ms of that.
    int f = 5;
    for (; f < 255; f++) {
      game.clock.Advance(16);
      ASSERT_TRUE(game.Frame(f)) << f;
      ASSERT_TRUE(game.host.joiners[kStranger - 1].link.IsOpen()) << f;
      EXPECT_EQ(game.host.names[kStranger], "stranger");
    }
    game.clock.Advance(16);
    ASSERT_TRUE(game.Frame(f));
    EXPECT_FALSE(game.host.joiners[kStranger - 1].link.IsOpen());
    EXPECT_TRUE(game.net.IsClosed(game.lateEnd));
    EXPECT_EQ(game.host.names[kStranger], "");
    EXPECT_FALSE(game.host.links[kStranger - 1].IsOpen());
    EXPECT_EQ(game.net.waits, waits) << "no frame waited";
    // It got its hand-over and the frames 5..254.
    const auto got = Messages(game.Received(kStranger));
    ASSERT_EQ(got.size(), 4u + 250u);
    EXPECT_EQ(got[0].type, uint8_t(GameMessageType::WelcomeRunning));
    EXPECT_EQ(got[1].payload.size(), kRomBytes);
    EXPECT_EQ(ReadU32LE(got[4].payload.data()), 5u);
    EXPECT_EQ(ReadU32LE(got.back().payload.data()), 254u);
  }
}

TEST(LateJoinHandOver, AJoinerIsWaitedForFromTheFrameAfterItsFirstInputItsEarlierInputsPassedOver) {
  struct Case {
    const char* name;
    bool backBuffer;
    uint32_t first;  // the game's first frame
    uint32_t at;     // its INPUTs from its start frame on come at frame first + at
    bool gap;        // one of the inputs passed over is missing
  };
  const Case cases[] = {
      {"lockstep", false, 0, 20, false},
      {"back buffer", true, 0, 20, false},
      {"lockstep, a gap", false, 0, 20, true},
      {"back buffer, a gap", true, 0, 20, true},
      // Taken in before its start frame: nothing to pass over.
      {"before its start frame", false, 0, 11, false},
      {"at its start frame", true, 0, 12, false},
      // One frame went out without it: its first INPUT is passed over.
      {"lockstep, one frame after its start frame", false, 0, 13, false},
      {"back buffer, one frame after its start frame", true, 0, 13, false},
      // Frame numbers count modulo 2^32: its start frame lies before 2^31
      // (or 2^32) and it is taken in after.
      {"lockstep, across 2^31", false, 0x7FFFFFF1u, 20, false},
      {"back buffer, across 2^31", true, 0x7FFFFFF1u, 20, false},
      {"lockstep, across 2^32", false, 0xFFFFFFF1u, 20, false},
      {"back buffer, across 2^32, a gap", true, 0xFFFFFFF1u, 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t b = c.first;
    LateGame game(c.backBuffer, 2, b);
    for (uint32_t f = 0; f < 10; f++) ASSERT_TRUE(game.Frame(b + f));
    game.lateEnd = game.Stranger(false, false);
    // Starting up, it sends nothing and is not waited for.
    for (uint32_t f = 10; f < c.at; f++) ASSERT_TRUE(game.Frame(b + f));
    EXPECT_EQ(game.host.startFrame[kStranger], b + 12) << "its first INPUT is for frame 10 + 2";
    // Then its inputs from frame 12 (its own frame 10) to this one come at once.
    const uint32_t waited = std::max<uint32_t>(c.at, 12);
    NetBytes inputs;
    for (uint32_t g = 12; g <= waited; g++) {
      if (c.gap && g == 15) continue;
      const NetBytes one =
          Framed(GameMessageType::Input, BuildInput(b + g, Hands(3, b + g), ""));
      inputs.insert(inputs.end(), one.begin(), one.end());
    }
    ASSERT_TRUE(game.Frame(b + c.at, inputs));
    for (uint32_t f = c.at + 1; f < 30; f++) {
      ASSERT_TRUE(game.Frame(b + f, c.gap || f <= waited
                                        ? NetBytes()
                                        : Framed(GameMessageType::Input,
                                                 BuildInput(b + f, Hands(3, b + f), ""))));
    }
    // Its byte from the frame it is waited for on; the others' throughout.
    std::vector<uint32_t> expected;
    for (uint32_t f = 0; f < 30; f++) {
      const uint32_t stranger = f >= waited && !c.gap ? Hands(3, b + f) : 0;
      expected.push_back(uint32_t(Hands(0, b + f)) | Hands(1, b + f) << 8 |
                         Hands(2, b + f) << 16 | stranger << 24);
    }
    EXPECT_EQ(game.words, expected);
    EXPECT_EQ(game.host.links[kStranger - 1].IsOpen(), !c.gap);
    EXPECT_FALSE(game.host.joiners[kStranger - 1].link.IsOpen());
    // It received the game from frame 10 on, in order.
    const auto got = Messages(game.Received(kStranger));
    EXPECT_GE(got.size(), 4u + 10u);
    for (size_t k = 4; k < got.size(); k++)
      EXPECT_EQ(ReadU32LE(got[k].payload.data()), b + uint32_t(10 + k - 4));
  }
}

// Its INPUTs for frames `from`..`to`, as a joiner with no input sends them.
NetBytes StrangerInputs(uint32_t from, uint32_t to) {
  NetBytes bytes;
  for (uint32_t g = from; g - from <= to - from; g++) {
    const NetBytes one = Framed(GameMessageType::Input, BuildInput(g, Hands(3, g), ""));
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  return bytes;
}

TEST(LateJoinHandOver, EachLimitCountsFromTheEndOfTheMessageBeforeItNotFromTheStart) {
  // Its socket takes 512 bytes a call, so the 3 MiB ROM goes over a dozen
  // frames, and the frames come `paceMs` apart: the hand-over takes longer
  // than the limit that follows each message.
  struct Case {
    const char* name;
    bool backBuffer;
    uint32_t paceMs;
    int stallAfter;   // messages that go whole before its socket stalls; 4: none stalls
    bool inputComes;  // its first INPUT comes just inside the limit
    uint32_t limit;   // the limit that follows the last message that went
  };
  const Case cases[] = {
      {"lockstep, its first INPUT after a 5.5 s hand-over", false, 500, 4, true, kInputMs},
      {"back buffer, its first INPUT after a 5.5 s hand-over", true, 500, 4, true, kInputMs},
      {"lockstep, silent after a 5.5 s hand-over", false, 500, 4, false, kInputMs},
      {"back buffer, silent after a 5.5 s hand-over", true, 500, 4, false, kInputMs},
      {"lockstep, the battery stalls after an 11 s ROM", false, 1000, 2, false, kBatterySendMs},
      {"back buffer, the state stalls after an 11 s ROM", true, 1000, 3, false, kStateSendMs},
  };
  // Each case on its own: a failed assertion ends only its case.
  auto run = [](const Case& c) {
    LateGame game(c.backBuffer);
    for (uint32_t f = 0; f < 10; f++) ASSERT_TRUE(game.Frame(f));
    game.lateEnd = game.Stranger(false, false);
    game.net.End(game.lateEnd).maxPerSend = 512;
    const PeerEntry& joiner = game.host.joiners[kStranger - 1];
    game.net.onSend = [&](int) {
      if (joiner.handOver > 0 && 4 - joiner.handOver >= c.stallAfter)
        game.net.End(game.lateEnd).sendStalls = true;
    };
    const uint32_t start = game.clock.now;
    uint32_t f = 10;
    ASSERT_TRUE(game.Frame(f++));
    // Until the messages that go have gone (and the frames behind them).
    uint32_t ended = 0;
    while (4 - joiner.handOver < c.stallAfter || (c.stallAfter == 4 && !joiner.queue.empty())) {
      if (4 - joiner.handOver < c.stallAfter) game.clock.Advance(c.paceMs);
      ASSERT_TRUE(game.Frame(f++));
      ASSERT_TRUE(joiner.link.IsOpen()) << "frame " << f - 1 << ", "
                                        << game.clock.now - start << " ms into its hand-over";
      if (ended == 0 && 4 - joiner.handOver >= c.stallAfter) ended = game.clock.now;
      ASSERT_LT(f, 100u);
    }
    ASSERT_GT(ended - start, kInputMs) << "a slow hand-over";
    // Just inside the limit that followed the last message it is held...
    game.clock.Advance(c.limit - 1);
    ASSERT_TRUE(game.Frame(f, c.inputComes ? StrangerInputs(10, f) : NetBytes()));
    if (c.inputComes) {
      // ... and with its INPUT there, waited for from this frame on.
      EXPECT_TRUE(game.host.links[kStranger - 1].IsOpen());
      EXPECT_EQ(Slot3(game.words.back()), Hands(3, f));
      return;
    }
    EXPECT_TRUE(joiner.link.IsOpen());
    // ... and dropped alone at it.
    game.clock.Advance(1);
    ASSERT_TRUE(game.Frame(f + 1));
    EXPECT_FALSE(joiner.link.IsOpen());
    EXPECT_TRUE(game.net.IsClosed(game.lateEnd));
    EXPECT_EQ(game.host.names[kStranger], "");
    EXPECT_TRUE(game.host.links[0].IsOpen() && game.host.links[1].IsOpen());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(c);
  }
}

TEST(LateJoinHandOver, FramesQueuedBehindTheHandOverGoOutBeforeTheJoinerIsWaitedFor) {
  for (bool backBuffer : {false, true}) {
    SCOPED_TRACE(backBuffer ? "back buffer" : "lockstep");
    LateGame game(backBuffer, 2);
    for (uint32_t f = 0; f < 10; f++) ASSERT_TRUE(game.Frame(f));
    game.lateEnd = game.Stranger(false, false);
    // Its hand-over and frame 10 go at once; then its socket takes nothing
    // for a while and frames 11.. wait in its queue.
    ASSERT_TRUE(game.Frame(10));
    EXPECT_EQ(game.host.joiners[kStranger - 1].handOver, 0);
    game.net.End(game.lateEnd).sendStalls = true;
    ASSERT_TRUE(game.Frame(11));
    const int waits = game.net.waits;
    const uint32_t start = game.clock.now;
    // Having frame 10, it has sent its INPUTs for frames 12 and 13 (its own
    // 10 and 11); it is still held while its frames wait.
    ASSERT_TRUE(game.Frame(12, StrangerInputs(12, 13)));
    ASSERT_TRUE(game.Frame(13));
    EXPECT_TRUE(game.host.joiners[kStranger - 1].link.IsOpen());
    EXPECT_FALSE(game.host.links[kStranger - 1].IsOpen());
    EXPECT_EQ(game.host.joiners[kStranger - 1].queue.size(), 3u);
    // Its socket takes them again: its frames go, then it is waited for,
    // its INPUTs of the frames that went without it passed over.
    game.net.End(game.lateEnd).sendStalls = false;
    ASSERT_TRUE(game.Frame(14, StrangerInputs(14, 14)));
    EXPECT_TRUE(game.host.links[kStranger - 1].IsOpen());
    for (uint32_t f = 15; f < 20; f++) ASSERT_TRUE(game.Frame(f, StrangerInputs(f, f)));
    EXPECT_EQ(game.net.waits, waits) << "no frame waited";
    EXPECT_EQ(game.clock.now, start) << "no frame waited";
    std::vector<uint32_t> slot3, expected;
    for (uint32_t f = 0; f < 20; f++) {
      slot3.push_back(Slot3(game.words[f]));
      expected.push_back(f >= 14 ? Hands(3, f) : 0u);
    }
    EXPECT_EQ(slot3, expected) << "its byte from frame 14 on";
    // It received every frame from 10 on, in order.
    const auto got = Messages(game.Received(kStranger));
    ASSERT_EQ(got.size(), 4u + 10u);
    for (size_t k = 4; k < got.size(); k++)
      EXPECT_EQ(ReadU32LE(got[k].payload.data()), uint32_t(10 + k - 4));
  }
}

TEST(LateJoinHandOver, ASecondJoinerNeverTakesTheSlotOfOneStillTakingItsHandOver) {
  struct Case {
    const char* name;
    bool twoSlotsFree;  // player 2 has left too
    bool spectators;
    int secondIndex;  // the second joiner's index in its WELCOME; -1 refused
    const char* table;  // the peer table while both are there
  };
  const Case cases[] = {
      {"two free slots", true, true, 3,
       "Player 2  TCP  Plaintext\r\nPlayer 3  TCP  Plaintext\r\nPlayer 4  TCP  Plaintext"},
      {"one free slot, a spectator", false, true, kSpectatorIndex,
       "Player 2  TCP  Plaintext\r\nPlayer 3  TCP  Plaintext\r\nPlayer 4  TCP  Plaintext\r\n"
       "Spectator 1  TCP  Plaintext"},
      {"one free slot, no spectators", false, false, -1,
       "Player 2  TCP  Plaintext\r\nPlayer 3  TCP  Plaintext\r\nPlayer 4  TCP  Plaintext"},
  };
  auto run = [](const Case& c) {
    LateGame game(false);
    game.host.settings.allowSpectators = c.spectators;
    if (c.twoSlotsFree) {
      ASSERT_TRUE(game.host.DropPlayer(2));
    }
    const int firstIndex = c.twoSlotsFree ? 2 : 3;
    for (uint32_t f = 0; f < 10; f++) ASSERT_TRUE(game.Frame(f));
    // The first takes nothing yet; the second comes while it waits.
    const SocketHandle first = game.Stranger(false, true);
    ASSERT_TRUE(game.Frame(10));
    ASSERT_EQ(game.host.joiners[size_t(firstIndex - 1)].link.mainSocket, first);
    const SocketHandle second = game.Stranger(false, false);
    ASSERT_TRUE(game.Frame(11));
    EXPECT_EQ(game.host.joiners[size_t(firstIndex - 1)].link.mainSocket, first);
    EXPECT_FALSE(game.net.IsClosed(first));
    EXPECT_EQ(game.host.names[size_t(firstIndex)], "stranger");
    const auto secondGot = Messages(game.net.Sent(second));
    ASSERT_FALSE(secondGot.empty());
    if (c.secondIndex < 0) {
      EXPECT_EQ(game.net.Sent(second), Framed(GameMessageType::Result, {6}));
      EXPECT_TRUE(game.net.IsClosed(second));
    } else {
      WelcomeMessage welcome;
      ASSERT_EQ(secondGot[0].type, uint8_t(GameMessageType::WelcomeRunning));
      ASSERT_TRUE(ParseWelcome(secondGot[0].payload, true, &welcome));
      EXPECT_EQ(welcome.index, c.secondIndex);
      EXPECT_EQ(welcome.frameNumber, 11u);
    }
    EXPECT_EQ(game.host.GetPeerTableText(), c.table);
    // The first's socket takes bytes again: it gets its own hand-over and
    // the frames since it came.
    game.net.End(first).sendStalls = false;
    for (uint32_t f = 12; f < 14; f++) ASSERT_TRUE(game.Frame(f));
    const auto firstGot = Messages(game.net.Sent(first));
    ASSERT_EQ(firstGot.size(), 4u + 4u);
    WelcomeMessage welcome;
    ASSERT_TRUE(ParseWelcome(firstGot[0].payload, true, &welcome));
    EXPECT_EQ(welcome.index, firstIndex);
    EXPECT_EQ(welcome.frameNumber, 10u);
    EXPECT_EQ(firstGot[1].payload.size(), kRomBytes);
    for (size_t k = 4; k < firstGot.size(); k++)
      EXPECT_EQ(ReadU32LE(firstGot[k].payload.data()), uint32_t(10 + k - 4));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(c);
  }
}

TEST(LateJoinHandOver, TheHandOverBytesAreTheWholeMessagesInTheirOrderThenTheFrames) {
  for (bool backBuffer : {false, true}) {
    SCOPED_TRACE(backBuffer ? "back buffer" : "lockstep");
    LateGame game(backBuffer);
    for (int f = 0; f < 10; f++) ASSERT_TRUE(game.Frame(f));
    game.lateEnd = game.Stranger(false, false);
    // Its socket takes 4 KiB a call: the 3 MiB ROM goes over several frames,
    // with frames queued behind it.
    game.net.End(game.lateEnd).maxPerSend = 4096;
    // What the blocking hand-over sent, to an end of its own.
    NetBytes battery, state;
    CaptureBatteryImage(game.machine(), battery);
    ASSERT_TRUE(CaptureStateImage(game.machine(), state));
    game.host.names[kStranger] = "stranger";
    PeerLink sink;
    sink.mainSocket = game.net.NewEnd();
    ASSERT_TRUE(game.host.SendWelcome(sink, kStranger, true, true, battery, state));
    NetBytes expected = game.net.Sent(sink.mainSocket);
    game.host.names[kStranger] = "";
    for (int f = 10; f < 20; f++) ASSERT_TRUE(game.Frame(f)) << f;
    EXPECT_TRUE(game.host.joiners[kStranger - 1].queue.empty()) << "all sent by frame 20";
    // Then the frames, as the players got them from frame 10 on.
    const auto frames = Messages(game.ReceivedByPlayer(1));
    ASSERT_EQ(frames.size(), 20u);
    for (size_t f = 10; f < 20; f++) {
      const NetBytes one = Framed(GameMessageType::Frame, frames[f].payload);
      expected.insert(expected.end(), one.begin(), one.end());
    }
    EXPECT_TRUE(game.Received(kStranger) == expected);
    EXPECT_EQ(game.Received(kStranger).size(), expected.size());
  }
}

TEST(LateJoinHandOver, AHandOverMessageThatDoesNotGoWithinItsTimeOutDropsTheJoiner) {
  struct Case {
    const char* name;
    bool stallsAtOnce;  // else after the WELCOME and a part of the ROM
    uint32_t limit;
  };
  const Case cases[] = {{"the WELCOME", true, 8000}, {"the ROM", false, 45000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LateGame game(false);
    game.lateEnd = game.Stranger(false, c.stallsAtOnce);
    game.net.End(game.lateEnd).maxPerSend = 1000;
    // Taken in at a frame boundary; no frame follows (the game waits for
    // something else): the frame boundary's service alone keeps the time.
    game.host.TakePendingJoiner(&game.machine(), {});
    game.net.End(game.lateEnd).sendStalls = true;
    const auto got = Messages(game.Received(kStranger));
    ASSERT_EQ(got.size(), c.stallsAtOnce ? 0u : 1u);
    ASSERT_TRUE(game.host.joiners[kStranger - 1].link.IsOpen());
    game.clock.Advance(c.limit - 1);
    game.host.ServeLateJoiners();
    EXPECT_TRUE(game.host.joiners[kStranger - 1].link.IsOpen());
    game.clock.Advance(1);
    game.host.ServeLateJoiners();
    EXPECT_FALSE(game.host.joiners[kStranger - 1].link.IsOpen());
    EXPECT_TRUE(game.net.IsClosed(game.lateEnd));
    EXPECT_EQ(game.host.names[kStranger], "");
    EXPECT_EQ(game.host.playerCount.load(), 3);
  }
}

TEST(LateJoinHandOver, ARefusalForAFullGameNeverWaits) {
  LateGame game(false);
  game.host.settings.allowSpectators = false;
  game.host.settings.players = 3;
  game.lateEnd = game.Stranger(false, false);
  game.net.End(game.lateEnd).maxPerSend = 6;
  const uint32_t start = game.clock.now;
  ASSERT_TRUE(game.Frame(0));
  EXPECT_EQ(game.clock.now, start);
  EXPECT_EQ(game.Received(kStranger), Framed(GameMessageType::Result, {6}));
  EXPECT_TRUE(game.net.IsClosed(game.lateEnd));
}

// --- The real accept thread over loopback. ------------------------------

SocketHandle ListenOnLoopback() {
  SocketHandle s = Sockets().OpenTcp();
  if (s == kNoSocket) return s;
  if (!SetNonBlockingNoDelay(s) || !Sockets().BindListen(s, LoopbackIpv4(), 0, 3)) {
    Sockets().Close(s);
    return kNoSocket;
  }
  return s;
}

class LoopbackHost : public NetplaySession {
 public:
  ~LoopbackHost() override { Stop(); }
};

// The system's sockets, noting the port at the far end of every socket the
// thread that put it in place waits on while `watching` is set (other
// threads pass straight through).
class WaitsOfThisThread final : public qxtest::ForwardingLayer {
 public:
  WaitsOfThisThread() : ForwardingLayer(Sockets()), owner_(std::this_thread::get_id()) {}
  bool watching = false;
  std::set<uint16_t> farPorts;

  int Select(SocketHandle s, bool w, uint32_t ms) override {
    Note(s);
    return real_.Select(s, w, ms);
  }
  int SelectRead(const SocketHandle* s, uint32_t n, uint32_t ms) override {
    for (uint32_t i = 0; i < n; i++) Note(s[i]);
    return real_.SelectRead(s, n, ms);
  }

 private:
  void Note(SocketHandle s) {
    if (std::this_thread::get_id() != owner_ || !watching) return;
    NetAddress far;
    farPorts.insert(real_.PeerAddress(s, &far) ? far.port : 0);
  }
  const std::thread::id owner_;
};

TEST(LateJoinThreads, AStrangerTheAcceptThreadTookInNeverHoldsUpTheHostsFrames) {
  const Config saved = config;
  const std::string path = WriteTempFile("late_join_threads.nes", LoopingInes(2, 1));
  auto nes = std::make_unique<NES>(path.c_str(), true);
  WaitsOfThisThread waits;
  GameShape shape;
  shape.players = 3;
  shape.lateJoin = true;
  shape.stateTransfer = true;
  LoopbackHost host;
  NetplaySession player;
  const auto ends = LoopbackPair();
  host.links[0].mainSocket = ends.first;
  player.links[0].mainSocket = ends.second;
  host.settings.allowRomTransfer = true;
  host.settings.romSha256.fill(0x77);
  host.settings.romImage.assign(8 * 1024 * 1024, 0xA5);  // more than loopback's buffers hold
  host.listeningSocket = ListenOnLoopback();
  ASSERT_NE(host.listeningSocket, kNoSocket);
  const uint16_t port = Sockets().LocalPort(host.listeningSocket);
  BeginGame(host, 0, shape);
  BeginGame(player, 1, shape);
  ASSERT_TRUE(host.StartGame(nes.get())) << "starts the accept thread";

  // The stranger asks for the ROM (its digest differs) and reads nothing.
  NetAddress to;
  to.ipv4 = LoopbackIpv4();
  to.port = port;
  PeerLink stranger;
  stranger.mainSocket = ConnectTcp(to, kForever, nullptr);
  ASSERT_TRUE(stranger.IsOpen());
  const uint8_t zeros[kDigestSize] = {};
  const NetBytes hello = Framed(
      GameMessageType::Hello,
      BuildHello(HelloFlags::AcceptsRom | HelloFlags::AcceptsState | HelloFlags::LateJoin |
                     HelloFlags::BackBuffer,
                 zeros, "Stranger"));
  ASSERT_TRUE(SendAll(stranger.mainSocket, hello.data(), uint32_t(hello.size()), NetTick(),
                      kForever, nullptr));

  // Both sides play the same frames: until 100 frames after the stranger
  // was dropped (120 frames after it came, as its frames pile up), or at
  // most kMostFrames. While the stranger is there the host's frames come a
  // millisecond apart at the least, however long the accept thread takes.
  // A frame that waits for the stranger waits on its socket; the host's
  // frames are judged by that, not by the time they took, which a loaded
  // machine stretches.
  constexpr int kMostFrames = 30000;
  std::atomic<int> frames{kMostFrames};
  std::vector<uint32_t> hostWords, playerWords;
  std::thread playerThread([&] {
    for (int f = 0; f < frames.load(); f++) {
      NetplayFrame out;
      if (!player.ExchangeFrame(Hands(1, uint32_t(f)), out, {}, nullptr)) return;
      playerWords.push_back(out.padSyncWord);
    }
  });
  int takenAt = -1, droppedAt = -1;
  waits.watching = true;
  for (int f = 0; f < frames.load(); f++) {
    NetplayFrame out;
    if (!host.ExchangeFrame(Hands(0, uint32_t(f)), out, {}, nes.get())) break;
    hostWords.push_back(out.padSyncWord);
    if (takenAt < 0 && host.names[2] == "Stranger") takenAt = f;
    if (takenAt >= 0 && droppedAt < 0 && host.names[2].empty()) {
      droppedAt = f;
      frames.store(f + 100);
    }
    if (droppedAt < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  waits.watching = false;
  // A host that gave up early lets the player go too.
  if (hostWords.size() != size_t(frames.load())) host.Stop();
  playerThread.join();
  EXPECT_GE(takenAt, 0) << "the accept thread took the stranger in";
  EXPECT_GT(droppedAt, takenAt) << "and it was dropped";
  EXPECT_EQ(hostWords.size(), size_t(frames.load()));
  // The host waited for nothing but its player's INPUTs and its FRAMEs.
  const uint16_t playerPort = Sockets().LocalPort(ends.second);
  const uint16_t strangerPort = Sockets().LocalPort(stranger.mainSocket);
  for (uint16_t p : waits.farPorts)
    EXPECT_EQ(p, playerPort) << (p == strangerPort ? "a frame waited for the stranger"
                                                   : "a frame waited on another socket");
  EXPECT_FALSE(host.joiners[1].link.IsOpen());
  EXPECT_FALSE(host.links[1].IsOpen());
  EXPECT_TRUE(host.links[0].IsOpen()) << "the player plays on";
  EXPECT_EQ(playerWords, hostWords);
  host.Stop();
  player.Stop();
  stranger.Close();
  nes.reset();
  config = saved;
}

}  // namespace
