// The socket layer over real loopback connections, natively and under wine:
// every message type travels whole, a reader that gets one byte per receive
// or a peer that closes half-way, the directory routines, the second
// channel, and one check that a stop request ends a wait in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "netplay/game_io.h"
#include "netplay/game_link.h"
#include "netplay/transport.h"
#include "tests/netplay/forwarding_layer.h"

namespace {

// A listening socket on loopback with a port of the system's choice, so tests don't collide on a
// fixed number. It lives as long as the object; accepted sockets belong to the caller.
class Listener {
 public:
    Listener() {
        socket_ = Sockets().OpenTcp();
        EXPECT_NE(socket_, kNoSocket);
        EXPECT_TRUE(Sockets().BindListen(socket_, LoopbackIpv4(), 0, 3));
        address_.ipv4 = LoopbackIpv4();
        // Port 0 was requested, so the real number is known only after the bind.
        address_.port = Sockets().LocalPort(socket_);
        EXPECT_NE(address_.port, 0);
    }
    ~Listener() { Sockets().Close(socket_); }
    const NetAddress& address() const { return address_; }
    std::string text() const { return "127.0.0.1:" + std::to_string(address_.port); }
    // Blocks until a connection arrives.
    SocketHandle Accept() {
        // The listening socket itself blocks, while the accepted one is made non-blocking for the
        // timed transfers of the tests.
        const SocketHandle s = Sockets().Accept(socket_);
        if (s != kNoSocket) { EXPECT_TRUE(SetNonBlockingNoDelay(s)); }
        return s;
    }

 private:
    SocketHandle socket_ = kNoSocket;
    NetAddress address_;
};

// Both ends of one TCP connection in one process: near is the connecting side, far the accepted
// one.
struct Connection {
    PeerLink near, far;
    Connection() {
        Listener listener;
        // One thread can do both steps, since the system completes the connection in the
        // listener's queue before Accept is called. The listener closes when the constructor ends;
        // the connection stays open.
        near.mainSocket = ConnectTcp(listener.address(), 8000, nullptr);
        far.mainSocket = listener.Accept();
    }
    // PeerClosingHalfWayFailsTheReceive has already closed near by then, so Close runs twice on it
    // there.
    ~Connection() {
        near.Close();
        far.Close();
    }
};

// Delivers at most one byte per receive from the system's sockets.
class OneBytePerReceive final : public qxtest::ForwardingLayer {
 public:
    // Constructing the object is enough to route receives through it; the tests make it before the
    // connection it is to affect.
    OneBytePerReceive() : ForwardingLayer(SystemSocketLayer()) {}
    int receives = 0;

