/*
 * Carries TCP byte streams over one UDP socket. Each stream pairs a loopback TCP socket, whose
 * other end the local program uses, with a peer address and an id. A worker thread waits, passes
 * arriving datagrams to OnDatagram, then lets ServiceStreams deliver data, read new segments, send
 * and resend. Sequence numbers, acknowledgements and a bounded window restore order and replace
 * losses. The worker owns streams_ while it runs, so Close joins it before clearing them. Other
 * threads share the stop and connected flags and the probe pair, which a mutex guards.
 */
#include "netplay/udp_tunnel.h"

#include <algorithm>
#include <cstring>

#include "netplay/random_bytes.h"
#include "netplay/transport.h"

bool ParseTunnelDatagram(const uint8_t* data, size_t size, TunnelDatagram* out) {
    if (size < kTunnelHeaderSize || size > kTunnelDatagramMax) return false;
    if (std::memcmp(data, kTunnelMagic, 4) != 0) return false;
    const uint8_t type = data[4];
    if (type < uint8_t(TunnelType::Open) || type > uint8_t(TunnelType::Keepalive)) return false;
    if (type == uint8_t(TunnelType::Data) ? size == kTunnelHeaderSize : size != kTunnelHeaderSize)
        return false;
    out->type = TunnelType(type);
    std::memcpy(out->id, data + 5, kTunnelIdSize);
    out->sequence = uint32_t(data[13]) << 24 | uint32_t(data[14]) << 16 | uint32_t(data[15]) << 8 |
                    uint32_t(data[16]);
    // Points into the caller's buffer, so the payload must be used or copied before that buffer is
    // reused.
    out->payload = data + kTunnelHeaderSize;
    out->payloadSize = uint32_t(size - kTunnelHeaderSize);
    return true;
}

uint32_t BuildTunnelDatagram(TunnelType type, const uint8_t id[kTunnelIdSize], uint32_t sequence,
                             const uint8_t* payload, uint32_t payloadSize, uint8_t* out) {
    payloadSize = std::min(payloadSize, kTunnelSegmentMax);
    std::memcpy(out, kTunnelMagic, 4);
    out[4] = uint8_t(type);
    std::memcpy(out + 5, id, kTunnelIdSize);
    out[13] = uint8_t(sequence >> 24);
    out[14] = uint8_t(sequence >> 16);
    out[15] = uint8_t(sequence >> 8);
    out[16] = uint8_t(sequence);
    if (payload && payloadSize) std::memcpy(out + kTunnelHeaderSize, payload, payloadSize);
    return kTunnelHeaderSize + payloadSize;
}

// lastSent is set back by one keepalive interval, so an established stream already has a keepalive
// due on its first service pass unless it sends data then.
TunnelSession::TunnelSession(const NetAddress& peerAddress, SocketHandle local, bool isEstablished,
                             uint32_t now)
    : peer(peerAddress),
      localSocket(local),
      lastReceived(now),
      lastSent(now - kTunnelKeepaliveMs),
      established(isEstablished) {}

// Measures the span from the oldest unacknowledged segment, not the number held. With 5 still open
// and 6 to 8 acknowledged, a nextSend of 9 gives a span of 4.
bool TunnelSession::WindowHasRoom() const {
    return sendWindow.empty() || nextSend - sendWindow.begin()->first < kTunnelWindow;
}

// Doubles the wait per transmission, up to eight times the base, before the upper cap. Where the
// limits allow it, an rtt of 100 gives 200, 400, 800 and 1600 for one to four transmissions, and
// 1600 from then on. transmissions must be at least 1, because 0 would make the shift count wrap;
// ServiceSession tests for that. 64-bit arithmetic keeps doubling a large rtt from overflowing.
uint32_t RetransmitTimeout(uint32_t rtt, uint32_t transmissions) {
    const uint64_t base = 2 * uint64_t(rtt) < kTunnelMinRetransmitMs ? kTunnelMinRetransmitMs : 2 * uint64_t(rtt);
    const uint64_t timeout = transmissions >= 4 ? base * 8 : base << (transmissions - 1);
    return uint32_t(std::min<uint64_t>(timeout, kTunnelMaxRetransmitMs));
}

