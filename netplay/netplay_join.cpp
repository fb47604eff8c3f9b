// The joiner side of a game: connect, say HELLO, answer the host's lobby
// for as long as it lasts, and take the game's parameters, ROM, battery RAM
// and state from the WELCOME; and the ROM file the main window then opens.
#include <cstring>

#include "core/nes.h"
#include "netplay/game_io.h"
#include "netplay/netplay_session.h"
#include "netplay/rom_identity.h"
#include "netplay/transport.h"

namespace {

constexpr char kResolveFailedText[] = "Could not resolve the game host.";
// The netplay dialog's own text for a port that cannot be one.
constexpr char kBadPortText[] = "Enter a port between 1024 and 65535.";
constexpr char kConnectFailedText[] = "Could not connect to the game host.";
constexpr char kLevelFailedText[] = "Could not establish the agreed game encryption level.";
constexpr char kDefaultNickname[] = "Player";

// The first catalogue entry with this digest whose file still has it.
std::string FindRom(const std::vector<RomListEntry>& catalogue, const uint8_t digest[kDigestSize]) {
  // The digest in the list is only a first match; the file itself is checked as well, as it may
  // have changed since the scan.
  for (const RomListEntry& entry : catalogue)
    if (std::memcmp(entry.sha256, digest, kDigestSize) == 0 && VerifyRomFile(entry.path, digest))
      return entry.path;
  return std::string();
}

// Why a host address did not resolve: a host followed by a port that is
// not a number from 1 to 65535 is the port's fault, not the host's.
const char* ResolveFailure(const std::string& address) {
  // A text without a colon, or with nothing before it, has no port to blame. With "name:70000" the
  // port is at fault, since 70000 is above 65535.
  const size_t colon = address.rfind(':');
  std::string host;
  uint16_t port = 0;
  if (colon != std::string::npos && colon > 0 && !SplitHostPort(address, 1, &host, &port))
    return kBadPortText;
  return kResolveFailedText;
}

}  // namespace

void NetplaySession::LoadRomCatalogue(std::vector<RomListEntry>& entries) {
  ScanRomFolders(entries, [this] { return StopRaised(&stopRequest); });
}