    int Recv(SocketHandle s, uint8_t* d, uint32_t n) override {
        // Counts every call, including those that bring no data.
        receives++;
        // A request for zero bytes stays zero; anything larger becomes one.
        return real_.Recv(s, d, n < 1 ? n : 1);
    }
};

// A message with the largest payload size its receiver accepts; an empty payload may have a
// maximum of 0.
struct Sample {
    GameMessageType type;
    NetBytes payload;
    uint32_t maximum;
};

// The list is built from first to last, so the lambda near its end can set w.index to 4 without
// changing the earlier Welcome, which was built with 1.
std::vector<Sample> EveryMessage() {
    const uint8_t digest[32] = {1, 2, 3};
    WelcomeMessage w;
    w.index = 1;
    w.players = 2;
    w.names[0] = "Host";
    w.names[1] = "Guest";
    DelayInfoMessage info;
    info.index = 1;
    NetBytes rom(1 << 20);
    // The product alone repeats every 256 bytes; the second term shifts it by one every 512, so a
    // lost or swapped block shows. Byte 0 is 0, byte 512 is 3584 + 1, which is 1 in a byte.
    for (size_t i = 0; i < rom.size(); i++) rom[i] = uint8_t(i * 7 + (i >> 9));
    return {
        {GameMessageType::Hello, BuildHello(HelloFlags::HashQuery, digest, "Guest"), kHelloMax},
        {GameMessageType::Result, BuildWelcome(w, false), kLobbyMessageMax},
        {GameMessageType::Result, BuildRefusal(JoinRefusal::GameFull), kLobbyMessageMax},
        {GameMessageType::Rom, rom, kRomImageMax},
        {GameMessageType::Rom, {}, 0},
        {GameMessageType::Battery, NetBytes(8192, 0x5A), kBatteryImageMax},
        {GameMessageType::State, NetBytes(70000, 0xC3), kStateImageMax},
        {GameMessageType::Input, BuildInput(12, 0x81, "hi"), kInputPayloadMax},
        {GameMessageType::Frame, BuildFrame(12, 0x8100, NetBytes(1000, 9), {"Host: hi"}), kFramePayloadMax},
        {GameMessageType::Ping, {2}, 1},
        {GameMessageType::DelayInfo, BuildDelayInfo(info), kLobbyMessageMax},
        {GameMessageType::DelayInfo, BuildDelayReply(-1), 1},
        {GameMessageType::RomHashQuery, NetBytes(digest, digest + 32), kLobbyMessageMax},
        {GameMessageType::RomHashReply, {1}, 1},
        {GameMessageType::SpectatorWait, {}, kLobbyMessageMax},
        {GameMessageType::WelcomeRunning, [&] { w.index = 4; return BuildWelcome(w, true); }(),
         kLobbyMessageMax},
        {GameMessageType::Channel, BuildChannel(2, nullptr), kLobbyMessageMax},
    };
}

// Runs on its own thread, because a 1 MiB image can fill the socket buffers and the send then
// needs a reader at the same time. After the first failure nothing more is sent.
void SendAllMessages(const PeerLink& link, const std::vector<Sample>& messages, bool* ok) {
    *ok = true;
    for (const Sample& m : messages)
        *ok = *ok && SendFramedMessage(link, m.type, m.payload, 20000, nullptr);
}

TEST(Loopback, EveryMessageTypeTravelsWhole) {
    for (bool oneByte : {false, true}) {
        SCOPED_TRACE(oneByte ? "one byte per receive" : "whole receives");
        std::unique_ptr<OneBytePerReceive> chopper;
        // Declared before the connection, so it is also destroyed after it and no receive outlives
        // the layer.
        if (oneByte) chopper.reset(new OneBytePerReceive);
        Connection c;
        ASSERT_NE(c.near.mainSocket, kNoSocket);
        ASSERT_NE(c.far.mainSocket, kNoSocket);
        std::vector<Sample> messages = EveryMessage();
        if (oneByte) {
            // Large images would take a receive per byte; the small ones show it.
            std::vector<Sample> small;
            // The limit drops the 1 MiB ROM and the 70000-byte state but keeps the 8192-byte
            // battery image.
            for (const Sample& m : messages)
                if (m.payload.size() <= 10000) small.push_back(m);
            messages.swap(small);
        }
        bool sent = false;
        // A thread copies its arguments unless they are wrapped in cref. The originals must
        // outlive the join below, and sent is read only after it.
        std::thread sender(SendAllMessages, std::cref(c.near), std::cref(messages), &sent);
        for (const Sample& m : messages) {
            NetBytes payload;
            // Messages are expected in sending order. A failure is only recorded, since leaving
            // the test here would destroy a running thread.
            EXPECT_TRUE(ReceiveMessage(c.far, m.type, &payload, m.maximum, 20000, nullptr))
                << int(m.type);
            EXPECT_EQ(payload, m.payload) << int(m.type);
        }
        sender.join();
        EXPECT_TRUE(sent);
        // The battery image alone takes 8192 receives, and its header adds more, so this shows
        // that the one-byte layer was really in use.
        if (oneByte) { EXPECT_GT(chopper->receives, 8192); }
    }
}

TEST(Loopback, IncrementalReaderOverOneBytePerReceive) {
    OneBytePerReceive chopper;
    Connection c;
    const NetBytes payload = BuildFrame(3, 0x01020304, NetBytes(100, 1), {"a", "b"});
    ASSERT_TRUE(SendFramedMessage(c.near, GameMessageType::Frame, payload, 2000, nullptr));
    // The state carries the partly read message from one step to the next, so it must be the same
    // object throughout. A step returns 0 while bytes are missing and 1 when the message is whole.
    ReceiveState state;
    int r = 0;
    // Taken once before the loop, so the 5000 ms limit counts for the whole message and not for
    // each byte.
    const uint32_t start = NetTick();
    while ((r = ReadMessageStep(state, c.far, GameMessageType::Frame, kFramePayloadMax)) == 0) {
        ASSERT_TRUE(WaitSocketReady(c.far.mainSocket, false, start, 5000, nullptr));
    }
    ASSERT_EQ(r, 1);
    EXPECT_EQ(state.payload, payload);
}

TEST(Loopback, PeerClosingHalfWayFailsTheReceive) {
    Connection c;
    NetBytes message{uint8_t(GameMessageType::Frame)};
    AppendU32LE(message, 100);
    // One type byte and four length bytes leave 50 payload bytes of the 100 announced.
    message.resize(55, 0);
    ASSERT_TRUE(SendAll(c.near.mainSocket, message.data(), uint32_t(message.size()), NetTick(),
                        2000, nullptr));
    // The bytes already sent still arrive; the reader then meets the end of the stream with 50
    // bytes missing.
    c.near.Close();
    NetBytes payload;
    EXPECT_FALSE(ReceiveMessage(c.far, GameMessageType::Frame, &payload, kFramePayloadMax, 20000,
                                nullptr));
}

TEST(Loopback, ResolveAndRefusedConnect) {
    NetAddress a;
    ASSERT_TRUE(ResolveHostPort("127.0.0.1:5", 10000, &a));
    EXPECT_EQ(a.ipv4, LoopbackIpv4());
    EXPECT_EQ(a.port, 5);
    NetAddress closed;
    {
        // Borrowing a port and closing it again gives an address where nothing listens, so the
        // connect is refused.
        Listener gone;
        closed = gone.address();
    }
    EXPECT_EQ(ConnectTcp(closed, 8000, nullptr), kNoSocket);
}

TEST(Loopback, ConnectDirectoryWithTlsConnectsAndStillFails) {
    Listener directory;
    for (bool tls : {false, true}) {
        SocketHandle s = kNoSocket;
        // With TLS the call reports failure but still hands back a connected socket, so the caller
        // has to close it in both cases.
        EXPECT_EQ(ConnectDirectory(&s, directory.text(), tls, nullptr), !tls);
        ASSERT_NE(s, kNoSocket) << "the connection is made either way";
        const SocketHandle accepted = directory.Accept();
        EXPECT_NE(accepted, kNoSocket);
        Sockets().Close(accepted);
        Sockets().Close(s);
    }
}

// The result is the text before the first LF, with a CR kept. A connection that closes before an
// LF gives an empty result, even if some text arrived.
TEST(Loopback, DirectoryRequest) {
    struct Case {
        const char* name;
        std::string reply;
        std::string result;
    } cases[] = {
        {"answer", "OK\n", "OK"},
        {"CR LF", "OK\r\n", "OK\r"},
        {"closed before the LF", "OK", ""},
        {"closed at once", "", ""},
    };
    for (const Case& c : cases) {
        Listener directory;
        SocketHandle s = kNoSocket;
        ASSERT_TRUE(ConnectDirectory(&s, directory.text(), false, nullptr));
        const SocketHandle server = directory.Accept();
        // The request blocks until its answer comes, so the server side needs a thread. It reads
        // the whole command before it replies.
        std::thread answer([&] {
            uint8_t command[5];
            const bool got = TransferAll(&server, command, 5, false, NetTick(), 5000, nullptr);
            EXPECT_TRUE(got);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(command), 5), "PING\n");
            SendAll(server, reinterpret_cast<const uint8_t*>(c.reply.data()),
                    uint32_t(c.reply.size()), NetTick(), 5000, nullptr);
            // For the replies without an LF, this close is what ends the request.
            Sockets().Close(server);
        });
        EXPECT_EQ(DirectoryRequest(&s, "PING\n"), c.result) << c.name;
        // The thread uses this round's variables by reference and must end before they do.
        answer.join();
        Sockets().Close(s);
    }
}

