// Blocking socket routines with deadlines. Every wait runs in select slices
// of at most 100 ms, so a raised stop request ends it within one slice.
// Elapsed time is always the unsigned 32-bit difference now minus start, so
// a wrap of the tick count does not break a deadline.
#pragma once
#include <cstdint>
#include <string>

#include "netplay/socket_layer.h"

constexpr uint32_t kWaitSliceMs = 100;
constexpr uint32_t kMaxTransferChunk = 65536;
constexpr uint32_t kTextLineMax = 1536;
constexpr uint32_t kTextLineTimeoutMs = 1800;
constexpr uint16_t kDirectoryPort = 7846;
constexpr uint32_t kDirectoryConnectMs = 1500;
constexpr uint32_t kDirectorySendMs = 1500;
constexpr uint32_t kHostConnectMs = 8000;
constexpr uint32_t kSecondChannelMs = 8000;

inline bool DeadlinePassed(uint32_t start, uint32_t timeoutMs) {
    return uint32_t(NetTick() - start) >= timeoutMs;
}

bool SetNonBlockingNoDelay(SocketHandle s);
bool WaitSocketReady(SocketHandle s, bool forWrite, uint32_t start, uint32_t timeoutMs,
                     const StopRequest* stop);
// Moves exactly `length` bytes; a length of 0 succeeds without a socket call.
bool TransferAll(const SocketHandle* s, uint8_t* buffer, uint32_t length, bool send,
                 uint32_t start, uint32_t timeoutMs, const StopRequest* stop);
inline bool SendAll(SocketHandle s, const uint8_t* data, uint32_t length, uint32_t start,
                    uint32_t timeoutMs, const StopRequest* stop) {
    return TransferAll(&s, const_cast<uint8_t*>(data), length, true, start, timeoutMs, stop);
}
// One LF-ended line of at most 1535 characters (the LF is not stored, a CR
// is), read one byte per recv under the deadline (start, 1800 ms).
bool ReadTextLine(const SocketHandle* s, std::string* line, uint32_t start,
                  const StopRequest* stop);

// "host" or "host:port": the host part and the port, with the default port
// when there is no colon. False for an empty host, a port that is empty, has
// trailing characters, is 0 or above 65535.
bool SplitHostPort(const std::string& text, uint16_t defaultPort, std::string* host,
                   uint16_t* port);
bool ResolveHostPort(const std::string& text, uint16_t defaultPort, NetAddress* out);
// A non-blocking, no-delay TCP connection; kNoSocket on failure or time-out.
SocketHandle ConnectTcp(const NetAddress& to, uint32_t timeoutMs, const StopRequest* stop);

// The waiting-game directory. With `tls` the connection is made on the TLS
// port and the result is still false: there is no secure transport. The
// caller closes `*s` in every case.
bool ConnectDirectory(SocketHandle* s, const std::string& address, bool tls,
                      const StopRequest* stop);
// Sends the command and returns the one-line answer; an empty text always
// means failure.
std::string DirectoryRequest(const SocketHandle* s, const std::string& command);
