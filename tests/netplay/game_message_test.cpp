// The game protocol's messages as bytes: every builder against its parser,
// the fields at their offsets, and the checks each parser makes.
#include "netplay/game_message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes ints so that values such as 0xFF can be written without casts; each is narrowed to one
// byte. B({}) gives an empty payload, which the tests use as the zero-length case.
NetBytes B(std::initializer_list<int> v) {
    NetBytes out;
    for (int x : v) out.push_back(uint8_t(x));
    return out;
}

// The first argument is taken by value and grown, so the caller's vector stays unchanged and calls
// can be nested to spell out a payload field by field.
NetBytes Cat(NetBytes a, const NetBytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

NetBytes Text(const std::string& s) { return NetBytes(s.begin(), s.end()); }

// Makes 32 bytes that count up from the seed and wrap past 255, so Digest(0x40) runs from 0x40 to
// 0x5F. All bytes differ, so a field copied from a shifted offset does not compare equal, as it
// could with a constant fill.
NetBytes Digest(uint8_t seed) {
    NetBytes d(32);
    for (int i = 0; i < 32; i++) d[size_t(i)] = uint8_t(seed + i);
    return d;
}

TEST(GameMessage, LittleEndianNumbers) {
    NetBytes out;
    AppendU32LE(out, 0x12345678);
    // The second number has to land behind the first, at offset 4, because the append functions
    // extend the buffer. The reads below get a bare pointer, so the caller must make sure four
    // bytes follow it.
    AppendU32LE(out, 0xFFFFFFFF);
    EXPECT_EQ(out, B({0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(ReadU32LE(out.data()), 0x12345678u);
    EXPECT_EQ(ReadU32LE(out.data() + 4), 0xFFFFFFFFu);
}

// The maximum counts input characters before any are dropped. In the long case the first 32 are
// "ab", the tab, "c" to "z" and "01234"; without the tab 31 remain, and "56789" is never reached.
// Bytes below 0x20 and 0x7F go, while space, "~", 0x80 and 0xFF stay. The strings with an explicit
// length keep their embedded zero byte or exact size.
TEST(GameMessage, SanitizeTextLooksAtTheFirstCharactersOnly) {
    struct Case {
        std::string text;
        size_t maximum;
        std::string expected;
    } cases[] = {
        {"Player", 32, "Player"},
        {"a\tb\nc", 32, "abc"},
        // Control characters among the first 32 are dropped, not replaced
        // by later characters: the result is shorter than 32.
        {std::string("ab\tcdefghijklmnopqrstuvwxyz01234\n56789"), 32,
         "abcdefghijklmnopqrstuvwxyz01234"},
        {std::string("x\x7Fy\x1F" "z", 5), 5, "xyz"},
        {std::string("\x80\xFF~ ", 4), 4, "\x80\xFF~ "},
        {"abcdef", 0, ""},
        {std::string("a\0b", 3), 3, "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SanitizeText(c.text, c.maximum), c.expected) << c.text;
}

// Codes 8, 9 and 255 get the same text as code 3, so a code above the specific ones still yields a
// usable message and not a null pointer.
TEST(GameMessage, RefusalTexts) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {1, "No matching ROM. Open it or allow ROM transfer on both sides."},
        {2, "The host requires state transfer. Enable it to join."},
        {3, "Use the same Quenatrix-T version as the host."},
        {4, "The host's waiting game is full."},
        {5, "The host has disabled spectators."},
        {6, "The running game has no room for another connection."},
        {7, "Update Quenatrix-T to join a Back Buffer game."},
        {8, "Use the same Quenatrix-T version as the host."},
        {9, "Use the same Quenatrix-T version as the host."},
        {255, "Use the same Quenatrix-T version as the host."},
    };
    // The code is held as an int so that a failure prints a number; a uint8_t would be streamed as
    // a character. EXPECT_STREQ compares the characters and not the pointers.
    for (const Case& c : cases) EXPECT_STREQ(RefusalText(uint8_t(c.code)), c.text) << c.code;
    EXPECT_EQ(ResultCode(B({9})), 9);
    // An empty payload gives -1, which no single byte can produce, so "no code" cannot be mistaken
    // for a real one.
    EXPECT_EQ(ResultCode(B({})), -1);
    EXPECT_EQ(ResultCode(BuildRefusal(JoinRefusal::NoRoom)), 6);
}

// The layout is 4 magic bytes, 1 flag byte, 32 digest bytes and then the nickname up to the end of
// the payload. The nickname has no length field, so the payload size alone decides how long it is.
TEST(GameMessage, HelloLayoutAndLengths) {
    const NetBytes digest = Digest(0x40);
    const NetBytes hello = BuildHello(HelloFlags::HashQuery | HelloFlags::LateJoin, digest.data(), "Ann");
    EXPECT_EQ(hello, Cat(Cat(Cat(Text("QXT3"), B({0x0C})), digest), Text("Ann")));
    HelloMessage parsed;
    ASSERT_TRUE(ParseHello(hello, &parsed));
    EXPECT_TRUE(parsed.magicOk);
    EXPECT_EQ(parsed.flags, 0x0C);
    EXPECT_EQ(0, std::memcmp(parsed.romSha256, digest.data(), 32));
    EXPECT_EQ(parsed.nickname, "Ann");

    // The fixed part is 4 + 1 + 32 = 37 bytes. A nickname of at least one byte is required, which
    // makes 38 the smallest size, and at most 33 raw bytes may follow, which makes 70 the largest.
    struct Case {
        size_t size;
        bool accepted;
    } sizes[] = {{37, false}, {38, true}, {70, true}, {71, false}, {0, false}};
    for (const Case& c : sizes) {
        NetBytes p(c.size, 'n');
        // The size 0 case has no room for the magic, and copying it there would write outside the
        // buffer.
        if (c.size >= 4) std::memcpy(p.data(), "QXT3", 4);
        EXPECT_EQ(ParseHello(p, &parsed), c.accepted) << c.size;
    }
    // A wrong magic is read (the host answers it with refusal 3).
    NetBytes wrong = hello;
    // Changes the last magic byte. The parser still returns true and reports the mismatch through
    // magicOk, so a caller has to test both before it trusts the other fields.
    wrong[3] = '2';
    ASSERT_TRUE(ParseHello(wrong, &parsed));
    EXPECT_FALSE(parsed.magicOk);
    // The nickname is cut to 32 characters after dropping control characters.
    NetBytes longName = Cat(Cat(Text("QXT3"), B({0})), digest);
    // One tab, 26 letters and "012345" make 33 bytes, and the "6" makes 34. The payload below
    // takes the first 33, the most a hello may carry. The tab uses up one of the 32 characters
    // looked at, so the parsed name ends at "4" with 31 characters.
    const NetBytes name = Cat(Text("\tabcdefghijklmnopqrstuvwxyz012345"), Text("6"));
    ASSERT_EQ(name.size(), 34u);
    NetBytes p = Cat(longName, NetBytes(name.begin(), name.begin() + 33));
    ASSERT_TRUE(ParseHello(p, &parsed));
    EXPECT_EQ(parsed.nickname, "abcdefghijklmnopqrstuvwxyz01234");
}

// A valid welcome that sits on several limits at once: an empty name, a name of the full 32
// characters and a delay of 20. WelcomeChecks changes one aspect of it per case, so it must stay
// acceptable as it stands, or the refusals there would prove nothing.
WelcomeMessage SampleWelcome() {
    WelcomeMessage w;
    w.index = 1;
    w.players = 3;
    w.flags = kWelcomeStateTransfer | kWelcomeBackBuffer;
    // The temporary digest lives until the end of this statement, long enough for the copy.
    std::memcpy(w.romSha256, Digest(7).data(), 32);
    const uint8_t options[5] = {4, 2, 1, 0, 1};
    std::memcpy(w.optionBytes, options, 5);
    // There are always four delay slots, even with three players; the fourth belongs to nobody
    // here.
    const uint8_t delays[4] = {3, 20, 0, 0};
    std::memcpy(w.playerDelays, delays, 4);
    w.names[0] = "Host";
    w.names[1] = "";
    w.names[2] = std::string(32, 'z');
    w.frameNumber = 0x01020304;
    return w;
}

// The fixed part is 45 bytes: a leading 0, index, players, flags, the digest at 4, five option
// bytes at 36 and four delays at 41. From offset 45 each of the players' names follows as a length
// byte and its text, so an empty name is a single 0.
TEST(GameMessage, WelcomeLayout) {
    const WelcomeMessage w = SampleWelcome();
    const NetBytes plain = BuildWelcome(w, false);
    NetBytes expected = B({0, 1, 3, 3});
    expected = Cat(expected, Digest(7));
    expected = Cat(expected, B({4, 2, 1, 0, 1, 3, 20, 0, 0}));
    expected = Cat(expected, Cat(B({4}), Text("Host")));
    expected = Cat(expected, B({0}));
    expected = Cat(expected, Cat(B({32}), Text(std::string(32, 'z'))));
    EXPECT_EQ(plain, expected);
    // A running game adds the frame number behind the names, lowest byte first. The rest is
    // identical.
    EXPECT_EQ(BuildWelcome(w, true), Cat(expected, B({4, 3, 2, 1})));

    // The parser is told whether the game is running, so builder and parser must be given the same
    // value.
    for (bool running : {false, true}) {
        WelcomeMessage parsed;
        ASSERT_TRUE(ParseWelcome(BuildWelcome(w, running), running, &parsed));
        EXPECT_EQ(parsed.index, 1);
        EXPECT_EQ(parsed.players, 3);
        EXPECT_EQ(parsed.flags, 3);
        EXPECT_EQ(0, std::memcmp(parsed.romSha256, w.romSha256, 32));
        EXPECT_EQ(0, std::memcmp(parsed.optionBytes, w.optionBytes, 5));
        EXPECT_EQ(0, std::memcmp(parsed.playerDelays, w.playerDelays, 4));
        EXPECT_EQ(parsed.names[0], "Host");
        EXPECT_EQ(parsed.names[2], std::string(32, 'z'));
        // The sample's frame number is set in both rounds but is not written for a starting game,
        // so the parsed one must read 0 there.
        EXPECT_EQ(parsed.frameNumber, running ? 0x01020304u : 0u);
    }
}

// An index must be at least 1 and below the number of players; 4 is the spectator's index and
// passes in a running game alone. Players range from 1 to 4. Delays are limited to 20 for the
// slots in use, so the 200 in the fourth slot of a three-player game is accepted.
TEST(GameMessage, WelcomeChecks) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*edit)(WelcomeMessage&);
        bool running;
        int extraBytes;  // bytes added (+) or cut (-) at the end
        bool accepted;
    } cases[] = {
        {"as built", [](WelcomeMessage&) {}, false, 0, true},
        {"running", [](WelcomeMessage&) {}, true, 0, true},
        {"one byte after the names", [](WelcomeMessage&) {}, false, 1, false},
        {"running without its frame number", [](WelcomeMessage&) {}, true, -1, false},
        {"running with a byte after the frame number", [](WelcomeMessage&) {}, true, 1, false},
        {"last name cut", [](WelcomeMessage&) {}, false, -1, false},
        {"index 2 of 2 players", [](WelcomeMessage& w) { w.players = 2, w.index = 2; }, false, 0, false},
        {"index 0", [](WelcomeMessage& w) { w.index = 0; }, false, 0, false},
        {"spectator in a starting game", [](WelcomeMessage& w) { w.index = 4; }, false, 0, false},
        {"spectator in a running game", [](WelcomeMessage& w) { w.index = 4; }, true, 0, true},
        {"no players", [](WelcomeMessage& w) { w.players = 0; }, false, 0, false},
        {"5 players", [](WelcomeMessage& w) { w.players = 5; }, false, 0, false},
        {"delay 21 of a player", [](WelcomeMessage& w) { w.playerDelays[2] = 21; }, false, 0, false},
        {"delay 21 past the players", [](WelcomeMessage& w) { w.playerDelays[3] = 200; }, false, 0, true},
    };
    for (const Case& c : cases) {
        WelcomeMessage w = SampleWelcome();
        // The edit comes before building, so the bytes stay consistent with the changed fields;
        // the length change below comes after, so it breaks the payload itself. Cutting one byte
        // leaves a last name that announces 32 characters and has 31, or a frame number of three
        // bytes.
        c.edit(w);
        NetBytes p = BuildWelcome(w, c.running);
        if (c.extraBytes > 0) p.insert(p.end(), size_t(c.extraBytes), 0);
        if (c.extraBytes < 0) p.resize(p.size() - size_t(-c.extraBytes));
        WelcomeMessage parsed;
        EXPECT_EQ(ParseWelcome(p, c.running, &parsed), c.accepted) << c.name;
    }
    // A name length above 32, and fewer than 45 bytes.
    NetBytes p = BuildWelcome(SampleWelcome(), false);
    // Offset 45 is the length byte of the first name, right after the fixed part.
    p[45] = 33;
    WelcomeMessage parsed;
    EXPECT_FALSE(ParseWelcome(p, false, &parsed));
    // One byte short of the fixed part, so there is not even a first name length to read.
    EXPECT_FALSE(ParseWelcome(NetBytes(44, 0), false, &parsed));
}

// The payload is always 19 bytes: two flags, the index and four pings of four bytes each. A ping
// of 0xFFFFFFFF passes through unchanged.
TEST(GameMessage, DelayInfo) {
    DelayInfoMessage info;
    info.perPlayer = true;
    info.starting = false;
    info.index = 2;
    info.pings[0] = 0;
    info.pings[1] = 40;
    info.pings[2] = 0xFFFFFFFF;
    info.pings[3] = 7;
    const NetBytes p = BuildDelayInfo(info);
    EXPECT_EQ(p, B({1, 0, 2, 0, 0, 0, 0, 40, 0, 0, 0, 255, 255, 255, 255, 7, 0, 0, 0}));
    DelayInfoMessage parsed;
    ASSERT_TRUE(ParseDelayInfo(p, &parsed));
    EXPECT_TRUE(parsed.perPlayer);
    EXPECT_EQ(parsed.index, 2);
    EXPECT_EQ(parsed.pings[2], 0xFFFFFFFFu);

    // Each case overwrites one byte of the valid payload. Offsets 0 and 1 hold flags that must be
    // 0 or 1, and offset 2 holds an index from 1 to 3.
    struct Case {
        int at, value;
        bool accepted;
    } cases[] = {{0, 2, false}, {1, 1, true}, {1, 2, false}, {2, 0, false},
                 {2, 1, true},  {2, 3, true}, {2, 4, false}};
    for (const Case& c : cases) {
        NetBytes q = p;
        q[size_t(c.at)] = uint8_t(c.value);
        EXPECT_EQ(ParseDelayInfo(q, &parsed), c.accepted) << c.at << "=" << c.value;
    }
    EXPECT_FALSE(ParseDelayInfo(NetBytes(p.begin(), p.end() - 1), &parsed));
    EXPECT_FALSE(ParseDelayInfo(Cat(p, B({0})), &parsed));

    // A reply is exactly one byte: a delay from 0 to 20, or 255, which stands for -1. The values
    // between, tested at 21 and 254, are refused.
    struct Reply {
        NetBytes bytes;
        bool accepted;
        int delay;
    } replies[] = {{B({0}), true, 0},   {B({20}), true, 20},  {B({21}), false, 0},
                   {B({255}), true, -1}, {B({254}), false, 0}, {B({}), false, 0},
                   {B({1, 1}), false, 0}};
    for (const Reply& r : replies) {
        // 99 is no valid delay, so a parser that accepts a reply without storing its result is
        // noticed. After a refusal the value is not examined.
        int delay = 99;
        EXPECT_EQ(ParseDelayReply(r.bytes, &delay), r.accepted);
        if (r.accepted) { EXPECT_EQ(delay, r.delay); }
    }
    EXPECT_EQ(BuildDelayReply(-1), B({255}));
    EXPECT_EQ(BuildDelayReply(20), B({20}));
}

TEST(GameMessage, Input) {
    // The builder sends the chat as it is, tab included, and the parser removes the tab. Cleaning
    // on receipt means the result does not depend on what the sender did.
    const NetBytes p = BuildInput(0x0A0B0C0D, 0x81, "hi\tthere");
    EXPECT_EQ(p, Cat(B({0x0D, 0x0C, 0x0B, 0x0A, 0x81}), Text("hi\tthere")));
    InputMessage in;
    ASSERT_TRUE(ParseInput(p, &in));
    EXPECT_EQ(in.frameNumber, 0x0A0B0C0Du);
    EXPECT_EQ(in.input, 0x81);
    EXPECT_EQ(in.chat, "hithere");
    // The builder cuts the chat to 160 characters, which with four bytes of frame number and one
    // of input makes 165. The parser accepts up to that same size and refuses 166.
    EXPECT_EQ(BuildInput(1, 2, std::string(300, 'c')).size(), 165u);
    EXPECT_TRUE(ParseInput(NetBytes(5, 0), &in));
    EXPECT_EQ(in.chat, "");
    EXPECT_FALSE(ParseInput(NetBytes(4, 0), &in));
    EXPECT_TRUE(ParseInput(NetBytes(165, 'a'), &in));
    EXPECT_FALSE(ParseInput(NetBytes(166, 'a'), &in));
}

TEST(GameMessage, Frame) {
    const NetBytes image = {9, 8, 7};
    // The frame number, the pad word and the image length take 12 bytes, then come the image and
    // the chat lines, each behind a length byte. The empty middle line is sent as a 0, which keeps
    // "Bob: yo" at index 2.
    const NetBytes p = BuildFrame(5, 0x04030201, image, {"Ann: hi", "", "Bob: yo"});
    EXPECT_EQ(p, Cat(Cat(B({5, 0, 0, 0, 1, 2, 3, 4, 3, 0, 0, 0, 9, 8, 7, 7}), Text("Ann: hi")),
                     Cat(B({0, 7}), Text("Bob: yo"))));
    FrameMessage f;
    ASSERT_TRUE(ParseFrame(p, 5, true, &f));
    EXPECT_EQ(f.padWord, 0x04030201u);
    EXPECT_EQ(f.stateImage, image);
    ASSERT_EQ(f.chat.size(), 3u);
    EXPECT_EQ(f.chat[1], "");
    EXPECT_EQ(f.chat[2], "Bob: yo");
    // A state image only where state transfer was agreed; the frame number
    // must be the expected one.
    EXPECT_FALSE(ParseFrame(p, 5, false, &f));
    EXPECT_FALSE(ParseFrame(p, 6, true, &f));
    // Without image and chat just the 12 fixed bytes remain. An image length of 0 is fine where
    // state transfer was not agreed, and 0xFFFFFFFF is an ordinary frame number.
    const NetBytes bare = BuildFrame(0xFFFFFFFF, 0, {}, {});
    EXPECT_EQ(bare.size(), 12u);
    ASSERT_TRUE(ParseFrame(bare, 0xFFFFFFFF, false, &f));
    EXPECT_TRUE(f.stateImage.empty());
    EXPECT_TRUE(f.chat.empty());
    EXPECT_FALSE(ParseFrame(NetBytes(bare.begin(), bare.end() - 1), 0xFFFFFFFF, false, &f));
    // The builder never writes a fifth line.
    EXPECT_TRUE(ParseFrame(BuildFrame(1, 0, {}, {"a", "b", "c", "d", "e"}), 1, false, &f));
    // Five lines went in, and the payload still parses because the fifth was left out when it was
    // built.
    EXPECT_EQ(f.chat.size(), 4u);
    // Chat lines are cleaned and cut to 200 characters.
    ASSERT_TRUE(ParseFrame(BuildFrame(1, 0, {}, {std::string(250, 'x') + "\n"}), 1, false, &f));
    // The newline was character 251, so it lies beyond the cut and 200 characters remain.
    EXPECT_EQ(f.chat[0], std::string(200, 'x'));
}

// The largest image must still fit together with four full chat lines: 12 fixed bytes, the image
// and 4 * (1 + 200) = 804 bytes of chat. Raising kStateImageMax or the chat limits therefore means
// checking kFramePayloadMax as well.
TEST(GameMessage, FrameStateLimits) {
    FrameMessage f;
    const NetBytes largest = BuildFrame(0, 0, NetBytes(kStateImageMax, 1), {});
    const NetBytes fullest =
        BuildFrame(0, 0, NetBytes(kStateImageMax, 1), std::vector<std::string>(4, std::string(200, 'c')));
    EXPECT_LE(fullest.size(), size_t(kFramePayloadMax));
    EXPECT_TRUE(ParseFrame(largest, 0, true, &f));
    EXPECT_TRUE(ParseFrame(fullest, 0, true, &f));
    // One byte over the limit has to be refused on parsing, even where state transfer was agreed.
    NetBytes over = BuildFrame(0, 0, NetBytes(kStateImageMax + 1, 1), {});
    EXPECT_FALSE(ParseFrame(over, 0, true, &f));
}

TEST(GameMessage, SmallMessages) {
    uint8_t seq = 0;
    EXPECT_TRUE(ParsePing(B({2}), &seq));
    EXPECT_EQ(seq, 2);
    EXPECT_FALSE(ParsePing(B({}), &seq));
    EXPECT_FALSE(ParsePing(B({1, 2}), &seq));
    uint8_t digest[32];
    EXPECT_TRUE(ParseRomHashQuery(Digest(1), digest));
    // Digest(1) ends in 1 + 31 = 32, so this shows that the copy reached the last byte.
    EXPECT_EQ(digest[31], 32);
    // The parentheses make 31 zero bytes, not one byte with the value 31.
    EXPECT_FALSE(ParseRomHashQuery(NetBytes(31), digest));
    EXPECT_FALSE(ParseRomHashQuery(NetBytes(33), digest));
    // The flag starts false and must turn true and then false again, so a parser that leaves it
    // alone fails one of the two checks.
    bool has = false;
    EXPECT_TRUE(ParseRomHashReply(B({1}), &has));
    EXPECT_TRUE(has);
    EXPECT_TRUE(ParseRomHashReply(B({0}), &has));
    EXPECT_FALSE(has);
    EXPECT_FALSE(ParseRomHashReply(B({2}), &has));
    EXPECT_FALSE(ParseRomHashReply(B({0, 0}), &has));
    EXPECT_TRUE(ParseSpectatorWait(B({})));
    EXPECT_FALSE(ParseSpectatorWait(B({0})));
}

// Kind 2 stands alone in one byte, while kinds 0 and 1 need exactly 32 token bytes after them.
// Other kinds and other lengths are refused; in those rows the kind is a filler and is not
// compared.
TEST(GameMessage, Channel) {
    const NetBytes token = Digest(0x90);
    struct Case {
        NetBytes payload;
        bool accepted;
        int kind;
    } cases[] = {
        {B({2}), true, 2},
        {B({2, 0}), false, 0},
        {B({3}), false, 0},
        {B({}), false, 0},
        {Cat(B({1}), token), true, 1},
        {Cat(B({0}), token), true, 0},
        {Cat(B({1}), NetBytes(token.begin(), token.end() - 1)), false, 0},
        {Cat(Cat(B({1}), token), B({0})), false, 0},
        {B({0}), false, 0},
    };
    for (const Case& c : cases) {
        ChannelMessage m;
        EXPECT_EQ(ParseChannel(c.payload, &m), c.accepted) << c.payload.size();
        if (c.accepted) { EXPECT_EQ(m.kind, c.kind); }
    }
    // Kind 2 carries no token, so a null pointer is allowed for it.
    EXPECT_EQ(BuildChannel(2, nullptr), B({2}));
    EXPECT_EQ(BuildChannel(1, token.data()), Cat(B({1}), token));
}

// Every message starts with its type byte and the payload length in four bytes. With a second
// socket the first 8 bytes of a frame or 5 of an input go there, and the rest goes to the main
// socket under a header of its own. Other types stay whole on the main socket.
TEST(GameMessage, BuildMessageSplitsOnlyInputAndFrameOnALinkWithASecondSocket) {
    PeerLink plain;
    plain.mainSocket = 4;
    // Copied from the plain link, so the second socket is the one difference between the two.
    PeerLink split = plain;
    split.secondSocket = 5;
    const NetBytes frame12 = BuildFrame(0x11, 0x22, {}, {});
    // One more byte is enough to need the main socket. Both headers state the full length of 13,
    // not the size of their part. The main part repeats the frame number 0x11 so that it can be
    // matched to its head, then carries payload bytes 8 to 12.
    const NetBytes frame13 = Cat(frame12, B({0}));
    const NetBytes input6 = BuildInput(0x33, 0x44, "c");
    const NetBytes input5 = BuildInput(0x33, 0x44, "");
    struct Case {
        const char* name;
        // A reference to one of the two links above, which outlive the table.
        const PeerLink& link;
        GameMessageType type;
        NetBytes payload;
        NetBytes second, main;
    } cases[] = {
        {"ping whole", split, GameMessageType::Ping, B({1}), {}, B({8, 1, 0, 0, 0, 1})},
        {"frame without a second socket", plain, GameMessageType::Frame, frame12, {},
         Cat(B({7, 12, 0, 0, 0}), frame12)},
        {"12-byte frame: head only", split, GameMessageType::Frame, frame12,
         Cat(B({7, 12, 0, 0, 0}), NetBytes(frame12.begin(), frame12.begin() + 8)), {}},
        {"13-byte frame", split, GameMessageType::Frame, frame13,
         Cat(B({7, 13, 0, 0, 0}), NetBytes(frame13.begin(), frame13.begin() + 8)),
         Cat(Cat(B({7, 13, 0, 0, 0}), B({0x11, 0, 0, 0})), NetBytes(frame13.begin() + 8, frame13.end()))},
        {"5-byte input: head only", split, GameMessageType::Input, input5,
         Cat(B({6, 5, 0, 0, 0}), input5), {}},
        {"6-byte input", split, GameMessageType::Input, input6,
         Cat(B({6, 6, 0, 0, 0}), NetBytes(input6.begin(), input6.begin() + 5)),
         Cat(B({6, 6, 0, 0, 0, 0x33, 0, 0, 0}), Text("c"))},
    };
    for (const Case& c : cases) {
        // For a 12-byte frame the main part stays empty although four payload bytes were not sent:
        // they are the image length of 0, and the 12 in the header already tells that no image or
        // chat follows.
        OutgoingMessage out;
        BuildMessage(c.link, c.type, c.payload, &out);
        EXPECT_EQ(out.second, c.second) << c.name;
        EXPECT_EQ(out.main, c.main) << c.name;
    }
    // A prefix of 0 means the message is not split, whether for lack of a second socket or because
    // of its type.
    EXPECT_EQ(SecondSocketPrefix(plain, GameMessageType::Frame), 0u);
    EXPECT_EQ(SecondSocketPrefix(split, GameMessageType::Frame), 8u);
    EXPECT_EQ(SecondSocketPrefix(split, GameMessageType::Input), 5u);
    EXPECT_EQ(SecondSocketPrefix(split, GameMessageType::Rom), 0u);
}

}  // namespace
