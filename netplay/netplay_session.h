// The one process-wide netplay session: the game settings, who is connected,
// the worker and accept threads, the status words other threads read without
// the lock, starting and ending a game on a machine, and the chat queues and
// peer table (netplay/netplay_chat.cpp).
//
// Threads: the user-interface thread starts the worker (StartWorker), polls
// it (PollWorker) and starts the game (StartGame); the worker thread runs the
// handshake; after the start the emulation thread owns the links and
// counters and the accept thread hands late joiners over through the locked
// pending slot. Stop may run on any thread but the worker and accept threads
// (it waits for both).
#pragma once
#include <array>
#include <atomic>
#include <map>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/thread_sync.h"
#include "netplay/game_link.h"
#include "netplay/game_message.h"
#include "netplay/kaillera_client.h"
#include "netplay/netplay_frame.h"
#include "netplay/peer_entry.h"
#include "netplay/rom_catalogue.h"

class NES;
class KailleraHost;

// The settings of one game: the dialog's copy and the session's copy.
struct NetplaySettings {
  bool isHost = false;
  bool allowRomTransfer = false;
  bool allowStateTransfer = false;
  bool perPlayerDelay = false;
  bool allowSpectators = false;
  bool allowLateJoin = false;
  bool joinAsSpectator = false;
  bool backBuffer = false;
  int32_t inputDelay = -1;  // 0..20 frames, -1 automatic
  int32_t players = 2;
  int32_t maxPlayers = 4;  // 2..4
  uint16_t port = kDefaultPort;
  int32_t encryptionLevel = 0;  // 0 None, 1 Data, 2 All; no link is ever encrypted
  bool forceEncryption = false;
  bool listedWithoutFingerprint = false;
  bool udp = false;
  bool directoryTls = false;
  std::string hostAddress;
  std::string directoryAddress;
  std::string gameTitle;
  std::string nickname;
  std::string romPath;
  std::string listedFingerprint;
  std::string certificatePath;
  std::string keyPath;
  std::vector<uint8_t> romImage;      // at most 8 MiB
  std::vector<uint8_t> batteryImage;  // at most 128 KiB
  std::vector<uint8_t> stateImage;    // at most 512 KiB; not empty: start from this state
  std::array<uint8_t, 32> romSha256{};
  // Render method 0..4, IRQ type 0..4, frame IRQ 0/1, PAL 0/1, and a fifth
  // byte 0/1 that nothing applies.
  std::array<uint8_t, 5> optionBytes{};
  std::array<uint8_t, 4> playerDelays{};  // frames, 0..20, agreed at the start

  static constexpr uint16_t kDefaultPort = 10000;

  void Init() { *this = NetplaySettings(); }
};

enum NetplayStateValue : int { kNetplayNone = 0, kNetplayOwnGame = 1, kNetplayKailleraGame = 2 };

// The own index of a spectator.
constexpr int kSpectatorIndex = 4;

// A UDP tunnel as the session keeps it: destroying it closes it.
class NetplayTunnel {
 public:
  virtual ~NetplayTunnel() = default;
};

class NetplaySession {
 public:
  // The main window's chat-lines-ready notice (wParam 0 when lines were
  // added or cleared, 1 when a game ended).
  using ChatNotice = void (*)(void* window, int wParam);

  // Lines waiting in each queue at the most; a line's characters are those
  // of the messages that carry it.
  static constexpr size_t kOutgoingChatLimit = 16;
  static constexpr size_t kOutgoingChatChars = kInputChatMax;
  static constexpr size_t kFrameChatLimit = 32;
  static constexpr size_t kFrameChatChars = kFrameChatMax;
  static constexpr size_t kDisplayLineLimit = 128;
  static constexpr int kInputRingSize = 32;

  NetplaySession();
  virtual ~NetplaySession();
  NetplaySession(const NetplaySession&) = delete;
  NetplaySession& operator=(const NetplaySession&) = delete;

  // Where ChatLinesReady goes; null drops it.
  void SetChatNotice(ChatNotice notice, void* window);

  // Starts the handshake thread with a copy of the settings; false, with the
  // error text set, when no thread could be made.
  bool StartWorker(const NetplaySettings& settings);
  // 0 while the worker runs; afterwards its result (+1 success, -1 failure).
  int PollWorker();
  // Own delay := the value when it is 0..20, else -1 (automatic).
  void SetOwnDelay(int delay);
  // Applies the agreed game to the machine whose ROM is open; false, with
  // netplay mode off again, when anything does not fit.
  bool StartGame(NES* machine);
  // Ends everything; safe at any time and repeatedly.
  void Stop();
  // Raises the stop request, so that every blocking network step returns.
  void RaiseStopRequest() { stopRequest.exchange(1); }

