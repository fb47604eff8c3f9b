// The waiting-game directory client: list lines of each dialect, the list
// with its fallback and limits, the registration line and its answers, the
// TCP and UDP probes, the keep-alive. Fake sockets and a fake clock, and for
// the TCP probe a directory on real loopback sockets.
#include "netplay/directory_client.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "netplay/text_codec.h"
#include "netplay/transport.h"
#include "tests/netplay/fake_net.h"

namespace {

using qxtest::FakeNetScope;

// The expected lines below rely on lower-case digits, as in 416c for "Al".
std::string Hex(const std::string& text) { return HexEncode(text); }
// 32 hexadecimal digits in mixed case. Comparing parsed tokens and proofs with this text shows
// that the client accepts both cases and passes the token on unchanged.
const std::string kToken = "0123456789abcdef0123456789ABCDEF";
const std::string kProbeId = "fedcba9876543210fedcba9876543210";

// Puts a tab before each field and no newline at the end. An empty field still adds its tab, so it
// counts as a field: Game({"h:1", ""}) ends in a tab.
std::string Game(const std::vector<std::string>& fields) {
    std::string line = "GAME";
    for (const std::string& f : fields) line += "\t" + f;
    return line;
}

TEST(DirectoryList, GameLinesOfEachDialect) {
    const std::string t = Hex("Tetris"), n = Hex("Ann");
    const std::string a = "10.0.0.7:10000";
    // display and udp are compared only where ok is true; a rejected line leaves them unchecked.
    // An LIST2 line has no field for the current players, so its display starts with "?", the same
    // text that a "?" field gives in the later dialects.
    struct Case {
        ListDialect dialect;
        std::string line;
        bool ok;
        std::string display;
        uint8_t udp;
    } cases[] = {
        {ListDialect::kList2, Game({a, "4", t, n}), true, "?/4 players  Ann - Tetris  " + a, 0},
        {ListDialect::kList3, Game({a, "2", "4", t, n}), true, "2/4 players  Ann - Tetris  " + a, 0},
        {ListDialect::kList3, Game({a, "?", "3", t, n}), true, "?/3 players  Ann - Tetris  " + a, 0},
        {ListDialect::kListUdp, Game({a, "2", "4", t, n, "udp"}), true,
         "2/4 players  Ann - Tetris  " + a + " [UDP]", 1},
        {ListDialect::kListUdp, Game({a, "1", "2", t, n, "tcp"}), true,
         "1/2 players  Ann - Tetris  " + a, 0},
        // An empty nickname leaves out " - "; upper-case digits are hexadecimal too.
        {ListDialect::kList3, Game({a, "4", "4", "54455452495321", ""}), true,
         "4/4 players  TETRIS!  " + a, 0},
        // Control characters go, and the texts are cut to 160 and 32 bytes.
        {ListDialect::kList3, Game({a, "2", "2", Hex("\x01T\x7f\tx"), Hex(std::string(40, 'n'))}),
         true, "2/2 players  " + std::string(32, 'n') + " - Tx  " + a, 0},
        {ListDialect::kList3, Game({a, "2", "2", Hex(std::string(170, 't')), n}), true,
         "2/2 players  Ann - " + std::string(160, 't') + "  " + a, 0},
        // Players over the maximum, maximum 1 or 5, fields of two characters.
        {ListDialect::kList3, Game({a, "5", "4", t, n}), false, "", 0},
        {ListDialect::kList3, Game({a, "3", "2", t, n}), false, "", 0},
        {ListDialect::kList3, Game({a, "1", "1", t, n}), false, "", 0},
        {ListDialect::kList2, Game({a, "5", t, n}), false, "", 0},
        {ListDialect::kList3, Game({a, "0", "4", t, n}), false, "", 0},
        {ListDialect::kList3, Game({a, "", "4", t, n}), false, "", 0},
        {ListDialect::kList3, Game({a, "2", "44", t, n}), false, "", 0},
        {ListDialect::kList3, Game({a, "12", "4", t, n}), false, "", 0},
        // Texts that are not hexadecimal.
        {ListDialect::kList3, Game({a, "2", "4", t + "5", n}), false, "", 0},
        {ListDialect::kList3, Game({a, "2", "4", t, "4g"}), false, "", 0},
        {ListDialect::kList2, Game({a, "4", t, "416"}), false, "", 0},
        // The transport, in lower case only, and nothing after it.
        {ListDialect::kListUdp, Game({a, "2", "4", t, n, "UDP"}), false, "", 0},
        {ListDialect::kListUdp, Game({a, "2", "4", t, n, "udp\r"}), false, "", 0},
        {ListDialect::kListUdp, Game({a, "2", "4", t, n, ""}), false, "", 0},
        // Field counts, the word and the address.
        {ListDialect::kList3, Game({a, "2", "4", t, n, "udp"}), false, "", 0},
        {ListDialect::kListUdp, Game({a, "2", "4", t, n}), false, "", 0},
        {ListDialect::kList2, Game({a, "2", "4", t, n}), false, "", 0},
        {ListDialect::kList3, "game\t" + a + "\t2\t4\t" + t + "\t" + n, false, "", 0},
        {ListDialect::kList3, Game({"", "2", "4", t, n}), false, "", 0},
        {ListDialect::kList3, "ERR", false, "", 0},
        {ListDialect::kList3, "", false, "", 0},
    };
    for (const Case& c : cases) {
        ListedGame g;
        // A value left from an earlier use has to be cleared by the parser, since none of these
        // dialects carries a fingerprint.
        g.fingerprint = "stale";
        // A wrong verdict ends the whole test here, so the checks below never read a half-filled
        // game.
        ASSERT_EQ(ParseGameLine(c.line, c.dialect, &g), c.ok) << c.line;
        if (!c.ok) continue;
        EXPECT_EQ(g.displayLine, c.display) << c.line;
        EXPECT_EQ(g.address, a);
        EXPECT_EQ(g.udp, c.udp) << c.line;
        EXPECT_EQ(g.fingerprint, "");
    }
}

// A directory behind fake sockets: the n-th connection gets answers[n],
// then the directory closes its side.
struct FakeDirectory {
    FakeNetScope& f;
    std::vector<std::string> answers;
    std::vector<std::string> commands;
    // Connections in the order of their first send; the position in this list picks the answer.
    std::vector<SocketHandle> links;
    // The send hook keeps a pointer to this object, so the object must not be copied or moved and
    // has to live as long as the client still sends. Tests declare the scope first and the
    // directory second.
    explicit FakeDirectory(FakeNetScope& scope) : f(scope) {
        f.net.names["dir"] = 0x0100007F;
        f.net.onSend = [this](int) {
            // The sender is taken to be the newest socket end. This holds because the client talks
            // over one connection at a time and opens the next one only after the last answer.
            const SocketHandle s = SocketHandle(f.net.ends.size() - 1);
            // Only the first send on a connection uses up an answer; later sends on the same one
            // change nothing.
            if (!links.empty() && links.back() == s) return;
            links.push_back(s);
            // The link is already in the list, so its answer is at size - 1. A connection beyond
            // the prepared answers gets no bytes, only the close below.
            if (links.size() <= answers.size()) f.net.Feed(s, answers[links.size() - 1]);
            f.net.End(s).peerClosed = true;
        };
    }
    // What the client sent on each connection, one string per connection in the order they were
    // made, so a fallback shows up as a sequence of commands.
    std::vector<std::string> Sent() {
        std::vector<std::string> out;
        for (SocketHandle s : links) {
            const std::vector<uint8_t> b = f.net.Sent(s);
            out.emplace_back(b.begin(), b.end());
        }
        return out;
    }
};

// The vectors run in parallel, one entry per game. They are filled on failure too, so a test can
// see how far the client got before it gave up.
struct ListResult {
    bool ok;
    std::vector<std::string> addresses, lines, fingerprints;
    std::vector<uint8_t> transports;
};

ListResult List(const std::string& address = "dir", bool tls = false) {
    ListResult r;
    r.ok = ListWaitingGames(address, tls, &r.addresses, &r.lines, &r.fingerprints, &r.transports);
    return r;
}

// Lines in the LISTUDP form with an empty nickname and "tcp" at the end. The same text sent to
// LIST3 is invalid, because it has one field too many.
std::string Games(int count, const std::string& extra = "") {
    std::string text;
    for (int i = 0; i < count; i++)
        text += Game({"10.0.0." + std::to_string(i) + ":10000", "1", "2", Hex("T"), "", "tcp"}) + "\n";
    return text;
}

TEST(DirectoryList, FallsBackFromLISTUDPToLIST3ToLIST2) {
    FakeNetScope f;
    FakeDirectory d(f);
    // Two refusals use up the first two connections, so the third one, which carries LIST2, gets a
    // line with four fields: address, maximum, title, nickname.
    d.answers = {"ERR\n", "ERR\n", Game({"h:1", "3", Hex("T"), Hex("N")}) + "\nEND\n"};
    const ListResult r = List();
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(d.Sent(), (std::vector<std::string>{"LISTUDP\n", "LIST3\n", "LIST2\n"}));
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0], "?/3 players  N - T  h:1");
    EXPECT_EQ(r.transports, std::vector<uint8_t>{0});
    EXPECT_EQ(r.fingerprints, std::vector<std::string>{""});
    EXPECT_EQ(f.net.closed.size(), 3u) << "each connection is closed";
    EXPECT_EQ(f.net.lastConnect.port, kDirectoryPort);
}

