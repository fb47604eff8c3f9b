// The host side of a game: the listening port, the lobby that admits
// players and spectators and keeps them told of the delays, the start that
// agrees the delays and sends every joiner its game, and the late joiners
// of a running game.
#include <algorithm>
#include <cstring>
#include <utility>

#include "core/nes.h"
#include "netplay/directory_client.h"
#include "netplay/game_io.h"
#include "netplay/netplay_session.h"
#include "netplay/state_image.h"
#include "netplay/transport.h"

namespace {

constexpr char kUdpListenFailedText[] = "Could not listen on the UDP game port.";
constexpr char kTcpListenFailedText[] = "Could not listen on the TCP game port.";
constexpr char kDirectoryNeedsTlsText[] =
    "Check TLS directory to list a game that uses encryption.";
constexpr char kDirectoryConnectText[] =
    "Could not connect to the directory. For TLS, check the port and server certificate.";
constexpr char kDirectoryUdpPortText[] =
    "The directory could not verify your UDP game port. Check UDP port forwarding.";
constexpr char kDirectoryTcpPortText[] =
    "The directory could not verify your TCP game port. Check TCP port forwarding.";
constexpr char kDirectoryListText[] =
    "Could not list the game. Check the directory address and version or clear List my game.";
constexpr char kDirectoryLostText[] = "The waiting-game directory connection was lost.";

constexpr int kListenBacklog = 3;
constexpr uint32_t kAcceptWaitMs = 150;
constexpr uint32_t kPingRoundMs = 3000;
constexpr uint32_t kDelayRoundMs = 300;

// Closes a socket the routine still owns when it returns.
struct OwnedSocket {
  SocketHandle s = kNoSocket;
  ~OwnedSocket() { Reset(); }
  void Reset() {
    if (s != kNoSocket) Sockets().Close(s);
    s = kNoSocket;
  }
  SocketHandle Release() { return std::exchange(s, kNoSocket); }
};

// Returns false whether or not the refusal went out, so that CheckHello can send it and reject the
// joiner in one statement.
bool Refuse(const PeerLink& link, JoinRefusal code, const StopRequest* stop) {
  SendFramedMessage(link, GameMessageType::Result, BuildRefusal(code), kRefusalSendMs, stop);
  return false;
}

// A refusal on the emulation thread: one send call that never waits. The
// link has carried at most a ROM-hash query, so its six bytes fit.
void RefuseAtOnce(const PeerLink& link, JoinRefusal code) {
  OutgoingMessage message;
  BuildMessage(link, GameMessageType::Result, BuildRefusal(code), &message);
  uint32_t offset = 0;
  SendStep(link.mainSocket, message.main, &offset);
}

}  // namespace

// Frames of delay that cover a round trip: the trip in frames, rounded up, plus one. At 60 frames
// a second 100 ms give (6000 + 999) / 1000 + 1 = 7 frames, at 50 frames (5000 + 999) / 1000 + 1 =
// 6. A ping of 0 or 1, or a negative one, gives 0, and the result stops at kMaxDelay.
int AutomaticDelay(int64_t roundTripMs, bool pal) {
  if (roundTripMs <= 1) return 0;
  const int64_t rate = pal ? 50 : 60;
  const int64_t frames = (rate * roundTripMs + 999) / 1000 + 1;
  return int(std::min<int64_t>(frames, kMaxDelay));
}

bool NetplaySession::AcceptConnection(SocketHandle listener, PeerLink& out, bool levelCheck) {
  if (!WaitSocketReady(listener, false, NetTick(), kAcceptWaitMs, &stopRequest)) return false;
  OwnedSocket s{Sockets().Accept(listener)};
  if (s.s == kNoSocket) return false;
  // No secure transport exists: a host set to encrypt takes nobody in, in
  // the lobby as well as later.
  if (settings.encryptionLevel != 0 || !SetNonBlockingNoDelay(s.s)) return false;
  out.ReplaceSocket(s.Release());
  return true;
}

