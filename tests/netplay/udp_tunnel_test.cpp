// The UDP tunnel's datagram codec and state machine on a fake clock and fake
// sockets: streams are driven pass by pass with the tick and a recording
// datagram sender, so every time-out and window edge is exact.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "netplay/game_link.h"
#include "netplay/udp_tunnel.h"
#include "tests/netplay/fake_net.h"

namespace {

using qxtest::FakeNetScope;

// The bytes are a copy, so a recorded datagram stays valid after the tunnel reuses or frees the
// buffer it sent from.
struct Sent {
    NetAddress to;
    std::vector<uint8_t> bytes;
};

// Tests clear `sent` before a step to count only what that step sends. The list keeps sending
// order, so `back()` is the latest datagram.
class Recorder final : public DatagramSender {
 public:
    std::vector<Sent> sent;
    void SendDatagram(const NetAddress& to, const uint8_t* data, uint32_t size) override {
        sent.push_back({to, std::vector<uint8_t>(data, data + size)});
    }
    // The tunnel datagrams of one type, in order.
    std::vector<TunnelDatagram> OfType(TunnelType type) const {
        // Each recording goes back through the parser, and whatever it refuses is skipped. A probe
        // reply is therefore invisible to OfType and Count, and tests that care about one look at
        // `sent` itself.
        std::vector<TunnelDatagram> out;
        for (const Sent& s : sent) {
            TunnelDatagram d;
            if (ParseTunnelDatagram(s.bytes.data(), s.bytes.size(), &d) && d.type == type)
                out.push_back(d);
        }
        return out;
    }
    size_t Count(TunnelType type) const { return OfType(type).size(); }
};

NetAddress Peer(uint16_t port) {
    NetAddress a;
    // The address is held in network order on a little-endian machine: the lowest byte 0x0A is the
    // first octet, 10. All test peers share it, so only the port tells them apart.
    a.ipv4 = 0x0100000A;  // 10.0.0.1
    a.port = port;
    return a;
}

std::vector<uint8_t> Datagram(TunnelType type, const uint8_t id[8], uint32_t sequence,
                              const std::vector<uint8_t>& payload = {}) {
    // The buffer starts at the largest datagram size and shrinks to the length the builder
    // returns. With three payload bytes that is 17 + 3 = 20.
    std::vector<uint8_t> out(kTunnelDatagramMax);
    out.resize(BuildTunnelDatagram(type, id, sequence, payload.data(), uint32_t(payload.size()),
                                   out.data()));
    return out;
}

const uint8_t kId[8] = {1, 2, 3, 4, 5, 6, 7, 8};

// A host tunnel on fake sockets with no worker: the test is the worker.
struct HostFixture {
    // Declared before `tunnel`, so it is constructed first and destroyed last: the tunnel opens
    // and tears down its sockets while the fake net is still there.
    FakeNetScope fake;
    UdpTunnel tunnel;
    SocketHandle listener = kNoSocket;
    Recorder out;
    HostFixture() { listener = tunnel.OpenHost(10000); }
    uint32_t Now() { return fake.clock.now; }
    // Hands a datagram to the tunnel at the current fake tick, as the worker would after reading
    // it. Any answer lands in `out`.
    void Receive(const std::vector<uint8_t>& d, const NetAddress& from = Peer(5000)) {
        tunnel.OnDatagram(d.data(), d.size(), from, Now(), out);
    }
    // Opens one stream from `from` and returns it.
    TunnelSession& Open(const NetAddress& from = Peer(5000), const uint8_t* id = kId) {
        // The OPEN has to create a stream. If it is refused or repeats a known one, `back()` is
        // some other stream, or there is none, so tests of those cases call Receive instead. The
        // returned reference is good only until the tunnel drops the stream.
        Receive(Datagram(TunnelType::Open, id, 0), from);
        return *tunnel.Streams().back();
    }
    // The program's end of a stream (what the hosting side accepts).
    SocketHandle ProgramEnd(const TunnelSession& s) {
        // The stream holds one end of a local connection, and the fake net records the other end
        // as its peer. Bytes the tunnel delivers show up in that peer's `in`.
        return SocketHandle(fake.net.End(s.localSocket).peer);
    }
    // Runs one pass for the oldest stream only and returns false when that stream has to end.
    // Tests that check a stream's removal go through ServiceStreams, which also takes it off the
    // list.
    bool Service() {
        TunnelSession& s = *tunnel.Streams().front();
        return tunnel.ServiceSession(s, Now(), out);
    }
};

TEST(TunnelDatagram, ParsesOnlyWellFormedDatagrams) {
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
    };
    // The header is 17 bytes: 4 of magic, 1 of type, 8 of id and 4 of sequence. The resize then
    // appends `payload` filler bytes, so make(3, 1150) is 1167 bytes long.
    auto make = [](uint8_t type, size_t payload) {
        std::vector<uint8_t> d = {'Q', 'X', 'U', '1', type, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 1, 2};
        d.resize(17 + payload, 0xAB);
        return d;
    };
    // DATA needs 1 to 1150 payload bytes and every other type needs none. The rows sit on both
    // sides of each limit, and types 0 and 7 lie just outside the valid range of 1 to 6.
    std::vector<Row> rows = {
        {"open", make(1, 0), true},
        {"accept", make(2, 0), true},
        {"data 1", make(3, 1), true},
        {"data 1150", make(3, 1150), true},
        {"ack", make(4, 0), true},
        {"close", make(5, 0), true},
        {"keepalive", make(6, 0), true},
        {"16 bytes", make(1, 0), false},
        {"data 1151 (1168 bytes)", make(3, 1151), false},
        {"data without payload", make(3, 0), false},
        {"open with payload", make(1, 1), false},
        {"ack with payload", make(4, 1), false},
        {"type 0", make(0, 0), false},
        {"type 7", make(7, 0), false},
    };
    // Index 7 is the "16 bytes" row, which loses one byte of its 17-byte header here. A row
    // inserted above it shifts the index, and this line must follow.
    rows[7].bytes.pop_back();
    Row magic{"magic", make(1, 0), false};
    magic.bytes[3] = '2';
    rows.push_back(magic);
    for (const Row& row : rows) {
        TunnelDatagram d;
        EXPECT_EQ(ParseTunnelDatagram(row.bytes.data(), row.bytes.size(), &d), row.ok) << row.name;
        // The fields are checked only after a successful parse, since nothing here settles what
        // `d` holds when the parser refuses.
        if (row.ok) {
            EXPECT_EQ(d.sequence, 258u) << row.name;  // 00 00 01 02 big-endian
            EXPECT_EQ(d.payloadSize, row.bytes.size() - 17) << row.name;
            EXPECT_EQ(d.id[7], 8) << row.name;
        }
    }
}