// Success needs every line valid, at most 100 games and an exact END. On failure the games read
// before the bad line stay in the vectors: three good lines followed by an invalid one give ok
// false with 3 entries. A caller therefore has to go by the result and not by the vector sizes.
TEST(DirectoryList, WholeListOrNothing) {
    const std::string udpGame = Game({"h:2", "2", "4", Hex("T"), Hex("N"), "udp"}) + "\n";
    // connections tells whether the client fell back. Only the exact line ERR leads to another
    // connection; a malformed list, a missing END or ERR with a CR fails on the spot. After a bad
    // LIST3 list the count stays at 2, as LIST2 is not tried.
    struct Case {
        const char* name;
        std::vector<std::string> answers;
        bool ok;
        size_t games;
        size_t connections;
    } cases[] = {
        {"empty list", {"END\n"}, true, 0, 1},
        {"one udp game", {udpGame + "END\n"}, true, 1, 1},
        {"100 games", {Games(100) + "END\n"}, true, 100, 1},
        {"101 games", {Games(101) + "END\n"}, false, 100, 1},
        {"100 and a stray line", {Games(100) + "ERR\nEND\n"}, false, 100, 1},
        {"invalid line in the middle", {Games(3) + "GAME\tx\n" + Games(3) + "END\n"}, false, 3, 1},
        {"LIST3 line to LISTUDP", {Game({"h:1", "2", "4", "", ""}) + "\nEND\n"}, false, 0, 1},
        {"no END", {Games(2)}, false, 2, 1},
        {"END with CR", {"END\r\n"}, false, 0, 1},
        {"ERR to LIST2", {"ERR\n", "ERR\n", "ERR\n"}, false, 0, 3},
        {"ERR with CR is no fallback", {"ERR\r\n", "END\n"}, false, 0, 1},
        {"silent directory", {""}, false, 0, 1},
        {"LIST3 answers", {"ERR\n", Games(2) + "END\n"}, false, 0, 2},
        {"LIST3 lines", {"ERR\n", Game({"h:1", "2", "4", "", ""}) + "\nEND\n"}, true, 1, 2},
    };
    for (const Case& c : cases) {
        FakeNetScope f;
        FakeDirectory d(f);
        d.answers = c.answers;
        const ListResult r = List();
        EXPECT_EQ(r.ok, c.ok) << c.name;
        EXPECT_EQ(r.lines.size(), c.games) << c.name;
        EXPECT_EQ(r.addresses.size(), c.games) << c.name;
        EXPECT_EQ(r.transports.size(), c.games) << c.name;
        // links counts connections on which a command went out, closed counts sockets given back;
        // both have to agree, also when the list fails.
        EXPECT_EQ(d.links.size(), c.connections) << c.name;
        EXPECT_EQ(f.net.closed.size(), c.connections) << c.name;
    }
}

