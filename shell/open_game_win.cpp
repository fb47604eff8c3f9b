// The main window's side of getting a game on screen: every route by which a
// file or a link reaches the program (the Open dialog, the recent entries,
// dropped files, the command line and a second instance) ends here, and so
// does closing the game.
#include "shell/open_game_win.h"

#include <commdlg.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/app_paths.h"
#include "base/archive.h"
#include "base/config.h"
#include "base/file_dialog_win.h"
#include "base/messages.h"
#include "base/messages_win.h"
#include "base/paths.h"
#include "core/nes.h"
#include "core/rom.h"
#include "lang/resource_ids.h"
#include "netplay/netplay_status.h"
#include "shell/emulation_thread.h"
#include "shell/link_parser.h"
#include "shell/main_frame_win.h"
#include "shell/media_objects_win.h"
#include "shell/open_game.h"
#include "shell/recent_list.h"
#include "shell/startup.h"

char OpenErrorText[kOpenErrorTextSize];

namespace {

const char kQuestionCaption[] = "Quenatrix";
const char kBusyWithDialogText[] = "Close the open dialog first, then open the file or link again.";

bool AskYesNo(HWND window, int messageNumber) {
  return MessageBoxA(window, GetMessageText(messageNumber), kQuestionCaption,
                     MB_YESNO | MB_ICONWARNING) == IDYES;
}

// The Open dialog starting in `folder`; true with the chosen file in `file`.
bool AskForRomFile(HWND owner, const std::string& folder, std::string* file) {
  FileDialogRequest request;
  request.owner = owner;
  request.titleString = IDS_OPEN_ROM_TITLE;
  request.filter = kOpenRomFilter;
  request.folder = folder;
  request.flags |= OFN_HIDEREADONLY;
  return AskFileName(request, file);
}

std::string RomFolder() {
  if (config.path.RomPathUse) return MakeFullPath(GetProgramFolder(), config.path.RomPath);
  return GetProgramFolder();
}

}  // namespace

// Each Resume lowers the count by one, so this ends; the bound only guards
// against a thread that never leaves the paused state.
void ResumeFully() {
  for (int i = 0; i < 1024 && emulationThread.State() == kEmuStatePaused; i++)
    emulationThread.Resume();
}

void PostOpenFailure(HWND window, const char* text) {
  std::snprintf(OpenErrorText, sizeof OpenErrorText, "%s", text != nullptr ? text : "");
  PostMessageA(window, MainFrameMessage::FatalError, 0, reinterpret_cast<LPARAM>(OpenErrorText));
}

bool CMainFrame::RefuseWhileDialogOpen() {
  // Every modal window of the program (a dialog, the Open dialog, a message
  // box) disables the main window; several keep a pointer to the running
  // machine (the netplay and direct-link dialogs, the game's options,
  // cheats and switches, the backup and recording boxes). The Kaillera
  // client's window runs its game start on that machine too. Nothing from
  // outside may replace the machine under them, nor start another netplay
  // dialog inside theirs.
  if (hWnd == nullptr || (IsWindowEnabled(hWnd) && !IsKailleraRunning())) return false;
  // The window in use: the dialog (or its own box) over the disabled main
  // window, else the main window itself. It owns the box, which disables it
  // while it is up and at its end gives it back, activated: the dialog is
  // then the window in use again, also in front of other programs' windows.
  const HWND inUse = GetLastActivePopup(hWnd);
  MessageBoxA(inUse, kBusyWithDialogText, kLinkMessageCaption, MB_OK | MB_ICONWARNING);
  return true;
}

bool FirstDroppedFile(HDROP drop, char (&file)[MAX_PATH]) {
  file[0] = '\0';
  // A name too long for the buffer would arrive cut, so its length is
  // asked for first.
  const UINT length = DragQueryFileA(drop, 0, nullptr, 0);
  if (length == 0 || length >= MAX_PATH) return false;
  if (DragQueryFileA(drop, 0, file, MAX_PATH) != length) {
    file[0] = '\0';
    return false;
  }
  return true;
}

