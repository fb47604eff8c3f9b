// The emulation thread in a netplay game: a real machine and thread with
// fake renderer, input, sound, clock and window, and a real netplay session
// linked over loopback to a peer session that the test drives frame by
// frame. What ends a game, the game's commands and the exit.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/config.h"
#include "base/file_util.h"
#include "core/nes.h"
#include "core/nes_timing.h"
#include "core/pad.h"
#include "netplay/game_io.h"
#include "netplay/kaillera_records.h"
#include "netplay/netplay_session.h"
#include "shell/emulation_thread.h"
#include "shell/session_link.h"
#include "tests/core/test_images.h"
#include "tests/netplay/log_lines.h"
#include "tests/netplay/netplay_game.h"
#include "tests/shell/emulation_fakes.h"

namespace {

using namespace qxtest;

const auto* const kSockets = ::testing::AddGlobalTestEnvironment(new SocketsStarted);

std::string TestName() {
  return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// One side of a game run by an emulation thread.
class NetplayThreadTest : public ::testing::Test {
 protected:
  NetplayThreadTest() : sound(&log), link(session) {}

  void SetUp() override {
    saved = std::make_unique<Config>(config);
    config.emulation.IllegalOp = 0;
    config.emulation.AutoFrameSkip = 1;
    config.graphics.FPSDisp = 0;
    config.movie.AutoNetplay = 0;
    EmulationHost host;
    host.video = &video;
    host.input = &input;
    host.sound = &sound;
    host.clock = &clock;
    host.window = &window;
    host.link = &link;
    host.shortcuts = &shortcuts;
    thread.SetHost(host);
    imagePath = WriteTempFile("qx_netthread_" + TestName() + ".nes", LoopingInes(1, 1));
    nes = std::make_unique<NES>(imagePath.c_str(), true);
    video.machine = nes.get();
  }
  void TearDown() override {
    thread.Stop();
    session.Stop();
    peer.Stop();
    nes.reset();
    std::remove(imagePath.c_str());
    for (const std::string& f : files) std::remove(f.c_str());
    config = *saved;
  }

  // The thread's session plays `own` (0 host, 1 player, 4 spectator); the
  // peer session, driven by the test, plays the other end.
  void Link(int own, const GameShape& shape) {
    auto ends = LoopbackPair();
    BeginGame(session, own, shape);
    BeginGame(peer, own == 0 ? 1 : 0, shape);
    session.links[0].mainSocket = ends.first;
    if (own == kSpectatorIndex) {
      PeerEntry entry;
      entry.link.mainSocket = ends.second;
      peer.spectators.push_back(std::move(entry));
    } else {
      peer.links[0].mainSocket = ends.second;
    }
    nes->SetNetplayMode(1, shape.players);
  }
  // The thread starts offline and is told of the game; the game's frames
  // begin once the commands are through (a player waiting for its host's
  // first FRAME would hold the next command up).
  void Start() {
    const int state = session.netplayState.exchange(kNetplayNone);
    ASSERT_EQ(thread.Start(&windowToken, nes.get()), 1);
    thread.Pause();
    session.netplayState.exchange(state);
    thread.SendCode(kEmuNetplayStarted);
    thread.Resume();
  }
  // The peer host's frames, in lockstep with the thread's player.
  bool PeerFrame(const NetBytes& image = {}) {
    NetplayFrame out;
    return peer.ExchangeFrame(0x5A, out, image, nullptr);
  }
  bool ShownAtLast(const std::string& text) {
    return WaitFor([&] {
      for (const std::string& m : video.Messages())
        if (m == text) return true;
      return false;
    });
  }
  // Waits until the condition holds, looked at only while the thread is
  // paused (it owns the session's counters and the machine).
  template <class Pred>
  bool WhilePausedFor(Pred pred) {
    return WaitFor([&] {
      thread.Pause();
      const bool holds = pred();
      thread.Resume();
      return holds;
    });
  }
  // The host's frames for a Back Buffer player: frame f carries 0x40 + f.
  void PeerBackBufferFrames(int count) {
    for (int f = 0; f < count; f++) {
      NetplayFrame out;
      ASSERT_TRUE(peer.QueueLocalInput(uint8_t(0x40 + f)));
      int r = 0;
      for (int k = 0; k < 100000 && r == 0; k++) r = peer.PollFrame(out, {}, nullptr);
      ASSERT_EQ(r, 1) << f;
    }
  }
  // The frame log's frame lines, checked to run 0, 1, 2... between its
  // start and end lines; each line's word goes to `words`.
  std::vector<std::string> FrameLines(const std::string& path, std::vector<uint32_t>* words) {
    const std::vector<std::string> lines = qxtest::ReadLogLines(path);
    std::vector<std::string> frames;
    EXPECT_GE(lines.size(), 2u);
    if (lines.size() < 2) return frames;
    EXPECT_EQ(lines.front(), "start: index 1 frame 0");
    EXPECT_EQ(lines.back(), "end: netplay ended");
    const std::regex frame("frame ([0-9]+) word ([0-9a-f]{8}) ram [0-9a-f]{8} cart [0-9a-f]{8} "
                           "nt [0-9a-f]{8} pal [0-9a-f]{8}( chat=\\[.*\\])*");
    for (size_t i = 1; i + 1 < lines.size(); i++) {
      std::smatch m;
      if (!std::regex_match(lines[i], m, frame)) {
        ADD_FAILURE() << "not a frame line: " << lines[i];
        continue;
      }
      EXPECT_EQ(std::stoi(m[1].str()), int(frames.size())) << lines[i];
      words->push_back(uint32_t(std::stoul(m[2].str(), nullptr, 16)));
      frames.push_back(lines[i]);
    }
    return frames;
  }
  std::string StateFile(const char* name) {
    files.push_back(TestTempDir() + "/qx_" + TestName() + name);
    return files.back();
  }

  EventLog log;
  FakeVideo video;
  FakeInput input;
  FakeSound sound;
  FastClock clock;
  FakeWindow window;
  FakeShortcuts shortcuts;
  NetplaySession session, peer;
  SessionLink link;
  EmulationThread thread;
  std::unique_ptr<NES> nes;
  std::unique_ptr<Config> saved;
  std::string imagePath;
  std::vector<std::string> files;
  int windowToken = 0;
};

TEST_F(NetplayThreadTest, TheStartSaysWhatKindOfGameRuns) {
  struct Case {
    int own, players;
    bool backBuffer;
    const char* text;
  };
  const Case cases[] = {
      {1, 2, false, "P2P. Delay: 3 fr."},
      {1, 4, true, "Built-in server. Delay: 3 fr. Back Buffer on."},
      {kSpectatorIndex, 2, false, "P2P. Delay: 0 fr."},
  };
  for (const Case& c : cases) {
    GameShape shape;
    shape.players = c.players;
    shape.backBuffer = c.backBuffer;
    shape.delays = {1, 3, 2, 2};
    BeginGame(session, c.own, shape);
    ASSERT_EQ(thread.Start(&windowToken, nullptr), 1);
    thread.SendCode(kEmuNetplayStarted);
    EXPECT_EQ(video.LastMessage(), c.text);
    thread.Stop();
    session.Stop();
  }
}

TEST_F(NetplayThreadTest, LockstepFramesCarryTheHostsWordAndItsChat) {
  GameShape shape;
  Link(1, shape);
  Start();
  peer.QueueChat("hi there");
  for (int f = 0; f < 20; f++) ASSERT_TRUE(PeerFrame()) << f;
  thread.Pause();
  EXPECT_EQ(nes->pad->GetSyncWord(), 0x5Au) << "the host's byte reaches the pads";
  std::vector<std::string> lines;
  session.TakeDisplayLines(lines);
  EXPECT_EQ(lines, std::vector<std::string>{"host: hi there"});
  EXPECT_EQ(session.netplayState.load(), kNetplayOwnGame);
  thread.Resume();
}

TEST_F(NetplayThreadTest, AStateInAFrameWithoutStateTransferEndsTheGameAsDisconnected) {
  GameShape shape;
  Link(1, shape);
  peer.settings.allowStateTransfer = true;  // the host sends what the player never agreed to
  Start();
  ASSERT_TRUE(PeerFrame());
  PeerFrame(NetBytes(64, 1));
  ASSERT_TRUE(ShownAtLast("Netplay disconnected."));
  EXPECT_TRUE(WaitFor([&] { return session.netplayState.load() == kNetplayNone; }));
  EXPECT_TRUE(WaitFor([&] { return window.ChatLinesReady() == std::vector<int>{1}; }));
  // The machine runs on offline.
  const uint64_t before = video.cycles;
  EXPECT_TRUE(WaitFor([&] { return video.cycles > before; }));
  EXPECT_FALSE(link.IsLinkBusy());
}

TEST_F(NetplayThreadTest, ARejectedStateEndsTheGameAndTheMachineRunsOnOffline) {
  GameShape shape;
  shape.stateTransfer = true;
  Link(1, shape);
  Start();
  ASSERT_TRUE(PeerFrame());
  ASSERT_TRUE(PeerFrame(NetBytes(64, 1)));  // not a state of this machine
  ASSERT_TRUE(ShownAtLast("Netplay state rejected."));
  EXPECT_TRUE(WaitFor([&] { return session.netplayState.load() == kNetplayNone; }));
  const uint64_t before = video.cycles;
  EXPECT_TRUE(WaitFor([&] { return video.cycles > before; }));
  thread.Pause();
  EXPECT_EQ(nes->pad->GetSyncWord(), 0u) << "the pads are cleared";
  EXPECT_EQ(nes->netplayMode, 0);
  thread.Resume();
}

TEST_F(NetplayThreadTest, TheHostSendsAValidStateFileAndTheOthersCannot) {
  // A state of this machine, one that is not, and one past 512 KiB.
  const std::string good = StateFile("good.st"), bad = StateFile("bad.st"), big = StateFile("big.st");
  ASSERT_EQ(nes->SaveStateFile(good.c_str()), 1);
  ASSERT_TRUE(WriteFileBytes(bad, std::vector<uint8_t>(300, 7)));
  std::vector<uint8_t> goodBytes;
  ASSERT_TRUE(ReadFileCapped(good, goodBytes, 1 << 20));
  const size_t goodSize = goodBytes.size();
  goodBytes.resize(0x80001, 0);
  ASSERT_TRUE(WriteFileBytes(big, goodBytes));

  struct Case {
    int own;
    bool stateTransfer;
    const std::string* path;
    const char* text;
  };
  const Case cases[] = {
      {0, true, &good, "Sending state."},
      {0, true, &bad, "State load unavailable."},
      {0, true, &big, "State load unavailable."},
      {0, false, &good, "State load unavailable."},
      {1, true, &good, "State load unavailable."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + *c.path + " own " + std::to_string(c.own));
    GameShape shape;
    shape.stateTransfer = c.stateTransfer;
    // A host without connected players runs freely; a spectator's end
    // shows what the host sends. The command reaches a paused thread.
    BeginGame(session, c.own, shape);
    nes->SetNetplayMode(1, 2);
    auto ends = LoopbackPair();
    PeerEntry watcher;
    watcher.link.mainSocket = ends.first;
    session.spectators.push_back(std::move(watcher));
    session.netplayState.exchange(kNetplayNone);
    ASSERT_EQ(thread.Start(&windowToken, nes.get()), 1);
    thread.Pause();
    session.netplayState.exchange(kNetplayOwnGame);
    thread.SendCommand(kEmuStateLoad, c.path->c_str(), -1);
    EXPECT_EQ(video.LastMessage(), c.text);
    EXPECT_EQ(thread.PendingStateImage().empty(), std::string(c.text) != "Sending state.");
    if (c.own == 0) {
      thread.Resume();
      // A later FRAME carries the state, and only that one.
      PeerLink watch;
      watch.mainSocket = ends.second;
      NetBytes payload;
      FrameMessage frame;
      int withState = 0;
      for (int k = 0; k < 50; k++) {
        ASSERT_TRUE(ReceiveMessage(watch, GameMessageType::Frame, &payload, kFramePayloadMax,
                                   kForever, nullptr));
        ASSERT_TRUE(ParseFrame(payload, ReadU32LE(payload.data()), true, &frame));
        if (!frame.stateImage.empty()) {
          EXPECT_EQ(frame.stateImage.size(), goodSize);
          withState++;
        }
      }
      EXPECT_EQ(withState, std::string(c.text) == "Sending state." ? 1 : 0);
      thread.Pause();
    }
    thread.Stop();
    session.Stop();
    Sockets().Close(ends.second);
  }
}

TEST_F(NetplayThreadTest, CommandsThatWouldLeaveThePeersAreRefusedDuringAGame) {
  const std::string movie = StateFile("movie.qmv");
  const std::string tape = StateFile("tape.tap");
  struct Case {
    int code;
    const void* pointer;
    int integer;
  };
  const Case cases[] = {
      {kEmuUserPause, nullptr, -1},
      {kEmuOneFrame, nullptr, -1},
      {kEmuThrottle, nullptr, -1},
      {kEmuFrameSkipAuto, nullptr, -1},
      {kEmuFrameSkipUp, nullptr, -1},
      {kEmuFrameSkipDown, nullptr, -1},
      {kEmuHardReset, nullptr, -1},
      {kEmuSoftReset, nullptr, -1},
      {kEmuDisk, MailboxCommand::FromValue(1), -1},
      {kEmuExpansion, MailboxCommand::FromValue(1), -1},
      {kEmuMoviePlay, movie.c_str(), -1},
      {kEmuMovieRecord, movie.c_str(), -1},
      {kEmuMovieAppend, movie.c_str(), -1},
      {kEmuTapePlay, tape.c_str(), -1},
      {kEmuTapeRecord, tape.c_str(), -1},
      {kEmuTapeStop, nullptr, -1},
      {kEmuBarcode, "4901234567894", 13},
      {kEmuTurboFileBank, MailboxCommand::FromValue(3), -1},
  };
  GameShape shape;
  BeginGame(session, 0, shape);  // a host without players runs freely
  nes->SetNetplayMode(1, 2);
  ASSERT_EQ(thread.Start(&windowToken, nes.get()), 1);
  const int expansion = nes->pad->expansionType;
  const int bank = nes->turboFileBank;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const size_t shown = video.MessageCount();
    thread.SendCommand(c.code, c.pointer, c.integer);
    EXPECT_EQ(video.MessageCount(), shown);
    // Frames go on: nothing paused the game.
    thread.Pause();
    const uint32_t frame = session.frameNumber;
    thread.Resume();
    EXPECT_TRUE(WhilePausedFor([&] { return session.frameNumber > frame + 2; }));
  }
  thread.Pause();
  EXPECT_EQ(nes->pad->expansionType, expansion);
  EXPECT_EQ(nes->turboFileBank, bank);
  EXPECT_EQ(nes->moviePlay, 0);
  EXPECT_EQ(nes->movieRecord, 0);
  EXPECT_FALSE(std::ifstream(tape).good());
  EXPECT_FALSE(std::ifstream(movie).good());
  thread.Resume();
}

TEST_F(NetplayThreadTest, EndCommandAndExitEndTheGame) {
  for (bool exit : {false, true}) {
    SCOPED_TRACE(exit ? "exit" : "command 16");
    GameShape shape;
    BeginGame(session, 0, shape);
    nes->SetNetplayMode(1, 2);
    ASSERT_EQ(thread.Start(&windowToken, nes.get()), 1);
    thread.SendCode(kEmuNetplayStarted);
    ChatTypingFlag.exchange(1);
    if (exit)
      thread.Stop();
    else
      thread.SendCode(kEmuNetplayEnd);
    EXPECT_EQ(session.netplayState.load(), kNetplayNone);
    EXPECT_EQ(nes->netplayMode, 0);
    EXPECT_EQ(window.ChatLinesReady().back(), 1);
    EXPECT_EQ(ChatTypingFlag.load(), 0) << "the end of a game stops the chat line";
    thread.Stop();
  }
  EXPECT_EQ(window.ChatLinesReady(), (std::vector<int>{1, 1}));
}

TEST_F(NetplayThreadTest, TheFrameLogOfALockstepGameHasEveryConfirmedFrame) {
  const std::string path = StateFile("frames.log");
  link.SetFrameLogPath(path);
  GameShape shape;
  Link(1, shape);
  Start();
  ASSERT_TRUE(PeerFrame());
  peer.QueueChat("hi there");
  for (int f = 1; f < 21; f++) ASSERT_TRUE(PeerFrame()) << f;
  // A frame is written at the next exchange, once the machine has run it:
  // frame 19 is, 20 may be.
  ASSERT_TRUE(WhilePausedFor([&] { return session.frameNumber == 21; }));
  thread.Stop();
  std::vector<uint32_t> words;
  const std::vector<std::string> frames = FrameLines(path, &words);
  ASSERT_GE(frames.size(), 20u);
  for (uint32_t word : words) EXPECT_EQ(word & 0xFF, 0x5Au) << "the host's byte";
  EXPECT_EQ(frames[0].find("chat="), std::string::npos);
  EXPECT_NE(frames[1].find(" chat=[host: hi there]"), std::string::npos) << frames[1];
}

TEST_F(NetplayThreadTest, TheFrameLogOfABackBufferGameHasEveryConfirmedFrame) {
  const std::string path = StateFile("frames.log");
  link.SetFrameLogPath(path);
  GameShape shape;
  shape.backBuffer = true;
  Link(1, shape);
  Start();
  PeerBackBufferFrames(21);
  ASSERT_TRUE(WhilePausedFor([&] {
    return session.frameNumber == 21 && thread.LastConfirmedWord() == 0x40 + 20;
  }));
  thread.Stop();
  std::vector<uint32_t> words;
  ASSERT_GE(FrameLines(path, &words).size(), 20u);
  for (size_t f = 0; f < words.size(); f++) EXPECT_EQ(words[f] & 0xFF, 0x40 + f) << f;
}

// A game the thread never ended (stopped by the main window) leaves the
// next game a log of its own.
TEST_F(NetplayThreadTest, EachGameHasAFrameLogOfItsOwn) {
  const std::string path = StateFile("frames.log");
  link.SetFrameLogPath(path);
  GameShape shape;
  // A host without connected players runs freely.
  BeginGame(session, 0, shape);
  nes->SetNetplayMode(1, 2);
  Start();
  ASSERT_TRUE(WhilePausedFor([&] { return session.frameNumber > 5; }));
  thread.Pause();
  session.netplayState.exchange(kNetplayNone);
  thread.Resume();
  thread.Pause();
  const uint32_t next = session.frameNumber;
  session.netplayState.exchange(kNetplayOwnGame);
  thread.SendCode(kEmuNetplayStarted);
  thread.Resume();
  ASSERT_TRUE(WhilePausedFor([&] { return session.frameNumber > next + 5; }));
  thread.Stop();
  const std::vector<std::string> lines = qxtest::ReadLogLines(path);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines.front(), "start: index 0 frame " + std::to_string(next));
  EXPECT_EQ(lines[1].rfind("frame " + std::to_string(next) + " ", 0), 0u) << lines[1];
  EXPECT_EQ(lines.back(), "end: netplay ended");
}

