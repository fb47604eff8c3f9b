// The incremental reader on a peer's byte stream cut into arbitrary receive
// sizes, for each expected type, on plain and split links: never a crash,
// never a payload over the maximum, and the same messages (and the same
// failure) as when every byte is there at once. On a plain link the
// blocking reader must agree too.
//
// Input: [0] expected type, [1] bit 0 split link, bits 1-2 the maximum,
// [2] seed of the receive sizes, [3] share of the stream for the second
// socket, then the stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "netplay/game_io.h"
#include "tests/netplay/fake_net.h"
#include "tests/netplay/reader_fuzz_types.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

const uint32_t kMaximums[] = {kInputPayloadMax, kLobbyMessageMax, kFramePayloadMax, 0};

struct Outcome {
    std::vector<NetBytes> messages;
    bool failed = false;
};

struct Stream {
    NetBytes main, second;
};

// Reads messages until the reader fails or stops making progress once
// every byte is there and the peer has closed.
Outcome Read(const Stream& stream, bool split, GameMessageType type, uint32_t maximum,
             uint8_t seed, bool chunked) {
    qxtest::FakeNetScope f;
    PeerLink link;
    link.mainSocket = f.net.NewPair().first;
    if (split) link.secondSocket = f.net.NewPair().first;
    size_t mainFed = 0, secondFed = 0;
    uint32_t state32 = seed * 2654435761u + 1;
    auto feedSome = [&]() {
        state32 = state32 * 1103515245u + 12345u;
        const size_t n = 1 + (state32 >> 16) % 7;
        const bool toSecond = split && secondFed < stream.second.size() &&
                              (mainFed == stream.main.size() || ((state32 >> 8) & 1));
        const NetBytes& from = toSecond ? stream.second : stream.main;
        size_t& fed = toSecond ? secondFed : mainFed;
        const size_t take = std::min(n, from.size() - fed);
        f.net.Feed(toSecond ? link.secondSocket : link.mainSocket,
                   NetBytes(from.begin() + fed, from.begin() + fed + take));
        fed += take;
    };
    auto allFed = [&]() { return mainFed == stream.main.size() && secondFed == stream.second.size(); };
    if (!chunked) {
        f.net.Feed(link.mainSocket, stream.main);
        if (split) f.net.Feed(link.secondSocket, stream.second);
        mainFed = stream.main.size();
        secondFed = stream.second.size();
    }
    Outcome out;
    ReceiveState state;
    for (int guard = 0; guard < 100000; guard++) {
        if (allFed()) {
            f.net.End(link.mainSocket).peerClosed = true;
            if (split) f.net.End(link.secondSocket).peerClosed = true;
        }
        const int r = ReadMessageStep(state, link, type, maximum);
        Check(state.payload.capacity() <= size_t(maximum) || state.payload.capacity() <= 64);
        if (r == 1) {
            Check(state.payload.size() <= maximum);
            out.messages.push_back(state.payload);
            state.Reset();
        } else if (r < 0) {
            out.failed = true;
            return out;
        } else {
            Check(!allFed());
            feedSome();
        }
    }
    std::abort();  // a reader that neither finishes nor fails
}

Outcome ReadBlocking(const Stream& stream, GameMessageType type, uint32_t maximum) {
    qxtest::FakeNetScope f;
    PeerLink link;
    link.mainSocket = f.net.NewPair().first;
    f.net.Feed(link.mainSocket, stream.main);
    f.net.End(link.mainSocket).peerClosed = true;
    Outcome out;
    for (;;) {
        NetBytes payload;
        if (!ReceiveMessage(link, type, &payload, maximum, 1000, nullptr)) {
            out.failed = true;
            return out;
        }
        Check(payload.size() <= maximum);
        out.messages.push_back(payload);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 4096) return 0;
    const size_t types = sizeof qxtest::kReaderFuzzTypes / sizeof qxtest::kReaderFuzzTypes[0];
    const GameMessageType type = qxtest::kReaderFuzzTypes[data[0] % types];
    const bool split = (data[1] & 1) != 0;
    const uint32_t maximum = kMaximums[(data[1] >> 1) & 3];
    const uint8_t seed = data[2];
    Stream stream;
    const size_t rest = size - 4;
    const size_t toSecond = split ? rest * data[3] / 255 : 0;
    stream.second.assign(data + 4, data + 4 + toSecond);
    stream.main.assign(data + 4 + toSecond, data + size);

    const Outcome whole = Read(stream, split, type, maximum, seed, false);
    const Outcome pieces = Read(stream, split, type, maximum, seed, true);
    Check(whole.failed && pieces.failed);
    Check(whole.messages == pieces.messages);
    if (!split) {
        const Outcome blocking = ReadBlocking(stream, type, maximum);
        Check(blocking.messages == whole.messages);
    }
    return 0;
}