SocketHandle OpenLoopbackListener(NetAddress* address) {
    SocketLayer& net = Sockets();
    const SocketHandle s = net.OpenTcp();
    if (s == kNoSocket) return kNoSocket;
    if (net.BindListen(s, LoopbackIpv4(), 0, kTunnelListenBacklog)) {
        address->ipv4 = LoopbackIpv4();
        address->port = net.LocalPort(s);
        if (address->port != 0) return s;
    }
    net.Close(s);
    return kNoSocket;
}

SocketHandle ConnectLoopback(const NetAddress& address, uint32_t timeoutMs, const StopRequest* stop) {
    return ConnectTcp(address, timeoutMs, stop);
}

class UdpTunnel::UdpSender final : public DatagramSender {
 public:
    explicit UdpSender(SocketHandle s) : socket_(s) {}
    void SendDatagram(const NetAddress& to, const uint8_t* data, uint32_t size) override {
        Sockets().SendTo(socket_, data, size, to);
    }

 private:
    SocketHandle socket_;
};

UdpTunnel::UdpTunnel() = default;

UdpTunnel::~UdpTunnel() { Close(); }

SocketHandle UdpTunnel::OpenHost(uint16_t gamePort) {
    SocketLayer& net = Sockets();
    hostMode_ = true;
    udpSocket_ = net.OpenUdp();
    if (udpSocket_ == kNoSocket || !net.BindUdp(udpSocket_, 0, gamePort)) return kNoSocket;
    const SocketHandle listener = OpenLoopbackListener(&listenerAddress_);
    if (listener == kNoSocket) return kNoSocket;
    if (!SetNonBlockingNoDelay(listener)) {
        net.Close(listener);
        return kNoSocket;
    }
    return listener;
}

SocketHandle UdpTunnel::Listen(uint16_t gamePort) {
    const SocketHandle listener = OpenHost(gamePort);
    if (listener == kNoSocket) return kNoSocket;
    if (!StartThread()) {
        Sockets().Close(listener);
        return kNoSocket;
    }
    return listener;
}

bool UdpTunnel::OpenClient(const NetAddress& host, SocketHandle* programEnd,
                           const StopRequest* stop) {
    SocketLayer& net = Sockets();
    *programEnd = kNoSocket;
    udpSocket_ = net.OpenUdp();
    if (udpSocket_ == kNoSocket || !net.BindUdp(udpSocket_, 0, 0)) return false;
    NetAddress address;
    const SocketHandle listener = OpenLoopbackListener(&address);
    if (listener == kNoSocket) return false;
    // The listener's backlog lets this connect complete before Accept is called, so one thread can
    // make both ends.
    const SocketHandle local = ConnectLoopback(address, kTunnelConnectMs, stop);
    SocketHandle accepted = kNoSocket;
    if (local != kNoSocket) accepted = net.Accept(listener);
    net.Close(listener);
    if (accepted == kNoSocket || !SetNonBlockingNoDelay(accepted)) {
        if (accepted != kNoSocket) net.Close(accepted);
        if (local != kNoSocket) net.Close(local);
        return false;
    }
    // From here the session holds local and Close releases it, so the failure below closes just
    // accepted.
    streams_.push_back(std::make_unique<TunnelSession>(host, local, false, NetTick()));
    if (FillRandomBytes(streams_.back()->id, kTunnelIdSize) != 0) {
        net.Close(accepted);
        return false;
    }
    *programEnd = accepted;
    return true;
}

SocketHandle UdpTunnel::Connect(const NetAddress& host, const StopRequest* stop) {
    SocketHandle programEnd;
    if (!OpenClient(host, &programEnd, stop)) return kNoSocket;
    if (!StartThread()) {
        Sockets().Close(programEnd);
        return kNoSocket;
    }
    // The worker repeats Open and sets connected_ when an Accept arrives, while this thread polls.
    // After a time-out the worker may still be running until Close.
    const uint32_t start = NetTick();
    while (!Connected() && !StopRaised(stop) && !DeadlinePassed(start, kTunnelConnectMs))
        NetClock().SleepMs(kTunnelConnectPollMs);
    if (Connected() && !StopRaised(stop)) return programEnd;
    Sockets().Close(programEnd);
    return kNoSocket;
}

