/*
 * Carries the direct link from socket events to lockstep play. Open leaves a listening or
 * connecting socket behind; OnSocketEvent completes the connection and posts the outcome, after
 * which RunDirectLinkHandshake compares version and game and settles the latency. Synchronize must
 * then run before ExchangeInput, because it resets the ring indices and queues the empty blocks
 * that give the input its delay. The waits for the peer let go of lock_ while they sleep, so the
 * other thread can close the link meanwhile. Chat runs beside this over UDP and never touches the
 * rings.
 */
#include "netplay/net_socket.h"

#include <cstdio>
#include <cstring>

#include "netplay/game_message.h"
#include "netplay/netplay_session.h"

namespace {

constexpr int kVersion11 = 0x0101;
constexpr int kBlockBytes = 8;
// The ring indices are uint8_t and wrap from 255 to 0 by themselves, which works only at 256
// bytes. As 256 is a multiple of the 8-byte block, a block copied at a block boundary never
// crosses the end.
constexpr int kRingBytes = 256;
constexpr uint32_t kReceiveChunk = 64;

bool SameAddress(const NetAddress& a, const NetAddress& b) {
  return a.ipv4 == b.ipv4 && a.port == b.port;
}

}  // namespace

// The pads go out low byte first whatever the CPU: 0x04030201 becomes 01 02 03 04 in bytes 4 to 7.
// Bytes 2 and 3 are sent as zero.
void EncodeDirectLinkBlock(const DirectLinkBlock& block, uint8_t out[8]) {
  out[0] = block.command;
  out[1] = block.argument;
  out[2] = 0;
  out[3] = 0;
  for (int i = 0; i < 4; i++) out[4 + i] = uint8_t(block.pads >> (8 * i));
}

DirectLinkBlock DecodeDirectLinkBlock(const uint8_t bytes[8]) {
  DirectLinkBlock block;
  block.command = bytes[0];
  block.argument = bytes[1];
  block.pads = ReadU32LE(bytes + 4);
  return block;
}

DirectLinkBlock ChooseDirectLinkCommand(const uint8_t local[8], const uint8_t peer[8]) {
  const uint8_t* from = local[0] != 0 ? local : peer;
  DirectLinkBlock chosen;
  const uint8_t command = from[0], argument = from[1];
  switch (command) {
    case kBlockHardReset:
    case kBlockSoftReset:
      break;
    case kBlockDisk:
      if (argument > 8) return chosen;
      break;
    case kBlockStateLoad:
    case kBlockStateSave:
      // The state file is the link's own; a peer's number is never a path.
      if (argument > 9) return chosen;
      break;
    default:
      return chosen;
  }
  chosen.command = command;
  chosen.argument = argument;
  return chosen;
}

// Both sides get the same word because the order depends on who hosts, not on who is local. With
// host bytes 01 02 and guest bytes 10 20 the result is 0x20021001 on both.
uint32_t MergeDirectLinkPads(bool host, const uint8_t local[8], const uint8_t peer[8]) {
  const uint8_t* first = host ? local : peer;
  const uint8_t* second = host ? peer : local;
  return uint32_t(first[4]) | uint32_t(second[4]) << 8 | uint32_t(first[5]) << 16 |
         uint32_t(second[5]) << 24;
}

std::string DirectLinkVersionText() {
  char text[32];
  std::snprintf(text, sizeof text, "Quenatrix version %01d.%01d%01d", 0, 9, 7);
  return text;
}

// Each part needs one to three digits, and text left after the fourth part fails too. The result
// is written only on success.
bool ParseDottedIpv4(const std::string& text, uint32_t* ipv4) {
  uint8_t parts[4];
  size_t at = 0;
  for (int i = 0; i < 4; i++) {
    if (i > 0) {
      if (at >= text.size() || text[at] != '.') return false;
      at++;
    }
    int value = 0, digits = 0;
    // Reading a fourth digit lets "1234" be refused by its count, while the limit keeps value at
    // 9999 or less.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 4) {
      value = value * 10 + (text[at] - '0');
      at++;
      digits++;
    }
    if (digits == 0 || digits > 3 || value > 255) return false;
    parts[i] = uint8_t(value);
  }
  if (at != text.size()) return false;
  std::memcpy(ipv4, parts, 4);
  return true;
}

NetSocket::~NetSocket() { Shutdown(); }

bool NetSocket::Init(void* notifyWindow) {
  Close();
  EndWinsockLayer();
  const int version = layer_.start();
  if (version < 0) return false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Set before the version check, so that EndWinsockLayer also ends a layer that started with
    // the wrong version.
    started_ = true;
  }
  if (version != kVersion11) {
    EndWinsockLayer();
    return false;
  }
  notifyWindow_ = notifyWindow;
  return true;
}

