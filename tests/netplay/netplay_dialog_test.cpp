// The netplay dialog's rules without its windows: enabled controls, the
// Connect checks in their order, what reaches the settings and Config, the
// poll's status texts and the encryption views.
#include "netplay/direct_link_setup.h"
#include "netplay/netplay_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "netplay/netplay_dialog_ids.h"

namespace {

// Every control UpdateControls decides on besides the encryption ones.
const int kDialogControls[] = {
    IDC_NP_HOST,        IDC_NP_JOIN,          IDC_NP_PROTOCOL,    IDC_NP_NICKNAME,
    IDC_NP_TRANSFER_ROM, IDC_NP_TRANSFER_STATE, IDC_NP_DIRECTORY, IDC_NP_REFRESH,
    IDC_NP_GAME_LIST,   IDC_NP_PORT,          IDC_NP_MAX_PLAYERS, IDC_NP_SPECTATORS,
    IDC_NP_LATE_JOIN,   IDC_NP_BACK_BUFFER,   IDC_NP_LIST_MY_GAME, IDC_NP_HOST_ADDRESS,
    IDC_NP_JOIN_SPECTATOR, IDC_NP_FROM_STATE, IDC_NP_LEGACY,      IDC_NP_JOIN_LISTED,
    IDC_NP_SAME_DELAY,  IDC_NP_DELAY,         IDC_NP_CONNECT};

// Controls that stay enabled for host and joiner alike while no session is started, with or
// without a running game. The idle rows add their own ids to these.
const std::vector<int> kIdleCommon = {IDC_NP_HOST,          IDC_NP_JOIN,      IDC_NP_PROTOCOL,
                                      IDC_NP_NICKNAME,      IDC_NP_TRANSFER_ROM,
                                      IDC_NP_TRANSFER_STATE, IDC_NP_DIRECTORY, IDC_NP_REFRESH,
                                      IDC_NP_GAME_LIST,     IDC_NP_DELAY,     IDC_NP_CONNECT};
// An idle host gets all of these in addition, even without a running game. Once the session has
// started, none of them is expected to be enabled.
const std::vector<int> kHostOnly = {IDC_NP_PORT,      IDC_NP_MAX_PLAYERS, IDC_NP_SPECTATORS,
                                    IDC_NP_LATE_JOIN, IDC_NP_BACK_BUFFER, IDC_NP_LIST_MY_GAME};

// Takes the first list by value, so the shared constants stay unchanged and calls can be nested to
// build one row's list.
std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The index is the position in the player count box, where 0 stands for two players and 2 for
// four. Machine and state transfer are on, so a row that needs one of them off changes just that
// field.
NetplayDialogInputs IdleHost(int maxIndex, bool same) {
  NetplayDialogInputs in;
  in.hostChecked = true;
  in.machineRunning = true;
  in.stateTransferChecked = true;
  in.maxPlayersIndex = maxIndex;
  in.sameInputDelay = same;
  return in;
}

// Keeps the box at four players while the connected count varies. That way the rows show that
// after the start the number of connected players decides about the shared delay: two give "Shared
// delay", three give "Your delay".
NetplayDialogInputs StartedHost(int players, int spectators, bool startFlag, bool same) {
  NetplayDialogInputs in = IdleHost(2, same);
  in.started = true;
  in.hostSide = true;
  in.players = players;
  in.spectators = spectators;
  in.startFlag = startFlag;
  in.assignedIndex = 0;
  return in;
}

// An assigned index of -1 means the host has not given this joiner a place yet; 1 is shown as P2.
// The player count stays at 3, so differences between the started joiner rows come from the other
// arguments.
NetplayDialogInputs Joiner(bool started, int assigned, bool perPlayer, bool startFlag) {
  NetplayDialogInputs in;
  in.machineRunning = true;
  in.started = started;
  in.assignedIndex = assigned;
  in.perPlayerDelayWord = perPlayer;
  in.startFlag = startFlag;
  in.players = 3;
  return in;
}

struct ControlsRow {
  const char* what;
  NetplayDialogInputs in;
  std::vector<int> enabled;  // every other control is disabled
  // Expected to be 0 or 1 on the host and for a joiner with a place, and -1 for a joiner that has
  // none yet.
  int sameDelayCheck;
  const char* label;
};

TEST(NetplayDialogControls, EnabledStatesFollowTheDialogAndTheSession) {
  // Without a game the host loses both the from-state and legacy boxes. Without state transfer it
  // loses only from-state.
  NetplayDialogInputs noMachine = IdleHost(2, false);
  noMachine.machineRunning = false;
  NetplayDialogInputs noStateTransfer = IdleHost(2, false);
  noStateTransfer.stateTransferChecked = false;
  NetplayDialogInputs picked = Joiner(false, -1, false, false);
  picked.listHasSelection = true;
  // While idle, two players fix the shared delay and disable its box, so index 0 expects a check
  // of 1 although the input said false. After the start only the delay, Connect and same-delay
  // controls can remain, and the start flag disables those too. A joiner under the shared delay
  // cannot change its delay, yet its label still reads "Your delay".
  const ControlsRow rows[] = {
      {"idle host, four players, own delays", IdleHost(2, false),
       Join(Join(kIdleCommon, kHostOnly), {IDC_NP_FROM_STATE, IDC_NP_LEGACY, IDC_NP_SAME_DELAY}),
       0, "Your delay"},
      {"idle host, two players: the shared delay is fixed", IdleHost(0, false),
       Join(Join(kIdleCommon, kHostOnly), {IDC_NP_FROM_STATE, IDC_NP_LEGACY}), 1, "Shared delay"},
      {"idle host, same delay chosen", IdleHost(1, true),
       Join(Join(kIdleCommon, kHostOnly), {IDC_NP_FROM_STATE, IDC_NP_LEGACY, IDC_NP_SAME_DELAY}),
       1, "Shared delay"},
      {"idle host without a game", noMachine,
       Join(Join(kIdleCommon, kHostOnly), {IDC_NP_SAME_DELAY}), 0, "Your delay"},
      {"idle host without state transfer", noStateTransfer,
       Join(Join(kIdleCommon, kHostOnly), {IDC_NP_LEGACY, IDC_NP_SAME_DELAY}), 0, "Your delay"},
      {"idle joiner", Joiner(false, -1, false, false),
       Join(kIdleCommon, {IDC_NP_HOST_ADDRESS, IDC_NP_JOIN_SPECTATOR, IDC_NP_LEGACY}), -1,
       "Your delay"},
      {"idle joiner with a listed game picked", picked,
       Join(kIdleCommon,
            {IDC_NP_HOST_ADDRESS, IDC_NP_JOIN_SPECTATOR, IDC_NP_LEGACY, IDC_NP_JOIN_LISTED}),
       -1, "Your delay"},
      {"host alone: no start yet", StartedHost(1, 0, false, false), {IDC_NP_DELAY}, 1,
       "Shared delay"},
      {"host with a second player", StartedHost(2, 0, false, false),
       {IDC_NP_DELAY, IDC_NP_CONNECT}, 1, "Shared delay"},
      {"host with a spectator only", StartedHost(1, 1, false, false),
       {IDC_NP_DELAY, IDC_NP_CONNECT}, 1, "Shared delay"},
      {"host of three, own delays", StartedHost(3, 0, false, false),
       {IDC_NP_DELAY, IDC_NP_CONNECT, IDC_NP_SAME_DELAY}, 0, "Your delay"},
      {"host of three while starting", StartedHost(3, 0, true, false), {}, 0, "Your delay"},
      {"joiner connecting", Joiner(true, -1, true, false), {}, -1, "Your delay"},
      {"joiner P2 picks its delay", Joiner(true, 1, true, false), {IDC_NP_DELAY}, 0,
       "Your delay"},
      {"joiner P2 under the shared delay", Joiner(true, 1, false, false), {}, 1, "Your delay"},
      {"joiner P3 while starting", Joiner(true, 2, true, true), {}, 0, "Your delay"},
  };
  for (const ControlsRow& row : rows) {
    SCOPED_TRACE(row.what);
    const NetplayDialogControls out = NetplayDialog::UpdateControls(row.in);
    const std::set<int> expected(row.enabled.begin(), row.enabled.end());
    // Compared in both directions, so a control that is enabled without being named in the row
    // fails just like one that is missing.
    for (int id : kDialogControls) EXPECT_EQ(out.Enabled(id), expected.count(id) == 1) << id;
    // The encryption controls are expected to be disabled in every row, whatever the side or the
    // stage of the session.
    for (int i = 0; i < kEncryptionControlCount; i++)
      EXPECT_FALSE(out.Enabled(kEncryptionControls[i])) << kEncryptionControls[i];
    EXPECT_EQ(out.sameDelayCheck, row.sameDelayCheck);
    EXPECT_STREQ(out.delayLabel, row.label);
  }
}

TEST(NetplayDialogControls, EveryEncryptionControlIsListedDisabled) {
  const std::set<int> listed(kEncryptionControls, kEncryptionControls + kEncryptionControlCount);
  for (int id : {IDC_NP_LEVEL, IDC_NP_FORCE, IDC_NP_CERTIFICATE, IDC_NP_DIRECTORY_TLS,
                 IDC_NP_MANAGED_ROOTS, IDC_NP_ROOT_UPDATES, IDC_NP_UPDATE_NOW,
                 IDC_NP_FALLBACK_ENTROPY})
    EXPECT_EQ(listed.count(id), 1u) << id;
  // Walks the ids as one unbroken run from the first cipher to the last group. An id inserted
  // between them must therefore be in the encryption list as well, or this fails.
  for (int id = IDC_NP_CIPHER1; id <= IDC_NP_GROUP6; id++) EXPECT_EQ(listed.count(id), 1u) << id;
  const NetplayDialogControls out = NetplayDialog::UpdateControls(IdleHost(2, false));
  for (int id : listed) {
    bool present = false;
    // Looks for the entry itself instead of asking Enabled(), so an id that UpdateControls left
    // out altogether is noticed.
    for (const NetplayControlEnable& e : out.enables) present |= e.id == id && !e.enabled;
    EXPECT_TRUE(present) << id;
  }
}

TEST(NetplayDialogText, GamePortMustBeANumberWithinTheRange) {
  // Leading zeros are accepted, but a sign, a blank or a letter is not. 4294968320 is 2^32 + 1024,
  // which would pass as 1024 if the number wrapped at 32 bits.
  const struct {
    const char* text;
    bool ok;
    uint16_t port;
  } rows[] = {{"1023", false, 0},  {"1024", true, 1024},  {"10000", true, 10000},
              {"65535", true, 65535}, {"65536", false, 0}, {"99999", false, 0},
              {"", false, 0},      {"abc", false, 0},     {"10a0", false, 0},
              {" 1024", false, 0}, {"+1024", false, 0},   {"-1", false, 0},
              {"01024", true, 1024}, {"4294968320", false, 0}, {"0", false, 0}};
  for (const auto& row : rows) {
    // The 7 is outside the accepted range and must survive a refused text, so callers can rely on
    // a failed parse leaving their port alone.
    uint16_t port = 7;
    EXPECT_EQ(ParseLinkPort(row.text, &port), row.ok) << row.text;
    EXPECT_EQ(port, row.ok ? row.port : 7) << row.text;
  }
}

TEST(NetplayDialogText, DelayBoxEntries) {
  // Entry 0 is Auto, stored as -1, and entry n means n - 1 frames, so 21 is the last one with 20
  // frames. No selection and an index past the end both fall back to Auto.
  const struct {
    int index;
    int delay;
    const char* text;
  } rows[] = {{-1, -1, "Auto"}, {0, -1, "Auto"},     {1, 0, "0 frames"},
              {2, 1, "1 frame"}, {3, 2, "2 frames"}, {21, 20, "20 frames"}, {22, -1, "Auto"}};
  for (const auto& row : rows) {
    EXPECT_EQ(DelayFromComboIndex(row.index), row.delay) << row.index;
    EXPECT_EQ(DelayComboText(row.index), row.text) << row.index;
  }
  // The way back adds one, so 20 frames select entry 21. Delays that have no entry, such as 21 or
  // -5, select Auto.
  const struct {
    int delay;
    int index;
  } back[] = {{-1, 0}, {0, 1}, {1, 2}, {20, 21}, {21, 0}, {-5, 0}};
  for (const auto& row : back) EXPECT_EQ(ComboIndexForDelay(row.delay), row.index) << row.delay;
}

TEST(NetplayDialogText, PollStatusLines) {
  // The start flag wins over the counts, so three players and a spectator are not mentioned once
  // the game is starting.
  EXPECT_EQ(HostStatusText(true, 3, 1), "Starting game and transferring data...");
  EXPECT_EQ(HostStatusText(false, 2, 1), "2 players and 1 spectators connected.");
  EXPECT_EQ(HostStatusText(false, 3, 0), "3 players connected.");
  EXPECT_EQ(HostStatusText(false, 1, 0), "Waiting for a player to join...");
  // For a joiner the order is start flag, then missing place, then spectator, then player. The
  // last argument changes only the player's text, where it chooses between an own delay and the
  // shared one.
  EXPECT_EQ(JoinerStatusText(true, 1, true), "Starting game and transferring data...");
  EXPECT_EQ(JoinerStatusText(false, -1, true), "Connecting to the host...");
  EXPECT_EQ(JoinerStatusText(false, 4, true), "Spectating when the host starts. Plaintext.");
  EXPECT_EQ(JoinerStatusText(false, 1, true),
            "Joined as P2 (Plaintext). Choose a delay or leave it on Auto.");
  EXPECT_EQ(JoinerStatusText(false, 2, false),
            "Joined as P3 (Plaintext). The host sets the shared delay.");
  // Zero is a real ping and is printed as such; only a negative value gives the dashes.
  EXPECT_EQ(PingText(-1), "--");
  EXPECT_EQ(PingText(0), "0 ms");
  EXPECT_EQ(PingText(37), "37 ms");
  EXPECT_EQ(ConnectionsText(""), "No peers connected.");
  EXPECT_EQ(ConnectionsText("P1 host"), "P1 host");
}

TEST(NetplayDialogText, NoStatusClaimsAnEncryptedLink) {
  // Covers a joiner without a place, the four player indexes and the spectator, each with and
  // without its own delay, since each combination may take another path to its text.
  for (int index : {-1, 0, 1, 2, 3, 4})
    for (bool word : {false, true}) {
      const std::string text = JoinerStatusText(false, index, word);
      EXPECT_EQ(text.find("TLS"), std::string::npos) << text;
    }
}

// ---- Connect -------------------------------------------------------------------------------

struct FakeSteps {
  // Each counter tells how often ConnectOrHost reached a step, and each flag is what that step
  // then answers. A test clears a flag to make one step fail and reads from the counters that
  // nothing after it ran.
  int romAsked = 0, fromFile = 0, fromMachine = 0, battery = 0, state = 0, workers = 0;
  bool romChosen = true, fileOk = true, machineOk = true, stateOk = true, workerOk = true;
  NetplaySettings started;

