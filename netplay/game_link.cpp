/*
 * Opens the main link to a host and carries out a CHANNEL message by connecting, greeting and then
 * installing the new socket in the link.
 */
#include "netplay/game_link.h"

#include <cstring>

#include "netplay/transport.h"

SocketHandle ConnectToHost(const NetAddress& host, bool udp, TunnelConnector* tunnels,
                           const StopRequest* stop) {
    if (!udp) return ConnectTcp(host, kHostConnectMs, stop);
    return tunnels ? tunnels->Connect(host, stop) : kNoSocket;
}

bool OpenSecondChannel(PeerLink& link, const NetBytes& payload,
                       const std::function<SocketHandle()>& connect, const StopRequest* stop) {
    ChannelMessage channel;
    if (!ParseChannel(payload, &channel)) return false;
    // Kind 2 succeeds without calling `connect`, so true does not imply a new socket.
    if (channel.kind == 2) return true;
    uint8_t greeting[40];
    std::memcpy(greeting, kSecondChannelMagic, 8);
    std::memcpy(greeting + 8, channel.token, 32);
    const SocketHandle fresh = connect();
    if (fresh == kNoSocket) return false;
    const uint32_t start = NetTick();
    uint8_t answer = 0xFF;
    // The answer comes over the old main socket, so it must be read before ReplaceSocket. Until
    // the answer matches, this function owns `fresh` and closes it on failure.
    if (SendAll(fresh, greeting, sizeof greeting, start, kSecondChannelMs, stop) &&
        TransferAll(&link.mainSocket, &answer, 1, false, start, kSecondChannelMs, stop) &&
        answer == channel.kind) {
        if (channel.kind == 1) {
            if (link.secondSocket != kNoSocket) Sockets().Close(link.secondSocket);
            link.secondSocket = fresh;
        } else {
            link.ReplaceSocket(fresh);
        }
        return true;
    }
    Sockets().Close(fresh);
    return false;
}
