/*
 * Closes, hands over or swaps a link's sockets, and empties a reader's progress between messages.
 */
#include "netplay/peer_link.h"

void PeerLink::Close() {
    if (mainSocket != kNoSocket) Sockets().Close(mainSocket);
    if (secondSocket != kNoSocket) Sockets().Close(secondSocket);
    *this = PeerLink();
}

PeerLink PeerLink::Release() {
    // Copied before the reset, so the handles pass to the caller still open.
    PeerLink out = *this;
    *this = PeerLink();
    return out;
}

void PeerLink::ReplaceSocket(SocketHandle s) {
    Close();
    mainSocket = s;
}

void ReceiveState::Reset() {
    headerCount = 0;
    payloadCount = 0;
    copyHeaderCount = 0;
    payload.clear();
    payload.shrink_to_fit();
}