void NetSocket::Shutdown() {
  Close();
  EndWinsockLayer();
}

// Must be called without lock_, which is not recursive; OnSocketEvent lets go of it first for this
// reason.
void NetSocket::Close() {
  if (session_.netplayState.load() != 0) session_.Stop();
  std::lock_guard<std::mutex> hold(lock_);
  CloseSocketsLocked();
}

// No netplay game runs beside a direct link, so a link's own end has no
// session to stop; an ended link's late end (a number not the open one's)
// must touch nothing at all.
void NetSocket::CloseLink(uint32_t link) {
  std::lock_guard<std::mutex> hold(lock_);
  if (link == link_) CloseSocketsLocked();
}

void NetSocket::CloseGameLink() {
  std::lock_guard<std::mutex> hold(lock_);
  if (gameLink_ == link_) CloseSocketsLocked();
}

void NetSocket::CloseSocketsLocked() {
  SocketLayer& net = Sockets();
  for (SocketHandle* s : {&listen_, &tcp_, &udp_}) {
    if (*s == kNoSocket) continue;
    net.Shutdown(*s);
    net.Close(*s);
    *s = kNoSocket;
  }
  connected_ = false;
  peerDatagramKnown_ = false;
}

bool NetSocket::IsNetplayActive() const {
  return session_.netplayState.load() != 0 || (started_ && connected_);
}

NetAddress NetSocket::OwnAddress() const {
  std::lock_guard<std::mutex> hold(lock_);
  return own_;
}

NetAddress NetSocket::PeerAddressForTesting() const {
  std::lock_guard<std::mutex> hold(lock_);
  return peer_;
}

void NetSocket::EndWinsockLayer() {
  bool started;
  {
    std::lock_guard<std::mutex> hold(lock_);
    started = started_;
    started_ = false;
  }
  if (started) layer_.end();
  notifyWindow_ = nullptr;
}

void NetSocket::Post(int message) {
  if (statusWindow_ && events_) events_->Post(statusWindow_, message);
}

bool NetSocket::Watch(SocketHandle s, int events) {
  return !events_ || events_->Watch(notifyWindow_, s, events);
}

bool NetSocket::Open(bool host, const std::string& dottedAddress, uint16_t port) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!started_) return false;
  SocketLayer& net = Sockets();
  stopRequest.store(0);
  host_ = host;
  if (host) {
    // A try after a failed accept starts afresh: the old listener is still open.
    CloseSocketsLocked();
    link_++;
    listen_ = net.OpenTcp();
    if (listen_ == kNoSocket) return false;
    if (!net.BindListen(listen_, 0, port, 1)) {
      CloseSocketsLocked();
      return false;
    }
    // Port 0 (tests) takes any free port; chat uses the same number.
    if (port == 0) port = net.LocalPort(listen_);
    own_ = NetAddress();
    own_.port = port;
    udp_ = net.OpenUdp();
    if (udp_ == kNoSocket || !net.BindUdp(udp_, 0, port) || !net.SetNonBlocking(udp_) ||
        !Watch(listen_, kLinkWatchAccept)) {
      CloseSocketsLocked();
      return false;
    }
    return true;
  }
  uint32_t address = 0;
  if (!ParseDottedIpv4(dottedAddress, &address)) return false;
  CloseSocketsLocked();
  link_++;
  tcp_ = net.OpenTcp();
  if (tcp_ == kNoSocket) return false;
  udp_ = net.OpenUdp();
  // The watch is set before Connect, so the connect event has somewhere to go however quickly it
  // comes.
  if (!net.SetNoDelay(tcp_) || !net.SetNonBlocking(tcp_) || udp_ == kNoSocket ||
      !net.SetNonBlocking(udp_) || !Watch(tcp_, kLinkWatchConnect)) {
    CloseSocketsLocked();
    return false;
  }
  // On the joiner own_ holds the host's address and port: the target of Connect, the greeting and
  // SendText, and the one sender AcceptSenderLocked takes.
  own_.ipv4 = address;
  own_.port = port;
  const int result = net.Connect(tcp_, own_);
  if (result == 0 || result == kIoWouldBlock) return true;
  CloseSocketsLocked();
  return false;
}

