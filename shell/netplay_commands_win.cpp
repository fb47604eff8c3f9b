// The main window's side of the program's own netplay: starting a game
// from the menu or a link through the netplay dialog, ending it, and the
// view of the running game's encryption.
#include <windows.h>

#include <cstring>
#include <string>

#include "base/config.h"
#include "core/nes.h"
#include "core/rom.h"
#include "netplay/net_play_dlg_win.h"
#include "netplay/netplay_dialog_win.h"
#include "netplay/netplay_status.h"
#include "netplay/rom_identity.h"
#include "shell/emulation_thread.h"
#include "shell/main_frame_win.h"
#include "shell/open_game_win.h"

namespace {

const char kStartFailedText[] = "Could not apply the netplay ROM, save, or state.";
const char kCheatsOnText[] = "Disable cheats and Game Genie codes before starting netplay.";

// A movie the player started himself keeps the game to itself; an
// automatic movie gives way to netplay.
bool MovieBlocksNetplay(const NES* machine) {
  return machine != nullptr &&
         (machine->moviePlay != 0 || (machine->movieRecord != 0 && machine->autoMovie == 0));
}

}  // namespace

void CMainFrame::StartNetplay(const char* address, int udp) {
  if (netSocket.IsNetplayActive() || IsKailleraRunning() || !netSocket.HasWindow()) return;
  if (nes != nullptr) {
    if (MovieBlocksNetplay(nes)) return;
    if (nes->IsCheatActive()) {
      MessageBoxA(hWnd, kCheatsOnText, kNetplayCaption, MB_OK);
      return;
    }
  }
  emulationThread.Pause();
  if (!MenuVisible()) SetDialogModeIfFullscreen(1);
  const INT_PTR result = ShowNetplayDialog(hWnd, nes, address, udp);

  if (result == kNetplayDialogLegacy) {
    if (!MenuVisible()) SetDialogModeIfFullscreen(0);
    emulationThread.Resume();
    StartDirectLink();
    return;
  }
  if (result == kNetplayDialogAgreed && !StartAgreedGame()) {
    netplaySession.Stop();
    MessageBoxA(hWnd, kStartFailedText, kNetplayCaption, MB_OK | MB_ICONERROR);
  }
  if (!MenuVisible()) SetDialogModeIfFullscreen(0);
  if (CurrentNetplayState() != kNetplayNone) {
    // The chat window is made again for the game's route.
    chatDlg.Destroy();
    ResumeFully();
    if (config.movie.ChatWindow != 0 && MenuVisible()) ShowChatWindow(false);
  } else {
    emulationThread.Resume();
  }
}

void CMainFrame::StartDirectLink() {
  // The running game may have changed while the netplay dialog was up.
  NES* machine = emulationThread.Machine();
  if (!emulationThread.Exists() || machine == nullptr || MovieBlocksNetplay(machine) ||
      machine->IsCheatActive() || netSocket.IsNetplayActive())
    return;
  emulationThread.Pause();
  if (!MenuVisible()) SetDialogModeIfFullscreen(1);
  CNetPlayDlg dialog(machine);
  if (dialog.DoModal(hWnd) == IDOK) {
    // The link's chat window sends by itself; a routed one is made again.
    if (chatDlg.hWnd == nullptr || chatDlg.IsRoutedToMain()) {
      chatDlg.Destroy();
      chatDlg.Create(nullptr, false);
    }
    if (chatDlg.hWnd != nullptr) ShowWindow(chatDlg.hWnd, SW_SHOWNOACTIVATE);
    emulationThread.SendCode(kEmuDirectLinkStart);
    // Once the link is up the main window no longer pauses and resumes
    // with the focus: a pause its losing the focus took is given back here.
    if (config.emulation.Background == 0) emulationThread.Resume();
  }
  if (!MenuVisible()) SetDialogModeIfFullscreen(0);
  emulationThread.Resume();
}

bool CMainFrame::StartAgreedGame() {
  std::string path;
  if (netplaySession.settings.isHost) {
    path = netplaySession.settings.romPath;
  } else {
    if (!GetNetplayRomPath(nes, netplaySession.settings, &path)) return false;
  }
  if (!path.empty()) {
    OpenRom(path.c_str(), true);
    if (!emulationThread.Exists() || nes == nullptr || nes->rom == nullptr ||
        std::strcmp(nes->rom->path, path.c_str()) != 0)
      return false;
    emulationThread.Pause();
    NetplayRomIdentity identity;
    if (!CaptureRomIdentity(nes, &identity) ||
        std::memcmp(identity.romSha256, netplaySession.settings.romSha256.data(),
                    sizeof identity.romSha256) != 0)
      return false;
  }
  if (nes == nullptr) return false;
  emulationThread.SendCode(kEmuStopAutoMovie);
  if (!netplaySession.StartGame(nes)) return false;
  searchDlg.Destroy();
  barcodeDlg.Destroy();
  UpdateChatBridgeMode();
  emulationThread.SendCode(kEmuNetplayStarted);
  return true;
}

void CMainFrame::OnEndNetplay() {
  if (!netSocket.IsNetplayActive()) return;
  if (CurrentNetplayState() != kNetplayNone) {
    netplaySession.stopRequest.exchange(1);
    emulationThread.SendCode(kEmuNetplayEnd);
    return;
  }
  // The direct link.
  emulationThread.Pause();
  emulationThread.SendCode(kEmuStopAutoMovie);
  netSocket.Close();
  if (nes != nullptr) nes->SetNetplayMode(0, 2);
  emulationThread.Resume();
}

void CMainFrame::OnNetplayEncryption() {
  const int state = CurrentNetplayState();
  if (state != kNetplayNone && state != kNetplayKailleraGame) ShowEncryptionDialog(hWnd);
}
