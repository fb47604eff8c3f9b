/*
 * Moves framed messages over a link's one or two sockets. Blocking callers use SendFramedMessage
 * and ReceiveMessage, which measure a whole message against one start tick; polling callers keep a
 * ReceiveState or an offset and call ReadMessageStep and SendStep repeatedly. When a message's
 * head travels on the second socket, ReceiveMessage runs ReadMessageStep in a wait loop.
 * MeasurePing times round trips through the blocking pair.
 */
#include "netplay/game_io.h"

#include <algorithm>
#include <cstring>

#include "netplay/transport.h"

namespace {

// One recv of the bytes still missing: 1 some arrived, 0 would block, -1
// closed or failed.
int RecvMissing(SocketHandle s, uint8_t* data, uint32_t missing, uint32_t* count) {
    const int r = Sockets().Recv(s, data, std::min(missing, kMaxTransferChunk));
    if (r > 0) {
        *count += uint32_t(r);
        return 1;
    }
    return r == kIoWouldBlock ? 0 : -1;
}

}  // namespace

bool SendFramedMessage(const PeerLink& link, GameMessageType type, const NetBytes& payload,
                       uint32_t timeoutMs, const StopRequest* stop) {
    const uint32_t start = NetTick();
    OutgoingMessage message;
    BuildMessage(link, type, payload, &message);
    // The second-socket part goes first because ReadMessageStep takes the header from that socket
    // before it touches the main one. Both calls share `start`, so time spent on the first
    // shortens the second.
    return SendAll(link.secondSocket, message.second.data(), uint32_t(message.second.size()),
                   start, timeoutMs, stop) &&
           SendAll(link.mainSocket, message.main.data(), uint32_t(message.main.size()), start,
                   timeoutMs, stop);
}

bool ReceiveMessage(const PeerLink& link, GameMessageType expected, NetBytes* payload,
                    uint32_t maximum, uint32_t timeoutMs, const StopRequest* stop,
                    GameMessageType* type) {
    const uint32_t start = NetTick();
    if (SecondSocketPrefix(link, expected) == 0) {
        uint8_t header[kFrameHeaderSize];
        if (!TransferAll(&link.mainSocket, header, kFrameHeaderSize, false, start, timeoutMs, stop))
            return false;
        if (expected != GameMessageType::Any && header[0] != uint8_t(expected)) return false;
        if (type) *type = GameMessageType(header[0]);
        const uint32_t length = ReadU32LE(header + 1);
        if (length > maximum) return false;
        payload->resize(length);
        return TransferAll(&link.mainSocket, payload->data(), length, false, start, timeoutMs,
                           stop);
    }
    const uint32_t prefix = SecondSocketPrefix(link, expected);
    // The state lives only for this call: a timeout or stop halfway drops the bytes already taken,
    // and the link is then no longer at a message boundary.
    ReceiveState state;
    for (;;) {
        if (StopRaised(stop) || DeadlinePassed(start, timeoutMs)) return false;
        const int r = ReadMessageStep(state, link, expected, maximum);
        if (r > 0) {
            payload->swap(state.payload);
            if (type) *type = expected;
            return true;
        }
        if (r < 0) return false;
        // payloadCount stays 0 while the header is incomplete, so header and prefix both wait on
        // the second socket; the repeated head and the remaining payload wait on the main one.
        const SocketHandle waitOn =
            state.payloadCount < prefix ? link.secondSocket : link.mainSocket;
        if (!WaitSocketReady(waitOn, false, start, timeoutMs, stop)) return false;
    }
}