  // The lambdas hold a pointer to this object, so it has to outlive the steps it returns. They
  // read the flags when called, so a flag may still be changed after this.
  NetplayConnectSteps Steps() {
    NetplayConnectSteps s;
    s.askRomFile = [this](std::string* path) {
      romAsked++;
      *path = "Z:\\roms\\game.nes";
      return romChosen;
    };
    s.identityFromFile = [this](const std::string&, NetplaySettings* out) {
      fromFile++;
      out->gameTitle = "from file";
      return fileOk;
    };
    s.identityFromMachine = [this](NetplaySettings* out) {
      fromMachine++;
      out->gameTitle = "running";
      return machineOk;
    };
    // The one step that returns nothing, so it has no way to stop the connect.
    s.batteryImage = [this](NetplaySettings* out) {
      battery++;
      out->batteryImage.assign(8, 1);
    };
    s.stateImage = [this](NetplaySettings* out) {
      state++;
      out->stateImage.assign(16, 2);
      return stateOk;
    };
    s.startWorker = [this](const NetplaySettings& s) {
      workers++;
      // Copied because the reference is only certain to be valid during the call, while the tests
      // look at the settings after ConnectOrHost has returned.
      started = s;
      return workerOk;
    };
    return s;
  }
};

// A form that passes every check. Player index 1 gives three players and delay index 3 gives two
// frames, which is where the 3 and the 2 in the checks below come from.
NetplayConnectForm HostForm() {
  NetplayConnectForm f;
  f.host = true;
  f.maxPlayersIndex = 1;
  f.delayIndex = 3;
  f.port = "10000";
  f.nickname = "Ann";
  f.directory = "dir.example:7846";
  return f;
}

// Delay index 0 is Auto, so a stored -1 is expected. The port is left unset because a joiner has
// it inside the host address.
NetplayConnectForm JoinForm() {
  NetplayConnectForm f;
  f.host = false;
  f.delayIndex = 0;
  f.hostAddress = "host.example:10000";
  f.nickname = "Bob";
  return f;
}

// The nines are values that no form in these tests produces, so a field that still holds 9 was not
// written.
ConfigNetplay FreshConfig() {
  ConfigNetplay c{};
  c.SameInputDelay = 1;
  c.InputDelay1 = 9;
  c.GuestInputDelay = 9;
  c.MaxPlayers = 9;
  return c;
}

TEST(NetplayDialogConnect, ChecksComeInOrderBeforeAnyRomIsAskedFor) {
  struct Row {
    const char* what;
    NetplayConnectForm form;
    bool machine;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*tweak)(FakeSteps&);
    ConnectResult result;
    const char* status;
    int romAsked, fromFile, fromMachine, state, workers;
  };
  NetplayConnectForm listEmpty = HostForm();
  listEmpty.listMyGame = true;
  listEmpty.directory = "";
  // Breaks two rules at once, the missing directory and the port, so the reported status shows
  // which check runs first.
  NetplayConnectForm listEmptyBadPort = listEmpty;
  listEmptyBadPort.port = "1023";
  NetplayConnectForm bigPort = HostForm();
  bigPort.port = "65536";
  NetplayConnectForm textPort = HostForm();
  textPort.port = "port";
  NetplayConnectForm listed = HostForm();
  listed.listMyGame = true;
  NetplayConnectForm fromState = HostForm();
  fromState.transferState = true;
  fromState.fromState = true;
  // Asks for the current state without allowing state transfer. The connect still starts, but the
  // state step must not be called.
  NetplayConnectForm fromStateNoTransfer = HostForm();
  fromStateNoTransfer.fromState = true;
  NetplayConnectForm noAddress = JoinForm();
  noAddress.hostAddress = "";
  auto none = [](FakeSteps&) {};
  // A host without a running game is asked for a ROM and identified from the file; with one it is
  // identified from the machine and never asked. For a joiner the machine is tried in both cases
  // and its failure does not matter, so that row still starts the worker. The counts after each
  // status show where the sequence stopped.
  const Row rows[] = {
      {"list my game without a directory", listEmpty, false, none, ConnectResult::kStatus,
       kStatusNoDirectory, 0, 0, 0, 0, 0},
      {"the port is checked first", listEmptyBadPort, false, none, ConnectResult::kStatus,
       kStatusBadPort, 0, 0, 0, 0, 0},
      {"port 65536", bigPort, true, none, ConnectResult::kStatus, kStatusBadPort, 0, 0, 0, 0, 0},
      {"a port that is no number", textPort, false, none, ConnectResult::kStatus, kStatusBadPort,
       0, 0, 0, 0, 0},
      {"listing with a directory asks for the ROM", listed, false, none, ConnectResult::kStarted,
       nullptr, 1, 1, 0, 0, 1},
      {"the ROM dialog cancelled", HostForm(), false,
       [](FakeSteps& f) { f.romChosen = false; }, ConnectResult::kCancelled, nullptr, 1, 0, 0, 0,
       0},
      {"an unsupported ROM file", HostForm(), false, [](FakeSteps& f) { f.fileOk = false; },
       ConnectResult::kStatus, kStatusBadRomFile, 1, 1, 0, 0, 0},
      {"hosting the running game", HostForm(), true, none, ConnectResult::kStarted, nullptr, 0, 0,
       1, 0, 1},
      {"the running game cannot be hosted", HostForm(), true,
       [](FakeSteps& f) { f.machineOk = false; }, ConnectResult::kStatus, kStatusNoRunningRom, 0,
       0, 1, 0, 0},
      {"the current state cannot be captured", fromState, true,
       [](FakeSteps& f) { f.stateOk = false; }, ConnectResult::kStatus, kStatusNoState, 0, 0, 1,
       1, 0},
      {"the current state travels", fromState, true, none, ConnectResult::kStarted, nullptr, 0, 0,
       1, 1, 1},
      {"no state without state transfer", fromStateNoTransfer, true, none,
       ConnectResult::kStarted, nullptr, 0, 0, 1, 0, 1},
      {"joining without an address", noAddress, true, none, ConnectResult::kStatus,
       kStatusNoHostAddress, 0, 0, 0, 0, 0},
      {"joining without a usable game", JoinForm(), true,
       [](FakeSteps& f) { f.machineOk = false; }, ConnectResult::kStarted, nullptr, 0, 0, 1, 0,
       1},
      {"the worker cannot start", JoinForm(), false, [](FakeSteps& f) { f.workerOk = false; },
       ConnectResult::kWorkerFailed, nullptr, 0, 0, 1, 0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FakeSteps fake;
    row.tweak(fake);
    ConfigNetplay config = FreshConfig();
    NetplaySettings settings;
    const ConnectOutcome out = NetplayDialog::ConnectOrHost(row.form, WaitingGameList(), row.machine,
                                                            config, fake.Steps(), &settings);
    EXPECT_EQ(out.result, row.result);
    // Results that carry no message must leave the status null, so the null case is checked
    // separately instead of being passed to a string comparison.
    if (row.status != nullptr)
      EXPECT_STREQ(out.status, row.status);
    else
      EXPECT_EQ(out.status, nullptr);
    EXPECT_EQ(fake.romAsked, row.romAsked);
    EXPECT_EQ(fake.fromFile, row.fromFile);
    EXPECT_EQ(fake.fromMachine, row.fromMachine);
    EXPECT_EQ(fake.state, row.state);
    EXPECT_EQ(fake.workers, row.workers);
    // The options are stored whether or not the checks pass; the nickname
    // only once the worker is asked.
    EXPECT_EQ(config.InputDelay1, row.form.host ? 2 : 9);
    // Host and joiner save their delay in separate fields. Hosting writes 2 to InputDelay1 and
    // leaves this one at 9; joining writes -1 here and leaves the host's at 9.
    EXPECT_EQ(config.GuestInputDelay, row.form.host ? 9 : -1);
    EXPECT_STREQ(config.NickName, row.workers > 0 ? row.form.nickname.c_str() : "");
  }
}

TEST(NetplayDialogConnect, SettingsAndConfigFromTheForm) {
  FakeSteps fake;
  ConfigNetplay config = FreshConfig();
  // The choice between shared and own delays is read from Config, as the form has no field set for
  // it here. With three players, 0 leads to perPlayerDelay being true below.
  config.SameInputDelay = 0;
  std::strcpy(config.NetplayCertificate, "cert.pem");
  std::strcpy(config.NetplayPrivateKey, "key.pem");
  NetplayConnectForm form = HostForm();
  form.transferRom = true;
  form.spectators = true;
  form.lateJoin = true;
  form.backBuffer = true;
  form.joinAsSpectator = true;  // a host never joins as spectator
  form.udp = true;
  form.listMyGame = true;
  form.encryptionIndex = 0;
  form.port = "12345";
  NetplaySettings s;
  ASSERT_EQ(NetplayDialog::ConnectOrHost(form, WaitingGameList(), false, config, fake.Steps(), &s)
                .result,
            ConnectResult::kStarted);
  const NetplaySettings& w = fake.started;
  EXPECT_TRUE(w.isHost);
  // The box starts at two players, so index 1 becomes 3, both in the worker's settings and in
  // Config.
  EXPECT_EQ(w.maxPlayers, 3);
  EXPECT_TRUE(w.perPlayerDelay);
  EXPECT_EQ(w.inputDelay, 2);
  EXPECT_TRUE(w.allowRomTransfer);
  // The form never set state transfer, so it stays off although ROM transfer is on: the two are
  // independent.
  EXPECT_FALSE(w.allowStateTransfer);
  EXPECT_TRUE(w.allowSpectators);
  EXPECT_TRUE(w.allowLateJoin);
  EXPECT_TRUE(w.backBuffer);
  EXPECT_FALSE(w.joinAsSpectator);
  EXPECT_TRUE(w.udp);
  EXPECT_EQ(w.port, 12345);
  EXPECT_EQ(w.directoryAddress, "dir.example:7846");
  EXPECT_EQ(w.certificatePath, "cert.pem");
  EXPECT_EQ(w.keyPath, "key.pem");
  EXPECT_EQ(w.romPath, "Z:\\roms\\game.nes");
  EXPECT_EQ(w.encryptionLevel, 0);
  EXPECT_FALSE(w.forceEncryption);
  EXPECT_EQ(w.nickname, "Ann");
  EXPECT_EQ(config.TransferROM, 1);
  EXPECT_EQ(config.TransferState, 0);
  EXPECT_EQ(config.BackBuffer, 1);
  EXPECT_EQ(config.MaxPlayers, 3);
  EXPECT_EQ(config.UdpNetplay, 1);
  EXPECT_STREQ(config.WaitingGameDirectory, "dir.example:7846");

  // A joiner: the host-only options stay off, an empty nickname is "Player",
  // no selection means four players, and the host's keys stay untouched.
  FakeSteps joinFake;
  ConfigNetplay joinConfig = FreshConfig();
  NetplayConnectForm join = JoinForm();
  join.spectators = join.lateJoin = join.backBuffer = true;
  join.joinAsSpectator = true;
  join.nickname = "";
  join.maxPlayersIndex = -1;
  // Longer than Config can hold. The check at the end expects 127 characters, so the text is cut
  // and still ends with its NUL.
  join.directory = std::string(200, 'd');
  ASSERT_EQ(NetplayDialog::ConnectOrHost(join, WaitingGameList(), true, joinConfig,
                                         joinFake.Steps(), &s)
                .result,
            ConnectResult::kStarted);
  const NetplaySettings& j = joinFake.started;
  EXPECT_FALSE(j.allowSpectators || j.allowLateJoin || j.backBuffer || j.perPlayerDelay);
  EXPECT_TRUE(j.joinAsSpectator);
  EXPECT_EQ(j.maxPlayers, 4);
  EXPECT_EQ(j.inputDelay, -1);
  EXPECT_EQ(j.nickname, "Player");
  // The joiner's form has no port, and the settings keep their default instead of failing the port
  // check that a host goes through.
  EXPECT_EQ(j.port, NetplaySettings::kDefaultPort);
  // The worker gets four players for the missing selection, but the number the user saved for
  // hosting is not overwritten with it.
  EXPECT_EQ(joinConfig.MaxPlayers, 9);
  EXPECT_EQ(joinConfig.BackBuffer, 0);
  EXPECT_STREQ(joinConfig.NickName, "Player");
  EXPECT_EQ(std::strlen(joinConfig.WaitingGameDirectory), 127u);
}

TEST(NetplayDialogConnect, ListedFingerprintOnlyWhenAddressAndTransportMatch) {
  // The three lists are parallel: one index gives a game's address, fingerprint and transport.
  // Transport 0 matches a form with UDP off and 1 a form with UDP on.
  WaitingGameList games;
  games.addresses = {"game.example:10000", "other.example:11000"};
  games.fingerprints = {"AB:CD", ""};
  games.transports = {0, 1};
  const struct {
    const char* what;
    bool host;
    int selection;
    const char* address;
    bool udp;
    const char* fingerprint;
    // Tells a listed game that has no fingerprint from a form that no longer matches its listing.
    // Both give an empty fingerprint, but only the first sets this.
    bool without;
  } rows[] = {
      {"picked and unchanged", false, 0, "game.example:10000", false, "AB:CD", false},
      {"protocol changed", false, 0, "game.example:10000", true, "", false},
      {"address changed", false, 0, "game.example:10001", false, "", false},
      {"address in other case", false, 0, "GAME.example:10000", false, "", false},
      {"address with a trailing space", false, 0, "game.example:10000 ", false, "", false},
      {"a game without a fingerprint", false, 1, "other.example:11000", true, "", true},
      {"nothing picked", false, -1, "game.example:10000", false, "", false},
      {"a stale selection", false, 2, "game.example:10000", false, "", false},
      {"a host never takes one", true, 0, "game.example:10000", false, "", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    FakeSteps fake;
    ConfigNetplay config = FreshConfig();
    NetplayConnectForm form = row.host ? HostForm() : JoinForm();
    form.hostAddress = row.address;
    form.udp = row.udp;
    form.listSelection = row.selection;
    NetplaySettings s;
    const ConnectOutcome out =
        NetplayDialog::ConnectOrHost(form, games, true, config, fake.Steps(), &s);
    ASSERT_EQ(out.result, ConnectResult::kStarted);
    EXPECT_EQ(fake.started.listedFingerprint, row.fingerprint);
    EXPECT_EQ(fake.started.listedWithoutFingerprint, row.without);
    // The outcome repeats the fingerprint handed to the worker, so the two must agree, also when
    // it is empty.
    EXPECT_EQ(out.fingerprint, row.fingerprint);
  }
  // A list whose parallel parts differ in length never indexes past one.
  WaitingGameList ragged = games;
  // Index 1 is still valid for the addresses and fingerprints but now lies past the single
  // transport left, so checking the address list alone would not be enough.
  ragged.transports.resize(1);
  EXPECT_FALSE(ListedFingerprintApplies(ragged, 1, "other.example:11000", true));
}

// ---- Encryption views ----------------------------------------------------------------------

TEST(EncryptionViews, AdvancedValuesAsConfigHoldsThem) {
  // Bit i of a mask belongs to cipher or group i, and the expected values are 0 for allowed, 1 for
  // preferred and 2 for disallowed. With 0x3 preferred and 0x2 disallowed, cipher 0 is 1, cipher 1
  // is 2 and cipher 2 is 0.
  struct Row {
    const char* what;
    int32_t prefCiphers, disCiphers, prefGroups, disGroups, roots, entropy, interval;
    int ciphers[3];
    int groups[6];
    const char* status;
    int rootIndex;
  } rows[] = {
      {"all allowed", 0, 0, 0, 0, 0, 0, 0, {0, 0, 0}, {0, 0, 0, 0, 0, 0}, "", 0},
      {"disallow wins over prefer", 0x3, 0x2, 0x21, 0x01, 1, 1, 2, {1, 2, 0}, {2, 0, 0, 0, 0, 1},
       "", 2},
      {"every cipher disallowed", 0, 0x7, 0, 0x3F, 0, 0, 1, {2, 2, 2}, {2, 2, 2, 2, 2, 2},
       "Allow at least one cipher suite.", 1},
      {"every group disallowed", 0, 0x3, 0, 0x3F, 0, 0, 3, {2, 2, 0}, {2, 2, 2, 2, 2, 2},
       "Allow at least one key exchange group.", -1},
      {"higher bits do not count", 0, 0x78, 0, 0x7C0, 0, 0, -1, {0, 0, 0}, {0, 0, 0, 0, 0, 0},
       "", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ConfigNetplay c{};
    c.PreferredCiphers = row.prefCiphers;
    c.DisallowedCiphers = row.disCiphers;
    c.PreferredKeyExchangeGroups = row.prefGroups;
    c.DisallowedKeyExchangeGroups = row.disGroups;
    c.UseManagedRoots = row.roots;
    c.UseFallbackEntropy = row.entropy;
    c.RootUpdateInterval = row.interval;
    const AdvancedEncryptionView v = MakeAdvancedEncryptionView(c);
    for (int i = 0; i < 3; i++) EXPECT_EQ(v.ciphers[i], row.ciphers[i]) << i;
    for (int i = 0; i < 6; i++) EXPECT_EQ(v.groups[i], row.groups[i]) << i;
    EXPECT_STREQ(v.status, row.status);
    EXPECT_EQ(v.managedRoots, row.roots != 0);
    EXPECT_EQ(v.fallbackEntropy, row.entropy != 0);
    EXPECT_EQ(v.rootUpdateIndex, row.rootIndex);
  }
}

// The standalone view's timer ticks every 500 ms of a fake clock; wherever
// the game ends between two ticks, the view is gone by the next one.
TEST(EncryptionViews, StandaloneViewClosesWithin500MsOfTheGameEnd) {
  // The end times lie on and around a tick. An end at 500 is seen by the tick at 500, but one at
  // 501 is missed there and closes the view at 1000, which is 499 ms later.
  for (uint32_t end : {1u, 250u, 499u, 500u, 501u, 1234u, 2999u}) {
    SCOPED_TRACE(end);
    // Zero means the view never closed; the first tick comes at 500, so no real closing time can
    // be mistaken for it.
    uint32_t closedAt = 0;
    int refreshes = 0;
    for (uint32_t now = kEncryptionViewTickMs; now <= 5000; now += kEncryptionViewTickMs) {
      const int state = now < end ? kNetplayOwnGame : kNetplayNone;
      if (EncryptionViewTick(state) == EncryptionViewAction::kClose) {
        closedAt = now;
        break;
      }
      refreshes++;
    }
    ASSERT_NE(closedAt, 0u);
    EXPECT_GE(closedAt, end);
    EXPECT_LE(closedAt - end, uint32_t(kEncryptionViewTickMs));
    // Every tick before the closing one must refresh: an end at 1234 closes at 1500, after the
    // refreshes at 500 and 1000, and 1500 / 500 - 1 is 2.
    EXPECT_EQ(refreshes, int((closedAt / kEncryptionViewTickMs) - 1));
  }
  // The loop only uses an own game, so this covers the other running state, which must keep the
  // view open too.
  EXPECT_EQ(EncryptionViewTick(kNetplayKailleraGame), EncryptionViewAction::kRefresh);
}

}  // namespace
