/*
 * Exercises ChatBridge without a network and, but for the last test, without a thread.
 * StartWithoutThread is handed a fake requester and clock, after which each WorkerPass call does
 * one step, a poll, a send or nothing, and returns the wait in milliseconds. Scripted replies
 * travel from FakeServer through a poll to PopIncoming, and lines given to QueueOutgoing end up as
 * recorded calls. Switching between modes 1 and 2 makes the next pass poll at once. The clock is
 * shared by the tests, so the fixture's Start resets it.
 */
#include "netplay/chat_bridge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Milliseconds, moved by the tests and by each FakeServer request. It is a global so that a plain
// function can serve as the clock.
uint32_t fakeNow = 0;
uint32_t FakeClock() { return fakeNow; }

struct Call {
    std::string path;
    bool post = false;
    std::string body;
    std::string token;
};

// Answers polls with `reply`, records every request, and runs `during` in the
// middle of a request (the worker holds no lock there).
class FakeServer : public BridgeRequester {
public:
    // A null body marks a poll and anything else a send. On a failed poll the response is left
    // untouched.
    bool Request(const ChatBridgeSettings& settings, const char* path, const std::string* body,
                 std::string* response) override {
        calls.push_back({path, body != nullptr, body ? *body : std::string(), settings.token});
        // Time passes inside the request, so a poll begun at 100000 ends at 100020, and the
        // spacing test counts from that end.
        fakeNow += takes;
        if (during) {
            // The hook is copied out and cleared before it runs, so it fires for one request only
            // and may install a new hook without destroying the function being executed.
            auto run = during;
            during = nullptr;
            run();
        }
        if (body == nullptr) {
            if (!pollOk) return false;
            *response = reply;
            return true;
        }
        return postOk;
    }
    std::vector<Call> calls;
    std::string reply = "[]";
    bool pollOk = true;
    bool postOk = true;
    uint32_t takes = 20;  // ms each request lasts
    std::function<void()> during;
};

ChatBridgeSettings Enabled(bool relay = false) {
    ChatBridgeSettings s;
    s.enabled = true;
    s.relayGuests = relay;
    s.url = "http://127.0.0.1:4242";
    s.gateway = "gw";
    s.nickname = "Me";
    s.token = "secret";
    return s;
}

class Bridge : public ::testing::Test {
protected:
    void Start(const ChatBridgeSettings& s) {
        fakeNow = 100000;
        bridge.StartWithoutThread(s, &server, FakeClock, 77);
    }
    std::string Msg(const std::string& gateway, const std::string& user, const std::string& text,
                    const std::string& event = "", const std::string& userid = "") {
        return "{\"gateway\":" + JsonQuote(gateway) + ",\"username\":" + JsonQuote(user) +
               ",\"text\":" + JsonQuote(text) + ",\"event\":" + JsonQuote(event) +
               ",\"userid\":" + JsonQuote(userid) + "}";
    }
    std::vector<std::string> PopAll(ChatBridgeMode mode) {
        std::vector<std::string> lines;
        std::string line;
        while (bridge.PopIncoming(mode, &line)) lines.push_back(line);
        return lines;
    }
    // Declared before the bridge, which keeps using its address, so that it is destroyed after it.
    FakeServer server;
    ChatBridge bridge;
};

TEST_F(Bridge, StartsInModeOneAndPollsAtOnce) {
    Start(Enabled());
    EXPECT_EQ(bridge.Mode(), 1);
    EXPECT_EQ(bridge.StatusText(), "Connecting...");
    EXPECT_EQ(bridge.UserId(), "quenatrix-77-100000");
    EXPECT_EQ(bridge.WorkerPass(), 0u);
    ASSERT_EQ(server.calls.size(), 1u);
    EXPECT_EQ(server.calls[0].path, "/api/messages");
    EXPECT_FALSE(server.calls[0].post);
    EXPECT_EQ(bridge.StatusText(), "Connected");
}

