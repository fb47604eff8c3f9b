// The session's Kaillera exchange, transfer, ready exchange and callbacks,
// against a scripted client library: the script plays the other players and
// moves the fake clock, so time-outs are reached without waiting.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "netplay/kaillera_records.h"
#include "netplay/netplay_session.h"
#include "tests/netplay/fake_net.h"

namespace {

// One call of the library: our record in, what the library returns.
using Script = std::function<int(uint8_t* values, int size)>;
// A plain global, because the library's entry points are bare C function pointers and cannot carry
// a capture. Each test assigns its own lambda here, and SetUp clears it so that none outlives its
// test's locals into the next.
Script script;
std::vector<std::string> chatSent;

int ModifyPlayValues(void* values, int size) { return script(static_cast<uint8_t*>(values), size); }
int ChatSend(char* text) {
    chatSent.push_back(text);
    return 0;
}

class KailleraSessionTest : public ::testing::Test {
 protected:
    void SetUp() override {
        SetNetClock(&clock_);
        session_.kaillera.kailleraModifyPlayValues = ModifyPlayValues;
        session_.kaillera.kailleraChatSend = ChatSend;
        chatSent.clear();
        script = nullptr;
    }
    // The clock belongs to the fixture, so the pointer set in SetUp has to be taken back before
    // the fixture goes; otherwise later code would read a destroyed clock.
    void TearDown() override {
        session_.kaillera = KailleraClient{};
        SetNetClock(nullptr);
    }
    // `players` is a count, `own` an index from 0. The old values that exchange() returns are not
    // needed. Nothing else is reset: an ended game or a raised stop request carries over to the
    // next call.
    void Game(int players, int own, bool stateTransfer) {
        session_.settings.players = players;
        session_.playerCount.exchange(players);
        session_.ownIndex.exchange(own);
        session_.settings.allowStateTransfer = stateTransfer;
    }

