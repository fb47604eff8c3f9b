// The Kaillera bridge: the game map and list, and the game start against a
// fake main window and a scripted client library that plays the other
// player.
#include "netplay/kaillera_bridge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/nes.h"
#include "netplay/kaillera_records.h"
#include "netplay/netplay_session.h"
#include "netplay/rom_identity.h"
#include "netplay/state_image.h"
#include "tests/core/test_images.h"
#include "tests/netplay/fake_net.h"
#include "tests/netplay/kaillera_test_host.h"

namespace {

// Builds the map from title to path that the library's game list is made from, first for a
// catalogue with different running ROMs, then as the raw list bytes. A running ROM takes over its
// catalogued title, or adds a title read from its file when the catalogue lacks it.
TEST(KailleraGameMapTest, CatalogueAndRunningRom) {
    const std::string running = WriteTempFile("kaillera_running.nes", LoopingInes(2, 1));
    const std::string runningTitle = GetRomDisplayNameFromFile(running);
    ASSERT_FALSE(runningTitle.empty());
    // A file that cannot be read gives an empty title, which is why the last row of the table adds
    // no entry to the map.
    EXPECT_EQ(GetRomDisplayNameFromFile(running + ".missing"), "");

    // Four entries but three titles, so the expected maps hold three names; a fourth appears when
    // the running ROM brings a title of its own.
    std::vector<RomListEntry> entries(4);
    entries[0] = {"/roms/a.nes", "Alpha", {}};
    entries[1] = {"/roms/b.nes", "Beta", {}};
    entries[2] = {"/roms/c.nes", "Alpha", {}};  // same title: the first path wins
    entries[3] = {"/roms/Run.NES", "Gamma", {}};
    struct Row {
        const char* what;
        const char* runningPath;
        KailleraGameMap want;
    } rows[] = {
        {"no running ROM", nullptr,
         {{"Alpha", "/roms/a.nes"}, {"Beta", "/roms/b.nes"}, {"Gamma", "/roms/Run.NES"}}},
        {"running ROM found ignoring case", "/ROMS/run.nes",
         {{"Alpha", "/roms/a.nes"}, {"Beta", "/roms/b.nes"}, {"Gamma", "/ROMS/run.nes"}}},
        {"running ROM under a catalogued title", "/roms/c.nes",
         {{"Alpha", "/roms/c.nes"}, {"Beta", "/roms/b.nes"}, {"Gamma", "/roms/Run.NES"}}},
        {"running ROM outside the catalogue", running.c_str(),
         {{"Alpha", "/roms/a.nes"},
          {"Beta", "/roms/b.nes"},
          {"Gamma", "/roms/Run.NES"},
          {runningTitle, running}}},
        {"running ROM that cannot be read", "/nowhere/x.nes",
         {{"Alpha", "/roms/a.nes"}, {"Beta", "/roms/b.nes"}, {"Gamma", "/roms/Run.NES"}}},
    };
    // The map takes the running ROM's own spelling of the path: "/ROMS/run.nes" matches
    // "/roms/Run.NES" and replaces it under Gamma. In the same way "/roms/c.nes" displaces
    // "/roms/a.nes" under Alpha, though a.nes comes first in the catalogue.
    for (const Row& row : rows) {
        KailleraGameMap map;
        BuildKailleraGameMap(entries, row.runningPath, map);
        EXPECT_EQ(map, row.want) << row.what;
    }

    KailleraGameMap map{{"B", "x"}, {"A", "y"}};
    const std::vector<char> list = BuildKailleraGameList(map);
    // Each name ends in a NUL and one more NUL closes the list, in title order although the map
    // was written B first. The explicit length 5 is needed because a string built from the literal
    // alone would stop after "A".
    EXPECT_EQ(std::string(list.begin(), list.end()), std::string("A\0B\0\0", 5));
    const std::vector<char> none = BuildKailleraGameList({});
    // An empty map still gives two NULs, where the closing NUL alone would give one.
    EXPECT_EQ(none, std::vector<char>({'\0', '\0'}));
}

// --- The game start ----------------------------------------------------------

struct OtherSide {
    // Zero-based slot of the side under test, so player 1 is 0; Call puts that side's own record
    // there.
    int own = 0;
    // Number of 16-byte records that each call writes back.
    int players = 2;
    // Answer of the other slots while the side under test sends ready records. By default it
    // reports a matching ROM and a wish for states.
    KailleraRecord ready = MakeKailleraReadyRecord(true, true);
    std::vector<uint8_t> startData;  // what player 1 sends when we are not player 1
    // Index of the next start data chunk. It must begin at 0 for each game, since the receiver
    // refuses chunks that are out of order.
    uint32_t counter = 0;
    int endGameCalls = 0;