TEST_F(Bridge, DisabledDoesNothing) {
    ChatBridgeSettings s = Enabled();
    s.enabled = false;
    Start(s);
    EXPECT_EQ(bridge.StatusText(), "Disabled");
    EXPECT_FALSE(bridge.IsActive(1));
    EXPECT_FALSE(bridge.QueueOutgoing(1, nullptr, "hi", false));
    EXPECT_EQ(bridge.WorkerPass(), ChatBridge::kWaitForever);
    EXPECT_TRUE(server.calls.empty());
    std::string line;
    EXPECT_FALSE(bridge.PopIncoming(1, &line));
    // Mode 0 sleeps too.
    bridge.ApplySettings(Enabled());
    // The settings are enabled and a first poll would be due, so the empty call list shows that
    // mode 0 alone holds the worker back.
    bridge.SetMode(0);
    EXPECT_EQ(bridge.StatusText(), "Available offline or as native netplay host");
    EXPECT_EQ(bridge.WorkerPass(), ChatBridge::kWaitForever);
    EXPECT_TRUE(server.calls.empty());
}

TEST_F(Bridge, NoWorkerIsInert) {
    ChatBridge lone;
    EXPECT_FALSE(lone.IsActive(0));
    EXPECT_FALSE(lone.QueueOutgoing(0, nullptr, "x", false));
    lone.ApplySettings(Enabled());
    EXPECT_EQ(lone.StatusText(), "Bridge worker unavailable");
    EXPECT_FALSE(lone.IsActive(0));
}

// At least 750 ms from the end of one poll to the start of the next; sends
// go between polls, one per pass.
TEST_F(Bridge, PollsAreSpacedAndSendsGoBetween) {
    Start(Enabled());
    bridge.WorkerPass();
    const uint32_t pollEnd = fakeNow;
    ASSERT_EQ(server.calls.size(), 1u);
    struct Step {
        uint32_t at;  // ms after the poll ended
        size_t calls;
        uint32_t wait;
    };
    // The first poll ended at 100020. At 100769, 749 ms later, the pass is still idle and asks for
    // 100 ms. At 100770 the second poll runs, and a pass that made a request returns 0.
    const Step steps[] = {{0, 1, 100}, {100, 1, 100}, {749, 1, 100}, {750, 2, 0}};
    for (const Step& s : steps) {
        fakeNow = pollEnd + s.at;
        EXPECT_EQ(bridge.WorkerPass(), s.wait) << s.at;
        EXPECT_EQ(server.calls.size(), s.calls) << s.at;
    }
    // Two queued lines go out in the next two passes, not in one.
    ASSERT_TRUE(bridge.QueueOutgoing(1, nullptr, "one", false));
    ASSERT_TRUE(bridge.QueueOutgoing(1, nullptr, "two", false));
    // The second poll ended at 100790. The sends run from 100800 to 100840, well inside its 750
    // ms, so no poll comes between them and the last pass is idle.
    fakeNow += 10;
    EXPECT_EQ(bridge.WorkerPass(), 0u);
    EXPECT_EQ(server.calls.size(), 3u);
    EXPECT_EQ(bridge.WorkerPass(), 0u);
    ASSERT_EQ(server.calls.size(), 4u);
    EXPECT_EQ(server.calls[2].path, "/api/message");
    EXPECT_TRUE(server.calls[2].post);
    EXPECT_EQ(server.calls[2].body, BridgeMessageBody("gw", "Me", "one", bridge.UserId()));
    EXPECT_EQ(server.calls[3].body, BridgeMessageBody("gw", "Me", "two", bridge.UserId()));
    EXPECT_EQ(bridge.WorkerPass(), 100u);
}

TEST_F(Bridge, ThirtyThirdOutgoingIsRefusedUntilOneIsSent) {
    Start(Enabled());
    bridge.WorkerPass();  // the first poll
    // With the first poll done, none is due yet, so the next pass sends m0 and frees one of the 32
    // places. That lets m32 in and leaves m33 refused.
    for (int i = 0; i < 32; i++)
        ASSERT_TRUE(bridge.QueueOutgoing(1, nullptr, "m" + std::to_string(i), false)) << i;
    EXPECT_FALSE(bridge.QueueOutgoing(1, nullptr, "m32", false));
    bridge.WorkerPass();
    ASSERT_EQ(server.calls.back().path, "/api/message");
    EXPECT_TRUE(bridge.QueueOutgoing(1, nullptr, "m32", false));
    EXPECT_FALSE(bridge.QueueOutgoing(1, nullptr, "m33", false));
}