// Scans the ROMs, connects, answers the lobby until the WELCOME arrives, then takes its values
// into settings and reads the ROM, battery and state. On true, links[0] is the open link to the
// host; on false the link is closed, and errorText is set only for failures with a text of their
// own.
bool NetplaySession::Join() {
  std::vector<RomListEntry> catalogue;
  // Done before connecting, so that the host's ROM query can be answered without a scan while the
  // host waits.
  LoadRomCatalogue(catalogue);
  if (StopRaised(&stopRequest)) return false;

  NetAddress address;
  if (!ResolveHostPort(settings.hostAddress, settings.port, &address)) {
    errorText = ResolveFailure(settings.hostAddress);
    return false;
  }
  hostAddress = address.ipv4;
  hostPort = address.port;
  PeerLink link;
  link.mainSocket = ConnectToHost(address, settings.udp, ClientTunnels(), &stopRequest);
  if (!link.IsOpen()) {
    errorText = kConnectFailedText;
    return false;
  }
  struct CloseOnReturn {
    // Closes the link on each failing return; on success it has already been released to links[0].
    PeerLink& link;
    ~CloseOnReturn() { link.Close(); }
  } closer{link};

  // Every link is plaintext: a joiner set to encrypt goes on only for a
  // listed game without a fingerprint and without force.
  if (settings.encryptionLevel != 0 &&
      !(settings.listedWithoutFingerprint && !settings.forceEncryption))
    return false;
  UpdatePeerTable(&link);
  settings.encryptionLevel = 0;
  levelAgreed = 1;

  // LateJoin is offered whatever was asked for, so a host whose seats are full may take this
  // joiner as a spectator.
  uint8_t flags = HelloFlags::HashQuery | HelloFlags::LateJoin | HelloFlags::BackBuffer;
  if (settings.allowRomTransfer) flags |= HelloFlags::AcceptsRom;
  if (settings.allowStateTransfer) flags |= HelloFlags::AcceptsState;
  if (settings.joinAsSpectator) flags |= HelloFlags::Spectator;
  std::string nickname = SanitizeText(settings.nickname, kNicknameMax);
  if (nickname.empty()) nickname = kDefaultNickname;
  if (!SendFramedMessage(link, GameMessageType::Hello,
                         BuildHello(flags, settings.romSha256.data(), nickname), kHelloSendMs,
                         &stopRequest))
    return false;

  // Set by the one ROM query allowed; its digest is kept to check the WELCOME against.
  bool queried = false;
  uint8_t queriedDigest[kDigestSize] = {};
  NetBytes payload;
  GameMessageType type = GameMessageType::Any;
  // Sends nothing but answers, because the host takes unasked data from a waiting party as its
  // departure. Only a result code of 0 leads on to the WELCOME; the other ways out end the join.
  for (bool lobby = true; lobby;) {
    if (!ReceiveMessage(link, GameMessageType::Any, &payload, kLobbyMessageMax, kLobbyMessageMs,
                        &stopRequest, &type))
      return false;
    switch (type) {
    case GameMessageType::Ping:
      if (payload.size() != 1 ||
          !SendFramedMessage(link, GameMessageType::Ping, payload, kJoinerReplyMs, &stopRequest))
        return false;
      break;
    case GameMessageType::DelayInfo: {
      DelayInfoMessage info;
      if (!ParseDelayInfo(payload, &info)) return false;
      for (int k = 0; k < 4; k++) pings[k].exchange(int(info.pings[k]));
      perPlayerDelayWord.exchange(info.perPlayer ? 1 : 0);
      startFlag.exchange(info.starting ? 1 : 0);
      assignedIndex.exchange(info.index);
      if (!SendFramedMessage(link, GameMessageType::DelayInfo, BuildDelayReply(ownDelay.load()),
                             kJoinerReplyMs, &stopRequest))
        return false;
      break;
    }
    case GameMessageType::RomHashQuery: {
      if (queried || !ParseRomHashQuery(payload, queriedDigest)) return false;
      queried = true;
      // The host asks because the digests differ, so a chosen file is not
      // the game: only a catalogue file with the host's digest is used.
      settings.romPath = FindRom(catalogue, queriedDigest);
      // When the answer is 0, romPath is now empty even if a file was chosen, which is what lets a
      // ROM transfer through further down.
      const NetBytes reply{uint8_t(settings.romPath.empty() ? 0 : 1)};
      if (!SendFramedMessage(link, GameMessageType::RomHashReply, reply, kJoinerReplyMs,
                             &stopRequest))
        return false;
      break;
    }
    case GameMessageType::SpectatorWait:
      if (!ParseSpectatorWait(payload)) return false;
      assignedIndex.exchange(kSpectatorIndex);
      break;
    case GameMessageType::Channel:
      errorText = kLevelFailedText;
      return false;
    case GameMessageType::Result:
    case GameMessageType::WelcomeRunning: {
      // Above 0 is a refusal with its own text, below 0 ends the join without one, and 0 leaves
      // the payload to be parsed as a WELCOME after the loop.
      const int code = ResultCode(payload);
      if (code < 0) return false;
      if (code != 0) {
        errorText = RefusalText(uint8_t(code));
        return false;
      }
      lobby = false;
      break;
    }
    default:
      return false;
    }
  }

  const bool running = type == GameMessageType::WelcomeRunning;
  WelcomeMessage welcome;
  if (link.secure || !ParseWelcome(payload, running, &welcome)) return false;
  // A host may turn a player into a spectator, but not the other way round.
  if (settings.joinAsSpectator && welcome.index != kSpectatorIndex) return false;
  if (queried && std::memcmp(welcome.romSha256, queriedDigest, kDigestSize) != 0) return false;

  ownIndex.exchange(welcome.index);
  settings.players = welcome.players;
  // The own wish is saved before the host's flag is joined to it: a running game is entered
  // through its state, so there the own wish alone decides whether one is accepted.
  const bool ownStateTransfer = settings.allowStateTransfer;
  settings.allowStateTransfer = ownStateTransfer && (welcome.flags & kWelcomeStateTransfer);
  settings.backBuffer = (welcome.flags & kWelcomeBackBuffer) != 0;
  std::memcpy(settings.romSha256.data(), welcome.romSha256, kDigestSize);
  std::memcpy(settings.optionBytes.data(), welcome.optionBytes, 5);
  std::memcpy(settings.playerDelays.data(), welcome.playerDelays, 4);
  for (int i = 0; i < 4; i++) names[i] = i < welcome.players ? welcome.names[i] : std::string();
  if (running) frameNumber = int32_t(welcome.frameNumber);

  settings.romImage.clear();
  // A ROM is accepted only if transfers are on and no local file is chosen; a limit of 0 leaves
  // room for the empty message alone.
  const uint32_t romMax =
      settings.allowRomTransfer && settings.romPath.empty() ? kRomImageMax : 0;
  const bool stateAllowed = running ? ownStateTransfer : settings.allowStateTransfer;
  if (!ReceiveMessage(link, GameMessageType::Rom, &settings.romImage, romMax, kTransferReceiveMs,
                      &stopRequest) ||
      !ReceiveMessage(link, GameMessageType::Battery, &settings.batteryImage, kBatteryImageMax,
                      kTransferReceiveMs, &stopRequest) ||
      !ReceiveMessage(link, GameMessageType::State, &settings.stateImage,
                      stateAllowed ? kStateImageMax : 0, kTransferReceiveMs, &stopRequest))
    return false;
  links[0] = link.Release();
  return true;
}

// True with a filled path names the file to open; true with an empty path means that the running
// game already has the right ROM. A received image comes first, then a local file, then the
// running machine.
bool GetNetplayRomPath(const NES* machine, const NetplaySettings& settings, std::string* path) {
  path->clear();
  if (settings.romImage.empty()) {
    if (!settings.romPath.empty()) {
      *path = settings.romPath;
      // The file is checked again, as it may have changed since it was chosen.
      return VerifyRomFile(*path, settings.romSha256.data());
    }
    NetplayRomIdentity running;
    return CaptureRomIdentity(machine, &running) &&
           std::memcmp(running.romSha256, settings.romSha256.data(), kDigestSize) == 0;
  }
  return KeepReceivedRom(settings.romImage, settings.romSha256.data(), path);
}
