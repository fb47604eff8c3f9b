// Sending and receiving game messages over fake sockets: the blocking and
// the incremental reader against one table of malformed messages, the
// split over a second socket, stop requests during every blocking step,
// ping measurement and the second channel.
#include "netplay/game_io.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "netplay/game_link.h"
#include "netplay/transport.h"
#include "tests/netplay/fake_net.h"

namespace {

using qxtest::FakeNetScope;

// Builds the five bytes before a payload: the type, then the length in little-endian order. The
// length is the caller's claim and is not tied to real bytes, so a test can announce 0xFFFFFFFF
// and send nothing after it.
NetBytes Header(GameMessageType type, uint32_t length) {
    NetBytes out{uint8_t(type)};
    AppendU32LE(out, length);
    return out;
}

// Takes the length from the payload, so header and payload agree. Rows that need a disagreement
// cut the result afterwards or start from Header instead.
NetBytes Framed(GameMessageType type, const NetBytes& payload) {
    NetBytes out = Header(type, uint32_t(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// `a` is taken by value, so the caller's buffer stays as it was and can be used in further rows.
NetBytes Cat(NetBytes a, const NetBytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Filler with the magic in front, so that the size alone decides whether the HELLO is accepted.
// Below four bytes the magic is left out, since copying it would run past the buffer.
NetBytes HelloOf(size_t size) {
    NetBytes p(size, 'n');
    if (size >= 4) std::copy(kHelloMagic, kHelloMagic + 4, p.begin());
    return p;
}

// Tells apart who must refuse the message: with kReceiveFails the reader delivers nothing, with
// kParseFails the reader delivers the payload and the parser turns it down.
enum Outcome { kReceived, kReceiveFails, kParseFails };

// Parses the payload as the receiver of `type` would.
bool ParseAs(GameMessageType type, const NetBytes& payload) {
    // The arguments match how the table builds its messages: its good frame carries number 7, and
    // its welcome is built with the same `false`.
    switch (type) {
        case GameMessageType::Hello: {
            HelloMessage m;
            return ParseHello(payload, &m);
        }
        case GameMessageType::Frame: {
            FrameMessage m;
            return ParseFrame(payload, 7, true, &m);
        }
        case GameMessageType::Input: {
            InputMessage m;
            return ParseInput(payload, &m);
        }
        case GameMessageType::DelayInfo: {
            DelayInfoMessage m;
            return ParseDelayInfo(payload, &m);
        }
        case GameMessageType::Result: {
            WelcomeMessage m;
            return ParseWelcome(payload, false, &m);
        }
        case GameMessageType::Ping: {
            uint8_t seq;
            return ParsePing(payload, &seq);
        }
        // Types without a parser here count as parsed. The table's ROM row does not get this far,
        // because its reception fails.
        default:
            return true;
    }
}

// One row: the arguments the receiver passes (`expected`, `maximum`), the raw bytes each socket
// delivers, and who has to refuse them.
struct Malformed {
    const char* name;
    GameMessageType expected;
    uint32_t maximum;
    NetBytes main;    // stream on the main socket
    NetBytes second;  // stream on the second socket (a split link when not empty)
    Outcome outcome;
};

// Wrong types, excessive lengths, cut streams and contradictory splits must be stopped by the
// reader; wrong contents within an acceptable length are left to the parser. HELLO shows both
// limits: 37 bytes arrive but do not parse, 38 and 70 are accepted, and 71 are over the receiver's
// maximum and are not received at all.
std::vector<Malformed> MalformedTable() {
    const NetBytes frame = BuildFrame(7, 0x01020304, {}, {"a"});
    NetBytes shortFrame = Framed(GameMessageType::Frame, frame);
    shortFrame.pop_back();
    const NetBytes welcome = [] {
        WelcomeMessage w;
        w.index = 1;
        w.players = 2;
        return BuildWelcome(w, false);
    }();
    // A frame payload has its number in bytes 0 to 3, a second word in 4 to 7, the state length in
    // 8 to 11, then the state and the chat entries, each led by a length byte. Byte 12 is thus the
    // length of "abc": raised from 3 to 4 it claims one byte more than the payload holds. Framed
    // still announces the true 16 bytes, so only the parser can notice.
    NetBytes pastEnd = BuildFrame(7, 0, {}, {"abc"});
    pastEnd[12] = 4;
    // Byte 8 is the low byte of the state length; it now claims 4 bytes where 3 follow.
    NetBytes statePastEnd = BuildFrame(7, 0, {1, 2, 3}, {});
    statePastEnd[8] = 4;
    // Four chat entries are built normally and a well-formed fifth is appended by hand, so the
    // count is the only thing wrong.
    NetBytes fifth = BuildFrame(7, 0, {}, {"1", "2", "3", "4"});
    fifth.insert(fifth.end(), {1, '5'});
    // The head says frame 7, the copy on the main socket frame 8; the rest
    // (a state length of 0 and one chat byte) is complete.
    const NetBytes copyMain = Cat(Header(GameMessageType::Frame, 13), {8, 0, 0, 0, 0, 0, 0, 0, 0});
    // On a split link the second socket carries the header and the first 8 payload bytes; the main
    // socket carries the header, the frame number again, and the payload from byte 8 on. For 13
    // bytes that is 8 here and 4 + 5 in `copyMain`.
    const NetBytes frameHead = Cat(Header(GameMessageType::Frame, 13), {7, 0, 0, 0, 9, 9, 9, 9});
    return {
        {"a valid frame", GameMessageType::Frame, kFramePayloadMax,
         Framed(GameMessageType::Frame, frame), {}, kReceived},
        {"short: closed inside the payload", GameMessageType::Frame, kFramePayloadMax,
         shortFrame, {}, kReceiveFails},
        {"short: closed inside the header", GameMessageType::Ping, 1, {8, 1, 0}, {}, kReceiveFails},
        {"long: a ping of two bytes", GameMessageType::Ping, 1,
         Framed(GameMessageType::Ping, {0, 0}), {}, kReceiveFails},
        {"long: a welcome with a byte after the names", GameMessageType::Result, kLobbyMessageMax,
         Framed(GameMessageType::Result, Cat(welcome, {0})), {}, kParseFails},
        {"long: delay info of 20 bytes", GameMessageType::DelayInfo, kLobbyMessageMax,
         Framed(GameMessageType::DelayInfo, NetBytes(20, 1)), {}, kParseFails},
        {"wrong type", GameMessageType::Frame, kFramePayloadMax,
         Framed(GameMessageType::Input, BuildInput(7, 0, "")), {}, kReceiveFails},
        {"length over the maximum", GameMessageType::Input, kInputPayloadMax,
         Framed(GameMessageType::Input, NetBytes(166, 0)), {}, kReceiveFails},
        {"length 2^32-1", GameMessageType::Frame, kFramePayloadMax,
         Header(GameMessageType::Frame, 0xFFFFFFFF), {}, kReceiveFails},
        {"length 2^32-1 of a ROM", GameMessageType::Rom, kRomImageMax,
         Header(GameMessageType::Rom, 0xFFFFFFFF), {}, kReceiveFails},
        {"bad split: the copy's frame number differs", GameMessageType::Frame, kFramePayloadMax,
         copyMain, frameHead, kReceiveFails},
        // Both streams complete as if the length were right.
        {"bad split: a frame shorter than its head and copy", GameMessageType::Frame,
         kFramePayloadMax, Cat(Header(GameMessageType::Frame, 11), {7, 0, 0, 0, 0, 0, 0}),
         Cat(Header(GameMessageType::Frame, 11), {7, 0, 0, 0, 0, 0, 0, 0}), kReceiveFails},
        {"bad split: an input shorter than its head", GameMessageType::Input, kInputPayloadMax, {},
         Cat(Header(GameMessageType::Input, 4), {7, 0, 0, 0, 1}), kReceiveFails},
        {"chat past the end", GameMessageType::Frame, kFramePayloadMax,
         Framed(GameMessageType::Frame, pastEnd), {}, kParseFails},
        {"state image past the end", GameMessageType::Frame, kFramePayloadMax,
         Framed(GameMessageType::Frame, statePastEnd), {}, kParseFails},
        {"a fifth chat entry", GameMessageType::Frame, kFramePayloadMax,
         Framed(GameMessageType::Frame, fifth), {}, kParseFails},
        {"HELLO of 37 bytes", GameMessageType::Hello, kHelloMax,
         Framed(GameMessageType::Hello, HelloOf(37)), {}, kParseFails},
        {"HELLO of 38 bytes", GameMessageType::Hello, kHelloMax,
         Framed(GameMessageType::Hello, HelloOf(38)), {}, kReceived},
        {"HELLO of 70 bytes", GameMessageType::Hello, kHelloMax,
         Framed(GameMessageType::Hello, HelloOf(70)), {}, kReceived},
        {"HELLO of 71 bytes", GameMessageType::Hello, kHelloMax,
         Framed(GameMessageType::Hello, HelloOf(71)), {}, kReceiveFails},
    };
}

// Puts the row's streams on a link of fake sockets (split when the row has
// a second stream); both peers close after their bytes.
PeerLink LinkFor(FakeNetScope& f, const Malformed& row, uint32_t perRecv) {
    // Only the near end of each pair is kept. Setting `peerClosed` by hand makes a receive past
    // the fed bytes report the close, so a truncated row fails at once instead of waiting for its
    // time-out.
    PeerLink link;
    link.mainSocket = f.net.NewPair().first;
    f.net.Feed(link.mainSocket, row.main);
    f.net.End(link.mainSocket).peerClosed = true;
    f.net.End(link.mainSocket).maxPerRecv = perRecv;
    // Without a second stream `secondSocket` keeps its initial kNoSocket, and the readers treat
    // the link as unsplit.
    if (!row.second.empty()) {
        link.secondSocket = f.net.NewPair().first;
        f.net.Feed(link.secondSocket, row.second);
        f.net.End(link.secondSocket).peerClosed = true;
        f.net.End(link.secondSocket).maxPerRecv = perRecv;
    }
    return link;
}

TEST(GameIo, MalformedMessagesFailWhereTheyShouldAndNoReceiverAllocatesPastItsMaximum) {
    // Both readers get a fresh net for each row, because reading uses up the fed bytes.
    for (const Malformed& row : MalformedTable()) {
        // One byte per receive makes each header and each multi-byte field arrive in pieces; the
        // outcome must not depend on that.
        for (uint32_t perRecv : {0xFFFFFFFFu, 1u}) {
            SCOPED_TRACE(std::string(row.name) + (perRecv == 1 ? ", one byte per receive" : ""));
            {
                FakeNetScope f;
                const PeerLink link = LinkFor(f, row, perRecv);
                NetBytes payload;
                const bool received = ReceiveMessage(link, row.expected, &payload, row.maximum,
                                                     1000, nullptr);
                EXPECT_EQ(received, row.outcome != kReceiveFails) << "blocking reader";
                // Capacity is checked rather than size, since it also shows memory reserved for a
                // length that was refused later. A header that claims 2^32-1 bytes must be turned
                // down before the buffer grows.
                EXPECT_LE(payload.capacity(), size_t(row.maximum));
                if (received) { EXPECT_EQ(ParseAs(row.expected, payload), row.outcome == kReceived); }
            }
            {
                FakeNetScope f;
                const PeerLink link = LinkFor(f, row, perRecv);
                ReceiveState state;
                int r = 0;
                // 0 means that more bytes are needed. The limit of 1000 steps is far above what
                // the longest row takes at one byte per receive, and a reader that never finishes
                // leaves `r` at 0, which fails the check below.
                for (int step = 0; step < 1000 && r == 0; step++)
                    r = ReadMessageStep(state, link, row.expected, row.maximum);
                EXPECT_EQ(r, row.outcome == kReceiveFails ? -1 : 1) << "incremental reader";
                EXPECT_LE(state.payload.capacity(), size_t(row.maximum));
                if (r == 1) {
                    EXPECT_EQ(ParseAs(row.expected, state.payload), row.outcome == kReceived);
                }
            }
        }
    }
}

// Sends through the real sender and reads back through the real receiver, so the two must agree on
// how a frame is divided between the sockets.
TEST(GameIo, SplitFramesReadBack) {
    struct Case {
        const char* name;
        NetBytes payload;
    } cases[] = {
        {"12 bytes: on the second socket only", BuildFrame(9, 0xAABBCCDD, {}, {})},
        {"with chat", BuildFrame(9, 1, {}, {"hello"})},
        {"with a state image", BuildFrame(9, 2, NetBytes(3000, 5), {"x"})},
    };
    // The sender holds the far end of both pairs and the receiver the near end, as two machines
    // would.
    for (const Case& c : cases) {
        for (uint32_t perRecv : {0xFFFFFFFFu, 1u}) {
            FakeNetScope f;
            const auto main = f.net.NewPair();
            const auto second = f.net.NewPair();
            PeerLink sender;
            sender.mainSocket = main.second;
            sender.secondSocket = second.second;
            PeerLink receiver;
            receiver.mainSocket = main.first;
            receiver.secondSocket = second.first;
            f.net.End(main.first).maxPerRecv = perRecv;
            f.net.End(second.first).maxPerRecv = perRecv;
            ASSERT_TRUE(SendFramedMessage(sender, GameMessageType::Frame, c.payload, 100, nullptr));
            // A frame of 12 bytes has no state and no chat, so bytes 8 to 11 are a zero state
            // length. The sender leaves them out, and nothing at all may arrive on the main
            // socket.
            if (c.payload.size() == 12) { EXPECT_TRUE(f.net.End(main.first).in.empty()) << c.name; }
            NetBytes got;
            // Starts as a different value, so the check below proves that the receiver wrote the
            // type.
            GameMessageType type = GameMessageType::Any;
            ASSERT_TRUE(ReceiveMessage(receiver, GameMessageType::Frame, &got, kFramePayloadMax,
                                       100, nullptr, &type))
                << c.name;
            EXPECT_EQ(type, GameMessageType::Frame);
            EXPECT_EQ(got, c.payload) << c.name;
        }
    }
    // The bytes 8..11 of a 12-byte frame are zero whatever the buffer held.
    FakeNetScope f;
    // The main socket stays open and empty: a reader that wanted anything from it would report 0,
    // not a finished message.
    PeerLink link;
    link.mainSocket = f.net.NewPair().first;
    link.secondSocket = f.net.NewPair().first;
    f.net.Feed(link.secondSocket, Cat(Header(GameMessageType::Frame, 12), {1, 0, 0, 0, 2, 0, 0, 0}));
    ReceiveState state;
    // The old contents already have the right size, so a resize alone would leave 0xEE in bytes 8
    // to 11.
    state.payload.assign(12, 0xEE);
    ASSERT_EQ(ReadMessageStep(state, link, GameMessageType::Frame, kFramePayloadMax), 1);
    EXPECT_EQ(state.payload, (NetBytes{1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}));
}

// Calls the reader once before each byte arrives. It has to answer 0 each time and keep its
// progress in `state`, through the header as well as the payload.
TEST(GameIo, IncrementalReaderWaitsWithoutLosingBytes) {
    FakeNetScope f;
    const auto pair = f.net.NewPair();
    PeerLink link;
    link.mainSocket = pair.first;
    const NetBytes message = Framed(GameMessageType::Input, BuildInput(3, 0x55, "chat"));
    ReceiveState state;
    for (size_t i = 0; i < message.size(); i++) {
        EXPECT_EQ(ReadMessageStep(state, link, GameMessageType::Input, kInputPayloadMax), 0) << i;
        f.net.Feed(pair.first, NetBytes{message[i]});
    }
    ASSERT_EQ(ReadMessageStep(state, link, GameMessageType::Input, kInputPayloadMax), 1);
    EXPECT_EQ(state.payload, BuildInput(3, 0x55, "chat"));
    // Makes the state ready for the next message: the following step starts on a new header and
    // finds no bytes, rather than reporting the finished message again.
    state.Reset();
    EXPECT_EQ(ReadMessageStep(state, link, GameMessageType::Input, kInputPayloadMax), 0);
    // A close between two messages counts as a failure too, not as an endless wait.
    f.net.End(pair.first).peerClosed = true;
    EXPECT_EQ(ReadMessageStep(state, link, GameMessageType::Input, kInputPayloadMax), -1);
}

TEST(GameIo, ReceiveMessageAnyTypeReportsTheType) {
    FakeNetScope f;
    PeerLink link;
    link.mainSocket = f.net.NewPair().first;
    f.net.Feed(link.mainSocket, Framed(GameMessageType::SpectatorWait, {}));
    // Filled beforehand, so a message without payload has to clear the buffer and not merely leave
    // it alone.
    NetBytes payload{1, 2};
    GameMessageType type = GameMessageType::Any;
    ASSERT_TRUE(ReceiveMessage(link, GameMessageType::Any, &payload, kLobbyMessageMax, 100,
                               nullptr, &type));
    EXPECT_EQ(type, GameMessageType::SpectatorWait);
    EXPECT_TRUE(payload.empty());
}

// Each step makes at most one send of at most kSendStepChunk bytes and moves `offset` by what was
// accepted. It returns 0 while bytes remain, 1 when all are sent and -1 on failure; the 40000
// bytes take three steps.
TEST(GameIo, SendStep) {
    FakeNetScope f;
    const auto pair = f.net.NewPair();
    const NetBytes bytes(40000, 3);
    uint32_t offset = 0;
    EXPECT_EQ(SendStep(pair.first, bytes, &offset), 0);
    EXPECT_EQ(offset, kSendStepChunk);
    EXPECT_EQ(SendStep(pair.first, bytes, &offset), 0);
    EXPECT_EQ(SendStep(pair.first, bytes, &offset), 1);
    EXPECT_EQ(offset, 40000u);
    // With the offset already at the end the step reports success without touching the socket,
    // which is why the count of sends stays at 3.
    EXPECT_EQ(SendStep(pair.first, bytes, &offset), 1);
    EXPECT_EQ(f.net.sendCalls, 3);
    uint32_t none = 0;
    EXPECT_EQ(SendStep(pair.first, NetBytes(), &none), 1);
    // A send that would block is no failure: the offset stays put, so the same bytes are tried
    // again at the next step.
    f.net.End(pair.first).sendStalls = true;
    offset = 0;
    EXPECT_EQ(SendStep(pair.first, bytes, &offset), 0);
    EXPECT_EQ(offset, 0u);
    // The fake checks `sendFails` before `sendStalls`, so the failure shows although the stall is
    // still set.
    f.net.End(pair.first).sendFails = true;
    EXPECT_EQ(SendStep(pair.first, bytes, &offset), -1);
}

// A host side that echoes pings: the clock moves by the round trip of each.
struct PingPeer {
    FakeNetScope& f;
    PeerLink link;
    SocketHandle far;
    // Round trip in milliseconds of each ping in turn; pings beyond the last entry get no echo.
    std::vector<uint32_t> trips;
    // Answers with the next sequence number instead of the one sent.
    bool wrongEcho = false;

    // The hook stored in the net captures `this`, so the object must stay where it is and must
    // outlive the receives made on that net.
    explicit PingPeer(FakeNetScope& scope, std::vector<uint32_t> roundTrips)
        : f(scope), trips(std::move(roundTrips)) {
        const auto pair = f.net.NewPair();
        link.mainSocket = pair.first;
        far = pair.second;
        // Before the first recv of each echo, answer the ping just sent.
        f.net.onRecv = [this](int call) {
            // An echo takes two receives, one for the header and one for its single payload byte.
            // Even calls therefore begin an echo: call 0 answers ping 0, call 2 ping 1, call 4
            // ping 2.
            if (call % 2 != 0) return;
            const size_t k = size_t(call / 2);
            if (k >= trips.size()) return;
            // The clock moves before the echo is fed, so the measured time is exactly the trip of
            // this entry.
            f.clock.Advance(trips[k]);
            f.net.Feed(link.mainSocket,
                       Framed(GameMessageType::Ping, {uint8_t(wrongEcho ? k + 1 : k)}));
        };
    }
};

// The expected 20 is the middle one of 10, 20 and 50, whose mean would be above 26. At 3579545
// counts per second the fake turns 20 ms into 71590 counts, a little less than 20 ms, so a
// conversion that cut off the fraction would give 19. Frequency 0 makes the measurement use the
// millisecond ticks.
TEST(GameIo, MeasurePing) {
    struct Case {
        std::vector<uint32_t> trips;
        int samples;
        uint64_t frequency;
        int expected;
    } cases[] = {
        {{10, 50, 20}, 3, 0, 20},
        {{10, 50, 20}, 3, 3579545, 20},
        {{50, 10, 20}, 3, 1000, 20},
        {{33}, 1, 0, 33},
        {{0}, 1, 0, 0},
        {{5, 5, 5}, 3, 1000000, 5},
    };
    for (const Case& c : cases) {
        FakeNetScope f;
        f.clock.frequency = c.frequency;
        PingPeer peer(f, c.trips);
        EXPECT_EQ(MeasurePing(peer.link, nullptr, c.samples), c.expected);
        // Every ping carried its sequence number.
        NetBytes sent;
        // The expected stream is one framed ping for each sample, numbered from 0.
        for (int k = 0; k < c.samples; k++)
            sent = Cat(sent, Framed(GameMessageType::Ping, {uint8_t(k)}));
        EXPECT_EQ(f.net.Sent(peer.link.mainSocket), sent);
    }
    FakeNetScope f;
    PingPeer peer(f, {10, 10, 10});
    // An echo with another number must fail the measurement rather than be counted as a sample.
    peer.wrongEcho = true;
    EXPECT_EQ(MeasurePing(peer.link, nullptr, 3), -1);
    FakeNetScope g;
    PeerLink silent;
    silent.mainSocket = g.net.NewPair().first;
    // With no echo at all, a single ping uses up its whole time-out and no more.
    const uint32_t start = g.clock.now;
    EXPECT_EQ(MeasurePing(silent, nullptr, 1), -1);
    EXPECT_EQ(g.clock.now - start, kPingMs);
}

TEST(GameIo, ConnectToHostUsesTcpOrTheTunnel) {
    // A connector that counts its calls and returns a handle the fake net never made, so the
    // result shows which way was taken.
    struct Tunnels : TunnelConnector {
        int calls = 0;
        SocketHandle Connect(const NetAddress&, const StopRequest*) override {
            calls++;
            return 77;
        }
    } tunnels;
    FakeNetScope f;
    f.net.nextOpened.connectResult = 0;
    NetAddress host;
    EXPECT_NE(ConnectToHost(host, false, &tunnels, nullptr), kNoSocket);
    EXPECT_EQ(tunnels.calls, 0);
    EXPECT_EQ(ConnectToHost(host, true, &tunnels, nullptr), 77);
    EXPECT_EQ(tunnels.calls, 1);
    // When the tunnel is asked for but no connector is given, the call fails; it must not fall
    // back to TCP, and `opened` staying at 1 proves that.
    EXPECT_EQ(ConnectToHost(host, true, nullptr, nullptr), kNoSocket);
    EXPECT_EQ(f.net.opened, 1);
    // TCP gives up after 8000 ms.
    f.net.nextOpened.connectResult = kIoWouldBlock;
    // The connect stays pending and the socket never becomes writable, so only the deadline can
    // end the attempt.
    f.net.nextOpened.connectReady = false;
    const uint32_t start = f.clock.now;
    EXPECT_EQ(ConnectToHost(host, false, nullptr, nullptr), kNoSocket);
    EXPECT_EQ(f.clock.now - start, kHostConnectMs);
}

// The 32 bytes run from 0xA0 to 0xBF and are all different, so a token sent shifted, cut or
// reordered would not compare equal.
NetBytes Token() {
    NetBytes t(32);
    for (int i = 0; i < 32; i++) t[size_t(i)] = uint8_t(0xA0 + i);
    return t;
}

// A valid payload is the kind 2 alone, or the kind 0 or 1 followed by exactly 32 token bytes. Kind
// 2 succeeds and leaves the link as it is; the malformed ones must be refused before anything is
// opened, sent or received.
TEST(GameIo, OpenSecondChannelRefusesMalformedPayloadsWithoutConnecting) {
    struct Case {
        const char* name;
        NetBytes payload;
        bool ok;
    } cases[] = {
        {"kind 2 alone", {2}, true},
        {"kind 2 with a second byte", {2, 0}, false},
        {"kind 3", {3}, false},
        {"empty", {}, false},
        {"kind 1 with 31 token bytes", Cat({1}, NetBytes(31, 1)), false},
        {"kind 0 with 31 token bytes", Cat({0}, NetBytes(31, 1)), false},
        {"kind 1 with 33 token bytes", Cat({1}, NetBytes(33, 1)), false},
        {"kind 0 alone", {0}, false},
    };
    for (const Case& c : cases) {
        FakeNetScope f;
        PeerLink link;
        link.mainSocket = f.net.NewPair().first;
        const PeerLink before = link;
        int connects = 0;
        // The comma expression counts the call and then yields kNoSocket, so an unwanted connect
        // shows up in `connects`.
        EXPECT_EQ(OpenSecondChannel(link, c.payload, [&] { return connects++, kNoSocket; }, nullptr),
                  c.ok)
            << c.name;
        EXPECT_EQ(connects, 0) << c.name;
        EXPECT_EQ(link.mainSocket, before.mainSocket) << c.name;
        EXPECT_EQ(link.secondSocket, kNoSocket) << c.name;
        EXPECT_EQ(f.net.recvCalls + f.net.sendCalls, 0) << c.name;
    }
}

// The token goes out on the new connection, but the answer is read from the old main socket and
// has to repeat the kind. Until it does, the link must not change.
TEST(GameIo, OpenSecondChannelStoresTheSocketOnlyWhenTheMainSocketAnswersTheKind) {
    struct Case {
        const char* name;
        uint8_t kind;
        NetBytes answer;  // on the main socket
        bool ok;
    } cases[] = {
        {"kind 1 answered 1", 1, {1}, true},
        {"kind 1 answered 0", 1, {0}, false},
        {"kind 1 unanswered", 1, {}, false},
        {"kind 0 answered 0", 0, {0}, true},
        {"kind 0 answered 1", 0, {1}, false},
    };
    for (const Case& c : cases) {
        FakeNetScope f;
        const auto main = f.net.NewPair();
        const auto fresh = f.net.NewPair();
        PeerLink link;
        link.mainSocket = main.first;
        // The answer is fed in advance and simply waits in the socket until the greeting has been
        // sent.
        f.net.Feed(main.first, c.answer);
        const uint32_t start = f.clock.now;
        const bool ok = OpenSecondChannel(link, Cat({c.kind}, Token()),
                                          [&] { return fresh.first; }, nullptr);
        EXPECT_EQ(ok, c.ok) << c.name;
        // The greeting went to the new connection, whatever the answer.
        EXPECT_EQ(f.net.Sent(fresh.first), Cat(NetBytes(kSecondChannelMagic, kSecondChannelMagic + 8), Token()))
            << c.name;
        // Kind 1 keeps the main socket and adds the new one beside it, while kind 0 moves the link
        // over to the new one and closes the old. On failure the new connection is closed, so it
        // does not leak, and the link stays usable as it was.
        if (c.ok && c.kind == 1) {
            EXPECT_EQ(link.mainSocket, main.first);
            EXPECT_EQ(link.secondSocket, fresh.first);
        } else if (c.ok) {
            EXPECT_EQ(link.mainSocket, fresh.first);
            EXPECT_EQ(link.secondSocket, kNoSocket);
            EXPECT_TRUE(f.net.IsClosed(main.first)) << "the old connection is closed";
        } else {
            EXPECT_EQ(link.mainSocket, main.first) << c.name;
            EXPECT_EQ(link.secondSocket, kNoSocket) << c.name;
            EXPECT_TRUE(f.net.IsClosed(fresh.first)) << c.name;
        }
        // A missing answer is waited for during the full time-out; a wrong one has no such wait to
        // check.
        if (c.answer.empty()) { EXPECT_EQ(f.clock.now - start, kSecondChannelMs) << c.name; }
    }
    // A well-formed payload still fails when the connection itself cannot be made.
    FakeNetScope f;
    PeerLink link;
    link.mainSocket = f.net.NewPair().first;
    EXPECT_FALSE(OpenSecondChannel(link, Cat({1}, Token()), [] { return kNoSocket; }, nullptr));
}

// The link holds one second socket, so taking a new one has to close the one before it or its
// handle would be lost.
TEST(GameIo, OpenSecondChannelKind1ClosesAnEarlierSecondSocket) {
    FakeNetScope f;
    const auto main = f.net.NewPair();
    const SocketHandle earlier = f.net.NewEnd();
    const SocketHandle fresh = f.net.NewPair().first;
    PeerLink link;
    link.mainSocket = main.first;
    link.secondSocket = earlier;
    f.net.Feed(main.first, NetBytes{1});
    ASSERT_TRUE(OpenSecondChannel(link, Cat({1}, Token()), [&] { return fresh; }, nullptr));
    EXPECT_EQ(link.secondSocket, fresh);
    EXPECT_TRUE(f.net.IsClosed(earlier));
}

TEST(GameIo, ReplaceSocketAndClose) {
    FakeNetScope f;
    PeerLink link;
    link.mainSocket = f.net.NewEnd();
    link.secondSocket = f.net.NewEnd();
    // Values other than the defaults, so the checks after ReplaceSocket show that the settings of
    // the old connection do not carry over to the new one.
    link.secure = 1;
    link.reserved = 5;
    link.requestedLevel = 2;
    const SocketHandle next = f.net.NewEnd();
    link.ReplaceSocket(next);
    // The fake numbers its sockets from 0 in the order they are made, so 0 and 1 are the old main
    // and second sockets.
    EXPECT_EQ(f.net.closed, (std::vector<SocketHandle>{0, 1}));
    EXPECT_EQ(link.mainSocket, next);
    EXPECT_EQ(link.secure, 0);
    EXPECT_EQ(link.secondSocket, kNoSocket);
    EXPECT_EQ(link.reserved, 0);
    EXPECT_EQ(link.requestedLevel, -1);
    // Release hands the sockets to the returned link and empties this one, so that just one link
    // is left to close them.
    const PeerLink moved = link.Release();
    EXPECT_EQ(moved.mainSocket, next);
    EXPECT_EQ(link.mainSocket, kNoSocket);
    EXPECT_EQ(f.net.closed.size(), 2u) << "Release closes nothing";
    PeerLink again = moved;
    again.Close();
    // Close resets the handle to kNoSocket; the second call finds nothing to close, and the count
    // goes from 2 to 3 only once.
    again.Close();
    EXPECT_EQ(f.net.closed.size(), 3u);
    EXPECT_EQ(again.mainSocket, kNoSocket);
    EXPECT_EQ(again.requestedLevel, -1);
}

// Every blocking step, with its peer stalled, and a stop request raised at
// a moment inside a wait slice: the step must give up within 100 ms of it.
TEST(GameIo, StopRequestEndsEveryBlockingStepWithin100Ms) {
    // Each `run` sets up one stalled operation and returns whether it succeeded, which it must
    // not. Where a time-out is passed it is 45000 ms, so an early end can only come from the stop
    // request.
    struct Step {
        const char* name;
        std::function<bool(FakeNetScope&, const StopRequest*)> run;
    } steps[] = {
        {"wait for reading",
         [](FakeNetScope& f, const StopRequest* stop) {
             return WaitSocketReady(f.net.NewPair().first, false, f.clock.now, 45000, stop);
         }},
        {"wait for writing",
         [](FakeNetScope& f, const StopRequest* stop) {
             const SocketHandle s = f.net.NewPair().first;
             f.net.End(s).sendStalls = true;
             return WaitSocketReady(s, true, f.clock.now, 45000, stop);
         }},
        {"receive", [](FakeNetScope& f, const StopRequest* stop) {
             uint8_t b[4];
             const SocketHandle s = f.net.NewPair().first;
             return TransferAll(&s, b, 4, false, f.clock.now, 45000, stop);
         }},
        {"send", [](FakeNetScope& f, const StopRequest* stop) {
             const SocketHandle s = f.net.NewPair().first;
             f.net.End(s).sendStalls = true;
             return SendAll(s, reinterpret_cast<const uint8_t*>("abcd"), 4, f.clock.now, 45000, stop);
         }},
        {"text line", [](FakeNetScope& f, const StopRequest* stop) {
             const SocketHandle s = f.net.NewPair().first;
             // There is no line end, so the reader holds part of a line and waits for the rest.
             f.net.Feed(s, std::string("partial"));
             std::string line;
             return ReadTextLine(&s, &line, f.clock.now, stop);
         }},
        {"connect", [](FakeNetScope& f, const StopRequest* stop) {
             f.net.nextOpened.connectReady = false;
             return ConnectTcp(NetAddress(), 45000, stop) != kNoSocket;
         }},
        {"receive a message", [](FakeNetScope& f, const StopRequest* stop) {
             PeerLink link;
             link.mainSocket = f.net.NewPair().first;
             // The header promises 100 bytes and none follow, which puts the stall inside the
             // payload.
             f.net.Feed(link.mainSocket, Header(GameMessageType::Rom, 100));
             NetBytes payload;
             return ReceiveMessage(link, GameMessageType::Rom, &payload, kRomImageMax, 45000, stop);
         }},
        {"receive a split message", [](FakeNetScope& f, const StopRequest* stop) {
             PeerLink link;
             link.mainSocket = f.net.NewPair().first;
             link.secondSocket = f.net.NewPair().first;
             // The head on the second socket is complete, so the step gets past it and stalls on
             // the main socket, where the rest of the frame should come.
             f.net.Feed(link.secondSocket, Cat(Header(GameMessageType::Frame, 20), NetBytes(8, 0)));
             NetBytes payload;
             return ReceiveMessage(link, GameMessageType::Frame, &payload, kFramePayloadMax,
                                   45000, stop);
         }},
        {"send a message", [](FakeNetScope& f, const StopRequest* stop) {
             PeerLink link;
             link.mainSocket = f.net.NewPair().first;
             f.net.End(link.mainSocket).sendStalls = true;
             return SendFramedMessage(link, GameMessageType::State, NetBytes(10), 45000, stop);
         }},
        {"ping", [](FakeNetScope& f, const StopRequest* stop) {
             PeerLink link;
             link.mainSocket = f.net.NewPair().first;
             return MeasurePing(link, stop, 3) >= 0;
         }},
        {"second channel", [](FakeNetScope& f, const StopRequest* stop) {
             PeerLink link;
             link.mainSocket = f.net.NewPair().first;
             const SocketHandle fresh = f.net.NewPair().first;
             return OpenSecondChannel(link, Cat({1}, Token()), [&] { return fresh; }, stop);
         }},
    };
    for (const Step& step : steps) {
        // 0 and 1 fall into the first wait; 250 and 1234 fall into the middle of later ones, after
        // the step has already gone round its loop.
        for (uint32_t raiseAfter : {0u, 1u, 250u, 1234u}) {
            FakeNetScope f;
            StopRequest stop{0};
            const uint32_t raiseAt = f.clock.now + raiseAfter;
            bool raised = false;
            // The hook runs after the clock has moved by the whole wait, so the request shows at
            // the end of the slice it falls into. With slices of 100 ms, a request due at 250 is
            // seen at 300, 50 ms late. One more wait would end at 400, 150 ms late, and fail the
            // check.
            f.net.onIdleWait = [&] {
                // The signed difference keeps the comparison right even if the tick count wraps.
                if (!raised && int32_t(f.clock.now - raiseAt) >= 0) {
                    raised = true;
                    stop = 1;
                }
            };
            EXPECT_FALSE(step.run(f, &stop)) << step.name;
            // Guards against a step that fails for some other reason before it has waited at all.
            EXPECT_TRUE(raised) << step.name;
            EXPECT_LE(f.clock.now - raiseAt, 100u) << step.name << " raised after " << raiseAfter;
            // No single wait may be longer than a slice, because a request raised during a wait is
            // not noticed until that wait ends.
            EXPECT_LE(f.net.longestWait, 100u) << step.name;
        }
    }
}

}  // namespace

namespace {

// Each time-out of the protocol, on a peer that stalls: the whole message
// is given up exactly when its time-out has passed.
TEST(GameIo, EveryProtocolTimeOutEndsAStalledMessage) {
    // `ms` repeats each time-out as a plain number, so changing a constant fails here even if the
    // code that uses it stays consistent. Rows that name both directions are run as a receive.
    struct Case {
        const char* step;
        uint32_t timeout;
        uint32_t ms;
        bool send;
    } cases[] = {
        {"HELLO send", kHelloSendMs, 8000, true},
        {"HELLO receive", kHelloReceiveMs, 1500, false},
        {"refusal send", kRefusalSendMs, 1500, true},
        {"ROM-hash query and reply", kHashQueryMs, 8000, false},
        {"joiner's replies", kJoinerReplyMs, 8000, true},
        {"lobby message", kLobbyMessageMs, 1800000, false},
        {"PING send and echo", kPingMs, 1800, false},
        {"DELAY INFO send and reply", kDelayInfoMs, 1800, false},
        {"SPECTATOR WAIT send", kSpectatorWaitSendMs, 1500, true},
        {"WELCOME send", kWelcomeSendMs, 8000, true},
        {"ROM send", kRomSendMs, 45000, true},
        {"BATTERY send", kBatterySendMs, 8000, true},
        {"STATE send", kStateSendMs, 45000, true},
        {"ROM, BATTERY, STATE receive", kTransferReceiveMs, 45000, false},
        {"CHANNEL send", kChannelSendMs, 8000, true},
        {"INPUT send and receive", kInputMs, 4000, false},
        {"FRAME send", kFrameSendMs, 4000, true},
        {"FRAME send with a state", kFrameWithStateSendMs, 45000, true},
        {"FRAME receive", kFrameReceiveMs, 45000, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.timeout, c.ms) << c.step;
        FakeNetScope f;
        f.clock.now = 0xFFFFFF00u;  // every deadline crosses the wrap of the tick count
        PeerLink link;
        link.mainSocket = f.net.NewPair().first;
        const uint32_t start = f.clock.now;
        if (c.send) {
            f.net.End(link.mainSocket).sendStalls = true;
            // All rows send or receive the same ROM message, as only the time-out passed in
            // matters here.
            EXPECT_FALSE(SendFramedMessage(link, GameMessageType::Rom, NetBytes(10), c.timeout,
                                           nullptr));
        } else {
            // The header arrives and the payload does not, so the time-out has to cover the
            // message as a whole. The length of 10 equals the maximum passed below and is still
            // allowed, so the failure comes from the waiting alone.
            f.net.Feed(link.mainSocket, Header(GameMessageType::Rom, 10));
            NetBytes payload;
            EXPECT_FALSE(ReceiveMessage(link, GameMessageType::Rom, &payload, 10, c.timeout,
                                        nullptr));
        }
        // Unsigned subtraction gives the true elapsed time across the wrap: from 0xFFFFFF00 to
        // 1244 it is 1500.
        EXPECT_EQ(uint32_t(f.clock.now - start), c.ms) << c.step;
    }
}

}  // namespace