TEST_F(Bridge, WhoMayQueue) {
    // Here mode is the bridge's own and asked is the one named in the call; a line is refused when
    // they differ. In mode 1 a guest's line is refused even with relaying on, in mode 2 it needs
    // relaying, and an empty line is refused.
    struct Case {
        ChatBridgeMode mode;
        bool relay;
        ChatBridgeMode asked;
        bool guest;
        std::string text;
        bool queued;
    };
    const Case cases[] = {
        {1, true, 1, false, "hi", true},
        {1, true, 1, true, "hi", false},  // a guest line never goes out offline
        {1, false, 2, false, "hi", false},  // another mode
        {2, false, 2, false, "hi", true},  // the host's own line whatever RelayGuests says
        {2, false, 2, true, "hi", false},
        {2, true, 2, true, "hi", true},
        {1, false, 1, false, "", false},
    };
    for (const Case& c : cases) {
        ChatBridge b;
        b.StartWithoutThread(Enabled(c.relay), &server, FakeClock, 1);
        b.SetMode(c.mode);
        EXPECT_EQ(b.QueueOutgoing(c.asked, nullptr, c.text, c.guest), c.queued)
            << c.mode << " " << c.relay << " " << c.asked << " " << c.guest;
    }
}

TEST_F(Bridge, UserNameOfALine) {
    struct Case {
        const char* given;
        std::string nickname;
        std::string sent;
    };
    // Null asks for the nickname from the settings, while an empty name does not: it becomes
    // Player even though the nickname is Me. An empty nickname becomes Player too.
    const Case cases[] = {{nullptr, "Me", "Me"}, {"Guest", "Me", "Guest"},
                          {nullptr, "", "Player"}, {"", "Me", "Player"}};
    for (const Case& c : cases) {
        FakeServer s;
        ChatBridge b;
        ChatBridgeSettings settings = Enabled();
        settings.nickname = c.nickname;
        b.StartWithoutThread(settings, &s, FakeClock, 1);
        b.WorkerPass();
        ASSERT_TRUE(b.QueueOutgoing(1, c.given, "x", false));
        b.WorkerPass();
        EXPECT_EQ(s.calls.back().body, BridgeMessageBody("gw", c.sent, "x", b.UserId()));
    }
    ChatBridge b;
    ChatBridgeSettings settings = Enabled();
    settings.nickname = "";
    b.StartWithoutThread(settings, &server, FakeClock, 1);
    EXPECT_EQ(b.GetNickname(), "Player");
}

TEST_F(Bridge, IncomingFilterAndLines) {
    Start(Enabled());
    const std::string own = bridge.UserId();
    // Three of the eight messages survive. One names another gateway and one differs from it in
    // case, one carries an event, one has this bridge's own user id, and one is blank once control
    // bytes become spaces. The 40-byte name is cut to 32. The last literal of eve's text is split
    // because c would otherwise be read as a hex digit of the escape before it.
    server.reply = "[" + Msg("gw", "ann", "hello") + "," + Msg("other", "bob", "no") + "," +
                   Msg("gw", "cy", "joined", "join_leave") + "," + Msg("gw", "me", "echo", "", own) +
                   "," + Msg("gw", std::string(40, 'n'), "long name") + "," +
                   Msg("gw", "dee", " \t\x01\x7f ") + "," + Msg("gw", "eve", "a\tb\x7f" "c") +
                   "," + Msg("GW", "fay", "case") + "]";
    bridge.WorkerPass();
    const std::vector<std::string> expected = {
        "[MB] ann: hello",
        "[MB] " + std::string(32, 'n') + ": long name",
        "[MB] eve: a b c",
    };
    EXPECT_EQ(PopAll(1), expected);
}

TEST_F(Bridge, TextIsCutTo160Bytes) {
    BridgeMessage m;
    m.username = "u";
    m.text = std::string(200, 'x');
    // Only the text counts towards the 160, so the whole line is 5 + 3 + 160 = 168 bytes.
    EXPECT_EQ(FormatBridgeLine(m), "[MB] u: " + std::string(160, 'x'));
    m.text = "";
    EXPECT_EQ(FormatBridgeLine(m), "");
}

TEST_F(Bridge, IncomingQueueHoldsThirtyTwo) {
    Start(Enabled());
    std::string reply = "[";
    // All 40 come in one reply. Those numbered 0 to 31 are kept and the rest dropped, so a full
    // queue loses new lines, not old ones.
    for (int i = 0; i < 40; i++) reply += (i ? "," : "") + Msg("gw", "u", std::to_string(i));
    server.reply = reply + "]";
    bridge.WorkerPass();
    const std::vector<std::string> lines = PopAll(1);
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines.back(), "[MB] u: 31");
    // A popping mode other than the current one takes nothing.
    bridge.WorkerPass();
    std::string line;
    EXPECT_FALSE(bridge.PopIncoming(2, &line));
}