void CMainFrame::OpenLinkOrFile(const char* text) {
  // No file has an empty name; a second instance never sends one.
  if (text == nullptr || text[0] == '\0') return;
  NetplayLink link;
  LinkCheck check = ParseNetplayLink(text, &link);
  switch (check) {
    case LinkCheck::kNotALink:
      OpenRom(text, false);
      break;
    case LinkCheck::kValid:
      StartNetplay(link.address.c_str(), link.udp);
      break;
    default:
      MessageBoxA(hWnd, LinkCheckMessage(check), kLinkMessageCaption, MB_OK);
      break;
  }
}

void CMainFrame::OpenRom(const char* path, bool skipProbe) {
  if (path == nullptr || IsNetplaySpectator() || aviConverting) return;
  // A copy: the path may live in a buffer that goes with the old game.
  const std::string file = path;
  // Longer than the program's path buffers (a second instance hands over
  // anything): refused before the running game is touched.
  if (file.size() > static_cast<size_t>(kMaxPathChars)) {
    ShowMessageBox(hWnd, PathTooLongText(file).c_str(), "ERROR", MB_OK | MB_ICONERROR);
    return;
  }
  // The search and barcode windows belong to the old game.
  searchDlg.Destroy();
  barcodeDlg.Destroy();

  if (!skipProbe) {
    int probe = ProbeRomFile(file.c_str());
    switch (ActionForProbe(probe)) {
      case ProbeAction::kFail:
        PostOpenFailure(hWnd, ProbeFailureText(probe, file.c_str()).c_str());
        return;
      case ProbeAction::kAsk:
        if (!AskYesNo(hWnd, probe)) return;
        break;
      case ProbeAction::kOpen:
        break;
    }
  }

  emulationThread.Stop();
  DeleteMachine();
  try {
    nes = new NES(file.c_str(), false);
  } catch (const std::bad_alloc&) {
    PostOpenFailure(hWnd, FormatMessageWithText(kMsgCannotOpenFile, file.c_str()));
    return;
  } catch (const char* text) {
    PostOpenFailure(hWnd, text != nullptr ? text : GetMessageText(kMsgUnexpectedError));
    return;
  } catch (...) {
    PostOpenFailure(hWnd, GetMessageText(kMsgUnexpectedError));
    return;
  }

  AddRecentFile(file.c_str());
  if (IsFullScreen()) {
    // No thread runs now, so the renderer is switched directly.
    directDraw.SetDialogMode(0);
    ShowMenuBar(false);
  } else if (config.emulation.LoadFullscreen) {
    PostMessageA(hWnd, WM_COMMAND, IDM_FULLSCREEN, 0);
  }
  SetWindowTextA(hWnd, GameWindowTitle(nes->rom != nullptr ? nes->rom->baseName : "").c_str());
  if (!nes->backupReadWarning.empty()) {
    // Once, before the game runs: that file is kept as it is in this run.
    ShowMessageBox(hWnd, nes->backupReadWarning.c_str(), kQuestionCaption, MB_OK | MB_ICONWARNING);
    nes->backupReadWarning.clear();
  }
  if (!emulationThread.Start(hWnd, nes)) {
    // The machine stays loaded (Close or the next game writes its backups);
    // only the thread is missing, and the player is told.
    MessageBoxA(hWnd, GetMessageText(kMsgUnexpectedError), "ERROR", MB_OK | MB_ICONERROR);
  }
}

void CMainFrame::CloseRom() {
  emulationThread.Stop();
  DeleteMachine();
  if (hWnd != nullptr) SetWindowTextA(hWnd, kProgramTitle);
}

