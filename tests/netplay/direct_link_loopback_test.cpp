// Two direct-link sides in one process over real loopback sockets, each
// running its handshake on a thread of its own: both stop at the same byte
// with the same status string; chat reaches the other side, and only from it.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "netplay/net_socket.h"
#include "netplay/netplay_session.h"
#include "tests/netplay/link_events.h"

namespace {

struct Side {
  NetplaySession session;
  NetSocket link{session};
  qxtest::RecordingLinkEvents events;
  int window = 0;
  Side() {
    link.Init(&window);
    link.SetEvents(&events);
    link.SetChatWindow(&window);
  }
};

// The host listens on any port, the joiner connects; the events the window
// would get are delivered by hand once the sockets are ready.
void Connect(Side& host, Side& joiner) {
  ASSERT_TRUE(host.link.Open(true, "", 0));
  const uint16_t port = host.link.ListenPort();
  ASSERT_NE(port, 0);
  ASSERT_TRUE(joiner.link.Open(false, "127.0.0.1", port));
  ASSERT_EQ(Sockets().Select(host.events.WatchedFor(kLinkWatchAccept), false, 5000), 1);
  host.link.OnSocketEvent(host.events.WatchedFor(kLinkWatchAccept), kLinkWatchAccept, 0);
  ASSERT_TRUE(host.link.IsConnected());
  ASSERT_EQ(Sockets().Select(joiner.events.WatchedFor(kLinkWatchConnect), true, 5000), 1);
  joiner.link.OnSocketEvent(joiner.events.WatchedFor(kLinkWatchConnect), kLinkWatchConnect, 0);
  ASSERT_TRUE(joiner.link.IsConnected());
}

void DeliverDatagram(Side& side) {
  const SocketHandle read = side.events.WatchedFor(kLinkWatchRead);
  ASSERT_EQ(Sockets().SelectRead(&read, 1, 5000), 1);
  side.link.OnSocketEvent(read, kLinkWatchRead, 0);
}

TEST(DirectLinkLoopback, BothSidesStopWithTheSameString) {
  const std::string v = DirectLinkVersionText();
  std::string other = v;
  other[21] = '8';
  struct Case {
    const char* name;
    std::string joinerVersion;
    uint32_t joinerKey;
    int result;
  };
  const Case cases[] = {{"same program and game", v, 0xCAFE0001, 0},
                        {"other version", other, 0xCAFE0001, 50},
                        {"other game", v, 0xCAFE0002, 51}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Side host, joiner;
    Connect(host, joiner);
    DirectLinkHello hostHello;
    hostHello.gameKey = 0xCAFE0001;
    hostHello.latency = 4;
    DirectLinkHello joinerHello;
    joinerHello.version = c.joinerVersion;
    joinerHello.gameKey = c.joinerKey;
    int hostResult = -1;
    std::thread t([&] { hostResult = RunDirectLinkHandshake(host.link, hostHello); });
    const int joinerResult = RunDirectLinkHandshake(joiner.link, joinerHello);
    t.join();
    EXPECT_EQ(hostResult, c.result);
    EXPECT_EQ(joinerResult, c.result);
    if (c.result == 0) {
      EXPECT_EQ(joiner.link.Latency(), 4);
      EXPECT_EQ(host.link.Latency(), 4);
      EXPECT_TRUE(host.link.IsConnected() && joiner.link.IsConnected());
    } else {
      EXPECT_FALSE(host.link.IsConnected() || joiner.link.IsConnected());
    }
  }
}

TEST(DirectLinkLoopback, ChatBothWaysAndOnlyFromThePeer) {
  Side host, joiner;
  Connect(host, joiner);
  DeliverDatagram(host);  // the joiner's greeting
  ASSERT_EQ(host.events.shown, std::vector<std::string>{""});

  // A third party on the same address, another port.
  SocketHandle stranger = Sockets().OpenUdp();
  ASSERT_NE(stranger, kNoSocket);
  ASSERT_TRUE(Sockets().BindUdp(stranger, LoopbackIpv4(), 0));
  ASSERT_TRUE(Sockets().SetNonBlocking(stranger));
  NetAddress hostChat;
  hostChat.ipv4 = LoopbackIpv4();
  hostChat.port = host.link.ListenPort() ? host.link.ListenPort() : host.link.OwnAddress().port;
  const uint8_t bad[] = "steal";
  ASSERT_EQ(Sockets().SendTo(stranger, bad, sizeof bad, hostChat), int(sizeof bad));
  DeliverDatagram(host);
  EXPECT_EQ(host.events.shown.size(), 1u);

  const std::string full(255, 'q');
  host.link.SendText(full);  // 255 characters and the NUL: 256 bytes
  DeliverDatagram(joiner);
  EXPECT_EQ(joiner.events.shown, std::vector<std::string>{full + "\r\n"});
  joiner.link.SendText("back");
  DeliverDatagram(host);
  EXPECT_EQ(host.events.shown.back(), "back\r\n");
  uint8_t any[8];
  NetAddress from;
  EXPECT_EQ(Sockets().RecvFrom(stranger, any, sizeof any, &from), kIoWouldBlock)
      << "nothing went to the stranger";
  Sockets().Close(stranger);
}

}  // namespace
