// The blocking socket routines over fake sockets and a fake clock: every
// deadline, the 100 ms wait slices, the wrap of the tick count, text lines,
// addresses and the directory requests.
#include "netplay/transport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netplay/text_codec.h"
#include "tests/netplay/fake_net.h"

namespace {

using qxtest::FakeNetScope;

const uint8_t* U8(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

// The number of waits is the timeout divided by 100 and rounded up: 250 gives three (100, 100 and
// 50 ms), and 0 gives none, so a timeout of zero never blocks.
TEST(Transport, WaitEndsAtItsDeadlineInSlicesOf100Ms) {
    const uint32_t timeouts[] = {0, 1, 99, 100, 101, 250, 1800};
    for (uint32_t timeout : timeouts) {
        FakeNetScope f;
        const SocketHandle s = f.net.NewPair().first;
        const uint32_t start = f.clock.now;
        EXPECT_FALSE(WaitSocketReady(s, false, start, timeout, nullptr)) << timeout;
        // The timeout must be used in full and not overrun, even where the last slice is shorter
        // than 100 ms.
        EXPECT_EQ(f.clock.now - start, timeout) << timeout;
        EXPECT_LE(f.net.longestWait, 100u) << timeout;
        EXPECT_EQ(f.net.waits, int((timeout + 99) / 100)) << timeout;
    }
}

TEST(Transport, DeadlinesSurviveTheWrapOfTheTickCount) {
    // Elapsed time has to be the unsigned difference now - start. From 0xFFFFFFC0 with 200 ms the
    // clock wraps after 64 ms and ends at 136. Comparing the clock with start + timeout, which is
    // also 136, would end the wait at once.
    struct Case {
        uint32_t start, timeout;
    } cases[] = {{0xFFFFFFC0u, 200}, {0xFFFFFFFFu, 1}, {0xFFFFFF00u, 256}, {0xFFFFF000u, 45000}};
    for (const Case& c : cases) {
        FakeNetScope f;
        f.clock.now = c.start;
        const SocketHandle s = f.net.NewPair().first;
        EXPECT_FALSE(WaitSocketReady(s, false, c.start, c.timeout, nullptr));
        EXPECT_EQ(uint32_t(f.clock.now - c.start), c.timeout) << c.start;
        EXPECT_LT(f.clock.now, c.start) << "the clock wrapped";
    }
    // A start a little after the wrap is still inside its deadline.
    FakeNetScope f;
    // 5 - 0xFFFFFFF0 is 21 in 32 bits, so 21 of the 100 ms have passed.
    f.clock.now = 5;
    const auto pair = f.net.NewPair();
    f.net.Feed(pair.first, std::string("x"));
    EXPECT_TRUE(WaitSocketReady(pair.first, false, 0xFFFFFFF0u, 100, nullptr));
}

TEST(Transport, WaitSeesReadinessAndErrors) {
    FakeNetScope f;
    const auto pair = f.net.NewPair();
    // A new socket is writable straight away, while reading needs the byte fed next.
    EXPECT_TRUE(WaitSocketReady(pair.first, true, f.clock.now, 100, nullptr));
    f.net.Feed(pair.first, std::string("x"));
    EXPECT_TRUE(WaitSocketReady(pair.first, false, f.clock.now, 100, nullptr));
    // The byte fed above is still unread, so the socket is readable and only the stop request can
    // make this wait fail.
    StopRequest stop{1};
    EXPECT_FALSE(WaitSocketReady(pair.first, false, f.clock.now, 100, &stop));
}

TEST(Transport, TransferAll) {
    FakeNetScope f;
    uint8_t buffer[8] = {};
    // Nothing to move: no socket call at all.
    SocketHandle none = kNoSocket;
    // A length of zero succeeds before the socket or the deadline is looked at, even with no
    // socket and a timeout of 0.
    EXPECT_TRUE(TransferAll(&none, buffer, 0, false, f.clock.now, 0, nullptr));
    EXPECT_TRUE(TransferAll(&none, buffer, 0, true, f.clock.now, 0, nullptr));
    EXPECT_EQ(f.net.recvCalls + f.net.sendCalls, 0);

    struct Case {
        const char* name;
        // closeAfter counts the bytes received before the peer closes. After 4 of 8 the transfer
        // fails; after all 8 the close no longer matters, since nothing more is read.
        uint32_t maxPerRecv, closeAfter;
        bool peerCloses;
        bool ok;
    } cases[] = {
        {"all at once", 0xFFFFFFFF, 0xFFFFFFFF, false, true},
        {"one byte per receive", 1, 0xFFFFFFFF, false, true},
        {"closes half-way", 1, 4, false, false},
        {"closes after the last byte", 3, 8, false, true},
        {"stalls after half", 0xFFFFFFFF, 0xFFFFFFFF, false, false},
    };
    for (const Case& c : cases) {
        FakeNetScope g;
        const auto pair = g.net.NewPair();
        qxtest::FakeEnd& end = g.net.End(pair.first);
        end.maxPerRecv = c.maxPerRecv;
        end.closeAfter = c.closeAfter;
        // This case has the same limits as "all at once" and is told apart only by its name, so
        // renaming it in the table alone would feed all eight bytes and break it.
        const bool stall = std::string(c.name) == "stalls after half";
        g.net.Feed(pair.first, std::string(stall ? "abcd" : "abcdefgh"));
        uint8_t in[8] = {};
        const uint32_t start = g.clock.now;
        EXPECT_EQ(TransferAll(&pair.first, in, 8, false, start, 1000, nullptr), c.ok) << c.name;
        if (c.ok) { EXPECT_EQ(std::string(reinterpret_cast<char*>(in), 8), "abcdefgh") << c.name; }
        // Four bytes arrive at once and the peer stays open, so the call waits for the rest until
        // the whole 1000 ms are gone.
        if (stall) { EXPECT_EQ(g.clock.now - start, 1000u); }
    }

    // Sending in pieces, and a send that fails.
    FakeNetScope g;
    const auto pair = g.net.NewPair();
    // Eight bytes go out as 3, 3 and 2, and each call has to continue where the last one stopped.
    g.net.End(pair.first).maxPerSend = 3;
    EXPECT_TRUE(SendAll(pair.first, U8("abcdefgh"), 8, g.clock.now, 100, nullptr));
    EXPECT_EQ(g.net.Sent(pair.first), std::vector<uint8_t>(U8("abcdefgh"), U8("abcdefgh") + 8));
    g.net.End(pair.first).sendFails = true;
    EXPECT_FALSE(SendAll(pair.first, U8("abc"), 3, g.clock.now, 100, nullptr));
    // A stalled send ends at the deadline.
    const auto stalled = g.net.NewPair();
    // A new pair is needed because the first one now fails every send.
    g.net.End(stalled.first).sendStalls = true;
    const uint32_t start = g.clock.now;
    EXPECT_FALSE(SendAll(stalled.first, U8("abc"), 3, start, 1500, nullptr));
    EXPECT_EQ(g.clock.now - start, 1500u);
}

// The deadline covers the whole transfer and does not start again with each byte. At 10 ms a byte,
// 1000 bytes would take 10 seconds, so the call must give up after 50. The clock therefore has to
// be checked even when the socket is always ready.
TEST(Transport, APeerThatTricklesBytesIsCutOffAtTheDeadline) {
    for (bool send : {false, true}) {
        FakeNetScope f;
        const auto pair = f.net.NewPair();
        f.net.End(pair.first).maxPerRecv = 1;
        f.net.End(pair.first).maxPerSend = 1;
        f.net.Feed(pair.first, std::vector<uint8_t>(1000, 1));
        // Every call finds a byte at once, and takes 10 ms.
        f.net.onRecv = [&](int) { f.clock.Advance(10); };
        f.net.onSend = [&](int) { f.clock.Advance(10); };
        std::vector<uint8_t> buffer(1000);
        const uint32_t start = f.clock.now;
        EXPECT_FALSE(TransferAll(&pair.first, buffer.data(), 1000, send, start, 500, nullptr));
        EXPECT_EQ(f.clock.now - start, 500u) << send;
    }
}

TEST(Transport, TransferAllMovesAtMost65536BytesPerCall) {
    FakeNetScope f;
    const auto pair = f.net.NewPair();
    std::vector<uint8_t> big(200000, 7);
    EXPECT_TRUE(SendAll(pair.first, big.data(), uint32_t(big.size()), f.clock.now, 100, nullptr));
    // 200000 = 3 x 65536 + 3392, hence four calls.
    EXPECT_EQ(f.net.sendCalls, 4);
    f.net.Feed(pair.second, big);
    EXPECT_TRUE(TransferAll(&pair.second, big.data(), uint32_t(big.size()), false, f.clock.now,
                            100, nullptr));
    EXPECT_EQ(f.net.recvCalls, 4);
}

// Only the LF is removed from a line; a CR or a zero byte before it is kept. The longest line
// accepted has 1535 characters, and one more fails even though its LF follows.
TEST(Transport, ReadTextLine) {
    struct Case {
        const char* name;
        std::string stream;
        bool ok;
        std::string line;
    } cases[] = {
        {"plain", "OK\n", true, "OK"},
        {"CR kept", "OK\r\n", true, "OK\r"},
        {"empty line", "\n", true, ""},
        {"stops at the first LF", "a\nb\n", true, "a"},
        {"1535 characters", std::string(1535, 'x') + "\n", true, std::string(1535, 'x')},
        {"1536 characters", std::string(1536, 'x') + "\n", false, ""},
        {"no LF before the close", "OK", false, ""},
        {"zero byte kept", std::string("a\0b\n", 4), true, std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        FakeNetScope f;
        const auto pair = f.net.NewPair();
        f.net.Feed(pair.first, c.stream);
        // The fed bytes can still be read after the close, so "OK" without an LF fails because the
        // stream ends, not because time runs out.
        f.net.End(pair.first).peerClosed = true;
        // The old text shows that a successful read replaces the string rather than appending to
        // it.
        std::string line = "old";
        EXPECT_EQ(ReadTextLine(&pair.first, &line, f.clock.now, nullptr), c.ok) << c.name;
        if (c.ok) { EXPECT_EQ(line, c.line) << c.name; }
    }
    // One byte per recv: the next line stays in the socket.
    FakeNetScope f;
    const auto pair = f.net.NewPair();
    f.net.Feed(pair.first, std::string("one\ntwo\n"));
    std::string line;
    ASSERT_TRUE(ReadTextLine(&pair.first, &line, f.clock.now, nullptr));
    // Four receives take "one" and its LF, and the four bytes of the second line stay behind. A
    // larger read would take bytes that belong to whoever reads the socket next.
    EXPECT_EQ(f.net.recvCalls, 4);
    EXPECT_EQ(f.net.End(pair.first).in.size(), 4u);
}

TEST(Transport, ReadTextLineDeadlineCoversEveryLineFromTheCallersStart) {
    FakeNetScope f;
    const auto pair = f.net.NewPair();
    const uint32_t start = f.clock.now;
    f.net.Feed(pair.first, std::string("first\n"));
    std::string line;
    ASSERT_TRUE(ReadTextLine(&pair.first, &line, start, nullptr));
    // Both reads share one start, so 1700 of the 1800 ms are gone and the unfinished second line
    // gets only the last 100. A deadline counted from each call would end at 3500.
    f.clock.Advance(1700);
    f.net.Feed(pair.first, std::string("sec"));
    EXPECT_FALSE(ReadTextLine(&pair.first, &line, start, nullptr));
    EXPECT_EQ(f.clock.now - start, kTextLineTimeoutMs);
}

// The text is split at its last colon, so "a:b:80" gives the host "a:b". 4294967297 is 2^32 + 1
// and would wrap to port 1 in 32 bits, and 65536 would become 0 in 16 bits, so the range has to be
// checked before the number is narrowed.
TEST(Transport, SplitHostPort) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        uint16_t port;
    } cases[] = {
        {"example.org", true, "example.org", 10000},
        {"example.org:7846", true, "example.org", 7846},
        {"1.2.3.4:65535", true, "1.2.3.4", 65535},
        {"host:1", true, "host", 1},
        {"host:", false, "", 0},
        {"host:12ab", false, "", 0},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:4294967297", false, "", 0},
        {":80", false, "", 0},
        {"", false, "", 0},
        {"[::1]:80", true, "[::1]", 80},
        {"a:b:80", true, "a:b", 80},
    };
    for (const Case& c : cases) {
        std::string host;
        uint16_t port = 0;
        EXPECT_EQ(SplitHostPort(c.text, 10000, &host, &port), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
    std::string host;
    uint16_t port = 0;
    // The rule against port 0 holds for the default as well, not just for a port in the text.
    EXPECT_FALSE(SplitHostPort("host", 0, &host, &port)) << "a default port of 0";
}

TEST(Transport, ResolveHostPort) {
    FakeNetScope f;
    f.net.names["game.example"] = 0x04030201;
    NetAddress a;
    ASSERT_TRUE(ResolveHostPort("game.example", 10000, &a));
    EXPECT_EQ(a.ipv4, 0x04030201u);
    EXPECT_EQ(a.port, 10000);
    // A port in the text takes the place of the default.
    ASSERT_TRUE(ResolveHostPort("game.example:99", 10000, &a));
    EXPECT_EQ(a.port, 99);
    // A bracketed IPv6 literal is split at its last colon and fails to resolve.
    EXPECT_FALSE(ResolveHostPort("[::1]:80", 10000, &a));
    EXPECT_FALSE(ResolveHostPort("unknown", 10000, &a));
}

// A socket that becomes ready is not yet connected: in "refused" the wait ends at once, and only
// the pending error read afterwards tells failure from success. "No answer" is never ready and
// uses up all of the 8000 ms.
TEST(Transport, ConnectTcp) {
    struct Case {
        const char* name;
        int connectResult;
        bool ready;
        int pendingError;
        bool connected;
        uint32_t waited;
    } cases[] = {
        {"at once", 0, true, 0, true, 0},
        {"after a wait", kIoWouldBlock, true, 0, true, 0},
        {"refused", kIoWouldBlock, true, 111, false, 0},
        {"no answer", kIoWouldBlock, false, 0, false, 8000},
        {"connect error", kIoError, true, 0, false, 0},
    };
    for (const Case& c : cases) {
        FakeNetScope f;
        f.net.nextOpened.connectResult = c.connectResult;
        f.net.nextOpened.connectReady = c.ready;
        f.net.nextOpened.pendingError = c.pendingError;
        const uint32_t start = f.clock.now;
        NetAddress to;
        to.port = 5;
        const SocketHandle s = ConnectTcp(to, 8000, nullptr);
        EXPECT_EQ(s != kNoSocket, c.connected) << c.name;
        EXPECT_EQ(f.clock.now - start, c.waited) << c.name;
        // One attempt is made per call, with no second socket after a failure.
        EXPECT_EQ(f.net.opened, 1) << c.name;
        // Every failed socket is closed.
        EXPECT_EQ(f.net.closed.size(), c.connected ? 0u : 1u) << c.name;
    }
    FakeNetScope f;
    // When no socket can be opened, the result is the same kNoSocket as for a failed connection.
    f.net.openFails = true;
    EXPECT_EQ(ConnectTcp(NetAddress(), 8000, nullptr), kNoSocket);
}

// The default port is 7846, or 7847 with tls, and a port in the address replaces either. With tls
// the call returns false yet leaves a connected socket in its output, so the result alone does not
// tell a caller whether there is a socket to close.
TEST(Transport, ConnectDirectory) {
    struct Case {
        const char* address;
        bool tls;
        bool result;
        bool socket;
        uint16_t port;
    } cases[] = {
        {"dir.example", false, true, true, 7846},
        {"dir.example", true, false, true, 7847},
        {"dir.example:9000", true, false, true, 9000},
        {"dir.example:9000", false, true, true, 9000},
        {"nowhere", false, false, false, 0},
        {"dir.example:x", true, false, false, 0},
    };
    for (const Case& c : cases) {
        FakeNetScope f;
        f.net.names["dir.example"] = 0x0100007F;
        f.net.nextOpened.connectResult = 0;
        // Starting from a value other than kNoSocket shows that a failure before connecting also
        // writes the output.
        SocketHandle s = 123;
        EXPECT_EQ(ConnectDirectory(&s, c.address, c.tls, nullptr), c.result) << c.address;
        EXPECT_EQ(s != kNoSocket, c.socket) << c.address;
        if (c.socket) { EXPECT_EQ(f.net.lastConnect.port, c.port) << c.address; }
    }
}

// The result is the reply line without its LF. An empty line from the directory looks the same as
// a failure, so a caller cannot tell the two apart.
TEST(Transport, DirectoryRequestGivesAnEmptyTextForEveryFailure) {
    struct Case {
        const char* name;
        std::string reply;
        bool sendFails, sendStalls, closes;
        std::string result;
    } cases[] = {
        {"answer", "OK\n", false, false, false, "OK"},
        {"answer with CR", "OK\r\n", false, false, false, "OK\r"},
        {"send fails", "OK\n", true, false, false, ""},
        {"send stalls", "OK\n", false, true, false, ""},
        {"closed before the LF", "OK", false, false, true, ""},
        {"no answer", "", false, false, false, ""},
        {"line too long", std::string(1600, 'a') + "\n", false, false, false, ""},
        {"empty line", "\n", false, false, false, ""},
    };
    for (const Case& c : cases) {
        FakeNetScope f;
        const auto pair = f.net.NewPair();
        qxtest::FakeEnd& end = f.net.End(pair.first);
        end.sendFails = c.sendFails;
        end.sendStalls = c.sendStalls;
        f.net.Feed(pair.first, c.reply);
        // Only this case ends by a close. "No answer" leaves the peer open and has to run into the
        // line's deadline.
        if (c.closes) end.peerClosed = true;
        const uint32_t start = f.clock.now;
        EXPECT_EQ(DirectoryRequest(&pair.first, "PING\n"), c.result) << c.name;
        // Send (1500 ms) and line (1800 ms) are both bounded.
        EXPECT_LE(f.clock.now - start, 1500u + 1800u) << c.name;
        // The request must have gone out whole whatever became of the answer, except where the
        // sending itself was made to fail.
        if (!c.sendFails && !c.sendStalls) {
            EXPECT_EQ(f.net.Sent(pair.first), std::vector<uint8_t>(U8("PING\n"), U8("PING\n") + 5));
        }
    }
    FakeNetScope f;
    const SocketHandle none = kNoSocket;
    // Without a socket the request ends before any send or receive is tried.
    EXPECT_EQ(DirectoryRequest(&none, "PING\n"), "");
    EXPECT_EQ(f.net.sendCalls + f.net.recvCalls, 0);
}

TEST(TextCodec, Hex) {
    // The length is given because the text begins with a zero byte, which would otherwise end it
    // at once.
    EXPECT_EQ(HexEncode(std::string("\x00\x0F\xA5\xFF", 4)), "000fa5ff");
    EXPECT_EQ(HexEncode(""), "");
    struct Case {
        std::string text;
        // The range runs from begin up to but not including end: 2 to 6 in "xx0a1Bxx" covers
        // "0a1B". An empty range succeeds, while an odd length, an end before the begin or an end
        // past the text is refused.
        size_t begin, end;
        bool ok;
        std::string bytes;
    } cases[] = {
        {"a5", 0, 2, true, "\xA5"},
        {"A5", 0, 2, true, "\xA5"},
        {"fF00", 0, 4, true, std::string("\xFF\x00", 2)},
        {"xx0a1Bxx", 2, 6, true, "\x0A\x1B"},
        {"abc", 0, 3, false, ""},
        {"g0", 0, 2, false, ""},
        {"0 ", 0, 2, false, ""},
        {"abcd", 2, 2, true, ""},
        {"abcd", 3, 2, false, ""},
        {"abcd", 2, 6, false, ""},
    };
    for (const Case& c : cases) {
        // Decoded bytes are appended to what the string already holds, which the prefix makes
        // visible.
        std::string out = "pre";
        EXPECT_EQ(HexDecode(c.text, c.begin, c.end, &out), c.ok) << c.text;
        if (c.ok) { EXPECT_EQ(out, "pre" + c.bytes) << c.text; }
    }
}

}  // namespace