void CMainFrame::DeleteMachine() {
  if (nes == nullptr) return;
  // Recordings still running end first, and a movie, tape or WAV that could
  // not be finished is said (the file it was to replace is kept).
  std::string stopped = nes->StopRecordings();
  if (waveWriter.TakeFailure()) {
    if (!stopped.empty()) stopped += "\n";
    stopped += WaveFailureText(waveWriter);
  }
  if (!stopped.empty()) ShowMessageBox(hWnd, stopped.c_str(), "ERROR", MB_OK | MB_ICONERROR);
  // The backups are written while the game is still here: a file that cannot
  // be written is reported, with the chance to make room and try again,
  // before the player's progress is gone.
  for (;;) {
    const std::string failures = nes->WriteBackups();
    if (failures.empty()) break;
    if (ShowMessageBox(hWnd, failures.c_str(), "ERROR", MB_RETRYCANCEL | MB_ICONERROR) != IDRETRY)
      break;
  }
  // Written, or given up by the player: the destructor writes nothing more.
  nes->noBackupWrites = 1;
  delete nes;
  nes = nullptr;
}

void CMainFrame::OnCloseGame() {
  DestroyGameWindows();
  if (emulationThread.Exists() || nes != nullptr) CloseRom();
  ShowNoGame();
}

void CMainFrame::ShowNoGame() {
  InvalidateRect(hWnd, nullptr, TRUE);
  if (IsFullScreen()) {
    // No thread is left: the menu bar comes back over the GDI surface.
    directDraw.SetDialogMode(1);
    ShowMenuBar(true);
    DrawMenuBar(hWnd);
  }
}

void CMainFrame::OnOpenFile() {
  if (IsNetplaySpectator()) return;
  const bool thread = emulationThread.Exists();
  if (thread) emulationThread.Pause();
  if (thread) SetDialogModeIfFullscreen(1);
  std::string file;
  if (AskForRomFile(hWnd, RomFolder(), &file)) {
    OpenRom(file.c_str(), false);
    if (IsFullScreen() && emulationThread.Exists()) ShowMenuBar(false);
  } else if (thread) {
    SetDialogModeIfFullscreen(0);
  }
  ResumeFully();
}

void CMainFrame::OnOpenRecentFolder(int index) {
  const std::string folder = GetRecentFolder(index);
  const bool thread = emulationThread.Exists();
  if (thread) emulationThread.Pause();
  if (thread) SetDialogModeIfFullscreen(1);
  std::string file;
  if (AskForRomFile(hWnd, folder, &file)) {
    OpenRom(file.c_str(), false);
  } else if (thread) {
    SetDialogModeIfFullscreen(0);
  }
  ResumeFully();
}

void CMainFrame::OnDropFiles(HDROP drop) {
  SetForegroundWindow(hWnd);
  char file[MAX_PATH];
  const bool got = FirstDroppedFile(drop, file);
  DragFinish(drop);
  if (!got || RefuseWhileDialogOpen()) return;

  int probe = ProbeRomFile(file);
  if (probe == 0) {
    OpenRom(file, true);
    return;
  }
  if (probe == kMsgDirtyHeader) {
    if (AskYesNo(hWnd, kMsgDirtyHeader)) OpenRom(file, true);
    return;
  }
  // No game image: perhaps a state or a movie of the running game.
  OnDroppedGameFile(file);
}

bool CMainFrame::OnOpenCommand(int identifier) {
  if (identifier == IDM_OPEN) {
    OnOpenFile();
    return true;
  }
  if (identifier == IDM_CLOSE) {
    OnCloseGame();
    return true;
  }
  if (identifier >= kRecentFileCommand && identifier < kRecentFileCommand + kRecentCount) {
    // A copy: the list changes as the file opens.
    const std::string file = GetRecentFile(identifier - kRecentFileCommand);
    if (!file.empty()) OpenRom(file.c_str(), false);
    return true;
  }
  if (identifier >= kRecentFolderCommand && identifier < kRecentFolderCommand + kRecentCount) {
    OnOpenRecentFolder(identifier - kRecentFolderCommand);
    return true;
  }
  return false;
}
