// The direct link: one TCP connection between two instances of the program,
// over which both sides exchange one 8-byte block per frame in lockstep,
// and a UDP socket on the same port for chat lines. It also owns the
// program's one start of the Windows sockets layer: the main window starts
// it when it is created (Init) and ends it when it closes (Shutdown); every
// other network part relies on it having been started.
//
// The sockets are reached through the injected socket layer and clock
// (netplay/socket_layer.h); what the link reports to windows goes through
// `DirectLinkEvents`, so everything here runs natively under tests.
//
// Two threads use the object: the user-interface thread opens, watches,
// chats and closes; the emulation thread plays the lockstep game and closes
// the link its game ran on when that game ends. A lock keeps a handle from
// being used or closed by one while the other closes it, and every Open
// starts a link with a new number, so that a game that ended late never
// closes the link opened after it.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "netplay/socket_layer.h"

class NetplaySession;

// Status messages of the link, as offsets from WM_APP.
constexpr int kLinkSocketEvent = 0x64;
constexpr int kLinkLookupDone = 0x65;
constexpr int kLinkAccepted = 0x6E;
constexpr int kLinkConnected = 0x6F;
constexpr int kLinkClosed = 0x70;
constexpr int kLinkFailed = 0x71;

// Socket events the link asks for and is told about.
constexpr int kLinkWatchAccept = 1;
constexpr int kLinkWatchConnect = 2;
constexpr int kLinkWatchRead = 4;
constexpr int kLinkWatchClose = 8;

// Waits for the peer give up after this long.
constexpr uint32_t kLinkWaitMs = 10000;
// The most a chat datagram may carry; a longer one is dropped.
constexpr uint32_t kLinkDatagramMax = 256;
constexpr int kLinkLatencyMax = 8;

// What the link tells the windows; the program's is in net_socket_win.cpp.
class DirectLinkEvents {
 public:
  virtual ~DirectLinkEvents() = default;
  // Asks for the socket's events (kLinkWatch* bits) as kLinkSocketEvent
  // messages to the window.
  virtual bool Watch(void* window, SocketHandle s, int events) = 0;
  virtual void Post(void* window, int message) = 0;
  // Hands a received chat line to the chat window.
  virtual void ShowChat(void* window, const std::string& text) = 0;
};

// The 8 bytes each side sends per frame.
struct DirectLinkBlock {
  uint8_t command = 0;    // 0 none, or one of kBlock* below
  uint8_t argument = 0;   // the disk argument of kBlockDisk
  uint32_t pads = 0;      // the sender's PadSyncWord
};
constexpr uint8_t kBlockHardReset = 0x80;
constexpr uint8_t kBlockSoftReset = 0x81;
constexpr uint8_t kBlockDisk = 0x88;
constexpr uint8_t kBlockStateLoad = 0xF0;
constexpr uint8_t kBlockStateSave = 0xF1;

void EncodeDirectLinkBlock(const DirectLinkBlock& block, uint8_t out[8]);
DirectLinkBlock DecodeDirectLinkBlock(const uint8_t bytes[8]);
// The command both sides run for a pair: the local side's own when it sent
// one, else the peer's. A command byte the link does not know, a disk
// argument above 8 and a state command whose argument is not a slot (0-9)
// are refused: the result's command is 0.
DirectLinkBlock ChooseDirectLinkCommand(const uint8_t local[8], const uint8_t peer[8]);
// The pads of the pair: the host plays pads 1 and 3, the guest 2 and 4.
uint32_t MergeDirectLinkPads(bool host, const uint8_t local[8], const uint8_t peer[8]);

class NetSocket {
 public:
  explicit NetSocket(NetplaySession& session) : session_(session) {}
  // Closes the link and ends the sockets layer when it was started.
  ~NetSocket();
  NetSocket(const NetSocket&) = delete;
  NetSocket& operator=(const NetSocket&) = delete;

  // Starts the sockets layer (version 1.1 exactly) with the window that
  // receives the socket events; an earlier start is ended first. False when
  // the layer cannot be started.
  bool Init(void* notifyWindow);
  // Closes the link, then ends the sockets layer if it was started.
  void Shutdown();
  // Ends a running netplay game of the session first; then closes the link.
  void Close();
  // The end of the lockstep game (emulation thread): closes the link the
  // game started on (Synchronize), unless that link has ended already and
  // another has been opened since, which is left alone.
  void CloseGameLink();

  // A netplay or Kaillera game runs, or the direct link is connected.
  bool IsNetplayActive() const;
  // The sockets layer was started with a window to report to.
  bool HasWindow() const { return notifyWindow_ != nullptr; }
  void* NotifyWindow() const { return notifyWindow_; }
  bool IsConnected() const { return connected_; }
  bool IsHost() const { return host_; }

  void SetStatusWindow(void* window) { statusWindow_ = window; }
  void SetChatWindow(void* window) { chatWindow_ = window; }
  void* ChatWindow() const { return chatWindow_; }
  void SetEvents(DirectLinkEvents* events) { events_ = events; }
  // 0..8; the link runs latency + 1 blocks ahead.
  void SetLatency(int latency) { latency_ = latency; }
  int Latency() const { return latency_; }

