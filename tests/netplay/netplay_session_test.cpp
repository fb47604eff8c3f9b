// The session's settings, worker and status words, starting a game on a
// machine built from a generated cartridge, and stopping.
#include "netplay/netplay_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>
#include <vector>

#include "base/chat_typing.h"
#include "base/config.h"
#include "base/thread_sync.h"
#include "core/nes.h"
#include "netplay/state_image.h"
#include "tests/core/test_images.h"
#include "tests/netplay/fake_net.h"

namespace {

// A session whose handshake a test scripts: Host and Join wait until the
// test releases them (or the stop request is raised), then succeed, fail or
// run out of memory.
class ScriptedSession : public NetplaySession {
 public:
  enum Outcome { kSucceed, kFail, kOutOfMemory };
  // Stopping here, while the derived part still exists, matters because the worker runs the
  // overrides and reads the members below. Left to the base destructor, they would already be
  // gone.
  ~ScriptedSession() override { Stop(); }

  bool Host() override {
    hostCalls++;
    return Finish();
  }
  bool Join() override {
    joinCalls++;
    return Finish();
  }
  void Release() { released.store(true); }

  // The worker writes the counters and sawStop while the test's thread reads them, and released
  // goes the other way, so all four are atomic.
  std::atomic<int> hostCalls{0};
  std::atomic<int> joinCalls{0};
  std::atomic<bool> released{false};
  std::atomic<bool> sawStop{false};
  // A plain field read on the worker, so a test sets it before StartWorker and leaves it alone
  // afterwards.
  Outcome outcome = kSucceed;