    qxtest::FakeClock clock_;
    NetplaySession session_;
};

// The library returns every player's record: ours at our index, the others'
// from `others` (player index -> record).
Script Lockstep(int players, int own, std::function<KailleraRecord(int player)> others) {
    // Captures by value, since the returned script runs long after the arguments of this call are
    // gone.
    return [=](uint8_t* values, int size) {
        EXPECT_EQ(size, 16);
        // Our record arrives at the start of the same buffer that takes the answer. It is saved
        // first, because with `own` 1 the record of player 0 overwrites it in the first round of
        // the loop.
        KailleraRecord mine;
        std::memcpy(mine.data(), values, 16);
        for (int i = 0; i < players; i++) {
            const KailleraRecord r = i == own ? mine : others(i);
            std::memcpy(values + 16 * i, r.data(), 16);
        }
        // The return value counts bytes over all players: 48 for three records of 16.
        return 16 * players;
    };
}

TEST_F(KailleraSessionTest, FrameWordInPlayerOrder) {
    Game(3, 1, false);
    script = Lockstep(3, 1, [](int i) { return MakeKailleraFrameRecord(uint8_t(0x10 + i), false); });
    NetplayFrame frame;
    ASSERT_TRUE(session_.KailleraExchangeFrame(0xA5, frame, {}));
    // The lowest byte is player 0: 0x10, then our 0xA5 at index 1 shifted by 8, then 0x12 shifted
    // by 16.
    EXPECT_EQ(frame.padSyncWord, 0x12A510u);
    EXPECT_TRUE(frame.stateImage.empty());
}

TEST_F(KailleraSessionTest, FrameExchangeFailures) {
    struct Row {
        const char* what;
        Script script;
        bool ok;
    } rows[] = {
        {"zero returns, then the records",
         [n = 0](uint8_t* v, int) mutable {
             // The counter lives in the lambda, so it goes along when the row's script is copied.
             // Calls one to three return 0 and the fourth fills both records. The clock stands
             // still here, so no time-out can interfere.
             if (n++ < 3) return 0;
             auto r = MakeKailleraFrameRecord(7, false);
             std::memcpy(v, r.data(), 16);
             std::memcpy(v + 16, r.data(), 16);
             return 32;
         },
         true},
        {"negative return", [](uint8_t*, int) { return -1; }, false},
        {"one record for two players",
         [](uint8_t* v, int) { return 16; }, false},
        {"more than the buffer holds", [](uint8_t*, int) { return 1000; }, false},
        {"player 2 not a frame record",
         [](uint8_t* v, int) {
             // Only the second slot is replaced; the first still holds our own frame record. The
             // length of 32 is right for two players, so the record's kind alone must make the
             // exchange fail.
             auto r = MakeKailleraReadyRecord(true, true);
             std::memcpy(v + 16, r.data(), 16);
             return 32;
         },
         false},
        {"nothing for 4 s", nullptr, false},
    };
    for (Row& row : rows) {
        Game(2, 0, false);
        // Cleared for each row, so that a row expected to fail cannot decide the result of the one
        // after it.
        session_.kailleraGameEnded.exchange(0);
        // A row without a script gets this one: no data, and 100 ms gone with each call, so 4 s
        // are reached after about 40 calls.
        script = row.script ? row.script : Script([this](uint8_t*, int) {
            clock_.Advance(100);
            return 0;
        });
        NetplayFrame frame;
        EXPECT_EQ(session_.KailleraExchangeFrame(1, frame, {}), row.ok) << row.what;
    }
}

TEST_F(KailleraSessionTest, DroppedPlayerEndsTheNextExchange) {
    Game(2, 0, false);
    int calls = 0;
    script = [&](uint8_t* v, int) {
        calls++;
        // The other player echoes our record, which makes it a valid frame record whatever we
        // sent.
        std::memcpy(v + 16, v, 16);
        return 32;
    };
    NetplayFrame frame;
    ASSERT_TRUE(session_.KailleraExchangeFrame(1, frame, {}));
    session_.KailleraPlayerDropped(3);  // no such player
    ASSERT_TRUE(session_.KailleraExchangeFrame(1, frame, {}));
    // Players are numbered from 1 here, so 2 is the other player, at index 1.
    session_.KailleraPlayerDropped(2);
    EXPECT_FALSE(session_.KailleraExchangeFrame(1, frame, {}));
    std::vector<uint8_t> data = {1, 2, 3};
    EXPECT_FALSE(session_.KailleraTransfer(data, 1, 100));
    // Two calls for the two good exchanges. After the drop, neither the exchange nor the transfer
    // gets as far as the library.
    EXPECT_EQ(calls, 2);
}

TEST_F(KailleraSessionTest, OnePlayerPassesOneByte) {
    Game(1, 0, true);
    script = [](uint8_t* v, int size) {
        // Alone in the game, the session hands over the bare pad byte instead of a 16-byte record.
        EXPECT_EQ(size, 1);
        return 1;
    };
    NetplayFrame frame;
    const std::vector<uint8_t> state(100, 9);
    ASSERT_TRUE(session_.KailleraExchangeFrame(0x42, frame, state));
    EXPECT_EQ(frame.padSyncWord, 0x42u);
    EXPECT_EQ(frame.stateImage, state);
    script = [](uint8_t*, int) { return -1; };
    EXPECT_FALSE(session_.KailleraExchangeFrame(0x42, frame, {}));
}

// Two sessions' worth of a state announcement: player 1 announces once and
// sends the block; player 2 receives it into its frame.
TEST_F(KailleraSessionTest, StateFollowsTheAnnouncement) {
    const std::vector<uint8_t> state(3000, 0x5C);
    for (bool transferOn : {true, false}) {
        // Player 1: the other player sends zero records during the transfer.
        Game(2, 0, transferOn);
        session_.settings.stateImage.clear();
        std::vector<KailleraRecord> sent;
        script = [&](uint8_t* v, int) {
            KailleraRecord r;
            std::memcpy(r.data(), v, 16);
            sent.push_back(r);
            // The first byte tells the announcing frame call from the transfer calls that follow
            // it, which need a different answer from the other player.
            const bool frame = v[0] == kKailleraFrameTag;
            KailleraRecord other = frame ? MakeKailleraFrameRecord(3, false) : KailleraRecord{};
            std::memcpy(v + 16, other.data(), 16);
            return 32;
        };
        NetplayFrame frame;
        // With state transfer off, the announcement still goes out but the exchange fails, so the
        // expected result is `transferOn` itself.
        EXPECT_EQ(session_.KailleraExchangeFrame(1, frame, state), transferOn) << transferOn;
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent[0][2], 1) << "announced";
        if (!transferOn) continue;
        EXPECT_EQ(frame.stateImage, state);
        // The received block belongs in the frame; the copy in the settings must stay untouched.
        EXPECT_TRUE(session_.settings.stateImage.empty());
        EXPECT_EQ(sent.back()[0], 0xE2);
        EXPECT_EQ(sent.back()[1], 0) << "the end record comes last";

        // Player 2 gets player 1's records from above.
        Game(2, 1, true);
        size_t at = 0;
        script = [&](uint8_t* v, int) {
            // Our record has to move to slot 1 before the replayed one is written over slot 0, or
            // it would be lost.
            std::memcpy(v + 16, v, 16);
            std::memcpy(v, sent[at].data(), 16);
            at++;
            return 32;
        };
        NetplayFrame received;
        ASSERT_TRUE(session_.KailleraExchangeFrame(3, received, {}));
        EXPECT_EQ(received.stateImage, state);
        EXPECT_EQ(received.padSyncWord, 0x0301u);
        // The receiver made exactly as many calls as the sender, so both leave the transfer in
        // step.
        EXPECT_EQ(at, sent.size());
    }
}