TEST(TunnelDatagram, BuildsTheHeaderWithABigEndianSequence) {
    const std::vector<uint8_t> payload = {9, 8, 7};
    // Four different sequence bytes make any swapped order show up in the comparison; a value such
    // as 0 would hide it.
    const std::vector<uint8_t> d = Datagram(TunnelType::Data, kId, 0x01020304, payload);
    const std::vector<uint8_t> expected = {'Q', 'X', 'U', '1', 3, 1, 2, 3, 4, 5, 6, 7, 8,
                                           1,   2,   3,   4,   9, 8, 7};
    EXPECT_EQ(d, expected);
}

TEST(TunnelRetransmit, IntervalsGrowAndAreCapped) {
    struct Row {
        uint32_t rtt;
        std::vector<uint32_t> timeouts;  // after 1, 2, 3, 4, 5 transmissions
    };
    // The first time-out is twice the round trip but at least 40 ms, so 10, 19 and 20 give the
    // same row and 21 is the first to differ. It doubles up to the fourth transmission and then
    // stays: 42, 84, 168, 336, 336. No time-out exceeds 500, so 100 gives 200, 400 and then 500
    // instead of 800. The largest possible round trip must reach that cap too and not wrap round
    // to a small number.
    const Row rows[] = {
        {100, {200, 400, 500, 500, 500}},
        {10, {40, 80, 160, 320, 320}},
        {19, {40, 80, 160, 320, 320}},
        {20, {40, 80, 160, 320, 320}},
        {21, {42, 84, 168, 336, 336}},
        {0xFFFFFFFFu, {500, 500, 500, 500, 500}},
    };
    for (const Row& row : rows)
        for (uint32_t n = 1; n <= 5; n++)
            EXPECT_EQ(RetransmitTimeout(row.rtt, n), row.timeouts[n - 1]) << row.rtt << " " << n;
}

// A lost ACCEPT: the client repeats OPEN every 150 ms; the host answers each
// with ACCEPT and keeps one stream.
TEST(UdpTunnelStateMachine, LostAcceptIsRepeatedWithoutASecondStream) {
    FakeNetScope fake;
    UdpTunnel host, client;
    ASSERT_NE(host.OpenHost(10000), kNoSocket);
    SocketHandle programEnd;
    NetAddress hostAddress;
    hostAddress.ipv4 = LoopbackIpv4();
    hostAddress.port = 10000;
    ASSERT_TRUE(client.OpenClient(hostAddress, &programEnd));
    Recorder fromClient, fromHost;
    const uint32_t t0 = fake.clock.now;
    std::vector<uint32_t> openTimes;
    // The clock moves one millisecond per pass, so each recorded time is the exact tick at which
    // an OPEN left, not the next multiple of a coarser step.
    for (uint32_t t = 0; t <= 450; t++) {
        fake.clock.now = t0 + t;
        const size_t before = fromClient.sent.size();
        client.ServiceStreams(fake.clock.now, fromClient);
        // Only the datagrams added by this pass are passed on. The host sees them all coming from
        // one address, port 20000, which together with the repeated id makes them the same stream.
        for (size_t i = before; i < fromClient.sent.size(); i++) {
            openTimes.push_back(t);
            NetAddress from;
            from.ipv4 = LoopbackIpv4();
            from.port = 20000;
            host.OnDatagram(fromClient.sent[i].bytes.data(), fromClient.sent[i].bytes.size(), from,
                            fake.clock.now, fromHost);
        }
    }
    // Every ACCEPT was lost.
    EXPECT_EQ(openTimes, (std::vector<uint32_t>{0, 150, 300, 450}));
    EXPECT_EQ(fromClient.Count(TunnelType::Open), 4u);
    EXPECT_EQ(fromHost.Count(TunnelType::Accept), 4u);
    EXPECT_EQ(host.Streams().size(), 1u);
    EXPECT_FALSE(client.Connected());
    // The next one arrives.
    const Sent accept = fromHost.sent.back();
    NetAddress from;
    from.ipv4 = LoopbackIpv4();
    from.port = 10000;
    // `accept` is a copy because `fromHost` is also the sender here: a datagram recorded during
    // the call could move the vector that held the original. The source must be port 10000, the
    // address the client opened to.
    client.OnDatagram(accept.bytes.data(), accept.bytes.size(), from, fake.clock.now, fromHost);
    EXPECT_TRUE(client.Connected());
    EXPECT_TRUE(client.Streams().front()->established);
    // The id the client chose is echoed.
    EXPECT_EQ(std::memcmp(fromHost.OfType(TunnelType::Accept)[0].id, client.Streams().front()->id, 8),
              0);
}

