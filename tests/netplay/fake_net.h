// A fake clock and in-memory sockets for the netplay wire's tests. A socket
// pair carries bytes from one end to the other; each end can deliver a
// limited number of bytes per receive, close half-way or stall. A wait that
// finds nothing ready moves the fake clock by the whole wait, as a real
// select would take that long, so deadlines and stop requests are tested
// without sleeping.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "netplay/socket_layer.h"

namespace qxtest {

class FakeClock final : public NetClockSource {
 public:
    uint32_t now = 1000;
    // Counts per second of the fine counter; 0 = none (ticks are used).
    uint64_t frequency = 0;
    uint64_t counter = 0;

    void Advance(uint32_t ms) {
        now += ms;
        if (frequency) counter += uint64_t(ms) * frequency / 1000;
    }
    uint32_t TickMs() override { return now; }
    bool CounterFrequency(uint64_t* perSecond) override {
        *perSecond = frequency;
        return frequency != 0;
    }
    uint64_t Counter() override { return counter; }
    void SleepMs(uint32_t ms) override { Advance(ms); }
};

struct FakeEnd {
    bool open = true;
    int peer = -1;
    std::deque<uint8_t> in;       // bytes waiting to be received
    bool peerClosed = false;      // after `in` is empty, recv sees the close
    uint32_t maxPerRecv = 0xFFFFFFFF;
    uint32_t closeAfter = 0xFFFFFFFF;  // the peer closes once this many bytes were received
    uint32_t received = 0;
    bool sendStalls = false;      // every send would block and never gets ready
    uint32_t maxPerSend = 0xFFFFFFFF;
    bool sendFails = false;
    std::vector<uint8_t> sent;    // what was sent on an end without a peer
    // ConnectTcp: result of connect, whether the wait sees it ready, SO_ERROR.
    int connectResult = kIoWouldBlock;
    bool connectReady = true;
    int pendingError = 0;
    // A listening socket (BindListen) and the connections waiting for Accept.
    uint16_t port = 0;
    bool listening = false;
    bool backlogFull = false;  // connects to it never complete
    std::deque<SocketHandle> pending;
    // A UDP socket and the datagrams waiting for RecvFrom.
    bool udp = false;
    std::deque<std::pair<NetAddress, std::vector<uint8_t>>> datagrams;
    int receiveBuffer = 0;
    bool nonBlocking = false;
};

struct FakeDatagram {
    SocketHandle from;
    NetAddress to;
    std::vector<uint8_t> bytes;
};

class FakeNet final : public SocketLayer {
 public:
    explicit FakeNet(FakeClock& clock) : clock_(clock) {}

    std::vector<FakeEnd> ends;
    // Called after every wait that found nothing ready (the clock has moved).
    std::function<void()> onIdleWait;
    // Called before every recv, with the count of earlier recv calls.
    std::function<void(int)> onRecv;
    // Called before every send, with the count of earlier send calls.
    std::function<void(int)> onSend;
    uint32_t longestWait = 0;
    int waits = 0;
    int recvCalls = 0;
    int sendCalls = 0;
    int opened = 0;
    std::vector<SocketHandle> closed;
    // Template for sockets made by OpenTcp (the connecting side).
    FakeEnd nextOpened;
    bool openFails = false;
    std::map<std::string, uint32_t> names;  // host names that resolve
    NetAddress lastConnect;
    uint16_t nextPort = 40000;
    bool udpOpenFails = false;
    bool udpBindFails = false;
    std::vector<FakeDatagram> datagramsSent;
    uint32_t lastSelectCount = 0;