TEST_F(Bridge, ModeChangeDuringAPollDiscardsItsMessages) {
    Start(Enabled());
    server.reply = "[" + Msg("gw", "ann", "old") + "]";
    // The change lands while the poll is in flight. The generation rises, and the reply fetched
    // under the old one is thrown away even though the request succeeded.
    server.during = [this] { bridge.SetMode(2); };
    const uint32_t before = bridge.Generation();
    EXPECT_EQ(bridge.WorkerPass(), 0u);
    EXPECT_EQ(bridge.Generation(), before + 1);
    std::string line;
    EXPECT_FALSE(bridge.PopIncoming(2, &line));
    // Its status too: still the reset's text.
    EXPECT_EQ(bridge.StatusText(), "Connecting...");
    // The next pass polls at once, without waiting 750 ms.
    server.reply = "[" + Msg("gw", "ann", "new") + "]";
    EXPECT_EQ(bridge.WorkerPass(), 0u);
    EXPECT_EQ(server.calls.size(), 2u);
    EXPECT_EQ(server.calls[1].path, "/api/messages");
    EXPECT_EQ(PopAll(2), std::vector<std::string>{"[MB] ann: new"});
}

TEST_F(Bridge, SameModeTwiceKeepsTheQueues) {
    Start(Enabled());
    server.reply = "[" + Msg("gw", "ann", "one") + "," + Msg("gw", "ann", "two") + "]";
    bridge.WorkerPass();
    ASSERT_TRUE(bridge.QueueOutgoing(1, nullptr, "out", false));
    const uint32_t g = bridge.Generation();
    bridge.SetMode(1);
    EXPECT_EQ(bridge.Generation(), g);
    EXPECT_EQ(PopAll(1).size(), 2u);
    // Leaving and returning counts as two changes, though the mode ends where it began, so the
    // outgoing line is dropped.
    bridge.SetMode(2);
    bridge.SetMode(1);
    EXPECT_EQ(bridge.Generation(), g + 2);
    bridge.WorkerPass();  // polls (new generation): the queued line was dropped
    bridge.WorkerPass();
    for (const Call& c : server.calls) EXPECT_FALSE(c.post);
}

TEST_F(Bridge, RelayAnnouncements) {
    Start(Enabled(true));
    bridge.SetMode(2);
    std::string line;
    ASSERT_TRUE(bridge.PopIncoming(2, &line));
    EXPECT_EQ(line, "[MB] Guest chat is now relayed to Matterbridge.");
    EXPECT_FALSE(bridge.PopIncoming(2, &line));
    ChatBridgeSettings off = Enabled(false);
    bridge.ApplySettings(off);
    ASSERT_TRUE(bridge.PopIncoming(2, &line));
    EXPECT_EQ(line, "[MB] Guest chat relay is off.");
    EXPECT_FALSE(bridge.PopIncoming(2, &line));
    // A mode change forgets what was announced.
    bridge.ApplySettings(Enabled(true));
    ASSERT_TRUE(bridge.PopIncoming(2, &line));
    // The waiting notice was popped first, so the one found after returning is new, caused by the
    // mode change with the settings unchanged.
    bridge.SetMode(1);
    bridge.SetMode(2);
    ASSERT_TRUE(bridge.PopIncoming(2, &line));
    EXPECT_EQ(line, "[MB] Guest chat is now relayed to Matterbridge.");
    // Mode 1 never announces.
    bridge.SetMode(1);
    EXPECT_FALSE(bridge.PopIncoming(1, &line));
}

TEST_F(Bridge, NoAnnouncementWithoutRelay) {
    Start(Enabled(false));
    // The notice that relaying is off follows an earlier one that it is on; entering mode 2 with
    // it off is silent.
    bridge.SetMode(2);
    std::string line;
    EXPECT_FALSE(bridge.PopIncoming(2, &line));
}

