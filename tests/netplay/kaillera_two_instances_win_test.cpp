// Two program instances play a Kaillera game through the stand-in client and
// the relay on 127.0.0.1 (run here on a thread): start synchronisation and
// identical frame logs, another ROM on player 2, state transfer on one side
// only, a dropped player, calls that bring no records, and chat both ways;
// through the stand-in with plain and with decorated export names.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "netplay/rom_identity.h"
#include "netplay/title_database.h"
#include "tests/base/scratch_folder_win.h"
#include "tests/core/test_images.h"
#include "tools/kaillera_relay.h"

namespace {

// What both players see when the start cannot be synchronised.
constexpr char kNoSyncText[] =
    "Could not synchronize the Kaillera game. Match the ROM and Quenatrix-T version.";

// The title under which the catalogue lists a ROM file.
std::string ListTitle(const std::string& path) {
    std::vector<uint8_t> image;
    size_t offset = 0, size = 0;
    if (!LoadInesImage(path, image, &offset, &size)) return std::string();
    return GetRomListTitle(path, image.data() + offset, size);
}

// Binary mode keeps the bytes as the peer wrote them. A log that was never written reads as an
// empty string, so searches for expected lines then fail in the test itself.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines of a log that begin with `prefix`.
std::string Lines(const std::string& log, const std::string& prefix) {
    std::istringstream in(log);
    std::string line, out;
    while (std::getline(in, line)) {
        // A line shorter than the prefix compares unequal, and position 0 is valid even for an
        // empty line, so compare can't throw here.
        if (line.compare(0, prefix.size(), prefix) == 0) out += line + "\n";
    }
    return out;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete before
    // ListTitle or a peer process opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// RemoveDirectoryA takes only an empty folder, so the files go first. Subfolders are skipped,
// which also skips the "." and ".." entries.
void RemoveFolder(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA((folder + "\\" + found.cFileName).c_str());
        } while (FindNextFileA(h, &found));
        // An open search handle keeps the folder in use, so it has to be closed before the folder
        // is removed.
        FindClose(h);
    }
    RemoveDirectoryA(folder.c_str());
}

// Play owns the process handle from CreateProcessA until it has waited for the peer, then closes
// it.
struct Peer {
    std::string folder, log;
    HANDLE process = nullptr;
};

// One run's settings. transfer1 goes to player 1 and transfer2 to player 2, while frames and
// stateAt go to both. The script goes to the relay, not to the peers.
struct Game {
    const char* standIn = "plain";
    int frames = 300;
    bool transfer1 = true, transfer2 = true;
    int stateAt = -1;
    bool otherRom = false;
    KailleraRelayScript script;
};

// The test parameter names the folder under test-kaillera from which both instances load their
// kailleraclient.dll.
class KailleraTwoInstancesTest : public ::testing::TestWithParam<const char*> {
 protected:
    // Runs both instances to their end; their logs.
    std::vector<std::string> Play(Game game) {
        // Listening comes first because relay.Port() goes into both settings files and the peers
        // connect as soon as their game starts.
        KailleraRelay relay(game.script);
        EXPECT_TRUE(relay.Listen(0));
        // The thread uses the local relay by reference, so it must be joined before Play returns.
        std::thread relayThread([&] { relay.Run(); });
        const std::vector<uint8_t> rom = LoopingInes(2, 1, 0x02);
        std::vector<uint8_t> other = rom;
        other[6] |= 0x01;  // another header: the same title, another identity
        std::vector<Peer> peers(2);
        const std::string standIn =
            qxtest::ExeFolder() + "..\\test-kaillera\\" + GetParam() + "\\kailleraclient.dll";
        std::string title;
        for (int i = 0; i < 2; i++) {
            Peer& p = peers[i];
            // The run number keeps repeated calls in one test apart: the first uses p1-0 and p2-0,
            // the next p1-1 and p2-1.
            p.folder = folder_.path() + "p" + std::to_string(i + 1) + "-" + std::to_string(run_);
            CreateDirectoryA(p.folder.c_str(), nullptr);
            WriteFile(p.folder + "\\game.nes", i == 1 && game.otherRom ? other : rom);
            // Both settings files get the title of player 1's ROM, so both players start the same
            // title even when player 2's file differs.
            if (i == 0) title = ListTitle(p.folder + "\\game.nes");
            p.log = p.folder + "\\peer.log";
            const std::string ini = p.folder + "\\standin.ini";
            std::ofstream(ini) << "[standin]\r\nLog=" << p.folder << "\\standin.log\r\nGame=" << title
                               << "\r\nPlayer=" << (i + 1) << "\r\nPlayers=2\r\nRelayPort="
                               << relay.Port() << "\r\n";
            // A child process copies the environment when it is created, so each peer keeps its
            // own settings file although the variable changes for the next one.
            SetEnvironmentVariableA("QX_KAILLERA_STANDIN", ini.c_str());
            // The order is folder, client DLL, frames, transfer, stateAt and log, with quotes
            // because paths may contain spaces. For StateTransferOnOneSideOnly player 1 gets "60 1
            // 30" in the middle and player 2 "60 0 30".
            std::string command = "\"" + qxtest::ExeFolder() + "kaillera_peer.exe\" \"" + p.folder +
                                  "\" \"" + standIn + "\" " + std::to_string(game.frames) + " " +
                                  ((i == 0 ? game.transfer1 : game.transfer2) ? "1" : "0") + " " +
                                  std::to_string(game.stateAt) + " \"" + p.log + "\"";
            STARTUPINFOA si{};
            si.cb = sizeof si;
            PROCESS_INFORMATION pi{};
            EXPECT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                       nullptr, &si, &pi));
            // Only the process handle is needed for the wait below.
            CloseHandle(pi.hThread);
            p.process = pi.hProcess;
        }
        SetEnvironmentVariableA("QX_KAILLERA_STANDIN", nullptr);
        std::vector<std::string> logs;
        for (Peer& p : peers) {
            // A timeout is recorded without leaving Play, so the second peer is still waited for.
            // The log is read after the wait, when an ended peer has written all of it.
            EXPECT_EQ(WaitForSingleObject(p.process, 60000), WAIT_OBJECT_0);
            CloseHandle(p.process);
            logs.push_back(Read(p.log));
        }
        // Destroying a thread that is still joinable terminates the test program.
        relayThread.join();
        for (Peer& p : peers) RemoveFolder(p.folder);
        run_++;
        return logs;
    }

    qxtest::ScratchFolder folder_{"qx-kaillera-two"};
    int run_ = 0;
};