// The client library of a two-player Kaillera game: player 1's input on
// its n-th frame is 0x40 + n.
std::atomic<int> kailleraFramesServed{0};
int QX_KAILLERA_CALL ServeKailleraFrame(void* values, int size) {
  auto* bytes = static_cast<uint8_t*>(values);
  std::memcpy(bytes + kKailleraRecordBytes, bytes, size_t(size));
  const KailleraRecord first =
      MakeKailleraFrameRecord(uint8_t(0x40 + kailleraFramesServed++), false);
  std::memcpy(bytes, first.data(), first.size());
  return int(2 * kKailleraRecordBytes);
}

TEST_F(NetplayThreadTest, TheFrameLogOfAKailleraGameCountsItsFrames) {
  const std::string path = StateFile("frames.log");
  link.SetFrameLogPath(path);
  kailleraFramesServed = 0;
  session.kaillera.kailleraModifyPlayValues = ServeKailleraFrame;
  GameShape shape;
  BeginGame(session, 1, shape);
  session.netplayState.exchange(kNetplayKailleraGame);
  nes->SetNetplayMode(1, 2);
  Start();
  ASSERT_TRUE(WhilePausedFor([&] { return kailleraFramesServed > 5; }));
  session.KailleraChatReceived("ann", "hi");
  ASSERT_TRUE(WhilePausedFor([&] { return kailleraFramesServed > 30; }));
  thread.Stop();
  session.kaillera = KailleraClient{};
  std::vector<uint32_t> words;
  const std::vector<std::string> frames = FrameLines(path, &words);
  ASSERT_GE(frames.size(), 30u);
  for (size_t f = 0; f < words.size(); f++) EXPECT_EQ(words[f] & 0xFF, (0x40 + f) & 0xFF) << f;
  int chats = 0;
  for (const std::string& line : frames) chats += line.find(" chat=[ann: hi]") != std::string::npos;
  EXPECT_EQ(chats, 1);
}