  // The late-join hand-over. The accept thread places an admitted joiner in
  // the pending slot (false, leaving the entry with the caller, when one
  // waits already); the emulation thread takes it out at a frame boundary.
  bool PlacePendingJoiner(PeerEntry& entry);
  bool TakePendingEntry(PeerEntry& out);

  // --- The frame exchange, on the emulation thread only. ----------------
  // Lockstep: one frame's inputs exchanged (the host waits for every
  // player, a joiner for the host's FRAME). `image` is the host's state to
  // send with the frame (usually empty); the machine serves late joiners.
  // False ends the game.
  bool ExchangeFrame(uint8_t input, NetplayFrame& out, const NetBytes& image, NES* machine);
  // Back Buffer: queues the own input of the next unqueued frame (at most 8
  // ahead of the last confirmed one; further calls queue nothing). False
  // ends the game.
  bool QueueLocalInput(uint8_t input);
  // Back Buffer: 1 a confirmed frame is in `out`, 0 none yet, -1 failure
  // (ends the game). Never waits.
  int PollFrame(NetplayFrame& out, const NetBytes& image, NES* machine);
  // `word` with the own player's byte replaced by the queued input of frame
  // (frame number + k).
  uint32_t PredictInput(uint32_t word, int k) const;
  // Local inputs queued and not confirmed yet (0..8).
  int UnconfirmedInputs() const { return int(queuedFrames - frameNumber); }

  // The frame exchange's pieces (the hosting code sends INPUT and FRAME
  // through them too).
  bool SendInput(uint32_t frame, uint8_t input, const std::string& chat);
  bool ParseFrame(const NetBytes& payload, NetplayFrame& out);
  bool BroadcastFrame(NetplayFrame& out, const NetBytes& image);
  void AddFrameChatLine(NetplayFrame& out, int index, const std::string& text);
  // Queues the FRAME for a spectator (or a late joiner taking its
  // hand-over) and sends what its socket takes now; false once 120 frames
  // or 1 MiB of them wait for it.
  static bool SendQueued(PeerEntry& entry, const NetBytes& payload);
  // Sends what the entry's socket takes now of its queue: the hand-over
  // first, as far as the socket takes it, then at most 8 frames. False on
  // a failed send or a hand-over message that did not go out within its
  // send time-out. Never waits.
  static bool SendWaiting(PeerEntry& entry);
  bool AcceptThreadRuns() const { return accept_.Exists(); }

  // Where game chat goes out to the chat bridge and bridge lines come in;
  // null: no bridge.
  std::atomic<FrameChatBridge*> chatBridge{nullptr};

  // Chat and the peer table (netplay/netplay_chat.cpp).
  void QueueChat(const std::string& text);
  std::string TakeOutgoingChat();
  void QueueFrameChat(const std::string& text);
  void TakeFrameChat(std::vector<std::string>& lines);
  void PushDisplayLine(const std::string& text);
  // True when the display was cleared since the last take (the chat window
  // empties its log first).
  bool TakeDisplayLines(std::vector<std::string>& lines);
  void ClearDisplay();
  size_t DisplayLinesWaiting() const;
  // Rebuilds the peer table: the host's players and spectators, or the
  // joiner's host link (the given one, or link 0).
  void UpdatePeerTable(const PeerLink* link);
  std::string GetPeerTableText() const;

  // The handshake routines, run on the worker and accept threads (true on
  // success): hosting in netplay/netplay_host.cpp, joining in
  // netplay/netplay_join.cpp. A class that replaces them calls Stop in its
  // own destructor, so that no thread runs them while it is torn down.
  virtual bool Host();
  virtual bool Join();
  virtual void AcceptThread();