TEST_P(KailleraTwoInstancesTest, ThreeHundredFramesInStep) {
    Game game;
    game.stateAt = 120;
    game.script.zeroCalls = {40, 41, 200};  // two, then three calls of delay
    const auto logs = Play(game);
    for (const std::string& log : logs) {
        EXPECT_NE(log.find("started transfer 1\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("disconnected"), std::string::npos) << log;
        EXPECT_NE(log.find("opened 1\n"), std::string::npos) << log;
        // Chat both ways reaches both.
        EXPECT_NE(log.find("chat Peer1: hello from 1\n"), std::string::npos) << log;
        EXPECT_NE(log.find("chat Peer2: hello from 2\n"), std::string::npos) << log;
    }
    const std::string frames = Lines(logs[0], "frame ");
    // The count comes before the comparison because two empty extracts would also be equal.
    EXPECT_EQ(std::count(frames.begin(), frames.end(), '\n'), 300);
    EXPECT_EQ(frames, Lines(logs[1], "frame ")) << "identical frame logs";
    // Both players' inputs in player order (player 1 presses 3 x frame,
    // player 2 4 x frame); after three calls that brought nothing, the
    // records come three frames late.
    EXPECT_NE(frames.find("frame 10 0000281e "), std::string::npos) << frames;
    // Three late means the inputs of frame 296: 3 x 296 = 888 = 0x378 leaves 78 in the low byte,
    // and 4 x 296 = 1184 = 0x4a0 leaves a0 in the next. Frame 10 precedes the delays: 30 = 1e and
    // 40 = 28.
    EXPECT_NE(frames.find("frame 299 0000a078 "), std::string::npos) << frames;
    // The state player 1 sent arrived once, on both.
    const std::string withState = [&] {
        // Keeps the frame lines without " state 0 ", which are the frames that carried a state.
        std::istringstream in(frames);
        std::string line, out;
        while (std::getline(in, line))
            if (line.find(" state 0 ") == std::string::npos) out += line + "\n";
        return out;
    }();
    EXPECT_EQ(std::count(withState.begin(), withState.end(), '\n'), 1) << withState;
}

TEST_P(KailleraTwoInstancesTest, AnotherRomOnPlayer2) {
    Game game;
    game.otherRom = true;
    const auto logs = Play(game);
    for (const std::string& log : logs) {
        // The search text spans two lines, so it also checks that the abort comes directly before
        // the error message.
        EXPECT_NE(log.find(std::string("abort\nerror ") + kNoSyncText), std::string::npos) << log;
        EXPECT_EQ(log.find("started"), std::string::npos) << log;
    }
}

TEST_P(KailleraTwoInstancesTest, StateTransferOnOneSideOnly) {
    Game game;
    game.frames = 60;
    // One side without the option switches it off for both: each log must say "transfer 0", and
    // player 1's attempt to load a state is refused.
    game.transfer2 = false;
    game.stateAt = 30;
    const auto logs = Play(game);
    EXPECT_NE(logs[0].find("started transfer 0\n"), std::string::npos) << logs[0];
    EXPECT_NE(logs[1].find("started transfer 0\n"), std::string::npos) << logs[1];
    EXPECT_NE(logs[0].find("state load refused\n"), std::string::npos) << logs[0];
    const std::string frames = Lines(logs[0], "frame ");
    EXPECT_EQ(std::count(frames.begin(), frames.end(), '\n'), 60);
    EXPECT_EQ(frames, Lines(logs[1], "frame "));
    size_t noState = 0;
    // Stepping one past each match finds the next one. The pattern ends with the line break, so it
    // counts at most once per line, and 60 matches cover all 60 frames.
    for (size_t at = 0; (at = frames.find(" state 0 00000000\n", at)) != std::string::npos; at++) noState++;
    EXPECT_EQ(noState, 60u) << "no state travelled";
}

TEST_P(KailleraTwoInstancesTest, DroppedPlayerEndsTheGame) {
    Game game;
    game.script.dropPlayer = 2;
    // The drop falls at half of the default 300 frames, so a log that reaches frame 299 would mean
    // the game went on without the player.
    game.script.dropAtCall = 150;
    const auto logs = Play(game);
    for (const std::string& log : logs) {
        EXPECT_NE(log.find("disconnected\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("frame 299 "), std::string::npos) << log;
        EXPECT_NE(log.find("opened 1\n"), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(StandIns, KailleraTwoInstancesTest, ::testing::Values("plain", "decorated"));

}  // namespace