void NetSocket::OnSocketMessage(uintptr_t socket, intptr_t lParam) {
  // The sockets layer's event bits and its packing of event and error.
  constexpr int kRead = 1, kAccept = 8, kConnect = 16, kClose = 32;
  // For example, 0x274D0010 splits into event 16, a connect, and error 10061, a refused
  // connection. An unknown event is dropped unless it carries an error.
  const int bits = int(uintptr_t(lParam) & 0xFFFF);
  const int error = int((uintptr_t(lParam) >> 16) & 0xFFFF);
  int event = 0;
  if (bits == kAccept) event = kLinkWatchAccept;
  if (bits == kConnect) event = kLinkWatchConnect;
  if (bits == kRead) event = kLinkWatchRead;
  if (bits == kClose) event = kLinkWatchClose;
  if (error == 0 && event == 0) return;
  OnSocketEvent(SocketHandle(socket), event, error);
}

uint16_t NetSocket::ListenPort() const {
  std::lock_guard<std::mutex> hold(lock_);
  return listen_ == kNoSocket ? 0 : Sockets().LocalPort(listen_);
}

void NetSocket::OnSocketEvent(SocketHandle s, int event, int error) {
  SocketLayer& net = Sockets();
  // Only this thread opens a link, so the one checked here stays the open
  // one while the lock is let go to close it.
  std::unique_lock<std::mutex> hold(lock_);
  // An event queued before its socket was closed can arrive after it, with a
  // new link up: it tells of a link that has ended and must not end this one.
  if (s == kNoSocket || (s != listen_ && s != tcp_ && s != udp_)) return;
  if (error != 0) {
    hold.unlock();
    Close();
    Post(kLinkClosed);
    return;
  }
  switch (event) {
    case kLinkWatchAccept: {
      if (listen_ == kNoSocket || s != listen_) return;
      const SocketHandle joiner = net.Accept(listen_);
      if (joiner == kNoSocket) {
        hold.unlock();
        Post(kLinkFailed);
        return;
      }
      tcp_ = joiner;
      // One joiner only.
      net.Shutdown(listen_);
      net.Close(listen_);
      listen_ = kNoSocket;
      peer_ = NetAddress();
      peerDatagramKnown_ = false;
      if (!net.PeerAddress(tcp_, &peer_) || !net.SetNoDelay(tcp_) || !net.SetNonBlocking(tcp_) ||
          !Watch(udp_, kLinkWatchRead) || !Watch(tcp_, kLinkWatchClose)) {
        hold.unlock();
        Close();
        Post(kLinkFailed);
        return;
      }
      // SendByte, ExchangeInput and SendText refuse the link until this is set, so it comes after
      // the last step that can fail.
      connected_ = true;
      hold.unlock();
      Post(kLinkAccepted);
      return;
    }
    case kLinkWatchConnect: {
      if (tcp_ == kNoSocket || s != tcp_) return;
      // The empty greeting tells the host where this side's chat comes from.
      const uint8_t greeting = 0;
      net.SendTo(udp_, &greeting, 1, own_);
      if (!Watch(udp_, kLinkWatchRead) || !Watch(tcp_, kLinkWatchClose)) {
        hold.unlock();
        Close();
        Post(kLinkFailed);
        return;
      }
      connected_ = true;
      hold.unlock();
      Post(kLinkConnected);
      return;
    }
    case kLinkWatchRead:
      if (udp_ == kNoSocket || s != udp_) return;
      hold.unlock();
      OnDatagram();
      return;
    case kLinkWatchClose: {
      if (tcp_ == kNoSocket || s != tcp_) return;
      const bool connected = connected_;
      hold.unlock();
      if (connected) Post(kLinkClosed);
      Close();
      return;
    }
    default:
      return;
  }
}

bool NetSocket::AcceptSenderLocked(const NetAddress& from) {
  // Chat never moves the link: only the other side's address counts. The
  // host learns the joiner's chat port from its first datagram, which must
  // come from the joiner's own address.
  if (!host_) return SameAddress(from, own_);
  if (!connected_) return false;
  if (peerDatagramKnown_) return SameAddress(from, peer_);
  if (from.ipv4 != peer_.ipv4) return false;
  // Until now peer_ held the joiner's TCP port; from here on it holds the UDP port that the host's
  // chat goes to.
  peer_ = from;
  peerDatagramKnown_ = true;
  return true;
}

