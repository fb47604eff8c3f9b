/*
 * Turns the state of the netplay dialog into decisions and texts without touching a window. The
 * window code gathers its controls and the session's words into a plain struct, calls a function
 * here and applies the returned struct or string. Nothing is remembered between calls.
 * ConnectOrHost is the one function that writes to Config, and it reaches the ROM, the images and
 * the worker through the callbacks in NetplayConnectSteps. Delay box indexes and delays in frames
 * are converted by one pair of functions, so both directions must stay in step.
 */
#include "netplay/netplay_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "netplay/direct_link_setup.h"
#include "netplay/netplay_dialog_ids.h"

const char kStatusBadPort[] = "Enter a port between 1024 and 65535.";
const char kStatusNoDirectory[] = "Enter the waiting-game directory address.";
const char kStatusNoHostAddress[] = "Enter a host address, or select a waiting game.";
const char kStatusBadRomFile[] = "Select a supported NES ROM.";
const char kStatusNoRunningRom[] = "Open a supported NES ROM before hosting.";
const char kStatusNoState[] = "Could not capture the current state.";
const char kListFailed[] = "Could not read the waiting-game directory.";
const char kListEmpty[] = "No games are waiting.";
const char kListPick[] = "Select a game to join.";
const char kNoPeersText[] = "No peers connected.";
const char kHostRomChangedText[] =
    "Could not start the selected ROM. Check that the file has not changed and cheats are off.";
const char kNetplayCaption[] = "Quenatrix-T";

const int kEncryptionControls[] = {
    IDC_NP_LEVEL,   IDC_NP_FORCE,   IDC_NP_CERTIFICATE, IDC_NP_DIRECTORY_TLS, IDC_NP_CIPHER1,
    IDC_NP_CIPHER2, IDC_NP_CIPHER3, IDC_NP_GROUP1,      IDC_NP_GROUP2,        IDC_NP_GROUP3,
    IDC_NP_GROUP4,  IDC_NP_GROUP5,  IDC_NP_GROUP6,      IDC_NP_MANAGED_ROOTS, IDC_NP_ROOT_UPDATES,
    IDC_NP_UPDATE_NOW, IDC_NP_FALLBACK_ENTROPY};
// Counted here because the header declares the array without a size.
const int kEncryptionControlCount = sizeof kEncryptionControls / sizeof kEncryptionControls[0];