// A game the main window stopped between two frames, with the program
// closed before another game: the log still says it ended.
TEST_F(NetplayThreadTest, AFrameLogLeftOpenEndsWithTheLink) {
  const std::string path = StateFile("frames.log");
  kailleraFramesServed = 0;
  session.kaillera.kailleraModifyPlayValues = ServeKailleraFrame;
  BeginGame(session, 1, GameShape());
  session.netplayState.exchange(kNetplayKailleraGame);
  {
    SessionLink closing(session);
    closing.SetFrameLogPath(path);
    for (int f = 0; f < 3; f++) {
      NetplayFrame frame;
      ASSERT_TRUE(closing.ExchangeFrame(0, frame, {}, nes.get())) << f;
    }
    session.netplayState.exchange(kNetplayNone);
  }
  session.kaillera = KailleraClient{};
  std::vector<uint32_t> words;
  EXPECT_EQ(FrameLines(path, &words).size(), 2u);
}

TEST_F(NetplayThreadTest, AFrameLogThatCannotBeMadeLeavesTheGameAlone) {
  link.SetFrameLogPath(TestTempDir() + "no-such-folder/frames.log");
  GameShape shape;
  Link(1, shape);
  Start();
  for (int f = 0; f < 20; f++) ASSERT_TRUE(PeerFrame()) << f;
  EXPECT_TRUE(WhilePausedFor([&] { return session.frameNumber == 20; }));
  EXPECT_EQ(session.netplayState.load(), kNetplayOwnGame);
}

