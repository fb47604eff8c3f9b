// The UDP tunnel: reliable, ordered byte streams over one UDP socket, each
// handed to the program as one end of a loopback TCP connection, so the game
// protocol runs unchanged over UDP. A host tunnel takes streams from many
// joiners (and answers the directory's reachability probe); a client tunnel
// carries one stream to a host. One worker thread per tunnel moves the bytes.
//
// The datagram codec, `OnDatagram` and `ServiceSession` take the pass's tick
// and a datagram sender, so the state machine runs on a fake clock without
// sockets; the worker feeds them from the socket layer.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "netplay/game_link.h"
#include "netplay/game_message.h"
#include "netplay/socket_layer.h"

constexpr char kTunnelMagic[] = "QXU1";
constexpr uint32_t kTunnelHeaderSize = 17;
constexpr uint32_t kTunnelIdSize = 8;
constexpr uint32_t kTunnelSegmentMax = 1150;
constexpr uint32_t kTunnelDatagramMax = kTunnelHeaderSize + kTunnelSegmentMax;  // 1167
constexpr uint32_t kTunnelReadBufferSize = 1168;
constexpr uint32_t kTunnelWindow = 48;
constexpr uint32_t kTunnelOpenRepeatMs = 150;
constexpr uint32_t kTunnelKeepaliveMs = 1000;
constexpr uint32_t kTunnelSilenceMs = 30000;
constexpr uint32_t kTunnelUnacknowledgedMs = 8000;
constexpr uint32_t kTunnelInitialRttMs = 100;
constexpr uint32_t kTunnelMinRetransmitMs = 40;
constexpr uint32_t kTunnelMaxRetransmitMs = 500;
constexpr uint32_t kTunnelConnectMs = 8000;
constexpr uint32_t kTunnelConnectPollMs = 5;
constexpr size_t kTunnelStreamsMax = 24;
constexpr uint32_t kTunnelSelectMs = 4;
constexpr uint32_t kTunnelSelectSockets = 64;
constexpr int kTunnelDatagramsPerPass = 128;
constexpr int kTunnelReceiveBuffer = 262144;
constexpr int kTunnelListenBacklog = 24;
constexpr int kTunnelCloseRepeats = 3;
// A loopback connect completes at once while the listener has room. The
// worker waits no longer than this for one (a listener that no longer
// accepts must not stall every stream); a client's own pair may take longer.
constexpr uint32_t kLoopbackConnectMs = 20;
constexpr size_t kTunnelProbeSize = 41;
constexpr char kTunnelProbePrefix[] = "QXPROBE\t";

enum class TunnelType : uint8_t {
    Open = 1,
    Accept = 2,
    Data = 3,
    Ack = 4,
    Close = 5,
    Keepalive = 6,
};

// One datagram as read: the payload points into the caller's bytes.
struct TunnelDatagram {
    TunnelType type = TunnelType::Open;
    uint8_t id[kTunnelIdSize] = {};
    uint32_t sequence = 0;
    const uint8_t* payload = nullptr;
    uint32_t payloadSize = 0;
};

// False for anything that is not a well-formed tunnel datagram: shorter than
// 17 or longer than 1167 bytes, another magic, a type outside 1..6, a DATA
// without payload or another type with one.
bool ParseTunnelDatagram(const uint8_t* data, size_t size, TunnelDatagram* out);
// The header (sequence big-endian) and the payload (DATA only); `out` holds
// at least kTunnelDatagramMax bytes. Returns the datagram's length.
uint32_t BuildTunnelDatagram(TunnelType type, const uint8_t id[kTunnelIdSize], uint32_t sequence,
                             const uint8_t* payload, uint32_t payloadSize, uint8_t* out);

// Where a tunnel's datagrams go: the UDP socket in the worker, a recorder in
// tests. Failures are not reported: retransmission covers them.
class DatagramSender {
 public:
    virtual ~DatagramSender() = default;
    virtual void SendDatagram(const NetAddress& to, const uint8_t* data, uint32_t size) = 0;
};

struct TunnelSegment {
    NetBytes payload;
    uint32_t lastSent = 0;
    uint32_t queued = 0;
    uint32_t transmissions = 0;
};

// One stream.
struct TunnelSession {
    TunnelSession(const NetAddress& peer, SocketHandle local, bool established, uint32_t now);