namespace {

// Copies a text into a Config field, cut to `limit` characters and the
// field's size.
template <size_t N>
void StoreText(char (&field)[N], const std::string& text, size_t limit = N - 1) {
  // The smallest of the three wins, and N - 1 leaves room for the closing zero. A 200-character
  // directory with a limit of 127 is cut to 127, or shorter if the field is smaller.
  const size_t length = std::min({text.size(), limit, N - 1});
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

}  // namespace

bool NetplayDialogControls::Enabled(int id) const {
  for (const NetplayControlEnable& e : enables)
    if (e.id == id) return e.enabled;
  return false;
}

// Builds one list of control states from the inputs alone, so the same inputs give the same list.
// Most controls are open only before the worker starts. The Connect button is the exception on the
// host's side: it opens again as "Start game" once there are two players or one spectator, and
// shuts when the start flag is set. A joiner's button stays shut while the worker runs.
NetplayDialogControls NetplayDialog::UpdateControls(const NetplayDialogInputs& in) {
  NetplayDialogControls out;
  const bool idle = !in.started;
  const bool host = in.hostChecked;
  const bool starting = in.started && in.startFlag;  // P
  auto set = [&out](int id, bool enabled) { out.enables.push_back({id, enabled}); };

  for (int id : {IDC_NP_HOST, IDC_NP_JOIN, IDC_NP_PROTOCOL, IDC_NP_NICKNAME, IDC_NP_TRANSFER_ROM,
                 IDC_NP_TRANSFER_STATE, IDC_NP_DIRECTORY, IDC_NP_REFRESH, IDC_NP_GAME_LIST})
    set(id, idle);
  for (int id : {IDC_NP_PORT, IDC_NP_MAX_PLAYERS, IDC_NP_SPECTATORS, IDC_NP_LATE_JOIN,
                 IDC_NP_BACK_BUFFER, IDC_NP_LIST_MY_GAME})
    set(id, idle && host);
  set(IDC_NP_HOST_ADDRESS, idle && !host);
  set(IDC_NP_JOIN_SPECTATOR, idle && !host);
  set(IDC_NP_FROM_STATE, idle && host && in.machineRunning && in.stateTransferChecked);
  set(IDC_NP_LEGACY, idle && in.machineRunning);
  set(IDC_NP_JOIN_LISTED, idle && in.listHasSelection);
  for (int i = 0; i < kEncryptionControlCount; i++) set(kEncryptionControls[i], false);

  // More than two players possible, and each player picking his own delay.
  const bool morePlayers = !(in.maxPlayersIndex == 0 || (in.started && in.players <= 2));
  // The host decides from its own controls; a joiner takes the word that the session holds.
  const bool ownDelays = host ? (morePlayers && !in.sameInputDelay) : in.perPlayerDelayWord;
  // A joiner's box follows the session only after it has an index above 0. Until then
  // sameDelayCheck stays -1 and the box keeps its mark.
  if (host || (in.started && in.assignedIndex > 0)) {
    out.sameDelayCheck = ownDelays ? 0 : 1;
    set(IDC_NP_SAME_DELAY, host && morePlayers && !starting);
  } else {
    set(IDC_NP_SAME_DELAY, false);
  }
  // The host may change the delay until the game starts. A joiner may do so before connecting, and
  // afterwards only as a player with a delay of his own.
  if (host)
    set(IDC_NP_DELAY, !starting);
  else
    set(IDC_NP_DELAY, idle || (in.assignedIndex > 0 && ownDelays && !starting));
  out.delayLabel = host && !ownDelays ? "Shared delay" : "Your delay";

  set(IDC_NP_CONNECT, idle || (in.hostSide && !starting && (in.players >= 2 || in.spectators >= 1)));
  return out;
}

int DelayFromComboIndex(int index) {
  // Index 0 is "Auto", so the frames are shifted by one: index 1 gives 0, index 21 gives 20, and
  // index 22 gives -1.
  return index <= 0 || index > kMaxDelayFrames + 1 ? -1 : index - 1;
}

int ComboIndexForDelay(int delay) {
  // The inverse of DelayFromComboIndex: 0 gives 1, 20 gives 21, while -1 and 21 both give 0,
  // "Auto".
  return delay >= 0 && delay <= kMaxDelayFrames ? delay + 1 : 0;
}

std::string DelayComboText(int index) {
  const int delay = DelayFromComboIndex(index);
  if (delay < 0) return "Auto";
  char text[32];
  // Only 1 takes the singular: index 1 reads "0 frames", index 2 "1 frame".
  std::snprintf(text, sizeof text, "%d %s", delay, delay == 1 ? "frame" : "frames");
  return text;
}

bool WaitingGameList::Valid(int index) const {
  // The sign is tested before the casts, as -1, the index of no selection, would become a huge
  // size_t.
  return index >= 0 && size_t(index) < addresses.size() && size_t(index) < fingerprints.size() &&
         size_t(index) < transports.size();
}

void WaitingGameList::Clear() {
  addresses.clear();
  fingerprints.clear();
  transports.clear();
}

bool ListedFingerprintApplies(const WaitingGameList& games, int selection,
                              const std::string& hostAddress, bool udp) {
  // Valid comes first because it guards both subscripts.
  return games.Valid(selection) && games.addresses[size_t(selection)] == hostAddress &&
         (games.transports[size_t(selection)] != 0) == udp;
}

// Fills the settings, stores the options in Config, and only then checks the input. A refused
// attempt therefore still leaves the chosen options in Config, while the nickname is stored only
// after the checks have passed. The worker starts last, when the settings are complete. After any
// result but kStarted, `settings` may be only partly filled.
ConnectOutcome NetplayDialog::ConnectOrHost(const NetplayConnectForm& form,
                                            const WaitingGameList& games, bool machineRunning,
                                            ConfigNetplay& netplay, const NetplayConnectSteps& steps,
                                            NetplaySettings* settings) {
  ConnectOutcome outcome;
  auto refuse = [&outcome](const char* status) {
    outcome.result = ConnectResult::kStatus;
    outcome.status = status;
    return outcome;
  };
  NetplaySettings& s = *settings;
  // Init runs first so that fields left untouched below do not carry values from an earlier use.
  s.Init();
  s.isHost = form.host;
  // Index 0 means 2 players and index 2 means 4; without a selection 4 is taken.
  s.maxPlayers = form.maxPlayersIndex >= 0 ? form.maxPlayersIndex + 2 : 4;
  // This comes from Config and not from the form: the window code stores the box there when it is
  // clicked.
  s.perPlayerDelay = s.isHost && netplay.SameInputDelay == 0;
  s.inputDelay = DelayFromComboIndex(form.delayIndex);
  s.allowRomTransfer = form.transferRom;
  s.allowStateTransfer = form.transferState;
  s.allowSpectators = s.isHost && form.spectators;
  s.allowLateJoin = s.isHost && form.lateJoin;
  s.backBuffer = s.isHost && form.backBuffer;
  s.joinAsSpectator = !s.isHost && form.joinAsSpectator;

  netplay.TransferROM = form.transferRom ? 1 : 0;
  netplay.TransferState = form.transferState ? 1 : 0;
  // Each role has its own delay in Config, so joining a game does not change the delay remembered
  // for hosting.
  if (s.isHost) {
    netplay.BackBuffer = form.backBuffer ? 1 : 0;
    netplay.InputDelay1 = s.inputDelay;
    netplay.MaxPlayers = s.maxPlayers;
  } else {
    netplay.GuestInputDelay = s.inputDelay;
  }
  StoreText(netplay.WaitingGameDirectory, form.directory, kDirectoryChars);
  s.directoryTls = form.directoryTls;
  netplay.DirectoryTls = form.directoryTls ? 1 : 0;
  s.udp = form.udp;
  netplay.UdpNetplay = form.udp ? 1 : 0;

  s.hostAddress = form.hostAddress.substr(0, 255);
  // Any other index, including -1 for no selection, counts as level 0.
  s.encryptionLevel =
      form.encryptionIndex == 1 || form.encryptionIndex == 2 ? form.encryptionIndex : 0;
  s.forceEncryption = form.forceEncryption;

  // Address and transport must already be in `s`, as they are compared with the picked entry. An
  // entry that applies but has no fingerprint is marked, which tells it apart from a game that was
  // not picked from the list.
  if (!s.isHost && ListedFingerprintApplies(games, form.listSelection, s.hostAddress, s.udp)) {
    s.listedFingerprint = games.fingerprints[size_t(form.listSelection)];
    s.listedWithoutFingerprint = s.listedFingerprint.empty();
  }
  s.nickname = form.nickname.substr(0, 255);
  // The default is set before the nickname goes to Config, so "Player" is stored there too.
  if (s.nickname.empty()) s.nickname = "Player";

  if (s.isHost) {
    s.certificatePath = netplay.NetplayCertificate;
    s.keyPath = netplay.NetplayPrivateKey;
    // Only a host's port is parsed here; a joiner's port text is not looked at.
    if (!ParseLinkPort(form.port, &s.port)) return refuse(kStatusBadPort);
    if (form.listMyGame) {
      // Read back from Config, so the address used is the one cut by StoreText.
      s.directoryAddress = netplay.WaitingGameDirectory;
      if (s.directoryAddress.empty()) return refuse(kStatusNoDirectory);
    }
    if (!machineRunning) {
      std::string path;
      // A cancelled file dialog ends the attempt without a status text, unlike a file that yields
      // no identity.
      if (!steps.askRomFile || !steps.askRomFile(&path)) {
        outcome.result = ConnectResult::kCancelled;
        return outcome;
      }
      if (!steps.identityFromFile || !steps.identityFromFile(path, &s))
        return refuse(kStatusBadRomFile);
      // A path that is not empty later tells the dialog that the ROM came from disk and must be
      // read again at the start.
      s.romPath = path;
    } else {
      if (!steps.identityFromMachine || !steps.identityFromMachine(&s))
        return refuse(kStatusNoRunningRom);
      // The battery image is optional and its step reports no failure. The state image below is
      // taken only if state transfer and "from state" are both on, and then its failure refuses
      // the attempt.
      if (steps.batteryImage) steps.batteryImage(&s);
      if (s.allowStateTransfer && form.fromState &&
          (!steps.stateImage || !steps.stateImage(&s)))
        return refuse(kStatusNoState);
    }
  } else {
    if (s.hostAddress.empty()) return refuse(kStatusNoHostAddress);
    // A joiner without a usable running game joins with an empty identity.
    if (steps.identityFromMachine) steps.identityFromMachine(&s);
  }

  StoreText(netplay.NickName, s.nickname, 260);
  if (!steps.startWorker || !steps.startWorker(s)) {
    outcome.result = ConnectResult::kWorkerFailed;
    return outcome;
  }
  outcome.result = ConnectResult::kStarted;
  outcome.fingerprint = s.listedFingerprint;
  return outcome;
}

std::string HostStatusText(bool startFlag, int players, int spectators) {
  char text[96];
  if (startFlag) return "Starting game and transferring data...";
  // Spectators are tested before players, so a lone host with two spectators reads "1 players and
  // 2 spectators connected." and not the waiting text.
  if (spectators > 0) {
    std::snprintf(text, sizeof text, "%d players and %d spectators connected.", players, spectators);
    return text;
  }
  if (players > 1) {
    std::snprintf(text, sizeof text, "%d players connected.", players);
    return text;
  }
  return "Waiting for a player to join...";
}

std::string JoinerStatusText(bool startFlag, int assignedIndex, bool perPlayerDelayWord) {
  if (startFlag) return "Starting game and transferring data...";
  if (assignedIndex < 0) return "Connecting to the host...";
  // Every link is plaintext: the lobby and the game alike.
  const char* link = "Plaintext";
  char text[160];
  // Tested before the player text, which would otherwise number a spectator as a player. For
  // players the index counts from 0: index 1 reads "P2".
  if (assignedIndex == kSpectatorIndex) {
    std::snprintf(text, sizeof text, "Spectating when the host starts. %s.", link);
  } else {
    std::snprintf(text, sizeof text, "Joined as P%d (%s). %s", assignedIndex + 1, link,
                  perPlayerDelayWord ? "Choose a delay or leave it on Auto."
                                     : "The host sets the shared delay.");
  }
  return text;
}

std::string PingText(int ping) {
  // 0 is a real measurement and reads "0 ms"; only negative values mean there is none.
  if (ping < 0) return "--";
  char text[24];
  std::snprintf(text, sizeof text, "%d ms", ping);
  return text;
}

std::string ConnectionsText(const std::string& peerTable) {
  return peerTable.empty() ? kNoPeersText : peerTable;
}

AdvancedEncryptionView MakeAdvancedEncryptionView(const ConfigNetplay& netplay) {
  AdvancedEncryptionView view{};
  // Disallow wins when both masks hold the bit: preferred 1 and disallowed 1 give 2 for bit 0. The
  // results are indexes into the Allow, Prefer, Disallow boxes.
  auto pick = [](int32_t preferred, int32_t disallowed, int bit) {
    if (disallowed & (1 << bit)) return 2;
    if (preferred & (1 << bit)) return 1;
    return 0;
  };
  for (int i = 0; i < 3; i++)
    view.ciphers[i] = pick(netplay.PreferredCiphers, netplay.DisallowedCiphers, i);
  for (int i = 0; i < 6; i++)
    view.groups[i] =
        pick(netplay.PreferredKeyExchangeGroups, netplay.DisallowedKeyExchangeGroups, i);
  // 0x07 covers the three ciphers and 0x3F the six groups; higher bits are ignored. If both sets
  // are fully disallowed, the cipher hint is shown.
  if ((netplay.DisallowedCiphers & 0x07) == 0x07)
    view.status = "Allow at least one cipher suite.";
  else if ((netplay.DisallowedKeyExchangeGroups & 0x3F) == 0x3F)
    view.status = "Allow at least one key exchange group.";
  else
    view.status = "";
  view.managedRoots = netplay.UseManagedRoots != 0;
  view.fallbackEntropy = netplay.UseFallbackEntropy != 0;
  // A stored interval outside 0 to 2 leaves the box without a selection.
  view.rootUpdateIndex =
      netplay.RootUpdateInterval >= 0 && netplay.RootUpdateInterval <= 2 ? netplay.RootUpdateInterval
                                                                         : -1;
  return view;
}

EncryptionViewAction EncryptionViewTick(int netplayState) {
  return netplayState != kNetplayNone ? EncryptionViewAction::kRefresh
                                      : EncryptionViewAction::kClose;
}