  // --- Hosting. --------------------------------------------------------
  // The host dialog's start: ignored unless a second player or a spectator
  // waits and no start was asked for yet. A record gives its option bytes
  // and swaps its battery image with the session's.
  void RequestStart(NetplaySettings* record);
  // Waits up to 150 ms for a connection and accepts it, non-blocking and
  // without delay. A host set to encrypt accepts nobody (no secure transport
  // exists).
  bool AcceptConnection(SocketHandle listener, PeerLink& out, bool levelCheck);
  // Receives and judges a HELLO; a refused joiner gets its Result code.
  bool CheckHello(PeerLink& link, bool late, bool slotsFull, PeerEntry& entry);
  bool AgreeLevel(const PeerLink& link, int* level);
  // DELAY INFO to a player and its one-byte reply (-1 automatic).
  bool ExchangeDelayInfo(int index, bool perPlayer, bool starting, int* delay);
  // True on a plaintext link exactly when the level is 0.
  bool SendChannel(SocketHandle listener, const PeerLink& link, int level);
  // WELCOME (or WELCOME of a running game), then ROM (empty unless
  // `romDiffers`), battery and state.
  bool SendWelcome(const PeerLink& link, int index, bool late, bool romDiffers,
                   const NetBytes& battery, const NetBytes& state);
  // The WELCOME's payload for player `index` (4: a spectator); `running`
  // adds the frame number (a WELCOME of a running game).
  NetBytes WelcomePayload(int index, bool running) const;
  // Queues the messages SendWelcome sends for a late joiner (always a
  // WELCOME of a running game) as the entry's hand-over.
  void QueueHandOver(PeerEntry& entry, int index, const NetBytes& battery,
                     const NetBytes& state);
  bool DropPlayer(int index);
  // The emulation thread's intake of a late joiner at a frame boundary; an
  // empty state image is captured from the machine. The WELCOME, ROM,
  // battery and state are queued for the joiner, never waited for.
  void TakePendingJoiner(NES* machine, const NetBytes& stateImage);
  // Late joiners at a frame boundary (netplay/netplay_late_join.cpp): their
  // hand-overs sent as far as the sockets take them; a player whose queue
  // is empty and whose first INPUT has come is waited for from this frame
  // on (its inputs of the frames that went out without it are passed over);
  // one that failed, or sent nothing within 4000 ms of its hand-over, is
  // dropped alone.
  void ServeLateJoiners();
  // Only the sending part of it: the joiners' and spectators' queues sent as
  // far as their sockets take them; a failed one is dropped.
  void SendHandOvers();
  // Drops, without a word, every spectator for which keep() is false.
  template <typename Keep>
  void KeepSpectatorsWhere(Keep keep) {
    bool dropped = false;
    for (size_t k = 0; k < spectators.size();) {
      if (keep(spectators[k])) {
        k++;
        continue;
      }
      spectators[k].link.Close();
      spectators.erase(spectators.begin() + long(k));
      dropped = true;
    }
    if (dropped) {
      spectatorCount.exchange(int(spectators.size()));
      UpdatePeerTable(nullptr);
    }
  }
  // True while a late joiner's hand-over or frames wait to be sent.
  bool LateJoinersWaiting() const;
  // A player's INPUT, after the late joiner's inputs passed over: the
  // lockstep host's whole message and the Back Buffer host's step.
  bool ReceivePlayerInput(int index, NetBytes* payload);
  int ReadPlayerInputStep(int index);
  // Closes a late joiner that has not been taken in as a player yet.
  void DropJoiner(int index);
  // Player count := the host and every connected player, late joiners
  // taking their hand-over included.
  void CountPlayers();

  // The UDP tunnel and the waiting-game directory (netplay_links.cpp),
  // virtual so tests can stand in for them: the host tunnel's listening
  // socket (kNoSocket: not listening), the directory's one-line answer to the
  // game's registration ("" failure), and the tunnels a joiner connects
  // through.
  virtual SocketHandle ListenUdpTunnel();
  virtual std::string RegisterOnDirectory(SocketHandle directory, SocketHandle listener);
  virtual TunnelConnector* ClientTunnels();
  // The host tunnel's UDP port (the system's pick for port 0), else the
  // settings' port.
  uint16_t UdpGamePort() const;
  // The joiner's ROM catalogue, read with the stop request.
  virtual void LoadRomCatalogue(std::vector<RomListEntry>& entries);

  // --- Read directly by other parts. -----------------------------------
  NetplaySettings settings;
  std::string errorText;
  std::array<std::string, 4> names;
  std::string ownFingerprint, peerFingerprint;  // always empty: no link is encrypted
  int certificateLoadFailed = 0;
  int hostKeyQuestion = 0;
  int levelAgreed = 0;

  // Status words, written with atomic exchanges and read without the lock.
  std::atomic<int> ownIndex{0};
  StopRequest stopRequest{0};
  std::atomic<int> workerResult{0};
  std::atomic<int> playerCount{0};
  std::atomic<int> spectatorCount{0};
  std::atomic<int> netplayState{kNetplayNone};
  std::array<std::atomic<int>, 4> pings;
  std::atomic<int> startFlag{0};
  std::atomic<int> perPlayerDelayWord{0};
  std::atomic<int> ownDelay{-1};
  std::atomic<int> assignedIndex{-1};
  // The port the host listens on (the system's pick when the settings ask
  // for 0); 0 before it listens.
  std::atomic<int> gamePort{0};

