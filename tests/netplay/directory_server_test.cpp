// The directory client against test_directory, a directory in a process of
// its own: lists in every dialect, games registered over TCP and UDP with
// their ports really probed, keep-alives, and a directory that answers ERR
// or drops the link. The game ports are stand-ins: a listening socket for
// TCP, a UDP socket that answers the probe with what the client installs.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "netplay/directory_client.h"
#include "netplay/text_codec.h"
#include "netplay/transport.h"
#include "netplay/udp_tunnel.h"
#include "tests/netplay/directory_process.h"

namespace {

using qxtest::DirectoryProcess;

// The vectors run in parallel: index i in each describes the same game. A false ok does not mean
// they are empty, since games read before the failure stay in them; the dialect test below expects
// 100 games beside a false ok.
struct Listing {
    bool ok = false;
    std::vector<std::string> addresses, lines, fingerprints;
    std::vector<uint8_t> transports;
};

Listing List(const std::string& address) {
    Listing l;
    l.ok = ListWaitingGames(address, false, &l.addresses, &l.lines, &l.fingerprints, &l.transports);
    return l;
}

// A stand-in TCP game port: the listening socket the registration answers
// the probe on.
struct TcpGamePort {
    SocketHandle s = Sockets().OpenTcp();
    uint16_t port = 0;
    TcpGamePort() {
        EXPECT_TRUE(SetNonBlockingNoDelay(s));
        // Port 0 lets the system pick a free port, so tests can run side by side; the number is
        // known only after the bind, which is why LocalPort is read last.
        EXPECT_TRUE(Sockets().BindListen(s, LoopbackIpv4(), 0, 3));
        port = Sockets().LocalPort(s);
    }
    // Closes whatever handle s holds at that moment, so a test that closes s itself has to put
    // another socket in its place first.
    ~TcpGamePort() { Sockets().Close(s); }
};

// A stand-in UDP game port: answers a datagram equal to the installed probe
// with the installed proof, as the host's tunnel does.
class UdpGamePort {
 public:
    uint16_t port = 0;
    int probesAnswered = 0;
    UdpGamePort() {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The zeroed address asks for port 0; getsockname then reads back the port the system
        // chose.
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t size = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
        port = ntohs(a.sin_port);
        // Started last, because Run uses fd_ at once and the socket has to be bound by then.
        thread_ = std::thread([this] { Run(); });
    }
    // The order matters: Run sees stop_ within about 20 ms, the join waits for it to leave, and
    // only then is the descriptor closed. Closed earlier, the number could be polled after it was
    // gone or had been given to another socket.
    ~UdpGamePort() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    // The returned function keeps a pointer to this port, so it must not be called after the port
    // is destroyed. It runs on the registering thread while Run reads the same two texts, hence
    // the lock; both are replaced together so that a probe is never paired with another one's
    // proof. Installing empty texts switches the answering off.
    ProbeReplyInstaller Installer() {
        return [this](const std::string& probe, const std::string& proof) {
            std::lock_guard<std::mutex> hold(lock_);
            probe_ = probe;
            proof_ = proof;
        };
    }

 private:
    void Run() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 20 ms limit bounds how long a stop can go unnoticed; a timeout or an error just
            // leads back to the check of stop_.
            if (poll(&p, 1, 20) <= 0) continue;
            char buffer[2048];
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t n =
                recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
            // Taken only after the datagram has arrived, so waiting for one never holds up the
            // installer.
            std::lock_guard<std::mutex> hold(lock_);
            // The test of n comes first because recvfrom returns -1 on failure, which as a size_t
            // would be an enormous length. An empty proof means that nothing is installed. The
            // datagram has to equal the probe in full; a prefix or a longer one gets no answer.
            if (n > 0 && !proof_.empty() && std::string(buffer, size_t(n)) == probe_) {
                sendto(fd_, proof_.data(), proof_.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
                probesAnswered++;
            }
        }
    }
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    // Both guarded by lock_.
    std::string probe_, proof_;
    std::thread thread_;
};

// A registration link that is closed with the test (which ends the listing).
struct Registration {
    SocketHandle link = kNoSocket;
    std::string result;
    ~Registration() { Close(); }
    // Can be called more than once: the handle is reset, so the destructor does nothing after an
    // early Close.
    void Close() {
        if (link != kNoSocket) Sockets().Close(link);
        link = kNoSocket;
    }
};

