// POSIX sockets and the monotonic clock.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "netplay/socket_layer.h"

namespace {

// EINTR counts as "not now": a call cut short by a signal can simply be repeated, and does not
// look like a broken connection.
bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// `ipv4` is already in network order and is copied as it is; only the port is swapped, so port 80
// (0x0050) is stored as the bytes 00 50.
sockaddr_in ToSockaddr(uint32_t ipv4, uint16_t port) {
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = ipv4;
    return a;
}

// Holds no state of its own; each call works on the descriptor passed in, and int(s) gives back
// the int that OpenTcp, OpenUdp or Accept widened.
class PosixSocketLayer final : public SocketLayer {
 public:
    SocketHandle OpenTcp() override {
        // SOCK_CLOEXEC at creation leaves no moment in which a program started by another thread
        // could inherit the socket.
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
        return s < 0 ? kNoSocket : SocketHandle(s);
    }
    bool SetNonBlocking(SocketHandle s) override {
        // The present flags are read first because F_SETFL replaces the whole set.
        const int flags = ::fcntl(int(s), F_GETFL, 0);
        return flags >= 0 && ::fcntl(int(s), F_SETFL, flags | O_NONBLOCK) == 0;
    }
    bool SetNoDelay(SocketHandle s) override {
        // Turns Nagle's algorithm off, so small packets go out without waiting for earlier ones to
        // be acknowledged.
        const int one = 1;
        return ::setsockopt(int(s), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) == 0;
    }
    int Connect(SocketHandle s, const NetAddress& to) override {
        const sockaddr_in a = ToSockaddr(to.ipv4, to.port);
        if (::connect(int(s), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return 0;
        // A connect interrupted by a signal goes on in the background, so EINTR means "in
        // progress" just like EINPROGRESS. The outcome is learnt later through Select for writing
        // and then PendingError.
        return errno == EINPROGRESS || WouldBlock(errno) ? kIoWouldBlock : kIoError;
    }
    bool PendingError(SocketHandle s, int* error) override {
        // The result tells only whether the option could be read; the connect itself succeeded
        // when *error is 0. Reading SO_ERROR also clears it, so a second call does not see the
        // same error again.
        socklen_t size = sizeof *error;
        return ::getsockopt(int(s), SOL_SOCKET, SO_ERROR, error, &size) == 0;
    }
    int Send(SocketHandle s, const uint8_t* data, uint32_t length) override {
        // Without MSG_NOSIGNAL, sending to a closed connection would raise SIGPIPE, which ends the
        // process by default; here it becomes kIoError. The count may be less than `length`.
        const ssize_t r = ::send(int(s), data, length, MSG_NOSIGNAL);
        if (r >= 0) return int(r);
        return WouldBlock(errno) ? kIoWouldBlock : kIoError;
    }
    int Recv(SocketHandle s, uint8_t* data, uint32_t length) override {
        const ssize_t r = ::recv(int(s), data, length, 0);
        if (r >= 0) return int(r);
        return WouldBlock(errno) ? kIoWouldBlock : kIoError;
    }
    int Peek(SocketHandle s) override {
        uint8_t b;
        // MSG_PEEK leaves the byte queued for the next Recv, and MSG_DONTWAIT keeps this call from
        // waiting even on a socket that is still blocking.
        const ssize_t r = ::recv(int(s), &b, 1, MSG_PEEK | MSG_DONTWAIT);
        if (r >= 0) return int(r);
        return WouldBlock(errno) ? kIoWouldBlock : kIoError;
    }
    int Select(SocketHandle s, bool forWrite, uint32_t timeoutMs) override {
        pollfd p;
        p.fd = int(s);
        p.events = forWrite ? POLLOUT : POLLIN;
        p.revents = 0;
        // poll reports POLLERR and POLLHUP without being asked, so a failed connect also makes r
        // positive and wakes a wait for writing.
        const int r = ::poll(&p, 1, int(timeoutMs));
        // A signal ends the wait as a time-out, so 0 can come back before `timeoutMs` has passed.
        if (r < 0) return errno == EINTR ? 0 : kIoError;
        return r > 0 ? 1 : 0;
    }
    // Ends both directions but keeps the descriptor, which still has to go through Close.
    void Shutdown(SocketHandle s) override { ::shutdown(int(s), SHUT_RDWR); }
    void Close(SocketHandle s) override { ::close(int(s)); }
    bool BindListen(SocketHandle s, uint32_t ipv4, uint16_t port, int backlog) override {
        const sockaddr_in a = ToSockaddr(ipv4, port);
        // When either step fails the socket stays open, and closing it is left to the caller.
        return ::bind(int(s), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 &&
               ::listen(int(s), backlog) == 0;
    }
    uint16_t LocalPort(SocketHandle s) override {
        sockaddr_in a;
        socklen_t size = sizeof a;
        // After a bind to port 0 this is how the port picked by the system becomes known.
        if (::getsockname(int(s), reinterpret_cast<sockaddr*>(&a), &size) != 0) return 0;
        return ntohs(a.sin_port);
    }
    SocketHandle Accept(SocketHandle listener) override {
        const int s = ::accept4(int(listener), nullptr, nullptr, SOCK_CLOEXEC);
        return s < 0 ? kNoSocket : SocketHandle(s);
    }
    bool PeerAddress(SocketHandle s, NetAddress* address) override {
        sockaddr_in a;
        socklen_t size = sizeof a;
        if (::getpeername(int(s), reinterpret_cast<sockaddr*>(&a), &size) != 0) return false;
        address->ipv4 = a.sin_addr.s_addr;
        address->port = ntohs(a.sin_port);
        return true;
    }
    bool ResolveIpv4(const std::string& host, uint32_t* ipv4) override {
        // c_str() ends at the first NUL for the resolver, so a text with one inside would look up
        // a shorter name than the one given.
        if (host.find('\0') != std::string::npos) return false;
        const in_addr_t direct = ::inet_addr(host.c_str());
        if (direct != INADDR_NONE) {
            *ipv4 = direct;
            return true;
        }
        addrinfo hints;
        std::memset(&hints, 0, sizeof hints);
        // Limits the answer to IPv4, since NetAddress has no room for anything longer. Only the
        // first entry is used.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
        bool ok = false;
        // The list belongs to the resolver until freeaddrinfo, so the address is copied out before
        // that.
        if (found->ai_addrlen >= sizeof(sockaddr_in)) {
            *ipv4 = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
            ok = true;
        }
        ::freeaddrinfo(found);
        return ok;
    }

    SocketHandle OpenUdp() override {
        const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
        return s < 0 ? kNoSocket : SocketHandle(s);
    }
    bool BindUdp(SocketHandle s, uint32_t ipv4, uint16_t port) override {
        const sockaddr_in a = ToSockaddr(ipv4, port);
        return ::bind(int(s), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    }
    bool SetReceiveBuffer(SocketHandle s, int bytes) override {
        return ::setsockopt(int(s), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0;
    }
    int SendTo(SocketHandle s, const uint8_t* data, uint32_t length, const NetAddress& to) override {
        const sockaddr_in a = ToSockaddr(to.ipv4, to.port);
        const ssize_t r = ::sendto(int(s), data, length, MSG_NOSIGNAL,
                                   reinterpret_cast<const sockaddr*>(&a), sizeof a);
        if (r >= 0) return int(r);
        return WouldBlock(errno) ? kIoWouldBlock : kIoError;
    }
    // recvmsg is used because its msg_flags tell when a datagram was cut: with a capacity of 1000,
    // one of 1200 bytes would otherwise pass for a complete one of 1000. `from` is written only on
    // success.
    int RecvFrom(SocketHandle s, uint8_t* data, uint32_t capacity, NetAddress* from) override {
        sockaddr_in a;
        std::memset(&a, 0, sizeof a);
        iovec part;
        part.iov_base = data;
        part.iov_len = capacity;
        msghdr m;
        std::memset(&m, 0, sizeof m);
        m.msg_name = &a;
        m.msg_namelen = sizeof a;
        m.msg_iov = &part;
        m.msg_iovlen = 1;
        const ssize_t r = ::recvmsg(int(s), &m, 0);
        if (r < 0) return WouldBlock(errno) ? kIoWouldBlock : kIoError;
        // Winsock fails an oversized datagram; so does this layer.
        if (m.msg_flags & MSG_TRUNC) return kIoError;
        from->ipv4 = a.sin_addr.s_addr;
        from->port = ntohs(a.sin_port);
        return int(r);
    }
    int SelectRead(const SocketHandle* sockets, uint32_t count, uint32_t timeoutMs) override {
        std::vector<pollfd> p(count);
        for (uint32_t i = 0; i < count; i++) {
            p[i].fd = int(sockets[i]);
            p[i].events = POLLIN;
            p[i].revents = 0;
        }
        // Tells that some socket is ready but not which one; an error on a socket counts as ready
        // as well.
        const int r = ::poll(p.data(), nfds_t(count), int(timeoutMs));
        if (r < 0) return errno == EINTR ? 0 : kIoError;
        return r > 0 ? 1 : 0;
    }
};

class PosixClock final : public NetClockSource {
 public:
    // The monotonic clock does not jump when the wall clock is set. 5 s and 250,000,000 ns give
    // 5250; the cast drops the upper bits, so the value wraps after about 49.7 days, and unsigned
    // differences stay right across the wrap.
    uint32_t TickMs() override {
        timespec t;
        ::clock_gettime(CLOCK_MONOTONIC, &t);
        return uint32_t(uint64_t(t.tv_sec) * 1000 + uint64_t(t.tv_nsec) / 1000000);
    }
    bool CounterFrequency(uint64_t* perSecond) override {
        *perSecond = 1000000000;
        return true;
    }
    // Nanoseconds from the same clock as TickMs, matching the fixed rate that CounterFrequency
    // gives. The seconds are widened before multiplying, so the product is formed in 64 bits.
    uint64_t Counter() override {
        timespec t;
        ::clock_gettime(CLOCK_MONOTONIC, &t);
        return uint64_t(t.tv_sec) * 1000000000 + uint64_t(t.tv_nsec);
    }
};

}  // namespace

SocketLayer& SystemSocketLayer() {
    // Built on the first call, which the language makes thread-safe, and kept until the program
    // ends.
    static PosixSocketLayer layer;
    return layer;
}

NetClockSource& SystemNetClock() {
    static PosixClock clock;
    return clock;
}