// A library with one frame of delay: the announcing record comes back on the
// second call, and the repeated call does not announce again.
TEST_F(KailleraSessionTest, AnnouncedOnce) {
    Game(2, 0, true);
    std::vector<KailleraRecord> sent;
    script = [&](uint8_t* v, int) {
        KailleraRecord r;
        std::memcpy(r.data(), v, 16);
        sent.push_back(r);
        if (sent.size() == 1) return 0;
        // Hands back the record of the call before: the second call returns the announcing record,
        // the third the repeated frame record. The transfer therefore has to cope with a frame
        // record in our slot at its start.
        std::memcpy(v, sent[sent.size() - 2].data(), 16);
        std::memset(v + 16, 0, 16);
        // The other player's record counts as a frame only on the second call; from then on it is
        // all zeros, as during a transfer.
        if (sent.size() == 2) v[16] = kKailleraFrameTag;
        return 32;
    };
    NetplayFrame frame;
    const std::vector<uint8_t> state(64, 1);
    ASSERT_TRUE(session_.KailleraExchangeFrame(1, frame, state));
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0][2], 1);
    EXPECT_EQ(sent[1][2], 0);
    EXPECT_EQ(frame.stateImage, state);
}

TEST_F(KailleraSessionTest, TransferTimesOutAfter90Seconds) {
    // We are index 1 and the sender is player 1, so this side receives. Empty `data` is therefore
    // no reason to refuse, and the call waits instead.
    Game(2, 1, false);
    int calls = 0;
    script = [&](uint8_t*, int) {
        calls++;
        clock_.Advance(1000);
        return 0;
    };
    std::vector<uint8_t> data;
    EXPECT_FALSE(session_.KailleraTransfer(data, 1, kKailleraStartDataLimit));
    // Each call moves the clock by 1000 ms, so 90 calls make up the 90 s.
    EXPECT_EQ(calls, 90);
    // A raised stop request ends it at once.
    calls = 0;
    session_.RaiseStopRequest();
    EXPECT_FALSE(session_.KailleraTransfer(data, 1, kKailleraStartDataLimit));
    EXPECT_EQ(calls, 0);
}

