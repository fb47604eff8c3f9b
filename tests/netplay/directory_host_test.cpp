// Hosting with a waiting-game directory, in one process against
// test_directory: a TCP and a UDP game listed after their probes and joined
// from the list, the count reported as players arrive, every hosting text
// of the directory steps, and the lost directory (an "ERR" to the
// keep-alive, a dropped link) ending the hosting.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/nes.h"
#include "netplay/directory_client.h"
#include "netplay/netplay_session.h"
#include "netplay/transport.h"
#include "netplay/udp_tunnel.h"
#include "tests/netplay/directory_process.h"

namespace {

using qxtest::DirectoryProcess;

const uint8_t kGameDigest[32] = {0xD1, 2, 3, 4};

// A session that never scans a ROM folder, tells when its registration is
// done, and stops its threads before it is torn down.
class TestSession : public NetplaySession {
 public:
    ~TestSession() override { Stop(); }
    void LoadRomCatalogue(std::vector<RomListEntry>& entries) override { entries.clear(); }
    std::string RegisterOnDirectory(SocketHandle directory, SocketHandle listener) override {
        const std::string reply = NetplaySession::RegisterOnDirectory(directory, listener);
        registered.store(true);
        return reply;
    }
    std::atomic<bool> registered{false};
};

// The system's clock, moved on by the test: the keep-alive's 5000 ms pass
// without waiting for them.
class MovableClock final : public NetClockSource {
 public:
    std::atomic<uint32_t> offset{0};
    uint32_t TickMs() override { return SystemNetClock().TickMs() + offset.load(); }
    bool CounterFrequency(uint64_t* perSecond) override {
        return SystemNetClock().CounterFrequency(perSecond);
    }
    uint64_t Counter() override { return SystemNetClock().Counter(); }
};

struct Listing {
    bool ok = false;
    std::vector<std::string> addresses, lines, fingerprints;
    std::vector<uint8_t> transports;
};

Listing List(const std::string& directory) {
    Listing l;
    l.ok = ListWaitingGames(directory, false, &l.addresses, &l.lines, &l.fingerprints,
                            &l.transports);
    return l;
}

// The list once it shows `want`, or nothing for an empty `want` (the host
// works on its own thread).
Listing ListUntil(const std::string& directory, const std::string& want) {
    Listing l;
    for (int i = 0; i < 500; i++) {
        l = List(directory);
        if (l.ok && (want.empty() ? l.lines.empty() : l.lines == std::vector<std::string>{want}))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return l;
}

NetplaySettings HostSettings(const std::string& directory, bool udp) {
    NetplaySettings s;
    s.isHost = true;
    s.udp = udp;
    s.port = 0;
    s.maxPlayers = 3;
    s.directoryAddress = directory;
    s.gameTitle = "Bomber";
    s.nickname = "Host";
    std::memcpy(s.romSha256.data(), kGameDigest, 32);
    return s;
}

TEST(DirectoryHosting, ListedProbedAndJoinedFromTheList) {
    for (bool udp : {false, true}) {
        DirectoryProcess directory({});
        TestSession host;
        ASSERT_TRUE(host.StartWorker(HostSettings(directory.address, udp)));
        for (int i = 0; i < 5000 && host.gamePort.load() == 0; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::string where = "127.0.0.1:" + std::to_string(host.gamePort.load());
        const std::string suffix = udp ? " [UDP]" : "";
        Listing l = ListUntil(directory.address, "1/3 players  Host - Bomber  " + where + suffix);
        ASSERT_EQ(l.lines, std::vector<std::string>{"1/3 players  Host - Bomber  " + where + suffix})
            << udp;
        EXPECT_EQ(l.transports, std::vector<uint8_t>{uint8_t(udp)});

        // A joiner picks the listed game: its address and transport.
        TestSession joiner;
        NetplaySettings j;
        j.hostAddress = l.addresses[0];
        j.udp = l.transports[0] != 0;
        j.nickname = "Guest";
        std::memcpy(j.romSha256.data(), kGameDigest, 32);
        ASSERT_TRUE(joiner.StartWorker(j));
        // The host reports the second player to the directory.
        l = ListUntil(directory.address, "2/3 players  Host - Bomber  " + where + suffix);
        EXPECT_EQ(l.lines, std::vector<std::string>{"2/3 players  Host - Bomber  " + where + suffix})
            << udp;
        EXPECT_EQ(host.playerCount.load(), 2);
        EXPECT_EQ(host.PollWorker(), 0);
        EXPECT_EQ(joiner.PollWorker(), 0) << "the joiner waits in the lobby";
        joiner.Stop();
        host.Stop();
        // The closed registration leaves the list.
        l = ListUntil(directory.address, "");
        EXPECT_TRUE(l.ok);
        EXPECT_TRUE(l.lines.empty());
    }
}

// A UDP game whose tunnel is not there: nothing answers the probe.
class NoTunnelSession : public TestSession {
 public:
    SocketHandle ListenUdpTunnel() override {
        listener = Sockets().OpenTcp();
        Sockets().BindListen(listener, LoopbackIpv4(), 0, 3);
        return listener;
    }
    ~NoTunnelSession() override { Stop(); }
    SocketHandle listener = kNoSocket;
};

TEST(DirectoryHosting, EveryTextOfTheDirectorySteps) {
    struct Case {
        const char* name;
        std::vector<std::string> directoryArgs;
        bool udp, tls, noTunnel;
        int level;
        bool noDirectory;  // the address names a closed port
        std::string text;
    } cases[] = {
        {"encrypted game, plain directory", {}, false, false, false, 1, false,
         "Check TLS directory to list a game that uses encryption."},
        {"TLS directory", {}, false, true, false, 0, false,
         "Could not connect to the directory. For TLS, check the port and server certificate."},
        {"no directory", {}, false, false, false, 0, true,
         "Could not connect to the directory. For TLS, check the port and server certificate."},
        {"TCP port not reached", {"--no-probe"}, false, false, false, 0, false,
         "The directory could not verify your TCP game port. Check TCP port forwarding."},
        {"UDP port not reached", {"--probe-ms", "300"}, true, false, true, 0, false,
         "The directory could not verify your UDP game port. Check UDP port forwarding."},
        {"directory without a probe", {"--register-answer", "OK"}, false, false, false, 0, false,
         "Could not list the game. Check the directory address and version or clear List my game."},
        {"directory's own refusal", {"--register-answer", "ERR_FULL"}, true, false, false, 0, false,
         "Could not list the game. Check the directory address and version or clear List my game."},
        {"bad VERIFY", {"--register-answer", "VERIFY\t00"}, false, false, false, 0, false,
         "Could not list the game. Check the directory address and version or clear List my game."},
    };
    for (const Case& c : cases) {
        DirectoryProcess directory(c.directoryArgs);
        std::string address = directory.address;
        if (c.noDirectory) {
            // A port that was just free.
            const SocketHandle s = Sockets().OpenTcp();
            Sockets().BindListen(s, LoopbackIpv4(), 0, 1);
            address = "127.0.0.1:" + std::to_string(Sockets().LocalPort(s));
            Sockets().Close(s);
        }
        std::unique_ptr<TestSession> host(c.noTunnel ? new NoTunnelSession : new TestSession);
        host->settings = HostSettings(address, c.udp);
        host->settings.directoryTls = c.tls;
        host->settings.encryptionLevel = c.level;
        // Port 1: nothing answers a probe sent there.
        if (c.noTunnel) host->settings.port = 1;
        EXPECT_FALSE(host->Host()) << c.name;
        EXPECT_EQ(host->errorText, c.text) << c.name;
        // A directory that listed the game before its probe failed drops it
        // once it reads that the host closed its link, after Host() returned.
        const Listing l = ListUntil(directory.address, "");
        EXPECT_TRUE(l.ok && l.lines.empty()) << c.name;
    }
}

TEST(DirectoryHosting, ALostDirectoryEndsTheHosting) {
    MovableClock clock;
    NetClockSource* old = SetNetClock(&clock);
    for (const char* misbehaviour : {"--keepalive-err", "--keepalive-drop"}) {
        DirectoryProcess directory({misbehaviour, "1"});
        TestSession host;
        ASSERT_TRUE(host.StartWorker(HostSettings(directory.address, false)));
        for (int i = 0; i < 5000 && !host.registered.load(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(host.registered.load());
        // Listed and waiting: each step moves the clock a second on, until
        // the keep-alive is due and its answer ends the hosting.
        int result = 0;
        for (int i = 0; i < 500 && result == 0; i++) {
            clock.offset += 1000;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            result = host.PollWorker();
        }
        EXPECT_LT(result, 0) << misbehaviour;
        EXPECT_EQ(host.errorText, "The waiting-game directory connection was lost.") << misbehaviour;
    }
    SetNetClock(old);
}

}  // namespace