// Returns void because ASSERT_TRUE leaves the function on failure; r->result is then still empty.
// The link stays open in r, since closing it would end the listing. An empty udp function
// registers a TCP game.
void Register(Registration* r, const std::string& directory, SocketHandle listener,
              const DirectoryGame& game, const ProbeReplyInstaller& udp) {
    ASSERT_TRUE(ConnectDirectory(&r->link, directory, false, nullptr));
    r->result = RegisterWaitingGame(r->link, listener, game, udp, nullptr);
}

TEST(DirectoryServer, ATcpGameIsProbedListedCountedAndUnlisted) {
    DirectoryProcess d({});
    TcpGamePort game;
    Registration r;
    Register(&r, d.address, game.s, {game.port, 4, "Tetris", "Ann"}, nullptr);
    ASSERT_EQ(r.result, "OK");
    const std::string where = "127.0.0.1:" + std::to_string(game.port);
    Listing l = List(d.address);
    ASSERT_TRUE(l.ok);
    // A fresh game counts one player, the host, and the line puts the nickname before the title,
    // the reverse of their order in DirectoryGame.
    EXPECT_EQ(l.lines, std::vector<std::string>{"1/4 players  Ann - Tetris  " + where});
    EXPECT_EQ(l.addresses, std::vector<std::string>{where});
    EXPECT_EQ(l.transports, std::vector<uint8_t>{0});

    // A joiner picks the game from the list and reaches the game port.
    NetAddress to;
    ASSERT_TRUE(ResolveHostPort(l.addresses[0], 10000, &to));
    const SocketHandle joiner = ConnectTcp(to, 5000, nullptr);
    ASSERT_NE(joiner, kNoSocket);
    // The listener is non-blocking, so an Accept made straight after the connect could come too
    // early and find nothing.
    ASSERT_TRUE(WaitSocketReady(game.s, false, NetTick(), 5000, nullptr));
    const SocketHandle accepted = Sockets().Accept(game.s);
    EXPECT_NE(accepted, kNoSocket);
    Sockets().Close(accepted);
    Sockets().Close(joiner);

    DirectoryKeepAlive keepAlive;
    keepAlive.Start();
    // Going from 1 player to 3 is a change of count, so the report goes out without waiting for
    // the keep-alive interval.
    EXPECT_TRUE(keepAlive.Report(&r.link, 3));
    EXPECT_EQ(List(d.address).lines,
              std::vector<std::string>{"3/4 players  Ann - Tetris  " + where});
    r.Close();
    // The directory notices the closed link in its own time; the list has
    // only the one game until then.
    for (int i = 0; i < 200 && !List(d.address).lines.empty(); i++) usleep(10000);
    EXPECT_TRUE(List(d.address).lines.empty());
}

TEST(DirectoryServer, AUdpGameIsProbedThroughItsPortAndListedAsUdp) {
    DirectoryProcess d({});
    UdpGamePort game;
    TcpGamePort unused;  // a tunnel game's loopback listener
    Registration r;
    Register(&r, d.address, unused.s, {game.port, 2, "Zelda", ""}, game.Installer());
    ASSERT_EQ(r.result, "OK");
    // At least one, not exactly one: Run answers every matching datagram, so a repeated probe
    // counts again.
    EXPECT_GE(game.probesAnswered, 1);
    const std::string where = "127.0.0.1:" + std::to_string(game.port);
    Listing l = List(d.address);
    ASSERT_TRUE(l.ok);
    // The empty nickname is listed as "Player".
    EXPECT_EQ(l.lines, std::vector<std::string>{"1/2 players  Player - Zelda  " + where + " [UDP]"});
    EXPECT_EQ(l.transports, std::vector<uint8_t>{1});
    // The older dialects leave a UDP game out.
    DirectoryProcess old({"--err", "LISTUDP"});
    Registration r3;
    Register(&r3, old.address, unused.s, {game.port, 2, "Zelda", ""}, game.Installer());
    ASSERT_EQ(r3.result, "OK");
    // The ERR to LISTUDP moves the client on to the next dialect, so the call succeeds with no
    // games. Checking ok tells this empty list from a failed one.
    l = List(old.address);
    ASSERT_TRUE(l.ok);
    EXPECT_TRUE(l.lines.empty());
}