  // --- Owned by the worker before the start, by the emulation thread after
  // it (the accept thread only through the pending slot). -----------------
  SocketHandle listeningSocket = kNoSocket;
  std::unique_ptr<NetplayTunnel> hostTunnel;
  std::vector<std::unique_ptr<NetplayTunnel>> clientTunnels;
  uint32_t hostAddress = 0;  // IPv4, network order (joiner)
  uint16_t hostPort = 0;
  std::array<PeerLink, 3> links;  // host: link k is player k+1; joiner: link 0 is the host
  // Frame numbers count modulo 2^32, as on the wire: a running game's
  // WELCOME may start a joiner at any of them (see FrameBefore).
  std::array<uint32_t, 4> startFrame{};
  std::vector<PeerEntry> spectators;
  // Late joiners taking their hand-over, not waited for yet: entry k is
  // player k+1 (its link moves to links[k] once it has sent its first INPUT).
  std::array<PeerEntry, 3> joiners;
  // INPUTs of a late player to pass over first: those of the frames before
  // its start frame that went out before it was waited for.
  std::array<uint32_t, 4> staleInputs{};
  uint32_t frameNumber = 0;
  uint32_t queuedFrames = 0;
  uint32_t firstLocalFrame = 0;
  uint32_t progressTick = 0;
  std::array<ReceiveState, 4> receiveStates;
  std::array<int, 3> inputReceived{};
  int intakeDone = 0;
  std::array<std::string, 8> chatSlots;
  std::array<uint8_t, kInputRingSize> inputRing{};

  // Runs the Kaillera client (netplay/kaillera_bridge.cpp): loads it from
  // the program folder, hands it the game list and callbacks and runs its
  // server dialog over `mainWindow` (games started meanwhile run inside the
  // game-start callback, against `host`); then unloads it. False when the
  // library or an entry point is missing.
  bool OpenKaillera(KailleraHost& host, void* mainWindow, const char* runningRomPath);

  // Kaillera (netplay/netplay_kaillera.cpp): one frame of a Kaillera game
  // (false ends it); one block moved from player 1 to every player through
  // the value records (false on any failure); the ready exchange before the
  // start (false when it failed or ran out of time); the chat-received and
  // client-dropped callbacks' work.
  bool KailleraExchangeFrame(uint8_t input, NetplayFrame& frame,
                             const std::vector<uint8_t>& pendingState);
  bool KailleraTransfer(std::vector<uint8_t>& data, int kind, uint32_t limit);
  bool KailleraReadyExchange(bool romMatched, bool wantsState, bool& allMatch, bool& allWant);
  void KailleraChatReceived(const char* nickname, const char* text);
  void KailleraPlayerDropped(int player);

  // Kaillera: the main window, the Kaillera game's machine, the game map
  // (title to ROM path), the game-ended word (set when a player dropped) and
  // the client library's entry points while it is loaded.
  void* kailleraWindow = nullptr;
  NES* kailleraMachine = nullptr;
  std::map<std::string, std::string> kailleraGames;
  std::atomic<int> kailleraGameEnded{0};
  KailleraClient kaillera;

 private:
  static void RunWorker(void* self);
  static void RunAccept(void* self);
  void NotifyChatLines(int wParam);

  WorkerThread worker_;
  WorkerThread accept_;

  // Guards the chat queues, the display-cleared flag, the peer table and the
  // pending joiner; held only for short copies and swaps.
  mutable std::mutex lock_;
  std::vector<std::string> outgoingChat_;
  std::vector<std::string> frameChat_;
  std::vector<std::string> displayLines_;
  bool displayCleared_ = false;
  std::string peerTable_;
  PeerEntry pendingJoiner_;
  bool hasPendingJoiner_ = false;

  std::atomic<ChatNotice> chatNotice_{nullptr};
  std::atomic<void*> chatWindow_{nullptr};
};

// Whether frame `a` comes before frame `b`: frame numbers wrap at 2^32, and
// every two compared lie less than 2^31 frames apart.
inline bool FrameBefore(uint32_t a, uint32_t b) { return a - b >= 0x80000000u; }

// The rounded-up frames of a round trip of `roundTripMs` at 60 Hz (50 Hz
// with `pal`), plus one; 0 for a round trip of at most 1 ms; at most 20.
int AutomaticDelay(int64_t roundTripMs, bool pal);

// The ROM file the main window opens after a join: the received image kept
// under its digest in "received", the chosen or found local file, or (an
// empty path) the running game when it is the agreed one. False when none
// of them has the agreed digest.
bool GetNetplayRomPath(const NES* machine, const NetplaySettings& settings, std::string* path);

// The program's session (the netplay dialog, the main window and the
// emulation thread all use this one).
extern NetplaySession netplaySession;
