// Hosting and joining inside one process over loopback connections: the
// automatic delay, the judging of a HELLO with every refusal in its order,
// the ninth spectator, a late joiner while another is pending and its
// intake, the joiner's stop before connecting, and the ROM file a join
// opens.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/app_paths.h"
#include "base/file_util.h"
#include "base/sha256.h"
#include "core/nes.h"
#include "netplay/game_io.h"
#include "netplay/netplay_session.h"
#include "netplay/rom_identity.h"
#include "netplay/transport.h"
#include "netplay/udp_tunnel.h"
#include "tests/core/test_images.h"

namespace {

// A session that never scans a ROM folder and stops its threads before it
// is torn down.
class TestSession : public NetplaySession {
 public:
  // Stops the threads here and not in the base destructor: by then catalogue is destroyed, and a
  // worker's virtual call to LoadRomCatalogue would no longer reach this override.
  ~TestSession() override { Stop(); }
  void LoadRomCatalogue(std::vector<RomListEntry>& entries) override {
    // Raises the stop from within the scan itself, so a test can place it between the start of a
    // join and its connection without depending on timing.
    if (raiseStopInScan) stopRequest.exchange(1);
    entries = catalogue;
  }
  std::vector<RomListEntry> catalogue;
  bool raiseStopInScan = false;
};

// A listening loopback socket on a port the system picks: binding to port 0 and reading LocalPort
// afterwards keeps parallel runs from colliding. Clients can connect before anyone calls Accept,
// as the system completes the connection in the backlog. Connections already accepted outlive this
// object.
class Listener {
 public:
  Listener() {
    socket = Sockets().OpenTcp();
    EXPECT_TRUE(Sockets().BindListen(socket, LoopbackIpv4(), 0, 16));
    address.ipv4 = LoopbackIpv4();
    address.port = Sockets().LocalPort(socket);
  }
  ~Listener() { Sockets().Close(socket); }
  SocketHandle socket = kNoSocket;
  NetAddress address;
};

// Both ends of one loopback connection.
struct Connection {
  // The test speaks through near as the remote peer, while far goes to the session under test,
  // either passed by reference or handed over with Release().
  PeerLink near, far;
  Connection() {
    // Connect and accept can follow each other on one thread because the backlog completes the
    // connection. The listener closes when the constructor ends, which leaves the two connected
    // sockets untouched.
    Listener listener;
    near.mainSocket = ConnectTcp(listener.address, 8000, nullptr);
    far.mainSocket = Sockets().Accept(listener.socket);
    EXPECT_TRUE(SetNonBlockingNoDelay(far.mainSocket));
  }
  ~Connection() {
    near.Close();
    far.Close();
  }
};

// Builds a message as it travels: one type byte, the payload's length as 32 bits in little-endian
// order, then the payload. The length leaves out the five header bytes, so a Result with one code
// byte is six bytes long, with 01 00 00 00 as its length.
NetBytes Framed(GameMessageType type, const NetBytes& payload) {
  NetBytes out{uint8_t(type)};
  AppendU32LE(out, uint32_t(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// A failed ASSERT returns from this helper alone. The calling test is marked as failed but carries
// on with its next statement.
void Send(const PeerLink& link, const NetBytes& bytes) {
  ASSERT_TRUE(SendAll(link.mainSocket, bytes.data(), uint32_t(bytes.size()), NetTick(), 2000,
                      nullptr));
}

// Everything the peer sent until it closed.
NetBytes ReadToClose(const PeerLink& link) {
  NetBytes all;
  uint8_t buffer[4096];
  // Taken once before the loop, so each wait is given the same starting moment and not a fresh one
  // per chunk. A timeout, a close and a receive error all end the loop, and the bytes gathered so
  // far are returned; callers compare them with the exact sequence they expect.
  const uint32_t start = NetTick();
  while (WaitSocketReady(link.mainSocket, false, start, 5000, nullptr)) {
    const int r = Sockets().Recv(link.mainSocket, buffer, sizeof buffer);
    if (r <= 0) break;
    all.insert(all.end(), buffer, buffer + r);
  }
  return all;
}

// The 28 bytes not listed are zero. Host settings and HELLOs share this digest wherever a test
// needs both sides to agree on the game.
const uint8_t kGameDigest[32] = {0x5A, 1, 2, 3};

// The rows sit on the edges of the formula. At 60 frames a second 16 ms gives (960 + 999) / 1000 +
// 1 = 2 and 17 ms gives (1020 + 999) / 1000 + 1 = 3. 316 ms reaches 20 by itself, while 317 ms
// would give 21 and is held at 20. A round trip of 1 ms or less yields 0 and skips the formula,
// which would have said 2 for 1 ms.
TEST(AutomaticDelay, FramesOfTheRoundTripPlusOne) {
  struct Case {
    // 64 bits wide for the last row: 2^40 cut to 32 bits would be 0 and give no delay, where the
    // cap of 20 is expected.
    int64_t roundTrip;
    bool pal;
    int frames;
  } cases[] = {
      {40, false, 4},   // (60 x 40 + 999) / 1000 + 1
      {40, true, 3},    // (50 x 40 + 999) / 1000 + 1
      {1, false, 0},    {0, false, 0},   {-1, false, 0},
      {2, false, 2},    {17, false, 3},  {16, false, 2},
      {316, false, 20}, {317, false, 20}, {100000, false, 20},
      {int64_t(1) << 40, false, 20},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AutomaticDelay(c.roundTrip, c.pal), c.frames) << c.roundTrip << (c.pal ? " PAL" : "");
}

// --- CheckHello: one row per refusal and admission, in the order of the
// checks. ----------------------------------------------------------------
struct HelloCase {
  const char* name;
  uint8_t flags;
  bool sameDigest;
  // Passed straight to CheckHello, as is full: late stands for a game already running, full for
  // one with no player's seat left.
  bool late;
  bool full;
  // Host settings.
  bool backBuffer, spectators, stateTransfer, romTransfer, startsFromState;
  int hashReply;  // the joiner's reply to a ROM-hash query (-1 none sent)
  bool admitted;
  int refusal;    // the Result code sent, 0 none
  // What the PeerEntry should hold afterwards. A joiner can become a spectator without the W flag:
  // in the row "full, watches" the player's seats are gone, but L is set and the host allows
  // spectators, so it is admitted to watch.
  bool spectator, romDiffers;
  const char* magic = "QXT3";
  // A size cuts or pads the finished HELLO. The rows with 37 and 71 bytes have a good magic, flags
  // and digest, so the length alone turns them away, and no Result is sent.
  size_t size = 0;  // 0: the HELLO as built
};

constexpr uint8_t R = HelloFlags::AcceptsRom, S = HelloFlags::AcceptsState,
                  Q = HelloFlags::HashQuery, L = HelloFlags::LateJoin,
                  W = HelloFlags::Spectator, B = HelloFlags::BackBuffer;

// Rows that break two rules fix the order of the checks. A bad magic without the back buffer flag
// gets 3 and not 7, and a would-be spectator without that flag gets 7 and not 5, though spectators
// are off. A new refusal needs such a row against its neighbours, because the joiner learns just
// the first code.
TEST(CheckHello, RefusesInOrderAndAdmits) {
  const HelloCase cases[] = {
      // name                flags          same  late   full   bb     spec   stTr   romTr  state  hash adm    code spec   differs
      {"plain player",       R | S | L | B, true, false, false, false, false, false, false, false, -1, true,  0, false, false},
      {"wrong magic",        R | S | L | B, true, false, false, false, false, false, false, false, -1, false, 3, false, false, "QXT2"},
      {"late without flag",  R | S | B,     true, true,  false, false, false, false, false, false, -1, false, 3, false, false},
      {"magic before bb",    R | S | L,     true, false, false, true,  false, false, false, false, -1, false, 3, false, false, "QXT4"},
      {"no back buffer",     R | S | L,     true, false, false, true,  false, false, false, false, -1, false, 7, false, false},
      {"bb before spect.",   W | L,         true, false, false, true,  false, false, false, false, -1, false, 7, true,  false},
      {"spectators off",     W | L | B,     true, false, false, false, false, false, false, false, -1, false, 5, true,  false},
      {"spectator no late",  W | B | S,     true, false, false, false, true,  false, false, false, -1, false, 5, true,  false},
      {"full",               R | S | B,     true, false, true,  false, true,  false, false, false, -1, false, 4, false, false},
      {"full, watches",      S | L | B,     true, false, true,  false, true,  false, false, false, -1, true,  0, true,  false},
      {"full, spect. off",   S | L | B,     true, false, true,  false, false, false, false, false, -1, false, 4, false, false},
      {"state from start",   R | L | B,     true, false, false, false, false, false, false, true,  -1, false, 2, false, false},
      {"state to late",      R | L | B,     true, true,  false, false, false, false, false, false, -1, false, 2, false, false},
      {"state to spectator", W | L | B,     true, false, false, false, true,  true,  false, false, -1, false, 2, true,  false},
      {"state ok",           S | L | B,     true, true,  false, false, false, false, false, true,  -1, true,  0, false, false},
      {"rom differs",        R | S | L | B, false, false, false, false, false, false, false, false, -1, false, 1, false, true},
      {"rom not accepted",   S | L | B,     false, false, false, false, false, false, true,  false, -1, false, 1, false, true},
      {"rom sent",           R | L | B,     false, false, false, false, false, false, true,  false, -1, true,  0, false, true},
      {"query: has it",      Q | L | B,     false, false, false, false, false, false, false, false, 1,  true,  0, false, false},
      {"query: lacks it",    Q | R | L | B, false, false, false, false, false, false, true,  false, 0,  true,  0, false, true},
      {"query: no transfer", Q | R | L | B, false, false, false, false, false, false, false, false, 0,  false, 1, false, true},
      {"query: bad reply",   Q | R | L | B, false, false, false, false, false, false, true,  false, 2,  false, 0, false, true},
      {"37 bytes",           R | L | B,     true, false, false, false, false, false, false, false, -1, false, 0, false, false, "QXT3", 37},
      {"71 bytes",           R | L | B,     true, false, false, false, false, false, false, false, -1, false, 0, false, false, "QXT3", 71},
  };
  for (const HelloCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestSession session;
    NetplaySettings& s = session.settings;
    s.isHost = true;
    s.backBuffer = c.backBuffer;
    s.allowSpectators = c.spectators;
    s.allowStateTransfer = c.stateTransfer;
    s.allowRomTransfer = c.romTransfer;
    // Ten arbitrary bytes are enough: a state image that is not empty marks the game as one that
    // starts from a state, so a joiner without the S flag is refused with 2 even when it is not
    // late.
    if (c.startsFromState) s.stateImage.assign(10, 1);
    std::memcpy(s.romSha256.data(), kGameDigest, 32);

    Connection link;
    uint8_t digest[32] = {};
    if (c.sameDigest) std::memcpy(digest, kGameDigest, 32);
    // The tab and the 0x7F must be gone from the stored nickname, which is compared with
    // "Newcomer" below. The literal is split because a hex escape takes in every hex digit that
    // follows, so the c of "comer" would otherwise become part of it.
    NetBytes hello = BuildHello(c.flags, digest, "Ne\tw\x7f" "comer");
    std::memcpy(hello.data(), c.magic, 4);
    if (c.size) hello.resize(c.size, 'n');
    // The HELLO, and the hash reply if the row has one, are sent before CheckHello runs. They wait
    // in the socket's buffer, so one thread can play both sides; the reply is there before the
    // host has asked its question.
    Send(link.near, Framed(GameMessageType::Hello, hello));
    if (c.hashReply >= 0) {
      NetBytes reply{uint8_t(c.hashReply)};
      // Two bytes where the reply has one. The first byte is the same 1 that means the joiner has
      // the ROM, so it is the length that makes the host give up, without a Result.
      if (c.hashReply == 2) reply = {1, 1};
      Send(link.near, Framed(GameMessageType::RomHashReply, reply));
    }

    PeerEntry entry;
    EXPECT_EQ(session.CheckHello(link.far, c.late, c.full, entry), c.admitted);
    // Closing the host's end lets ReadToClose finish as soon as the buffered bytes are read; an
    // admitted link would otherwise stay open until the timeout.
    link.far.Close();
    // The whole conversation is compared, not just the last code: first the query carrying the
    // host's digest, if the row has a reply to it, then the Result. Admitted rows without a query
    // expect no bytes, since CheckHello itself sends no welcome.
    NetBytes expected;
    if (c.hashReply >= 0)
      expected = Framed(GameMessageType::RomHashQuery, NetBytes(kGameDigest, kGameDigest + 32));
    if (c.refusal) {
      const NetBytes refusal = Framed(GameMessageType::Result, {uint8_t(c.refusal)});
      expected.insert(expected.end(), refusal.begin(), refusal.end());
    }
    EXPECT_EQ(ReadToClose(link.near), expected);
    // The role is compared for admissions and for refusal codes above 1. Rows refused with 1 or
    // dropped without a code skip it, so their spectator column has no effect; romDiffers counts
    // for admitted rows alone.
    if (c.admitted || c.refusal > 1) {
      EXPECT_EQ(entry.spectator, c.spectator);
    }
    if (c.admitted) {
      EXPECT_EQ(entry.romDiffers, c.romDiffers);
      EXPECT_EQ(entry.wantsState, (c.flags & S) != 0);
      EXPECT_EQ(entry.nickname, "Newcomer");
    }
  }
}

TEST(Host, FailsWithTheTextOfItsStep) {
  Listener taken;  // a port in use
  UdpTunnel busy;  // a UDP port in use
  // Both ports stay held for the whole loop, so the rows that reuse their numbers cannot bind
  // them.
  ASSERT_NE(busy.Listen(0), kNoSocket);
  struct Case {
    const char* name;
    bool udp;
    uint16_t port;
    std::string directory;
    bool tls;
    int level;
    const char* text;
  } cases[] = {
      {"port in use", false, taken.address.port, "", false, 0,
       "Could not listen on the TCP game port."},
      {"UDP port in use", true, busy.Port(), "", false, 0, "Could not listen on the UDP game port."},
      {"encrypted without TLS", false, 0, "127.0.0.1:1", false, 1,
       "Check TLS directory to list a game that uses encryption."},
      {"TLS directory", false, 0, "127.0.0.1:" + std::to_string(taken.address.port), true, 0,
       "Could not connect to the directory. For TLS, check the port and server certificate."},
  };
  for (const Case& c : cases) {
    TestSession session;
    NetplaySettings& s = session.settings;
    s.isHost = true;
    s.udp = c.udp;
    // The directory rows use port 0 so that listening succeeds and Host gets as far as the
    // directory. The last one points at the listener above: TCP connects through its backlog, but
    // nobody answers the TLS handshake there.
    s.port = c.port;
    s.directoryAddress = c.directory;
    s.directoryTls = c.tls;
    s.encryptionLevel = c.level;
    EXPECT_FALSE(session.Host()) << c.name;
    EXPECT_EQ(session.errorText, c.text) << c.name;
  }
}

// A host's lobby on a port of the system's choosing.
class HostedLobby {
 public:
  explicit HostedLobby(NetplaySettings settings) {
    settings.isHost = true;
    settings.port = 0;
    std::memcpy(settings.romSha256.data(), kGameDigest, 32);
    EXPECT_TRUE(session.StartWorker(settings));
    // The worker thread publishes the port once it listens, and 0 means not yet. The wait is about
    // five seconds at least; after that the address keeps port 0 and the tests fail when they
    // connect.
    for (int i = 0; i < 5000 && session.gamePort.load() == 0; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    address.ipv4 = LoopbackIpv4();
    address.port = uint16_t(session.gamePort.load());
  }
  PeerLink Connect() {
    PeerLink link;
    link.mainSocket = ConnectTcp(address, 8000, nullptr);
    return link;
  }
  TestSession session;
  NetAddress address;
};

TEST(HostLobby, TheNinthSpectatorFindsTheGameFull) {
  NetplaySettings s;
  s.allowSpectators = true;
  HostedLobby lobby(s);
  std::vector<PeerLink> watchers;
  for (int k = 0; k < 9; k++) {
    PeerLink link = lobby.Connect();
    ASSERT_TRUE(link.IsOpen());
    Send(link, Framed(GameMessageType::Hello, BuildHello(W | L | S | B, kGameDigest, "w")));
    NetBytes payload;
    GameMessageType type = GameMessageType::Any;
    // Accepts whatever type comes first, so the loop can tell a place in the lobby from a refusal
    // by the type returned.
    ASSERT_TRUE(ReceiveMessage(link, GameMessageType::Any, &payload, 181, 5000, nullptr, &type));
    if (k < 8) {
      EXPECT_EQ(type, GameMessageType::SpectatorWait) << k;
      EXPECT_TRUE(payload.empty());
    } else {
      EXPECT_EQ(type, GameMessageType::Result);
      EXPECT_EQ(payload, NetBytes{4});
      EXPECT_EQ(lobby.session.spectatorCount.load(), 8);
    }
    // Each link stays open until the lobby has stopped, so that the first eight places are still
    // taken when the ninth watcher asks. Code 4 is the one CheckHello gives for a full game.
    watchers.push_back(link);
  }
  lobby.session.Stop();
  for (PeerLink& link : watchers) link.Close();
}

TEST(HostLobby, TheStartIsIgnoredWhileTheHostIsAlone) {
  HostedLobby lobby{NetplaySettings()};
  lobby.session.RequestStart(nullptr);
  EXPECT_EQ(lobby.session.startFlag.load(), 0);
  EXPECT_EQ(lobby.session.PollWorker(), 0) << "the lobby goes on";
}

// A start asked while the host waits on a player (here for its DELAY INFO
// reply) is there when the lobby comes round to it: the host starts.
TEST(HostLobby, AStartAskedWhileThePlayerIsBusyIsKept) {
  HostedLobby lobby{NetplaySettings()};
  PeerLink player = lobby.Connect();
  ASSERT_TRUE(player.IsOpen());
  Send(player, Framed(GameMessageType::Hello, BuildHello(R | S | L | B, kGameDigest, "p")));
  NetplaySettings record;
  bool asked = false, started = false;
  // Counts answered DELAY INFO messages and not all messages. A Ping is sent back with its payload
  // unchanged and leaves the count alone, so up to ten rounds pass before the start is given up as
  // lost.
  for (int infos = 0; infos < 10 && !started;) {
    NetBytes payload;
    GameMessageType type = GameMessageType::Any;
    ASSERT_TRUE(
        ReceiveMessage(player, GameMessageType::Any, &payload, 64, 5000, nullptr, &type));
    if (type == GameMessageType::Ping) {
      Send(player, Framed(GameMessageType::Ping, payload));
      continue;
    }
    ASSERT_EQ(type, GameMessageType::DelayInfo);
    DelayInfoMessage info;
    ASSERT_TRUE(ParseDelayInfo(payload, &info));
    started = info.starting;
    // This is the moment the test is about: the host has sent its DELAY INFO and the reply goes
    // out further down, so the request arrives while the host still waits. It is made once; the
    // later rounds just look for a message with starting set.
    if (!asked) {
      ASSERT_EQ(lobby.session.playerCount.load(), 2);
      lobby.session.RequestStart(&record);
      ASSERT_EQ(lobby.session.startFlag.load(), 1);
      asked = true;
    }
    Send(player, Framed(GameMessageType::DelayInfo, {255}));
    infos++;
  }
  EXPECT_TRUE(started) << "the start was lost";
  lobby.session.Stop();
  player.Close();
}

// --- Late joiners. ------------------------------------------------------

TEST(LateJoiner, AJoinerWhileAnotherIsPendingGetsNoRoomAndThePendingOneIsTakenIn) {
  TestSession session;
  NetplaySettings& s = session.settings;
  s.isHost = true;
  s.allowLateJoin = true;
  s.players = 3;
  // The delays are indexed by player. The joiner gets slot 2 with a delay of 5, so with the game
  // at frame 700 its first own frame is 700 + 5 = 705, the number checked below.
  s.playerDelays = {2, 3, 5, 0};
  std::memcpy(s.romSha256.data(), kGameDigest, 32);
  session.names[0] = "Host";
  Listener listener;
  session.listeningSocket = listener.socket;
  session.frameNumber = 700;
  Connection first;  // player 1 is there
  // The links are indexed by player number less one, as the host has no link to itself: player 1
  // is links[0], and the free slot 2 belongs to links[1] and joiners[1].
  session.links[0] = first.far.Release();

  std::thread accept([&] { session.AcceptThread(); });
  PeerLink pending;
  pending.mainSocket = ConnectTcp(listener.address, 8000, nullptr);
  Send(pending, Framed(GameMessageType::Hello, BuildHello(L | S | B, kGameDigest, "Late")));
  // Once it is pending, the next one finds no room.
  PeerEntry taken;
  // There is one pending place. While it is free the probe goes in, and TakePendingEntry must take
  // it out again or it would block the real joiner. The first probe that is refused shows that
  // "Late" has arrived.
  bool placed = false;
  for (int i = 0; i < 5000 && !placed; i++) {
    PeerEntry probe;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    placed = !session.PlacePendingJoiner(probe);
    if (!placed) session.TakePendingEntry(probe);
  }
  ASSERT_TRUE(placed);
  PeerLink second;
  second.mainSocket = ConnectTcp(listener.address, 8000, nullptr);
  Send(second, Framed(GameMessageType::Hello, BuildHello(L | S | B, kGameDigest, "Second")));
  EXPECT_EQ(ReadToClose(second), Framed(GameMessageType::Result, {6}));
  // Ends AcceptThread. The flag is cleared after the join and not before, or the thread could miss
  // it; it has to be clear again because the session goes on being used from this thread.
  session.stopRequest.exchange(1);
  accept.join();
  session.stopRequest.exchange(0);
  // The socket belongs to the listener, which closes it. The session has merely borrowed it and
  // must not keep the handle when it is torn down.
  session.listeningSocket = kNoSocket;

  const NetBytes state(64, 0x3C);
  // Takes the joiner in on the calling thread, with no machine and the state given by the caller.
  // The joiner then reads WELCOME, ROM, battery and state in that order, and the state must arrive
  // byte for byte.
  session.TakePendingJoiner(nullptr, state);
  NetBytes payload;
  ASSERT_TRUE(ReceiveMessage(pending, GameMessageType::WelcomeRunning, &payload, 181, 5000,
                             nullptr));
  WelcomeMessage welcome;
  ASSERT_TRUE(ParseWelcome(payload, true, &welcome));
  EXPECT_EQ(welcome.index, 2);
  EXPECT_EQ(welcome.players, 3);
  EXPECT_EQ(welcome.frameNumber, 700u);
  EXPECT_EQ(welcome.names[2], "Late");
  ASSERT_TRUE(ReceiveMessage(pending, GameMessageType::Rom, &payload, 0, 5000, nullptr));
  ASSERT_TRUE(ReceiveMessage(pending, GameMessageType::Battery, &payload, 0, 5000, nullptr));
  ASSERT_TRUE(ReceiveMessage(pending, GameMessageType::State, &payload, 64, 5000, nullptr));
  EXPECT_EQ(payload, state);
  // It holds slot 2 and is waited for once its first INPUT has come.
  EXPECT_TRUE(session.joiners[1].link.IsOpen());
  EXPECT_FALSE(session.links[1].IsOpen());
  EXPECT_EQ(session.playerCount.load(), 3);
  EXPECT_EQ(session.startFrame[2], 705);
  EXPECT_EQ(session.names[2], "Late");
  // The number matches the start frame promised to slot 2. Its arrival is not instant, so
  // ServeLateJoiners is polled until it moves the link from joiners[1] to links[1]; the start
  // frame must survive that move.
  Send(pending, Framed(GameMessageType::Input, BuildInput(705, 0x42, "")));
  for (int i = 0; i < 5000 && !session.links[1].IsOpen(); i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    session.ServeLateJoiners();
  }
  EXPECT_TRUE(session.links[1].IsOpen());
  EXPECT_FALSE(session.joiners[1].link.IsOpen());
  EXPECT_EQ(session.startFrame[2], 705);
  pending.Close();
  second.Close();
}

TEST(LateJoiner, WithoutAFreeSlotOrSpectatorsTheJoinerGetsNoRoom) {
  TestSession session;
  session.settings.isHost = true;
  // The host and player 1 fill both seats. The entry is placed directly, without a HELLO or the
  // accept thread, so the refusal with code 6 comes from TakePendingJoiner itself.
  session.settings.players = 2;
  Connection first, late;
  session.links[0] = first.far.Release();
  PeerEntry entry;
  entry.link = late.far.Release();
  ASSERT_TRUE(session.PlacePendingJoiner(entry));
  session.TakePendingJoiner(nullptr, NetBytes(8, 1));
  EXPECT_EQ(ReadToClose(late.near), Framed(GameMessageType::Result, {6}));
  EXPECT_EQ(session.spectators.size(), 0u);
}

TEST(LateJoiner, DropPlayerOnlyWithLateJoins) {
  for (bool lateJoin : {false, true}) {
    TestSession session;
    session.settings.isHost = true;
    session.settings.allowLateJoin = lateJoin;
    Connection player;
    session.links[1] = player.far.Release();
    session.names[2] = "Two";
    // Takes a player number, so 2 means links[1] but names[2]. Without late joins the call must
    // return false and leave both the link and the name as they were.
    EXPECT_EQ(session.DropPlayer(2), lateJoin);
    EXPECT_EQ(session.links[1].IsOpen(), !lateJoin);
    EXPECT_EQ(session.names[2].empty(), lateJoin);
  }
}

// --- Joining. -------------------------------------------------------------

TEST(Join, AStopDuringTheCatalogueScanEndsTheJoinBeforeConnecting) {
  Listener listener;
  TestSession session;
  session.settings.hostAddress = "127.0.0.1:" + std::to_string(listener.address.port);
  session.raiseStopInScan = true;
  EXPECT_FALSE(session.Join());
  // Join has already returned on this thread, so a connection it made would be waiting in the
  // backlog and make the listener readable. The 50 ms are a margin for that.
  EXPECT_FALSE(WaitSocketReady(listener.socket, false, NetTick(), 50, nullptr))
      << "nobody connected";
}

TEST(Join, AHostWithoutTheEncryptionLevelIsLeftUnlessTheGameIsListedWithoutFingerprint) {
  struct Case {
    // The host in this test accepts and then says nothing. With a level above 0 the joiner leaves
    // without a HELLO, unless the game is listed without a fingerprint and encryption is not
    // forced; then it falls back to level 0. At level 0 the HELLO is sent even with force set.
    int level;
    bool listedWithoutFingerprint, force;
    bool helloSent;
  } cases[] = {
      {1, false, false, false}, {2, true, true, false}, {1, true, false, true}, {0, false, true, true},
  };
  for (const Case& c : cases) {
    Listener listener;
    TestSession session;
    NetplaySettings& s = session.settings;
    s.hostAddress = "127.0.0.1:" + std::to_string(listener.address.port);
    s.encryptionLevel = c.level;
    s.listedWithoutFingerprint = c.listedWithoutFingerprint;
    s.forceEncryption = c.force;
    std::thread join([&] { session.Join(); });
    PeerLink host;
    ASSERT_TRUE(WaitSocketReady(listener.socket, false, NetTick(), 8000, nullptr));
    host.mainSocket = Sockets().Accept(listener.socket);
    ASSERT_TRUE(SetNonBlockingNoDelay(host.mainSocket));
    NetBytes hello;
    EXPECT_EQ(ReceiveMessage(host, GameMessageType::Hello, &hello, 70, 5000, nullptr), c.helloSent)
        << c.level;
    if (c.helloSent) {
      EXPECT_EQ(session.settings.encryptionLevel, 0) << "plaintext";
    }
    // Must come before the join: a joiner that has sent its HELLO waits for an answer, and the
    // closed link is what ends that wait.
    host.Close();
    join.join();
  }
}

// A running game's WELCOME may carry any 32-bit frame number: the joiner
// starts there and plays on across 2^31 and 2^32, in lockstep and in Back
// Buffer mode, its INPUTs numbered with its delay of 3.
TEST(Join, ARunningGameMayStartAtAnyFrameNumber) {
  // The first two wrap after one frame, the other two in the middle of the eight. With the delay
  // of 3 the INPUT numbers wrap earlier than the frames: starting at 0xFFFFFFFC the first INPUT is
  // 0xFFFFFFFF and the second is 0.
  const uint32_t starts[] = {0x7FFFFFFFu, 0xFFFFFFFFu, 0x7FFFFFFCu, 0xFFFFFFFCu};
  const std::string romFile = WriteTempFile("join_any_frame.nes", LoopingInes(2, 1));
  for (bool backBuffer : {false, true}) {
    for (uint32_t first : starts) {
      SCOPED_TRACE(std::to_string(first) + (backBuffer ? " Back Buffer" : " lockstep"));
      Listener listener;
      TestSession session;
      session.settings.hostAddress = "127.0.0.1:" + std::to_string(listener.address.port);
      session.settings.nickname = "Late";
      bool joined = false;
      std::thread join([&] { joined = session.Join(); });
      PeerLink host;
      ASSERT_TRUE(WaitSocketReady(listener.socket, false, NetTick(), 8000, nullptr));
      host.mainSocket = Sockets().Accept(listener.socket);
      ASSERT_TRUE(SetNonBlockingNoDelay(host.mainSocket));
      NetBytes payload;
      ASSERT_TRUE(ReceiveMessage(host, GameMessageType::Hello, &payload, 70, 5000, nullptr));
      WelcomeMessage welcome;
      welcome.index = 1;
      welcome.players = 2;
      welcome.flags = backBuffer ? kWelcomeBackBuffer : 0;
      std::memcpy(welcome.romSha256, kGameDigest, 32);
      welcome.playerDelays[1] = 3;
      welcome.names[0] = "Host";
      welcome.names[1] = "Late";
      welcome.frameNumber = first;
      Send(host, Framed(GameMessageType::WelcomeRunning, BuildWelcome(welcome, true)));
      for (GameMessageType t :
           {GameMessageType::Rom, GameMessageType::Battery, GameMessageType::State})
        Send(host, Framed(t, {}));
      // Comes after the WELCOME and the three messages behind it have been sent, since Join reads
      // them before it returns. It also makes the plain bool joined readable here without a race.
      join.join();
      ASSERT_TRUE(joined);
      EXPECT_EQ(session.frameNumber, first);

      NES nes(romFile.c_str(), true);
      ASSERT_TRUE(session.StartGame(&nes));
      const int frames = 8;
      // Gives each frame its own word, changing both the top and the bottom byte: frame 0 is
      // 0x01000000, frame 1 is 0x02000001 and frame 7 is 0x08000007. A skipped or repeated frame
      // therefore shows in the comparison.
      auto word = [](int k) { return 0x01000000u * uint32_t(k + 1) + uint32_t(k); };
      auto frame = [&](int k) {
        return Framed(GameMessageType::Frame, BuildFrame(first + uint32_t(k), word(k), {}, {}));
      };
      if (!backBuffer) {
        for (int k = 0; k < frames; k++) {
          // Sent ahead of the exchange, which waits for the host's frame; the other way round this
          // single thread would wait for itself.
          Send(host, frame(k));
          NetplayFrame out;
          ASSERT_TRUE(session.ExchangeFrame(uint8_t(0x40 + k), out, {}, nullptr)) << k;
          EXPECT_EQ(out.padSyncWord, word(k)) << k;
        }
      } else {
        // Eight frames queued ahead; the own byte is predicted from the
        // fourth (the delay of 3 is over).
        for (int k = 0; k < frames; k++) ASSERT_TRUE(session.QueueLocalInput(uint8_t(0x40 + k)));
        // The call still returns true, as a full queue is no error that ends the game. That the
        // input was dropped shows in the count, which stays at eight.
        EXPECT_TRUE(session.QueueLocalInput(0x7F)) << "a ninth is refused quietly";
        EXPECT_EQ(session.UnconfirmedInputs(), frames);
        for (int k = 0; k < frames; k++) {
          // The joiner is player 1, so its byte sits in bits 8 to 15 of the word. For k = 3 the
          // prediction is the first queued byte, 0x4000, and for k = 7 it is 0x4400; before that
          // no own input applies yet and the word is 0.
          EXPECT_EQ(session.PredictInput(0, k), k < 3 ? 0u : uint32_t(0x40 + k - 3) << 8) << k;
        }
        for (int k = 0; k < frames; k++) {
          Send(host, frame(k));
          NetplayFrame out;
          int r = 0;
          // PollFrame returns 0 while nothing has arrived and 1 with a frame, so it is retried
          // with a yield in between. Any other value leaves the loop at once and fails the check
          // after it.
          for (int n = 0; n < 20000 && r == 0; n++) {
            r = session.PollFrame(out, {}, nullptr);
            if (r == 0) std::this_thread::yield();
          }
          ASSERT_EQ(r, 1) << k;
          EXPECT_EQ(out.padSyncWord, word(k)) << k;
        }
        EXPECT_EQ(session.UnconfirmedInputs(), 0);
      }
      EXPECT_EQ(session.frameNumber, first + uint32_t(frames));
      // The INPUTs of all eight frames have been waiting in the host's socket, and both modes must
      // have sent the same ones: frame k carries the byte 0x40 + k under the number first + k + 3,
      // modulo 2^32.
      for (int k = 0; k < frames; k++) {
        ASSERT_TRUE(ReceiveMessage(host, GameMessageType::Input, &payload, kInputPayloadMax, 5000,
                                   nullptr)) << k;
        InputMessage input;
        ASSERT_TRUE(ParseInput(payload, &input));
        EXPECT_EQ(input.frameNumber, first + uint32_t(k) + 3u) << k;
        EXPECT_EQ(input.input, 0x40 + k) << k;
      }
      // Needed before the end of the loop body: nes was declared after session and is destroyed
      // first, so the session must have finished with the machine by then.
      session.Stop();
      host.Close();
    }
  }
}

// A joiner that asked to watch takes only a spectator's WELCOME: a player's
// (of a new or of a running game) ends its join with the link closed, and
// it never plays. One that asked to play takes the player's WELCOME.
TEST(Join, AJoinerThatAskedToWatchIsNeverSeatedAsAPlayer) {
  struct Case {
    const char* what;
    bool watch;
    bool running;
    uint8_t index;
    bool ok;
  } cases[] = {
      {"watcher, player WELCOME", true, false, 1, false},
      {"watcher, running game's player WELCOME", true, true, 1, false},
      {"watcher, running game's spectator WELCOME", true, true, kSpectatorIndex, true},
      {"player, player WELCOME", false, false, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Listener listener;
    TestSession session;
    NetplaySettings& s = session.settings;
    s.hostAddress = "127.0.0.1:" + std::to_string(listener.address.port);
    s.joinAsSpectator = c.watch;
    std::memcpy(s.romSha256.data(), kGameDigest, 32);
    // Starts as the opposite of the expected result, so the check passes only if the thread really
    // stored what Join returned.
    bool joined = !c.ok;
    std::thread join([&] { joined = session.Join(); });
    PeerLink host;
    ASSERT_TRUE(WaitSocketReady(listener.socket, false, NetTick(), 8000, nullptr));
    host.mainSocket = Sockets().Accept(listener.socket);
    ASSERT_TRUE(SetNonBlockingNoDelay(host.mainSocket));
    NetBytes payload;
    HelloMessage hello;
    ASSERT_TRUE(ReceiveMessage(host, GameMessageType::Hello, &payload, kHelloMax, 5000, nullptr));
    ASSERT_TRUE(ParseHello(payload, &hello));
    EXPECT_EQ((hello.flags & HelloFlags::Spectator) != 0, c.watch);

    WelcomeMessage welcome;
    welcome.index = c.index;
    welcome.players = 2;
    std::memcpy(welcome.romSha256, kGameDigest, 32);
    welcome.names[0] = "host";
    welcome.names[1] = "ann";
    welcome.frameNumber = 300;
    // A running game's WELCOME has a message type of its own, while a new game's travels as the
    // payload of a Result. The frame number 300 counts for the running form alone; a player of a
    // new game must start at 0.
    Send(host, Framed(c.running ? GameMessageType::WelcomeRunning : GameMessageType::Result,
                      BuildWelcome(welcome, c.running)));
    // A joiner that refused the WELCOME may have closed the link already.
    for (GameMessageType t : {GameMessageType::Rom, GameMessageType::Battery, GameMessageType::State}) {
      const NetBytes empty = Framed(t, {});
      SendAll(host.mainSocket, empty.data(), uint32_t(empty.size()), NetTick(), 2000, nullptr);
    }
    join.join();
    EXPECT_EQ(joined, c.ok);
    EXPECT_EQ(session.links[0].IsOpen(), c.ok);
    if (c.ok) {
      EXPECT_EQ(session.ownIndex.load(), c.index);
      EXPECT_EQ(session.frameNumber, c.running ? 300u : 0u);
    } else {
      EXPECT_NE(session.ownIndex.load(), c.index) << "not seated as the player";
      EXPECT_TRUE(ReadToClose(host).empty()) << "the link ends";
    }
    host.Close();
  }
}

// --- GetNetplayRomPath. -----------------------------------------------------

TEST(GetNetplayRomPath, ReceivedChosenOrRunning) {
  // A folder of its own below the system's temporary folder, never the
  // folder the test runs in.
  const std::filesystem::path base =
      std::filesystem::temp_directory_path() /
      ("qx-rom-path-" + std::to_string(std::random_device{}()));
  // Declared before the folder is created, so the folder is removed even when an ASSERT leaves the
  // test early. The overload with an error code keeps the destructor from throwing.
  struct RemoveAtEnd {
    std::filesystem::path p;
    ~RemoveAtEnd() {
      std::error_code ignored;
      std::filesystem::remove_all(p, ignored);
    }
  } removeAtEnd{base};
  // Joining with an empty name adds the trailing separator, which lets the file names below be
  // appended as plain text.
  const std::string folder = (base / "").string();
  ASSERT_TRUE(CreateFolder(folder));
  ASSERT_TRUE(SetProgramFolder(folder.c_str()));
  const std::vector<uint8_t> game = MakeInes(1, 1);
  std::vector<uint8_t> other = MakeInes(1, 1);
  // One flipped bit keeps the size the same, so the digest alone can tell the two images apart.
  other[100] ^= 1;
  uint8_t digest[32];
  ComputeSha256(game.data(), game.size(), digest);
  const std::string chosen = folder + "chosen.nes";
  const std::string wrong = folder + "wrong.nes";
  ASSERT_EQ(WriteFileAtomic(chosen, game.data(), game.size()), WriteResult::kOk);
  ASSERT_EQ(WriteFileAtomic(wrong, other.data(), other.size()), WriteResult::kOk);
  const std::string received = ReceivedRomPath(digest);

  struct Case {
    const char* name;
    // An image that is not empty takes precedence and is kept at the received path. Without one
    // romPath is checked against the digest, and with neither the running machine is asked, which
    // is a null pointer in this test.
    std::vector<uint8_t> image;
    std::string romPath;
    std::string existing;  // bytes of a file already at the received path ("" none)
    bool ok;
    std::string path;
  } cases[] = {
      {"chosen file", {}, chosen, "", true, chosen},
      {"chosen file of another game", {}, wrong, "", false, wrong},
      {"running game without a machine", {}, "", "", false, ""},
      {"received image written", game, "", "", true, received},
      {"received image already kept", game, "", std::string(game.begin(), game.end()), true, received},
      {"another file in its place", game, "", "other bytes", false, ""},
      {"image of another game", other, "", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one received path, since it is derived from the digest, so what an earlier
    // row left there has to go first.
    std::remove(PlatformPath(received).c_str());
    if (!c.existing.empty()) {
      ASSERT_TRUE(CreateFolder(ReceivedRomFolder()));
      ASSERT_EQ(WriteFileAtomic(received, c.existing.data(), c.existing.size()), WriteResult::kOk);
    }
    NetplaySettings s;
    s.romImage = c.image;
    s.romPath = c.romPath;
    std::memcpy(s.romSha256.data(), digest, 32);
    // A value no row expects, which shows that the path is set on failure too: empty for a refused
    // image, but still the chosen file's path when that file holds another game.
    std::string path = "stale";
    EXPECT_EQ(GetNetplayRomPath(nullptr, s, &path), c.ok);
    EXPECT_EQ(path, c.path);
    std::string bytes;
    const bool exists = ReadWholeFile(received, bytes, 1 << 20);
    if (!c.existing.empty()) {
      EXPECT_EQ(bytes, c.existing) << "never overwritten";
    } else {
      // Without a file there beforehand, one may exist afterwards only if an image was given and
      // accepted. An image with the wrong digest must leave nothing behind.
      EXPECT_EQ(exists, c.ok && !c.image.empty());
    }
  }
  std::remove(PlatformPath(received).c_str());
}

}  // namespace