 private:
  // Polls once a millisecond until released. The stop request is looked at only inside that loop,
  // so after Release the scripted outcome decides, even if a stop is raised later.
  bool Finish() {
    while (!released.load()) {
      if (stopRequest.load() != 0) {
        sawStop.store(true);
        return false;
      }
      SleepMilliseconds(1);
    }
    // Thrown on the worker thread, where nothing in the test could catch it. The session has to
    // turn it into result -1 and an error text.
    if (outcome == kOutOfMemory) throw std::bad_alloc();
    return outcome == kSucceed;
  }
};

// Waits without a time limit. With a ScriptedSession, call Release or raise the stop request
// first, or this loop never ends.
int WaitForWorker(NetplaySession& session) {
  int result;
  while ((result = session.PollWorker()) == 0) SleepMilliseconds(1);
  return result;
}

TEST(NetplaySettings, InitGivesTheDefaults) {
  NetplaySettings s;
  // Each value set here differs from the one expected after Init, so a field that Init skipped
  // would fail its check.
  s.isHost = s.udp = s.backBuffer = true;
  s.port = 1;
  s.inputDelay = 7;
  s.players = 3;
  s.maxPlayers = 2;
  s.encryptionLevel = 2;
  s.nickname = "n";
  s.romImage.assign(5, 1);
  s.romSha256[3] = 9;
  s.optionBytes[1] = 2;
  s.playerDelays[0] = 4;
  s.Init();
  EXPECT_EQ(s.port, 10000);
  EXPECT_EQ(s.inputDelay, -1);
  EXPECT_EQ(s.players, 2);
  EXPECT_EQ(s.maxPlayers, 4);
  EXPECT_FALSE(s.isHost || s.allowRomTransfer || s.allowStateTransfer || s.perPlayerDelay ||
               s.allowSpectators || s.allowLateJoin || s.joinAsSpectator || s.backBuffer ||
               s.forceEncryption || s.listedWithoutFingerprint || s.udp || s.directoryTls);
  EXPECT_EQ(s.encryptionLevel, 0);
  EXPECT_TRUE(s.nickname.empty() && s.romImage.empty());
  EXPECT_EQ(s.romSha256, (std::array<uint8_t, 32>{}));
  EXPECT_EQ(s.optionBytes, (std::array<uint8_t, 5>{}));
  EXPECT_EQ(s.playerDelays, (std::array<uint8_t, 4>{}));
}

TEST(NetplaySession, StartWorkerClampsPlayersDelayAndKeepsThePort) {
  struct Case {
    int maxPlayers, inputDelay;
    uint16_t port;
    int wantMaxPlayers, wantOwnDelay;
  };
  // Out-of-range values go to a fixed fallback, not to the nearest bound. A player limit outside 2
  // to 4 becomes 4, so 1 gives 4 and not 2; a delay outside 0 to 20 becomes -1, so 21 gives -1 and
  // not 20.
  const Case cases[] = {
      {1, 21, 10000, 4, -1}, {5, -5, 1024, 4, -1},   {0, -1, 65535, 4, -1},
      {-1, 100, 1, 4, -1},   {2, 0, 10000, 2, 0},    {3, 20, 2000, 3, 20},
      {4, 7, 10000, 4, 7},   {0x7FFFFFFF, -2, 0, 4, -1},
  };
  for (const Case& c : cases) {
    ScriptedSession session;
    NetplaySettings s;
    s.isHost = true;
    s.maxPlayers = c.maxPlayers;
    s.inputDelay = c.inputDelay;
    s.port = c.port;
    ASSERT_TRUE(session.StartWorker(s));
    session.Release();
    EXPECT_EQ(WaitForWorker(session), 1);
    EXPECT_EQ(session.settings.maxPlayers, c.wantMaxPlayers) << c.maxPlayers;
    // The checked delay lives in ownDelay, apart from the setting: for the first row ownDelay is
    // -1 while settings.inputDelay still reads 21.
    EXPECT_EQ(session.ownDelay.load(), c.wantOwnDelay) << c.inputDelay;
    EXPECT_EQ(session.settings.inputDelay, c.inputDelay) << "the setting itself is kept";
    EXPECT_EQ(session.settings.port, c.port);
  }
}

TEST(NetplaySession, SetOwnDelayTakesOnlyZeroToTwenty) {
  // The last input is the smallest int. It is written as a subtraction because 2147483648 does not
  // fit in an int, so negating it would not give an int constant.
  const int cases[][2] = {{0, 0}, {1, 1}, {20, 20}, {21, -1}, {-1, -1}, {-2, -1}, {255, -1},
                          {-2147483647 - 1, -1}};
  NetplaySession session;
  for (const auto& c : cases) {
    // One session serves all rows, so each call meets the value of the row before. The 21 that
    // follows 20 shows that a bad delay replaces the old one with -1 instead of leaving 20 in
    // place.
    session.SetOwnDelay(c[0]);
    EXPECT_EQ(session.ownDelay.load(), c[1]) << c[0];
  }
}

TEST(NetplaySession, StartWorkerSetsTheHostsAndTheJoinersWords) {
  struct Case {
    bool host, perPlayer;
    int assigned, players, ping0, hostCalls, joinCalls;
  };
  // A host knows its place at once: index 0, one player, ping 0 to itself. A joiner has no index
  // or ping yet (-1) and counts no players until its handshake tells it more.
  const Case cases[] = {{true, true, 0, 1, 0, 1, 0}, {false, false, -1, 0, -1, 0, 1}};
  for (const Case& c : cases) {
    ScriptedSession session;
    // Stale values as an earlier game might leave them, so the checks below show that StartWorker
    // overwrites them.
    for (auto& ping : session.pings) ping.store(55);
    session.assignedIndex.store(3);
    session.playerCount.store(3);
    session.errorText = "old";
    session.certificateLoadFailed = 1;
    NetplaySettings s;
    s.isHost = c.host;
    s.perPlayerDelay = c.perPlayer;
    ASSERT_TRUE(session.StartWorker(s));
    // Read straight after StartWorker returns, with the handshake still held, so these words must
    // be set before it returns and not by Host or Join.
    EXPECT_EQ(session.assignedIndex.load(), c.assigned);
    EXPECT_EQ(session.playerCount.load(), c.players);
    EXPECT_EQ(session.pings[0].load(), c.ping0);
    for (int i = 1; i < 4; i++) EXPECT_EQ(session.pings[i].load(), -1);
    EXPECT_EQ(session.perPlayerDelayWord.load(), c.perPlayer ? 1 : 0);
    EXPECT_EQ(session.certificateLoadFailed, 0);
    session.Release();
    // The worker may not have reached Host or Join yet. Waiting for its result makes sure the call
    // counters are final before they are read.
    WaitForWorker(session);
    EXPECT_EQ(session.hostCalls.load(), c.hostCalls);
    EXPECT_EQ(session.joinCalls.load(), c.joinCalls);
  }
}

TEST(NetplaySession, PollWorkerIsZeroWhileTheHandshakeRunsThenKeepsItsResult) {
  struct Case {
    ScriptedSession::Outcome outcome;
    int result;
    const char* text;
  };
  // The general disconnect text is there after success too, so a non-empty errorText does not mean
  // failure; the worker result tells that. Running out of memory replaces the text.
  const Case cases[] = {
      {ScriptedSession::kSucceed, 1,
       "The peer disconnected, timed out, or uses an incompatible protocol."},
      {ScriptedSession::kFail, -1,
       "The peer disconnected, timed out, or uses an incompatible protocol."},
      {ScriptedSession::kOutOfMemory, -1, "Could not allocate netplay data."},
  };
  for (const Case& c : cases) {
    ScriptedSession session;
    session.outcome = c.outcome;
    EXPECT_EQ(session.PollWorker(), 0) << "no worker yet";
    ASSERT_TRUE(session.StartWorker(NetplaySettings()));
    // The worker cannot finish before Release, so these zeros do not depend on timing.
    for (int i = 0; i < 3; i++) EXPECT_EQ(session.PollWorker(), 0) << "the handshake runs";
    session.Release();
    EXPECT_EQ(WaitForWorker(session), c.result);
    for (int i = 0; i < 3; i++) EXPECT_EQ(session.PollWorker(), c.result) << "asked again";
    EXPECT_EQ(session.errorText, c.text);
  }
}

TEST(NetplaySession, AFailedJoinKeepsTheTextOfItsStep) {
  // A joiner whose host address names no host, or a host and a port that
  // cannot be one, fails with the text of its step.
  struct Case {
    const char* address;
    const char* text;
  } cases[] = {
      {"", "Could not resolve the game host."},
      {":1", "Could not resolve the game host."},
      {":99999", "Could not resolve the game host."},
      {"unknown.invalid:10000", "Could not resolve the game host."},
      {"unknown.invalid", "Could not resolve the game host."},
      {"127.0.0.1:99999", "Enter a port between 1024 and 65535."},
      {"127.0.0.1:65536", "Enter a port between 1024 and 65535."},
      {"127.0.0.1:0", "Enter a port between 1024 and 65535."},
      {"127.0.0.1:", "Enter a port between 1024 and 65535."},
      {"127.0.0.1:10x", "Enter a port between 1024 and 65535."},
      {"unknown.invalid:-1", "Enter a port between 1024 and 65535."},
  };
  // Names resolve only as the table says (none does here).
  qxtest::FakeClock clock;
  qxtest::FakeNet net(clock);
  // The previous layer is kept and put back at the end, because net is a local object and must not
  // stay installed after this test.
  SocketLayer* old = SetSocketLayer(&net);
  // No ROM folder is scanned.
  class NoCatalogue : public NetplaySession {
   public:
    ~NoCatalogue() override { Stop(); }
    void LoadRomCatalogue(std::vector<RomListEntry>&) override {}
  };
  for (const Case& c : cases) {
    NoCatalogue session;
    NetplaySettings s;
    s.hostAddress = c.address;
    ASSERT_TRUE(session.StartWorker(s));
    // Nothing needs releasing here: NoCatalogue does not override Join, so the session's own join
    // code runs and ends by itself with an error.
    EXPECT_EQ(WaitForWorker(session), -1);
    // The rows also fix the order of the checks. An empty host fails first, so \":99999\" gets the
    // host text; then the port is checked, so \"unknown.invalid:-1\" gets the port text; only then
    // is the name looked up, as with \"unknown.invalid:10000\".
    EXPECT_EQ(session.errorText, c.text) << c.address;
  }
  SetSocketLayer(old);
}

TEST(NetplaySession, StopEndsARunningHandshakeThroughTheStopRequest) {
  ScriptedSession session;
  ASSERT_TRUE(session.StartWorker(NetplaySettings()));
  // The handshake is never released, so the stop request is its only way out. Stop must wait for
  // the worker before it clears the request, or Finish could miss it and loop forever.
  session.Stop();
  EXPECT_TRUE(session.sawStop.load()) << "the worker ended on the stop request";
  EXPECT_EQ(session.PollWorker(), 0) << "Stop resets the worker result";
  EXPECT_EQ(session.stopRequest.load(), 0);
}

// --- StartGame on a real machine -------------------------------------------

constexpr uint8_t kBattery = 0x02;  // iNES flags 6: battery-backed RAM

class StartGameTest : public ::testing::Test {
 protected:
  // config is global. A copy is put back in TearDown so that changes made during a test do not
  // reach the next one.
  void SetUp() override { saved_ = config; }
  void TearDown() override {
    // The session stops first because a started game was handed a pointer to the machine that the
    // next line frees.
    session_.Stop();
    nes_.reset();
    config = saved_;
  }
  NES& Machine(uint8_t flags6) {
    nes_.reset();  // one machine at a time: they share the memory map
    const std::string path =
        WriteTempFile("netplay_session_" + std::to_string(flags6) + ".nes", LoopingInes(2, 1, flags6));
    // Assignment alone would build the new machine before destroying the old one, so without the
    // reset above two would exist for a moment.
    nes_ = std::make_unique<NES>(path.c_str(), true);
    return *nes_;
  }
  // A session as a finished handshake leaves it.
  void Agree(int ownIndex, std::vector<uint8_t> battery) {
    session_.ownIndex.store(ownIndex);
    session_.settings.players = 2;
    session_.settings.batteryImage = std::move(battery);
    // Indexed by player: player 0 has delay 3 and player 1 has 5. AppliesTheAgreedGame expects
    // these as firstLocalFrame; a spectator's index 4 lies outside the array and gives 0.
    session_.settings.playerDelays = {3, 5, 0, 0};
  }