    // Plays one library call in place: v holds our record on entry and the records of all players
    // on return, so it needs room for 16 * players bytes. Our record is copied out first because
    // slot 0 overwrites it. With own = 1 and players = 2, a start data chunk goes to offset 0, our
    // record to offset 16, and the result is 32.
    int Call(uint8_t* v) {
        KailleraRecord mine;
        std::memcpy(mine.data(), v, 16);
        for (int i = 0; i < players; i++) {
            // A slot with nothing to say keeps a zero record, such as player 2's while player 1
            // sends its start data.
            KailleraRecord r{};
            if (i == own) {
                r = mine;
            } else if (mine[0] == kKailleraReadyTag) {
                r = ready;
            } else if (i == 0) {
                // The block is packed afresh on each call from the same startData, so counter
                // alone decides which chunk goes out.
                std::vector<uint8_t> packed;
                PackKailleraBlock(startData, kKailleraStartDataLimit, packed);
                r = KailleraBlockSender(kKailleraStartDataKind, packed).RecordFor(counter++);
            }
            std::memcpy(v + 16 * i, r.data(), 16);
        }
        return 16 * players;
    }
};
// The library's callbacks are plain functions without a context argument, so Modify and EndGame
// reach the current test's script through this pointer. SetUp must set it before a game starts.
OtherSide* other;

int Modify(void* v, int) { return other->Call(static_cast<uint8_t*>(v)); }
int EndGame() {
    other->endGameCalls++;
    return 0;
}

using FakeHost = RecordingKailleraHost;

// Runs RunKailleraGame directly against the script in other_, without a client library: the two
// callbacks that the script answers are put into the session by hand, and so is the game map.
class KailleraGameTest : public ::testing::Test {
 protected:
    void SetUp() override {
        SetNetClock(&clock_);
        other = &other_;
        session_.kaillera.kailleraModifyPlayValues = Modify;
        session_.kaillera.kailleraEndGame = EndGame;
        path_ = WriteTempFile("kaillera_game.nes", LoopingInes(2, 1, 0x02));
        nes_ = std::make_unique<NES>(path_.c_str(), true);
        session_.kailleraGames = {{"Game", path_}};
    }
    // The session stops while kailleraEndGame is still set, because a stop ends the library's game
    // through it, and before the machine goes. The clock is taken out last, as it is a member that
    // dies with the fixture.
    void TearDown() override {
        session_.Stop();
        session_.kaillera = KailleraClient{};
        nes_.reset();
        SetNetClock(nullptr);
    }
    // Builds what player 1 would send for the ROM hash sha. The battery RAM is filled with 0xB7, a
    // pattern that TwoPlayers looks for afterwards to see that the data reached the machine.
    std::vector<uint8_t> StartDataFor(const uint8_t* sha, bool flag) {
        uint8_t s[32], options[5] = {0, 0, 0, 0, 0};
        std::memcpy(s, sha, 32);
        std::vector<uint8_t> data, battery(nes_->saveRamSize, 0xB7);
        EXPECT_TRUE(BuildKailleraStartData(s, options, flag, battery, data));
        return data;
    }

