// The records of one link to a remote party and of the game protocol's
// incremental reader.
#pragma once
#include <cstdint>
#include <vector>

#include "netplay/socket_layer.h"

// One link to one remote party. Nothing sets the secure flag, so every link
// is plaintext; only a second channel (kind 1) sets the second socket.
struct PeerLink {
    SocketHandle mainSocket = kNoSocket;
    int32_t secure = 0;
    SocketHandle secondSocket = kNoSocket;
    int32_t reserved = 0;
    int32_t requestedLevel = -1;

    bool IsOpen() const { return mainSocket != kNoSocket; }
    // Closes both sockets where open and resets the words.
    void Close();
    // Moves the words out and leaves this link empty without closing anything.
    PeerLink Release();
    // Closes what is open and makes `s` the link's only socket.
    void ReplaceSocket(SocketHandle s);
};

// A framed message for one link: the part for the second socket and the part
// for the main socket (all of it when the link has no second socket).
struct OutgoingMessage {
    std::vector<uint8_t> second;
    std::vector<uint8_t> main;
};

// The incremental reader's progress through one message (one per player).
struct ReceiveState {
    uint8_t header[5] = {};
    uint32_t headerCount = 0;
    uint32_t payloadCount = 0;
    uint8_t copyHeader[9] = {};
    uint32_t copyHeaderCount = 0;
    std::vector<uint8_t> payload;

    // Counts 0 and the payload emptied, for the next message.
    void Reset();
};
