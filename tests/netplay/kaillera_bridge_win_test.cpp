// The Kaillera client's whole run under wine, through both stand-in
// libraries: loaded from the program folder, given the application name,
// the game list of the catalogue and the callbacks, a game started by the
// stand-in's scripted server dialog (a mirror plays the other player), and
// the library unloaded again.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/app_paths.h"
#include "base/config.h"
#include "core/nes.h"
#include "netplay/kaillera_bridge.h"
#include "netplay/netplay_session.h"
#include "tests/base/scratch_folder_win.h"
#include "tests/core/test_images.h"
#include "tests/netplay/kaillera_test_host.h"

namespace {

// Plays one frame through the library, with a chat line each way.
class Host : public RecordingKailleraHost {
 public:
    using RecordingKailleraHost::RecordingKailleraHost;

    // Result of the single exchange; it stays false if the game loop is never reached.
    bool exchanged = false;
    uint32_t word = 0;
    std::vector<std::string> chat;

 protected:
    void Play() override {
        machine_->RunFrame(0);
        NetplayFrame frame;
        session_.QueueChat("hello");
        exchanged = session_.KailleraExchangeFrame(0x21, frame, {});
        word = frame.padSyncWord;
        chat = frame.chatLines;
    }
};

// Returns an empty string for a file that cannot be opened, so a missing log shows up as a failed
// search. Binary mode keeps the line ends as they were written.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class KailleraOpenTest : public ::testing::TestWithParam<const char*> {
 protected:
    void SetUp() override {
        // The configuration and the program folder are global to the process, so both are saved
        // here and put back in TearDown.
        saved_ = config;
        savedFolder_ = GetProgramFolder();
        const std::string standIn =
            qxtest::ExeFolder() + "..\\test-kaillera\\" + GetParam() + "\\kailleraclient.dll";
        ASSERT_TRUE(CopyFileA(standIn.c_str(), (folder_.path() + "kailleraclient.dll").c_str(), FALSE));
        ASSERT_TRUE(SetProgramFolder(folder_.path().c_str()));
        config.path.RomPathUse = 0;
        rom_ = folder_.path() + "game.nes";
        const std::vector<uint8_t> image = LoopingInes(2, 1, 0x02);
        // The temporary stream is closed at the end of this statement, so the image is complete on
        // disk before NES opens it.
        std::ofstream(rom_, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), image.size());
        nes_ = std::make_unique<NES>(rom_.c_str(), true);
        ini_ = folder_.path() + "standin.ini";
        log_ = folder_.path() + "standin.log";
        SetEnvironmentVariableA("QX_KAILLERA_STANDIN", ini_.c_str());
    }
    void TearDown() override {
        SetEnvironmentVariableA("QX_KAILLERA_STANDIN", nullptr);
        nes_.reset();
        SetProgramFolder(savedFolder_.c_str());
        config = saved_;
    }
    void Script(const std::string& lines) {
        std::ofstream(ini_) << "[standin]\r\nLog=" << log_ << "\r\n" << lines;
    }

    // Declared first and so destroyed last, after the session and the machine that use files in
    // it.
    qxtest::ScratchFolder folder_{"qx-kaillera-open"};
    Config saved_;
    std::string savedFolder_, rom_, ini_, log_;
    std::unique_ptr<NES> nes_;
    NetplaySession session_;
};

TEST_P(KailleraOpenTest, TwoPlayerGameThroughTheLibrary) {
    // The library selects a game by its title, so the script has to name the one that the ROM file
    // yields.
    const std::string title = GetRomDisplayNameFromFile(rom_);
    ASSERT_FALSE(title.empty());
    Script("Game=" + title + "\r\nPlayer=1\r\nPlayers=2\r\nChat=hi\r\n");
    Host host(session_, nes_.get());
    ASSERT_TRUE(session_.OpenKaillera(host, nullptr, rom_.c_str()));
    EXPECT_EQ(host.calls, "load " + rom_ + ";start;run;");
    EXPECT_TRUE(host.exchanged);
    // One byte for each of the two players: our 0x21 and the mirror's copy of it make 0x2121.
    EXPECT_EQ(host.word, 0x2121u) << "the mirror plays player 2 with the same input";
    EXPECT_TRUE(host.chat.empty()) << "chat before the game is not kept";
    const std::string log = Read(log_);
    EXPECT_NE(log.find("app Quenatrix-T 0.97.1\n"), std::string::npos) << log;
    // The search matches if the title is the sole entry of the list, since "games " and the line
    // end enclose it.
    EXPECT_NE(log.find("games " + title + "|\n"), std::string::npos) << log;
    EXPECT_NE(log.find("more null\n"), std::string::npos) << log;
    // One search for four adjacent lines also checks their order: the chat, the end of the game,
    // its result and the shutdown. The 0 here and the 1 in UnknownGame match what RunKailleraGame
    // returns for a started and a refused game.
    EXPECT_NE(log.find("chat hello\nend game\ngame 0\nshutdown\n"), std::string::npos) << log;
    // Unloaded, and the session left as before.
    EXPECT_EQ(session_.kaillera.module, nullptr);
    EXPECT_EQ(session_.kailleraMachine, nullptr);
    EXPECT_TRUE(session_.kailleraGames.empty());
    EXPECT_EQ(GetModuleHandleA((folder_.path() + "kailleraclient.dll").c_str()), nullptr);
}

// OpenKaillera still returns true, because its result tells whether the library could be used and
// not whether a game started. The host sees the error but no load.
TEST_P(KailleraOpenTest, UnknownGame) {
    Script("Game=Nothing like it\r\nPlayers=2\r\n");
    Host host(session_, nes_.get());
    ASSERT_TRUE(session_.OpenKaillera(host, nullptr, nullptr));
    EXPECT_EQ(host.calls, std::string("error ") + kKailleraNoGameText + ";");
    EXPECT_NE(Read(log_).find("end game\ngame 1\n"), std::string::npos) << Read(log_);
}

INSTANTIATE_TEST_SUITE_P(StandIns, KailleraOpenTest, ::testing::Values("plain", "decorated"));

TEST(KailleraOpenMissingTest, NoLibrary) {
    qxtest::ScratchFolder empty("qx-kaillera-none");
    const std::string saved = GetProgramFolder();
    ASSERT_TRUE(SetProgramFolder(empty.path().c_str()));
    NetplaySession session;
    // Does nothing in its overrides, as the open has to fail before a game can need a host.
    struct NoHost : KailleraHost {
        NES* LoadRom(const std::string&) override { return nullptr; }
        bool StartGame() override { return false; }
        void Abort() override {}
        void ShowError(const char*) override {}
        void RunGame() override {}
        bool TransferStateOption() override { return false; }
    } host;
    EXPECT_FALSE(session.OpenKaillera(host, nullptr, nullptr));
    EXPECT_EQ(session.kaillera.module, nullptr);
    SetProgramFolder(saved.c_str());
}

}  // namespace