void NetSocket::OnDatagram() {
  // One byte more than the longest datagram, for its terminator.
  uint8_t buffer[kLinkDatagramMax + 1];
  int n = 0;
  {
    // The game's end may have closed the socket since the event came.
    std::lock_guard<std::mutex> hold(lock_);
    if (udp_ == kNoSocket) return;
    NetAddress from;
    n = Sockets().RecvFrom(udp_, buffer, kLinkDatagramMax, &from);
    if (n <= 0 || !AcceptSenderLocked(from)) return;
  }
  // n is at most 256, the last index of the 257-byte buffer. The text ends at the first zero byte,
  // so a sent "hi" of 3 bytes counts as 2 and the greeting as 0.
  buffer[n] = 0;
  const size_t length = std::strlen(reinterpret_cast<const char*>(buffer));
  const std::string text = SanitizeText(buffer, length, kLinkDatagramMax);
  session_.QueueFrameChat(text);
  // The peer's line ends with CR LF, which the cleaning took: the chat log
  // gets its line end back (the empty greeting shows nothing).
  if (chatWindow_ && events_) events_->ShowChat(chatWindow_, text.empty() ? text : text + "\r\n");
}

void NetSocket::SendText(const std::string& text) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!started_ || !connected_ || udp_ == kNoSocket) return;
  const NetAddress& to = host_ ? peer_ : own_;
  // At most 255 characters plus the terminator, which makes exactly the 256 bytes OnDatagram
  // reads.
  const std::string line = text.substr(0, kLinkDatagramMax - 1);
  Sockets().SendTo(udp_, reinterpret_cast<const uint8_t*>(line.c_str()), uint32_t(line.size() + 1),
                   to);
}

bool NetSocket::WaitEnded(uint32_t start) const {
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ms.
  return StopRaised(&stopRequest) || uint32_t(NetTick() - start) > kLinkWaitMs;
}

// The socket may take part of a block: if it takes 5 of 8 bytes, the next try sends the 3 left.
// The time limit runs from the start of the whole call and is looked at only when the socket takes
// nothing.
bool NetSocket::SendBlock(const uint8_t* bytes, uint32_t length, uint32_t link) {
  SocketLayer& net = Sockets();
  const uint32_t start = NetTick();
  uint32_t sent = 0;
  while (sent < length) {
    int n;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (link != link_ || tcp_ == kNoSocket) return false;
      n = net.Send(tcp_, bytes + sent, length - sent);
    }
    if (n > 0) {
      sent += uint32_t(n);
      continue;
    }
    if (n != kIoWouldBlock || WaitEnded(start)) {
      CloseLink(link);
      return false;
    }
    NetClock().SleepMs(1);
  }
  return true;
}

// Returns 0 when the link is unusable, closed by the peer or in error, and 1 otherwise, even when
// nothing arrived. It does not close the link itself; WaitForPeerBytes does.
int NetSocket::Receive() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!UsableLocked()) return 0;
  // Never more than the ring has room for: unread blocks stay intact and the
  // rest waits in the socket.
  const uint32_t room = uint32_t(kRingBytes - peerCount_);
  // A full ring is no failure; asking the socket for 0 bytes could give 0 and look like a closed
  // connection.
  if (room == 0) return 1;
  uint8_t chunk[kReceiveChunk];
  const int n = Sockets().Recv(tcp_, chunk, room < kReceiveChunk ? room : kReceiveChunk);
  if (n == kIoWouldBlock) return 1;
  if (n <= 0) return 0;
  for (int i = 0; i < n; i++) peerRing_[peerWrite_++] = chunk[i];
  peerCount_ += n;
  return 1;
}

bool NetSocket::WaitForPeerBytes(int bytes, uint32_t link) {
  const uint32_t start = NetTick();
  while (peerCount_ < bytes) {
    if (Receive() == 0 || WaitEnded(start)) {
      CloseLink(link);
      return false;
    }
    if (peerCount_ >= bytes) break;
    NetClock().SleepMs(1);
  }
  return true;
}

// Both sides send latency + 1 empty blocks ahead and wait for as many. With latency 2 that is
// three blocks, so play starts with readIndex_ at 0, localWrite_ at 24 and at least 24 peer bytes
// buffered.
int NetSocket::Synchronize() {
  uint32_t link;
  {
    std::lock_guard<std::mutex> hold(lock_);
    gameLink_ = link = link_;
  }
  readIndex_ = 0;
  localWrite_ = 0;
  peerWrite_ = 0;
  peerCount_ = 0;
  const uint8_t zero[kBlockBytes] = {};
  for (int i = 0; i <= latency_; i++) {
    if (!SendBlock(zero, kBlockBytes, link)) return -1;
    std::memcpy(localRing_ + localWrite_, zero, kBlockBytes);
    localWrite_ = uint8_t(localWrite_ + kBlockBytes);
  }
  return WaitForPeerBytes((latency_ + 1) * kBlockBytes, link) ? 0 : -1;
}

