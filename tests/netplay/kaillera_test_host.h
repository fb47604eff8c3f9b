// A main window for the Kaillera game start in tests: it records every
// request as text ("load <path>;start;run;abort;error <text>;"), starts the
// session's game on the machine it was given, and ends the game at once
// unless a test runs frames in RunGame.
#pragma once
#include <string>

#include "netplay/kaillera_bridge.h"
#include "netplay/netplay_session.h"

class RecordingKailleraHost : public KailleraHost {
 public:
    RecordingKailleraHost(NetplaySession& session, NES* machine)
        : session_(session), machine_(machine) {}
    NES* LoadRom(const std::string& path) override {
        calls += "load " + path + ";";
        return machine_;
    }
    bool StartGame() override {
        calls += "start;";
        return session_.StartGame(machine_);
    }
    void Abort() override { calls += "abort;"; }
    void ShowError(const char* text) override { calls += std::string("error ") + text + ";"; }
    void RunGame() override {
        calls += "run;";
        stateWhileRunning = session_.netplayState.load();
        Play();
        session_.Stop();
    }
    bool TransferStateOption() override { return transferState; }

    std::string calls;
    int stateWhileRunning = -1;
    bool transferState = true;

 protected:
    // The game itself, while the session's state is 2.
    virtual void Play() {}

    NetplaySession& session_;
    NES* machine_;
};