TEST_F(NetplayThreadTest, ABackBufferPlayerRunsAheadAndConfirmsTheHostsFrames) {
  GameShape shape;
  shape.backBuffer = true;
  Link(1, shape);
  Start();
  // The player queues up to 8 frames without the host.
  EXPECT_TRUE(WhilePausedFor([&] { return session.UnconfirmedInputs() == 8; }));
  const uint64_t cyclesAhead = video.cycles;
  // Then the host's frames confirm them one by one.
  PeerBackBufferFrames(30);
  EXPECT_TRUE(WhilePausedFor([&] {
    return session.frameNumber == 30 && thread.LastConfirmedWord() == 0x40 + 29;
  }));
  EXPECT_GT(video.cycles, cyclesAhead);
  EXPECT_EQ(session.netplayState.load(), kNetplayOwnGame);
}

TEST_F(NetplayThreadTest, ABackBufferPlayerWhoseHostFallsSilentEndsTheGame) {
  GameShape shape;
  shape.backBuffer = true;
  Link(1, shape);
  Start();
  EXPECT_TRUE(WhilePausedFor([&] { return session.UnconfirmedInputs() == 8; }));
  peer.links[0].Close();
  ASSERT_TRUE(ShownAtLast("Netplay disconnected."));
  EXPECT_TRUE(WaitFor([&] { return session.netplayState.load() == kNetplayNone; }));
}