TEST(DirectoryServer, AHostTunnelAnswersTheProbeAndAJoinerComesThroughTheList) {
    DirectoryProcess d({});
    UdpTunnel host;
    const SocketHandle listener = host.Listen(0);
    ASSERT_NE(listener, kNoSocket);
    Registration r;
    // Here the real tunnel answers the probe, through the installer made by TunnelProbeReply, in
    // place of UdpGamePort.
    Register(&r, d.address, listener, {host.Port(), 3, "Contra", "Bo"}, TunnelProbeReply(&host));
    ASSERT_EQ(r.result, "OK");
    const Listing l = List(d.address);
    ASSERT_TRUE(l.ok);
    const std::string where = "127.0.0.1:" + std::to_string(host.Port());
    EXPECT_EQ(l.lines, std::vector<std::string>{"1/3 players  Bo - Contra  " + where + " [UDP]"});
    ASSERT_EQ(l.transports, std::vector<uint8_t>{1});

    // The joiner's tunnel to the listed address; a line goes through.
    NetAddress to;
    ASSERT_TRUE(ResolveHostPort(l.addresses[0], 10000, &to));
    UdpTunnel client;
    SocketHandle joiner = client.Connect(to, nullptr);
    ASSERT_NE(joiner, kNoSocket);
    // The tunnel hands the joiner over as a connection on its listener, so the host side accepts
    // it like a TCP player.
    ASSERT_TRUE(WaitSocketReady(listener, false, NetTick(), 5000, nullptr));
    SocketHandle accepted = Sockets().Accept(listener);
    ASSERT_NE(accepted, kNoSocket);
    ASSERT_TRUE(SetNonBlockingNoDelay(accepted));
    const std::string hello = "hello through the tunnel\n";
    ASSERT_TRUE(SendAll(joiner, reinterpret_cast<const uint8_t*>(hello.data()),
                        uint32_t(hello.size()), NetTick(), 5000, nullptr));
    std::string line;
    EXPECT_TRUE(ReadTextLine(&accepted, &line, NetTick(), nullptr));
    // ReadTextLine leaves out the line's end, so it is put back for the comparison.
    EXPECT_EQ(line + "\n", hello);
    Sockets().Close(accepted);
    Sockets().Close(joiner);
    client.Close();
    host.Close();
}

TEST(DirectoryServer, UnreachablePortsAreRefused) {
    DirectoryProcess d({"--probe-ms", "300"});
    {
        // The TCP probe goes to a port where nothing listens.
        TcpGamePort game, closed;
        // Binding and then closing yields a port number that was free a moment ago. The
        // registration still gets a working listener, game.s, but the directory is told the other
        // port, so no probe reaches it.
        const uint16_t nowhere = closed.port;
        Sockets().Close(closed.s);
        // A fresh, unbound socket gives the destructor a handle of its own to close, instead of
        // one already closed.
        closed.s = Sockets().OpenTcp();
        Registration r;
        Register(&r, d.address, game.s, {nowhere, 2, "T", "N"}, nullptr);
        EXPECT_EQ(r.result, "ERR_PORT");
    }
    {
        // A UDP port that hears the probe but never got the texts installed.
        UdpGamePort game;
        TcpGamePort unused;
        Registration r;
        Register(&r, d.address, unused.s, {game.port, 2, "T", "N"},
                 [](const std::string&, const std::string&) {});
        EXPECT_EQ(r.result, "ERR_PORT");
        // The installer dropped the texts, so proof_ stayed empty and Run let the probes pass
        // unanswered.
        EXPECT_EQ(game.probesAnswered, 0);
    }
    EXPECT_TRUE(List(d.address).lines.empty());
}

