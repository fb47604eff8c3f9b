// The main window's side of the Kaillera client: the menu command that runs
// it, the load and start requests of its game-start callback, and the
// window that callback talks to while its game runs.
#include <windows.h>

#include <string>

#include "base/config.h"
#include "core/nes.h"
#include "core/rom.h"
#include "netplay/kaillera_bridge.h"
#include "netplay/netplay_status.h"
#include "shell/emulation_thread.h"
#include "shell/main_frame_win.h"

namespace {

constexpr char kCaption[] = "Quenatrix-T";
constexpr char kNoClientText[] = "Could not load the Kaillera client for this build.";

bool SamePath(const char* a, const char* b) { return a && b && lstrcmpiA(a, b) == 0; }

// What the game-start callback asks of the main window, sent synchronously.
class MainWindowKailleraHost final : public KailleraHost {
 public:
    explicit MainWindowKailleraHost(CMainFrame& frame) : frame_(frame) {}

    NES* LoadRom(const std::string& path) override {
        return reinterpret_cast<NES*>(SendMessageA(frame_.hWnd, MainFrameMessage::KailleraLoadRom, 0,
                                                   reinterpret_cast<LPARAM>(path.c_str())));
    }
    bool StartGame() override {
        return SendMessageA(frame_.hWnd, MainFrameMessage::KailleraStart, 0, 0) != 0;
    }
    void Abort() override { SendMessageA(frame_.hWnd, MainFrameMessage::KailleraAbort, 0, 0); }
    void ShowError(const char* text) override {
        MessageBoxA(frame_.hWnd, text, kCaption, MB_OK | MB_ICONERROR);
    }
    // The game runs inside the library's callback: the user interface is
    // kept alive here until the game ends.
    void RunGame() override {
        while (netplaySession.netplayState.load() != kNetplayNone) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, 0xFF);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) {
                    PostQuitMessage(static_cast<int>(msg.wParam));
                    netplaySession.Stop();
                    return;
                }
                const bool forFrame =
                    msg.hwnd == frame_.hWnd || (msg.hwnd && IsChild(frame_.hWnd, msg.hwnd));
                if (forFrame && frame_.PreTranslateMessage(&msg)) continue;
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
    }
    bool TransferStateOption() override { return config.netplay.KailleraTransferState != 0; }

 private:
    CMainFrame& frame_;
};

}  // namespace

void CMainFrame::OnKailleraCommand() {
    if (netSocket.IsNetplayActive() || IsKailleraRunning() || !netSocket.HasWindow()) return;
    const bool dialogMode = !menuVisible;
    if (dialogMode) SetDialogModeIfFullscreen(1);
    // A copy: the game start may open another ROM while the client runs.
    const std::string running = nes && nes->rom ? nes->rom->path : "";
    MainWindowKailleraHost host(*this);
    if (!netplaySession.OpenKaillera(host, hWnd, running.empty() ? nullptr : running.c_str()))
        MessageBoxA(hWnd, kNoClientText, kCaption, MB_OK | MB_ICONERROR);
    if (dialogMode) SetDialogModeIfFullscreen(0);
}

LRESULT CMainFrame::OnKailleraLoadRom(const char* path) {
    if (!path) return 0;
    if (!nes || !SamePath(nes->rom->path, path)) OpenRom(path, true);
    if (!nes || !emulationThread.Exists() || !SamePath(nes->rom->path, path)) return 0;
    emulationThread.Pause();
    // With a cheat on, the thread stays paused until the abort resumes it.
    if (nes->IsCheatActive()) return 0;
    emulationThread.SendCode(kEmuStopAutoMovie);
    return reinterpret_cast<LRESULT>(nes);
}

LRESULT CMainFrame::OnKailleraStart() {
    if (!nes || !emulationThread.Exists()) return 0;
    if (emulationThread.State() == kEmuStateRunning) emulationThread.Pause();
    emulationThread.SendCode(kEmuStopAutoMovie);
    // Refused: the abort that follows resumes the thread, once for the
    // pause of the load request (or of this start).
    if (!netplaySession.StartGame(nes)) return 0;
    searchDlg.Destroy();
    barcodeDlg.Destroy();
    emulationThread.SendCode(kEmuNetplayStarted);
    if (!menuVisible) ShowMenuBar(false);
    while (emulationThread.State() == kEmuStatePaused && emulationThread.PauseCount() > 0)
        emulationThread.Resume();
    return 1;
}