void UdpTunnel::SetProbeReply(const NetBytes& probe, const NetBytes& proof) {
    std::lock_guard<std::mutex> hold(probeLock_);
    probe_ = probe;
    proof_ = proof;
}

void UdpTunnel::Close() {
    // The order matters: the worker still uses the streams and the UDP socket, also for its last
    // Close datagrams, so both are released after the join.
    stop_.store(1);
    if (worker_.joinable()) worker_.join();
    for (auto& stream : streams_) Sockets().Close(stream->localSocket);
    streams_.clear();
    if (udpSocket_ != kNoSocket) Sockets().Close(udpSocket_);
    udpSocket_ = kNoSocket;
    std::lock_guard<std::mutex> hold(probeLock_);
    probe_.clear();
    proof_.clear();
}

bool UdpTunnel::StartThread() {
    SocketLayer& net = Sockets();
    if (udpSocket_ == kNoSocket || !net.SetNonBlocking(udpSocket_)) return false;
    net.SetReceiveBuffer(udpSocket_, kTunnelReceiveBuffer);
    try {
        worker_ = std::thread([this] {
            // An exception leaving a thread function would end the program; the outer handler
            // covers a thread that cannot be created.
            try {
                Run();
            } catch (...) {
            }
        });
    } catch (...) {
        return false;
    }
    return true;
}

uint16_t UdpTunnel::Port() const {
    return udpSocket_ == kNoSocket ? 0 : Sockets().LocalPort(udpSocket_);
}

bool UdpTunnel::ShouldRun() const {
    // A client ends with its last stream, while a host keeps running to take new ones.
    return !StopRaised(&stop_) && (hostMode_ || !streams_.empty());
}

void UdpTunnel::Run() {
    while (ShouldRun()) RunPass();
    // Tells the peers at once; otherwise they would notice through the silence limit.
    UdpSender sender(udpSocket_);
    for (auto& stream : streams_) SendToStream(sender, *stream, TunnelType::Close, 0, nullptr, 0);
}

void UdpTunnel::RunPass() {
    SocketLayer& net = Sockets();
    SocketHandle waitSet[kTunnelSelectSockets];
    uint32_t count = 0;
    waitSet[count++] = udpSocket_;
    for (auto& stream : streams_) {
        // Streams past the limit do not wake the wait, but ServiceStreams still handles them in
        // this pass.
        if (count == kTunnelSelectSockets) break;
        // A socket that would not be read now is left out, or its pending data would end the wait
        // at once on each pass.
        if (stream->established && !stream->localClosed && stream->WindowHasRoom())
            waitSet[count++] = stream->localSocket;
    }
    lastWaitCount_ = count;
    net.SelectRead(waitSet, count, kTunnelSelectMs);
    const uint32_t now = NetTick();
    UdpSender sender(udpSocket_);
    uint8_t buffer[kTunnelReadBufferSize];
    // The bound keeps a flood of datagrams from holding up ServiceStreams.
    for (int i = 0; i < kTunnelDatagramsPerPass; i++) {
        NetAddress from;
        const int r = net.RecvFrom(udpSocket_, buffer, sizeof buffer, &from);
        if (r < 0) break;
        OnDatagram(buffer, size_t(r), from, now, sender);
    }
    ServiceStreams(now, sender);
}

void UdpTunnel::SendToStream(DatagramSender& sender, const TunnelSession& stream, TunnelType type,
                             uint32_t sequence, const uint8_t* payload, uint32_t size) {
    uint8_t datagram[kTunnelDatagramMax];
    const uint32_t length = BuildTunnelDatagram(type, stream.id, sequence, payload, size, datagram);
    sender.SendDatagram(stream.peer, datagram, length);
}

