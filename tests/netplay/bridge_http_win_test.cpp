// The chat bridge's Windows half: the URL check through WinINet, the request
// routine against a fake WinINet table (flags, headers, status, limits,
// handles), the protected token in the settings file, and the requests and
// the whole bridge against the stand-in server (QX_MB_PORT, token
// kToken) on 127.0.0.1.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "netplay/bridge_http_win.h"
#include "netplay/chat_bridge_win.h"

namespace {

const char kToken[] = "t0ken-s3cret";

// ---------------------------------------------------------------------------
// The URL check with the system's WinINet.

TEST(BridgeUrl, Table) {
    WinInetApi api;
    LoadWinInetApi(&api);
    // A missing entry point would make every URL fail, and the refused rows would then pass for
    // the wrong reason.
    ASSERT_TRUE(api.Complete());
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int port;
        bool secure;
    };
    // Without a port the scheme decides: 80 for http and 443 for https. One closing slash is
    // allowed; a path, a second slash, a query, a fragment, a user name, another scheme, a space,
    // a backslash or a tab is refused.
    const Case cases[] = {
        {"http://127.0.0.1:4242", true, "127.0.0.1", 4242, false},
        {"http://127.0.0.1:4242/", true, "127.0.0.1", 4242, false},
        {"http://chat.example", true, "chat.example", 80, false},
        {"https://chat.example", true, "chat.example", 443, true},
        {"https://chat.example:8443/", true, "chat.example", 8443, true},
        {"http://chat.example/api", false, "", 0, false},
        {"http://chat.example//", false, "", 0, false},
        {"http://chat.example/?q=1", false, "", 0, false},
        {"http://chat.example/#top", false, "", 0, false},
        {"http://user@chat.example/", false, "", 0, false},
        {"http://user:pw@chat.example/", false, "", 0, false},
        {"ftp://chat.example/", false, "", 0, false},
        {"http://chat example/", false, "", 0, false},
        {"http://chat.example\\x/", false, "", 0, false},
        {"http://chat.example/\t", false, "", 0, false},
        {"", false, "", 0, false},
        {"chat.example", false, "", 0, false},
    };
    for (const Case& c : cases) {
        BridgeUrlParts parts;
        EXPECT_EQ(ParseBridgeUrl(c.url, &parts, api), c.ok) << c.url;
        // The parts are compared only for accepted URLs; the host and port in the refused rows are
        // fillers.
        if (!c.ok) continue;
        EXPECT_EQ(parts.host, c.host) << c.url;
        EXPECT_EQ(parts.port, c.port) << c.url;
        EXPECT_EQ(parts.secure, c.secure) << c.url;
    }
    // Without every entry point no URL passes.
    WinInetApi partial = api;
    // Changed in a copy, because the original is still needed to free the library below. Parsing
    // has no use for this function, so the refusal shows that the table is checked as a whole.
    partial.InternetReadFile = nullptr;
    BridgeUrlParts parts;
    EXPECT_FALSE(ParseBridgeUrl("http://127.0.0.1:4242", &parts, partial));
    FreeWinInetApi(&api);
}

// ---------------------------------------------------------------------------
// The request routine against a fake WinINet.

struct FakeInet {
    // What the code under test handed to WinINet, stored by the fake functions for the checks
    // afterwards.
    std::string agent, server, verb, path, headers, body;
    INTERNET_PORT port = 0;
    DWORD flags = 0;
    // Only the options that were set to 2500, in the order of the calls.
    std::vector<DWORD> options;
    // The numbers of the closed handles in order, which shows both a missing and a doubled close.
    std::vector<int> closed;
    // From here on the fields steer the fakes: the status and body they answer with, and how their
    // clock runs.
    DWORD status = 200;
    std::string reply;
    size_t replyPos = 0;
    bool endless = false;  // every read returns a full piece
    // Milliseconds that pass with each look at the clock; 0 stops time.
    DWORD tickStep = 0;
    DWORD tick = 1000;
};
// The fake functions have WinINet's signatures and no room for a test object, so they reach their
// state through this pointer. It is valid only between SetUp and TearDown of FakeRequest.
FakeInet* fake = nullptr;

// Non-null, so that they count as opened, and different, so that FakeClose can tell them apart.
// Nothing may follow them as pointers.
HINTERNET const kSession = reinterpret_cast<HINTERNET>(1);
HINTERNET const kConnection = reinterpret_cast<HINTERNET>(2);
HINTERNET const kRequest = reinterpret_cast<HINTERNET>(3);