// Reads a joiner's HELLO and fills entry, or refuses with a reason; a message that does not arrive
// or parse gets no answer. The order of the checks decides which reason is sent when several
// apply. late means a running game, where the joiner must have set LateJoin.
bool NetplaySession::CheckHello(PeerLink& link, bool late, bool slotsFull, PeerEntry& entry) {
  NetBytes payload;
  HelloMessage hello;
  if (!ReceiveMessage(link, GameMessageType::Hello, &payload, kHelloMax, kHelloReceiveMs,
                      &stopRequest) ||
      !ParseHello(payload, &hello))
    return false;
  const uint8_t flags = hello.flags;
  const bool lateJoin = (flags & HelloFlags::LateJoin) != 0;
  const bool acceptsState = (flags & HelloFlags::AcceptsState) != 0;
  entry.wantsState = acceptsState;
  // A joiner that only wanted to play becomes a spectator when the seats are taken, if it can join
  // late and spectators are allowed; otherwise it ends at GameFull below.
  entry.spectator = (flags & HelloFlags::Spectator) != 0 ||
                    (slotsFull && lateJoin && settings.allowSpectators);

  if (!hello.magicOk || (late && !lateJoin))
    return Refuse(link, JoinRefusal::Incompatible, &stopRequest);
  if (settings.backBuffer && !(flags & HelloFlags::BackBuffer))
    return Refuse(link, JoinRefusal::NeedsBackBuffer, &stopRequest);
  if (entry.spectator && (!lateJoin || !settings.allowSpectators))
    return Refuse(link, JoinRefusal::NoSpectators, &stopRequest);
  if (slotsFull && !entry.spectator) return Refuse(link, JoinRefusal::GameFull, &stopRequest);
  // A state has to be taken when the game is already running, when the host starts from a state
  // image, or when a spectator joins a game that allows state transfer.
  const bool stateDue = late || !settings.stateImage.empty() ||
                        (entry.spectator && settings.allowStateTransfer);
  if (stateDue && !acceptsState) return Refuse(link, JoinRefusal::StateRequired, &stopRequest);

  entry.romDiffers = std::memcmp(hello.romSha256, settings.romSha256.data(), kDigestSize) != 0;
  // A different digest need not mean a transfer: the joiner may have the host's ROM in another
  // file. If it says so, romDiffers goes back to false and SendWelcome sends an empty ROM message.
  if (entry.romDiffers && (flags & HelloFlags::HashQuery)) {
    const NetBytes query(settings.romSha256.begin(), settings.romSha256.end());
    NetBytes reply;
    bool hasRom = false;
    if (!SendFramedMessage(link, GameMessageType::RomHashQuery, query, kHashQueryMs,
                           &stopRequest) ||
        !ReceiveMessage(link, GameMessageType::RomHashReply, &reply, 1, kHashQueryMs,
                        &stopRequest) ||
        !ParseRomHashReply(reply, &hasRom))
      return false;
    entry.romDiffers = !hasRom;
  }
  if (entry.romDiffers && (!settings.allowRomTransfer || !(flags & HelloFlags::AcceptsRom)))
    return Refuse(link, JoinRefusal::RomMismatch, &stopRequest);
  entry.nickname = hello.nickname;
  return true;
}

// Finds one encryption level that the open links can share. -1 stands for no wish; the first wish
// becomes the candidate and a different one makes the call fail. The host's setting is a wish only
// when forced, and otherwise the fallback when nobody has one. A plaintext link passes only if the
// result is 0.
bool NetplaySession::AgreeLevel(const PeerLink& link, int* level) {
  int candidate = settings.forceEncryption ? settings.encryptionLevel : -1;
  bool agreed = true;
  bool plaintext = false;
  auto contribute = [&](const PeerLink& l) {
    if (l.requestedLevel == -1) return;
    if (candidate == -1) candidate = l.requestedLevel;
    else if (candidate != l.requestedLevel) agreed = false;
  };
  auto connected = [&](const PeerLink& l) {
    if (!l.IsOpen()) return;
    contribute(l);
    if (!l.secure) plaintext = true;
  };
  contribute(link);
  for (const PeerLink& l : links) connected(l);
  for (const PeerEntry& spectator : spectators) connected(spectator.link);
  if (!agreed) return false;
  *level = candidate == -1 ? settings.encryptionLevel : candidate;
  return !plaintext || *level == 0;
}

