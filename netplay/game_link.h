// Opening game links to a host: the main link (TCP, or a UDP tunnel that the
// session supplies) and the optional second channel of a CHANNEL message.
#pragma once
#include <cstdint>
#include <functional>

#include "netplay/game_message.h"
#include "netplay/peer_link.h"
#include "netplay/socket_layer.h"

// Opens a tunnelled link to a host (the session's client tunnels). The
// session keeps what it creates and destroys it when it stops.
class TunnelConnector {
 public:
    virtual ~TunnelConnector() = default;
    // A non-blocking loopback socket carrying the tunnel's stream, or
    // kNoSocket.
    virtual SocketHandle Connect(const NetAddress& host, const StopRequest* stop) = 0;
};

// Over TCP (8000 ms) unless `udp` is set; then through `tunnels`, and
// kNoSocket when there is none.
SocketHandle ConnectToHost(const NetAddress& host, bool udp, TunnelConnector* tunnels,
                           const StopRequest* stop);

// The transport side of a CHANNEL payload. Kind 2 alone succeeds and opens
// nothing. Kinds 0 and 1 (with a 32-byte token) open a new link with
// `connect`, greet it with "QXTGAME2" and the token, and read one byte from
// the link's main socket: when it equals the kind, kind 1 makes the new
// socket the second socket and kind 0 the only one. 8000 ms in total.
bool OpenSecondChannel(PeerLink& link, const NetBytes& payload,
                       const std::function<SocketHandle()>& connect, const StopRequest* stop);