TEST_F(Bridge, StatusTexts) {
    Start(Enabled());
    server.pollOk = false;
    bridge.WorkerPass();
    EXPECT_EQ(bridge.StatusText(), "Cannot read from Matterbridge");
    server.pollOk = true;
    server.reply = "[] junk";  // a malformed response fails the poll too
    fakeNow += 750;
    bridge.WorkerPass();
    EXPECT_EQ(bridge.StatusText(), "Cannot read from Matterbridge");
    server.reply = "[]";
    fakeNow += 750;
    bridge.WorkerPass();
    EXPECT_EQ(bridge.StatusText(), "Connected");
    server.postOk = false;
    ASSERT_TRUE(bridge.QueueOutgoing(1, nullptr, "lost", false));
    bridge.WorkerPass();
    EXPECT_EQ(bridge.StatusText(), "Cannot send to Matterbridge");
    fakeNow += 750;
    // The failed send outlives the poll: reading works, yet the text keeps mentioning it until a
    // later send succeeds or the generation changes.
    bridge.WorkerPass();
    EXPECT_EQ(bridge.StatusText(), "Connected. Last send failed.");
    // A failed message is not retried.
    const size_t calls = server.calls.size();
    EXPECT_EQ(bridge.WorkerPass(), 100u);
    EXPECT_EQ(server.calls.size(), calls);
    // A new generation forgets the failed send.
    bridge.SetMode(2);
    bridge.WorkerPass();
    EXPECT_EQ(bridge.StatusText(), "Connected");
    // So does a send that succeeds.
    server.postOk = false;
    ASSERT_TRUE(bridge.QueueOutgoing(2, nullptr, "lost", false));
    bridge.WorkerPass();
    server.postOk = true;
    ASSERT_TRUE(bridge.QueueOutgoing(2, nullptr, "sent", false));
    bridge.WorkerPass();
    fakeNow += 750;
    bridge.WorkerPass();
    EXPECT_EQ(bridge.StatusText(), "Connected");
}

TEST_F(Bridge, SendFailureAfterAChangeKeepsTheNewStatus) {
    Start(Enabled());
    bridge.WorkerPass();
    server.postOk = false;
    ASSERT_TRUE(bridge.QueueOutgoing(1, nullptr, "x", false));
    // The send fails after the mode has changed, so its error belongs to the old generation and
    // must not replace the reset's text.
    server.during = [this] { bridge.SetMode(2); };
    bridge.WorkerPass();
    EXPECT_EQ(bridge.StatusText(), "Connecting...");
}

TEST_F(Bridge, TheTokenGoesWithEveryRequestFromTheSettingsCopy) {
    Start(Enabled());
    bridge.WorkerPass();
    ChatBridgeSettings s = Enabled();
    s.token = "other";
    // New settings make the next pass poll at once. The clock has not moved since the first poll
    // ended, so the second call is due to the change, not to the spacing.
    bridge.ApplySettings(s);
    bridge.WorkerPass();
    ASSERT_EQ(server.calls.size(), 2u);
    EXPECT_EQ(server.calls[0].token, "secret");
    EXPECT_EQ(server.calls[1].token, "other");
}

// The worker thread: started and stopped, a change wakes it at once.
std::unique_ptr<BridgeRequester> NoRequester() { return nullptr; }
// Time stands still, so the 750 ms spacing never runs out and the poll seen in the thread test has
// to come from the settings change.
uint32_t ZeroClock() { return 0; }

// Until `status` shows, for at most 20 s (the worker runs on its own).
bool StatusShows(const ChatBridge& b, const std::string& status) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (b.StatusText() != status) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(BridgeThread, StartsAndStops) {
    ChatBridge b;
    ChatBridgeSettings s;
    s.enabled = false;
    // The worker gets a factory that yields no requester, so its polls fail without touching the
    // network.
    b.StartWith(s, NoRequester, ZeroClock, 5);
    EXPECT_TRUE(b.WorkerExists());
    EXPECT_EQ(b.StatusText(), "Disabled");
    // Disabled, the worker waits without a time limit: only the change wakes
    // it, and its poll at once (without a requester it cannot read) shows.
    s.enabled = true;
    b.ApplySettings(s);
    EXPECT_TRUE(StatusShows(b, "Cannot read from Matterbridge")) << b.StatusText();
    // The settings are still enabled, so the checks below show that losing the worker is enough to
    // make the bridge inactive.
    b.Stop();
    EXPECT_FALSE(b.WorkerExists());
    EXPECT_FALSE(b.IsActive(1));
}

}  // namespace