TEST(UdpTunnelStateMachine, AcceptFromAnotherAddressOrIdIsIgnored) {
    FakeNetScope fake;
    UdpTunnel client;
    SocketHandle programEnd;
    ASSERT_TRUE(client.OpenClient(Peer(10000), &programEnd));
    Recorder out;
    uint8_t otherId[8];
    std::memcpy(otherId, client.Streams().front()->id, 8);
    // One flipped bit is enough to make it a different stream, which shows that the whole id
    // counts and not only its presence.
    otherId[0] ^= 1;
    auto accept = Datagram(TunnelType::Accept, otherId, 0);
    client.OnDatagram(accept.data(), accept.size(), Peer(10000), fake.clock.now, out);
    EXPECT_FALSE(client.Connected());
    // Now the id is right and only the port is wrong. The same bytes are sent again below from
    // port 10000 and accepted, so the address alone decides.
    accept = Datagram(TunnelType::Accept, client.Streams().front()->id, 0);
    client.OnDatagram(accept.data(), accept.size(), Peer(10001), fake.clock.now, out);
    EXPECT_FALSE(client.Connected());
    client.OnDatagram(accept.data(), accept.size(), Peer(10000), fake.clock.now, out);
    EXPECT_TRUE(client.Connected());
    EXPECT_TRUE(out.sent.empty());
}

TEST(UdpTunnelStateMachine, ReceiveWindowTakes47AheadAndDropsFortyEight) {
    HostFixture h;
    TunnelSession& s = h.Open();
    // Drops the ACCEPT that Open caused, leaving only what the DATA below brings out.
    h.out.sent.clear();
    h.Receive(Datagram(TunnelType::Data, kId, 47, {0x47}));
    h.Receive(Datagram(TunnelType::Data, kId, 48, {0x48}));
    // With nothing delivered yet the window covers sequences 0 to 47. 47 is buffered and
    // acknowledged; 48 is dropped without an ACK, because an ACK would make the sender forget a
    // segment that was not kept.
    EXPECT_EQ(s.received.size(), 1u);
    EXPECT_EQ(s.received.count(47), 1u);
    const auto acks = h.out.OfType(TunnelType::Ack);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].sequence, 47u);
    // A duplicate does not overwrite the buffered payload.
    h.Receive(Datagram(TunnelType::Data, kId, 47, {0xEE}));
    EXPECT_EQ(s.received.at(47), std::vector<uint8_t>{0x47});
    // The duplicate is still acknowledged, as its arrival may mean that the first ACK was lost.
    EXPECT_EQ(h.out.Count(TunnelType::Ack), 2u);
}

TEST(UdpTunnelStateMachine, DuplicateAfterDeliveryIsAcknowledgedNotDeliveredAgain) {
    HostFixture h;
    TunnelSession& s = h.Open();
    const SocketHandle program = h.ProgramEnd(s);
    // Sequence 1 arrives first and has to wait in `received`. Once 0 is there, a single pass
    // writes both in order, and nextExpected becomes 2.
    h.Receive(Datagram(TunnelType::Data, kId, 1, {'b'}));
    h.Receive(Datagram(TunnelType::Data, kId, 0, {'a'}));
    ASSERT_TRUE(h.Service());
    EXPECT_EQ(std::string(h.fake.net.End(program).in.begin(), h.fake.net.End(program).in.end()), "ab");
    EXPECT_EQ(s.nextExpected, 2u);
    h.out.sent.clear();
    // Sequence 0 now lies behind nextExpected. It must be acknowledged, or a sender whose ACK was
    // lost would repeat it until its 8-second limit, but it must not be buffered or written again.
    h.Receive(Datagram(TunnelType::Data, kId, 0, {'a'}));
    ASSERT_TRUE(h.Service());
    EXPECT_EQ(std::string(h.fake.net.End(program).in.begin(), h.fake.net.End(program).in.end()), "ab");
    const auto acks = h.out.OfType(TunnelType::Ack);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].sequence, 0u);
    EXPECT_TRUE(s.received.empty());
}

TEST(UdpTunnelStateMachine, PartialAndBlockedWritesDeliverEveryByteOnce) {
    HostFixture h;
    TunnelSession& s = h.Open();
    const SocketHandle program = h.ProgramEnd(s);
    h.Receive(Datagram(TunnelType::Data, kId, 0, {'a', 'b', 'c', 'd', 'e'}));
    h.Receive(Datagram(TunnelType::Data, kId, 1, {'f', 'g'}));
    // The local socket takes two bytes per write, so the first pass delivers "ab" and stops.
    // deliveredOffset remembers how much of the current segment is out, and the next write starts
    // at "c".
    h.fake.net.End(s.localSocket).maxPerSend = 2;
    ASSERT_TRUE(h.Service());
    EXPECT_EQ(s.deliveredOffset, 2u);
    // A stalled socket is no error: the pass succeeds and the offset stays where it was, so
    // nothing is lost or repeated.
    h.fake.net.End(s.localSocket).sendStalls = true;
    ASSERT_TRUE(h.Service());
    EXPECT_EQ(s.deliveredOffset, 2u);
    h.fake.net.End(s.localSocket).sendStalls = false;
    // Three writes are left: "cd", "e" and "fg". Five passes are more than enough, and the spare
    // ones show that an idle pass delivers nothing twice.
    for (int i = 0; i < 5; i++) ASSERT_TRUE(h.Service());
    EXPECT_EQ(std::string(h.fake.net.End(program).in.begin(), h.fake.net.End(program).in.end()),
              "abcdefg");
    EXPECT_EQ(s.nextExpected, 2u);
    // A write error ends the stream.
    h.Receive(Datagram(TunnelType::Data, kId, 2, {'h'}));
    h.fake.net.End(s.localSocket).sendFails = true;
    EXPECT_FALSE(h.Service());
}

