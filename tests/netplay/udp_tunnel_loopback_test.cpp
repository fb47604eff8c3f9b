// The UDP tunnel over real sockets on 127.0.0.1, natively and under wine: a
// client tunnel and a host tunnel carry the game protocol's framed messages,
// directly and through the lossy proxy (10 % loss, 5 % duplicates, reorder
// window 8), and the receive limit holds over the tunnel as over TCP.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/sha256.h"
#include "netplay/game_io.h"
#include "netplay/game_link.h"
#include "netplay/rom_identity.h"
#include "netplay/transport.h"
#include "netplay/udp_tunnel.h"
#include "tests/netplay/rom_like.h"
#include "tools/lossy_proxy.h"

namespace {

constexpr uint32_t kWaitMs = 60000;

NetAddress Loopback(uint16_t port) {
    NetAddress a;
    a.ipv4 = LoopbackIpv4();
    a.port = port;
    return a;
}

using qxtest::RomLike;

// A host tunnel, a joiner linked to it (through `via` when given) and the
// hosting side's accepted link.
struct TunnelGame {
    UdpTunnel host;
    ClientTunnels joiners;
    SocketHandle listener = kNoSocket;
    PeerLink hostSide, joinerSide;

    bool Start(const LossyProxy* via = nullptr) {
        listener = host.Listen(0);
        if (listener == kNoSocket || host.Port() == 0) return false;
        const uint16_t port = via ? via->Port() : host.Port();
        joinerSide.mainSocket = ConnectToHost(Loopback(port), true, &joiners, nullptr);
        if (joinerSide.mainSocket == kNoSocket) return false;
        if (!WaitSocketReady(listener, false, NetTick(), 8000, nullptr)) return false;
        hostSide.mainSocket = Sockets().Accept(listener);
        return hostSide.mainSocket != kNoSocket && SetNonBlockingNoDelay(hostSide.mainSocket);
    }
    ~TunnelGame() {
        hostSide.Close();
        joinerSide.Close();
        joiners.CloseAll();
        host.Close();
        if (listener != kNoSocket) Sockets().Close(listener);
    }
};

// The host sends a ROM image while the joiner receives it; it arrives whole.
void SendRom(TunnelGame& game, const NetBytes& rom, NetBytes* out = nullptr) {
    bool sent = false;
    std::thread sender([&] {
        sent = SendFramedMessage(game.hostSide, GameMessageType::Rom, rom, kWaitMs, nullptr);
    });
    NetBytes received;
    const bool got = ReceiveMessage(game.joinerSide, GameMessageType::Rom, &received, kRomImageMax,
                                    kWaitMs, nullptr);
    sender.join();
    ASSERT_TRUE(sent);
    ASSERT_TRUE(got);
    EXPECT_TRUE(received == rom);
    if (out) *out = std::move(received);
}

// The joiner's HELLO, the host's 1 MiB ROM, and a reply the other way.
void PlayHandshake(TunnelGame& game) {
    uint8_t digest[kDigestSize];
    for (size_t i = 0; i < kDigestSize; i++) digest[i] = uint8_t(i * 7);
    ASSERT_TRUE(SendFramedMessage(game.joinerSide, GameMessageType::Hello,
                                  BuildHello(HelloFlags::AcceptsRom, digest, "Joiner"), kWaitMs,
                                  nullptr));
    NetBytes payload;
    ASSERT_TRUE(ReceiveMessage(game.hostSide, GameMessageType::Hello, &payload, kHelloMax, kWaitMs,
                               nullptr));
    HelloMessage hello;
    ASSERT_TRUE(ParseHello(payload, &hello));
    EXPECT_EQ(hello.nickname, "Joiner");
    EXPECT_EQ(hello.romSha256[31], uint8_t(31 * 7));

    SendRom(game, RomLike(1 << 20, 61));

    ASSERT_TRUE(SendFramedMessage(game.joinerSide, GameMessageType::Ping, NetBytes{42}, kWaitMs,
                                  nullptr));
    ASSERT_TRUE(ReceiveMessage(game.hostSide, GameMessageType::Ping, &payload, 1, kWaitMs, nullptr));
    EXPECT_EQ(payload, NetBytes{42});
}

TEST(UdpTunnelLoopback, GameMessagesCrossTheTunnel) {
    TunnelGame game;
    ASSERT_TRUE(game.Start());
    EXPECT_EQ(game.joiners.Count(), 1u);
    PlayHandshake(game);
}

TEST(UdpTunnelLoopback, GameMessagesCrossALossyNetwork) {
    TunnelGame game;
    UdpTunnel* hostTunnel = &game.host;
    // The host's port is known only after Listen: open the proxy after it.
    game.listener = hostTunnel->Listen(0);
    ASSERT_NE(game.listener, kNoSocket);
    LossyProxyOptions options;
    options.seed = 61;
    options.dropPerMille = 100;
    options.duplicatePerMille = 50;
    options.reorderWindow = 8;
    LossyProxy proxy;
    ASSERT_TRUE(proxy.Open(LoopbackIpv4(), 0, Loopback(hostTunnel->Port()), options));
    StopRequest stopProxy{0};
    std::thread forwarder([&] { proxy.Run(&stopProxy); });
    game.joinerSide.mainSocket =
        ConnectToHost(Loopback(proxy.Port()), true, &game.joiners, nullptr);
    bool linked = game.joinerSide.mainSocket != kNoSocket &&
                  WaitSocketReady(game.listener, false, NetTick(), 8000, nullptr);
    if (linked) {
        game.hostSide.mainSocket = Sockets().Accept(game.listener);
        linked = game.hostSide.mainSocket != kNoSocket && SetNonBlockingNoDelay(game.hostSide.mainSocket);
    }
    if (linked) PlayHandshake(game);
    stopProxy.store(1);
    forwarder.join();
    ASSERT_TRUE(linked);
    const LossyProxyCounts& c = proxy.Counts();
    EXPECT_GT(c.dropped, c.received / 20);
    EXPECT_GT(c.duplicated, 0u);
}

TEST(UdpTunnelLoopback, ReceiveLimitHoldsOverTheTunnel) {
    TunnelGame game;
    ASSERT_TRUE(game.Start());
    // A ROM of 8 MiB + 1 is refused from its header.
    {
        NetBytes header = {uint8_t(GameMessageType::Rom), 0, 0, 0, 0};
        const uint32_t tooLong = kRomImageMax + 1;
        header[1] = uint8_t(tooLong);
        header[2] = uint8_t(tooLong >> 8);
        header[3] = uint8_t(tooLong >> 16);
        header[4] = uint8_t(tooLong >> 24);
        ASSERT_TRUE(SendAll(game.hostSide.mainSocket, header.data(), uint32_t(header.size()),
                            NetTick(), kWaitMs, nullptr));
        NetBytes payload;
        EXPECT_FALSE(ReceiveMessage(game.joinerSide, GameMessageType::Rom, &payload, kRomImageMax,
                                    kWaitMs, nullptr));
        EXPECT_LE(payload.capacity(), kRomImageMax);
    }
}

TEST(UdpTunnelLoopback, EightMebibytesArriveWhole) {
    TunnelGame game;
    ASSERT_TRUE(game.Start());
    NetBytes received;
    SendRom(game, RomLike(kRomImageMax, 8), &received);
    // Bytes that are no iNES image never pass as the agreed ROM, whatever its digest.
    uint8_t digest[kSha256Bytes];
    ComputeSha256(received.data(), received.size(), digest);
    EXPECT_FALSE(VerifyRomImage(received, digest));
}

TEST(UdpTunnelLoopback, ClosingOneEndReachesTheOther) {
    TunnelGame game;
    ASSERT_TRUE(game.Start());
    game.joinerSide.Close();
    // The host's end reads end-of-stream once the CLOSEs arrive.
    ASSERT_TRUE(WaitSocketReady(game.hostSide.mainSocket, false, NetTick(), 8000, nullptr));
    uint8_t byte;
    EXPECT_EQ(Sockets().Recv(game.hostSide.mainSocket, &byte, 1), 0);
}

}  // namespace