HINTERNET WINAPI FakeOpen(LPCSTR agent, DWORD, LPCSTR, LPCSTR, DWORD) {
    fake->agent = agent;
    return kSession;
}
BOOL WINAPI FakeSetOption(HINTERNET, DWORD option, LPVOID value, DWORD) {
    // A time-out of another length is accepted but not recorded, so it shows up as a missing entry
    // in the expected list.
    if (*static_cast<DWORD*>(value) == 2500) fake->options.push_back(option);
    return TRUE;
}
HINTERNET WINAPI FakeConnect(HINTERNET, LPCSTR server, INTERNET_PORT port, LPCSTR, LPCSTR, DWORD,
                             DWORD, DWORD_PTR) {
    fake->server = server;
    fake->port = port;
    return kConnection;
}
HINTERNET WINAPI FakeOpenRequest(HINTERNET, LPCSTR verb, LPCSTR path, LPCSTR, LPCSTR, LPCSTR*,
                                 DWORD flags, DWORD_PTR) {
    fake->verb = verb;
    fake->path = path;
    fake->flags = flags;
    return kRequest;
}
BOOL WINAPI FakeSend(HINTERNET, LPCSTR headers, DWORD length, LPVOID body, DWORD bodyLength) {
    // Relies on the real length being passed. The -1 that WinINet also allows for a terminated
    // string would make this copy run far past the text.
    fake->headers = headers ? std::string(headers, length) : std::string();
    fake->body = body ? std::string(static_cast<char*>(body), bodyLength) : std::string();
    return TRUE;
}
BOOL WINAPI FakeQuery(HINTERNET, DWORD level, LPVOID buffer, LPDWORD size, LPDWORD) {
    // Answers only a query for the status as a number into a 4-byte buffer. Anything else fails,
    // as if the server had sent no status.
    if (level != (HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER) || *size != 4) return FALSE;
    *static_cast<DWORD*>(buffer) = fake->status;
    return TRUE;
}
BOOL WINAPI FakeRead(HINTERNET, LPVOID buffer, DWORD size, LPDWORD read) {
    // Never reports the end of the body, so the request returns only if the caller limits the size
    // itself.
    if (fake->endless) {
        std::memset(buffer, ' ', size);
        *read = size;
        return TRUE;
    }
    // Hands out the rest of the reply in pieces of the size asked for. Once it is used up n is 0,
    // and success with 0 bytes is WinINet's sign for the end of the body.
    const size_t n = std::min<size_t>(size, fake->reply.size() - fake->replyPos);
    std::memcpy(buffer, fake->reply.data() + fake->replyPos, n);
    fake->replyPos += n;
    *read = DWORD(n);
    return TRUE;
}
BOOL WINAPI FakeClose(HINTERNET handle) {
    fake->closed.push_back(int(reinterpret_cast<intptr_t>(handle)));
    return TRUE;
}
DWORD WINAPI FakeTick() {
    // Moves on before answering: with a step of 833 the first call gives 1833 and the second 2666.
    fake->tick += fake->tickStep;
    return fake->tick;
}

// Gives every test a table of fakes and a fresh state, with settings for an https server and a
// token. A test changes the settings or the state first and then makes its request.
class FakeRequest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadWinInetApi(&system_);
        fake = &state;
        // Splitting a URL needs no network, so this one function is the real one and everything
        // else is replaced. The library behind it must stay loaded until the test is over.
        api.InternetCrackUrlA = system_.InternetCrackUrlA;
        api.InternetOpenA = FakeOpen;
        api.InternetConnectA = FakeConnect;
        api.HttpOpenRequestA = FakeOpenRequest;
        api.HttpSendRequestA = FakeSend;
        api.HttpQueryInfoA = FakeQuery;
        api.InternetSetOptionA = FakeSetOption;
        api.InternetReadFile = FakeRead;
        api.InternetCloseHandle = FakeClose;
        api.TickCount = FakeTick;
        settings.url = "https://chat.example";
        settings.token = kToken;
    }
    void TearDown() override {
        // Cleared because the state it points to is destroyed with the fixture.
        fake = nullptr;
        FreeWinInetApi(&system_);
    }
    WinInetApi system_;
    WinInetApi api;
    FakeInet state;
    ChatBridgeSettings settings;
};

