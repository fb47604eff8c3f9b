// One program instance of a Kaillera game for the two-instance tests: the
// bridge with the stand-in client from a folder of its own, a machine for
// "game.nes" there, and a game loop that exchanges every frame and writes
// what it got to a frame log.
//
// Usage: kaillera_peer <folder> <stand-in dll> <frames> <transfer state 0/1>
//        <state at frame or -1> <log>
// The folder holds game.nes; the stand-in's settings file is named by
// QX_KAILLERA_STANDIN.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/app_paths.h"
#include "base/config.h"
#include "base/crc32.h"
#include "core/nes.h"
#include "netplay/kaillera_bridge.h"
#include "netplay/netplay_session.h"
#include "netplay/state_image.h"

namespace {

FILE* logFile = nullptr;

class PeerHost final : public KailleraHost {
 public:
    PeerHost(NetplaySession& session, NES* machine, int frames, bool transferState, int stateAt)
        : session_(session),
          machine_(machine),
          frames_(frames),
          transferState_(transferState),
          stateAt_(stateAt) {}

    NES* LoadRom(const std::string&) override { return machine_; }
    bool StartGame() override { return session_.StartGame(machine_); }
    void Abort() override { std::fprintf(logFile, "abort\n"); }
    void ShowError(const char* text) override { std::fprintf(logFile, "error %s\n", text); }
    bool TransferStateOption() override { return transferState_; }

    void RunGame() override {
        const int own = session_.ownIndex.load();
        std::fprintf(logFile, "started transfer %d\n", session_.settings.allowStateTransfer ? 1 : 0);
        for (int f = 0; f < frames_; f++) {
            std::vector<uint8_t> pending;
            if (own == 0 && f == stateAt_) {
                // The emulation thread sends a state only when states travel.
                if (session_.settings.allowStateTransfer) {
                    CaptureStateImage(*machine_, pending);
                } else {
                    std::fprintf(logFile, "state load refused\n");
                }
            }
            if (f == 20) session_.QueueChat("hello from " + std::to_string(own + 1));
            NetplayFrame frame;
            if (!session_.KailleraExchangeFrame(static_cast<uint8_t>(f * (own + 3)), frame, pending)) {
                std::fprintf(logFile, "disconnected\n");
                break;
            }
            for (const std::string& line : frame.chatLines) std::fprintf(logFile, "chat %s\n", line.c_str());
            if (!frame.stateImage.empty()) {
                if (!RestoreTransferredState(*machine_, frame.stateImage)) std::fprintf(logFile, "bad state\n");
            }
            machine_->RunFrame(0);
            std::fprintf(logFile, "frame %d %08x state %u %08x\n", f, frame.padSyncWord,
                         static_cast<unsigned>(frame.stateImage.size()),
                         frame.stateImage.empty()
                             ? 0u
                             : Crc32(static_cast<int>(frame.stateImage.size()), frame.stateImage.data()));
        }
        session_.Stop();
    }

 private:
    NetplaySession& session_;
    NES* machine_;
    int frames_;
    bool transferState_;
    int stateAt_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) return 2;
    std::string folder = argv[1];
    if (folder.back() != '\\') folder += '\\';
    if (!CopyFileA(argv[2], (folder + "kailleraclient.dll").c_str(), FALSE)) return 3;
    logFile = std::fopen(argv[6], "wb");
    if (!logFile) return 4;
    SetProgramFolder(folder.c_str());
    config.path.RomPathUse = 0;
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    const std::string rom = folder + "game.nes";
    auto machine = std::make_unique<NES>(rom.c_str(), true);
    NetplaySession session;
    PeerHost host(session, machine.get(), std::atoi(argv[3]), std::atoi(argv[4]) != 0,
                  std::atoi(argv[5]));
    const bool opened = session.OpenKaillera(host, nullptr, rom.c_str());
    std::fprintf(logFile, "opened %d\n", opened ? 1 : 0);
    std::fclose(logFile);
    machine.reset();
    WSACleanup();
    return opened ? 0 : 1;
}