TEST(UdpTunnelStateMachine, RoundTripIsSampledOnlyFromSegmentsSentOnce) {
    HostFixture h;
    TunnelSession& s = h.Open();
    // Feed stands for the program writing to its end; the next pass reads the bytes and sends them
    // as a DATA segment.
    h.fake.net.Feed(s.localSocket, std::string("first"));
    const uint32_t t0 = h.Now();
    ASSERT_TRUE(h.Service());
    ASSERT_EQ(s.sendWindow.size(), 1u);
    // The segment went out once and its ACK comes 60 ms later, a clear sample. The estimate keeps
    // seven eighths of its starting 100 and takes one eighth of the sample: (700 + 60) / 8 = 95.
    h.fake.clock.now = t0 + 60;
    h.Receive(Datagram(TunnelType::Ack, kId, 0));
    EXPECT_TRUE(s.sendWindow.empty());
    EXPECT_EQ(s.rtt, (7 * 100u + 60u) / 8);  // 95
    const uint32_t rtt = s.rtt;
    // A segment sent twice: its ACK removes it and leaves the estimate.
    h.fake.net.Feed(s.localSocket, std::string("second"));
    const uint32_t t1 = h.Now();
    ASSERT_TRUE(h.Service());
    // With an estimate of 95 the first time-out is 190 ms, and exactly at that tick the second
    // transmission goes out.
    h.fake.clock.now = t1 + RetransmitTimeout(rtt, 1);
    ASSERT_TRUE(h.Service());
    EXPECT_EQ(s.sendWindow.at(1).transmissions, 2u);
    h.fake.clock.now += 30;
    // This ACK could answer either transmission, which would mean 220 ms or 30 ms. As the two
    // can't be told apart, the estimate must stay at 95.
    h.Receive(Datagram(TunnelType::Ack, kId, 1));
    EXPECT_TRUE(s.sendWindow.empty());
    EXPECT_EQ(s.rtt, rtt);
    // An ACK for a number never sent changes nothing.
    h.Receive(Datagram(TunnelType::Ack, kId, 7));
    EXPECT_EQ(s.rtt, rtt);
}

// When DATA goes out for one unacknowledged segment, millisecond by millisecond.
std::vector<uint32_t> DataTimes(uint32_t rtt, uint32_t until) {
    HostFixture h;
    TunnelSession& s = h.Open();
    // Sets the estimate directly. No ACK arrives during the run, so no sample can change it and
    // the intervals depend on this value alone.
    s.rtt = rtt;
    h.fake.net.Feed(s.localSocket, std::string("x"));
    const uint32_t t0 = h.Now();
    std::vector<uint32_t> times;
    for (uint32_t t = 0; t <= until; t++) {
        h.fake.clock.now = t0 + t;
        s.lastReceived = h.Now();  // keepalives from the peer
        // Clearing before every pass makes Count tell whether this very tick sent DATA. Keepalives
        // in between are not counted.
        h.out.sent.clear();
        EXPECT_TRUE(h.Service());
        if (h.out.Count(TunnelType::Data)) times.push_back(t);
    }
    return times;
}

// The lists hold send times, which are running sums of the intervals: for 100 ms, 0, then 200, 200
// + 400 = 600, 600 + 500 = 1100 and so on.
TEST(UdpTunnelStateMachine, RetransmissionIntervalsFollowTheRoundTrip) {
    // RTT 100: 200, 400, then 500 (capped).
    EXPECT_EQ(DataTimes(100, 2100), (std::vector<uint32_t>{0, 200, 600, 1100, 1600, 2100}));
    // RTT 10: 40, 80, 160, 320, 320.
    EXPECT_EQ(DataTimes(10, 1000), (std::vector<uint32_t>{0, 40, 120, 280, 600, 920}));
}

TEST(UdpTunnelStateMachine, SegmentUnacknowledgedFor8SecondsEndsTheStream) {
    HostFixture h;
    TunnelSession& s = h.Open();
    h.fake.net.Feed(s.localSocket, std::string("x"));
    const uint32_t t0 = h.Now();
    ASSERT_TRUE(h.Service());
    // The limit runs from the first transmission and is not restarted by repeats: at 7999 ms the
    // stream still lives, and at 8000 it ends.
    h.fake.clock.now = t0 + 7999;
    s.lastReceived = h.Now();
    EXPECT_TRUE(h.Service());
    h.fake.clock.now = t0 + 8000;
    // The handle is taken beforehand because ServiceStreams removes the stream, after which `s`
    // must not be used.
    const SocketHandle local = s.localSocket;
    h.tunnel.ServiceStreams(h.Now(), h.out);
    EXPECT_TRUE(h.tunnel.Streams().empty());
    EXPECT_TRUE(h.fake.net.IsClosed(local));
}