TEST_F(KailleraSessionTest, SenderRefusesEmptyOrOversizedData) {
    Game(2, 0, false);
    script = Lockstep(2, 0, [](int) { return KailleraRecord{}; });
    // 101 bytes is one over the limit of 100 passed below, and `fits` is exactly at it, so the
    // limit itself is allowed.
    std::vector<uint8_t> empty, big(101), fits(100, 1);
    EXPECT_FALSE(session_.KailleraTransfer(empty, 1, 100));
    EXPECT_FALSE(session_.KailleraTransfer(big, 1, 100));
    EXPECT_TRUE(session_.KailleraTransfer(fits, 1, 100));
    EXPECT_EQ(fits, std::vector<uint8_t>(100, 1));
}

TEST_F(KailleraSessionTest, ReadyExchange) {
    struct Row {
        const char* what;
        KailleraRecord other;
        bool ownWish, ok, allMatch, allWant;
    } rows[] = {
        {"both match, both want", MakeKailleraReadyRecord(true, true), true, true, true, true},
        {"other wants none", MakeKailleraReadyRecord(true, false), true, true, true, false},
        {"other has another ROM", MakeKailleraReadyRecord(false, true), true, true, false, true},
        {"own wish off", MakeKailleraReadyRecord(true, true), false, true, true, false},
    };
    for (const Row& row : rows) {
        Game(2, 0, false);
        script = Lockstep(2, 0, [&](int) { return row.other; });
        bool allMatch = false, allWant = false;
        // The result says only that the records were exchanged. A ROM mismatch or a missing wish
        // still returns true and shows in the two flags, which combine our own values with the
        // other player's.
        EXPECT_EQ(session_.KailleraReadyExchange(true, row.ownWish, allMatch, allWant), row.ok)
            << row.what;
        EXPECT_EQ(allMatch, row.allMatch) << row.what;
        EXPECT_EQ(allWant, row.allWant) << row.what;
    }
    // Frame records still in flight are passed over; 8 s of them fail.
    int calls = 0;
    script = [&](uint8_t* v, int) {
        calls++;
        clock_.Advance(500);
        v[0] = kKailleraFrameTag;
        return 32;
    };
    bool m, w;
    EXPECT_FALSE(session_.KailleraReadyExchange(true, true, m, w));
    // 16 calls of 500 ms each make up the 8 s.
    EXPECT_EQ(calls, 16);
    // A raised stop request ends it at once.
    calls = 0;
    session_.RaiseStopRequest();
    EXPECT_FALSE(session_.KailleraReadyExchange(true, true, m, w));
    EXPECT_EQ(calls, 0);
}

TEST_F(KailleraSessionTest, ChatBothWays) {
    Game(2, kSpectatorIndex, false);
    // Received chat is kept only in this state; the end of the test shows the same call outside a
    // game.
    session_.netplayState.exchange(kNetplayKailleraGame);
    // The tab is stripped before sending, as is the newline in the received line below. The line
    // without a name is dropped altogether.
    session_.QueueChat("hello\tthere");
    session_.KailleraChatReceived("Ann", "hi\n");
    session_.KailleraChatReceived(nullptr, "lost");
    script = Lockstep(2, 0, [](int) { return MakeKailleraFrameRecord(0, false); });
    NetplayFrame frame;
    ASSERT_TRUE(session_.KailleraExchangeFrame(0, frame, {}));
    EXPECT_EQ(chatSent, std::vector<std::string>{"hellothere"}) << "a spectator may chat";
    EXPECT_EQ(frame.chatLines, std::vector<std::string>{"Ann: hi"});

    for (int i = 0; i < 40; i++) session_.KailleraChatReceived("Bob", std::to_string(i).c_str());
    NetplayFrame full;
    ASSERT_TRUE(session_.KailleraExchangeFrame(0, full, {}));
    ASSERT_EQ(full.chatLines.size(), 32u);
    EXPECT_EQ(full.chatLines.back(), "Bob: 31");

    session_.netplayState.exchange(kNetplayNone);
    session_.KailleraChatReceived("Ann", "outside a game");
    NetplayFrame none;
    ASSERT_TRUE(session_.KailleraExchangeFrame(0, none, {}));
    EXPECT_TRUE(none.chatLines.empty());
}

}  // namespace