TEST_F(FakeRequest, HttpsAsksForASecureConnectionWithTheToken) {
    std::string response;
    const std::string body = "{\"text\":\"x\"}";
    // The body pointer decides the verb: with a body the request is a POST, and with null, as in
    // the tests below, a GET.
    ASSERT_TRUE(BridgeHttpRequest(api, settings, "/api/message", &body, &response));
    EXPECT_EQ(state.agent, "Quenatrix-T Matterbridge");
    EXPECT_EQ(state.server, "chat.example");
    EXPECT_EQ(state.port, 443);
    EXPECT_EQ(state.verb, "POST");
    EXPECT_EQ(state.path, "/api/message");
    // Follows from the https scheme; the plain http test below expects the flag to be absent.
    EXPECT_NE(state.flags & INTERNET_FLAG_SECURE, 0u);
    const DWORD required = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                           INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_COOKIES |
                           INTERNET_FLAG_NO_AUTH | INTERNET_FLAG_NO_UI;
    // Masked, so that further flags may be added but none of these may be lost.
    EXPECT_EQ(state.flags & required, required);
    // No certificate error is ignored.
    EXPECT_EQ(state.flags & (INTERNET_FLAG_IGNORE_CERT_CN_INVALID |
                             INTERNET_FLAG_IGNORE_CERT_DATE_INVALID),
              0u);
    // Each line ends in CR LF, the last one too. The content type belongs to the body and is
    // absent from a GET.
    EXPECT_EQ(state.headers, std::string("Authorization: Bearer ") + kToken +
                                 "\r\nContent-Type: application/json\r\n");
    EXPECT_EQ(state.body, body);
    // 2500 ms each, on the session and again on the request.
    EXPECT_EQ(state.options,
              (std::vector<DWORD>{INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                                  INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                                  INTERNET_OPTION_RECEIVE_TIMEOUT}));
    // The request is closed first, then the connection, then the session: the reverse of the order
    // of opening, and each exactly once.
    EXPECT_EQ(state.closed, (std::vector<int>{3, 2, 1}));
    EXPECT_TRUE(response.empty());  // a POST's answer is not read
}

TEST_F(FakeRequest, PlainHttpWithoutTokenSendsNoHeader) {
    settings.url = "http://127.0.0.1:4242/";
    settings.token.clear();
    state.reply = "[]";
    std::string response;
    ASSERT_TRUE(BridgeHttpRequest(api, settings, "/api/messages", nullptr, &response));
    EXPECT_EQ(state.verb, "GET");
    EXPECT_EQ(state.flags & INTERNET_FLAG_SECURE, 0u);
    EXPECT_EQ(state.port, 4242);
    // With neither a token nor a body there is no header line to send, not even an authorization
    // line with an empty value.
    EXPECT_EQ(state.headers, "");
    EXPECT_EQ(response, "[]");
}

TEST_F(FakeRequest, StatusesAndBodies) {
    struct Case {
        const char* name;
        DWORD status;
        std::string reply;
        bool endless;
        DWORD tickStep;
        bool ok;
    };
    // Only 200 to 299 count as success. The size limit is 512 * 1024 = 524288 bytes, tested at the
    // limit and one byte above. For the time limit of 2500 ms, three clock steps of 833 make 2499
    // and pass, while three of 834 make 2502 and fail. The NUL row gives its length, since the
    // text would otherwise end before the zero byte.
    const Case cases[] = {
        {"200", 200, "[]", false, 0, true},
        {"204 empty", 204, "", false, 0, true},
        {"299", 299, "[]", false, 0, true},
        {"199", 199, "[]", false, 0, false},
        {"301", 301, "[]", false, 0, false},
        {"500", 500, "[]", false, 0, false},
        {"512 KiB exactly", 200, std::string(524288, ' '), false, 0, true},
        {"one byte over", 200, std::string(524289, ' '), false, 0, false},
        {"endless", 200, "", true, 0, false},
        {"NUL", 200, std::string("[]\0", 3), false, 0, false},
        {"2500 ms", 200, std::string(8192, ' '), false, 833, true},
        {"slower", 200, std::string(8192, ' '), false, 834, false},
    };
    for (const Case& c : cases) {
        // Also sets back the read position, the clock and the list of closed handles, which would
        // carry over from the row before.
        state = FakeInet();
        state.status = c.status;
        state.reply = c.reply;
        state.endless = c.endless;
        state.tickStep = c.tickStep;
        std::string response;
        EXPECT_EQ(BridgeHttpRequest(api, settings, "/api/messages", nullptr, &response), c.ok)
            << c.name;
        // Holds for the failing rows as well: a bad status, an oversized body or a time-out must
        // not leave a handle open.
        EXPECT_EQ(state.closed, (std::vector<int>{3, 2, 1})) << c.name;
    }
}