TEST(UdpTunnelStateMachine, ThirtySecondsOfSilenceEndTheStreamDespiteKeepalives) {
    HostFixture h;
    h.Open();
    const uint32_t t0 = h.Now();
    // The tunnel sends a keepalive on each of these 29 passes, at 1000 to 29000 ms, and hears
    // nothing. Its own sending must not count as a sign of life from the peer.
    for (uint32_t t = 1000; t < 30000; t += 1000) {
        h.fake.clock.now = t0 + t;
        h.tunnel.ServiceStreams(h.Now(), h.out);
        ASSERT_EQ(h.tunnel.Streams().size(), 1u) << t;
    }
    EXPECT_EQ(h.out.Count(TunnelType::Keepalive), 29u);
    h.fake.clock.now = t0 + 29999;
    h.tunnel.ServiceStreams(h.Now(), h.out);
    EXPECT_EQ(h.tunnel.Streams().size(), 1u);
    h.fake.clock.now = t0 + 30000;
    h.tunnel.ServiceStreams(h.Now(), h.out);
    EXPECT_TRUE(h.tunnel.Streams().empty());
    // Any datagram of the stream from its peer restarts the count.
    h.Open();
    const uint32_t t1 = h.Now();
    // A keepalive received at 20000 moves the end to 50000, so the stream outlives the original
    // limit of 30000 by 20 seconds.
    h.fake.clock.now = t1 + 20000;
    h.Receive(Datagram(TunnelType::Keepalive, kId, 0));
    h.fake.clock.now = t1 + 49999;
    h.tunnel.ServiceStreams(h.Now(), h.out);
    EXPECT_EQ(h.tunnel.Streams().size(), 1u);
    h.fake.clock.now = t1 + 50000;
    h.tunnel.ServiceStreams(h.Now(), h.out);
    EXPECT_TRUE(h.tunnel.Streams().empty());
}

TEST(UdpTunnelStateMachine, KeepaliveAfterASecondWithoutSending) {
    HostFixture h;
    TunnelSession& s = h.Open();
    const uint32_t t0 = h.Now();
    // A new stream's last send lies 1000 ms back: the first pass sends one.
    ASSERT_TRUE(h.Service());
    EXPECT_EQ(h.out.Count(TunnelType::Keepalive), 1u);
    // One millisecond short of a second since the last send, so nothing is due yet; the pass at
    // exactly 1000 sends the next keepalive.
    h.fake.clock.now = t0 + 999;
    ASSERT_TRUE(h.Service());
    EXPECT_EQ(h.out.Count(TunnelType::Keepalive), 1u);
    h.fake.clock.now = t0 + 1000;
    ASSERT_TRUE(h.Service());
    EXPECT_EQ(h.out.Count(TunnelType::Keepalive), 2u);
    EXPECT_EQ(s.lastSent, t0 + 1000);
}

TEST(UdpTunnelStateMachine, TwentyFifthOpenIsIgnored) {
    HostFixture h;
    // All 24 OPENs carry the same id and differ only in port. They still make 24 streams, because
    // a stream is known by its peer's address and id together.
    for (uint16_t i = 0; i < 24; i++) h.Open(Peer(uint16_t(6000 + i)));
    ASSERT_EQ(h.tunnel.Streams().size(), 24u);
    h.out.sent.clear();
    // At the limit a new peer gets no stream and no answer at all, not even a refusal.
    h.Receive(Datagram(TunnelType::Open, kId, 0), Peer(7000));
    EXPECT_EQ(h.tunnel.Streams().size(), 24u);
    EXPECT_TRUE(h.out.sent.empty());
    // A known stream is still answered.
    h.Receive(Datagram(TunnelType::Open, kId, 0), Peer(6003));
    EXPECT_EQ(h.out.Count(TunnelType::Accept), 1u);
    // The same peer with another id is another stream.
    uint8_t other[8] = {9};
    // Passes a later time to ServiceStreams without moving the clock. All 24 streams exceed the
    // silence limit at once, which makes room for the two opened next.
    h.tunnel.ServiceStreams(h.Now() + kTunnelSilenceMs, h.out);
    ASSERT_TRUE(h.tunnel.Streams().empty());
    h.Open(Peer(7000), other);
    h.Open(Peer(7000), kId);
    EXPECT_EQ(h.tunnel.Streams().size(), 2u);
}

TEST(UdpTunnelStateMachine, DataBeforeAcceptAndUnknownStreamsAreIgnored) {
    FakeNetScope fake;
    UdpTunnel client;
    SocketHandle programEnd;
    ASSERT_TRUE(client.OpenClient(Peer(10000), &programEnd));
    Recorder out;
    // Points into the stream itself, so it is valid only while the client keeps that stream. None
    // of the datagrams below may end it.
    const uint8_t* id = client.Streams().front()->id;
    // Until ACCEPT comes the stream is not established, so even datagrams with the right id and
    // address are neither buffered nor acknowledged.
    for (TunnelType type : {TunnelType::Data, TunnelType::Ack}) {
        auto d = Datagram(type, id, 0, type == TunnelType::Data ? std::vector<uint8_t>{1}
                                                                   : std::vector<uint8_t>{});
        client.OnDatagram(d.data(), d.size(), Peer(10000), fake.clock.now, out);
    }
    EXPECT_TRUE(client.Streams().front()->received.empty());
    EXPECT_TRUE(out.sent.empty());
    // A client answers no OPEN, not even one of its own stream.
    auto own = Datagram(TunnelType::Open, id, 0);
    client.OnDatagram(own.data(), own.size(), Peer(10000), fake.clock.now, out);
    EXPECT_TRUE(out.sent.empty());
    // A client never creates streams, a host only on OPEN.
    auto open = Datagram(TunnelType::Open, kId, 0);
    client.OnDatagram(open.data(), open.size(), Peer(9), fake.clock.now, out);
    EXPECT_EQ(client.Streams().size(), 1u);
    // Brings its own fake net on top of the outer one. Locals are destroyed in reverse order, so
    // this one ends before the client and the scope the client was made in.
    HostFixture h;
    // None of these may create a stream or draw a reply. The missing ACK matters most for DATA,
    // since it would tell the sender that its bytes had arrived.
    for (TunnelType type : {TunnelType::Accept, TunnelType::Ack, TunnelType::Close,
                            TunnelType::Keepalive})
        h.Receive(Datagram(type, kId, 0));
    h.Receive(Datagram(TunnelType::Data, kId, 0, {1}));
    EXPECT_TRUE(h.tunnel.Streams().empty());
    EXPECT_TRUE(h.out.sent.empty());
}