    SocketHandle NewEnd() {
        ends.emplace_back();
        return SocketHandle(ends.size() - 1);
    }
    // Two connected ends: bytes sent on one arrive at the other.
    std::pair<SocketHandle, SocketHandle> NewPair() {
        const SocketHandle a = NewEnd(), b = NewEnd();
        ends[a].peer = int(b);
        ends[b].peer = int(a);
        return {a, b};
    }
    FakeEnd& End(SocketHandle s) { return ends.at(size_t(s)); }
    void Feed(SocketHandle s, const std::vector<uint8_t>& bytes) {
        End(s).in.insert(End(s).in.end(), bytes.begin(), bytes.end());
    }
    void Feed(SocketHandle s, const std::string& text) {
        End(s).in.insert(End(s).in.end(), text.begin(), text.end());
    }
    // Everything the other side sent to `s`'s peer, or what `s` sent without a peer.
    std::vector<uint8_t> Sent(SocketHandle s) {
        FakeEnd& e = End(s);
        if (e.peer < 0) return e.sent;
        return std::vector<uint8_t>(ends[size_t(e.peer)].in.begin(), ends[size_t(e.peer)].in.end());
    }
    bool IsClosed(SocketHandle s) { return !End(s).open; }

    SocketHandle OpenTcp() override {
        if (openFails) return kNoSocket;
        opened++;
        ends.push_back(nextOpened);
        return SocketHandle(ends.size() - 1);
    }
    bool SetNonBlocking(SocketHandle s) override {
        End(s).nonBlocking = true;
        return true;
    }
    bool SetNoDelay(SocketHandle) override { return true; }
    // A connect to a port a fake listener holds pairs the socket with a new
    // end that the listener's Accept returns; a closed listener refuses.
    int Connect(SocketHandle s, const NetAddress& to) override {
        lastConnect = to;
        for (size_t i = 0; i < ends.size(); i++) {
            if (!ends[i].listening || ends[i].port != to.port) continue;
            if (!ends[i].open) return kIoError;
            if (ends[i].backlogFull) {
                End(s).connectReady = false;
                return kIoWouldBlock;
            }
            const SocketHandle accepted = NewEnd();
            ends[size_t(s)].peer = int(accepted);
            ends[size_t(accepted)].peer = int(s);
            ends[i].pending.push_back(accepted);
            return 0;
        }
        return End(s).connectResult;
    }
    bool PendingError(SocketHandle s, int* error) override {
        *error = End(s).pendingError;
        return true;
    }
    int Send(SocketHandle s, const uint8_t* data, uint32_t length) override {
        if (onSend) onSend(sendCalls);
        sendCalls++;
        FakeEnd& e = End(s);
        if (!e.open || e.sendFails) return kIoError;
        if (e.sendStalls) return kIoWouldBlock;
        const uint32_t n = std::min(length, e.maxPerSend);
        if (e.peer >= 0) {
            FakeEnd& p = ends[size_t(e.peer)];
            if (!p.open) return kIoError;
            p.in.insert(p.in.end(), data, data + n);
        } else {
            e.sent.insert(e.sent.end(), data, data + n);
        }
        return int(n);
    }
    int Recv(SocketHandle s, uint8_t* data, uint32_t length) override {
        if (onRecv) onRecv(recvCalls);
        recvCalls++;
        FakeEnd& e = End(s);
        if (!e.open) return kIoError;
        if (e.received >= e.closeAfter) return 0;
        if (e.in.empty()) return e.peerClosed ? 0 : kIoWouldBlock;
        uint32_t n = std::min<uint32_t>(length, uint32_t(e.in.size()));
        n = std::min(n, e.maxPerRecv);
        n = std::min(n, e.closeAfter - e.received);
        std::copy(e.in.begin(), e.in.begin() + n, data);
        e.in.erase(e.in.begin(), e.in.begin() + n);
        e.received += n;
        return int(n);
    }
    int Peek(SocketHandle s) override {
        FakeEnd& e = End(s);
        if (!e.in.empty()) return 1;
        return e.peerClosed ? 0 : kIoWouldBlock;
    }
    int Select(SocketHandle s, bool forWrite, uint32_t timeoutMs) override {
        waits++;
        longestWait = std::max(longestWait, timeoutMs);
        FakeEnd& e = End(s);
        bool ready;
        if (forWrite)
            ready = e.open && !e.sendStalls && (e.connectResult != kIoWouldBlock || e.connectReady);
        else
            ready = !e.in.empty() || e.peerClosed || e.received >= e.closeAfter ||
                    !e.pending.empty();
        if (ready) return 1;
        clock_.Advance(timeoutMs);
        if (onIdleWait) onIdleWait();
        return 0;
    }
    void Shutdown(SocketHandle) override {}
    void Close(SocketHandle s) override {
        FakeEnd& e = End(s);
        e.open = false;
        if (e.peer >= 0) ends[size_t(e.peer)].peerClosed = true;
        closed.push_back(s);
    }
    bool BindListen(SocketHandle s, uint32_t, uint16_t port, int) override {
        End(s).listening = true;
        End(s).port = port ? port : nextPort++;
        return true;
    }
    uint16_t LocalPort(SocketHandle s) override { return End(s).port; }
    SocketHandle Accept(SocketHandle listener) override {
        FakeEnd& l = End(listener);
        if (l.pending.empty()) return kNoSocket;
        const SocketHandle s = l.pending.front();
        l.pending.pop_front();
        return s;
    }
    // The other end of a pair, on 127.0.0.1 and that end's port.
    bool PeerAddress(SocketHandle s, NetAddress* address) override {
        const FakeEnd& e = End(s);
        if (e.peer < 0) return false;
        address->ipv4 = LoopbackIpv4();
        address->port = ends[size_t(e.peer)].port;
        return true;
    }
    bool ResolveIpv4(const std::string& host, uint32_t* ipv4) override {
        auto it = names.find(host);
        if (it == names.end()) return false;
        *ipv4 = it->second;
        return true;
    }