TEST(DirectoryList, FailsWithoutAConnection) {
    {
        FakeNetScope f;
        EXPECT_FALSE(List("nowhere").ok) << "unknown name";
        // The name is looked up before a socket is opened, so a failed lookup leaves nothing to
        // close.
        EXPECT_EQ(f.net.opened, 0);
    }
    {
        FakeNetScope f;
        FakeDirectory d(f);
        // A valid list is waiting, so the failure can only come from asking for a secure link.
        d.answers = {"END\n"};
        EXPECT_FALSE(List("dir", true).ok) << "no secure link exists";
    }
    {
        FakeNetScope f;
        FakeDirectory d(f);
        d.answers = {"ERR\n", "END\n"};
        f.net.onIdleWait = nullptr;
        // The second connection is refused.
        f.net.onRecv = [&](int) {
            // Runs while the client reads the first answer, when one socket has been opened. The
            // error is set for the next socket, so the LISTUDP connection works and the one for
            // LIST3 fails. 10061 is the Winsock code for a refused connection.
            if (f.net.opened == 1) f.net.nextOpened.pendingError = 10061;
        };
        EXPECT_FALSE(List().ok);
        // A refused fallback connection ends the attempt: there is no third socket for LIST2.
        EXPECT_EQ(f.net.opened, 2);
    }
}