TEST(UdpTunnelStateMachine, ProbeIsAnsweredOnlyForAnExactMatch) {
    HostFixture h;
    std::string probeText = "QXPROBE\t" + std::string(32, 'a') + "\n";
    const NetBytes probe(probeText.begin(), probeText.end());
    const std::string proofText = "QXPROOF\t" + std::string(32, 'a') + "\n";
    const NetBytes proof(proofText.begin(), proofText.end());
    // The probe is 8 bytes of label with its tab, 32 characters and a newline: 41 in all, the only
    // length that can match.
    ASSERT_EQ(probe.size(), 41u);
    // Nothing installed: no answer.
    h.Receive(probe);
    EXPECT_TRUE(h.out.sent.empty());
    h.tunnel.SetProbeReply(probe, proof);
    // Port 77 belongs to no stream: the answer goes to whoever sent the probe and needs no OPEN
    // first.
    h.Receive(probe, Peer(77));
    ASSERT_EQ(h.out.sent.size(), 1u);
    EXPECT_EQ(h.out.sent[0].bytes, proof);
    EXPECT_EQ(h.out.sent[0].to.port, 77);
    h.out.sent.clear();
    // Starts behind the 8-byte label and changes one byte at a time. Flipping 0x20 turns 'a' into
    // 'A' and the newline into '*', so a comparison that ignores case or the last byte would fail
    // here.
    for (size_t i = 8; i < probe.size(); i++) {
        NetBytes wrong = probe;
        wrong[i] ^= 0x20;
        h.Receive(wrong);
    }
    // One byte too many and one too few must both go unanswered, so a match on the first bytes
    // alone is not enough.
    NetBytes longer = probe;
    longer.push_back('\n');
    h.Receive(longer);
    h.Receive(NetBytes(probe.begin(), probe.end() - 1));
    EXPECT_TRUE(h.out.sent.empty());
    EXPECT_TRUE(h.tunnel.Streams().empty());
    // An installed probe that is not 41 bytes matches nothing.
    h.tunnel.SetProbeReply(NetBytes(probe.begin(), probe.end() - 1), proof);
    h.Receive(probe);
    // Empty texts switch it off.
    h.tunnel.SetProbeReply({}, {});
    h.Receive(probe);
    // Covers both preceding probes, the one after the short text and the one after the empty
    // texts, as `sent` was not cleared between them.
    EXPECT_TRUE(h.out.sent.empty());
    // A client tunnel never answers.
    FakeNetScope fake;
    UdpTunnel client;
    SocketHandle programEnd;
    ASSERT_TRUE(client.OpenClient(Peer(1), &programEnd));
    client.SetProbeReply(probe, proof);
    Recorder out;
    client.OnDatagram(probe.data(), probe.size(), Peer(1), fake.clock.now, out);
    EXPECT_TRUE(out.sent.empty());
}

TEST(UdpTunnelStateMachine, ClosesThreeTimesAfterTheLastAck) {
    FakeNetScope fake;
    UdpTunnel client;
    SocketHandle programEnd;
    ASSERT_TRUE(client.OpenClient(Peer(10000), &programEnd));
    Recorder out;
    // Valid until the pass that sends the CLOSEs, which also removes the stream; nothing below
    // that pass touches `s`.
    TunnelSession& s = *client.Streams().front();
    auto accept = Datagram(TunnelType::Accept, s.id, 0);
    client.OnDatagram(accept.data(), accept.size(), Peer(10000), fake.clock.now, out);
    const std::string last = "last bytes";
    ASSERT_EQ(fake.net.Send(programEnd, reinterpret_cast<const uint8_t*>(last.data()),
                            uint32_t(last.size())),
              int(last.size()));
    // The program closes right after writing. The next pass has to read both the bytes and the end
    // of the stream, and must send the bytes before it may close.
    fake.net.Close(programEnd);
    client.ServiceStreams(fake.clock.now, out);
    ASSERT_EQ(client.Streams().size(), 1u);
    EXPECT_TRUE(s.localClosed);
    EXPECT_EQ(out.Count(TunnelType::Data), 1u);
    EXPECT_EQ(out.Count(TunnelType::Close), 0u);
    // Ten milliseconds is less than any retransmission time-out, so this pass has no reason to
    // send the DATA again. It shows that CLOSE waits for the ACK and not for a later pass.
    fake.clock.Advance(10);
    client.ServiceStreams(fake.clock.now, out);
    EXPECT_EQ(out.Count(TunnelType::Close), 0u);
    auto ack = Datagram(TunnelType::Ack, s.id, 0);
    client.OnDatagram(ack.data(), ack.size(), Peer(10000), fake.clock.now, out);
    out.sent.clear();
    client.ServiceStreams(fake.clock.now, out);
    EXPECT_EQ(out.Count(TunnelType::Close), 3u);
    // The three CLOSEs are all that this pass sends. The stream is gone afterwards, so nothing
    // could repeat a lost one later; the copies make up for that.
    EXPECT_EQ(out.sent.size(), 3u);
    EXPECT_TRUE(client.Streams().empty());
    // The client worker ends with its stream.
    EXPECT_FALSE(client.ShouldRun());
}