TEST_F(FakeRequest, RefusedUrlOpensNothing) {
    settings.url = "http://chat.example/api";
    std::string response;
    EXPECT_FALSE(BridgeHttpRequest(api, settings, "/api/messages", nullptr, &response));
    // An empty agent means that not even the session was opened, so a refused URL costs no
    // connection and sends no token.
    EXPECT_TRUE(state.agent.empty());
    EXPECT_TRUE(state.closed.empty());
}

// ---------------------------------------------------------------------------
// The protected token in the settings file.

std::string ReadAll(const std::string& path) {
    // Binary, so that the text is searched as it is on disk. A file that cannot be opened gives
    // "".
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string ScratchIni(const char* name) {
    char folder[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, folder);
    // A full path, because the Windows profile functions look for a bare file name in the Windows
    // folder. A file left from an earlier run is deleted, so each test starts without one.
    const std::string path = std::string(folder) + "\\" + name;
    DeleteFileA(path.c_str());
    return path;
}

TEST(BridgeSettingsFile, TokenIsStoredProtected) {
    const std::string ini = ScratchIni("bridge_protected.ini");
    ChatBridgeSettings s;
    s.enabled = true;
    s.relayGuests = true;
    s.url = "https://chat.example/";
    s.token = kToken;
    s.gateway = "gw";
    s.nickname = "Ann";
    ASSERT_TRUE(SaveChatBridgeSettings(ini, s));
    // Reads the raw file and not the loader's result, which would show the token in clear even
    // when it is stored correctly.
    const std::string text = ReadAll(ini);
    EXPECT_EQ(text.find(kToken), std::string::npos) << "the token is readable";
    EXPECT_NE(text.find("Token=dpapi:"), std::string::npos);
    // The keys in their order.
    const char* keys[] = {"URL=", "Token=", "Gateway=", "Nickname=", "RelayGuests=1", "Enabled=1"};
    // Each search starts where the last key was found, so a key that stands too early in the file
    // is not found and fails the test.
    size_t at = 0;
    for (const char* k : keys) {
        const size_t found = text.find(k, at);
        ASSERT_NE(found, std::string::npos) << k;
        at = found;
    }
    const ChatBridgeSettings back = LoadChatBridgeSettings(ini);
    // The stored form must also lead back to the same token, which shows that it was encrypted and
    // not just left out.
    EXPECT_EQ(back.token, kToken);
    EXPECT_EQ(back.url, s.url);
    EXPECT_EQ(back.gateway, "gw");
    EXPECT_EQ(back.nickname, "Ann");
    EXPECT_TRUE(back.enabled);
    EXPECT_TRUE(back.relayGuests);
}

TEST(BridgeSettingsFile, ValuesAsRead) {
    struct Case {
        const char* stored;
        std::string token;
    };
    // The prefix alone does not make a value protected. What follows has to be hex digits too, or
    // the text counts as a token written by hand; good digits that cannot be decrypted give no
    // token.
    const Case cases[] = {
        {"plain-token", "plain-token"},   // written by hand: used as it is
        {"dpapi:zz", "dpapi:zz"},         // not the protected form
        {"dpapi:00112233", ""},           // the form, but nothing to decrypt
        {"", ""},
    };
    for (const Case& c : cases) {
        const std::string ini = ScratchIni("bridge_values.ini");
        // Written directly to the file, since SaveChatBridgeSettings would protect the value
        // first.
        WritePrivateProfileStringA("Matterbridge", "Token", c.stored, ini.c_str());
        EXPECT_EQ(LoadChatBridgeSettings(ini).token, c.token) << c.stored;
    }
    // Defaults.
    const ChatBridgeSettings d = LoadChatBridgeSettings(ScratchIni("bridge_empty.ini"));
    EXPECT_FALSE(d.enabled);
    EXPECT_FALSE(d.relayGuests);
    EXPECT_EQ(d.nickname, "Player");
    // rfind from position 0 tests for a prefix, which leaves the default port open.
    EXPECT_EQ(d.url.rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_EQ(ProtectToken(""), "");
}

TEST(BridgeSettingsFile, FailedSaveIsReported) {
    ChatBridgeSettings s;
    s.token = kToken;
    // The folder does not exist, so neither the file nor the folder can come from ScratchIni, and
    // the save has to return false.
    EXPECT_FALSE(SaveChatBridgeSettings(ScratchIni("no-such-folder\\x.ini"), s));
}

// ---------------------------------------------------------------------------
// Against the stand-in server.

class StandIn : public ::testing::Test {
protected:
    void SetUp() override {
        const char* port = std::getenv("QX_MB_PORT");
        // Leaves before the library is loaded. TearDown runs even so, which is why it looks at
        // api.module before it talks to the server.
        if (port == nullptr) GTEST_SKIP() << "no stand-in server (QX_MB_PORT)";
        LoadWinInetApi(&api);
        settings.url = std::string("http://127.0.0.1:") + port;
        settings.token = kToken;
        settings.gateway = "gw";
        settings.nickname = "Host";
        settings.enabled = true;
        // The server keeps its mode between tests, so each one starts from a known mode and puts
        // it back at the end.
        Control("/control/mode", "ok");
    }
    void TearDown() override {
        if (api.module) Control("/control/mode", "ok");
        FreeWinInetApi(&api);
    }
    std::string Control(const char* path, const char* body = nullptr) {
        // Uses the request routine under test for the control calls too. With a body it is a POST,
        // whose answer is not read, so only the calls without a body return text.
        std::string b = body ? body : "", response;
        EXPECT_TRUE(BridgeHttpRequest(api, settings, path, body ? &b : nullptr, &response))
            << path;
        return response;
    }
    bool Get(std::string* response) {
        return BridgeHttpRequest(api, settings, "/api/messages", nullptr, response);
    }
    WinInetApi api;
    ChatBridgeSettings settings;
};

TEST_F(StandIn, StatusesAndTheToken) {
    // The message waits in the server until the next GET of /api/messages picks it up.
    Control("/control/queue", "{\"gateway\":\"gw\",\"username\":\"ann\",\"text\":\"hi\"}");
    std::string response;
    ASSERT_TRUE(Get(&response));
    std::vector<BridgeMessage> messages;
    ASSERT_TRUE(JsonReader(response.c_str()).ReadMessages(&messages)) << response;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "hi");
    // A POST's answer is not read: only its status counts.
    struct Case {
        const char* mode;
        bool getOk;
        bool postOk;
    };
    // "big" and "nul" spoil only the body, so the GET fails and the POST passes. The row "ok"
    // comes last so that the token checks below meet a working server.
    const Case cases[] = {{"204", true, true},  {"301", false, false}, {"500", false, false},
                          {"big", false, true}, {"nul", false, true},  {"ok", true, true}};
    for (const Case& c : cases) {
        Control("/control/mode", c.mode);
        response.clear();
        EXPECT_EQ(Get(&response), c.getOk) << c.mode;
        const std::string body = "{}";
        EXPECT_EQ(BridgeHttpRequest(api, settings, "/api/message", &body, &response), c.postOk)
            << c.mode;
    }
    // The server counts refusals over its whole run, so only the difference is tested: one for the
    // wrong token and one for the empty one.
    const std::string refusedBefore = Control("/control/refused");
    ChatBridgeSettings wrong = settings;
    wrong.token = "other";
    EXPECT_FALSE(BridgeHttpRequest(api, wrong, "/api/messages", nullptr, &response));
    wrong.token.clear();
    EXPECT_FALSE(BridgeHttpRequest(api, wrong, "/api/messages", nullptr, &response));
    EXPECT_EQ(std::atoi(Control("/control/refused").c_str()),
              std::atoi(refusedBefore.c_str()) + 2);
}

// The real clock here: the body trickles in for 2.7 s, and the silent server
// leaves the connection open until the client's receive time-out.
TEST_F(StandIn, SlowAndSilentServersFail) {
    for (const char* mode : {"slow", "silent"}) {
        Control("/control/mode", mode);
        const DWORD start = GetTickCount();
        std::string response;
        EXPECT_FALSE(Get(&response)) << mode;
        // Unsigned subtraction gives the right span even if the tick count wraps to 0 in between.
        const DWORD took = GetTickCount() - start;
        // The limit is 2500 ms; 100 ms less is accepted to allow for coarse timers. The upper
        // bound is wide, for a loaded machine, but still catches a request that hangs.
        EXPECT_GE(took, 2400u) << mode;
        EXPECT_LT(took, 6000u) << mode;
    }
}

// The bridge is given this function and not a finished requester, so it makes its own through it.
std::unique_ptr<BridgeRequester> MakeRequester() {
    return std::unique_ptr<BridgeRequester>(new WinInetRequester());
}
// Gives GetTickCount the plain signature that StartWith takes, without the Windows calling
// convention.
uint32_t Tick() { return GetTickCount(); }

// Waits for a condition that the worker brings about (never for a time-out).
template <typename F>
bool Eventually(F condition) {
    // Up to 200 tries 50 ms apart, so at least 10 seconds before it gives up, and one last look
    // after the final pause. The condition runs many times and must allow for that.
    for (int i = 0; i < 200; i++) {
        if (condition()) return true;
        Sleep(50);
    }
    return condition();
}

TEST_F(StandIn, BridgeRelaysBothWaysAndPollsEvery750Ms) {
    ChatBridge bridge;
    bridge.StartWith(settings, MakeRequester, Tick, GetCurrentProcessId());
    ASSERT_TRUE(bridge.IsActive(1));
    // The status changes once the worker has had an answer, so the messages below meet a bridge
    // that is already polling.
    ASSERT_TRUE(Eventually([&] { return bridge.StatusText() == "Connected"; }))
        << bridge.StatusText();
    // Messages that carry this id are the bridge's own, coming back from the server.
    const std::string own = bridge.UserId();
    // Queued before ann's message, so an echo that slipped through would be the first line popped
    // and would fail the comparison below.
    Control("/control/queue",
            ("{\"gateway\":\"gw\",\"username\":\"me\",\"text\":\"echo\",\"userid\":\"" + own +
             "\"}")
                .c_str());
    Control("/control/queue", "{\"gateway\":\"gw\",\"username\":\"ann\",\"text\":\"caf\\u00e9\"}");
    std::string line;
    ASSERT_TRUE(Eventually([&] { return bridge.PopIncoming(1, &line); }));
    // The own echo is not shown; U+00E9 in the ANSI code page.
    EXPECT_EQ(line, "[MB] ann: caf\xe9");
    ASSERT_TRUE(bridge.QueueOutgoing(1, nullptr, "hello there", false));
    std::string posted;
    ASSERT_TRUE(Eventually([&] {
        // Kept outside the lambda, so that the text which met the condition is the one examined
        // afterwards.
        posted = Control("/control/posted");
        return posted.find("hello there") != std::string::npos;
    }));
    // Compares the complete JSON body, which includes the gateway, the host's nickname and the id
    // by which the echo is recognised.
    EXPECT_NE(posted.find(BridgeMessageBody("gw", "Host", "hello there", own)), std::string::npos)
        << posted;
    // Mode 2 takes the host's lines; a guest line only with RelayGuests.
    bridge.SetMode(2);
    // The settings leave relayGuests off, so the guest's line is turned away at once and not
    // queued.
    EXPECT_FALSE(bridge.QueueOutgoing(2, "Guest", "from guest", true));
    EXPECT_TRUE(bridge.QueueOutgoing(2, "Host", "from host", false));
    ASSERT_TRUE(Eventually([&] {
        return Control("/control/posted").find("from host") != std::string::npos;
    }));
    // Four polls more: each starts at least 750 ms after the last one ended.
    const int before = std::atoi(Control("/control/polls").c_str());
    ASSERT_TRUE(Eventually(
        [&] { return std::atoi(Control("/control/polls").c_str()) >= before + 4; }));
    // The answer is a list of numbers: first the count of polls, then the gaps between them in
    // milliseconds.
    std::istringstream polls(Control("/control/polls"));
    int count = 0;
    polls >> count;
    std::vector<long> gaps;
    for (long g; polls >> g;) gaps.push_back(g);
    // Also keeps the unsigned size() - 3 below from wrapping round.
    ASSERT_GE(gaps.size(), 4u);
    // Four new polls have three gaps between them, so only these are judged. Older gaps may reach
    // back to the start of the bridge or to earlier tests.
    for (size_t i = gaps.size() - 3; i < gaps.size(); i++) {
        // 10 ms under the 750 for timer inaccuracy. The time the request itself takes comes on
        // top, hence the generous upper bound.
        EXPECT_GE(gaps[i], 740) << i;
        EXPECT_LT(gaps[i], 2000) << i;
    }
    // A failing server shows in the status.
    Control("/control/mode", "500");
    EXPECT_TRUE(Eventually([&] { return bridge.StatusText() == "Cannot read from Matterbridge"; }));
    Control("/control/mode", "ok");
    // The bridge must recover by itself with its next good poll, without being started again.
    EXPECT_TRUE(Eventually([&] { return bridge.StatusText() == "Connected"; }));
    // Ends the polling before the fixture sets the server's mode back and frees its library.
    bridge.Stop();
}

}  // namespace
