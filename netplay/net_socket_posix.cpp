// Other systems need no start of their sockets layer: it counts as version
// 1.1, started. They have no windows to report to either.
#include "netplay/net_socket.h"

namespace {

int StartNothing() { return 0x0101; }
void EndNothing() {}

}  // namespace

const NetSocket::WinsockLayer NetSocket::kSystemLayer = {&StartNothing, &EndNothing};

DirectLinkEvents* NetSocket::SystemEvents() { return nullptr; }
