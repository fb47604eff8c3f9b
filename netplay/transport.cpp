/*
 * Builds deadline-bound operations from non-blocking socket calls. TransferAll tries a send or
 * receive first and goes to WaitSocketReady when the socket would block; line reading and
 * directory requests are built on it. ConnectTcp uses the same wait to finish a connection. The
 * start tick is passed in, so several waits can share one deadline.
 */
#include "netplay/transport.h"

#include <algorithm>
#include <cstdlib>

bool SetNonBlockingNoDelay(SocketHandle s) {
    SocketLayer& io = Sockets();
    return io.SetNonBlocking(s) && io.SetNoDelay(s);
}

// False covers a stop request, the deadline and a select error alike.
bool WaitSocketReady(SocketHandle s, bool forWrite, uint32_t start, uint32_t timeoutMs,
                     const StopRequest* stop) {
    while (!StopRaised(stop)) {
        const uint32_t elapsed = NetTick() - start;
        if (elapsed >= timeoutMs) return false;
        // The last slice is cut to the time left: with 1450 of 1500 ms gone it is 50, not 100.
        const int r = Sockets().Select(s, forWrite, std::min(timeoutMs - elapsed, kWaitSliceMs));
        if (r > 0) return true;
        if (r < 0) return false;
    }
    return false;
}

bool TransferAll(const SocketHandle* s, uint8_t* buffer, uint32_t length, bool send,
                 uint32_t start, uint32_t timeoutMs, const StopRequest* stop) {
    uint32_t done = 0;
    while (done < length) {
        // Checked before each chunk, so steady progress does not outlive the deadline.
        if (StopRaised(stop) || DeadlinePassed(start, timeoutMs)) return false;
        const uint32_t chunk = std::min(length - done, kMaxTransferChunk);
        const int r = send ? Sockets().Send(*s, buffer + done, chunk)
                           : Sockets().Recv(*s, buffer + done, chunk);
        if (r > 0) {
            done += uint32_t(r);
        } else if (r == kIoWouldBlock) {
            if (!WaitSocketReady(*s, send, start, timeoutMs, stop)) return false;
        } else {
            // A receive that gives 0 ends here too: the peer closed before all the bytes had
            // moved.
            return false;
        }
    }
    return true;
}

bool ReadTextLine(const SocketHandle* s, std::string* line, uint32_t start,
                  const StopRequest* stop) {
    line->clear();
    for (;;) {
        uint8_t c;
        // Reading single bytes leaves data after the LF in the socket, and the shared start makes
        // 1800 ms the limit for the whole line.
        if (!TransferAll(s, &c, 1, false, start, kTextLineTimeoutMs, stop)) return false;
        if (c == '\n') return true;
        line->push_back(char(c));
        if (line->size() >= kTextLineMax) return false;
    }
}

bool SplitHostPort(const std::string& text, uint16_t defaultPort, std::string* host,
                   uint16_t* port) {
    const size_t colon = text.rfind(':');
    unsigned long value = defaultPort;
    if (colon != std::string::npos) {
        *host = text.substr(0, colon);
        const std::string digits = text.substr(colon + 1);
        char* end = nullptr;
        value = std::strtoul(digits.c_str(), &end, 10);
        if (end == digits.c_str() || end != digits.c_str() + digits.size()) return false;
    } else {
        *host = text;
    }
    // The range is checked before the cast to 16 bits; 65537 would otherwise become port 1.
    if (host->empty() || value == 0 || value > 65535) return false;
    *port = uint16_t(value);
    return true;
}

bool ResolveHostPort(const std::string& text, uint16_t defaultPort, NetAddress* out) {
    std::string host;
    uint16_t port = 0;
    if (!SplitHostPort(text, defaultPort, &host, &port)) return false;
    uint32_t ipv4 = 0;
    if (!Sockets().ResolveIpv4(host, &ipv4)) return false;
    out->ipv4 = ipv4;
    out->port = port;
    return true;
}

SocketHandle ConnectTcp(const NetAddress& to, uint32_t timeoutMs, const StopRequest* stop) {
    SocketLayer& io = Sockets();
    const SocketHandle s = io.OpenTcp();
    if (s == kNoSocket) return kNoSocket;
    if (!SetNonBlockingNoDelay(s)) {
        io.Close(s);
        return kNoSocket;
    }
    const uint32_t start = NetTick();
    const int r = io.Connect(s, to);
    if (r == 0) return s;
    // Writable means the attempt has ended, not that it succeeded; the pending error tells which,
    // and error starts at -1 so an unset value does not pass.
    if (r == kIoWouldBlock && WaitSocketReady(s, true, start, timeoutMs, stop)) {
        int error = -1;
        if (io.PendingError(s, &error) && error == 0) return s;
    }
    io.Close(s);
    return kNoSocket;
}

bool ConnectDirectory(SocketHandle* s, const std::string& address, bool tls,
                      const StopRequest* stop) {
    *s = kNoSocket;
    NetAddress to;
    // 7846 for plain and 7847 for TLS, unless the address names a port.
    if (!ResolveHostPort(address, uint16_t(kDirectoryPort + (tls ? 1 : 0)), &to)) return false;
    *s = ConnectTcp(to, kDirectoryConnectMs, stop);
    if (*s == kNoSocket) return false;
    // There is no secure transport: a TLS directory link never succeeds.
    return !tls;
}

std::string DirectoryRequest(const SocketHandle* s, const std::string& command) {
    if (*s == kNoSocket) return std::string();
    // No stop request is passed on, so the deadlines alone bound the exchange: 1500 ms to send,
    // then a fresh 1800 ms for the answer.
    if (!SendAll(*s, reinterpret_cast<const uint8_t*>(command.data()), uint32_t(command.size()),
                 NetTick(), kDirectorySendMs, nullptr))
        return std::string();
    std::string line;
    if (!ReadTextLine(s, &line, NetTick(), nullptr)) return std::string();
    return line;
}