  // What a refused start must leave as it was.
  struct Seen {
    int netplayMode, noBatterySave, renderMethod, irqType, frameIrq, pal, state;
    // Compared by size: a successful start empties the agreed image, so an unchanged size shows
    // that it was not used up.
    size_t battery;
    bool operator==(const Seen& o) const {
      return netplayMode == o.netplayMode && noBatterySave == o.noBatterySave &&
             renderMethod == o.renderMethod && irqType == o.irqType && frameIrq == o.frameIrq &&
             pal == o.pal && state == o.state && battery == o.battery;
    }
  };
  // Needs a machine, so call Machine first. The values must follow the order of Seen's fields,
  // since they are assigned by position.
  Seen Look() {
    return {nes_->netplayMode,  nes_->noBatterySave,
            nes_->renderMethod, nes_->irqType,
            nes_->frameIrq,     nes_->palMode,
            session_.netplayState.load(), session_.settings.batteryImage.size()};
  }

  NetplaySession session_;
  std::unique_ptr<NES> nes_;
  Config saved_;
};

TEST_F(StartGameTest, RefusesWithoutAMachine) {
  Agree(0, {});
  EXPECT_FALSE(session_.StartGame(nullptr));
  EXPECT_EQ(session_.netplayState.load(), 0);
}

TEST_F(StartGameTest, RefusesWithAnActiveCheatAndChangesNothing) {
  NES& nes = Machine(kBattery);
  // A battery image of the right size keeps the rest of the agreement acceptable, so the cheat is
  // what causes the refusal.
  Agree(1, std::vector<uint8_t>(nes.saveRamSize, 0x5A));
  CheatCode code{};
  code.flags = kCheatEnabled;
  nes.AppendCheat(code);
  ASSERT_TRUE(nes.IsCheatActive());
  const Seen before = Look();
  EXPECT_FALSE(session_.StartGame(&nes));
  EXPECT_EQ(Look(), before);
}

TEST_F(StartGameTest, RefusesAnOptionByteOutOfRangeAndChangesNothing) {
  struct Case {
    std::array<uint8_t, 5> bytes;
    bool accepted;
  };
  // The first two bytes may be 0 to 4 and the last three 0 or 1. Each of the first five rows puts
  // one byte just past its limit, and {4, 4, 1, 1, 1} has all five at their limits.
  const Case cases[] = {
      {{5, 0, 0, 0, 0}, false}, {{0, 5, 0, 0, 0}, false}, {{0, 0, 2, 0, 0}, false},
      {{0, 0, 0, 2, 0}, false}, {{0, 0, 0, 0, 2}, false}, {{255, 255, 255, 255, 255}, false},
      {{4, 4, 1, 1, 1}, true},  {{0, 0, 0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    NES& nes = Machine(0);
    Agree(0, {});
    session_.settings.optionBytes = c.bytes;
    const Seen before = Look();
    EXPECT_EQ(session_.StartGame(&nes), c.accepted)
        << int(c.bytes[0]) << int(c.bytes[1]) << int(c.bytes[2]) << int(c.bytes[3]) << int(c.bytes[4]);
    if (!c.accepted) {
      EXPECT_EQ(Look(), before);
    }
    // Accepted rows leave a game running, which must end before the next row's Machine call frees
    // the machine.
    session_.Stop();
  }
}

TEST_F(StartGameTest, ABatteryImageOfTheWrongSizeFailsWithNetplayModeOff) {
  NES& nes = Machine(kBattery);
  // One byte short and one byte over show that the size must match exactly: a longer image is not
  // cut and a shorter one is not padded.
  for (size_t size : {size_t(1), size_t(nes.saveRamSize - 1), size_t(nes.saveRamSize + 1)}) {
    Agree(1, std::vector<uint8_t>(size, 0x11));
    EXPECT_FALSE(session_.StartGame(&nes)) << size;
    EXPECT_EQ(nes.netplayMode, 0) << size;
    EXPECT_EQ(nes.noBatterySave, 0) << size;
    EXPECT_EQ(session_.netplayState.load(), 0);
  }
}

TEST_F(StartGameTest, AnInvalidStateImageIsRefusedBeforeAnythingChanges) {
  NES& nes = Machine(0);
  Agree(1, {});
  session_.settings.stateImage.assign(100, 0xEE);
  const Seen before = Look();
  EXPECT_FALSE(session_.StartGame(&nes));
  EXPECT_EQ(Look(), before);
}

TEST_F(StartGameTest, AppliesTheAgreedGame) {
  struct Case {
    const char* what;
    int ownIndex;
    bool lateJoin;
    int wantNoBatterySave;
    bool keepsRom;
    int wantFirstLocalFrame;
  };
  // Index 0 alone may still save its battery RAM, and the ROM image is kept only by a host that
  // allows late joins: the player row has late joins on too, yet drops it.
  const Case cases[] = {
      {"host", 0, false, 0, false, 3},
      {"host with late joins", 0, true, 0, true, 3},
      {"player", 1, true, 1, false, 5},
      {"spectator", 4, false, 1, false, 0},
  };
  for (const Case& c : cases) {
    NES& nes = Machine(kBattery);
    std::vector<uint8_t> battery(nes.saveRamSize);
    // The pattern runs through all 256 byte values before it repeats (byte 37 is 259, stored as
    // 3), so a copy shifted by a few bytes would not match.
    for (size_t i = 0; i < battery.size(); i++) battery[i] = uint8_t(i * 7);
    Agree(c.ownIndex, battery);
    session_.settings.allowLateJoin = c.lateJoin;
    session_.settings.romImage.assign(64, 1);
    // The first three bytes come back below in the same order, as renderMethod 3, irqType 2 and
    // frameIrq 0.
    session_.settings.optionBytes = {3, 2, 0, 1, 1};
    ASSERT_TRUE(session_.StartGame(&nes)) << c.what;
    EXPECT_EQ(session_.netplayState.load(), kNetplayOwnGame) << c.what;
    EXPECT_EQ(nes.netplayMode, 1) << c.what;
    EXPECT_EQ(nes.noBatterySave, c.wantNoBatterySave) << c.what;
    EXPECT_EQ(nes.renderMethod, 3) << c.what;
    EXPECT_EQ(nes.irqType, 2) << c.what;
    EXPECT_EQ(nes.frameIrq, 0) << c.what;
    EXPECT_EQ(nes.palMode, 1) << c.what;
    std::vector<uint8_t> now;
    // Read back from the machine itself, because the copy in the settings has been emptied by
    // then.
    CaptureBatteryImage(nes, now);
    EXPECT_EQ(now, battery) << c.what << ": the battery survives the reset";
    EXPECT_EQ(!session_.settings.romImage.empty(), c.keepsRom) << c.what;
    EXPECT_TRUE(session_.settings.batteryImage.empty()) << c.what;
    EXPECT_EQ(session_.queuedFrames, session_.frameNumber) << c.what;
    EXPECT_EQ(session_.firstLocalFrame, c.wantFirstLocalFrame) << c.what;
    nes.RunFrame(0);  // the emulation thread's first frame
    session_.Stop();
  }
}

TEST_F(StartGameTest, AKailleraMachineMakesItAKailleraGame) {
  NES& nes = Machine(0);
  Agree(0, {});
  // StartGame is given this same machine, which makes the state kNetplayKailleraGame instead of
  // kNetplayOwnGame.
  session_.kailleraMachine = &nes;
  ASSERT_TRUE(session_.StartGame(&nes));
  EXPECT_EQ(session_.netplayState.load(), kNetplayKailleraGame);
  int ended = 0;
  // The callback is a lambda without captures and cannot reach the local counter. A static pointer
  // needs no capture, so it leads there.
  static int* endedCount;
  endedCount = &ended;
  session_.kaillera.kailleraEndGame = [] { ++*endedCount; return 0; };
  session_.Stop();
  EXPECT_EQ(ended, 1) << "the Kaillera client hears of the end";
  session_.Stop();
  EXPECT_EQ(ended, 1) << "only when a Kaillera game ran";
  session_.kailleraMachine = nullptr;
}

// --- Stop ---------------------------------------------------------------

TEST(NetplaySessionStop, TwiceIsHarmlessAndLeavesOwnIndexAndPings) {
  qxtest::FakeClock clock;
  qxtest::FakeNet net(clock);
  SetSocketLayer(&net);
  {
    // The inner block ends the session's life while the fake net still exists and is still
    // installed.
    NetplaySession session;
    session.settings.isHost = true;
    // Seven sockets in all: three main ones here, then one second socket, the listener, the
    // spectator's and the pending joiner's.
    for (int i = 0; i < 3; i++) session.links[i].mainSocket = net.NewEnd();
    session.links[1].secondSocket = net.NewEnd();
    session.listeningSocket = net.NewEnd();
    PeerEntry spectator;
    spectator.link.mainSocket = net.NewEnd();
    session.spectators.push_back(spectator);
    session.spectatorCount.store(1);
    PeerEntry joiner;
    joiner.link.mainSocket = net.NewEnd();
    ASSERT_TRUE(session.PlacePendingJoiner(joiner));
    session.ownIndex.store(2);
    for (int i = 0; i < 4; i++) session.pings[i].store(10 * i);
    session.ownDelay.store(6);
    session.assignedIndex.store(2);
    session.playerCount.store(3);
    // The running state is set by hand and no thread was started, so Stop also has to work with no
    // worker to wait for.
    session.netplayState.store(kNetplayOwnGame);
    session.workerResult.store(1);
    session.startFlag.store(1);
    session.frameNumber = 40;
    session.queuedFrames = 44;
    session.firstLocalFrame = 2;
    session.inputRing[5] = 9;
    session.chatSlots[3] = "x";
    session.receiveStates[2].payload.assign(3, 1);
    session.receiveStates[2].headerCount = 4;
    session.QueueChat("hello");
    session.QueueFrameChat("frame");
    session.PushDisplayLine("shown");
    // Clearing between two lines leaves both a raised cleared flag and a waiting line, so Stop has
    // both to remove.
    session.ClearDisplay();
    session.PushDisplayLine("shown again");
    session.UpdatePeerTable(nullptr);
    ASSERT_FALSE(session.GetPeerTableText().empty());
    // This flag is global and not part of the session, yet Stop has to lower it as well.
    ChatTypingFlag.store(1);

    // The second round expects the same state and still seven closed sockets, so a repeated Stop
    // must not close a handle again.
    for (int round = 0; round < 2; round++) {
      session.Stop();
      SCOPED_TRACE(round);
      EXPECT_EQ(net.closed.size(), 7u) << "every socket closed once";
      for (const PeerLink& link : session.links) {
        EXPECT_EQ(link.mainSocket, kNoSocket);
        EXPECT_EQ(link.secondSocket, kNoSocket);
        EXPECT_EQ(link.secure, 0);
        EXPECT_EQ(link.reserved, 0);
        // The reset value is -1 here, unlike the zeros above, so clearing a link to all zeros
        // would not be enough.
        EXPECT_EQ(link.requestedLevel, -1);
      }
      EXPECT_EQ(session.listeningSocket, kNoSocket);
      EXPECT_TRUE(session.spectators.empty());
      EXPECT_EQ(session.spectatorCount.load(), 0);
      PeerEntry taken;
      EXPECT_FALSE(session.TakePendingEntry(taken)) << "the pending joiner went";
      EXPECT_EQ(session.netplayState.load(), 0);
      EXPECT_EQ(session.stopRequest.load(), 0);
      EXPECT_EQ(session.workerResult.load(), 0);
      EXPECT_EQ(session.startFlag.load(), 0);
      EXPECT_EQ(ChatTypingFlag.load(), 0);
      EXPECT_EQ(session.frameNumber, 0);
      EXPECT_EQ(session.queuedFrames, 0);
      EXPECT_EQ(session.firstLocalFrame, 0);
      EXPECT_EQ(session.inputRing[5], 0);
      EXPECT_TRUE(session.chatSlots[3].empty());
      EXPECT_TRUE(session.receiveStates[2].payload.empty());
      EXPECT_EQ(session.receiveStates[2].headerCount, 0u);
      // This call and the other Take calls remove what they return, so it is the first round that
      // shows Stop emptied the queues.
      EXPECT_EQ(session.TakeOutgoingChat(), "");
      std::vector<std::string> lines;
      session.TakeFrameChat(lines);
      EXPECT_TRUE(lines.empty());
      EXPECT_FALSE(session.TakeDisplayLines(lines)) << "the cleared flag went too";
      EXPECT_TRUE(lines.empty());
      EXPECT_EQ(session.GetPeerTableText(), "");
      // What the next StartWorker sets is left alone.
      EXPECT_EQ(session.ownIndex.load(), 2);
      // The four pings differ (0, 10, 20, 30), so a reset or mixed-up entry would show.
      for (int i = 0; i < 4; i++) EXPECT_EQ(session.pings[i].load(), 10 * i);
      EXPECT_EQ(session.ownDelay.load(), 6);
      EXPECT_EQ(session.assignedIndex.load(), 2);
      EXPECT_EQ(session.playerCount.load(), 3);
    }
  }
  SetSocketLayer(nullptr);
}

}  // namespace