    NetAddress peer;
    SocketHandle localSocket;  // the tunnel's end of the loopback connection
    uint8_t id[kTunnelIdSize] = {};
    uint32_t lastReceived;
    uint32_t lastSent;
    uint32_t nextSend = 0;
    uint32_t nextExpected = 0;
    uint32_t deliveredOffset = 0;
    uint32_t rtt = kTunnelInitialRttMs;
    bool established;
    bool localClosed = false;
    bool peerClosed = false;
    std::map<uint32_t, TunnelSegment> sendWindow;
    std::map<uint32_t, NetBytes> received;

    // The window has room for another segment to send.
    bool WindowHasRoom() const;
};

// The retransmission time-out of a segment sent `transmissions` times
// (at least 1) on a stream with this smoothed round-trip time.
uint32_t RetransmitTimeout(uint32_t rtt, uint32_t transmissions);

// A TCP socket listening on 127.0.0.1 at a port the system picks (backlog
// 24); `address` receives where. kNoSocket on failure.
SocketHandle OpenLoopbackListener(NetAddress* address);
// A non-blocking, no-delay connection to a loopback listener.
SocketHandle ConnectLoopback(const NetAddress& address, uint32_t timeoutMs, const StopRequest* stop);

class UdpTunnel {
 public:
    UdpTunnel();
    ~UdpTunnel();
    UdpTunnel(const UdpTunnel&) = delete;
    UdpTunnel& operator=(const UdpTunnel&) = delete;

    // Host mode on the game port (0 = any, see `Port`): returns the loopback
    // listener the hosting code accepts joiners from, or kNoSocket.
    SocketHandle Listen(uint16_t gamePort);
    // Client mode: the program's end of the stream to `host`, or kNoSocket
    // after 8000 ms without ACCEPT or on a raised stop request.
    SocketHandle Connect(const NetAddress& host, const StopRequest* stop);
    // Installs the directory's probe and the proof to answer it with; empty
    // texts switch the answer off.
    void SetProbeReply(const NetBytes& probe, const NetBytes& proof);
    // Stops the worker, then closes every stream and the UDP socket.
    void Close();

    // The first steps of Listen and Connect, without the worker, so tests
    // drive the passes themselves.
    SocketHandle OpenHost(uint16_t gamePort);
    bool OpenClient(const NetAddress& host, SocketHandle* programEnd,
                    const StopRequest* stop = nullptr);
    // Non-blocking UDP socket, its receive buffer, the worker thread.
    bool StartThread();

    // One incoming datagram from `from` at the pass's tick.
    void OnDatagram(const uint8_t* data, size_t size, const NetAddress& from, uint32_t now,
                    DatagramSender& sender);
    // One stream's work in a pass; false ends the stream.
    bool ServiceSession(TunnelSession& stream, uint32_t now, DatagramSender& sender);
    // Every stream in list order; ended streams are closed and removed.
    void ServiceStreams(uint32_t now, DatagramSender& sender);
    // One worker pass over the socket layer: wait, read datagrams, service.
    void RunPass();
    // The worker's loop condition.
    bool ShouldRun() const;

    bool Connected() const { return connected_.load() != 0; }
    uint16_t Port() const;
    SocketHandle UdpSocket() const { return udpSocket_; }
    const std::vector<std::unique_ptr<TunnelSession>>& Streams() const { return streams_; }
    // Sockets handed to the last wait of RunPass.
    uint32_t LastWaitCount() const { return lastWaitCount_; }

 private:
    class UdpSender;
    void Run();
    void SendToStream(DatagramSender& sender, const TunnelSession& stream, TunnelType type,
                      uint32_t sequence, const uint8_t* payload, uint32_t size);
    void RemoveStream(size_t index);

    SocketHandle udpSocket_ = kNoSocket;
    NetAddress listenerAddress_;
    std::thread worker_;
    std::mutex probeLock_;
    NetBytes probe_;
    NetBytes proof_;
    std::vector<std::unique_ptr<TunnelSession>> streams_;
    StopRequest stop_{0};
    std::atomic<int32_t> connected_{0};
    bool hostMode_ = false;
    uint32_t lastWaitCount_ = 0;
    // The pass whose loopback connect failed: its other OPENs would fail too.
    bool loopbackFailed_ = false;
    uint32_t loopbackFailedTick_ = 0;
};

// The session's client tunnels: each Connect makes a tunnel and keeps it
// until CloseAll (a failed one is closed at once).
class ClientTunnels final : public TunnelConnector {
 public:
    ~ClientTunnels() override { CloseAll(); }
    SocketHandle Connect(const NetAddress& host, const StopRequest* stop) override;
    void CloseAll();
    size_t Count() const { return tunnels_.size(); }

 private:
    std::vector<std::unique_ptr<UdpTunnel>> tunnels_;
};