TEST(UdpTunnelStateMachine, PeerCloseEndsTheStreamOnceEverythingIsDelivered) {
    HostFixture h;
    TunnelSession& s = h.Open();
    const SocketHandle program = h.ProgramEnd(s);
    h.Receive(Datagram(TunnelType::Data, kId, 0, {'z'}));
    h.Receive(Datagram(TunnelType::Close, kId, 0));
    // The CLOSE is already in but the byte can't be written yet. Ending the stream now would lose
    // it, so the stream must survive this pass.
    h.fake.net.End(s.localSocket).sendStalls = true;
    h.tunnel.ServiceStreams(h.Now(), h.out);
    ASSERT_EQ(h.tunnel.Streams().size(), 1u);
    h.fake.net.End(h.tunnel.Streams().front()->localSocket).sendStalls = false;
    h.tunnel.ServiceStreams(h.Now(), h.out);
    EXPECT_TRUE(h.tunnel.Streams().empty());
    EXPECT_EQ(h.fake.net.End(program).in.size(), 1u);
    // Once the byte is out, the tunnel closes its local end, and that is how the program learns
    // that the peer has gone.
    EXPECT_TRUE(h.fake.net.End(program).peerClosed);
}

TEST(UdpTunnelStateMachine, SendWindowHoldsAtMost48Segments) {
    HostFixture h;
    TunnelSession& s = h.Open();
    // Each read gives at most 10 bytes, so the 1000 bytes would make 100 segments, well over the
    // window of 48. The rest stays in the socket until there is room.
    h.fake.net.End(s.localSocket).maxPerRecv = 10;
    h.fake.net.Feed(s.localSocket, std::vector<uint8_t>(1000, 7));
    ASSERT_TRUE(h.Service());
    EXPECT_EQ(s.sendWindow.size(), 48u);
    EXPECT_EQ(h.out.Count(TunnelType::Data), 48u);
    // The oldest acknowledged lets one more in; a later ACK alone does not.
    h.Receive(Datagram(TunnelType::Ack, kId, 5));
    ASSERT_TRUE(h.Service());
    // The window is measured from the oldest unacknowledged segment, not by the number held. With
    // 5 acknowledged, 0 is still open and 48 would lie 48 ahead, out of the receiver's range, so
    // nothing new goes out.
    EXPECT_EQ(s.sendWindow.size(), 47u);
    h.Receive(Datagram(TunnelType::Ack, kId, 0));
    ASSERT_TRUE(h.Service());
    // With 0 acknowledged the oldest is 1, which admits sequence 48. That leaves 46 segments plus
    // the new one, and nextSend moves to 49.
    EXPECT_EQ(s.sendWindow.size(), 47u);
    EXPECT_EQ(s.nextSend, 49u);
}

TEST(UdpTunnelStateMachine, FailedLoopbackConnectCreatesNoStreamAndSendsNothing) {
    {
        HostFixture h;  // the hosting side closed its listener
        // With the listener closed the tunnel can't connect to the hosting side, so it must not
        // send an ACCEPT for a stream that leads nowhere.
        h.fake.net.Close(h.listener);
        h.Receive(Datagram(TunnelType::Open, kId, 0));
        EXPECT_TRUE(h.tunnel.Streams().empty());
        EXPECT_TRUE(h.out.sent.empty());
    }
    {
        HostFixture h;  // the hosting side stopped accepting: connects never complete
        h.fake.net.End(h.listener).backlogFull = true;
        // Within one pass (one tick) only the first OPEN waits for a connect.
        const uint32_t t0 = h.Now();
        // Every call gets the same tick `t0` although the fake clock moves during the wait; equal
        // ticks are what mark the OPENs as one pass. Without that limit, three peers would hold up
        // all other streams for three waits.
        for (int i = 0; i < 3; i++)
            h.tunnel.OnDatagram(Datagram(TunnelType::Open, kId, 0).data(), kTunnelHeaderSize,
                                Peer(uint16_t(5000 + i)), t0, h.out);
        EXPECT_TRUE(h.tunnel.Streams().empty());
        EXPECT_TRUE(h.out.sent.empty());
        // One full wait took place but not a second: the total is at least one connect time-out
        // and less than two.
        EXPECT_GE(h.Now() - t0, kLoopbackConnectMs);
        EXPECT_LT(h.Now() - t0, 2 * kLoopbackConnectMs);
        // The next pass tries again.
        const uint32_t t1 = h.Now();
        h.Receive(Datagram(TunnelType::Open, kId, 0));
        EXPECT_GE(h.Now() - t1, kLoopbackConnectMs);
        EXPECT_TRUE(h.tunnel.Streams().empty());
        // Once it takes connections again, the next OPEN gets its stream.
        h.fake.net.End(h.listener).backlogFull = false;
        // The earlier failures leave nothing behind that blocks this peer: the same address and id
        // now get a stream and an ACCEPT.
        h.Receive(Datagram(TunnelType::Open, kId, 0));
        EXPECT_EQ(h.tunnel.Streams().size(), 1u);
        EXPECT_EQ(h.out.Count(TunnelType::Accept), 1u);
    }
}

TEST(UdpTunnelWorker, PassReadsAtMost128DatagramsAndWaitsOnReadyStreams) {
    HostFixture h;
    h.Open(Peer(1));
    h.Open(Peer(2));
    h.Open(Peer(3));
    // Window full on the second stream, the program's end gone on the third.
    TunnelSession& full = *h.tunnel.Streams()[1];
    // Fills the window by hand with sequences 0 to 47. `queued` is set to now so that none of them
    // looks too old and ends the stream.
    for (uint32_t i = 0; i < kTunnelWindow; i++) full.sendWindow[i].queued = h.Now();
    full.nextSend = kTunnelWindow;
    h.tunnel.Streams()[2]->localClosed = true;
    const SocketHandle udp = h.tunnel.UdpSocket();
    // Three bytes are too short to parse, so these datagrams create and change nothing, yet each
    // one read still counts towards the 128 of a pass.
    for (int i = 0; i < 130; i++)
        h.fake.net.End(udp).datagrams.emplace_back(Peer(9), std::vector<uint8_t>{1, 2, 3});
    h.tunnel.RunPass();
    EXPECT_EQ(h.tunnel.LastWaitCount(), 2u);  // the UDP socket and the first stream
    // 130 queued less the 128 read leaves 2 for the next pass. The limit keeps a flood of
    // datagrams from starving the streams.
    EXPECT_EQ(h.fake.net.End(udp).datagrams.size(), 2u);
}