// Tells player index the pings of all four places and waits for the delay that player asks for.
// Join answers it in its lobby loop, so this works only before the WELCOME is sent.
bool NetplaySession::ExchangeDelayInfo(int index, bool perPlayer, bool starting, int* delay) {
  if (index < 1 || index > 3) return false;
  DelayInfoMessage info;
  info.perPlayer = perPlayer;
  info.starting = starting;
  info.index = uint8_t(index);
  for (int k = 0; k < 4; k++) {
    const int ping = pings[k].load();
    info.pings[k] = ping < 0 ? kUnknownPing : uint32_t(ping);
  }
  const PeerLink& link = links[index - 1];
  NetBytes reply;
  return SendFramedMessage(link, GameMessageType::DelayInfo, BuildDelayInfo(info), kDelayInfoMs,
                           &stopRequest) &&
         ReceiveMessage(link, GameMessageType::DelayInfo, &reply, 1, kDelayInfoMs,
                        &stopRequest) &&
         ParseDelayReply(reply, delay);
}

// A plaintext link needs no message and passes only at level 0; a secure one is told its level and
// passes only at level 2.
bool NetplaySession::SendChannel(SocketHandle, const PeerLink& link, int level) {
  if (!link.secure) return level == 0;
  if (level != 2) return false;
  return SendFramedMessage(link, GameMessageType::Channel, NetBytes{2}, kChannelSendMs,
                           &stopRequest);
}

NetBytes NetplaySession::WelcomePayload(int index, bool running) const {
  WelcomeMessage welcome;
  welcome.index = uint8_t(index);
  welcome.players = uint8_t(settings.players);
  welcome.flags = uint8_t((settings.backBuffer ? kWelcomeBackBuffer : 0) |
                          (settings.allowStateTransfer ? kWelcomeStateTransfer : 0));
  std::memcpy(welcome.romSha256, settings.romSha256.data(), kDigestSize);
  std::memcpy(welcome.optionBytes, settings.optionBytes.data(), 5);
  std::memcpy(welcome.playerDelays, settings.playerDelays.data(), 4);
  for (int i = 0; i < settings.players && i < 4; i++) welcome.names[i] = names[i];
  welcome.frameNumber = uint32_t(frameNumber);
  return BuildWelcome(welcome, running);
}

// Sends four messages in the order in which Join reads them. ROM, battery and state go out even
// when empty, because the joiner waits for each. A failed send stops the rest.
bool NetplaySession::SendWelcome(const PeerLink& link, int index, bool late, bool romDiffers,
                                 const NetBytes& battery, const NetBytes& state) {
  const bool running = late || index == kSpectatorIndex;
  static const NetBytes kNone;
  return SendFramedMessage(link, running ? GameMessageType::WelcomeRunning : GameMessageType::Result,
                           WelcomePayload(index, running), kWelcomeSendMs, &stopRequest) &&
         SendFramedMessage(link, GameMessageType::Rom, romDiffers ? settings.romImage : kNone,
                           kRomSendMs, &stopRequest) &&
         SendFramedMessage(link, GameMessageType::Battery, battery, kBatterySendMs,
                           &stopRequest) &&
         SendFramedMessage(link, GameMessageType::State, state, kStateSendMs, &stopRequest);
}

// Frees a player's seat in a game that goes on; false leaves everything as it was. The closed link
// is what lets TakePendingJoiner give the seat away again. Player index has links[index - 1],
// since the host at index 0 has no link.
bool NetplaySession::DropPlayer(int index) {
  if (!settings.allowLateJoin || StopRaised(&stopRequest) || index < 1 || index > 3) return false;
  links[index - 1].Close();
  receiveStates[index].Reset();
  staleInputs[size_t(index)] = 0;
  names[index].clear();
  UpdatePeerTable(nullptr);
  return true;
}

// Asks the lobby loop in Host to start. The settings are changed before the flag is raised, so
// that Host finds them complete when it sees it. A second request is turned away, as another swap
// would bring the old battery image back.
void NetplaySession::RequestStart(NetplaySettings* record) {
  if (playerCount.load() < 2 && spectatorCount.load() == 0) return;
  if (startFlag.load() != 0) return;
  if (record) {
    settings.optionBytes = record->optionBytes;
    std::swap(record->batteryImage, settings.batteryImage);
  }
  startFlag.exchange(1);
}