// A spectator of a Back Buffer game queues no input of its own: it takes the
// host's frames one by one with the lockstep call and stays in the game.
// The host keeps up to 20 frames ahead of it (a spectator that waits for a
// frame cannot be paused), told how far it is by the picture's cycle count.
TEST_F(NetplayThreadTest, ABackBufferSpectatorRunsEveryFrameTheHostSends) {
  const std::string path = StateFile("frames.log");
  link.SetFrameLogPath(path);
  GameShape shape;
  shape.backBuffer = true;
  Link(kSpectatorIndex, shape);
  const int state = session.netplayState.exchange(kNetplayNone);
  ASSERT_EQ(thread.Start(&windowToken, nes.get()), 1);
  thread.Pause();
  session.netplayState.exchange(state);
  thread.SendCode(kEmuNetplayStarted);
  const uint64_t start = video.cycles.load();
  thread.Resume();

  const uint64_t perFrame = uint64_t(kNtscTiming.masterPerFrame);
  std::atomic<bool> enough{false};
  std::thread host([&] {
    for (int f = 0; f < 5000 && !enough.load(); f++) {
      while (!enough.load() && video.cycles.load() + 20 * perFrame < start + uint64_t(f) * perFrame)
        SleepMilliseconds(1);
      NetplayFrame out;
      if (!peer.QueueLocalInput(uint8_t(0x40 + f))) return;
      int r = 0;
      for (int k = 0; k < 100000 && r == 0; k++) r = peer.PollFrame(out, {}, nullptr);
      if (r != 1) return;
    }
  });
  int32_t frames = 0;
  EXPECT_TRUE(WhilePausedFor([&] {
    frames = session.frameNumber;
    return frames >= 60 && nes->pad->GetSyncWord() == uint8_t(0x40 + frames - 1);
  })) << frames;
  enough = true;
  host.join();
  EXPECT_EQ(session.netplayState.load(), kNetplayOwnGame);
  EXPECT_FALSE(video.HasMessage("Netplay disconnected."));
  EXPECT_EQ(peer.spectators.size(), 1u) << "the host kept its spectator";
  thread.Stop();
  // Every frame it ran carried the host's word.
  const std::vector<std::string> lines = ReadLogLines(path);
  ASSERT_GE(lines.size(), 61u);
  EXPECT_EQ(lines[0], "start: index 4 frame 0");
  for (int f = 0; f < 60; f++) {
    char head[40];
    std::snprintf(head, sizeof head, "frame %d word %08x ", f, unsigned(uint8_t(0x40 + f)));
    EXPECT_EQ(lines[size_t(f) + 1].rfind(head, 0), 0u) << lines[size_t(f) + 1];
  }
}

}  // namespace