// The greeting travels on the new connection, but the host's answer comes back on the main one.
// Only an answer of 1 keeps the second socket.
TEST(Loopback, SecondChannelGreetingAndAnswer) {
    for (uint8_t answer : {uint8_t(1), uint8_t(0)}) {
        Connection main;
        Listener host;
        NetBytes token(32);
        for (int i = 0; i < 32; i++) token[size_t(i)] = uint8_t(i * 3);
        NetBytes greeting;
        std::thread hostSide([&] {
            const SocketHandle s = host.Accept();
            // Eight magic bytes and the 32-byte token.
            greeting.resize(40);
            EXPECT_TRUE(TransferAll(&s, greeting.data(), 40, false, NetTick(), 5000, nullptr));
            SendAll(main.far.mainSocket, &answer, 1, NetTick(), 5000, nullptr);
            Sockets().Close(s);
        });
        // The first byte of the payload is not part of the greeting; only the token after it is
        // repeated there.
        NetBytes payload{1};
        payload.insert(payload.end(), token.begin(), token.end());
        const bool ok = OpenSecondChannel(
            main.near, payload, [&] { return ConnectTcp(host.address(), 8000, nullptr); }, nullptr);
        // After the join the greeting is complete and can be compared without a race.
        hostSide.join();
        NetBytes expected(kSecondChannelMagic, kSecondChannelMagic + 8);
        expected.insert(expected.end(), token.begin(), token.end());
        EXPECT_EQ(greeting, expected);
        EXPECT_EQ(ok, answer == 1);
        EXPECT_EQ(main.near.secondSocket != kNoSocket, answer == 1);
    }
}

TEST(Loopback, StopRequestEndsAWaitInRealTime) {
    Connection c;
    StopRequest stop{0};
    // Nothing is ever sent on this connection, so only the stop request, raised after 50 ms, can
    // end the receive this early.
    std::thread raiser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop = 1;
    });
    const auto begin = std::chrono::steady_clock::now();
    NetBytes payload;
    EXPECT_FALSE(ReceiveMessage(c.far, GameMessageType::Frame, &payload, kFramePayloadMax,
                                kFrameReceiveMs, &stop));
    // Measured before the join, so the raiser's own end doesn't count. With 100 ms slices about
    // 150 ms are expected.
    const auto took = std::chrono::steady_clock::now() - begin;
    raiser.join();
    // The slices are 100 ms; a generous bound for a loaded machine.
    EXPECT_LT(took, std::chrono::milliseconds(3000));
}

}  // namespace