// Listens, lists the game if a directory is set, runs the lobby until a start is asked for, then
// agrees level and delays and sends each party its game. False can also mean a stop, so errorText
// is set only for failures with a text of their own. The listening and directory sockets close
// themselves on return unless handed on.
bool NetplaySession::Host() {
  struct Waiting {
    bool romDiffers = false;
    bool wantsState = false;
  };
  std::array<Waiting, 4> waiting{};
  OwnedSocket listener;
  OwnedSocket directory;
  gamePort.exchange(0);

  if (settings.udp) {
    listener.s = ListenUdpTunnel();
    if (listener.s == kNoSocket) {
      errorText = kUdpListenFailedText;
      return false;
    }
  } else {
    listener.s = Sockets().OpenTcp();
    if (listener.s == kNoSocket || !SetNonBlockingNoDelay(listener.s)) return false;
    if (!Sockets().BindListen(listener.s, 0, settings.port, kListenBacklog)) {
      errorText = kTcpListenFailedText;
      return false;
    }
  }
  gamePort.exchange(settings.udp ? UdpGamePort() : Sockets().LocalPort(listener.s));

  if (!settings.directoryAddress.empty()) {
    if (settings.encryptionLevel != 0 && !settings.directoryTls) {
      errorText = kDirectoryNeedsTlsText;
      return false;
    }
    if (!ConnectDirectory(&directory.s, settings.directoryAddress, settings.directoryTls,
                          &stopRequest)) {
      errorText = kDirectoryConnectText;
      return false;
    }
    const std::string reply = RegisterOnDirectory(directory.s, listener.s);
    if (reply == "ERR_PORT") {
      errorText = settings.udp ? kDirectoryUdpPortText : kDirectoryTcpPortText;
      return false;
    }
    if (reply != "OK") {
      errorText = kDirectoryListText;
      return false;
    }
  }

  ownIndex.exchange(0);
  names[0] = SanitizeText(settings.nickname, kNicknameMax);
  int count = 1;
  uint32_t pingClock = NetTick();
  uint32_t delayClock = pingClock - kDelayRoundMs;
  DirectoryKeepAlive keepAlive;
  keepAlive.Start(count);

  // A failing player is only shut down here; the departure scan of the next pass then finds the
  // socket no longer waiting and removes the player, so the arrays are closed up in one place.
  auto shutDown = [](const PeerLink& link) { Sockets().Shutdown(link.mainSocket); };

  for (;;) {
    if (StopRaised(&stopRequest)) return false;

    // Departures: a waiting party sends nothing unasked, so anything but
    // "would block" (data, a close, an error) ends it.
    bool changed = false;
    // No step forward after a removal: the next player has moved into index i and must be checked
    // too.
    for (int i = 1; i < count;) {
      if (Sockets().Peek(links[i - 1].mainSocket) == kIoWouldBlock) {
        i++;
        continue;
      }
      links[i - 1].Close();
      // Players behind the gap move down together with link, name, ping and waiting entry. With
      // count 4 and player 1 gone, 2 becomes 1, 3 becomes 2, and place 3 is cleared.
      for (int j = i; j < count - 1; j++) {
        links[j - 1] = links[j].Release();
        names[j] = std::move(names[j + 1]);
        pings[j].exchange(pings[j + 1].load());
        waiting[j] = waiting[j + 1];
      }
      count--;
      names[count].clear();
      waiting[count] = Waiting();
      playerCount.exchange(count);
      pings[count].exchange(-1);
      startFlag.exchange(0);
      changed = true;
    }
    const size_t spectatorsBefore = spectators.size();
    for (size_t k = 0; k < spectators.size();) {
      if (Sockets().Peek(spectators[k].link.mainSocket) == kIoWouldBlock) {
        k++;
        continue;
      }
      spectators[k].link.Close();
      spectators.erase(spectators.begin() + long(k));
    }
    if (spectators.size() != spectatorsBefore) {
      spectatorCount.exchange(int(spectators.size()));
      if (count < 2 && spectators.empty()) startFlag.exchange(0);
      changed = true;
    }
    if (changed) UpdatePeerTable(nullptr);

    if (directory.s != kNoSocket && !keepAlive.Report(&directory.s, count)) {
      errorText = kDirectoryLostText;
      return false;
    }

    if ((playerCount.load() >= 2 || !spectators.empty()) && startFlag.load() != 0) break;

    if (count > 1) {
      if (DeadlinePassed(pingClock, kPingRoundMs)) {
        pingClock = NetTick();
        for (int i = 1; i < count; i++) {
          const int ping = MeasurePing(links[i - 1], &stopRequest, 1);
          pings[i].exchange(ping);
          if (ping < 0) shutDown(links[i - 1]);
        }
      }
      if (DeadlinePassed(delayClock, kDelayRoundMs)) {
        delayClock = NetTick();
        const bool per = count > 2 && perPlayerDelayWord.load() != 0;
        for (int i = 1; i < count; i++) {
          int delay = 0;
          if (!ExchangeDelayInfo(i, per, false, &delay)) shutDown(links[i - 1]);
        }
      }
    }

    if (startFlag.load() != 0) {
      // Asked while the last other party was leaving: the host is alone.
      // Asked while the pings above ran: the next pass starts.
      if (count < 2 && spectators.empty()) startFlag.exchange(0);
      continue;
    }
    PeerLink fresh;
    if (!AcceptConnection(listener.s, fresh, false)) continue;
    PeerEntry entry;
    if (!CheckHello(fresh, false, count >= settings.maxPlayers, entry)) {
      fresh.Close();
      continue;
    }
    if (entry.spectator) {
      if (spectators.size() < kSpectatorsMax) {
        if (SendFramedMessage(fresh, GameMessageType::SpectatorWait, NetBytes(),
                              kSpectatorWaitSendMs, &stopRequest)) {
          entry.link = fresh.Release();
          spectators.push_back(std::move(entry));
          spectatorCount.exchange(int(spectators.size()));
          UpdatePeerTable(nullptr);
        }
      } else {
        Refuse(fresh, JoinRefusal::GameFull, &stopRequest);
      }
    } else {
      const int ping = MeasurePing(fresh, &stopRequest, 3);
      // The start may have been asked for while the ping ran, and the arrays hold four places; in
      // either case the newcomer is closed below without a refusal message.
      if (ping >= 0 && startFlag.load() == 0 && count < 4) {
        const int i = count;
        links[i - 1] = fresh.Release();
        waiting[i] = Waiting{entry.romDiffers, entry.wantsState};
        names[i] = entry.nickname;
        pings[i].exchange(ping);
        count++;
        playerCount.exchange(count);
        UpdatePeerTable(nullptr);
        delayClock = NetTick() - kDelayRoundMs;  // the new player hears the delays at once
      }
    }
    fresh.Close();
  }

  // The start.
  directory.Reset();
  if (StopRaised(&stopRequest)) return false;
  int level = 0;
  if (!AgreeLevel(PeerLink(), &level)) return false;
  settings.encryptionLevel = level;
  levelAgreed = 1;

  // With late joining the empty seats count as players from the start, so that they can be filled
  // later: maxPlayers 4 with two present gives 4, without late joining 2.
  settings.players = settings.allowLateJoin ? settings.maxPlayers : count;
  for (int i = 1; i < count; i++)
    settings.allowStateTransfer = settings.allowStateTransfer && waiting[i].wantsState;

  int maxPing = 0;
  for (int i = 0; i < settings.players && i < 4; i++) maxPing = std::max(maxPing, pings[i].load());
  const bool per = count >= 3 && perPlayerDelayWord.load() != 0;
  const bool pal = settings.optionBytes[3] != 0;
  // A chosen delay below 0 means automatic: 0 with the back buffer, otherwise worked out from the
  // ping. At 60 frames a second, pings of 30 and 80 ms give both players 6 frames from the larger
  // one, or 3 and 6 when delays are per player.
  for (int i = 0; i < settings.players && i < 4; i++) {
    int t = ownDelay.load();
    if (i > 0 && i < count) {
      int reply = 0;
      // Asked of each player even when the answer is not used, since the message also carries
      // starting to the joiner.
      if (!ExchangeDelayInfo(i, per, true, &reply)) return false;
      if (per) t = reply;
    }
    int delay = t;
    if (t < 0) delay = settings.backBuffer ? 0 : AutomaticDelay(per ? pings[i].load() : maxPing, pal);
    settings.playerDelays[i] = uint8_t(delay);
    startFrame[i] = delay;
  }

  // A player that cannot be given the game ends the start, as the seats and delays are already
  // settled; a spectator in the next loop is simply dropped.
  for (int i = 1; i < count; i++) {
    if (!SendChannel(listener.s, links[i - 1], level) ||
        !SendWelcome(links[i - 1], i, false, waiting[i].romDiffers, settings.batteryImage,
                     settings.stateImage))
      return false;
  }
  for (size_t k = 0; k < spectators.size();) {
    PeerEntry& spectator = spectators[k];
    if (SendChannel(listener.s, spectator.link, level) &&
        SendWelcome(spectator.link, kSpectatorIndex, false, spectator.romDiffers,
                    settings.batteryImage, settings.stateImage)) {
      k++;
      continue;
    }
    spectator.link.Close();
    spectators.erase(spectators.begin() + long(k));
  }
  spectatorCount.exchange(int(spectators.size()));
  UpdatePeerTable(nullptr);
  // Handed on to AcceptThread; without late joining the owner closes the listener on return.
  if (settings.allowLateJoin) listeningSocket = listener.Release();
  return true;
}

