// What a direct-link peer can send, fed to one side of the link over fake
// sockets and a fake clock: never a crash, the receive ring never holds more
// than it can, every block comes back in order, chat reaches the window
// cleaned and only from the peer.
//
// Input: a mode byte, then the mode's bytes.
//   mode % 4 == 0, 1  the handshake as host (0) or joiner (1): a latency
//                     byte, then the peer's bytes
//   mode % 4 == 2     the lockstep game: a latency byte, then records:
//                     op < 128: the peer sends op % 17 bytes of the input;
//                     op < 192: one exchange; else a receive
//   mode % 4 == 3     chat datagrams: records of a sender byte (bit 0: a
//                     stranger's port), a length byte (x 2 when bit 1) and
//                     that many bytes
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "netplay/net_socket.h"
#include "netplay/netplay_session.h"
#include "tests/netplay/fake_net.h"
#include "tests/netplay/fuzz_input.h"
#include "tests/netplay/link_events.h"

namespace {

using qxfuzz::Check;
using qxfuzz::Reader;

NetAddress Loopback(uint16_t port) {
  NetAddress a;
  a.ipv4 = LoopbackIpv4();
  a.port = port;
  return a;
}

constexpr uint16_t kPort = 5000;
constexpr uint16_t kPeerChatPort = 6001;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qxtest::FakeNetScope fake;
  NetplaySession session;
  NetSocket link(session);
  qxtest::RecordingLinkEvents events;
  int window = 0;
  Check(link.Init(&window));
  link.SetEvents(&events);
  link.SetStatusWindow(&window);
  link.SetChatWindow(&window);
  Reader in(data, size);
  const int mode = in.Byte() % 4;

  SocketHandle peer = kNoSocket;
  if (mode == 1) {
    const SocketHandle listener = fake.net.OpenTcp();
    fake.net.BindListen(listener, 0, kPort, 1);
    Check(link.Open(false, "127.0.0.1", kPort));
    link.OnSocketEvent(events.WatchedFor(kLinkWatchConnect), kLinkWatchConnect, 0);
    peer = fake.net.Accept(listener);
  } else {
    Check(link.Open(true, "", kPort));
    peer = fake.net.OpenTcp();
    Check(fake.net.Connect(peer, Loopback(kPort)) == 0);
    link.OnSocketEvent(events.WatchedFor(kLinkWatchAccept), kLinkWatchAccept, 0);
    const SocketHandle peerUdp = fake.net.OpenUdp();
    fake.net.BindUdp(peerUdp, 0, kPeerChatPort);
    const uint8_t nul = 0;
    fake.net.SendTo(peerUdp, &nul, 1, Loopback(kPort));
    link.OnSocketEvent(events.WatchedFor(kLinkWatchRead), kLinkWatchRead, 0);
  }
  Check(link.IsConnected() && peer != kNoSocket);

  if (mode <= 1) {
    DirectLinkHello hello;
    hello.gameKey = 0x12345678;
    hello.latency = in.Byte() % 9;
    const std::vector<uint8_t> bytes = in.Bytes(64);
    fake.net.Send(peer, bytes.data(), uint32_t(bytes.size()));
    const int result = RunDirectLinkHandshake(link, hello);
    Check(result == 0 || result == 49 || result == 50 || result == 51);
    Check((result == 0) == link.IsConnected());
    if (result == 0) Check(link.Latency() >= 0 && link.Latency() <= kLinkLatencyMax);
    return 0;
  }

  if (mode == 2) {
    const int latency = in.Byte() % 9;
    link.SetLatency(latency);
    const std::vector<uint8_t> opening = in.Bytes(size_t(latency + 1) * 8);
    fake.net.Send(peer, opening.data(), uint32_t(opening.size()));
    if (link.Synchronize() != 0) {
      Check(!link.IsConnected());
      return 0;
    }
    std::deque<std::vector<uint8_t>> sent(size_t(latency + 1), std::vector<uint8_t>(8, 0));
    uint32_t frame = 0;
    while (in.More() && link.IsConnected()) {
      const uint8_t op = in.Byte();
      if (op < 128) {
        const std::vector<uint8_t> bytes = in.Bytes(op % 17);
        fake.net.Send(peer, bytes.data(), uint32_t(bytes.size()));
      } else if (op < 192) {
        uint8_t local[8], got[8];
        DirectLinkBlock b;
        b.pads = frame++;
        b.command = op & 1 ? kBlockHardReset : 0;
        EncodeDirectLinkBlock(b, local);
        sent.emplace_back(local, local + 8);
        if (link.ExchangeInput(local, got) != 0) break;
        Check(std::vector<uint8_t>(local, local + 8) == sent.front());
        sent.pop_front();
        const DirectLinkBlock chosen = ChooseDirectLinkCommand(local, got);
        Check(chosen.command == 0 || chosen.command >= 0x80);
      } else {
        link.Receive();
      }
      Check(link.GetBufferedBytes() >= 0 && link.GetBufferedBytes() <= 256);
      const int state = link.GetSyncState();
      Check(state >= -1 && state <= 1);
    }
    return 0;
  }

  // Chat datagrams.
  events.shown.clear();
  while (in.More()) {
    const uint8_t sender = in.Byte();
    const uint8_t lengthByte = in.Byte();
    const size_t length = (sender & 2) ? size_t(lengthByte) * 2 : lengthByte;
    const std::vector<uint8_t> bytes = in.Bytes(length);
    const size_t before = events.shown.size();
    fake.net.End(events.WatchedFor(kLinkWatchRead)).datagrams.emplace_back(
        Loopback((sender & 1) ? kPeerChatPort + 1 : kPeerChatPort), bytes);
    link.OnSocketEvent(events.WatchedFor(kLinkWatchRead), kLinkWatchRead, 0);
    if ((sender & 1) || bytes.size() > kLinkDatagramMax) Check(events.shown.size() == before);
  }
  for (std::string text : events.shown) {
    // A line gets its CR LF back; nothing else of the peer's control bytes.
    if (!text.empty()) {
      Check(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0);
      text.resize(text.size() - 2);
    }
    Check(text.size() <= kLinkDatagramMax);
    for (char c : text) Check(uint8_t(c) >= 32 && uint8_t(c) != 127);
  }
  Check(link.PeerAddressForTesting().port == kPeerChatPort);
  return 0;
}