void UdpTunnel::OnDatagram(const uint8_t* data, size_t size, const NetAddress& from, uint32_t now,
                           DatagramSender& sender) {
    // The terminator of the prefix is not compared. A host consumes any datagram of this size and
    // prefix here, and answers just when it equals the stored probe.
    const size_t prefix = sizeof kTunnelProbePrefix - 1;
    if (hostMode_ && size == kTunnelProbeSize &&
        std::memcmp(data, kTunnelProbePrefix, prefix) == 0) {
        std::lock_guard<std::mutex> hold(probeLock_);
        if (!proof_.empty() && probe_.size() == kTunnelProbeSize &&
            std::memcmp(data, probe_.data(), kTunnelProbeSize) == 0)
            sender.SendDatagram(from, proof_.data(), uint32_t(proof_.size()));
        return;
    }
    TunnelDatagram d;
    if (!ParseTunnelDatagram(data, size, &d)) return;
    TunnelSession* stream = nullptr;
    for (auto& s : streams_) {
        if (s->peer.ipv4 == from.ipv4 && s->peer.port == from.port &&
            std::memcmp(s->id, d.id, kTunnelIdSize) == 0) {
            stream = s.get();
            break;
        }
    }
    if (!stream) {
        if (!hostMode_ || d.type != TunnelType::Open || streams_.size() >= kTunnelStreamsMax) return;
        // No stream and no answer when the hosting side no longer takes
        // connections: the joiner's OPEN repeats until it gives up.
        if (loopbackFailed_ && loopbackFailedTick_ == now) return;
        // This connect can block the worker for up to kLoopbackConnectMs. After a failure, further
        // Opens with the same tick are skipped, so a batch costs one wait; a later tick tries
        // again.
        const SocketHandle local = ConnectLoopback(listenerAddress_, kLoopbackConnectMs, &stop_);
        if (local == kNoSocket) {
            loopbackFailed_ = true;
            loopbackFailedTick_ = now;
            return;
        }
        streams_.push_back(std::make_unique<TunnelSession>(from, local, true, now));
        std::memcpy(streams_.back()->id, d.id, kTunnelIdSize);
        SendToStream(sender, *streams_.back(), TunnelType::Accept, 0, nullptr, 0);
        return;
    }
    stream->lastReceived = now;
    switch (d.type) {
        // A repeated Open means the Accept may have been lost, so it is sent again.
        case TunnelType::Open:
            if (hostMode_) SendToStream(sender, *stream, TunnelType::Accept, 0, nullptr, 0);
            break;
        case TunnelType::Accept:
            if (!hostMode_) {
                stream->established = true;
                connected_.store(1);
            }
            break;
        case TunnelType::Close:
            stream->peerClosed = true;
            break;
        case TunnelType::Keepalive:
            break;
        // Removes the segment and, if it was sent once, blends the sample in at one eighth: an rtt
        // of 80 and a sample of 160 give (560 + 160) / 8 = 90. Duplicate acknowledgements find
        // nothing and are ignored.
        case TunnelType::Ack: {
            if (!stream->established) break;
            auto it = stream->sendWindow.find(d.sequence);
            if (it == stream->sendWindow.end()) break;
            // A segment sent more than once gives no clear sample.
            if (it->second.transmissions == 1)
                stream->rtt = (7 * stream->rtt + (now - it->second.queued)) / 8;
            stream->sendWindow.erase(it);
            break;
        }
        case TunnelType::Data: {
            if (!stream->established) break;
            // The signed difference survives wraparound: sequence 1 with 0xFFFFFFFF expected is 2
            // ahead.
            const int32_t ahead = int32_t(d.sequence - stream->nextExpected);
            if (ahead >= int32_t(kTunnelWindow)) break;
            if (ahead >= 0 && stream->received.find(d.sequence) == stream->received.end())
                stream->received.emplace(d.sequence, NetBytes(d.payload, d.payload + d.payloadSize));
            // Old and repeated segments are acknowledged too, since the first acknowledgement may
            // have been lost; without it the sender would keep resending.
            SendToStream(sender, *stream, TunnelType::Ack, d.sequence, nullptr, 0);
            break;
        }
    }
}