int ReadMessageStep(ReceiveState& state, const PeerLink& link, GameMessageType expected,
                    uint32_t maximum) {
    const uint32_t prefix = SecondSocketPrefix(link, expected);
    const SocketHandle headerSocket = prefix > 0 ? link.secondSocket : link.mainSocket;
    while (state.headerCount < kFrameHeaderSize) {
        const int r = RecvMissing(headerSocket, state.header + state.headerCount,
                                  uint32_t(kFrameHeaderSize) - state.headerCount,
                                  &state.headerCount);
        if (r <= 0) return r;
    }
    const uint32_t length = ReadU32LE(state.header + 1);
    const uint32_t minimum = SplitMinimum(expected, prefix);
    // Any gets no special treatment here: the type byte must equal `expected`. The length is
    // checked before the resize, and the minimum keeps the prefix reads below inside the payload.
    if (state.header[0] != uint8_t(expected) || length > maximum ||
        (prefix > 0 && length < minimum))
        return -1;
    if (state.payload.size() != length) state.payload.resize(length);
    while (state.payloadCount < prefix) {
        const int r = RecvMissing(headerSocket, state.payload.data() + state.payloadCount,
                                  prefix - state.payloadCount, &state.payloadCount);
        if (r <= 0) return r;
    }
    if (prefix > 0) {
        // For a Frame, 8 bytes have arrived and the minimum is 12, so bytes 8 to 11 are zeroed;
        // for Input both numbers are 5 and nothing is left to fill.
        if (length == minimum) {
            // The frame number's copy and a state length of 0 are not sent.
            std::fill(state.payload.begin() + prefix, state.payload.end(), uint8_t(0));
            state.payloadCount = length;
            return 1;
        }
        // The main part opens with 9 bytes: the 5-byte header and the 4-byte frame number again.
        // Both must match what the second socket delivered, which ties the two streams to the same
        // message.
        while (state.copyHeaderCount < 9) {
            const int r = RecvMissing(link.mainSocket, state.copyHeader + state.copyHeaderCount,
                                      9 - state.copyHeaderCount, &state.copyHeaderCount);
            if (r <= 0) return r;
        }
        if (std::memcmp(state.copyHeader, state.header, kFrameHeaderSize) != 0 ||
            std::memcmp(state.copyHeader + kFrameHeaderSize, state.payload.data(), 4) != 0)
            return -1;
    }
    while (state.payloadCount < length) {
        const int r = RecvMissing(link.mainSocket, state.payload.data() + state.payloadCount,
                                  length - state.payloadCount, &state.payloadCount);
        if (r <= 0) return r;
    }
    return 1;
}

// The caller keeps `*offset` between calls and starts it at 0. With 40,000 bytes at least three
// calls are needed: 16,384, 16,384 and 7,232.
int SendStep(SocketHandle s, const NetBytes& bytes, uint32_t* offset) {
    if (*offset >= bytes.size()) return 1;
    const uint32_t chunk = std::min(uint32_t(bytes.size()) - *offset, kSendStepChunk);
    const int r = Sockets().Send(s, bytes.data() + *offset, chunk);
    if (r == kIoError) return -1;
    if (r > 0) *offset += uint32_t(r);
    return *offset >= bytes.size() ? 1 : 0;
}

int MeasurePing(const PeerLink& link, const StopRequest* stop, int samples) {
    NetClockSource& clock = NetClock();
    uint64_t frequency = 0;
    const bool counter = clock.CounterFrequency(&frequency) && frequency > 0;
    int result[3] = {};
    const int n = samples == 3 ? 3 : 1;
    for (int k = 0; k < n; k++) {
        const uint64_t startCount = counter ? clock.Counter() : 0;
        const uint32_t startTick = NetTick();
        const NetBytes ping{uint8_t(k)};
        NetBytes echo;
        // The payload is the sample's number, so an echo of another sample fails the measurement
        // instead of giving a wrong time.
        if (!SendFramedMessage(link, GameMessageType::Ping, ping, kPingMs, stop) ||
            !ReceiveMessage(link, GameMessageType::Ping, &echo, 1, kPingMs, stop) || echo != ping)
            return -1;
        if (counter) {
            const uint64_t elapsed = clock.Counter() - startCount;
            // Half the frequency is added to round to the nearest millisecond: 25,000 counts at
            // 10,000,000 per second are 2.5 ms and give 3.
            result[k] = int((elapsed * 1000 + frequency / 2) / frequency);
        } else {
            result[k] = int(NetTick() - startTick);
        }
    }
    if (n == 1) return result[0];
    std::sort(result, result + 3);
    return result[1];
}