TEST(DirectoryServer, RegistrationAnswers) {
    // A bare OK without a VERIFY step becomes ERR_VERSION, the directory's own ERR_ line is passed
    // on as it is, and an unreadable VERIFY gives an empty result. With --no-probe a TCP game ends
    // in ERR_PORT although the directory raises no objection, while a UDP game takes the
    // directory's OK.
    struct Case {
        std::vector<std::string> args;
        bool udp;
        std::string result;
    } cases[] = {
        {{"--register-answer", "OK"}, false, "ERR_VERSION"},
        {{"--register-answer", "ERR_BANNED"}, false, "ERR_BANNED"},
        {{"--register-answer", "VERIFY\tnothex"}, true, ""},
        {{"--no-probe"}, false, "ERR_PORT"},
        {{"--no-probe"}, true, "OK"},
    };
    for (const Case& c : cases) {
        DirectoryProcess d(c.args);
        TcpGamePort game;
        UdpGamePort udpGame;
        Registration r;
        // Both game ports exist in each round; the case decides which number is registered, and
        // the empty installer marks the TCP game.
        Register(&r, d.address, game.s, {c.udp ? udpGame.port : game.port, 2, "T", "N"},
                 c.udp ? udpGame.Installer() : ProbeReplyInstaller());
        EXPECT_EQ(r.result, c.result) << c.args[0];
    }
}

TEST(DirectoryServer, KeepAliveEndsWhenTheDirectoryAnswersErrOrDrops) {
    struct Case {
        std::vector<std::string> args;
        // The number of the first report that has to fail, counted from 1; 0 never matches n, so
        // all four reports must succeed.
        int failsAt;
    } cases[] = {{{"--keepalive-err", "2"}, 2}, {{"--keepalive-drop", "1"}, 1},
                 {{"--keepalive-drop", "3"}, 3}, {{}, 0}};
    for (const Case& c : cases) {
        DirectoryProcess d(c.args);
        TcpGamePort game;
        Registration r;
        Register(&r, d.address, game.s, {game.port, 4, "T", "N"}, nullptr);
        ASSERT_EQ(r.result, "OK");
        DirectoryKeepAlive keepAlive;
        keepAlive.Start();
        // The counts sent are 3, 2, 3, 2: each differs from the one before, and the first from the
        // 1 player of a new game. With failsAt 2, report 1 succeeds, report 2 fails and the loop
        // ends there.
        for (int n = 1; n <= 4; n++) {
            // Each report is a count change, so no clock has to pass.
            EXPECT_EQ(keepAlive.Report(&r.link, 1 + n % 2 + 1), n != c.failsAt)
                << c.args.size() << " report " << n;
            if (n == c.failsAt) break;
        }
    }
}

TEST(DirectoryServer, ListsInEveryDialect) {
    // Each --err names dialects to refuse, which pushes the client to an older one; LIST2 yields
    // no player count, so the line starts with "?". When all three are refused the call fails with
    // no games. A list of 100 passes, while the 101st game or a bad line makes the call fail but
    // keeps the games read before it.
    struct Case {
        std::vector<std::string> args;
        bool ok;
        size_t games;
        std::string first;
    } cases[] = {
        {{"--fill", "1"}, true, 1, "1/2 players  Filler - Waiting game 0  192.0.2.1:10000"},
        {{"--fill", "1", "--err", "LISTUDP"}, true, 1,
         "1/2 players  Filler - Waiting game 0  192.0.2.1:10000"},
        {{"--fill", "1", "--err", "LISTUDP,LIST3"}, true, 1,
         "?/2 players  Filler - Waiting game 0  192.0.2.1:10000"},
        {{"--fill", "1", "--err", "LISTUDP,LIST3,LIST2"}, false, 0, ""},
        {{"--fill", "100"}, true, 100, "1/2 players  Filler - Waiting game 0  192.0.2.1:10000"},
        {{"--fill", "101"}, false, 100, "1/2 players  Filler - Waiting game 0  192.0.2.1:10000"},
        {{"--fill", "2", "--line", "GAME\th:1\t1\t2\t\t\tUDP"}, false, 2,
         "1/2 players  Filler - Waiting game 0  192.0.2.1:10000"},
    };
    for (const Case& c : cases) {
        DirectoryProcess d(c.args);
        const Listing l = List(d.address);
        EXPECT_EQ(l.ok, c.ok) << c.args.back();
        EXPECT_EQ(l.lines.size(), c.games) << c.args.back();
        // EXPECT_EQ does not stop the test, so a list that is empty, by design or by failure, must
        // not be indexed.
        if (!l.lines.empty()) {
            EXPECT_EQ(l.lines[0], c.first) << c.args.back();
        }
    }
}

}  // namespace
