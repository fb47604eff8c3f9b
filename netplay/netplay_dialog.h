// The rules of the netplay dialog and its encryption views, apart from the
// windows: which controls are enabled, what Connect puts into the settings
// and Config before the worker starts, the status texts of the 100 ms poll,
// and what the encryption views show. The dialog window itself is
// netplay/netplay_dialog_win.cpp.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/config.h"
#include "netplay/netplay_session.h"

// The end codes of `ShowNetplayDialog`.
constexpr int kNetplayDialogAgreed = 1;    // IDOK: a game was agreed
constexpr int kNetplayDialogCancel = 2;    // IDCANCEL
constexpr int kNetplayDialogLegacy = 20;   // the older direct-link dialog was asked for

constexpr int kNetplayPollMs = 100;        // the dialog's worker poll
constexpr int kEncryptionViewTickMs = 500; // the standalone view's refresh
constexpr int kNicknameChars = 32;
constexpr int kDirectoryChars = 127;
constexpr int kMaxDelayFrames = 20;

extern const char kStatusBadPort[];        // "Enter a port between 1024 and 65535."
extern const char kStatusNoDirectory[];    // "Enter the waiting-game directory address."
extern const char kStatusNoHostAddress[];  // "Enter a host address, or select a waiting game."
extern const char kStatusBadRomFile[];     // "Select a supported NES ROM."
extern const char kStatusNoRunningRom[];   // "Open a supported NES ROM before hosting."
extern const char kStatusNoState[];        // "Could not capture the current state."
extern const char kListFailed[];           // "Could not read the waiting-game directory."
extern const char kListEmpty[];            // "No games are waiting."
extern const char kListPick[];             // "Select a game to join."
extern const char kNoPeersText[];          // "No peers connected."
extern const char kHostRomChangedText[];   // the box of a failed "Start game"
extern const char kNetplayCaption[];       // "Quenatrix-T"

// What the enabled states of the dialog depend on: its own controls, the
// started flag and the session's words. Read once per update.
struct NetplayDialogInputs {
  bool started = false;          // S: the worker was started from this dialog
  bool hostSide = false;         // the started session hosts
  bool hostChecked = false;      // H: "Host game"
  bool machineRunning = false;
  bool stateTransferChecked = false;
  bool listHasSelection = false;
  int maxPlayersIndex = 2;       // 8104's selection: 0 is "2"
  bool sameInputDelay = true;    // Config SameInputDelay
  // Session words.
  bool startFlag = false;
  int players = 0;
  int spectators = 0;
  bool perPlayerDelayWord = false;
  int assignedIndex = -1;
};

struct NetplayControlEnable {
  int id;
  bool enabled;
};

struct NetplayDialogControls {
  std::vector<NetplayControlEnable> enables;
  int sameDelayCheck = -1;  // -1 leave the box as it is, else 0/1
  const char* delayLabel = "";
  bool Enabled(int id) const;  // false for an id not in the list
};

namespace NetplayDialog {
NetplayDialogControls UpdateControls(const NetplayDialogInputs& in);
}

// Every input control of the encryption views: never enabled, as no link
// is ever encrypted.
extern const int kEncryptionControls[];
extern const int kEncryptionControlCount;

// 8131's entries: "Auto", then 0..20 frames.
int DelayFromComboIndex(int index);  // -1 for "Auto", no selection or past the box
int ComboIndexForDelay(int delay);   // "Auto" for a delay outside 0..20
std::string DelayComboText(int index);

// The waiting games of the last Refresh, in list order.
struct WaitingGameList {
  std::vector<std::string> addresses;
  std::vector<std::string> fingerprints;
  std::vector<uint8_t> transports;  // 0 TCP, 1 UDP
  size_t size() const { return addresses.size(); }
  bool Valid(int index) const;  // all three lists hold the index
  void Clear();
};

// The listed game's fingerprint belongs to the game only when the address
// (byte for byte) and the transport are still the picked game's.
bool ListedFingerprintApplies(const WaitingGameList& games, int selection,
                              const std::string& hostAddress, bool udp);

// The dialog's controls as Connect reads them.
struct NetplayConnectForm {
  bool host = false;
  int maxPlayersIndex = -1;    // -1: no selection
  int delayIndex = -1;         // 8131
  bool transferRom = false, transferState = false;
  bool spectators = false, lateJoin = false, backBuffer = false;
  bool joinAsSpectator = false, fromState = false;
  bool listMyGame = false;
  bool directoryTls = false;
  bool udp = false;            // 8155 shows "UDP"
  int encryptionIndex = 0;     // 8145 (the dialog keeps "None")
  bool forceEncryption = false;
  std::string directory, hostAddress, nickname, port;
  int listSelection = -1;
};

// What Connect needs from outside the rules: the ROM, the images of the
// running game and the worker. Each may be replaced by a test.
struct NetplayConnectSteps {
  std::function<bool(std::string* path)> askRomFile;  // false: cancelled
  std::function<bool(const std::string& path, NetplaySettings* s)> identityFromFile;
  std::function<bool(NetplaySettings* s)> identityFromMachine;  // null machine: false
  std::function<void(NetplaySettings* s)> batteryImage;
  std::function<bool(NetplaySettings* s)> stateImage;
  std::function<bool(const NetplaySettings& s)> startWorker;
};

enum class ConnectResult {
  kStarted,
  kStatus,      // a validation failure: the status text says which
  kCancelled,   // the ROM file dialog was cancelled: nothing shown
  kWorkerFailed // the session's error text belongs in the status line
};

struct ConnectOutcome {
  ConnectResult result = ConnectResult::kStatus;
  const char* status = nullptr;  // for kStatus
  std::string fingerprint;       // the listed game's, when it applies
};

// `NetplayDialog::ConnectOrHost` without the windows: builds the settings
// (starting from Init), stores the options in Config, checks them in order,
// takes the ROM and images, and starts the worker.
namespace NetplayDialog {
ConnectOutcome ConnectOrHost(const NetplayConnectForm& form, const WaitingGameList& games,
                             bool machineRunning, ConfigNetplay& netplay,
                             const NetplayConnectSteps& steps, NetplaySettings* settings);
}

// The status line while the worker runs.
std::string HostStatusText(bool startFlag, int players, int spectators);
std::string JoinerStatusText(bool startFlag, int assignedIndex, bool perPlayerDelayWord);
std::string PingText(int ping);  // "%d ms", "--" when negative
// The peer table as the Connections box shows it.
std::string ConnectionsText(const std::string& peerTable);

// Pane 8158 as Config holds its values (0 Allow, 1 Prefer, 2 Disallow).
struct AdvancedEncryptionView {
  int ciphers[3];
  int groups[6];
  const char* status;   // "" or the hint that nothing is allowed
  bool managedRoots;
  bool fallbackEntropy;
  int rootUpdateIndex;  // -1: no selection
};
AdvancedEncryptionView MakeAdvancedEncryptionView(const ConfigNetplay& netplay);

// The standalone encryption view's 500 ms tick: refresh while an own or a
// Kaillera game runs, close on the first tick after it ended.
enum class EncryptionViewAction { kRefresh, kClose };
EncryptionViewAction EncryptionViewTick(int netplayState);
