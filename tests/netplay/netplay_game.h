// Netplay games without a handshake: sessions set up as a start leaves
// them and linked over loopback TCP connections.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>

#include "netplay/net_socket.h"
#include "netplay/netplay_session.h"
#include "netplay/transport.h"

namespace qxtest {

// The program's own start of the sockets layer (Winsock under wine); a test
// program registers it as a global environment.
class SocketsStarted : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(link_.Init(&link_)); }
  void TearDown() override { link_.Shutdown(); }

 private:
  NetplaySession session_;
  NetSocket link_{session_};
};

constexpr uint32_t kForever = 0xFFFFFFFFu;

// Two ends of one loopback TCP connection, non-blocking and without delay.
inline std::pair<SocketHandle, SocketHandle> LoopbackPair() {
  SocketHandle listener = Sockets().OpenTcp();
  EXPECT_NE(listener, kNoSocket);
  EXPECT_TRUE(SetNonBlockingNoDelay(listener));
  EXPECT_TRUE(Sockets().BindListen(listener, LoopbackIpv4(), 0, 3));
  NetAddress to;
  to.ipv4 = LoopbackIpv4();
  to.port = Sockets().LocalPort(listener);
  const SocketHandle a = ConnectTcp(to, kForever, nullptr);
  EXPECT_TRUE(WaitSocketReady(listener, false, NetTick(), kForever, nullptr));
  const SocketHandle b = Sockets().Accept(listener);
  EXPECT_TRUE(SetNonBlockingNoDelay(b));
  Sockets().Close(listener);
  return {a, b};
}

struct GameShape {
  int players = 2;
  std::array<uint8_t, 4> delays{};
  bool backBuffer = false;
  bool lateJoin = false;
  bool stateTransfer = false;
};

inline const char* const kNames[4] = {"host", "ann", "bob", "cy"};

// One session as StartGame leaves it, without a machine: own index, the
// agreed game, the first local frame and the host's start frames.
inline void BeginGame(NetplaySession& s, int own, const GameShape& shape) {
  s.settings.isHost = own == 0;
  s.settings.players = shape.players;
  s.settings.playerDelays = shape.delays;
  s.settings.backBuffer = shape.backBuffer;
  s.settings.allowLateJoin = shape.lateJoin;
  s.settings.allowStateTransfer = shape.stateTransfer;
  s.ownIndex.exchange(own);
  for (int i = 0; i < shape.players; i++) s.names[i] = kNames[i];
  s.queuedFrames = s.frameNumber;
  if (own != kSpectatorIndex) s.firstLocalFrame = s.frameNumber + shape.delays[own];
  if (own == 0)
    for (int i = 0; i < 4; i++) s.startFrame[i] = shape.delays[i];
  s.netplayState.exchange(kNetplayOwnGame);
}

}  // namespace qxtest
