// One side of a game's opening over the UDP tunnel, as its own process, for
// the test that runs a host and a joiner through udp_lossy_proxy:
//   tunnel_transfer host SIZE SEED        prints "port N", takes one joiner,
//                                         reads its HELLO, sends a ROM of SIZE
//                                         bytes and reads a PING back
//   tunnel_transfer join HOST:PORT SIZE SEED
//                                         the other side; checks the ROM
// Exit status 0 when every message arrived whole.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "netplay/game_io.h"
#include "netplay/game_link.h"
#include "netplay/transport.h"
#include "netplay/udp_tunnel.h"
#include "tests/netplay/rom_like.h"

namespace {

constexpr uint32_t kWaitMs = 60000;

using qxtest::RomLike;

int Fail(const char* what) {
    std::fprintf(stderr, "tunnel_transfer: %s\n", what);
    return 1;
}

int Host(size_t size, uint32_t seed) {
    UdpTunnel tunnel;
    const SocketHandle listener = tunnel.Listen(0);
    if (listener == kNoSocket) return Fail("cannot listen");
    std::printf("port %u\n", unsigned(tunnel.Port()));
    std::fflush(stdout);
    if (!WaitSocketReady(listener, false, NetTick(), kWaitMs, nullptr)) return Fail("no joiner");
    PeerLink link;
    link.mainSocket = Sockets().Accept(listener);
    if (link.mainSocket == kNoSocket || !SetNonBlockingNoDelay(link.mainSocket))
        return Fail("accept failed");
    NetBytes payload;
    HelloMessage hello;
    if (!ReceiveMessage(link, GameMessageType::Hello, &payload, kHelloMax, kWaitMs, nullptr) ||
        !ParseHello(payload, &hello) || hello.nickname != "Joiner")
        return Fail("no HELLO");
    if (!SendFramedMessage(link, GameMessageType::Rom, RomLike(size, seed), kWaitMs, nullptr))
        return Fail("ROM not sent");
    if (!ReceiveMessage(link, GameMessageType::Ping, &payload, 1, kWaitMs, nullptr) ||
        payload != NetBytes{42})
        return Fail("no PING");
    link.Close();
    Sockets().Close(listener);
    tunnel.Close();
    std::printf("host ok\n");
    return 0;
}

int Join(const std::string& address, size_t size, uint32_t seed) {
    NetAddress host;
    if (!ResolveHostPort(address, 0, &host)) return Fail("bad address");
    ClientTunnels tunnels;
    PeerLink link;
    link.mainSocket = ConnectToHost(host, true, &tunnels, nullptr);
    if (link.mainSocket == kNoSocket) return Fail("no connection");
    const uint8_t digest[kDigestSize] = {};
    if (!SendFramedMessage(link, GameMessageType::Hello,
                           BuildHello(HelloFlags::AcceptsRom, digest, "Joiner"), kWaitMs, nullptr))
        return Fail("HELLO not sent");
    NetBytes rom;
    if (!ReceiveMessage(link, GameMessageType::Rom, &rom, kRomImageMax, kWaitMs, nullptr))
        return Fail("no ROM");
    if (rom != RomLike(size, seed)) return Fail("ROM differs");
    if (!SendFramedMessage(link, GameMessageType::Ping, NetBytes{42}, kWaitMs, nullptr))
        return Fail("PING not sent");
    // The host closes after the PING; its end-of-stream shows it arrived.
    uint8_t byte;
    if (TransferAll(&link.mainSocket, &byte, 1, false, NetTick(), kWaitMs, nullptr))
        return Fail("unexpected bytes");
    link.Close();
    tunnels.CloseAll();
    std::printf("join ok\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "host") == 0)
        return Host(std::strtoul(argv[2], nullptr, 10), uint32_t(std::strtoul(argv[3], nullptr, 10)));
    if (argc == 5 && std::strcmp(argv[1], "join") == 0)
        return Join(argv[2], std::strtoul(argv[3], nullptr, 10),
                    uint32_t(std::strtoul(argv[4], nullptr, 10)));
    std::fprintf(stderr, "usage: tunnel_transfer host SIZE SEED | join HOST:PORT SIZE SEED\n");
    return 2;
}
