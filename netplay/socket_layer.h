// The one place where the netplay wire touches the operating system's
// sockets and clock. Everything above it (deadlines, framing, the game
// protocol) is portable code that calls `Sockets()` and `NetClock()`, so the
// same routines run over Winsock, over POSIX sockets and, in tests, over fake
// sockets and a fake clock.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

// A stream socket; -1 is none. Wide enough for a Winsock SOCKET on Win64.
using SocketHandle = intptr_t;
constexpr SocketHandle kNoSocket = -1;

// The stop request every waiting routine polls: any nonzero value ends the
// wait. Writers store it atomically; a null pointer means "no stop request".
using StopRequest = std::atomic<int32_t>;

inline bool StopRaised(const StopRequest* stop) {
    return stop && stop->load(std::memory_order_relaxed) != 0;
}

// An IPv4 socket address. `ipv4` is in network byte order (as inet_addr
// gives it), `port` in host order.
struct NetAddress {
    uint32_t ipv4 = 0;
    uint16_t port = 0;
};

// Results of the byte-moving calls besides a positive count (recv's 0 is the
// peer's orderly close).
constexpr int kIoError = -1;
constexpr int kIoWouldBlock = -2;

class SocketLayer {
 public:
    virtual ~SocketLayer() = default;

    // A TCP stream socket (AF_INET), still blocking; kNoSocket on failure.
    virtual SocketHandle OpenTcp() = 0;
    virtual bool SetNonBlocking(SocketHandle s) = 0;
    virtual bool SetNoDelay(SocketHandle s) = 0;
    // 0 connected at once, kIoWouldBlock in progress, kIoError failed.
    virtual int Connect(SocketHandle s, const NetAddress& to) = 0;
    // The pending error of a connect (SO_ERROR); false when it cannot be read.
    virtual bool PendingError(SocketHandle s, int* error) = 0;
    // At most `length` bytes: a positive count, kIoWouldBlock or kIoError
    // (Recv also 0 for the peer's close).
    virtual int Send(SocketHandle s, const uint8_t* data, uint32_t length) = 0;
    virtual int Recv(SocketHandle s, uint8_t* data, uint32_t length) = 0;
    // Looks at one byte without taking it: 1 data, 0 closed, kIoWouldBlock,
    // kIoError. Never waits.
    virtual int Peek(SocketHandle s) = 0;
    // Waits at most `timeoutMs` for read (or write) readiness: 1 ready,
    // 0 time-out, kIoError. A failed connect counts as write-ready.
    virtual int Select(SocketHandle s, bool forWrite, uint32_t timeoutMs) = 0;
    virtual void Shutdown(SocketHandle s) = 0;
    virtual void Close(SocketHandle s) = 0;
    // The listening side (hosts and tests): exclusive use of the address,
    // bound to `ipv4`:`port` (0 = any port); false when bind or listen fails.
    virtual bool BindListen(SocketHandle s, uint32_t ipv4, uint16_t port, int backlog) = 0;
    // The port a socket is bound to (host order), 0 when unknown.
    virtual uint16_t LocalPort(SocketHandle s) = 0;
    // An accepted connection, still blocking; kNoSocket when none waits or
    // on failure.
    virtual SocketHandle Accept(SocketHandle listener) = 0;
    // The address at the other end of a connected stream socket.
    virtual bool PeerAddress(SocketHandle s, NetAddress* address) { return false; }
    // A dotted IPv4 text, else a host name look-up; an entry whose address is
    // not 4 bytes long fails.
    virtual bool ResolveIpv4(const std::string& host, uint32_t* ipv4) = 0;

    // Datagrams (the UDP tunnel). A layer that carries none (a test wrapper
    // around stream sockets) keeps these failing defaults.
    // A UDP socket (AF_INET), still blocking; kNoSocket on failure.
    virtual SocketHandle OpenUdp() { return kNoSocket; }
    // Binds with exclusive use of the address (Windows), `port` 0 = any.
    virtual bool BindUdp(SocketHandle s, uint32_t ipv4, uint16_t port) { return false; }
    // SO_RCVBUF.
    virtual bool SetReceiveBuffer(SocketHandle s, int bytes) { return false; }
    // One datagram: its length, kIoWouldBlock or kIoError.
    virtual int SendTo(SocketHandle s, const uint8_t* data, uint32_t length, const NetAddress& to) {
        return kIoError;
    }
    // One datagram and its sender: its length, kIoWouldBlock or kIoError. A
    // datagram longer than `capacity` is taken and reported as kIoError.
    virtual int RecvFrom(SocketHandle s, uint8_t* data, uint32_t capacity, NetAddress* from) {
        return kIoError;
    }
    // Waits at most `timeoutMs` until one of `count` (at least 1) sockets is
    // readable: 1 ready, 0 time-out, kIoError.
    virtual int SelectRead(const SocketHandle* sockets, uint32_t count, uint32_t timeoutMs) {
        return kIoError;
    }
};

// Millisecond ticks that wrap at 32 bits, and a finer counter when the
// system has one.
class NetClockSource {
 public:
    virtual ~NetClockSource() = default;
    virtual uint32_t TickMs() = 0;
    // Counts per second of `Counter`; false (or 0) when there is none.
    virtual bool CounterFrequency(uint64_t* perSecond) = 0;
    virtual uint64_t Counter() = 0;
    // Lets `ms` milliseconds pass (a fake clock just moves on).
    virtual void SleepMs(uint32_t ms);
};

// The system's sockets and clock, unless a test put its own in place.
SocketLayer& Sockets();
NetClockSource& NetClock();
inline uint32_t NetTick() { return NetClock().TickMs(); }

// Test seams: nullptr puts the system's back. They return the one replaced.
SocketLayer* SetSocketLayer(SocketLayer* layer);
NetClockSource* SetNetClock(NetClockSource* clock);

// The platform's own instances (socket_layer_posix.cpp / socket_layer_win.cpp).
SocketLayer& SystemSocketLayer();
NetClockSource& SystemNetClock();

// 127.0.0.1 in network order.
uint32_t LoopbackIpv4();
