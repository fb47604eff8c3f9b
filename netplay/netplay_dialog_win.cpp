/*
 * Runs the netplay dialog with its three panes, and the standalone encryption view. The dialog's
 * state lives in ShowNetplayDialog and is reached through the window's user data, while the panes
 * forward their commands to the dialog, so one handler serves all controls. Connect collects the
 * controls into a form and passes it to the rules; if the worker starts, a timer polls the session
 * until it agrees a game or fails. Each change ends in UpdateControls, which reads the controls
 * and session again. The state must be stored in the window before any function that uses it is
 * called.
 */
#include "netplay/netplay_dialog_win.h"

#include <commdlg.h>

#include <cstring>
#include <string>

#include "base/config.h"
#include "base/messages_win.h"
#include "core/nes.h"
#include "lang/resource_ids.h"
#include "netplay/directory_client.h"
#include "netplay/netplay_dialog_ids.h"
#include "netplay/netplay_status.h"
#include "netplay/rom_identity.h"
#include "netplay/state_image.h"

namespace {

// Both dialogs use this id; timer ids belong to their window, so they do not clash.
constexpr UINT_PTR kPollTimer = 1;
// Indexes into kPaneTemplates and the state's panes alike, so the order of the templates must
// match.
constexpr int kPaneEncryption = 0, kPaneWaiting = 1, kPaneAdvanced = 2;
const int kPaneTemplates[3] = {IDD_NETPLAY_ENCRYPTION, IDD_NETPLAY_WAITING_GAMES,
                               IDD_NETPLAY_ADVANCED_ENCRYPTION};
// The position of an entry is its value. Levels are read back as 0 to 2, preferences match the
// numbers of MakeAdvancedEncryptionView, and root updates match RootUpdateInterval.
const char* const kLevels[] = {"None", "Data", "All"};
const char* const kPreferences[] = {"Allow", "Prefer", "Disallow"};
const char* const kRootUpdates[] = {"Monthly", "Weekly", "Manual"};

// Lives as long as the modal dialog runs. The machine and linkHost are borrowed pointers and must
// outlast it. A negative linkTransport means that Config chooses the protocol.
struct NetplayDialogState {
  NES* machine = nullptr;
  const char* linkHost = nullptr;
  bool started = false;
  bool hostSide = false;
  int linkTransport = -1;
  HWND panes[3] = {};
  WaitingGameList games;
};

// Returns null until WM_INITDIALOG has stored the pointer, and throughout for the standalone
// encryption view, which stores none.
NetplayDialogState* StateOf(HWND dialog) {
  return reinterpret_cast<NetplayDialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

}  // namespace

namespace NetplayDialog {

// The dialog and its panes are one id space: the dialog first, then the
// panes in order.
HWND FindControl(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (control != nullptr) return control;
  const NetplayDialogState* state = StateOf(dialog);
  // The standalone encryption view comes through here by way of FillCombo and SelectCombo, and it
  // has no panes to search.
  if (state == nullptr) return nullptr;
  for (HWND pane : state->panes)
    if (pane != nullptr && (control = GetDlgItem(pane, id)) != nullptr) return control;
  return nullptr;
}

}  // namespace NetplayDialog

namespace {

using NetplayDialog::FindControl;

// A missing control reads as empty text, the same as an empty one.
std::string ControlText(HWND dialog, int id, int limit) {
  HWND control = FindControl(dialog, id);
  if (control == nullptr) return "";
  // One character more than the limit, because GetWindowTextA counts the closing zero in the size
  // it is given.
  std::string text(size_t(limit) + 1, '\0');
  const int length = GetWindowTextA(control, &text[0], limit + 1);
  // Cut to the copied length, or the padding zeros would stay in the string and spoil comparisons.
  text.resize(length > 0 ? size_t(length) : 0);
  return text;
}

void SetControlText(HWND dialog, int id, const std::string& text) {
  HWND control = FindControl(dialog, id);
  if (control != nullptr) SetWindowTextA(control, text.c_str());
}

bool Checked(HWND dialog, int id) {
  HWND control = FindControl(dialog, id);
  return control != nullptr && SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetChecked(HWND dialog, int id, bool on) {
  HWND control = FindControl(dialog, id);
  if (control != nullptr) SendMessageA(control, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

int ComboSelection(HWND dialog, int id) {
  HWND control = FindControl(dialog, id);
  // A missing control gives -1, the same value as CB_ERR for no selection, so callers have one
  // case to handle.
  return control != nullptr ? int(SendMessageA(control, CB_GETCURSEL, 0, 0)) : -1;
}

void SelectCombo(HWND dialog, int id, int index) {
  HWND control = FindControl(dialog, id);
  // An index of -1 clears the selection.
  if (control != nullptr) SendMessageA(control, CB_SETCURSEL, WPARAM(index), 0);
}

void FillCombo(HWND dialog, int id, const char* const* items, int count) {
  HWND control = FindControl(dialog, id);
  if (control == nullptr) return;
  // Emptying the box also drops its selection, so SelectCombo has to follow FillCombo.
  SendMessageA(control, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < count; i++)
    SendMessageA(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[i]));
}

void Enable(HWND dialog, int id, bool on) {
  HWND control = FindControl(dialog, id);
  if (control != nullptr) EnableWindow(control, on ? TRUE : FALSE);
}

int ListSelection(HWND dialog) {
  HWND list = FindControl(dialog, IDC_NP_GAME_LIST);
  return list != nullptr ? int(SendMessageA(list, LB_GETCURSEL, 0, 0)) : -1;
}

void SelectRoleDelay(HWND dialog) {
  // Each role remembers its own delay. A stored -1 selects "Auto".
  const int delay = Checked(dialog, IDC_NP_JOIN) ? config.netplay.GuestInputDelay
                                                 : config.netplay.InputDelay1;
  SelectCombo(dialog, IDC_NP_DELAY, ComboIndexForDelay(delay));
}

// Takes a snapshot of controls, Config and session, lets the rules decide, and applies the result.
// It is called again after every change that could matter instead of adjusting single controls.
// The dialog's state must exist, as it is used without a test.
void UpdateControls(HWND dialog) {
  const NetplayDialogState& state = *StateOf(dialog);
  NetplayDialogInputs in;
  in.started = state.started;
  in.hostSide = state.hostSide;
  in.hostChecked = Checked(dialog, IDC_NP_HOST);
  in.machineRunning = state.machine != nullptr;
  in.stateTransferChecked = Checked(dialog, IDC_NP_TRANSFER_STATE);
  in.listHasSelection = ListSelection(dialog) >= 0;
  in.maxPlayersIndex = ComboSelection(dialog, IDC_NP_MAX_PLAYERS);
  in.sameInputDelay = config.netplay.SameInputDelay != 0;
  // The session's words are atomics, each loaded once, so one pass of the rules sees one value for
  // each. They are not read as one unit: the player count may be newer than the start flag.
  in.startFlag = netplaySession.startFlag.load() != 0;
  in.players = netplaySession.playerCount.load();
  in.spectators = netplaySession.spectatorCount.load();
  in.perPlayerDelayWord = netplaySession.perPlayerDelayWord.load() != 0;
  in.assignedIndex = netplaySession.assignedIndex.load();
  const NetplayDialogControls out = NetplayDialog::UpdateControls(in);
  for (const NetplayControlEnable& e : out.enables) Enable(dialog, e.id, e.enabled);
  // -1 means the rules have no say yet, and the box keeps its mark.
  if (out.sameDelayCheck >= 0) SetChecked(dialog, IDC_NP_SAME_DELAY, out.sameDelayCheck == 1);
  SetControlText(dialog, IDC_NP_DELAY_LABEL, out.delayLabel);
}

// The Connections box, written only when its text changed (a rewrite would
// move its caret and scroll position every tick).
void RefreshConnections(HWND window) {
  const std::string text = ConnectionsText(netplaySession.GetPeerTableText());
  if (ControlText(window, IDC_NP_CONNECTIONS, 2048) != text)
    SetControlText(window, IDC_NP_CONNECTIONS, text);
}

void ShowPane(HWND dialog, int pane) {
  const NetplayDialogState& state = *StateOf(dialog);
  HWND window = state.panes[pane];
  if (window == nullptr) return;
  // Refreshed before it is shown, since the poll updates this box only while the pane is visible.
  if (pane == kPaneEncryption) RefreshConnections(dialog);
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
}

// Needs the panes to exist, because the controls it fills are on them; missing ones would be
// skipped silently.
void FillEncryptionPanes(HWND dialog) {
  FillCombo(dialog, IDC_NP_LEVEL, kLevels, 3);
  SelectCombo(dialog, IDC_NP_LEVEL, 0);
  SetChecked(dialog, IDC_NP_FORCE, false);
  const AdvancedEncryptionView view = MakeAdvancedEncryptionView(config.netplay);
  for (int i = 0; i < 3; i++) {
    // The ids must stay consecutive: cipher i is IDC_NP_CIPHER1 + i, so i = 2 reaches 8163. The
    // same holds for the six groups from 8164 to 8169.
    FillCombo(dialog, IDC_NP_CIPHER1 + i, kPreferences, 3);
    SelectCombo(dialog, IDC_NP_CIPHER1 + i, view.ciphers[i]);
  }
  for (int i = 0; i < 6; i++) {
    FillCombo(dialog, IDC_NP_GROUP1 + i, kPreferences, 3);
    SelectCombo(dialog, IDC_NP_GROUP1 + i, view.groups[i]);
  }
  SetControlText(dialog, IDC_NP_CRYPTO_STATUS, view.status);
  SetChecked(dialog, IDC_NP_MANAGED_ROOTS, view.managedRoots);
  SetChecked(dialog, IDC_NP_FALLBACK_ENTROPY, view.fallbackEntropy);
  FillCombo(dialog, IDC_NP_ROOT_UPDATES, kRootUpdates, 3);
  SelectCombo(dialog, IDC_NP_ROOT_UPDATES, view.rootUpdateIndex);
  SetControlText(dialog, IDC_NP_HINT, "Green highlights hybrid ML-KEM");
}

void CopyIdentity(const NetplayRomIdentity& identity, NetplaySettings* s) {
  s->romImage = identity.romImage;
  // The lengths come from the destination arrays, so the identity's arrays must be at least as
  // long.
  std::memcpy(s->romSha256.data(), identity.romSha256, s->romSha256.size());
  s->gameTitle = identity.gameTitle;
  std::memcpy(s->optionBytes.data(), identity.optionBytes, s->optionBytes.size());
}

bool AskHostRom(HWND dialog, std::string* path) {
  char file[MAX_PATH] = {};
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dialog;
  // The filter is a list of pairs, each part ended by a zero. The list itself ends with an empty
  // string, which the literal's own closing zero supplies.
  ofn.lpstrFilter =
      "NES ROMs and archives\0*.nes;*.zip;*.lzh;*.rar;*.cab\0All files\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrTitle = "Choose a ROM to host";
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR |
              OFN_HIDEREADONLY;
  // Cancel and an error of the file dialog look the same here, and both end Connect without a
  // status text.
  if (!GetOpenFileNameA(&ofn)) return false;
  *path = file;
  return true;
}

// Binds the rules' callbacks to the real dialog, machine and session. The lambdas keep copies of
// the two pointers, so both must stay valid while the steps are in use, here for one call of
// ConnectOrHost.
NetplayConnectSteps RealSteps(HWND dialog, NES* machine) {
  NetplayConnectSteps steps;
  steps.askRomFile = [dialog](std::string* path) { return AskHostRom(dialog, path); };
  steps.identityFromFile = [](const std::string& path, NetplaySettings* s) {
    NetplayRomIdentity identity;
    if (!CaptureRomIdentityFromFile(path, &identity)) return false;
    CopyIdentity(identity, s);
    return true;
  };
  steps.identityFromMachine = [machine](NetplaySettings* s) {
    NetplayRomIdentity identity;
    if (!CaptureRomIdentity(machine, &identity)) return false;
    CopyIdentity(identity, s);
    return true;
  };
  steps.batteryImage = [machine](NetplaySettings* s) {
    if (machine != nullptr) CaptureBatteryImage(*machine, s->batteryImage);
  };
  steps.stateImage = [machine](NetplaySettings* s) {
    return machine != nullptr && CaptureStateImage(*machine, s->stateImage);
  };
  steps.startWorker = [](const NetplaySettings& s) { return netplaySession.StartWorker(s); };
  return steps;
}

void ConnectOrHost(HWND dialog) {
  NetplayDialogState& state = *StateOf(dialog);
  NetplayConnectForm form;
  form.host = Checked(dialog, IDC_NP_HOST);
  form.maxPlayersIndex = ComboSelection(dialog, IDC_NP_MAX_PLAYERS);
  form.delayIndex = ComboSelection(dialog, IDC_NP_DELAY);
  form.transferRom = Checked(dialog, IDC_NP_TRANSFER_ROM);
  form.transferState = Checked(dialog, IDC_NP_TRANSFER_STATE);
  form.spectators = Checked(dialog, IDC_NP_SPECTATORS);
  form.lateJoin = Checked(dialog, IDC_NP_LATE_JOIN);
  form.backBuffer = Checked(dialog, IDC_NP_BACK_BUFFER);
  form.joinAsSpectator = Checked(dialog, IDC_NP_JOIN_SPECTATOR);
  form.fromState = Checked(dialog, IDC_NP_FROM_STATE);
  form.listMyGame = Checked(dialog, IDC_NP_LIST_MY_GAME);
  form.directoryTls = Checked(dialog, IDC_NP_DIRECTORY_TLS);
  // Entry 1 is "UDP" in the list that OnInitDialog fills; no selection counts as TCP.
  form.udp = ComboSelection(dialog, IDC_NP_PROTOCOL) == 1;
  form.encryptionIndex = ComboSelection(dialog, IDC_NP_LEVEL);
  form.forceEncryption = Checked(dialog, IDC_NP_FORCE);
  form.directory = ControlText(dialog, IDC_NP_DIRECTORY, kDirectoryChars);
  form.hostAddress = ControlText(dialog, IDC_NP_HOST_ADDRESS, 255);
  form.nickname = ControlText(dialog, IDC_NP_NICKNAME, 255);
  form.port = ControlText(dialog, IDC_NP_PORT, 64);
  form.listSelection = ListSelection(dialog);

  NetplaySettings settings;
  const ConnectOutcome outcome = NetplayDialog::ConnectOrHost(
      form, state.games, state.machine != nullptr, config.netplay,
      RealSteps(dialog, state.machine), &settings);
  // Every result but kStarted returns before `started` is set, so the form stays open and can be
  // corrected and sent again.
  switch (outcome.result) {
    case ConnectResult::kStatus:
      SetControlText(dialog, IDC_NP_STATUS, outcome.status);
      return;
    case ConnectResult::kCancelled:
      return;
    case ConnectResult::kWorkerFailed:
      SetControlText(dialog, IDC_NP_STATUS, netplaySession.errorText);
      return;
    case ConnectResult::kStarted:
      break;
  }
  // Both must be set before UpdateControls, which reads them to lock the form.
  state.started = true;
  state.hostSide = settings.isHost;
  if (state.panes[kPaneWaiting] != nullptr) ShowWindow(state.panes[kPaneWaiting], SW_HIDE);
  // A host shows its own fingerprint to pass on; a joiner shows the picked game's, or nothing if
  // the address or transport was changed since.
  SetControlText(dialog, IDC_NP_FINGERPRINT,
                 settings.isHost ? netplaySession.ownFingerprint : outcome.fingerprint);
  UpdateControls(dialog);
  // Polling begins only after the worker has started; OnPollTimer and OnCancel end it.
  SetTimer(dialog, kPollTimer, kNetplayPollMs, nullptr);
}

void StartHostedGame(HWND dialog) {
  const NetplayDialogState& state = *StateOf(dialog);
  // A second press after the start flag is set does nothing.
  if (!state.hostSide || netplaySession.startFlag.load() != 0) return;
  // The host is counted as a player, so 2 means that one has joined. One spectator is enough
  // without a second player.
  if (netplaySession.playerCount.load() < 2 && netplaySession.spectatorCount.load() < 1) return;
  // The delay in the box is handed over before the start is requested.
  netplaySession.SetOwnDelay(DelayFromComboIndex(ComboSelection(dialog, IDC_NP_DELAY)));
  const std::string romPath = netplaySession.settings.romPath;
  // No path means that the identity came from the running machine at Connect.
  if (romPath.empty()) {
    netplaySession.RequestStart(nullptr);
  } else {
    // The ROM was chosen from disk at Connect: it must still be that file,
    // and without cheats.
    NetplaySettings fresh;
    bool ok = false;
    try {
      // Loads the file anew into a machine of its own, which is gone at the end of the block. The
      // images needed later are therefore copied into `fresh` before that.
      NES temporary(romPath.c_str(), true);
      NetplayRomIdentity identity;
      // All 32 bytes of the SHA-256 must equal those taken at Connect, as the session was set up
      // for that ROM.
      if (CaptureRomIdentity(&temporary, &identity) && !temporary.IsCheatActive() &&
          std::memcmp(identity.romSha256, netplaySession.settings.romSha256.data(), 32) == 0) {
        CopyIdentity(identity, &fresh);
        CaptureBatteryImage(temporary, fresh.batteryImage);
        ok = true;
      }
    } catch (...) {
      ok = false;
    }
    if (!ok) {
      MessageBoxA(dialog, kHostRomChangedText, kNetplayCaption, MB_OK);
      // The lobby keeps running, so the host can press the button again once the file is back in
      // order.
      return;
    }
    netplaySession.RequestStart(&fresh);
  }
  UpdateControls(dialog);
}

// One tick of the dialog while the worker runs. PollWorker gives a positive value for an agreed
// game, a negative one for a failure and 0 while it is still going on.
void OnPollTimer(HWND dialog) {
  NetplayDialogState& state = *StateOf(dialog);
  if (state.panes[kPaneEncryption] != nullptr && IsWindowVisible(state.panes[kPaneEncryption]))
    RefreshConnections(dialog);
  const int result = netplaySession.PollWorker();
  if (result > 0) {
    // The session is not stopped here: the agreed game goes on after the dialog closes.
    KillTimer(dialog, kPollTimer);
    EndDialog(dialog, kNetplayDialogAgreed);
    return;
  }
  if (result < 0) {
    KillTimer(dialog, kPollTimer);
    // The error text is taken before Stop is called. Clearing `started` then opens the form again,
    // and the button, renamed while hosting, gets its first caption back.
    SetControlText(dialog, IDC_NP_STATUS, netplaySession.errorText);
    netplaySession.Stop();
    state.started = false;
    SetControlText(dialog, IDOK, "Connect");
    UpdateControls(dialog);
    return;
  }
  const bool starting = netplaySession.startFlag.load() != 0;
  if (state.hostSide) {
    SetControlText(dialog, IDC_NP_STATUS,
                   HostStatusText(starting, netplaySession.playerCount.load(),
                                  netplaySession.spectatorCount.load()));
    SetControlText(dialog, IDOK, "Start game");
  } else {
    SetControlText(dialog, IDC_NP_STATUS,
                   JoinerStatusText(starting, netplaySession.assignedIndex.load(),
                                    netplaySession.perPlayerDelayWord.load() != 0));
  }
  // Relies on the four ping ids being consecutive, 8141 to 8144.
  for (int i = 0; i < 4; i++)
    SetControlText(dialog, IDC_NP_PING1 + i, PingText(netplaySession.pings[size_t(i)].load()));
  // Players may have come or gone since the last tick, which decides whether "Start game" is
  // enabled.
  UpdateControls(dialog);
}

void OnRefresh(HWND dialog) {
  NetplayDialogState& state = *StateOf(dialog);
  const std::string directory = ControlText(dialog, IDC_NP_DIRECTORY, kDirectoryChars);
  std::strncpy(config.netplay.WaitingGameDirectory, directory.c_str(),
               sizeof config.netplay.WaitingGameDirectory - 1);
  // Stored before the request, which reads the address and this flag from Config.
  config.netplay.DirectoryTls = Checked(dialog, IDC_NP_DIRECTORY_TLS) ? 1 : 0;
  // The old games go before the new request, together with their lines, so no selection can point
  // at an entry of the earlier list.
  state.games.Clear();
  HWND list = FindControl(dialog, IDC_NP_GAME_LIST);
  if (list != nullptr) SendMessageA(list, LB_RESETCONTENT, 0, 0);
  std::vector<std::string> lines;
  if (!ListWaitingGames(config.netplay.WaitingGameDirectory, config.netplay.DirectoryTls != 0,
                        &state.games.addresses, &lines, &state.games.fingerprints,
                        &state.games.transports)) {
    // Drops anything added before the failure; the box is empty, so the lists must be too.
    state.games.Clear();
    SetControlText(dialog, IDC_NP_LIST_STATUS, kListFailed);
    UpdateControls(dialog);
    return;
  }
  // The box's index is used directly as an index into state.games, so lines and games have to be
  // in the same order.
  for (const std::string& line : lines)
    if (list != nullptr) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  SetControlText(dialog, IDC_NP_LIST_STATUS, state.games.size() == 0 ? kListEmpty : kListPick);
  UpdateControls(dialog);
}

void OnListNotice(HWND dialog, int notification) {
  NetplayDialogState& state = *StateOf(dialog);
  const int index = ListSelection(dialog);
  // Also covers notices that come without a selection, where the index is -1.
  if (!state.games.Valid(index)) return;
  // Address and protocol are copied from the entry as they stand. ListedFingerprintApplies
  // compares them at Connect, so editing either by hand detaches the fingerprint.
  SetControlText(dialog, IDC_NP_HOST_ADDRESS, state.games.addresses[size_t(index)]);
  SelectCombo(dialog, IDC_NP_PROTOCOL, state.games.transports[size_t(index)] != 0 ? 1 : 0);
  SetChecked(dialog, IDC_NP_HOST, false);
  SetChecked(dialog, IDC_NP_JOIN, true);
  SetControlText(dialog, IDC_NP_FINGERPRINT, state.games.fingerprints[size_t(index)]);
  // Picking a game makes this a joiner, so the joiner's delay replaces the one shown for hosting.
  SelectCombo(dialog, IDC_NP_DELAY, ComboIndexForDelay(config.netplay.GuestInputDelay));
  UpdateControls(dialog);
  // A double click connects at once. It has to come last, as ConnectOrHost reads the controls
  // filled above.
  if (notification == LBN_DBLCLK) ConnectOrHost(dialog);
}

// Reached from Cancel and from the window's close box, with or without a running worker. KillTimer
// on a timer that was not set merely fails.
void OnCancel(HWND dialog) {
  KillTimer(dialog, kPollTimer);
  netplaySession.Stop();
  EndDialog(dialog, kNetplayDialogCancel);
}

// Works in two stages. The first switch handles what is allowed at all times; then a running
// worker leaves only the start button; the second switch handles the rest while idle. A new
// control belongs in the stage that fits its use during a session.
void OnCommand(HWND dialog, int id, int notification) {
  NetplayDialogState& state = *StateOf(dialog);
  switch (id) {
    case IDC_NP_ENCRYPTION_BUTTON:
      ShowPane(dialog, kPaneEncryption);
      return;
    case IDC_NP_WAITING_BUTTON:
      ShowPane(dialog, kPaneWaiting);
      return;
    case IDC_NP_ADVANCED:
      ShowPane(dialog, kPaneAdvanced);
      return;
    case IDC_NP_SAME_DELAY: {
      const bool same = Checked(dialog, IDC_NP_SAME_DELAY);
      config.netplay.SameInputDelay = same ? 1 : 0;
      // The session's word has the opposite sense of the box: checked stores 0, unchecked 1.
      if (state.started && state.hostSide) netplaySession.perPlayerDelayWord.exchange(same ? 0 : 1);
      UpdateControls(dialog);
      return;
    }
    case IDC_NP_DELAY:
      // The box also sends notices for focus, opening and closing, which must not store anything.
      if (notification == CBN_SELCHANGE) {
        const int delay = DelayFromComboIndex(ComboSelection(dialog, IDC_NP_DELAY));
        if (Checked(dialog, IDC_NP_JOIN))
          config.netplay.GuestInputDelay = delay;
        else
          config.netplay.InputDelay1 = delay;
        // The session is told only while the worker runs; otherwise Connect reads the box itself.
        if (state.started) netplaySession.SetOwnDelay(delay);
      }
      return;
    case IDCANCEL:
      OnCancel(dialog);
      return;
  }
  // While a worker runs, role, protocol, list and Connect commands stop here, so they cannot
  // change the form under it.
  if (state.started) {
    if (id == IDOK) StartHostedGame(dialog);
    return;
  }
  switch (id) {
    case IDC_NP_HOST:
    case IDC_NP_JOIN:
      // A change of role drops the shown fingerprint and brings back that role's delay. The
      // shared-delay box is reset from Config, since UpdateControls may have set it differently
      // for the other role.
      SetControlText(dialog, IDC_NP_FINGERPRINT, "");
      SetChecked(dialog, IDC_NP_SAME_DELAY, config.netplay.SameInputDelay != 0);
      SelectRoleDelay(dialog);
      UpdateControls(dialog);
      break;
    case IDC_NP_MAX_PLAYERS:
    case IDC_NP_TRANSFER_STATE:
    case IDC_NP_LEVEL:
    case IDC_NP_FORCE:
    case IDC_NP_PROTOCOL:
      UpdateControls(dialog);
      break;
    case IDC_NP_REFRESH:
      OnRefresh(dialog);
      break;
    case IDC_NP_GAME_LIST:
      OnListNotice(dialog, notification);
      break;
    case IDOK:
    // Joining from the list takes the same path as Connect, because selecting a game has already
    // filled in the address and protocol.
    case IDC_NP_JOIN_LISTED:
      ConnectOrHost(dialog);
      break;
    case IDC_NP_LEGACY:
      EndDialog(dialog, kNetplayDialogLegacy);
      break;
    case IDC_NP_DIRECTORY_TLS:
      config.netplay.DirectoryTls = Checked(dialog, IDC_NP_DIRECTORY_TLS) ? 1 : 0;
      break;
  }
}

// A pane's user data holds the dialog's window handle, whereas the dialog's own holds the state
// pointer; StateOf must not be used on a pane.
INT_PTR CALLBACK NetplayPaneProc(HWND pane, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(pane, DWLP_USER, lParam);
      return TRUE;
    case WM_COMMAND:
      // Caught before forwarding, or Escape in a pane would cancel the whole dialog. The pane is
      // hidden and not destroyed, so its controls keep their values and FindControl still finds
      // them.
      if (LOWORD(wParam) == IDCANCEL) {
        ShowWindow(pane, SW_HIDE);
        return TRUE;
      }
      // The pane's controls act as the dialog's own.
      SendMessageA(reinterpret_cast<HWND>(GetWindowLongPtrA(pane, DWLP_USER)), WM_COMMAND, wParam,
                   lParam);
      return TRUE;
    case WM_CLOSE:
      ShowWindow(pane, SW_HIDE);
      return TRUE;
    case WM_CTLCOLORSTATIC: {
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      // Other labels return FALSE and keep the default colours.
      if (id != IDC_NP_GROUP1_LABEL && id != IDC_NP_GROUP2_LABEL && id != IDC_NP_GROUP3_LABEL)
        return FALSE;
      HDC dc = reinterpret_cast<HDC>(wParam);
      const COLORREF face = GetSysColor(COLOR_BTNFACE);
      const int sum = GetRValue(face) + GetGValue(face) + GetBValue(face);
      // The sum runs from 0 to 765 and the limit is about half. A face of 240, 240, 240 gives 720
      // and the dark green; 32, 32, 32 gives 96 and the light green, so the label stays readable
      // on both.
      SetTextColor(dc, sum < 384 ? RGB(0x80, 0xEA, 0xA3) : RGB(0x00, 0x69, 0x34));
      SetBkColor(dc, face);
      // For this message the procedure returns the brush itself. It is a system brush, so nobody
      // has to delete it.
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    }
  }
  return FALSE;
}

BOOL OnInitDialog(HWND dialog, NetplayDialogState* state) {
  // Comes first, as FindControl and the fill functions below find the panes through it.
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
  for (int i = 0; i < 3; i++) {
    state->panes[i] = CreateDialogParamA(ProgramModule, MAKEINTRESOURCEA(kPaneTemplates[i]), dialog,
                                         NetplayPaneProc, reinterpret_cast<LPARAM>(dialog));
    // The controls are spread over all panes, so the dialog gives up if one cannot be created.
    if (state->panes[i] == nullptr) {
      EndDialog(dialog, kNetplayDialogCancel);
      return TRUE;
    }
  }
  // Hosting is preselected only with a running game and no address handed in; an address from a
  // link means joining.
  const bool host = state->machine != nullptr && state->linkHost == nullptr;
  CheckRadioButton(dialog, IDC_NP_HOST, IDC_NP_JOIN, host ? IDC_NP_HOST : IDC_NP_JOIN);
  SendMessageA(FindControl(dialog, IDC_NP_NICKNAME), EM_LIMITTEXT, kNicknameChars, 0);
  SendMessageA(FindControl(dialog, IDC_NP_DIRECTORY), EM_LIMITTEXT, kDirectoryChars, 0);
  FillEncryptionPanes(dialog);
  const char* const protocols[] = {"TCP", "UDP"};
  FillCombo(dialog, IDC_NP_PROTOCOL, protocols, 2);
  // A transport given by the link beats the one in Config.
  const int transport = state->linkTransport >= 0 ? state->linkTransport : config.netplay.UdpNetplay;
  SelectCombo(dialog, IDC_NP_PROTOCOL, transport == 1 ? 1 : 0);

  const ConfigNetplay& netplay = config.netplay;
  SetControlText(dialog, IDC_NP_PORT, netplay.RecentPort[0]);
  SetControlText(dialog, IDC_NP_HOST_ADDRESS,
                 state->linkHost != nullptr ? state->linkHost : netplay.RecentHost[0]);
  SetControlText(dialog, IDC_NP_NICKNAME, netplay.NickName);
  const char* directory = netplay.WaitingGameDirectory;
  // Skips the six characters of the scheme in any letter case, so only the address itself is
  // shown.
  if (_strnicmp(directory, "tls://", 6) == 0) directory += 6;
  SetControlText(dialog, IDC_NP_DIRECTORY, directory);
  SetChecked(dialog, IDC_NP_TRANSFER_ROM, netplay.TransferROM != 0);
  SetChecked(dialog, IDC_NP_TRANSFER_STATE, netplay.TransferState != 0);
  SetChecked(dialog, IDC_NP_SAME_DELAY, netplay.SameInputDelay != 0);
  SetChecked(dialog, IDC_NP_BACK_BUFFER, netplay.BackBuffer != 0);

  const char* const players[] = {"2", "3", "4"};
  FillCombo(dialog, IDC_NP_MAX_PLAYERS, players, 3);
  const int maxIndex = netplay.MaxPlayers - 2;
  // The stored count is turned into an index: 2 gives 0 and 4 gives 2. A count outside 2 to 4
  // selects "4".
  SelectCombo(dialog, IDC_NP_MAX_PLAYERS, maxIndex >= 0 && maxIndex <= 2 ? maxIndex : 2);
  HWND delays = FindControl(dialog, IDC_NP_DELAY);
  // Adds 22 entries, "Auto" and 0 to 20 frames. They must be there before SelectRoleDelay can
  // select one.
  for (int i = 0; i <= kMaxDelayFrames + 1; i++)
    SendMessageA(delays, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(DelayComboText(i).c_str()));
  SelectRoleDelay(dialog);
  RefreshConnections(dialog);
  // Last, because the rules read the marks and selections set above.
  UpdateControls(dialog);
  return TRUE;
}

INT_PTR CALLBACK NetplayDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(dialog, reinterpret_cast<NetplayDialogState*>(lParam));
    case WM_COMMAND:
      // Controls can send commands while the dialog is being created, before the state is stored;
      // those are ignored.
      if (StateOf(dialog) != nullptr) OnCommand(dialog, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_TIMER:
      if (wParam == kPollTimer && StateOf(dialog) != nullptr) OnPollTimer(dialog);
      return TRUE;
    case WM_CLOSE:
      OnCancel(dialog);
      return TRUE;
  }
  return FALSE;
}

// Shows the session's encryption settings and peers during a game, read-only. It uses the pane's
// template as a dialog of its own and stores no state in the window.
INT_PTR CALLBACK EncryptionDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      FillCombo(dialog, IDC_NP_LEVEL, kLevels, 3);
      // No link is encrypted: the level shown is the one the dialog put
      // into the game, None.
      const int level = netplaySession.settings.encryptionLevel;
      // A level outside the three entries is shown as "None".
      SelectCombo(dialog, IDC_NP_LEVEL, level >= 0 && level <= 2 ? level : 0);
      CheckDlgButton(dialog, IDC_NP_FORCE,
                     netplaySession.settings.forceEncryption ? BST_CHECKED : BST_UNCHECKED);
      for (int id : {IDC_NP_LEVEL, IDC_NP_FORCE, IDC_NP_ADVANCED})
        EnableWindow(GetDlgItem(dialog, id), FALSE);
      // As in the main dialog, a host sees its own fingerprint and a joiner the listed one.
      SetDlgItemTextA(dialog, IDC_NP_FINGERPRINT,
                      netplaySession.settings.isHost
                          ? netplaySession.ownFingerprint.c_str()
                          : netplaySession.settings.listedFingerprint.c_str());
      SetDlgItemTextA(dialog, IDC_NP_CONNECTIONS,
                      ConnectionsText(netplaySession.GetPeerTableText()).c_str());
      SetTimer(dialog, kPollTimer, kEncryptionViewTickMs, nullptr);
      return TRUE;
    }
    case WM_TIMER:
      // The view closes itself when the game has ended, with the same result as Cancel.
      if (EncryptionViewTick(CurrentNetplayState()) == EncryptionViewAction::kClose) {
        KillTimer(dialog, kPollTimer);
        EndDialog(dialog, IDCANCEL);
      } else {
        const std::string text = ConnectionsText(netplaySession.GetPeerTableText());
        // Room for 2048 characters and the closing zero. The text is compared first, so an
        // unchanged box is not rewritten on each tick.
        char current[2049] = {};
        GetDlgItemTextA(dialog, IDC_NP_CONNECTIONS, current, sizeof current);
        if (text != current) SetDlgItemTextA(dialog, IDC_NP_CONNECTIONS, text.c_str());
      }
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

INT_PTR ShowNetplayDialog(HWND parent, NES* machine, const char* linkHost, int linkTransport) {
  // A local is enough, since DialogBoxParamA returns only after the dialog has ended.
  NetplayDialogState state;
  state.machine = machine;
  state.linkHost = linkHost;
  state.linkTransport = linkTransport;
  const INT_PTR result =
      DialogBoxParamA(ProgramModule, MAKEINTRESOURCEA(IDD_NETPLAY), parent, NetplayDialogProc,
                      reinterpret_cast<LPARAM>(&state));
  // Everything else, including the -1 or 0 of a dialog that could not be created, is reported as
  // cancelled.
  if (result == kNetplayDialogAgreed || result == kNetplayDialogLegacy) return result;
  return kNetplayDialogCancel;
}

INT_PTR ShowEncryptionDialog(HWND parent) {
  return DialogBoxParamA(ProgramModule, MAKEINTRESOURCEA(IDD_NETPLAY_ENCRYPTION), parent,
                         EncryptionDialogProc, 0);
}