// Sends this frame's block, but returns the pair from latency + 1 calls earlier in the same two
// buffers. With latency 2 the first three calls give the empty blocks, and the block passed to the
// first call comes back on the fourth, together with the peer's from its own first call.
int NetSocket::ExchangeInput(uint8_t localBlock[8], uint8_t peerBlock[8]) {
  uint32_t link;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!UsableLocked()) return -1;
    link = link_;
  }
  if (!SendBlock(localBlock, kBlockBytes, link)) return -1;
  std::memcpy(localRing_ + localWrite_, localBlock, kBlockBytes);
  localWrite_ = uint8_t(localWrite_ + kBlockBytes);
  if (!WaitForPeerBytes(kBlockBytes, link)) return -1;
  // This overwrites the caller's block, so it has to be sent and stored first. One index serves
  // both rings because both started at 0 and each gets one block per frame.
  std::memcpy(localBlock, localRing_ + readIndex_, kBlockBytes);
  std::memcpy(peerBlock, peerRing_ + readIndex_, kBlockBytes);
  readIndex_ = uint8_t(readIndex_ + kBlockBytes);
  peerCount_ -= kBlockBytes;
  return 0;
}

int NetSocket::GetSyncState() const {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!UsableLocked()) return 0;
  }
  // Negative means a whole peer block is not there yet, positive that more than latency + 2 blocks
  // are waiting: with latency 2, more than 32 bytes. An unusable link also gives 0.
  if (peerCount_ < kBlockBytes) return -1;
  if (peerCount_ > (latency_ + 2) * kBlockBytes) return 1;
  return 0;
}

int NetSocket::GetBufferedBytes() const {
  std::lock_guard<std::mutex> hold(lock_);
  return UsableLocked() ? peerCount_ : 0;
}

int NetSocket::SendByte(uint8_t byte) {
  uint32_t link;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!UsableLocked()) return -1;
    link = link_;
  }
  return SendBlock(&byte, 1, link) ? 0 : -1;
}

// Reads straight from the socket, past the ring, so it belongs before Synchronize: bytes that
// Receive has already taken would be missed. A timeout or a stop request returns -1 with the link
// left open; RunDirectLinkHandshake then closes it.
int NetSocket::ReceiveByte(uint8_t* byte, uint32_t timeoutMs) {
  SocketLayer& net = Sockets();
  const uint32_t start = NetTick();
  uint32_t link;
  {
    std::lock_guard<std::mutex> hold(lock_);
    link = link_;
  }
  for (;;) {
    int ready, n = 0;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (!UsableLocked() || link != link_) return -1;
      ready = net.Peek(tcp_);
      if (ready == 1) n = net.Recv(tcp_, byte, 1);
    }
    if (ready == 1) {
      if (n == 1) return 1;
      CloseLink(link);
      return -1;
    }
    // A closed connection can never give the byte.
    if (ready != kIoWouldBlock) {
      CloseLink(link);
      return -1;
    }
    if (StopRaised(&stopRequest) || uint32_t(NetTick() - start) > timeoutMs) return -1;
    NetClock().SleepMs(1);
  }
}

int RunDirectLinkHandshake(NetSocket& link, const DirectLinkHello& hello) {
  int result = 0;
  uint8_t received = 0;
  // One byte each way; the other side's byte answers before the next is sent.
  auto exchange = [&](uint8_t own) {
    return link.SendByte(own) == 0 && link.ReceiveByte(&received, kLinkWaitMs) > 0;
  };
  // Both sides send before they read, so at the first differing byte each sees the mismatch and
  // both stop with the same number.
  for (char c : hello.version) {
    if (!exchange(uint8_t(c))) {
      result = 49;
    } else if (received != uint8_t(c)) {
      result = 50;
    }
    if (result) break;
  }
  for (int i = 0; i < 4 && !result; i++) {
    const uint8_t own = uint8_t(hello.gameKey >> (8 * i));
    if (!exchange(own)) {
      result = 49;
    } else if (received != own) {
      result = 51;
    }
  }
  int latency = hello.latency;
  if (!result) {
    const bool host = link.IsHost();
    // Only the host's byte counts; the joiner sends 0 to keep the exchange one for one. Both check
    // the value afterwards: a host latency of -1 reaches the joiner as 255, and both refuse it.
    if (!exchange(host ? uint8_t(latency) : 0)) {
      result = 49;
    } else if (!host) {
      latency = received;
    }
    // A latency the rings cannot hold ends the handshake.
    if (!result && (latency < 0 || latency > kLinkLatencyMax)) result = 49;
  }
  // One last round trip before the latency is set: a side that refused it has closed the link, so
  // the other fails here instead of starting a game.
  if (!result && !exchange(0)) result = 49;
  if (result) {
    link.Close();
    return result;
  }
  link.SetLatency(latency);
  return 0;
}
