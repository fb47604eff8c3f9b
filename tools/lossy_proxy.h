// A UDP forwarder that loses, repeats, reorders and delays datagrams on
// purpose, between tunnel clients and a host's game port. Each client gets a
// socket of its own toward the host, so the host sees one peer per client.
// The same decisions follow from the same seed and the same traffic.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <vector>

#include "netplay/socket_layer.h"

struct LossyProxyOptions {
    uint32_t seed = 1;
    uint32_t dropPerMille = 0;
    uint32_t duplicatePerMille = 0;
    // A datagram may overtake up to this many held ones (1 = keep order).
    uint32_t reorderWindow = 1;
    uint32_t delayMs = 0;
};

struct LossyProxyCounts {
    uint64_t received = 0;
    uint64_t dropped = 0;
    uint64_t duplicated = 0;
    uint64_t forwarded = 0;
};

// "0.1" or "10%" as per mille; false for anything else or above 100 %.
bool ParseRate(const char* text, uint32_t* perMille);

class LossyProxy {
 public:
    LossyProxy() = default;
    ~LossyProxy();
    LossyProxy(const LossyProxy&) = delete;
    LossyProxy& operator=(const LossyProxy&) = delete;

    // Listens on `listenIpv4`:`listenPort` (0 = any port) for clients.
    bool Open(uint32_t listenIpv4, uint16_t listenPort, const NetAddress& host,
              const LossyProxyOptions& options);
    uint16_t Port() const;
    // Waits at most `waitMs` for traffic, takes it and sends what is due.
    void Pass(uint32_t waitMs);
    // Passes until the stop request is raised.
    void Run(const StopRequest* stop);
    void Close();
    const LossyProxyCounts& Counts() const { return counts_; }

 private:
    struct Held {
        uint32_t arrived;
        SocketHandle via;
        NetAddress to;
        std::vector<uint8_t> bytes;
    };
    struct Direction {
        std::deque<Held> held;
    };
    void Take(Direction& direction, SocketHandle via, const NetAddress& to,
              const uint8_t* data, uint32_t size, uint32_t now);
    void Release(Direction& direction, uint32_t now);
    bool Chance(uint32_t perMille);

    LossyProxyOptions options_;
    NetAddress host_;
    SocketHandle listen_ = kNoSocket;
    // Per client: its address and its socket toward the host.
    std::map<std::pair<uint32_t, uint16_t>, SocketHandle> upstream_;
    std::map<SocketHandle, NetAddress> clientOf_;
    Direction toHost_, toClients_;
    std::mt19937 random_;
    LossyProxyCounts counts_;
};