TEST(DirectoryList, TheRestOfTheListHasOneDeadline) {
    // Lines come every 1000 ms: each is in time on its own, but the second
    // one after the first answer is past the list's 1800 ms.
    for (uint32_t every : {1000u, 800u}) {
        // With 800 the remaining lines arrive at about 800 and 1600 ms, inside the 1800 ms, and
        // the list succeeds. With 1000 the END line comes at about 2000 ms and is too late,
        // although no single gap is longer than 1000 ms.
        FakeNetScope f;
        FakeDirectory d(f);
        d.answers = {Games(1)};
        std::vector<std::string> later = {Games(1), "END\n"};
        int idle = 0;
        f.net.onIdleWait = [&] {
            // Counts idle slices as 100 ms each: every 10th call feeds a line for 1000, every 8th
            // for 800.
            if (++idle % (every / 100) == 0 && !later.empty()) {
                // Appends straight to the receive queue of the current link. links.back() needs an
                // entry, which exists once the command has been sent.
                f.net.End(d.links.back()).in.insert(f.net.End(d.links.back()).in.end(),
                                                    later.front().begin(), later.front().end());
                later.erase(later.begin());
            }
        };
        // The directory keeps the connection open while it is slow.
        f.net.onSend = [&, send = f.net.onSend](int n) {
            // The old hook has to run first: it records the link that the next line looks up, and
            // it sets the close that the next line takes back.
            send(n);
            f.net.End(d.links.back()).peerClosed = false;
        };
        const ListResult r = List();
        EXPECT_EQ(r.ok, every == 800u) << every;
    }
}

