// The lossy UDP proxy on fake sockets and a fake clock: forwarding and the
// way back per client, loss, duplicates, delay, reordering, and the same
// decisions from the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/netplay/fake_net.h"
#include "tools/lossy_proxy.h"

namespace {

using qxtest::FakeNetScope;

// A host, a proxy and two clients on one fake network. The fake is declared first, so it is built
// before the proxy and destroyed after it.
struct ProxyRig {
    FakeNetScope fake;
    LossyProxy proxy;
    SocketHandle host = kNoSocket;
    SocketHandle clients[2] = {kNoSocket, kNoSocket};
    NetAddress proxyAddress;

    explicit ProxyRig(const LossyProxyOptions& options) {
        host = fake.net.OpenUdp();
        fake.net.BindUdp(host, 0, 10000);
        NetAddress hostAddress;
        hostAddress.ipv4 = LoopbackIpv4();
        hostAddress.port = 10000;
        EXPECT_TRUE(proxy.Open(LoopbackIpv4(), 20000, hostAddress, options));
        proxyAddress.ipv4 = LoopbackIpv4();
        // The port is read back from the proxy, so the tests send to the port it really listens
        // on.
        proxyAddress.port = proxy.Port();
        for (SocketHandle& c : clients) {
            c = fake.net.OpenUdp();
            // Port 0 lets the fake network choose, so the clients get ports of their own.
            fake.net.BindUdp(c, 0, 0);
        }
    }
    void Send(SocketHandle from, uint8_t value, const NetAddress& to) {
        fake.net.SendTo(from, &value, 1, to);
    }
    // The first byte of every datagram waiting at `s`, and where it came from.
    std::vector<uint8_t> Drain(SocketHandle s, std::vector<uint16_t>* ports = nullptr) {
        std::vector<uint8_t> got;
        uint8_t buffer[16];
        NetAddress from;
        // Reads until nothing is waiting, so a second call returns only what arrived since. The
        // ports are appended in step with the bytes: ports[i] belongs to got[i].
        while (fake.net.RecvFrom(s, buffer, sizeof buffer, &from) > 0) {
            got.push_back(buffer[0]);
            if (ports) ports->push_back(from.port);
        }
        return got;
    }
};

// The values 0, 1, 2 and so on in sending order. They are bytes, so they stay distinct only up to
// a count of 256.
std::vector<uint8_t> Sequence(int count) {
    std::vector<uint8_t> v;
    for (int i = 0; i < count; i++) v.push_back(uint8_t(i));
    return v;
}

TEST(LossyProxy, ParsesRates) {
    struct Row {
        const char* text;
        bool ok;
        uint32_t perMille;
    };
    // A plain number is a fraction and a number with % a percentage, so "0.1" and "10%" both give
    // 100 per mille, and "1" means everything, not one percent. Anything above the whole, negative
    // or with trailing characters is refused.
    const Row rows[] = {{"0.1", true, 100}, {"10%", true, 100}, {"5%", true, 50}, {"0", true, 0},
                        {"1", true, 1000},  {"100%", true, 1000}, {"1.5", false, 0},
                        {"101%", false, 0}, {"", false, 0},      {"%", false, 0},
                        {"-0.1", false, 0}, {"0.1x", false, 0},  {"nan", false, 0}};
    for (const Row& row : rows) {
        // The odd start value shows whether a successful parse really wrote its result, even for
        // "0". After a refused text the value is not checked.
        uint32_t v = 12345;
        EXPECT_EQ(ParseRate(row.text, &v), row.ok) << row.text;
        if (row.ok) EXPECT_EQ(v, row.perMille) << row.text;
    }
}

TEST(LossyProxy, ForwardsBothWaysPerClient) {
    ProxyRig rig(LossyProxyOptions{});
    // The clients take turns, 0 1 0 1 0, so datagrams 0 and 2 share a client and must share an
    // upstream port, while datagram 1 must come from another.
    for (int i = 0; i < 5; i++) rig.Send(rig.clients[i % 2], uint8_t(i), rig.proxyAddress);
    rig.proxy.Pass(0);
    std::vector<uint16_t> ports;
    EXPECT_EQ(rig.Drain(rig.host, &ports), Sequence(5));
    // One upstream port per client.
    EXPECT_NE(ports[0], ports[1]);
    EXPECT_EQ(ports[0], ports[2]);
    NetAddress toFirst, toSecond;
    toFirst.ipv4 = toSecond.ipv4 = LoopbackIpv4();
    toFirst.port = ports[0];
    toSecond.port = ports[1];
    // The host answers to the upstream ports it saw, and the proxy has to tell from the port which
    // client the answer is for.
    rig.Send(rig.host, 0xA0, toFirst);
    rig.Send(rig.host, 0xB0, toSecond);
    rig.proxy.Pass(0);
    std::vector<uint16_t> from;
    EXPECT_EQ(rig.Drain(rig.clients[0], &from), std::vector<uint8_t>{0xA0});
    // The client sees the answer come from the address it sent to, not from the upstream port.
    EXPECT_EQ(from[0], rig.proxyAddress.port);
    EXPECT_EQ(rig.Drain(rig.clients[1]), std::vector<uint8_t>{0xB0});
}

TEST(LossyProxy, DropsAndDuplicatesAtTheirRates) {
    LossyProxyOptions all;
    all.dropPerMille = 1000;
    ProxyRig dropping(all);
    for (int i = 0; i < 20; i++) dropping.Send(dropping.clients[0], uint8_t(i), dropping.proxyAddress);
    dropping.proxy.Pass(0);
    EXPECT_TRUE(dropping.Drain(dropping.host).empty());
    EXPECT_EQ(dropping.proxy.Counts().dropped, 20u);

    LossyProxyOptions twice;
    twice.duplicatePerMille = 1000;
    ProxyRig doubling(twice);
    for (int i = 0; i < 3; i++) doubling.Send(doubling.clients[0], uint8_t(i), doubling.proxyAddress);
    doubling.proxy.Pass(0);
    // With no delay and no reordering each copy follows directly behind its original.
    EXPECT_EQ(doubling.Drain(doubling.host), (std::vector<uint8_t>{0, 0, 1, 1, 2, 2}));

    LossyProxyOptions some;
    some.dropPerMille = 100;
    some.seed = 7;
    ProxyRig tenth(some);
    // The byte values repeat after 255, which does no harm as only the number of arrivals counts.
    for (int i = 0; i < 1000; i++) tenth.Send(tenth.clients[0], uint8_t(i), tenth.proxyAddress);
    tenth.proxy.Pass(0);
    const size_t arrived = tenth.Drain(tenth.host).size();
    // At 100 per mille about 900 of 1000 should arrive, with a standard deviation near 9.5, so the
    // limits lie about five deviations away. The fixed seed makes the outcome the same on every
    // run.
    EXPECT_GT(arrived, 850u);
    EXPECT_LT(arrived, 950u);
}

TEST(LossyProxy, HoldsForTheDelay) {
    LossyProxyOptions slow;
    slow.delayMs = 50;
    ProxyRig rig(slow);
    rig.Send(rig.clients[0], 1, rig.proxyAddress);
    // This pass takes the datagram in before the clock moves, so the 50 ms count from here. The
    // steps of 49 and 1 ms then test both sides of the limit.
    rig.proxy.Pass(0);
    rig.fake.clock.Advance(49);
    rig.proxy.Pass(0);
    EXPECT_TRUE(rig.Drain(rig.host).empty());
    rig.fake.clock.Advance(1);
    rig.proxy.Pass(0);
    EXPECT_EQ(rig.Drain(rig.host), std::vector<uint8_t>{1});
}

// Each call builds a new rig, so seed and window are all that can make two results differ. The 20
// ms before the second pass give datagrams still held back time to leave before the host's socket
// is read.
std::vector<uint8_t> Reordered(uint32_t seed, uint32_t window) {
    LossyProxyOptions options;
    options.reorderWindow = window;
    options.seed = seed;
    ProxyRig rig(options);
    for (int i = 0; i < 100; i++) rig.Send(rig.clients[0], uint8_t(i), rig.proxyAddress);
    rig.proxy.Pass(0);
    rig.fake.clock.Advance(20);
    rig.proxy.Pass(0);
    return rig.Drain(rig.host);
}

TEST(LossyProxy, ReordersWithinTheWindowAndRepeatsItsChoicesForASeed) {
    // A window of 1 leaves no room to swap, so the order stays as sent.
    EXPECT_EQ(Reordered(1, 1), Sequence(100));
    const std::vector<uint8_t> shuffled = Reordered(3, 8);
    EXPECT_NE(shuffled, Sequence(100));
    std::vector<uint8_t> sorted = shuffled;
    std::sort(sorted.begin(), sorted.end());
    // Sorting back to the full sequence shows that reordering neither loses nor doubles a
    // datagram; the 100 byte values are all distinct.
    EXPECT_EQ(sorted, Sequence(100));
    EXPECT_EQ(Reordered(3, 8), shuffled);
    EXPECT_NE(Reordered(4, 8), shuffled);
}

}  // namespace
