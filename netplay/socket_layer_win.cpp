// Winsock and the system tick count. Winsock is started by the program (or
// by a test) before any of this runs.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstring>

#include "netplay/socket_layer.h"

namespace {

// The error code is kept per thread and later Winsock calls can replace it, so this has to be
// asked right after the call that failed.
bool WouldBlock() { return WSAGetLastError() == WSAEWOULDBLOCK; }

// Only the port changes byte order: 80 (0x0050) is stored as the bytes 00 50, while `ipv4` arrives
// in network order already.
sockaddr_in ToSockaddr(uint32_t ipv4, uint16_t port) {
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = ipv4;
    return a;
}

// SOCKET is unsigned and as wide as intptr_t, so the cast restores the handle exactly;
// INVALID_SOCKET, all bits set, corresponds to kNoSocket (-1).
SOCKET Raw(SocketHandle s) { return SOCKET(s); }

// Keeps no state between calls; everything it needs is in the handle passed in and in Winsock
// itself.
class WinsockLayer final : public SocketLayer {
 public:
    SocketHandle OpenTcp() override {
        const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        return s == INVALID_SOCKET ? kNoSocket : SocketHandle(s);
    }
    bool SetNonBlocking(SocketHandle s) override {
        // Any nonzero value switches non-blocking mode on.
        u_long one = 1;
        return ::ioctlsocket(Raw(s), FIONBIO, &one) == 0;
    }
    bool SetNoDelay(SocketHandle s) override {
        // Turns Nagle's algorithm off, so a small packet is not held back until earlier data is
        // acknowledged.
        const int one = 1;
        return ::setsockopt(Raw(s), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one),
                            sizeof one) == 0;
    }
    int Connect(SocketHandle s, const NetAddress& to) override {
        const sockaddr_in a = ToSockaddr(to.ipv4, to.port);
        if (::connect(Raw(s), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return 0;
        // Winsock reports a non-blocking connect under way as WSAEWOULDBLOCK, where POSIX has
        // EINPROGRESS. Its outcome comes later through Select for writing and PendingError.
        return WouldBlock() ? kIoWouldBlock : kIoError;
    }
    bool PendingError(SocketHandle s, int* error) override {
        int size = sizeof *error;
        // True says only that the option was read; the connect's own result is in *error, with 0
        // for success.
        return ::getsockopt(Raw(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(error), &size) ==
               0;
    }
    int Send(SocketHandle s, const uint8_t* data, uint32_t length) override {
        // May take fewer than `length` bytes, so the caller has to send the rest from where the
        // count ends. Windows has no SIGPIPE, hence no flag against it.
        const int r = ::send(Raw(s), reinterpret_cast<const char*>(data), int(length), 0);
        if (r != SOCKET_ERROR) return r;
        return WouldBlock() ? kIoWouldBlock : kIoError;
    }
    int Recv(SocketHandle s, uint8_t* data, uint32_t length) override {
        const int r = ::recv(Raw(s), reinterpret_cast<char*>(data), int(length), 0);
        if (r != SOCKET_ERROR) return r;
        return WouldBlock() ? kIoWouldBlock : kIoError;
    }
    int Peek(SocketHandle s) override {
        char b;
        // The byte stays queued for the next Recv. Winsock has no per-call flag against waiting,
        // so the socket must already have gone through SetNonBlocking.
        const int r = ::recv(Raw(s), &b, 1, MSG_PEEK);
        if (r != SOCKET_ERROR) return r;
        return WouldBlock() ? kIoWouldBlock : kIoError;
    }
    int Select(SocketHandle s, bool forWrite, uint32_t timeoutMs) override {
        // select overwrites its sets with the sockets that are ready, so they are built afresh for
        // each call.
        fd_set set;
        FD_ZERO(&set);
        FD_SET(Raw(s), &set);
        // Winsock reports a failed connect in the exception set only; taking
        // it as write readiness lets the caller read the error at once.
        fd_set failed;
        FD_ZERO(&failed);
        FD_SET(Raw(s), &failed);
        timeval t;
        // Split into whole seconds and microseconds: 2500 ms become 2 s and 500,000 us.
        t.tv_sec = long(timeoutMs / 1000);
        t.tv_usec = long(timeoutMs % 1000) * 1000;
        // Winsock ignores the first argument. The result counts the entries of all the sets
        // passed, so a socket that appears only in `failed` also makes r positive.
        const int r = ::select(0, forWrite ? nullptr : &set, forWrite ? &set : nullptr,
                               forWrite ? &failed : nullptr, &t);
        if (r == SOCKET_ERROR) return kIoError;
        return r > 0 ? 1 : 0;
    }
    void Shutdown(SocketHandle s) override { ::shutdown(Raw(s), SD_BOTH); }
    // A Winsock socket is not a C library file descriptor, so it needs closesocket rather than
    // close.
    void Close(SocketHandle s) override { ::closesocket(Raw(s)); }
    bool BindListen(SocketHandle s, uint32_t ipv4, uint16_t port, int backlog) override {
        // Has to be set before bind to have effect: it keeps another program from binding the same
        // port by means of SO_REUSEADDR.
        const BOOL one = TRUE;
        ::setsockopt(Raw(s), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one),
                     sizeof one);
        const sockaddr_in a = ToSockaddr(ipv4, port);
        return ::bind(Raw(s), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 &&
               ::listen(Raw(s), backlog) == 0;
    }
    uint16_t LocalPort(SocketHandle s) override {
        sockaddr_in a;
        int size = sizeof a;
        // Winsock fails this call on a socket not yet bound, which gives the 0 for "unknown".
        // After a bind to port 0 it gives the port the system picked.
        if (::getsockname(Raw(s), reinterpret_cast<sockaddr*>(&a), &size) != 0) return 0;
        return ntohs(a.sin_port);
    }
    SocketHandle Accept(SocketHandle listener) override {
        const SOCKET s = ::accept(Raw(listener), nullptr, nullptr);
        return s == INVALID_SOCKET ? kNoSocket : SocketHandle(s);
    }
    bool PeerAddress(SocketHandle s, NetAddress* address) override {
        sockaddr_in a;
        int size = sizeof a;
        // On a socket without a connection this fails and leaves *address untouched.
        if (::getpeername(Raw(s), reinterpret_cast<sockaddr*>(&a), &size) != 0) return false;
        address->ipv4 = a.sin_addr.s_addr;
        address->port = ntohs(a.sin_port);
        return true;
    }
    bool ResolveIpv4(const std::string& host, uint32_t* ipv4) override {
        // The look-ups below see the text only up to its first NUL, so a name with one inside is
        // refused instead of being cut.
        if (host.find('\0') != std::string::npos) return false;
        const unsigned long direct = ::inet_addr(host.c_str());
        if (direct != INADDR_NONE) {
            *ipv4 = uint32_t(direct);
            return true;
        }
        // The entry belongs to Winsock and is reused by the thread's next look-up, so it is never
        // freed here and its first address is copied out at once.
        const hostent* entry = ::gethostbyname(host.c_str());
        if (!entry || entry->h_length != 4 || !entry->h_addr_list || !entry->h_addr_list[0])
            return false;
        std::memcpy(ipv4, entry->h_addr_list[0], 4);
        return true;
    }

    SocketHandle OpenUdp() override {
        const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        return s == INVALID_SOCKET ? kNoSocket : SocketHandle(s);
    }
    bool BindUdp(SocketHandle s, uint32_t ipv4, uint16_t port) override {
        // As in BindListen, exclusive use must be asked for before the bind.
        const BOOL one = TRUE;
        ::setsockopt(Raw(s), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one),
                     sizeof one);
        const sockaddr_in a = ToSockaddr(ipv4, port);
        return ::bind(Raw(s), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    }
    bool SetReceiveBuffer(SocketHandle s, int bytes) override {
        return ::setsockopt(Raw(s), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes),
                            sizeof bytes) == 0;
    }
    int SendTo(SocketHandle s, const uint8_t* data, uint32_t length, const NetAddress& to) override {
        const sockaddr_in a = ToSockaddr(to.ipv4, to.port);
        const int r = ::sendto(Raw(s), reinterpret_cast<const char*>(data), int(length), 0,
                               reinterpret_cast<const sockaddr*>(&a), sizeof a);
        if (r != SOCKET_ERROR) return r;
        return WouldBlock() ? kIoWouldBlock : kIoError;
    }
    int RecvFrom(SocketHandle s, uint8_t* data, uint32_t capacity, NetAddress* from) override {
        sockaddr_in a;
        std::memset(&a, 0, sizeof a);
        int size = sizeof a;
        // A datagram longer than `capacity` fails with WSAEMSGSIZE and so ends as kIoError. An
        // earlier SendTo that met a closed port can also show up here, as WSAECONNRESET, with the
        // same result.
        const int r = ::recvfrom(Raw(s), reinterpret_cast<char*>(data), int(capacity), 0,
                                 reinterpret_cast<sockaddr*>(&a), &size);
        if (r == SOCKET_ERROR) return WouldBlock() ? kIoWouldBlock : kIoError;
        from->ipv4 = a.sin_addr.s_addr;
        from->port = ntohs(a.sin_port);
        return r;
    }
    int SelectRead(const SocketHandle* sockets, uint32_t count, uint32_t timeoutMs) override {
        // The tunnel passes at most 64 sockets, FD_SETSIZE here.
        fd_set set;
        FD_ZERO(&set);
        // A Windows fd_set is a counted array of handles, not a bit mask, so the limit is on how
        // many sockets there are and not on their values. With a count of 0 the set is empty,
        // which Winsock's select refuses, giving kIoError.
        for (uint32_t i = 0; i < count && i < FD_SETSIZE; i++) FD_SET(Raw(sockets[i]), &set);
        timeval t;
        t.tv_sec = long(timeoutMs / 1000);
        t.tv_usec = long(timeoutMs % 1000) * 1000;
        const int r = ::select(0, &set, nullptr, nullptr, &t);
        if (r == SOCKET_ERROR) return kIoError;
        return r > 0 ? 1 : 0;
    }
};

class TickClock final : public NetClockSource {
 public:
    // Milliseconds since the system started, wrapping after about 49.7 days. The value moves in
    // steps of several milliseconds, so short spans are better measured with Counter.
    uint32_t TickMs() override { return GetTickCount(); }
    bool CounterFrequency(uint64_t* perSecond) override {
        LARGE_INTEGER f;
        // *perSecond is written only when the rate is usable, so a caller that divides by it must
        // check the result first.
        if (!QueryPerformanceFrequency(&f) || f.QuadPart <= 0) return false;
        *perSecond = uint64_t(f.QuadPart);
        return true;
    }
    // Raw counts that mean time only through CounterFrequency: at 10,000,000 per second, 25,000
    // counts are 2.5 ms.
    uint64_t Counter() override {
        LARGE_INTEGER c;
        QueryPerformanceCounter(&c);
        return uint64_t(c.QuadPart);
    }
};

}  // namespace

SocketLayer& SystemSocketLayer() {
    // Created on first use, with thread-safe initialisation, and the same object from then on.
    // Building it makes no Winsock call.
    static WinsockLayer layer;
    return layer;
}

NetClockSource& SystemNetClock() {
    static TickClock clock;
    return clock;
}