TEST(DirectoryRegistration, RegistrationLines) {
    // Control characters are removed before the default nickname is chosen, so a nickname made
    // only of them becomes "Player" (506c61796572), just like an empty one. An empty title stays
    // empty and leaves two tabs in a row. The cuts to 160 and 32 bytes come before the encoding,
    // so the longest title takes 320 digits.
    struct Case {
        DirectoryGame game;
        bool udp;
        std::string line;
    } cases[] = {
        {{10000, 4, "Tetris", "Al"}, false, "HOST4\t10000\t4\t546574726973\t416c\n"},
        {{65535, 2, "Tetris", "Al"}, true, "HOSTUDP\t65535\t2\t546574726973\t416c\n"},
        {{1024, 3, "", ""}, false, "HOST4\t1024\t3\t\t506c61796572\n"},
        {{1024, 3, "\tA\n", "\x01\x1f\x7f"}, false, "HOST4\t1024\t3\t41\t506c61796572\n"},
        {{1024, 2, std::string(200, 'x'), std::string(40, 'y')}, false,
         "HOST4\t1024\t2\t" + Hex(std::string(160, 'x')) + "\t" + Hex(std::string(32, 'y')) + "\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildRegistrationLine(c.game, c.udp), c.line);
}

TEST(DirectoryRegistration, VerifyAnswers) {
    const std::string tcp = "VERIFY\t" + kToken;
    const std::string udp = tcp + "\t" + kProbeId;
    // The lengths are exact: 7 characters for the word and its tab plus 32 digits make 39, and a
    // tab with 32 more digits makes 72. The cuts at 38 and 71 and the added "0" miss these by one
    // on either side. The answer must also fit the transport that was asked for.
    struct Case {
        std::string answer;
        bool udp, ok;
    } cases[] = {
        {tcp, false, true},
        {udp, true, true},
        {tcp, true, false},
        {udp, false, false},
        {tcp.substr(0, 38), false, false},
        {tcp + "0", false, false},
        {udp.substr(0, 71), true, false},
        {udp + "0", true, false},
        {tcp + " " + kProbeId, true, false},
        {"VERIFY\t" + kToken.substr(0, 31) + "g", false, false},
        {tcp + "\t" + kProbeId.substr(0, 31) + "-", true, false},
        {"VERIFY " + kToken, false, false},
    };
    for (const Case& c : cases) {
        // Both start with text in them, so the TCP case proves that the parser empties the probe
        // and does not just leave it alone.
        std::string token = "x", probe = "x";
        ASSERT_EQ(ParseVerify(c.answer, c.udp, &token, &probe), c.ok) << c.answer;
        if (!c.ok) continue;
        EXPECT_EQ(token, kToken);
        EXPECT_EQ(probe, c.udp ? kProbeId : "");
    }
}

// Records what the client hands over for the UDP probe. The installer points back to this object,
// which has to outlive the registration.
struct Installed {
    std::vector<std::pair<std::string, std::string>> calls;
    ProbeReplyInstaller Installer() {
        return [this](const std::string& probe, const std::string& proof) {
            calls.emplace_back(probe, proof);
        };
    }
};

TEST(DirectoryRegistration, AnswersOverFakeSockets) {
    const std::string tcp = "VERIFY\t" + kToken + "\n";
    const std::string udp = "VERIFY\t" + kToken + "\t" + kProbeId + "\n";
    // An empty result stands for a link that failed or a line that could not be used. OK before
    // any VERIFY becomes ERR_VERSION. After VERIFY, TCP believes OK only if a probe was answered,
    // while UDP takes OK as it is. The two also differ when the link closes during the wait: TCP
    // gives an empty result, UDP gives ERR_PORT.
    struct Case {
        const char* name;
        bool udp;
        std::string answers;
        bool keepOpen;
        std::string result;
    } cases[] = {
        {"OK straight away", false, "OK\n", true, "ERR_VERSION"},
        {"OK straight away, udp", true, "OK\n", true, "ERR_VERSION"},
        {"own error", false, "ERR_FULL\n", true, "ERR_FULL"},
        {"empty line", false, "\n", true, ""},
        {"closed link", false, "", false, ""},
        {"bad verify", false, "VERIFY\t" + kToken.substr(1) + "\n", true, ""},
        {"udp verify to tcp", false, udp, true, ""},
        {"tcp verify to udp", true, tcp, true, ""},
        {"OK without a probe", false, tcp + "OK\n", true, "ERR_PORT"},
        {"directory's ERR_PORT", false, tcp + "ERR_PORT\n", true, "ERR_PORT"},
        {"other answer after verify", false, tcp + "ERR_BUSY\n", true, "ERR_BUSY"},
        {"link closes after verify", false, tcp, false, ""},
        {"nothing after verify", false, tcp, true, "ERR_PORT"},
        {"udp OK", true, udp + "OK\n", true, "OK"},
        {"udp other answer", true, udp + "ERR_PORT\n", true, "ERR_PORT"},
        {"udp nothing", true, udp, true, "ERR_PORT"},
        {"udp closed", true, udp, false, "ERR_PORT"},
    };
    for (const Case& c : cases) {
        FakeNetScope f;
        const auto link = f.net.NewPair();
        const auto listener = f.net.NewPair();
        // All answers are queued before the registration starts, so reading the VERIFY line must
        // leave the line behind it in place for the probe wait.
        f.net.Feed(link.first, c.answers);
        f.net.End(link.first).peerClosed = !c.keepOpen;
        Installed installed;
        const uint32_t start = f.clock.now;
        const std::string result =
            RegisterWaitingGame(link.first, listener.first, {10000, 2, "T", "N"},
                                c.udp ? installed.Installer() : ProbeReplyInstaller(), nullptr);
        EXPECT_EQ(result, c.result) << c.name;
        const std::vector<uint8_t> sent = f.net.Sent(link.first);
        EXPECT_EQ(std::string(sent.begin(), sent.end()),
                  std::string(c.udp ? "HOSTUDP" : "HOST4") + "\t10000\t2\t54\t4e\n")
            << c.name;
        if (std::string(c.name) == "nothing after verify") {
            EXPECT_EQ(f.clock.now - start, kProbeWaitMs) << "the probe wait ends at 6500 ms";
        }
        // Picks the UDP cases whose VERIFY line was accepted. A TCP VERIFY line is 7 + 32 + 1 = 40
        // bytes, so "tcp verify to udp" fails the size test and belongs to the other branch, where
        // nothing may have been installed. The UDP line has 73 bytes.
        if (c.udp && c.answers.size() > 40 && c.answers.compare(0, 10, udp.substr(0, 10)) == 0) {
            ASSERT_EQ(installed.calls.size(), 2u) << c.name;
            EXPECT_EQ(installed.calls[0].first, "QXPROBE\t" + kProbeId + "\n");
            EXPECT_EQ(installed.calls[0].second, "QXPROOF\t" + kToken + "\n");
            // 8 bytes for the word and tab, 32 digits and the newline: probe and proof are equally
            // long.
            EXPECT_EQ(installed.calls[0].first.size(), 41u);
            EXPECT_EQ(installed.calls[0].second.size(), 41u);
            EXPECT_EQ(installed.calls[1], std::make_pair(std::string(), std::string()))
                << "the texts are taken out again";
        } else {
            EXPECT_TRUE(installed.calls.empty()) << c.name;
        }
    }
}

// A stop during the wait gives the same ERR_PORT as a wait that runs out, on both transports.
TEST(DirectoryRegistration, AStopRequestEndsTheProbeWait) {
    for (bool udp : {false, true}) {
        FakeNetScope f;
        const auto link = f.net.NewPair();
        const auto listener = f.net.NewPair();
        f.net.Feed(link.first, udp ? "VERIFY\t" + kToken + "\t" + kProbeId + "\n"
                                   : "VERIFY\t" + kToken + "\n");
        StopRequest stop{0};
        uint32_t raisedAt = 0;
        f.net.onIdleWait = [&] {
            // The fake clock is taken to start at 1000, so the stop comes 1000 ms into the wait,
            // well before the 6500 ms limit. Testing stop keeps raisedAt at the first moment.
            if (f.clock.now - 1000 >= 1000 && !stop.load()) {
                stop = 1;
                raisedAt = f.clock.now;
            }
        };
        Installed installed;
        EXPECT_EQ(RegisterWaitingGame(link.first, listener.first, {10000, 2, "T", "N"},
                                      udp ? installed.Installer() : ProbeReplyInstaller(), &stop),
                  "ERR_PORT")
            << udp;
        // The stop is noticed within one wait slice; without this bound the test would also pass
        // when the whole probe wait had run out.
        EXPECT_LE(f.clock.now - raisedAt, kWaitSliceMs) << udp;
    }
}

// A directory that takes no bytes must not hold the registration past a stop.
TEST(DirectoryRegistration, AStopRequestEndsTheRegistrationSend) {
    for (bool udp : {false, true}) {
        FakeNetScope f;
        const auto link = f.net.NewPair();
        const auto listener = f.net.NewPair();
        f.net.End(link.first).sendStalls = true;
        StopRequest stop{0};
        // Raised in the first idle wait, while the registration line is still unsent. The result
        // is empty, not ERR_PORT, as the probe wait was never reached.
        f.net.onIdleWait = [&] { stop = 1; };
        Installed installed;
        EXPECT_EQ(RegisterWaitingGame(link.first, listener.first, {10000, 2, "T", "N"},
                                      udp ? installed.Installer() : ProbeReplyInstaller(), &stop),
                  "")
            << udp;
        EXPECT_LE(f.clock.now - 1000, kWaitSliceMs) << udp;
    }
}

TEST(DirectoryRegistration, TcpProbeOverFakeSockets) {
    const std::string proof = "QXPROOF\t" + kToken + "\n";
    // OK counts only when the proof really went out; a wrong, short or vanished probe turns it
    // into ERR_PORT, while an error from the directory is passed on. "QXPROBE" has 7 of the 8
    // bytes, so the client waits kProbeReadMs for the last one; "QXPROBE" with a tab is complete
    // and wrong, and is dropped at once.
    struct Case {
        const char* name;
        std::string probe;
        bool proberCloses;  // right after sending the probe
        std::string then;   // the directory's line once the probe is over
        std::string result;
        std::string proofBack;
        uint32_t probeMs;   // fake time the probe connection took
    } cases[] = {
        {"answered", "QXPROBE\n", false, "OK\n", "OK", proof, 0},
        {"answered, then refused", "QXPROBE\n", false, "ERR_FULL\n", "ERR_FULL", proof, 0},
        {"short probe waits 1000 ms", "QXPROBE", false, "OK\n", "ERR_PORT", "", kProbeReadMs},
        {"wrong probe", "QXPROBE\t", false, "OK\n", "ERR_PORT", "", 0},
        {"prober gone before the proof", "QXPROBE\n", true, "OK\n", "ERR_PORT", "", 0},
    };
    for (const Case& c : cases) {
        FakeNetScope f;
        const auto link = f.net.NewPair();
        const SocketHandle listener = f.net.OpenTcp();
        ASSERT_TRUE(f.net.BindListen(listener, 0, 10000, 3));
        // Only VERIFY is queued here. The final line follows from the idle script after the probe,
        // otherwise the client could read it before the prober had connected.
        f.net.Feed(link.first, "VERIFY\t" + kToken + "\n");
        SocketHandle prober = kNoSocket;
        uint32_t probeStart = 0, probeEnd = 0;
        // Plays the prober and the directory in turn. The first idle slice connects and sends the
        // probe; a later one sees that the client has closed its end of the probe connection and
        // then feeds the directory's last line. probeEnd doubles as the mark that this line was
        // sent.
        f.net.onIdleWait = [&] {
            if (prober == kNoSocket) {
                prober = f.net.OpenTcp();
                ASSERT_EQ(f.net.Connect(prober, {0, 10000}), 0);
                f.net.Send(prober, reinterpret_cast<const uint8_t*>(c.probe.data()),
                           uint32_t(c.probe.size()));
                if (c.proberCloses) f.net.Close(prober);
                probeStart = f.clock.now;
            } else if (f.net.IsClosed(f.net.End(prober).peer) && probeEnd == 0) {
                probeEnd = f.clock.now;
                f.net.Feed(link.first, c.then);
            }
        };
        EXPECT_EQ(RegisterWaitingGame(link.first, listener, {10000, 2, "T", "N"}, nullptr, nullptr),
                  c.result)
            << c.name;
        // What the client sent back to the prober; empty unless the probe was right and the prober
        // still there.
        const std::deque<uint8_t>& back = f.net.End(prober).in;
        EXPECT_EQ(std::string(back.begin(), back.end()), c.proofBack) << c.name;
        EXPECT_TRUE(f.net.IsClosed(f.net.End(prober).peer)) << c.name << ": closed in every case";
        // The end of the probe is seen by the script at the next idle slice.
        EXPECT_EQ(probeEnd - probeStart, c.probeMs + kWaitSliceMs) << c.name;
    }
}

TEST(DirectoryKeepAliveTest, PingEvery5000MsAndCountWhenItChanges) {
    FakeNetScope f;
    DirectoryKeepAlive k;
    k.Start();
    // Started without a count, the keep-alive behaves as if 1 had been reported, so a count of 1
    // is not news. A changed count is due at once, with no 5000 ms wait, as the steps with an
    // advance of 0 show.
    struct Step {
        uint32_t advance;
        int count;
        std::string due;
    } steps[] = {
        {0, 1, ""}, {4999, 1, ""}, {1, 1, "PING\n"}, {0, 2, "COUNT\t2\n"}, {0, 4, "COUNT\t4\n"},
    };
    for (const Step& s : steps) {
        f.clock.Advance(s.advance);
        EXPECT_EQ(k.DueLine(s.count), s.due) << f.clock.now;
    }
    // The clock wraps between two reports.
    f.clock.now = 0xFFFFF000u;
    k.Start(3);
    // 0x1000 ms up to the wrap and 0x388 after it make 4096 + 904 = 5000. This needs the elapsed
    // time as an unsigned difference; comparing the two clock values directly would find the later
    // one smaller.
    f.clock.now = 0x00000388u;
    EXPECT_EQ(k.DueLine(3), "PING\n");
}

TEST(DirectoryKeepAliveTest, OnlyOKKeepsTheRegistration) {
    struct Case {
        const char* name;
        std::string answer;
        bool closed;
        bool ok;
    } cases[] = {
        {"OK", "OK\n", false, true},
        {"ERR", "ERR\n", false, false},
        {"OK with CR", "OK\r\n", false, false},
        {"dropped link", "", true, false},
        {"silence", "", false, false},
    };
    for (const Case& c : cases) {
        FakeNetScope f;
        const auto link = f.net.NewPair();
        DirectoryKeepAlive k;
        k.Start();
        // Now the interval is over and the count has changed as well. Only the COUNT line goes
        // out; it stands in for the PING.
        f.clock.Advance(5000);
        f.net.Feed(link.first, c.answer);
        f.net.End(link.first).peerClosed = c.closed;
        // Anything but an exact OK makes the report fail, and so does getting no answer at all.
        EXPECT_EQ(k.Report(&link.first, 2), c.ok) << c.name;
        const std::vector<uint8_t> sent = f.net.Sent(link.first);
        EXPECT_EQ(std::string(sent.begin(), sent.end()), "COUNT\t2\n") << c.name;
        if (!c.ok) continue;
        // Reported: nothing is due until the next 5000 ms.
        EXPECT_EQ(k.DueLine(2), "");
        f.clock.Advance(4999);
        EXPECT_EQ(k.DueLine(2), "");
        f.clock.Advance(1);
        EXPECT_EQ(k.DueLine(2), "PING\n");
        // Nothing due sends nothing.
        k.Start(2);
        EXPECT_TRUE(k.Report(&link.first, 2));
        EXPECT_EQ(f.net.Sent(link.first).size(), sent.size());
    }
}

// The TCP probe against a directory on real loopback sockets: the probe
// connections it makes and what it sends on them.
class LoopbackDirectory {
 public:
    // The game's own listener, on which the client accepts the probes; the destructor closes it,
    // not the client.
    SocketHandle listener = kNoSocket;
    SocketHandle clientLink = kNoSocket;
    uint16_t gamePort = 0;
    std::vector<std::string> probes;  // what each probe connection sends
    std::vector<std::string> proofs;  // what came back on each

    LoopbackDirectory() {
        SocketLayer& io = Sockets();
        listener = io.OpenTcp();
        EXPECT_TRUE(SetNonBlockingNoDelay(listener));
        // Port 0 lets the system choose a free port, which is read back below and goes into the
        // registration as the game port.
        EXPECT_TRUE(io.BindListen(listener, LoopbackIpv4(), 0, 3));
        gamePort = io.LocalPort(listener);
        directoryListener_ = io.OpenTcp();
        // Listening starts here, before the thread exists, so the connection from Register waits
        // in the queue even if the thread has not reached Accept yet. This listener is not
        // switched to non-blocking, which lets Accept wait.
        EXPECT_TRUE(io.BindListen(directoryListener_, LoopbackIpv4(), 0, 1));
        directoryPort_ = io.LocalPort(directoryListener_);
    }
    ~LoopbackDirectory() {
        // The thread has to end first: it still uses server_ and the listening socket, and server_
        // is set only by it.
        if (thread_.joinable()) thread_.join();
        for (SocketHandle s : {listener, clientLink, directoryListener_, server_})
            if (s != kNoSocket) Sockets().Close(s);
    }
    // May be called once per object. The tests read request and proofs after it without joining
    // the thread, relying on Serve to store both before it sends the final OK.
    std::string Register() {
        thread_ = std::thread([this] { Serve(); });
        ConnectDirectory(&clientLink, "127.0.0.1:" + std::to_string(directoryPort_), false, nullptr);
        return RegisterWaitingGame(clientLink, listener, {gamePort, 2, "T", "N"}, nullptr, nullptr);
    }
    // The registration line as received, without its newline.
    std::string request;

 private:
    // The directory's side, on its own thread: read the registration, send VERIFY, make the probe
    // connections one after another, then answer.
    void Serve() {
        server_ = Sockets().Accept(directoryListener_);
        if (server_ == kNoSocket || !SetNonBlockingNoDelay(server_)) return;
        if (!ReadTextLine(&server_, &request, NetTick(), nullptr)) return;
        Send(server_, "VERIFY\t" + kToken + "\n");
        for (const std::string& probe : probes) {
            SocketHandle c = ConnectTcp({LoopbackIpv4(), gamePort}, 5000, nullptr);
            // Read byte by byte, because the length is not known beforehand: a right probe brings
            // 41 bytes and a wrong one none. The loop ends at the client's close or after 5000 ms
            // without a byte.
            std::string back;
            Send(c, probe);
            // Everything up to the prover's close.
            uint8_t byte;
            while (TransferAll(&c, &byte, 1, false, NetTick(), 5000, nullptr)) back.push_back(char(byte));
            // An empty reply is stored too, so proofs[i] belongs to probes[i].
            proofs.push_back(back);
            Sockets().Close(c);
        }
        // OK goes out whatever the probes brought, so an ERR_PORT in the results is the client's
        // own verdict.
        Send(server_, "OK\n");
    }
    static void Send(SocketHandle s, const std::string& text) {
        SendAll(s, reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()), NetTick(),
                5000, nullptr);
    }
    SocketHandle directoryListener_ = kNoSocket;
    SocketHandle server_ = kNoSocket;
    uint16_t directoryPort_ = 0;
    std::thread thread_;
};

TEST(DirectoryRegistration, TcpProbeOverLoopback) {
    const std::string proof = "QXPROOF\t" + kToken + "\n";
    // The probe is matched by case and by its first 8 bytes; what follows them is ignored. A wrong
    // probe does not end the wait: the client goes on accepting, and a right one after it still
    // counts.
    struct Case {
        const char* name;
        std::vector<std::string> probes;
        std::string result;
        std::vector<std::string> proofs;
    } cases[] = {
        {"probe answered", {"QXPROBE\n"}, "OK", {proof}},
        {"wrong probe gets nothing", {"QXPROBEX"}, "ERR_PORT", {""}},
        {"longer probe counts its 8 bytes", {"QXPROBE\nmore"}, "OK", {proof}},
        {"a wrong then a right probe", {"qxprobe\n", "QXPROBE\n"}, "OK", {"", proof}},
        {"no probe", {}, "ERR_PORT", {}},
    };
    for (const Case& c : cases) {
        // Each case gets fresh sockets and a new game port, so the expected request has to take
        // the port from the object.
        LoopbackDirectory d;
        d.probes = c.probes;
        EXPECT_EQ(d.Register(), c.result) << c.name;
        EXPECT_EQ(d.request, "HOST4\t" + std::to_string(d.gamePort) + "\t2\t54\t4e") << c.name;
        EXPECT_EQ(d.proofs, c.proofs) << c.name;
    }
}

}  // namespace
