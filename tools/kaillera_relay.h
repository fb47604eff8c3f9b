// A relay for the Kaillera client stand-in: every call of the stand-ins'
// value exchange returns the records of all players in player order, so two
// program instances play a Kaillera game over 127.0.0.1 without the real
// client or its servers. Scriptable: calls answered with 0 (the records then
// come one call later, as a client with delay would) and a player dropped at
// a call, and held at chosen calls (every player then waits inside that
// call, so the machines stand still at the same frame until the hold ends).
// Runs on the netplay socket layer, natively and under wine.
//
// Wire (stand-in to relay): 'H' player players | 'V' size bytes | 'C' length
// text. Relay to stand-in: 'R' int32 (little-endian) return and that many
// bytes | 'C' length nickname length text | 'D' player.
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "netplay/socket_layer.h"

struct KailleraRelayScript {
    int players = 2;
    std::set<uint32_t> zeroCalls;  // these calls return 0
    int dropPlayer = 0;            // 1..4: closed at call `dropAtCall`
    uint32_t dropAtCall = 0;
    // Called at these calls once every player's record is in, before any
    // answer goes out; with the number of calls so far whose first record
    // was a frame record (tag 0x91).
    std::set<uint32_t> holdCalls;
    std::function<void(uint32_t call, uint32_t frameCalls)> hold;
};

class KailleraRelay {
 public:
    explicit KailleraRelay(const KailleraRelayScript& script) : script_(script) {}
    ~KailleraRelay();
    // Listens on 127.0.0.1 (port 0: any); false when it cannot.
    bool Listen(uint16_t port);
    uint16_t Port() const { return port_; }
    // Takes the players, then relays until every player has gone.
    void Run();

 private:
    bool ReadMessage(int index, uint8_t& type, std::vector<uint8_t>& body);
    void SendAll(const std::vector<uint8_t>& message);
    void Drop(int index);

    KailleraRelayScript script_;
    SocketHandle listener_ = kNoSocket;
    uint16_t port_ = 0;
    std::vector<SocketHandle> players_;
};
