// The session's UDP tunnels and its registration on the waiting-game
// directory.
#include <memory>

#include "netplay/directory_client.h"
#include "netplay/netplay_session.h"
#include "netplay/udp_tunnel.h"

namespace {

// The tunnels as the session keeps them; destroying one closes it.
struct HostUdpTunnel final : NetplayTunnel {
  UdpTunnel tunnel;
};
struct JoinerUdpTunnels final : NetplayTunnel {
  ClientTunnels tunnels;
};

UdpTunnel* HostTunnelOf(const std::unique_ptr<NetplayTunnel>& held) {
  auto* host = dynamic_cast<HostUdpTunnel*>(held.get());
  return host ? &host->tunnel : nullptr;
}

}  // namespace

SocketHandle NetplaySession::ListenUdpTunnel() {
  auto host = std::make_unique<HostUdpTunnel>();
  const SocketHandle listener = host->tunnel.Listen(settings.port);
  // Kept even after a failed Listen: Stop closes whatever it opened.
  hostTunnel = std::move(host);
  return listener;
}

uint16_t NetplaySession::UdpGamePort() const {
  const UdpTunnel* tunnel = HostTunnelOf(hostTunnel);
  return tunnel ? tunnel->Port() : settings.port;
}

TunnelConnector* NetplaySession::ClientTunnels() {
  if (clientTunnels.empty()) clientTunnels.push_back(std::make_unique<JoinerUdpTunnels>());
  auto* joiner = dynamic_cast<JoinerUdpTunnels*>(clientTunnels.front().get());
  return joiner ? &joiner->tunnels : nullptr;
}

std::string NetplaySession::RegisterOnDirectory(SocketHandle directory, SocketHandle listener) {
  const DirectoryGame game{uint16_t(gamePort.load()), settings.maxPlayers, settings.gameTitle,
                           settings.nickname};
  ProbeReplyInstaller probe;
  if (settings.udp) {
    UdpTunnel* tunnel = HostTunnelOf(hostTunnel);
    // A UDP game without a tunnel of its own still registers as one; nothing
    // answers the probe then.
    probe = tunnel ? TunnelProbeReply(tunnel) : [](const std::string&, const std::string&) {};
  }
  return RegisterWaitingGame(directory, listener, game, probe, &stopRequest);
}