  // Listens on `port` (host) or connects to the dotted IPv4 address and
  // port (joiner). False when a socket cannot be made or the connect fails
  // at once.
  bool Open(bool host, const std::string& dottedAddress, uint16_t port);
  // One socket event (kLinkWatch* bit, or 0 with an error). An event for a
  // socket that is none of the link's own (one closed since) is ignored.
  void OnSocketEvent(SocketHandle s, int event, int error);
  // The handler of the notify window's kLinkSocketEvent message: the
  // socket, and the event in the low half of lParam, its error in the high.
  void OnSocketMessage(uintptr_t socket, intptr_t lParam);

  // The lockstep game, on the emulation thread; Synchronize starts it on
  // the open link.
  int Synchronize();
  int ExchangeInput(uint8_t localBlock[8], uint8_t peerBlock[8]);
  int Receive();
  int GetSyncState() const;
  int GetBufferedBytes() const;

  // The handshake, on the user-interface thread.
  int SendByte(uint8_t byte);
  int ReceiveByte(uint8_t* byte, uint32_t timeoutMs);

  // One chat datagram to the peer; errors are ignored.
  void SendText(const std::string& text);

  // Raised by whoever ends the thread that waits on the link; every wait
  // for the peer polls it. Open clears it.
  StopRequest stopRequest{0};

  // The port the host listens on (0 when it does not).
  uint16_t ListenPort() const;
  // Where chat goes and comes from (tests).
  NetAddress OwnAddress() const;
  NetAddress PeerAddressForTesting() const;

  // The sockets layer of the platform: starting it gives the version
  // obtained (major in the low byte, minor in the high byte) or -1.
  struct WinsockLayer {
    int (*start)();
    void (*end)();
  };
  static const WinsockLayer kSystemLayer;
  // Tests only: count starts and ends instead of calling the system.
  void SetWinsockLayerForTesting(const WinsockLayer& layer) { layer_ = layer; }

 private:
  // The functions named *Locked expect lock_ to be held.
  void EndWinsockLayer();
  void CloseSocketsLocked();
  // Closes link number `link` if it is still the open one.
  void CloseLink(uint32_t link);
  bool UsableLocked() const { return started_ && connected_ && tcp_ != kNoSocket; }
  void Post(int message);
  bool Watch(SocketHandle s, int events);
  // Sends all bytes over link number `link`; false (that link closed) on an
  // error, a stop request, a peer that takes nothing for the whole wait or
  // a link that has ended.
  bool SendBlock(const uint8_t* bytes, uint32_t length, uint32_t link);
  // Receives until `bytes` peer bytes are buffered; false closes link
  // number `link`.
  bool WaitForPeerBytes(int bytes, uint32_t link);
  bool WaitEnded(uint32_t start) const;
  void OnDatagram();
  bool AcceptSenderLocked(const NetAddress& from);

  NetplaySession& session_;
  WinsockLayer layer_ = kSystemLayer;
  // The windows' messages (none on other systems).
  static DirectLinkEvents* SystemEvents();
  DirectLinkEvents* events_ = SystemEvents();
  void* notifyWindow_ = nullptr;
  void* statusWindow_ = nullptr;
  void* chatWindow_ = nullptr;
  // Guards link_, gameLink_, the three sockets, own_, peer_ and
  // peerDatagramKnown_, and every change of started_, connected_ and host_,
  // which the questions asked each frame read without it (the rings are
  // the game's thread's alone). Never held while the chat window is told a
  // line: it may call back.
  mutable std::mutex lock_;
  uint32_t link_ = 0;      // the number of the link opened last
  uint32_t gameLink_ = 0;  // the link the lockstep game started on
  std::atomic<bool> started_{false};
  std::atomic<bool> connected_{false};
  std::atomic<bool> host_{false};
  int latency_ = 0;
  uint8_t readIndex_ = 0;
  uint8_t localWrite_ = 0;
  uint8_t peerWrite_ = 0;
  int peerCount_ = 0;
  uint8_t localRing_[256] = {};
  uint8_t peerRing_[256] = {};
  SocketHandle listen_ = kNoSocket;
  SocketHandle tcp_ = kNoSocket;
  SocketHandle udp_ = kNoSocket;
  NetAddress own_;
  NetAddress peer_;
  // The host has seen the joiner's greeting from the joiner's address.
  bool peerDatagramKnown_ = false;
};

// The version text both sides compare byte by byte (22 bytes, no NUL).
std::string DirectLinkVersionText();

// What one side brings to the handshake.
struct DirectLinkHello {
  std::string version = DirectLinkVersionText();
  uint32_t gameKey = 0;
  // The host's frame-buffer choice; the joiner's is ignored.
  int latency = 0;
};

// Runs the byte-by-byte handshake on a connected link: 0 with the agreed
// latency set on the link, else the number of the status string (49 failed,
// 50 other version, 51 other game) with the link closed.
int RunDirectLinkHandshake(NetSocket& link, const DirectLinkHello& hello);

// A dotted IPv4 text ("a.b.c.d", each 0-255) in network order.
bool ParseDottedIpv4(const std::string& text, uint32_t* ipv4);