// Returns false when the stream has finished or failed, and the caller then removes it. Delivery
// comes before the peerClosed test so that stored data is handed over first.
bool UdpTunnel::ServiceSession(TunnelSession& stream, uint32_t now, DatagramSender& sender) {
    SocketLayer& net = Sockets();
    if (now - stream.lastReceived >= kTunnelSilenceMs) return false;
    if (!stream.established) {
        if (now - stream.lastSent >= kTunnelOpenRepeatMs) {
            SendToStream(sender, stream, TunnelType::Open, 0, nullptr, 0);
            stream.lastSent = now;
        }
        return true;
    }
    // Deliver in order to the program's end.
    for (auto it = stream.received.find(stream.nextExpected); it != stream.received.end();
         it = stream.received.find(stream.nextExpected)) {
        const NetBytes& bytes = it->second;
        // deliveredOffset is what the front segment has already passed on: if 60 of 100 bytes were
        // taken, the next pass sends the remaining 40.
        const uint32_t remaining = uint32_t(bytes.size()) - stream.deliveredOffset;
        const int r = net.Send(stream.localSocket, bytes.data() + stream.deliveredOffset, remaining);
        if (r == kIoWouldBlock || r == 0) break;
        if (r < 0) return false;
        if (uint32_t(r) < remaining) {
            stream.deliveredOffset += uint32_t(r);
            break;
        }
        stream.received.erase(it);
        stream.deliveredOffset = 0;
        stream.nextExpected++;
    }
    if (stream.peerClosed && stream.received.empty()) return false;
    // New segments from the program.
    while (!stream.localClosed && stream.WindowHasRoom()) {
        uint8_t buffer[kTunnelSegmentMax];
        const int r = net.Recv(stream.localSocket, buffer, sizeof buffer);
        if (r == kIoWouldBlock) break;
        if (r <= 0) {
            // An end or an error stops the reading, but segments already queued are still sent
            // until acknowledged.
            stream.localClosed = true;
            break;
        }
        TunnelSegment& segment = stream.sendWindow[stream.nextSend++];
        segment.payload.assign(buffer, buffer + r);
        segment.queued = now;
    }
    if (stream.localClosed && stream.sendWindow.empty()) {
        // Close is not acknowledged and the stream goes away now, so the repeats stand in for
        // retransmission.
        for (int i = 0; i < kTunnelCloseRepeats; i++)
            SendToStream(sender, stream, TunnelType::Close, 0, nullptr, 0);
        return false;
    }
    for (auto& entry : stream.sendWindow) {
        TunnelSegment& segment = entry.second;
        if (now - segment.queued >= kTunnelUnacknowledgedMs) return false;
        // Segments not yet sent go out at once; the others each wait for their own timeout.
        if (segment.transmissions > 0 &&
            now - segment.lastSent < RetransmitTimeout(stream.rtt, segment.transmissions))
            continue;
        SendToStream(sender, stream, TunnelType::Data, entry.first, segment.payload.data(),
                     uint32_t(segment.payload.size()));
        stream.lastSent = now;
        segment.lastSent = now;
        segment.transmissions++;
    }
    // Acknowledgements do not update lastSent, so a stream that just receives still sends
    // keepalives.
    if (now - stream.lastSent >= kTunnelKeepaliveMs) {
        SendToStream(sender, stream, TunnelType::Keepalive, 0, nullptr, 0);
        stream.lastSent = now;
    }
    return true;
}

void UdpTunnel::RemoveStream(size_t index) {
    Sockets().Close(streams_[index]->localSocket);
    streams_.erase(streams_.begin() + std::ptrdiff_t(index));
}

void UdpTunnel::ServiceStreams(uint32_t now, DatagramSender& sender) {
    // After a removal the next stream moves into index i, so i stays.
    for (size_t i = 0; i < streams_.size();) {
        if (ServiceSession(*streams_[i], now, sender))
            i++;
        else
            RemoveStream(i);
    }
}

// Each connection gets its own tunnel, kept in tunnels_ because its worker must run as long as the
// socket is used. CloseAll ends the tunnels; the returned socket is left to the caller.
SocketHandle ClientTunnels::Connect(const NetAddress& host, const StopRequest* stop) {
    auto tunnel = std::make_unique<UdpTunnel>();
    const SocketHandle s = tunnel->Connect(host, stop);
    if (s == kNoSocket) {
        tunnel->Close();
        return kNoSocket;
    }
    tunnels_.push_back(std::move(tunnel));
    return s;
}

void ClientTunnels::CloseAll() {
    for (auto& tunnel : tunnels_) tunnel->Close();
    tunnels_.clear();
}