// Runs the slow handshake with late joiners apart from the emulation thread and leaves each
// accepted one for TakePendingJoiner. slotsFull is passed as false because the free seats are
// looked up only there, when the joiner is taken in.
void NetplaySession::AcceptThread() {
  while (!StopRaised(&stopRequest)) {
    PeerLink link;
    if (!AcceptConnection(listeningSocket, link, true)) continue;
    PeerEntry entry;
    if (!CheckHello(link, true, false, entry) ||
        !SendChannel(listeningSocket, link, settings.encryptionLevel)) {
      link.Close();
      continue;
    }
    entry.link = link.Release();
    if (!PlacePendingJoiner(entry)) {
      Refuse(entry.link, JoinRefusal::NoRoom, &stopRequest);
      entry.link.Close();
    }
  }
}

// Gives a waiting joiner a seat or a spectator place without waiting on its socket. stateImage may
// be empty, and then the state is captured from the machine.
void NetplaySession::TakePendingJoiner(NES* machine, const NetBytes& stateImage) {
  PeerEntry entry;
  if (!TakePendingEntry(entry)) return;
  int index = 0;
  for (int i = 1; i < settings.players && i < 4; i++) {
    // A seat is free only if it has neither a link nor a joiner still taking its hand-over.
    if (!links[i - 1].IsOpen() && !joiners[i - 1].link.IsOpen()) {
      index = i;
      break;
    }
  }
  // Index 0 is the host's and so stands for no free seat; the joiner then watches if spectators
  // are allowed.
  const bool spectator = entry.spectator || (index == 0 && settings.allowSpectators);
  if (spectator ? spectators.size() >= kSpectatorsMax : index == 0) {
    RefuseAtOnce(entry.link, JoinRefusal::NoRoom);
    entry.link.Close();
    return;
  }
  NetBytes captured;
  NetBytes battery;
  if (stateImage.empty() && (machine == nullptr || !CaptureStateImage(*machine, captured))) {
    entry.link.Close();
    return;
  }
  if (machine) CaptureBatteryImage(*machine, battery);
  if (!spectator) names[index] = entry.nickname;
  // The joiner takes its hand-over at its own pace: queued, and sent as far
  // as its socket takes it now and at each later frame.
  QueueHandOver(entry, spectator ? kSpectatorIndex : index, battery,
                stateImage.empty() ? captured : stateImage);
  if (!SendWaiting(entry)) {
    if (!spectator) names[index].clear();
    entry.link.Close();
    return;
  }
  if (spectator) {
    entry.spectator = true;
    spectators.push_back(std::move(entry));
    spectatorCount.exchange(int(spectators.size()));
  } else {
    // The player's start lies its delay ahead: at frame 1200 with a delay of 3 it is frame 1203.
    startFrame[index] = frameNumber + settings.playerDelays[index];
    staleInputs[size_t(index)] = 0;
    // Kept in joiners, not links, and the search above counts the seat as taken there too.
    joiners[size_t(index - 1)] = std::move(entry);
    CountPlayers();
  }
  UpdatePeerTable(nullptr);
}