TEST(UdpTunnelWorker, StartSetsNonBlockingAndTheReceiveBuffer) {
    FakeNetScope fake;
    UdpTunnel host;
    ASSERT_NE(host.OpenHost(0), kNoSocket);
    const SocketHandle udp = host.UdpSocket();
    // Opening alone leaves the socket blocking, so the non-blocking mode seen at the end must come
    // from starting the worker.
    EXPECT_FALSE(fake.net.End(udp).nonBlocking);
    // The worker owns the fake sockets until Close has joined it.
    ASSERT_TRUE(host.StartThread());
    host.Close();
    EXPECT_TRUE(fake.net.End(udp).nonBlocking);
    EXPECT_EQ(fake.net.End(udp).receiveBuffer, kTunnelReceiveBuffer);
    EXPECT_TRUE(fake.net.IsClosed(udp));
}

NetAddress Loopback(uint16_t port) {
    NetAddress a;
    a.ipv4 = LoopbackIpv4();
    a.port = port;
    return a;
}

// A clock for tests where a worker thread reads the time: it only moves when
// the connecting side sleeps.
class SleepClock final : public NetClockSource {
 public:
    // Atomic because the tunnel's worker thread reads the time while the connecting thread
    // advances it.
    std::atomic<uint32_t> now{5000};
    // Runs on the sleeping thread after the clock has moved, and may be empty. Whatever it
    // captures must live until it is replaced.
    std::function<void(uint32_t)> onSleep;
    uint32_t TickMs() override { return now.load(); }
    bool CounterFrequency(uint64_t* perSecond) override { return false; }
    uint64_t Counter() override { return 0; }
    void SleepMs(uint32_t ms) override {
        now += ms;
        if (onSleep) onSleep(now.load());
    }
};

// Installs a clock for one scope and puts the previous one back on every way out, including an
// ASSERT that returns early. The clock must be declared before the scope so that it outlives it.
class ClockScope {
 public:
    explicit ClockScope(NetClockSource* clock) { old_ = SetNetClock(clock); }
    ~ClockScope() { SetNetClock(old_); }

 private:
    NetClockSource* old_;
};

// Real sockets, fake time: a host that never answers.
TEST(UdpTunnelConnect, NoAnswerFailsAfter8SecondsOrSoonAfterAStop) {
    SleepClock clock;
    ClockScope scope(&clock);
    // A bound socket that nobody reads: OPENs have a real port to go to, but no answer ever comes.
    const SocketHandle silent = Sockets().OpenUdp();
    ASSERT_NE(silent, kNoSocket);
    ASSERT_TRUE(Sockets().BindUdp(silent, LoopbackIpv4(), 0));
    NetAddress host;
    host.ipv4 = LoopbackIpv4();
    host.port = Sockets().LocalPort(silent);
    {
        ClientTunnels tunnels;
        const uint32_t t0 = clock.now;
        EXPECT_EQ(ConnectToHost(host, true, &tunnels, nullptr), kNoSocket);
        // The wait ends at the first poll at or after the time limit, so the result may come
        // slightly late but never early. The second bound allows fewer than two extra polls.
        EXPECT_GE(clock.now - t0, kTunnelConnectMs);
        EXPECT_LT(clock.now - t0, kTunnelConnectMs + 2 * kTunnelConnectPollMs);
        // A failed attempt must not leave its tunnel behind in the list.
        EXPECT_EQ(tunnels.Count(), 0u);
    }
    {
        ClientTunnels tunnels;
        StopRequest stop{0};
        const uint32_t t0 = clock.now;
        // The stop is set from inside the connecting side's own sleep, so it comes at a known fake
        // time without a second thread.
        clock.onSleep = [&](uint32_t now) {
            if (now - t0 >= 1000) stop.store(1);
        };
        EXPECT_EQ(ConnectToHost(host, true, &tunnels, &stop), kNoSocket);
        // The stop is noticed within one poll of being set, long before the connect limit.
        EXPECT_LE(clock.now - t0, 1000 + kTunnelConnectPollMs);
        // The callback refers to `t0` and `stop`, which end with this block, while the clock goes
        // on being used below.
        clock.onSleep = nullptr;
    }
    // A host whose hosting side closed its listener creates no stream and
    // sends no ACCEPT: the joiner gives up as with no host at all.
    {
        UdpTunnel closedHost;
        const SocketHandle listener = closedHost.Listen(0);
        ASSERT_NE(listener, kNoSocket);
        // Only the hosting side's listener goes away; the UDP socket and its worker keep running,
        // so the OPENs are received and simply lead to no stream.
        Sockets().Close(listener);
        ClientTunnels tunnels;
        const uint32_t t0 = clock.now;
        EXPECT_EQ(ConnectToHost(Loopback(closedHost.Port()), true, &tunnels, nullptr), kNoSocket);
        EXPECT_GE(clock.now - t0, kTunnelConnectMs);
        closedHost.Close();
    }
    // Without a connector a UDP link cannot be made.
    EXPECT_EQ(ConnectToHost(host, true, nullptr, nullptr), kNoSocket);
    Sockets().Close(silent);
}

}  // namespace