    // Datagrams between fake UDP sockets: one sent to the port of an open
    // fake UDP socket arrives there from 127.0.0.1 and the sender's port.
    SocketHandle OpenUdp() override {
        if (udpOpenFails) return kNoSocket;
        const SocketHandle s = NewEnd();
        End(s).udp = true;
        return s;
    }
    bool BindUdp(SocketHandle s, uint32_t, uint16_t port) override {
        if (udpBindFails) return false;
        End(s).port = port ? port : nextPort++;
        return true;
    }
    bool SetReceiveBuffer(SocketHandle s, int bytes) override {
        End(s).receiveBuffer = bytes;
        return true;
    }
    int SendTo(SocketHandle s, const uint8_t* data, uint32_t length, const NetAddress& to) override {
        datagramsSent.push_back({s, to, std::vector<uint8_t>(data, data + length)});
        // An unbound socket gets a port of its own with its first datagram.
        if (End(s).udp && End(s).port == 0) End(s).port = nextPort++;
        for (FakeEnd& e : ends) {
            if (e.udp && e.open && e.port == to.port) {
                NetAddress from;
                from.ipv4 = LoopbackIpv4();
                from.port = End(s).port;
                e.datagrams.emplace_back(from, std::vector<uint8_t>(data, data + length));
                break;
            }
        }
        return int(length);
    }
    int RecvFrom(SocketHandle s, uint8_t* data, uint32_t capacity, NetAddress* from) override {
        FakeEnd& e = End(s);
        if (!e.open) return kIoError;
        if (e.datagrams.empty()) return kIoWouldBlock;
        const auto d = std::move(e.datagrams.front());
        e.datagrams.pop_front();
        if (d.second.size() > capacity) return kIoError;
        std::copy(d.second.begin(), d.second.end(), data);
        *from = d.first;
        return int(d.second.size());
    }
    int SelectRead(const SocketHandle* sockets, uint32_t count, uint32_t timeoutMs) override {
        waits++;
        lastSelectCount = count;
        for (uint32_t i = 0; i < count; i++) {
            const FakeEnd& e = End(sockets[i]);
            if (!e.in.empty() || e.peerClosed || !e.datagrams.empty() || !e.pending.empty())
                return 1;
        }
        clock_.Advance(timeoutMs);
        if (onIdleWait) onIdleWait();
        return 0;
    }

 private:
    FakeClock& clock_;
};

// Puts a fake clock and fake sockets in place for one test.
class FakeNetScope {
 public:
    FakeClock clock;
    FakeNet net{clock};
    FakeNetScope() {
        oldLayer_ = SetSocketLayer(&net);
        oldClock_ = SetNetClock(&clock);
    }
    ~FakeNetScope() {
        SetSocketLayer(oldLayer_);
        SetNetClock(oldClock_);
    }

 private:
    SocketLayer* oldLayer_;
    NetClockSource* oldClock_;
};

}  // namespace qxtest
