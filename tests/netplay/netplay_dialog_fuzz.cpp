// The dialog's texts as a user or a link might type them: the port check
// and Connect with arbitrary fields never crash, never accept a port outside
// 1024..65535, and never put more than the dialog allows into the settings
// or Config.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "netplay/direct_link_setup.h"
#include "netplay/netplay_dialog.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Pieces of the input separated by NUL bytes.
std::string Take(const uint8_t*& data, size_t& size) {
  std::string piece;
  while (size > 0) {
    const char c = char(*data++);
    size--;
    if (c == '\0') break;
    piece += c;
  }
  return piece;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t flags = data[0], selection = data[1], delay = data[2], players = data[3];
  data += 4;
  size -= 4;
  NetplayConnectForm form;
  form.host = flags & 1;
  form.listMyGame = flags & 2;
  form.udp = flags & 4;
  form.transferState = flags & 8;
  form.fromState = flags & 16;
  form.encryptionIndex = flags >> 5;
  form.listSelection = int(selection) - 2;
  form.delayIndex = int(delay) - 2;
  form.maxPlayersIndex = int(players % 4) - 1;  // the box has three entries
  form.port = Take(data, size);
  form.hostAddress = Take(data, size);
  form.directory = Take(data, size);
  form.nickname = Take(data, size);
  WaitingGameList games;
  games.addresses = {Take(data, size), form.hostAddress};
  games.fingerprints = {Take(data, size)};
  games.transports = {uint8_t(flags & 4 ? 1 : 0), 0};

  uint16_t port = 0;
  if (ParseLinkPort(form.port, &port)) Check(port >= 1024);

  ConfigNetplay config{};
  NetplayConnectSteps steps;
  steps.askRomFile = [](std::string* path) {
    *path = "game.nes";
    return true;
  };
  steps.identityFromFile = [](const std::string&, NetplaySettings*) { return true; };
  steps.identityFromMachine = [](NetplaySettings*) { return true; };
  steps.stateImage = [](NetplaySettings*) { return true; };
  NetplaySettings started;
  steps.startWorker = [&started](const NetplaySettings& s) {
    started = s;
    return true;
  };
  NetplaySettings settings;
  const ConnectOutcome out =
      NetplayDialog::ConnectOrHost(form, games, flags & 128, config, steps, &settings);
  Check(std::strlen(config.WaitingGameDirectory) <= size_t(kDirectoryChars));
  Check(std::strlen(config.NickName) < sizeof config.NickName);
  if (out.result == ConnectResult::kStarted) {
    Check(started.encryptionLevel >= 0 && started.encryptionLevel <= 2);
    Check(started.maxPlayers >= 2 && started.maxPlayers <= 4);
    Check(started.inputDelay >= -1 && started.inputDelay <= kMaxDelayFrames);
    Check(started.hostAddress.size() <= 255 && started.nickname.size() <= 255);
    Check(!started.nickname.empty());
    if (started.isHost) Check(started.port >= 1024);
    if (!started.listedFingerprint.empty()) Check(!started.isHost);
  }
  return 0;
}