    qxtest::FakeClock clock_;
    OtherSide other_;
    NetplaySession session_;
    std::string path_;
    std::unique_ptr<NES> nes_;
};

// Bad arguments are refused without a host call and without ending the library's game. An unknown
// title or a missing machine is reported to the user and does end it, and the return value is 1 in
// each case.
TEST_F(KailleraGameTest, RefusedStarts) {
    const std::string load = "load " + path_ + ";";
    struct Row {
        const char* what;
        const char* game;
        int player, players;
        bool noMachine;
        std::string calls;
        int endGames;
    } rows[] = {
        {"no name", nullptr, 1, 2, false, "", 0},
        {"player 0", "Game", 0, 2, false, "", 0},
        {"player beyond the players", "Game", 3, 2, false, "", 0},
        {"five players", "Game", 1, 5, false, "", 0},
        {"unknown game", "Other", 1, 2, false, std::string("error ") + kKailleraNoGameText + ";", 1},
        {"no machine", "Game", 1, 2, true,
         load + "abort;error " + kKailleraNoMachineText + ";", 1},
    };
    // The rows share one session, so a refused start must leave no machine behind for the next
    // row.
    for (const Row& row : rows) {
        other_.endGameCalls = 0;
        FakeHost host(session_, row.noMachine ? nullptr : nes_.get());
        EXPECT_EQ(RunKailleraGame(session_, host, row.game, row.player, row.players), 1) << row.what;
        EXPECT_EQ(host.calls, row.calls) << row.what;
        EXPECT_EQ(other_.endGameCalls, row.endGames) << row.what;
        EXPECT_EQ(session_.kailleraMachine, nullptr) << row.what;
    }
}

// The return value 0 means the game was started and run, against 1 for a refusal. other_ keeps its
// default of two players here.
TEST_F(KailleraGameTest, OnePlayer) {
    FakeHost host(session_, nes_.get());
    EXPECT_EQ(RunKailleraGame(session_, host, "Game", 1, 1), 0);
    EXPECT_EQ(host.calls, "load " + path_ + ";start;run;");
    EXPECT_EQ(host.stateWhileRunning, kNetplayKailleraGame);
    EXPECT_EQ(other_.endGameCalls, 1) << "the stop ends the library's game";
}

// Plays the start from both sides. The game starts if both report the same ROM; states travel if,
// in addition, our own option, the other's ready record and, for player 2, the flag in player 1's
// start data all allow it.
TEST_F(KailleraGameTest, TwoPlayers) {
    NetplayRomIdentity identity;
    ASSERT_TRUE(CaptureRomIdentity(nes_.get(), &identity));
    uint8_t otherSha[32];
    std::memcpy(otherSha, identity.romSha256, 32);
    // One flipped bit is enough to make the hash that of another ROM.
    otherSha[0] ^= 1;
    const std::string sync = std::string("abort;error ") + kKailleraNoSyncText + ";";
    struct Row {
        const char* what;
        int player;
        bool ownOption;
        KailleraRecord otherReady;
        bool startDataOfOtherRom, startDataFlag;
        bool started, transfer;
    } rows[] = {
        {"player 1, both want states", 1, true, MakeKailleraReadyRecord(true, true), false, true,
         true, true},
        {"player 1 wants, player 2 not", 1, true, MakeKailleraReadyRecord(true, false), false,
         true, true, false},
        {"player 2 with another ROM, seen by player 1", 1, true,
         MakeKailleraReadyRecord(false, true), false, true, false, false},
        {"player 2 with another ROM", 2, true, MakeKailleraReadyRecord(false, true), true, true,
         false, false},
        {"player 2, player 1 sends no states", 2, true, MakeKailleraReadyRecord(true, true), false,
         false, true, false},
        {"player 2 wants none", 2, false, MakeKailleraReadyRecord(true, true), false, true, true,
         false},
        {"player 2, both want", 2, true, MakeKailleraReadyRecord(true, true), false, true, true,
         true},
    };
    for (const Row& row : rows) {
        // Assigned in place, so the global pointer stays valid while the chunk counter and the end
        // game count return to 0.
        other_ = OtherSide{};
        other_.own = row.player - 1;
        other_.ready = row.otherReady;
        // Built for each row, but sent just when we are player 2, since Call sends it for slot 0
        // if that slot is not ours.
        other_.startData = StartDataFor(row.startDataOfOtherRom ? otherSha : identity.romSha256,
                                        row.startDataFlag);
        FakeHost host(session_, nes_.get());
        host.transferState = row.ownOption;
        bool transferSeen = false;
        EXPECT_EQ(RunKailleraGame(session_, host, "Game", row.player, 2), row.started ? 0 : 1)
            << row.what;
        // Read after the game has run: the agreed setting is still in the session then.
        transferSeen = session_.settings.allowStateTransfer;
        const std::string load = "load " + path_ + ";";
        EXPECT_EQ(host.calls, load + (row.started ? "start;run;" : sync)) << row.what;
        if (row.started) {
            nes_->RunFrame(0);  // the game runs on what was agreed
            EXPECT_EQ(host.stateWhileRunning, kNetplayKailleraGame) << row.what;
            EXPECT_EQ(transferSeen, row.transfer) << row.what;
        }
        // As player 1 we send our own start data and load nothing, so the 0xB7 pattern is looked
        // for on player 2's side alone.
        if (row.started && row.player == 2) {
            // Player 1's battery RAM was loaded.
            std::vector<uint8_t> battery;
            CaptureBatteryImage(*nes_, battery);
            ASSERT_FALSE(battery.empty());
            EXPECT_EQ(battery[0], 0xB7) << row.what;
        }
        EXPECT_EQ(other_.endGameCalls, 1) << row.what;
    }
}

}  // namespace
